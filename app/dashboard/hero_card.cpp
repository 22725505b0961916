/*
 * Draws the large card at the top of a device's dashboard and carries out its buttons. setDevice()
 * turns the device and the store's view of its policy into one HeroState, and the labels, the
 * ring, the gradient and the action buttons are all filled from that state. Between two such calls
 * the store's updated signal reaches only showSaving(), which holds back or frees the lock and
 * resume buttons. A tap goes through run(), which opens a page or starts a save or command; those
 * that change the device look it up in the store again first.
 */
#include "dashboard/hero_card.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/keyed_slot.h"
#include "devices/action_labels.h"
#include "kit/bamboo_pattern.h"
#include "kit/buttons.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/text_lines.h"
#include "kit/theme.h"
#include "kit/time_ring.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"
#include "location/location_pages.h"
#include "net/family_store.h"
#include "pages/session_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

const QColor white = Qt::white;
const QColor onlineDot = QColor::fromRgb(0x8F, 0xE3, 0xA8);
const QColor offlineDot = QColor::fromRgb(0xB4, 0xB4, 0xB4);
const QColor warningYellow = QColor::fromRgb(0xFF, 0xE3, 0x8F);
const QColor pauseAmber = QColor::fromRgb(0xFF, 0xD2, 0x7A);
// Under the yellow and amber notes: they reach 4.5:1 on every part of the
// card's gradients, whose light corners are too light for them on their own.
const QColor noteBacking = QColor(0, 0, 0, 77);

