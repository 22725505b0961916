/*
 * Lets the user choose the interface language from a page with a scrolling list of rows, which a
 * compact button can open. The list and the button read the choice from a LocaleController; a
 * click on a row goes through pick() to its choose(), and the controller's changed signal runs
 * refresh() to redraw marks and names. Translated texts are set outside the constructors' own
 * code, so a LanguageChange event can set them again on open widgets. The picker is the same page
 * with a callback that closes it after a choice.
 */
#include "language/language.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/label.h"
#include "kit/navigator.h"

#include "l10n/catalogue.h"
#include "l10n/locale_controller.h"
#include "l10n/locale_rules.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr int checkSize = 28;

// Starts from the widget's own font, so the family and other traits carry over and just the size
// and weight change. The size is in pixels, to match the fixed pixel sizes of the layouts here.
QFont fontOf(const QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A plain-text label aligned to the leading edge of the layout. QLabel aligns
// plain text by the direction of its own script, which would put "العربية" at the
// right of a left-to-right list and "English" at the left of a mirrored one.
class LeadingLabel : public QLabel {
public:
    explicit LeadingLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // Needed once here, because the event below comes only when the direction changes later.
        align();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Also arrives when the direction is inherited from a parent, so a label follows a switch
        // between, say, English and Arabic while it is shown.
        if (event->type() == QEvent::LayoutDirectionChange)
            align();
        QLabel::changeEvent(event);
    }

private:
    void align()
    {
        // AlignAbsolute stops Qt from mirroring the flag itself. Without it, AlignRight in a
        // right-to-left layout would be swapped back to the left edge.
        const Qt::Alignment edge = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        setAlignment(Qt::AlignAbsolute | edge | Qt::AlignVCenter);
    }
};

// The filled check circle of the chosen row, an empty ring on the others.
class CheckCircle : public QWidget {
public:
    explicit CheckCircle(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(checkSize, checkSize);
    }
    void setChecked(bool checked)
    {
        m_checked = checked;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 28 pixel square shrinks by 2 on each side to a 24 pixel circle. The 2 pixel ring
        // reaches 1 pixel beyond that outline, so the widget's edge does not cut it.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (!m_checked) {
            p.setPen(QPen(palette().color(QPalette::Mid), 2));
            p.drawEllipse(box);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        p.drawEllipse(box);
        QPainterPath tick;
        // The tick's corners are fractions of the circle's box, so it scales with checkSize. With
        // the box from 2 to 26 it runs from (8.72, 14) down to (12.56, 17.84) and up to (19.76,
        // 10.16).
        tick.moveTo(box.left() + box.width() * 0.28, box.center().y());
        tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.66);
        tick.lineTo(box.left() + box.width() * 0.74, box.top() + box.height() * 0.34);
        p.setPen(QPen(palette().color(QPalette::HighlightedText), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }

private:
    bool m_checked = false;
};

// Small line icons drawn here until the application has an icon set of its own.
QIcon drawnIcon(int size, const QColor &color, bool globe)
{
    // Twice the pixels with a device pixel ratio of 2: a size of 26 gives 52 by 52 pixels but is
    // still drawn in coordinates from 0 to 26, which keeps the lines sharp on dense screens. The
    // fill is needed because a new pixmap's content is undefined.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, size / 12.0));
    const QRectF box(size * 0.12, size * 0.12, size * 0.76, size * 0.76);
    if (globe) {
        p.drawEllipse(box);
        // Taking 28% off both sides leaves an ellipse of 44% of the width, the globe's meridian;
        // the line after it is the equator.
        p.drawEllipse(box.adjusted(box.width() * 0.28, 0, -box.width() * 0.28, 0));
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    } else {
        const QRectF phone(size * 0.28, size * 0.06, size * 0.44, size * 0.88);
        p.drawRoundedRect(phone, size * 0.08, size * 0.08);
        p.drawLine(QPointF(phone.center().x() - size * 0.06, phone.bottom() - size * 0.12),
            QPointF(phone.center().x() + size * 0.06, phone.bottom() - size * 0.12));
    }
    return QIcon(pixmap);
}

void makeTransparentForMouse(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A null controller stands for the shared instance, so the list and the button can be made without
// one.
LocaleController *orInstance(LocaleController *controller)
{
    return controller ? controller : LocaleController::instance();
}

} // namespace

LanguageTile::LanguageTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_leading(new QLabel(this))
    , m_title(new LeadingLabel(this))
    , m_subtitle(new LeadingLabel(this))
    , m_check(new CheckCircle(this))
{
    setMinimumHeight(64);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_leading->setFixedSize(26, 26);
    m_leading->hide();
    m_title->setFont(fontOf(this, 19, QFont::DemiBold));
    m_subtitle->setFont(fontOf(this, 13, QFont::Normal));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->hide();
    // The labels and the circle cover much of the row. Letting the mouse through them makes a
    // press anywhere reach the tile, which is the button.
    for (QWidget *child : { static_cast<QWidget *>(m_leading), static_cast<QWidget *>(m_title),
             static_cast<QWidget *>(m_subtitle), m_check })
        makeTransparentForMouse(child);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(16);
    row->addWidget(m_leading);
    // The stretch gives the texts all spare width and so holds the circle at the trailing edge.
    row->addLayout(texts, 1);
    row->addWidget(m_check);
}

void LanguageTile::setTitle(const QString &title)
{
    m_title->setText(title);
    // The title sits in a child label and the button's own text stays empty, so a screen reader
    // needs the name set here.
    setAccessibleName(title);
}

QString LanguageTile::title() const
{
    return m_title->text();
}

void LanguageTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString LanguageTile::subtitle() const
{
    return m_subtitle->text();
}

void LanguageTile::setLeading(const QIcon &icon)
{
    m_leading->setPixmap(icon.pixmap(26, 26));
    // A null icon hides the label, and the layout then gives its place to the texts.
    m_leading->setVisible(!icon.isNull());
}

// The mark is separate from QAbstractButton's checked state, so a click does not toggle it; it
// changes only when the owner calls this. The cast holds because the constructor puts a
// CheckCircle in m_check, which the header knows only as a QWidget.
void LanguageTile::setSelected(bool selected)
{
    m_selected = selected;
    static_cast<CheckCircle *>(m_check)->setChecked(selected);
}

// Draws just the background shade, 5% of the text colour under the mouse and 10% while pressed,
// and the focus frame. The child widgets paint themselves on top.
void LanguageTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (isDown() || underMouse()) {
        QColor shade = palette().color(QPalette::Text);
        shade.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), shade);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

