#pragma once

// The strip of ready-made locks under the header card: the way out of a timed
// lock, an eye break of one hour, until the next 06:30, a 45-minute meal. The
// times shown and the times a tap locks until come from one `now` per
// drawing; a tap saves at once and shows only a failure.

#include "dashboard/dashboard_icons.h"
#include "dashboard/hero_model.h"

#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;

namespace hvt {

class FamilyStore;
class HoldStill;
class Label;
class Tappable;

class ModeCard : public QWidget {
    Q_OBJECT
public:
    ModeCard(DashIcon icon, const QColor &color, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    Tappable *surface() const { return m_surface; }
    QString title() const;
    QString subtitle() const;

    static constexpr int cardWidth = 168; // at least
    static constexpr int maxCardWidth = 260; // on one line
    static constexpr int wideCardWidth = 340; // a title on two lines
    static constexpr int cardHeight = 92; // with a title on one line

private:
    void fitHeight(int width, int height);

    QString m_fullTitle;
    Tappable *m_surface;
    Label *m_title;
    Label *m_subtitle;
};

class QuickModes : public QScrollArea {
    Q_OBJECT
public:
    QuickModes(FamilyStore &store, const RulePages *rules, QWidget *parent = nullptr);

    void setDevice(const Device &device, const Instant &now);

    const QList<QuickMode> &modes() const { return m_modes; }
    ModeCard *card(QuickModeKind kind) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void draw(const Device &device, const Instant &now);
    void act(QuickModeKind kind);
    void fitHeight();

    FamilyStore &m_store;
    const RulePages *m_rules;
    Device m_device;
    QList<QuickMode> m_modes;
    QList<ModeCard *> m_cards;
    QWidget *m_strip;
    QHBoxLayout *m_row;
    HoldStill *m_hold;
};

} // namespace hvt
