#pragma once

// The header card at the top of a device's dashboard: online or not, locked or
// free, the time left today in a ring, what is paused or missing on the child
// device, and the one-tap actions on it. Updated in place from each new copy
// of the device; only the row of actions is made again, and only when its
// buttons change.

#include "dashboard/dashboard_icons.h"
#include "dashboard/hero_model.h"

#include "kit/flow_layout.h"
#include <QAbstractButton>

#include <QLayout>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class IconView;
class Label;
class TimeRing;

// A round translucent button with its label under it (78 wide, or as wide as
// the caption's longest word).
class RoundAction : public QAbstractButton {
    Q_OBJECT
public:
    RoundAction(Glyph glyph, const QString &label, QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);
    void setLabel(const QString &label);
    QString label() const { return text(); }

    static constexpr int columnWidth = 78;
    static constexpr int circle = 50;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static constexpr int textInset = 2;

    Glyph m_glyph;
    bool m_hover = false;
    bool m_keyboardFocus = false;
};

// A translucent tag with a coloured dot and a short text.
class Pill : public QWidget {
    Q_OBJECT
public:
    explicit Pill(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setDotColor(const QColor &color);
    QColor dotColor() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_label;
    QColor m_dot;
};

// Items of one width in rows (the given width, or the widest item's), the
// free space of each row spread evenly around its items; mirrored in
// right-to-left layouts.
class SpreadLayout : public PlacingLayout {
public:
    SpreadLayout(int itemWidth, int rowSpacing, QWidget *parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;

protected:
    int place(const QRect &rect, bool apply) const override;

private:
    int itemWidth() const;

    int m_itemWidth;
    int m_rowSpacing;
};

class Hero : public QWidget {
    Q_OBJECT
public:
    Hero(FamilyStore &store, const RulePages *rules, const SessionPages *sessions, const LocationPages *location,
        QWidget *parent = nullptr);

    void setDevice(const Device &device, const Instant &now);

    const HeroState &state() const { return m_state; }
    const QList<HeroAction> &actions() const { return m_actions; }
    // The button of an action, or none when it is not shown.
    RoundAction *actionButton(HeroAction action) const;
    Pill *pill() const { return m_pill; }
    TimeRing *ring() const { return m_ring; }
    QPushButton *resumeButton() const { return m_resume; }
    // The status lines as shown (main, usage, warning, block, pause), empty when hidden.
    QStringList lines() const;
    QString centreText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTitleRow(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    void placeResume();
    void drawActions();
    void showSaving();
    Glyph glyphOf(HeroAction action) const;
    QString labelOf(HeroAction action) const;
    void run(HeroAction action);
    void addTime();
    void confirmPower(bool screenOff);
    void resume();

    FamilyStore &m_store;
    const RulePages *m_rules;
    const SessionPages *m_sessions;
    const LocationPages *m_location;
    Device m_device;
    Instant m_now;
    HeroState m_state;
    QList<HeroAction> m_actions;

    IconView *m_platform;
    Label *m_name;
    Pill *m_pill;
    TimeRing *m_ring;
    IconView *m_lockGlyph;
    QWidget *m_centreTexts;
    Label *m_centreValue;
    Label *m_centreLabel;
    Label *m_main;
    Label *m_usage;
    Label *m_warning;
    Label *m_block;
    Label *m_pause;
    QPushButton *m_resume;
    QVBoxLayout *m_lines;
    QHBoxLayout *m_resumeRow;
    bool m_resumeBeside = true;
    QWidget *m_actionRow;
    SpreadLayout *m_actionLayout;
    QList<RoundAction *> m_buttons;
};

} // namespace hvt
