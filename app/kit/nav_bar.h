#pragma once

// The floating bottom navigation bar of the narrow home layout: a deep-green
// rounded bar with one equal-width cell per item; the selected cell has a
// light pill and an orange dot, others are dimmed. Cells are buttons (one
// accessible node each, with the item's label and selected state).

#include "kit/focus_ring.h"
#include "kit/icons.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace hvt {

struct NavItem {
    int badge = 0;
    Icon icon = Icon::home;
    QString label;
};

class NavCell;

class HvtNavBar : public QWidget {
    Q_OBJECT
public:
    HvtNavBar(int selected, std::function<void(int)> onTap, QList<NavItem> items, QWidget *parent = nullptr);

    void setSelected(int selected);
    int selected() const { return m_selected; }
    void setItems(QList<NavItem> items);
    const QList<NavItem> &items() const { return m_items; }
    NavCell *cell(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QRectF barRect() const;

    int m_selected;
    std::function<void(int)> m_onTap;
    QList<NavItem> m_items;
    QList<NavCell *> m_cells;
};

class NavCell : public QAbstractButton {
    Q_OBJECT
public:
    NavCell(const NavItem &item, bool selected, QWidget *parent = nullptr);

    void setItem(const NavItem &item);
    void setSelected(bool selected);
    // Whether the cell is a button; a page the user is on and cannot leave is not.
    void setInteractive(bool interactive);
    bool isInteractive() const;
    bool isSelected() const { return m_selected; }
    const NavItem &item() const { return m_item; }
    // Whether the badge is drawn (only for a number above 0).
    bool showsBadge() const { return m_item.badge > 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void nextCheckState() override { }
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    void fitLabel();

    FocusRing m_ring;
    NavItem m_item;
    bool m_selected;
    qreal m_emphasis; // 0 … 1, follows the selection over 200 ms
    QVariantAnimation m_anim;
};

} // namespace hvt
