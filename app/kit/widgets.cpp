/*
 * Builds the shared views from labels, tappable surfaces and small painted helpers. The
 * constructors lay out the children once from their arguments, and the callbacks passed in are
 * kept by the connections or tap handlers. Colours given as theme functions are looked up when
 * needed, while the helpers paint their own backgrounds. FeatureCard and ErrorView listen for
 * LanguageChange and refresh the texts they take from the catalogue or the message function;
 * titles and names passed as plain strings stay as given.
 */
#include "kit/widgets.h"

#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The On/Off badge of a feature tile.
class Badge : public Label {
public:
    // Both colours are functions of the theme. The fill is evaluated in paintEvent, so a repaint
    // after a theme change picks up the new colour.
    Badge(const QString &text, ThemeColor fill, ThemeColor color)
        : Label(text, TextStyle { 11.5, 700 }, std::move(color))
        , m_fill(std::move(fill))
    {
        setContentsMargins(7, 2, 7, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill(currentTheme()));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        // Ends this painter before the base class paints the text, since a widget can have one
        // active painter at a time. The fill goes first so the text lies over it.
        p.end();
        Label::paintEvent(event);
    }

private:
    ThemeColor m_fill;
};

// The icon of a tile in a 34×34 box tinted with the accent.
class IconBox : public QWidget {
public:
    IconBox(Icon icon, const QColor &accent)
        : m_icon(icon)
        , m_accent(accent)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_accent, 0.16));
        p.drawRoundedRect(QRectF(rect()), 11, 11);
        // A 20 pixel icon with 7 on either side fills the 34 pixel box. Icons that point somewhere
        // are mirrored in a right-to-left layout.
        paintIcon(
            p, m_icon, QRectF(7, 7, 20, 20), m_accent, isDirectional(m_icon) && layoutDirection() == Qt::RightToLeft);
    }

private:
    Icon m_icon;
    QColor m_accent;
};

// A bar 8 high filled to `share` of its width from the start side.
class Bar : public QWidget {
public:
    // Clamping keeps the fill inside the track even if the caller's ratio falls outside 0 to 1.
    Bar(qreal share, bool blocked)
        : m_share(std::clamp(share, 0.0, 1.0))
        , m_blocked(blocked)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.surfaceContainerHighest);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // With nothing to fill, the bare track stays visible.
        if (m_share <= 0)
            return;
        // At a width of 200 and a share of 0.25 the fill is 50 wide: it covers 0 to 50
        // left-to-right, and 150 to 200 once moved for right-to-left.
        QRectF fill(0, 0, width() * m_share, height());
        if (layoutDirection() == Qt::RightToLeft)
            fill.moveRight(width());
        p.setBrush(m_blocked ? t.scheme.error : QColor::fromRgba(Hvt::tealAccent));
        p.drawRoundedRect(fill, 6, 6);
    }

private:
    qreal m_share;
    bool m_blocked;
};

} // namespace

// ---- FeatureCard ----

FeatureCard::FeatureCard(Icon icon, const QColor &accent, const QString &title, const QString &subtitle, bool on,
    std::function<void()> onTap, std::function<void(bool)> onToggle, QWidget *parent)
    : QWidget(parent)
    , m_on(on)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new Tappable;
    m_surface->setRadius(22);
    m_surface->setFill([](const Theme &th) { return th.cardFill; });
    m_surface->setBorder([](const Theme &th) { return th.cardBorder; });
    m_surface->setAccessibleName(title);
    m_surface->setAccessibleDescription(subtitle);
    auto *row = new QHBoxLayout(m_surface);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(0);
    row->addWidget(new IconBox(icon, accent), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new Label(title, TextStyle { 14, 700 }, role::onSurface);
    titleLabel->setElided(true);
    texts->addWidget(titleLabel);
    auto *subtitleLabel = new Label(subtitle, TextStyle { 12 }, role::onSurfaceVariant);
    subtitleLabel->setElided(true);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addSpacing(4);
    // The presence of onToggle decides the control, so exactly one of m_switch and m_badge is set
    // and the other stays null. Callers of toggle() and badge() must allow for that.
    if (onToggle) {
        m_switch = new Switch;
        // The state is set before the signal is connected, so building the tile does not call
        // onToggle.
        m_switch->setChecked(on);
        m_switch->setFixedSize(46, 28);
        m_switch->setAccessibleName(title);
        connect(m_switch, &Switch::toggled, this, [onToggle](bool value) { onToggle(value); });
        row->addWidget(m_switch, 0, Qt::AlignVCenter);
    } else {
        auto fill = [on](const Theme &th) {
            return on ? withOpacity(th.scheme.primary, 0.12) : th.scheme.surfaceContainerHighest;
        };
        auto color = [on](const Theme &th) { return on ? th.scheme.primary : th.scheme.onSurfaceVariant; };
        // Created empty; retranslate() at the end of the constructor gives it its text. The two
        // colour functions hold the value of `on` from construction.
        m_badge = new Badge(QString(), fill, color);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    if (onTap)
        m_surface->setOnTap(std::move(onTap));
    outer->addWidget(m_surface);
    Q_UNUSED(t);
    retranslate();
}

// Also runs for tiles with a switch, where there is no badge and nothing to do.
void FeatureCard::retranslate()
{
    if (m_badge)
        m_badge->setText(m_on ? l10n::texts().bat() : l10n::texts().tat());
}

void FeatureCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// ---- UsageBars ----

QList<UsageBars::Entry> UsageBars::topEntries(QList<Entry> entries, int maxRows)
{
    // Equal values keep the order they came in.
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.second > b.second; });
    // The list is a copy, so the caller's order is untouched. With values 5, 9, 5 and maxRows 2
    // the result is 9 and the first 5. A negative maxRows gives an empty list.
    if (entries.size() > maxRows)
        entries.resize(std::max(maxRows, 0));
    return entries;
}

