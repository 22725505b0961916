#include "dashboard/quick_modes.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/keyed_slot.h"
#include "kit/error_boundary.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/text_lines.h"
#include "kit/theme.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hvt {

namespace {

DashIcon iconOf(QuickModeKind kind)
{
    switch (kind) {
    case QuickModeKind::lockedUntil:
        return DashIcon::lockOpen;
    case QuickModeKind::blocked:
        return DashIcon::wifi;
    case QuickModeKind::study:
        return DashIcon::book;
    case QuickModeKind::eyeBreak:
        return DashIcon::visibility;
    case QuickModeKind::untilMorning:
        return DashIcon::bedtime;
    case QuickModeKind::mealtime:
        return DashIcon::restaurant;
    }
    return DashIcon::timer;
}

QList<QuickModeKind> kindsOf(const QList<QuickMode> &modes)
{
    QList<QuickModeKind> out;
    for (const QuickMode &m : modes)
        out.append(m.kind);
    return out;
}

} // namespace

ModeCard::ModeCard(DashIcon icon, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(cardWidth, cardHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new Tappable;
    m_surface->setRadius(18);
    m_surface->setFill([color](const Theme &) { return withOpacity(color, 0.12); });
    auto *column = new QVBoxLayout(m_surface);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(1);
    column->addWidget(new IconView(icon, 24, color), 0, Qt::AlignLeading);
    column->addStretch(1);
    m_title = new Label(QString(), TextStyle { 13.5, 700 }, role::onSurface);
    m_title->setElided(true);
    column->addWidget(m_title);
    m_subtitle = new Label(QString(), TextStyle { 11.5 }, role::onSurfaceVariant);
    m_subtitle->setElided(true);
    column->addWidget(m_subtitle);
    outer->addWidget(m_surface);
}

void ModeCard::setTexts(const QString &title, const QString &subtitle)
{
    m_fullTitle = title;
    m_subtitle->setText(subtitle);
    m_surface->setAccessibleName(title);
    m_surface->setAccessibleDescription(subtitle);
    m_surface->setToolTip(title);
    // Wider where a language needs it, so that a title is not cut while the
    // strip has room; a title longer still (what is blocked, until when)
    // takes a second line on a wider, taller card. A long subtitle only
    // widens the card as far as a one-line title would go, and is cut there.
    const QFont font = m_title->font();
    const int oneLine = QFontMetrics(font).horizontalAdvance(title) + 1;
    if (oneLine + 24 <= maxCardWidth) {
        m_title->setElided(true);
        m_title->setText(title);
        const int text = std::max(oneLine, m_subtitle->sizeHint().width());
        fitHeight(std::clamp(text + 24, int(cardWidth), int(maxCardWidth)), cardHeight);
        return;
    }
    // Lines break between words, so half the length plus a margin is only a
    // first guess: widen until the second line is whole (the digits of a time
    // alone can tip it), up to the widest card.
    int width = std::clamp(oneLine / 2 + 48, maxCardWidth, wideCardWidth);
    QStringList lines = twoLines(title, font, width - 24);
    while (width < wideCardWidth && lines.join(u' ') != title.simplified()) {
        width = std::min(width + 8, int(wideCardWidth));
        lines = twoLines(title, font, width - 24);
    }
    m_title->setElided(false);
    m_title->setText(lines.join(u'\n'));
    fitHeight(width, cardHeight + QFontMetrics(font).lineSpacing());
}

void ModeCard::fitHeight(int width, int height)
{
    // A script's fallback font (Japanese in a Latin face) can draw the lines
    // taller than the face's own measure: the card takes what its texts need.
    setFixedSize(width, std::max(height, m_surface->layout()->sizeHint().height()));
}

QString ModeCard::title() const
{
    return m_fullTitle;
}

QString ModeCard::subtitle() const
{
    return m_subtitle->text();
}

QuickModes::QuickModes(FamilyStore &store, const RulePages *rules, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_rules(rules)
    , m_hold(new HoldStill(this))
{
    setObjectName(QStringLiteral("quickModes"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    m_row->addStretch(1);
    setWidget(m_strip);
    fitHeight();
}

void QuickModes::setDevice(const Device &device, const Instant &now)
{
    // Starting a lock adds the way out in front, under the pointer: a second
    // click would undo the first.
    m_hold->run([this, device, now] { draw(device, now); });
}

void QuickModes::draw(const Device &device, const Instant &now)
{
    m_device = device;
    const QList<QuickMode> modes = quickModes(device, now);
    if (kindsOf(modes) != kindsOf(m_modes)) {
        const int focus = focusIndexIn(m_strip);
        for (ModeCard *card : std::as_const(m_cards)) {
            m_row->removeWidget(card);
            retireWidget(card);
        }
        m_cards.clear();
        for (const QuickMode &mode : modes) {
            auto *card = new ModeCard(iconOf(mode.kind), mode.color);
            const QuickModeKind kind = mode.kind;
            card->surface()->setOnTap([this, kind] { act(kind); });
            m_row->insertWidget(m_row->count() - 1, card, 0, Qt::AlignTop);
            card->show();
            m_cards.append(card);
        }
        focusIndexOf(m_strip, focus);
    }
    m_modes = modes;
    for (int i = 0; i < m_modes.size(); ++i)
        m_cards.at(i)->setTexts(m_modes.at(i).title, m_modes.at(i).subtitle);
    fitHeight();
}

ModeCard *QuickModes::card(QuickModeKind kind) const
{
    for (int i = 0; i < m_modes.size(); ++i)
        if (m_modes.at(i).kind == kind)
            return m_cards.at(i);
    return nullptr;
}

void QuickModes::act(QuickModeKind kind)
{
    // The instant of the drawing the parent saw, so the time on the card is the one saved.
    for (const QuickMode &mode : std::as_const(m_modes)) {
        if (mode.kind != kind)
            continue;
        const std::optional<Instant> until = mode.until;
        if (kind == QuickModeKind::blocked) {
            if (m_rules)
                runAction(this, [this] { return m_rules->quickBlock(this, m_store, m_device); });
            return;
        }
        if (kind == QuickModeKind::study) {
            oneTapOnCurrent(this, m_store, m_device.id, [until](FamilyStore &store, const Device &device) {
                return applyBlocks(store, device, true, true, until);
            });
            return;
        }
        oneTapOnCurrent(this, m_store, m_device.id,
            [until](FamilyStore &store, const Device &device) { return store.policyOps().lockUntil(device, until); });
        return;
    }
}

void QuickModes::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void QuickModes::fitHeight()
{
    // The strip is as high as its tallest card, and so is every card; a
    // scroll bar, when the cards overflow, goes below it.
    int content = -10;
    int tallest = ModeCard::cardHeight;
    for (const ModeCard *card : std::as_const(m_cards)) {
        content += card->width() + 10;
        tallest = std::max(tallest, card->minimumHeight());
    }
    for (ModeCard *card : std::as_const(m_cards))
        card->setFixedHeight(tallest);
    // The strip is no taller than its cards either: a strip left taller by a
    // scroll bar that has gone would push the cards under the bottom edge.
    m_strip->setFixedHeight(tallest);
    const bool overflow = content > width();
    const int height = tallest + (overflow ? horizontalScrollBar()->sizeHint().height() + 4 : 0);
    if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
}

} // namespace hvt
