#pragma once

// Material chips: a choice or filter chip (checkable, with a check mark when
// selected) and an action chip (a press runs something). Radius 12; selected
// chips fill with primaryContainer and a 1.4 primary border.

#include "kit/focus_ring.h"
#include "kit/icons.h"

#include <QAbstractButton>

#include <optional>

namespace hvt {

class Chip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { choice, action };

    Chip(const QString &text, Kind kind = Kind::choice, QWidget *parent = nullptr);

    void setLeadingIcon(std::optional<Icon> icon);
    void setShowCheckmark(bool show);
    // A narrower chip (day letters and the like).
    void setCompact(bool compact);
    Kind kind() const { return m_kind; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QFont labelFont() const;
    bool showsLeading() const;

    Kind m_kind;
    std::optional<Icon> m_icon;
    bool m_checkmark = true;
    bool m_compact = false;
    bool m_hover = false;
    FocusRing m_ring;
};

} // namespace hvt