// A note of the card on its darker backing.
class HeroNote : public QWidget {
public:
    // The label becomes a child of this note through the layout. Hero::setDevice() relies on that:
    // it hides an empty note by hiding the label's parent, so the dark backing goes with the text.
    explicit HeroNote(Label *label)
    {
        setObjectName(QStringLiteral("heroNote"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 3, 8, 3);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(noteBacking);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

TextStyle roundLabelStyle()
{
    return TextStyle { 11.5, 600 };
}

// A save built on the store's copy of the device at the time of the tap.
void saveOnCurrent(QWidget *context, FamilyStore &store, const QString &id, std::function<Policy(const Policy &)> edit)
{
    // The edit receives the policy the store holds when the save is built, not the one the card
    // was drawn from, so changes that arrived in between are kept. It is captured by value, so the
    // lambda does not depend on this call's frame.
    oneTapOnCurrent(
        context, store, id, [edit](FamilyStore &s, const Device &d) { return s.policyOps().changePolicy(d, edit); });
}

// Asks for a number of minutes, then grants them. The device is taken by value because the
// coroutine outlives the call that started it and the card may be given another device meanwhile;
// the QPointer tells whether the card still exists after the wait. The store is a plain pointer
// and must outlive the dialog.
QCoro::Task<void> bonusFlow(QPointer<QWidget> context, FamilyStore *store, Device device)
{
    const QString title = l10n::texts().choThemGioHomNay(device.childName.trimmed());
    const std::optional<int> minutes = co_await pickMinutes(context.data(), title);
    if (!minutes || !context)
        co_return;
    // The dialog may have been open for long, so the grant is built on the store's present copy. A
    // device that has gone from the store ends the flow without a message.
    const std::optional<Device> current = currentDevice(*store, device.id);
    if (!current)
        co_return;
    co_await runAction(context, store->policyOps().grantMinutes(*current, *minutes));
}

// Confirms, then sends the shutdown command. screenOff changes only the wording of the question:
// both variants send the same command. As in bonusFlow(), the context and the device are checked
// again after the dialog closes.
QCoro::Task<void> powerFlow(QPointer<QWidget> context, FamilyStore *store, Device device, bool screenOff)
{
    const QString name = device.name;
    QString title = l10n::texts().tatMay2(name);
    QString body = l10n::texts().maySeBaoChoCon();
    if (screenOff) {
        title = pk(QStringLiteral("scr.offTitle"), { { QStringLiteral("name"), name } });
        body = pk(QStringLiteral("scr.offBody"));
    }
    const bool yes = co_await confirm(context.data(), title, body);
    if (!yes || !context)
        co_return;
    const std::optional<Device> current = currentDevice(*store, device.id);
    if (!current)
        co_return;
    co_await runAction(context, store->deviceOps().command(*current, DeviceCommandType::shutdown));
}

} // namespace

// ---- RoundAction ----

RoundAction::RoundAction(Glyph glyph, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click leaves the focus where it was, so tapping an action does not pull it
    // away from another control.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFont(roundLabelStyle().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RoundAction::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void RoundAction::setLabel(const QString &label)
{
    // setDevice() comes here on each redraw, mostly with the same caption. Leaving early spares
    // the row a new layout pass; a caption that did change needs one, as a longer word can widen
    // the button.
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize RoundAction::sizeHint() const
{
    // Wider than the column where a word of the caption needs it ("Herunterfahren").
    const QFontMetrics fm(font());
    // Room for two caption lines is reserved even when one is enough, so the height does not
    // depend on the caption and a change from a short to a long label does not make the row jump.
    // The 4 above the circle and the 6 below it are the same offsets paintEvent() uses; change
    // them together.
    return { std::max(int(columnWidth), widestUnbreakable(text(), font()) + 2 * textInset),
        4 + circle + 6 + 2 * fm.lineSpacing() + 4 };
}

QSize RoundAction::minimumSizeHint() const
{
    // With the fixed size policy this keeps a layout from squeezing the button below its longest
    // word.
    return sizeHint();
}

void RoundAction::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason r = event->reason();
    // Remembers how the focus came, as the ring is painted only for Tab and Backtab. Focus handed
    // over in code with OtherFocusReason, as Hero does after rebuilding its buttons, therefore
    // shows no ring.
    m_keyboardFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void RoundAction::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundAction::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RoundAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the 2 pixel focus outline, which is drawn centred on the edge of
    // the box, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A button that waits (for the server's answer) shows it: no hover, a
    // faint circle; its caption stays readable, it says what it waits for.
    const bool enabled = isEnabled();
    if (enabled && (isDown() || m_hover)) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, isDown() ? 46 : 26));
        p.drawRoundedRect(box, 14, 14);
    }
    if (m_keyboardFocus && hasFocus()) {
        p.setPen(QPen(white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 14, 14);
    }
    const QRectF ring((width() - circle) / 2.0, 4, circle, circle);
    // The opacity covers the circle and the glyph only. It goes back to 1 before the caption is
    // drawn, so a waiting button keeps its text at full strength.
    p.setOpacity(enabled ? 1.0 : 0.5);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(QColor(255, 255, 255, 46));
    p.drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF glyph(ring.center() - QPointF(12, 12), QSizeF(24, 24));
    // Glyphs that point somewhere are mirrored in right-to-left layouts; the others are drawn the
    // same way in both.
    paintIcon(p, m_glyph, glyph, white, isDirectional(m_glyph) && layoutDirection() == Qt::RightToLeft);
    p.setOpacity(1.0);
    p.setPen(white);
    const QFontMetrics fm(font());
    const int textWidth = width() - 2 * textInset;
    qreal y = ring.bottom() + 6;
    // The width passed here is the button's width less textInset on both sides, the same allowance
    // sizeHint() adds around the widest word, so that word fits on a line.
    for (const QString &line : twoLines(text(), font(), textWidth)) {
        p.drawText(QRectF(textInset, y, textWidth, fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += fm.lineSpacing();
    }
}

// ---- Pill ----

Pill::Pill(QWidget *parent)
    : QWidget(parent)
    , m_dot(offlineDot)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 10, 4);
    row->setSpacing(6);
    // An empty widget that only keeps 7 by 7 pixels free in the row. The dot is drawn by
    // paintEvent() at that place, so the size here and the left margin of 9 must match the numbers
    // there.
    auto *dot = new QWidget;
    dot->setFixedSize(7, 7);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    m_label = new Label(QString(), TextStyle { 12, 500 }, white);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void Pill::setText(const QString &text)
{
    m_label->setText(text);
}

QString Pill::text() const
{
    return m_label->text();
}

void Pill::setDotColor(const QColor &color)
{
    if (color == m_dot)
        return;
    m_dot = color;
    update();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 46));
    const QRectF box(rect());
    // A corner radius of half the height gives fully round ends at whatever height the font leads
    // to.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // The dot starts 9 pixels from the leading edge: at x = 9 from left to right, and at width -
    // 16 from right to left, which is 84 in a pill 100 wide.
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - 9 - 7 : 9;
    p.setBrush(m_dot);
    p.drawEllipse(QRectF(x, (height() - 7) / 2.0, 7, 7));
}

