/*
 * Builds the two pieces the family sheets are put together from: a tappable option card and the
 * frame around a list of check rows. Both draw their state from a flag fixed in the constructor,
 * so a changed choice or error needs a new widget rather than an update. The callers add what is
 * specific to them: the tap action and object name of a card, the layout and rows of a frame.
 */
#include "members/choice_card.h"

#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr qreal cardRadius = 16;

// A mode card: the chosen one has a 2-unit brand border, the other a clear one.
class ModeCard final : public Tappable {
public:
    explicit ModeCard(bool chosen)
        : m_chosen(chosen)
    {
        setRadius(cardRadius);
        setFill([](const Theme &t) { return t.cardFill; });
        setCheckable(true);
        setChecked(chosen);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, so that the border lies on top of what it draws.
        Tappable::paintEvent(event);
        if (!m_chosen)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(brandGreen(currentTheme()), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so a path 1 unit inside the edge keeps the
        // whole stroke visible: on a card 100 wide the path runs from 1 to 99 and the stroke from
        // 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cardRadius, cardRadius);
    }

private:
    bool m_chosen;
};

// The rounded box of rows; its border takes the error colour while the empty
// selection is refused.
class RowsBox final : public QWidget {
public:
    explicit RowsBox(bool error)
        : m_error(error)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_error ? t.scheme.error : t.cardBorder, m_error ? 1.5 : 1));
        p.setBrush(t.cardFill);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cardRadius, cardRadius);
    }

private:
    bool m_error;
};

} // namespace

Tappable *choiceCard(Glyph icon, const QString &title, const QString &subtitle, bool chosen)
{
    auto *card = new ModeCard(chosen);
    // A button keeps at least its one-line width; a card wraps its texts instead.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    card->setAccessibleName(title);
    card->setAccessibleDescription(subtitle);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, 24, role::primary), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new Label(title, TextStyle { 15, 700 }, role::onSurface);
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = new Label(subtitle, TextStyle { 12.5 }, role::onSurfaceVariant);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The stretch gives the texts the width that the icon and the radio mark leave over.
    row->addLayout(texts, 1);
    row->addWidget(new RadioMark(chosen, 22, brandGreen), 0, Qt::AlignVCenter);
    return card;
}

QWidget *outlinedBox(bool error)
{
    return new RowsBox(error);
}

} // namespace hvt
