/*
 * Stacks a clickable header row over a body that is shown or hidden as a whole. The header is a
 * real button that holds the icon, texts and chevron in its own layout and paints just the hover
 * and focus marks. A click and a direct call both go through setExpanded, the one place that
 * changes the state and brings the button, body and chevron in line with it. Callers fill the body
 * through its layout.
 */
#include "kit/collapsible_card.h"

#include "kit/focus_ring.h"
#include "kit/label.h"
#include "kit/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The header row: one button for keyboard, pointer and accessibility.
class HeaderButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    bool hover = false;
    FocusRing ring;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is painted, and the card's own surface shows through.
        if (!hover && !ring.visible(this))
            return;
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
            // One pixel in from the edge with radius 21 follows the card's default corner of 22;
            // the focus ring below does the same with 2 and 20. A card given another radius would
            // no longer match.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 21, 21);
        }
        if (ring.visible(this)) {
            p.setPen(QPen(t.scheme.secondary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 20, 20);
        }
    }
    void focusInEvent(QFocusEvent *e) override
    {
        ring.focusIn(e);
        QAbstractButton::focusInEvent(e);
    }
    void enterEvent(QEnterEvent *e) override
    {
        hover = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        hover = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    // A plain QAbstractButton does not size itself from a layout, so the hint is passed on from
    // the row inside it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
};

} // namespace

CollapsibleCard::CollapsibleCard(
    std::optional<Icon> leading, const QString &title, const QString &subtitle, QWidget *parent)
    : Card(parent)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new HeaderButton(this);
    header->setCursor(Qt::PointingHandCursor);
    header->setFocusPolicy(Qt::TabFocus);
    header->setAccessibleName(title);
    header->setAccessibleDescription(subtitle);
    // The checked state mirrors the open state, which lets accessibility tools report it.
    header->setCheckable(true);
    m_header = header;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    // Without an icon no space is held for it, and the texts start at the left margin.
    if (leading)
        row->addWidget(new IconView(*leading, 24, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new Label(title, t.titleMedium, role::onSurface);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_subtitle = new Label(subtitle, t.bodyMedium, role::onSurfaceVariant);
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chevron = new IconView(Icon::expandMore, 24, role::onSurfaceVariant);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    outer->addWidget(header);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    // Matches the initial m_expanded of false, so the first setExpanded(true) finds everything in
    // the closed state.
    m_body->setVisible(false);
    outer->addWidget(m_body);

    // The button has already flipped its own check mark when clicked arrives, so setChecked in
    // setExpanded then changes nothing; it matters when code opens the card.
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void CollapsibleCard::setExpanded(bool expanded)
{
    // Listeners hear of real changes alone, and one that calls back with the same value does not
    // start a loop.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_body->setVisible(expanded);
    m_chevron->setIcon(expanded ? Icon::expandLess : Icon::expandMore);
    // Sent last, so a listener that asks isExpanded() or measures the body finds the new state.
    Q_EMIT expandedChanged(expanded);
}

} // namespace hvt