// ---- SpreadLayout ----

SpreadLayout::SpreadLayout(int itemWidth, int rowSpacing, QWidget *parent)
    : PlacingLayout(parent)
    , m_itemWidth(itemWidth)
    , m_rowSpacing(rowSpacing)
{
}

// One width for all columns: the configured width, or that of the widest visible item if it is
// larger. A single long caption thus widens each column, which keeps the columns of several rows
// aligned.
int SpreadLayout::itemWidth() const
{
    int width = m_itemWidth;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            width = std::max(width, item->sizeHint().width());
    return width;
}

QSize SpreadLayout::minimumSize() const
{
    const int item = itemWidth();
    // The narrowest form is a single column, and its height comes from a dry run of place() at
    // that width, with every visible item in a row of its own.
    return { item, m_items.isEmpty() ? 0 : place(QRect(0, 0, item, 0), false) };
}

QSize SpreadLayout::sizeHint() const
{
    const int width = itemWidth() * std::max<int>(1, int(m_items.size()));
    return { width, place(QRect(0, 0, width, 0), false) };
}

// Puts the visible items in rows and returns the total height; with apply false it only measures,
// so measuring and placing cannot disagree. Example: 360 wide with items of 80 gives 4 per row, 40
// left over and, shared among 5 gaps, 8 each, so the items start at 8, 96, 184 and 272. Right to
// left, the first one starts at 272 instead.
int SpreadLayout::place(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> items;
    // Hidden items are dropped before the rows are counted, so they leave no hole.
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            items.append(item);
    if (items.isEmpty())
        return 0;
    const int item = itemWidth();
    // At least one per row, even where the width is smaller than an item. Without that floor the
    // loop below would never advance.
    const int perRow = std::max(1, rect.width() / item);
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int y = rect.y();
    for (int first = 0; first < items.size(); first += perRow) {
        const int count = std::min<int>(perRow, int(items.size()) - first);
        // The gap is worked out for each row from its own count, so a shorter last row is spread
        // over the full width rather than aligned with the columns above. It is never negative
        // when an item is wider than the row.
        const qreal gap = std::max(0.0, qreal(rect.width() - count * item) / (count + 1));
        int rowHeight = 0;
        for (int i = 0; i < count; ++i)
            rowHeight = std::max(rowHeight, items.at(first + i)->sizeHint().height());
        if (apply) {
            for (int i = 0; i < count; ++i) {
                const int offset = qRound(gap + i * (item + gap));
                // QRect::right() is x + width - 1, hence the added 1 to get the true right edge.
                const int x = rtl ? rect.right() + 1 - offset - item : rect.x() + offset;
                items.at(first + i)->setGeometry(QRect(x, y, item, rowHeight));
            }
        }
        y += rowHeight + m_rowSpacing;
    }
    // The loop adds a spacing after each row, including the last, and this takes that one off: two
    // rows of 90 with a spacing of 10 add up to 200 and give 190.
    return y - m_rowSpacing - rect.y();
}

// ---- Hero ----