// The rows are made without a parent and get one when they join the layout of the content widget,
// which the scroll area then owns.
LanguageList::LanguageList(LocaleController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(orInstance(controller))
    , m_automatic(new LanguageTile)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_automatic->setObjectName(QStringLiteral("languageRow_auto"));
    m_automatic->setLeading(drawnIcon(26, palette().color(QPalette::Text), false));
    // No value, rather than some special code, means following the device.
    connect(m_automatic, &QAbstractButton::clicked, this, [this] { pick(std::nullopt); });
    column->addWidget(m_automatic);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    for (const QString &code : l10n::languageListOrder()) {
        auto *row = new LanguageTile;
        row->setObjectName(QStringLiteral("languageRow_") + code);
        const QString native = l10n::nativeName(code);
        // A language without a native name still gets a readable row, titled with its code.
        row->setTitle(native.isEmpty() ? code : native);
        // For English the second line would only repeat the title.
        if (code != QLatin1String("en"))
            row->setSubtitle(l10n::englishName(code));
        // refresh() reads this property to tell which language a row stands for.
        row->setProperty("languageCode", code);
        connect(row, &QAbstractButton::clicked, this, [this, code] { pick(code); });
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addSpacing(16);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(m_controller, &LocaleController::changed, this, &LanguageList::refresh);
    refresh();
}

void LanguageList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void LanguageList::refresh()
{
    // An empty current means that nothing is chosen: the automatic row gets the mark and names the
    // language in force. If the choice's language is "vi", that row loses its subtitle and mark,
    // and the row whose property is "vi" is marked.
    const auto &chosen = m_controller->chosen();
    const QString current = chosen ? l10n::languageOf(*chosen) : QString();
    m_automatic->setTitle(l10n::texts().followDevice());
    m_automatic->setSubtitle(chosen ? QString() : m_controller->currentLanguageName());
    m_automatic->setSelected(current.isEmpty());
    for (LanguageTile *row : std::as_const(m_rows))
        row->setSelected(row->property("languageCode").toString() == current);
}

void LanguageList::pick(const std::optional<QString> &language)
{
    // choose() can set off slots that end up deleting this list. The guarded pointer turns null
    // then, and m_onPicked is not touched. The callback comes last because it may close the page
    // the list is on.
    QPointer<LanguageList> self(this);
    m_controller->choose(language);
    if (self && m_onPicked)
        m_onPicked();
}

LanguageScreen::LanguageScreen(LocaleController *controller, QWidget *parent)
    : QWidget(parent)
    , m_list(new LanguageList(controller))
{
    // The page's bar brings the way back (a close button in a side sheet).
    auto *bar = new AppBar;
    m_title = bar->titleLabel();
    m_title->setObjectName(QStringLiteral("languageScreenTitle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_list, 1);
    // Must follow the assignment of m_title, which retranslate() writes to.
    retranslate();
}

void LanguageScreen::closeOnPick()
{
    // The callback may hold the bare page pointer, since the list that keeps it is the page's
    // child and goes with it.
    m_list->setOnPicked([this] { closePage(this); });
}

void LanguageScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LanguageScreen::retranslate()
{
    m_title->setText(l10n::texts().language());
    m_title->setAccessibleName(l10n::texts().language());
    setWindowTitle(l10n::texts().language());
}

LanguageButton::LanguageButton(LocaleController *controller, QWidget *parent)
    : QPushButton(parent)
    , m_controller(orInstance(controller))
{
    setObjectName(QStringLiteral("languageButton"));
    setIcon(drawnIcon(20, palette().color(QPalette::ButtonText), true));
    setIconSize(QSize(20, 20));
    setFont(fontOf(this, 15, QFont::DemiBold));
    setMinimumSize(48, 44);
    setCursor(Qt::PointingHandCursor);
    // The selector names the object, so the style depends on the object name set above. A radius
    // of 22 is half the minimum height of 44, which rounds the ends fully.
    setStyleSheet(QStringLiteral(
        "QPushButton#languageButton { border: none; border-radius: 22px; padding: 0 14px; min-height: 44px; }"));
    connect(this, &QPushButton::clicked, this, [this] { showLanguagePicker(this, m_controller); });
    connect(m_controller, &LocaleController::changed, this, &LanguageButton::refresh);
    refresh();
}

void LanguageButton::refresh()
{
    // The name comes from the controller, so its changed signal is enough to keep the button
    // current.
    setText(m_controller->currentLanguageName());
}

LanguageScreen *showLanguagePicker(QWidget *parent, LocaleController *controller)
{
    // An open text field closes its input first, as when focus leaves it.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Checked before the page is created, so a null return leaves no page behind. The focus has
    // been cleared by then in either case.
    if (!parent || !Navigator::of(parent))
        return nullptr;
    auto *screen = new LanguageScreen(controller);
    screen->setObjectName(QStringLiteral("languagePicker"));
    screen->closeOnPick();
    openPage(parent, screen);
    return screen;
}

} // namespace hvt