UsageBars::UsageBars(QList<Entry> entries, std::function<QString(int)> format, int maxRows, std::set<QString> blocked,
    std::function<void(const QString &)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_shown(topEntries(std::move(entries), maxRows))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The entries are sorted, so the first is the largest. The floor of 1 prevents a division by
    // zero when the values are all 0. Values 90 and 45 give a scale of 90 and shares of 1.0 and
    // 0.5.
    const int scale = m_shown.isEmpty() ? 1 : std::max(m_shown.first().second, 1);
    for (const Entry &entry : std::as_const(m_shown)) {
        // Matched on the exact entry name, which is also the key handed to onTap.
        const bool isBlocked = blocked.count(entry.first) > 0;
        auto *rowSurface = new Tappable;
        rowSurface->setRadius(8);
        rowSurface->setAccessibleName(entry.first);
        auto *rowColumn = new QVBoxLayout(rowSurface);
        rowColumn->setContentsMargins(0, 5, 0, 5);
        rowColumn->setSpacing(5);
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        if (isBlocked) {
            line->addWidget(new IconView(Icon::block, 15, role::error), 0, Qt::AlignVCenter);
            line->addSpacing(4);
        }
        auto *name = new Label(entry.first, currentTheme().bodyMedium.withWeight(500), role::onSurface);
        name->setElided(true);
        line->addWidget(name, 1);
        // Zero gets a fixed catalogue text and bypasses `format`; other values fall back to the
        // plain number when no formatter is given.
        const QString value = entry.second == 0 ? l10n::texts().duoi1Phut()
                                                : (format ? format(entry.second) : QString::number(entry.second));
        line->addWidget(new Label(value, TextStyle { 13 }, role::onSurfaceVariant));
        rowColumn->addLayout(line);
        rowColumn->addWidget(new Bar(qreal(entry.second) / scale, isBlocked));
        if (onTap) {
            // The handler outlives this loop, so it holds its own copy of the name instead of a
            // reference to the entry.
            const QString key = entry.first;
            rowSurface->setOnTap([onTap, key] { onTap(key); });
        }
        column->addWidget(rowSurface);
    }
}

// ---- ErrorView ----

ErrorView::ErrorView(std::function<QString()> message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
{
    auto *column = new QVBoxLayout(this);
    // This stretch and the equal one at the end keep the content vertically centred in whatever
    // height the view gets.
    column->addStretch(1);
    column->addWidget(new IconView(Icon::cloudOff, 48, role::onSurfaceVariant), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    // An empty message function is allowed and leaves the text blank.
    m_text = new Label(m_message ? m_message() : QString(), currentTheme().bodyMedium, role::onSurface);
    m_text->setObjectName(QStringLiteral("errorMessage"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setContentsMargins(16, 16, 16, 16);
    column->addWidget(m_text);
    auto *retry = makeButton(ButtonKind::filled, l10n::texts().thuLai());
    // The button is shown even without a handler; a click then does nothing.
    connect(retry, &QPushButton::clicked, this, [onRetry] {
        if (onRetry)
            onRetry();
    });
    m_retry = retry;
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Wraps the fixed string in a function, so a language change sets the same sentence again while
// the button is still translated.
ErrorView::ErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : ErrorView([message] { return message; }, std::move(onRetry), parent)
{
}

QString ErrorView::message() const
{
    return m_text->text();
}

QAbstractButton *ErrorView::retryButton() const
{
    return m_retry;
}

void ErrorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        if (m_message)
            m_text->setText(m_message());
        m_retry->setText(l10n::texts().thuLai());
    }
}

// ---- SectionHeader ----

SectionHeader::SectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 20, 4, 8);
    m_label = new Label(title, currentTheme().titleMedium.withWeight(700), role::onSurface);
    // A long title wraps onto more lines here, unlike the tile and row labels above, which are
    // elided.
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
}

// ---- ChildAvatar ----

ChildAvatar::ChildAvatar(const QString &name, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(name);
}

// The letter and colour are derived from m_name while painting, so a repaint is enough to refresh
// both.
void ChildAvatar::setName(const QString &name)
{
    m_name = name;
    setAccessibleName(name);
    update();
}

QString ChildAvatar::avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // The end of the first grapheme cluster, which may span several UTF-16 units: an "e" followed
    // by a combining accent gives 2, so the accent stays with its letter. If no boundary is found,
    // the whole name is used.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

QColor ChildAvatar::avatarColor(const QString &name)
{
    static const QRgb palette[] = { Hvt::orange, Hvt::tealAccent, Hvt::purple, Hvt::blue, Hvt::amber };
    if (name.isEmpty())
        return QColor::fromRgba(palette[0]);
    // Uses the first UTF-16 unit, so names starting with the same unit share a colour: "A" is 65,
    // remainder 0, orange; "B" is 66, remainder 1, tealAccent. The 5 must equal the palette's
    // length, and reordering the palette recolours existing names.
    return QColor::fromRgba(palette[name.at(0).unicode() % 5]);
}

void ChildAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    // Corner and font scale with the size: at 32 the radius is 11.52 and the font size 14.4.
    const qreal radius = 0.36 * m_size;
    p.drawRoundedRect(QRectF(0, 0, m_size, m_size), radius, radius);
    // The pen was switched off for the square and has to be set again, or the letter would not be
    // drawn.
    p.setPen(Qt::white);
    p.setFont(TextStyle { 0.45 * m_size, 700 }.font());
    p.drawText(QRectF(0, 0, m_size, m_size), Qt::AlignCenter, letter());
}

} // namespace hvt