Hero::Hero(FamilyStore &store, const RulePages *rules, const SessionPages *sessions, const LocationPages *location,
    QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_rules(rules)
    , m_sessions(sessions)
    , m_location(location)
{
    setObjectName(QStringLiteral("hero"));
    // A save that ends without changing what the card shows redraws nothing:
    // the buttons it held back follow the store's answer by themselves.
    connect(&m_store, &FamilyStore::updated, this, [this](const StoreChange &change) {
        // A change without a device id may concern any device, so it counts for this one too.
        if (!change.deviceId || *change.deviceId == m_device.id)
            showSaving();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(14);
    // The layout must not force its own minimum size on the card; minimumSizeHint() reports a
    // smaller one on purpose.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    buildTitleRow(column);
    buildBody(column);
    m_actionRow = new QWidget;
    m_actionLayout = new SpreadLayout(RoundAction::columnWidth, 10, m_actionRow);
    column->addWidget(m_actionRow);
    m_actionRow->hide();
}

void Hero::buildTitleRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_platform = new IconView(Icon::computer, 20, white);
    row->addWidget(m_platform, 0, Qt::AlignVCenter);
    m_name = new Label(QString(), TextStyle { 16, 700 }, white);
    m_name->setElided(true);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    m_pill = new Pill;
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void Hero::buildBody(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *centre = new QWidget;
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(0);
    // The lock glyph and the two centre texts share the middle of the ring. setDevice() shows one
    // or the other, never both.
    m_lockGlyph = new IconView(Icon::lock, 34, white);
    centreColumn->addWidget(m_lockGlyph, 0, Qt::AlignHCenter);
    m_centreTexts = new QWidget;
    auto *texts = new QVBoxLayout(m_centreTexts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_centreValue = new Label(QString(), TextStyle { 24, 800 }, white);
    m_centreValue->setAlignment(Qt::AlignHCenter);
    m_centreLabel = new Label(QString(), TextStyle { 12, 500 }, QColor(255, 255, 255, 220));
    m_centreLabel->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_centreValue);
    texts->addWidget(m_centreLabel);
    centreColumn->addWidget(m_centreTexts, 0, Qt::AlignHCenter);
    m_ring = new TimeRing(centre);
    m_ring->setFixedSize(TimeRing::boxSize, TimeRing::boxSize);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // This stretch and the one at the end keep the lines centred beside the ring. placeResume()
    // counts on the last item of this layout being that closing stretch.
    lines->addStretch(1);
    auto line = [&](const TextStyle &style, const QColor &color) {
        auto *label = new Label(QString(), style, color);
        label->setWordWrap(true);
        lines->addWidget(label);
        return label;
    };
    m_main = line(TextStyle { 20, 700 }, white);
    m_usage = line(TextStyle { 13 }, QColor(255, 255, 255, 222));
    auto note = [&](const TextStyle &style, const QColor &color) {
        auto *label = new Label(QString(), style, color);
        label->setWordWrap(true);
        lines->addWidget(new HeroNote(label));
        return label;
    };
    m_warning = note(TextStyle { 12.5, 500 }, warningYellow);
    m_block = note(TextStyle { 12.5, 500 }, warningYellow);
    m_pause = note(TextStyle { 12.5, 600 }, pauseAmber);
    m_resume = new QPushButton;
    m_resume->setObjectName(QStringLiteral("resumeManagement"));
    m_resume->setCursor(Qt::PointingHandCursor);
    m_resume->setIcon(makeIcon(DashIcon::play, white, 18));
    m_resume->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,180);"
                       " border-radius: 17px; padding: 6px 14px; font-weight: 600; }"
                       "QPushButton:hover { background: rgba(255,255,255,30); }"
                       "QPushButton:focus { border: 2px solid white; padding: 5px 13px; }"));
    connect(m_resume, &QPushButton::clicked, this, &Hero::resume);
    lines->addSpacing(2);
    lines->addWidget(m_resume, 0, Qt::AlignLeading);
    lines->addStretch(1);
    m_lines = lines;
    row->addLayout(lines, 1);
    column->addLayout(row);
    // Where the lines beside the ring are too narrow for it, the button goes under them.
    m_resumeRow = new QHBoxLayout;
    m_resumeRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_resumeRow);
}

// Moves the resume button between the lines beside the ring and the row below them, by comparing
// its width with the space left over. With the side margins of 18, that space is the card's width
// less 36, the ring box and the 16 of spacing set in buildBody().
void Hero::placeResume()
{
    const QMargins m = layout()->contentsMargins();
    const int beside = width() - m.left() - m.right() - TimeRing::boxSize - 16;
    const bool fits = m_resume->sizeHint().width() <= beside;
    // Nothing moves unless the answer changed. This is called on each resize and each setDevice(),
    // and moving the button starts a new layout pass.
    if (fits == m_resumeBeside)
        return;
    m_resumeBeside = fits;
    if (fits) {
        m_resumeRow->removeWidget(m_resume);
        // Index count - 1 is just before the closing stretch, so the button returns to its place
        // under the notes.
        m_lines->insertWidget(m_lines->count() - 1, m_resume, 0, Qt::AlignLeading);
    } else {
        m_lines->removeWidget(m_resume);
        m_resumeRow->addWidget(m_resume, 0, Qt::AlignLeading);
    }
}

QSize Hero::minimumSizeHint() const
{
    // The resume button moves under the lines rather than widen the card.
    QSize size = QWidget::minimumSizeHint();
    const QMargins m = layout()->contentsMargins();
    // Caps the width at the margins, the ring box, the spacing and 120 for the lines, where the
    // long text of the resume button could otherwise ask for more.
    size.setWidth(std::min(size.width(), m.left() + m.right() + TimeRing::boxSize + 16 + 120));
    // The height follows the width (heightForWidth); as a floor, the height at
    // the narrowest width would leave the page that much taller, blank below.
    size.setHeight(
        std::min(size.height(), m.top() + m.bottom() + m_name->sizeHint().height() + 14 + TimeRing::boxSize));
    return size;
}

