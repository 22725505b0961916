#include "members/perms_picker.h"

#include "kit/icons.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "net/perms.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr qreal cardRadius = 16;

QColor brandGreen(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

// The closest drawings the shared icon set has for each feature.
Icon iconFor(const QString &key)
{
    static const QHash<QString, Icon> icons {
        { QStringLiteral("lock"), Icon::lock },
        { QStringLiteral("rules"), Icon::menu },
        { QStringLiteral("location"), Icon::place },
        { QStringLiteral("chat"), Icon::chat },
        { QStringLiteral("call"), Icon::smartphone },
        { QStringLiteral("remote"), Icon::computer },
        { QStringLiteral("shots"), Icon::barChart },
        { QStringLiteral("power"), Icon::block },
        { QStringLiteral("devices"), Icon::iphone },
    };
    return icons.value(key, Icon::info);
}

// Lines of the table's (English) text still start on the layout's start side.
Qt::Alignment startAlignment(const QWidget *widget)
{
    return Qt::AlignAbsolute | Qt::AlignVCenter | (widget->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}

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
        Tappable::paintEvent(event);
        if (!m_chosen)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(brandGreen(currentTheme()), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cardRadius, cardRadius);
    }

private:
    bool m_chosen;
};

// A radio mark drawn by hand: symmetric, so it needs no mirroring.
class RadioMark final : public QWidget {
public:
    explicit RadioMark(bool on)
        : m_on(on)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        const QColor color = m_on ? brandGreen(t) : t.scheme.onSurfaceVariant;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        if (m_on) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        }
    }

private:
    bool m_on;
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

PermsPicker::PermsPicker(Perms value, OnChange onChange, bool showError, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_onChange(std::move(onChange))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_allCard = modeCard(true);
    m_someCard = modeCard(false);
    column->addWidget(m_allCard);
    column->addWidget(m_someCard);
    if (!m_value)
        return;
    column->addWidget(rows(showError));
    m_note = new Label(permText(QStringLiteral("note")), TextStyle { 12 }, role::onSurfaceVariant);
    m_note->setWordWrap(true);
    m_note->setAlignment(startAlignment(this));
    column->addWidget(m_note);
}

Tappable *PermsPicker::modeCard(bool all)
{
    const bool chosen = all == !m_value;
    auto *card = new ModeCard(chosen);
    const QString title = permText(all ? QStringLiteral("all") : QStringLiteral("some"));
    const QString subtitle = permText(all ? QStringLiteral("allSub") : QStringLiteral("someSub"));
    card->setAccessibleName(title);
    card->setAccessibleDescription(subtitle);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconView(all ? Icon::checkCircle : Icon::check, 24, role::primary), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new Label(title, TextStyle { 15, 700 }, role::onSurface);
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = new Label(subtitle, TextStyle { 12.5 }, role::onSurfaceVariant);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(new RadioMark(chosen), 0, Qt::AlignVCenter);

    card->setOnTap([this, all] {
        if (all)
            m_onChange(std::nullopt);
        else
            // Switching to chosen features starts from everything ticked.
            m_onChange(m_value ? m_value : Perms(TextSet(permKeys().cbegin(), permKeys().cend())));
    });
    return card;
}

QWidget *PermsPicker::rows(bool showError)
{
    auto *box = new RowsBox(showError);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(0);
    for (const QString &key : permKeys()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconView(iconFor(key), 20, role::onSurfaceVariant), 0, Qt::AlignVCenter);
        auto *check = new QCheckBox(permText(key));
        check->setObjectName(key);
        check->setChecked(m_value->contains(key));
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) {
            TextSet next = *m_value;
            if (on)
                next.insert(key);
            else
                next.erase(key);
            m_onChange(std::move(next));
        });
        m_boxes.append(check);
        row->addWidget(check, 1);
        column->addLayout(row);
    }
    if (showError) {
        m_error = new Label(permText(QStringLiteral("none")), TextStyle { 12.5, 600 }, role::error);
        m_error->setWordWrap(true);
        m_error->setAlignment(startAlignment(this));
        column->addSpacing(4);
        column->addWidget(m_error);
    }
    return box;
}

QCheckBox *PermsPicker::checkBox(const QString &key) const
{
    for (auto *box : m_boxes)
        if (box->objectName() == key)
            return box;
    return nullptr;
}

} // namespace hvt