void Hero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeResume();
}

// Takes over a new device state and redraws the card. m_state has to be set before the rest,
// because glyphOf(), labelOf(), showSaving() and paintEvent() all read it.
void Hero::setDevice(const Device &device, const Instant &now)
{
    m_device = device;
    m_now = now;
    if (device.platform == DevicePlatform::ios && !device.status.isOnline(now))
        m_store.deviceOps().peekIfStale(device);
    // A save on its way shows as the change it makes, waiting; one whose answer
    // never came leaves the card saying that the state is not known.
    const bool known = !m_store.policyUnconfirmed(device.id) || m_store.isSaving(device.id);
    const HeroState h = heroState(device, now, m_store.canEditDevice(device), !m_store.offline(), known);
    // Only these two fields choose the gradient, so the card itself is repainted just when one of
    // them changes; the child widgets repaint themselves when their content does.
    const bool colourChanged = h.locked != m_state.locked || h.known != m_state.known;
    m_state = h;
    if (colourChanged)
        update();

    m_platform->setIcon(platformIcon(device.platform).value_or(Icon::computer));
    m_name->setText(device.name);
    m_pill->setText(h.pillText);
    // Green needs both: a device that counts as online but whose state is not live gets the grey
    // dot.
    m_pill->setDotColor(h.online && h.live ? onlineDot : offlineDot);

    m_ring->setFraction(h.ringFraction);
    const bool glyph = h.centre == HeroState::Centre::lock || h.centre == HeroState::Centre::unknown;
    m_lockGlyph->setIcon(h.centre == HeroState::Centre::unknown ? Glyph(DashIcon::question) : Glyph(Icon::lock));
    m_lockGlyph->setVisible(glyph);
    m_centreTexts->setVisible(!glyph);
    m_centreValue->setText(h.centreValue);
    m_centreLabel->setText(h.centreLabel);

    auto setLine = [](Label *label, const QString &text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    setLine(m_main, h.mainLine);
    setLine(m_usage, h.usageLine);
    auto setNote = [](Label *label, const QString &text) {
        label->setText(text);
        label->parentWidget()->setVisible(!text.isEmpty());
    };
    setNote(m_warning, h.warningLine.value_or(QString()));
    setNote(m_block, h.blockLine.value_or(QString()));
    setNote(m_pause, h.pauseLine.value_or(QString()));
    m_resume->setText(l10n::texts().batLaiQuanLyNgay());
    // Hiding the focused button would hand the focus on as Tab does, and the
    // next control ("Lock now") would light up its ring untouched.
    if (!h.showResume && m_resume->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_resume->setVisible(h.showResume);
    // Comes after the new text is set, since the width of the button decides its place.
    placeResume();
    drawActions();
}

// The list has five entries in a fixed order: main, usage, warning, block and pause. A hidden line
// gives an empty string, so positions do not shift. isVisibleTo() looks only at the parents up to
// the card, so this works before the card is on screen and also sees a note hidden through its
// backing.
QStringList Hero::lines() const
{
    QStringList out;
    for (const Label *l : { m_main, m_usage, m_warning, m_block, m_pause })
        out.append(l->isVisibleTo(this) ? l->text() : QString());
    return out;
}

QString Hero::centreText() const
{
    return m_centreTexts->isVisibleTo(this) ? m_centreValue->text() + u'\n' + m_centreLabel->text() : QString();
}

RoundAction *Hero::actionButton(HeroAction action) const
{
    // m_buttons runs parallel to m_actions, so an index in one is valid in the other. An action
    // that is not offered gives null, which callers have to check.
    const int i = int(m_actions.indexOf(action));
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

Glyph Hero::glyphOf(HeroAction action) const
{
    switch (action) {
    case HeroAction::lock:
        return m_state.parentLock && m_state.known ? Glyph(DashIcon::lockOpen) : Glyph(Icon::lock);
    case HeroAction::addTime:
        return DashIcon::moreTime;
    case HeroAction::quickBlock:
        // The same test picks the caption in labelOf(), so glyph and text switch together.
        return m_state.blockLine ? DashIcon::wifi : DashIcon::book;
    case HeroAction::message:
        return DashIcon::forum;
    case HeroAction::iosCall:
    case HeroAction::appCall:
        return DashIcon::call;
    case HeroAction::findPhone:
        return DashIcon::ringPhone;
    case HeroAction::camera:
        return DashIcon::videocam;
    case HeroAction::remote:
        return DashIcon::screenShare;
    case HeroAction::files:
        return DashIcon::folderOpen;
    case HeroAction::shutDown:
        return DashIcon::power;
    case HeroAction::screenOff:
        return DashIcon::mobileOff;
    }
    return Icon::info;
}

QString Hero::labelOf(HeroAction action) const
{
    const S &txt = l10n::texts();
    switch (action) {
    case HeroAction::lock:
        // "Lock now" or "Unlock" would say which state the device is in.
        if (!m_state.known)
            return txt.dangChoChapNhan();
        return m_state.parentLock ? txt.moKhoa() : txt.khoaNgay();
    case HeroAction::addTime:
        return txt.choThemGio();
    case HeroAction::quickBlock:
        return pk(m_state.blockLine ? QStringLiteral("qb.actionOn") : QStringLiteral("qb.internet"));
    case HeroAction::message: {
        // The count is read when the label is made, so a new number appears with the next
        // drawActions(). Zero unread messages leave the plain label.
        const int unread = m_store.unreadChats().value(m_device.id);
        const QString label = pk(QStringLiteral("chat.action"));
        return unread >= 1 ? l10n::texts().kemGhiChu(label, QString::number(unread)) : label;
    }
    case HeroAction::iosCall:
    case HeroAction::appCall:
        return callActionLabel();
    case HeroAction::findPhone:
        return findPhoneLabel();
    case HeroAction::camera: {
        const QString label = pk(QStringLiteral("cam.action"));
        // A lookup that hands back the key itself means there is no text for it; the general
        // camera wording is used then instead of showing the key.
        return label == QLatin1String("cam.action") ? txt.quyenCamera() : label;
    }
    case HeroAction::remote:
        return txt.rcAction();
    case HeroAction::files:
        return filesActionLabel();
    case HeroAction::shutDown:
        return txt.tatMay();
    case HeroAction::screenOff:
        return pk(QStringLiteral("scr.off"));
    }
    return {};
}

// Keeps the buttons in step with the actions the device offers now. If the list is unchanged,
// glyphs and captions are updated in place, so focus and hover survive; otherwise all buttons are
// replaced. Both ways end in showSaving(), as a new button starts out enabled.
void Hero::drawActions()
{
    const QList<HeroAction> actions
        = drawableHeroActions(heroActions(m_store, m_device), m_rules, m_sessions, m_location);
    if (actions != m_actions) {
        // The position of the focus is noted before the old buttons go, and the button now at that
        // position receives it. If the new list is shorter than that, no button is focused.
        const int focus = focusIndexIn(m_actionRow);
        for (RoundAction *b : std::as_const(m_buttons)) {
            m_actionLayout->removeWidget(b);
            b->hide();
            b->setParent(nullptr);
            // Deleted later rather than at once, because the rebuild may happen while one of these
            // buttons is still handling its own click.
            b->deleteLater();
        }
        m_buttons.clear();
        m_actions = actions;
        for (HeroAction a : actions) {
            auto *button = new RoundAction(glyphOf(a), labelOf(a));
            connect(button, &QAbstractButton::clicked, this, [this, a] { run(a); });
            m_actionLayout->addWidget(button);
            m_buttons.append(button);
        }
        m_actionRow->setVisible(!actions.isEmpty());
        // Children added to a row that is already visible stay hidden until shown, and
        // SpreadLayout leaves hidden items out.
        for (RoundAction *b : std::as_const(m_buttons))
            b->show();
        if (focus >= 0 && focus < m_buttons.size())
            m_buttons.at(focus)->setFocus(Qt::OtherFocusReason);
        showSaving();
        return;
    }
    for (int i = 0; i < m_actions.size(); ++i) {
        m_buttons.at(i)->setGlyph(glyphOf(m_actions.at(i)));
        m_buttons.at(i)->setLabel(labelOf(m_actions.at(i)));
    }
    showSaving();
}

// While a policy save travels the card shows it as pending: the lock and the
// resume buttons wait for the server's answer, which the store then shows.
// A save whose answer never came leaves the lock button waiting too: pressed
// blind, it could undo what the server may have done.
void Hero::showSaving()
{
    const bool saving = m_store.isSaving(m_device.id);
    // Null while the device does not offer locking.
    if (RoundAction *lock = actionButton(HeroAction::lock))
        lock->setEnabled(!saving && m_state.known);
    m_resume->setEnabled(!saving);
    // Until the server answers, the rules shown are a change on its way, not done.
    QString main = m_state.mainLine;
    if (saving) {
        const QString waiting = l10n::texts().dangChoChapNhan();
        main = main.isEmpty() ? waiting : main + QStringLiteral(" · ") + waiting;
    }
    m_main->setText(main);
    m_main->setVisible(!main.isEmpty());
}

void Hero::run(HeroAction action)
{
    switch (action) {
    case HeroAction::lock: {
        // The button acts on what it showed: "Lock now" locks.
        const bool lock = !m_state.parentLock;
        saveOnCurrent(this, m_store, m_device.id, [lock](const Policy &p) { return withParentLock(p, lock); });
        return;
    }
    case HeroAction::addTime:
        addTime();
        return;
    case HeroAction::quickBlock:
        // The page providers are optional pointers, so each branch that uses one tests it and does
        // nothing when it is null.
        if (m_rules)
            runAction(this, [this] { return m_rules->quickBlock(this, m_store, m_device); });
        return;
    case HeroAction::message:
        if (m_sessions)
            openFullPage(this, m_sessions->chat(m_store, m_device));
        return;
    case HeroAction::iosCall:
        if (m_rules)
            runAction(this, [this] { return m_rules->iosCall(this, m_store, m_device); });
        return;
    case HeroAction::appCall:
        if (m_rules)
            runAction(this, [this] { return m_rules->appCall(this, m_store, m_device); });
        return;
    case HeroAction::findPhone:
        if (m_location)
            runAction(this, [this] { return m_location->findPhone(this, m_store, m_device); });
        return;
    case HeroAction::camera:
        if (m_sessions)
            openFullPage(this, m_sessions->camera(m_store, m_device));
        return;
    case HeroAction::remote:
        if (m_sessions)
            openFullPage(this, m_sessions->remote(m_store, m_device));
        return;
    case HeroAction::files:
        if (m_sessions)
            openFullPage(this, m_sessions->files(m_store, m_device));
        return;
    case HeroAction::shutDown:
        confirmPower(false);
        return;
    case HeroAction::screenOff:
        confirmPower(true);
        return;
    }
}

void Hero::addTime()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The same goes for confirmPower().
    bonusFlow(this, &m_store, m_device);
}

void Hero::confirmPower(bool screenOff)
{
    powerFlow(this, &m_store, m_device, screenOff);
}

void Hero::resume()
{
    // Ends the pause on the store's present copy of the device, and does nothing if the device is
    // no longer there.
    const std::optional<Device> current = currentDevice(m_store, m_device.id);
    if (!current)
        return;
    ActionReport report;
    report.success = l10n::texts().daGuiBatLaiQuanLy();
    runAction(this, m_store.policyOps().endPause(*current), report);
}

void Hero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    // Tested before locked, because the locked flag means nothing while the state is not known.
    if (!m_state.known) {
        // Neither the free green nor the locked brown: the state is not known.
        gradient.setColorAt(0, QColor::fromRgb(0x5E, 0x6B, 0x73));
        gradient.setColorAt(1, QColor::fromRgb(0x33, 0x3D, 0x44));
    } else if (m_state.locked) {
        gradient.setColorAt(0, QColor::fromRgb(0x9C, 0x6A, 0x3E));
        gradient.setColorAt(1, QColor::fromRgb(0x5C, 0x3A, 0x1F));
    } else {
        gradient.setColorAt(0, QColor::fromRgb(0x14, 0x7D, 0x68));
        gradient.setColorAt(1, QColor::fromRgba(Hvt::deepGreen));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 24, 24);
    p.fillPath(shape, gradient);
    // The pattern is painted over the whole box, so the clip is needed to keep it out of the
    // rounded corners.
    p.setClipPath(shape);
    BambooPattern().paint(p, box, layoutDirection() == Qt::RightToLeft);
}

} // namespace hvt
