/*
 * Shows a device's weekly report and opens the day log from it. ReportTab keeps the device, the
 * loaded fortnight and the last error, and draw rebuilds the whole page from them. The constructor
 * draws once and then starts load, which fetches fourteen days and draws again when they arrive. A
 * store change or a language change only redraws; another device, or a retry after an error, loads
 * anew. WeekChart paints the seven days and turns a click or key into a date, which its callback
 * passes to openLog.
 */
#include "reports/report_tab.h"

#include "reports/day_log.h"
#include "reports/day_strip.h"
#include "reports/report_model.h"
#include "reports/reports_icons.h"

#include "devices/ios_texts.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace hvt {

using namespace reports;

namespace {

constexpr int captionGap = 6;

// A horizontal dashed line as wide as the widget: 3-px dashes, 3-px gaps.
void paintDashes(QPainter &p, const QRectF &r, const QColor &colour)
{
    const int dashes = int(r.width() / 6);
    for (int i = 0; i < dashes; ++i)
        p.fillRect(QRectF(r.left() + i * 6, r.top(), 3, 2), colour);
}

class DashedSample : public QWidget {
public:
    DashedSample() { setFixedSize(18, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Uses the same routine and colour as the limit marker in the chart, so the legend matches
        // what it explains; change them together.
        paintDashes(p, QRectF(0, 5, width(), 2), QColor::fromRgba(limitAmber));
    }
};

class SquareSample : public QWidget {
public:
    SquareSample() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(overLimitRed));
        p.drawRoundedRect(rect(), 3, 3);
    }
};

// The sample may be null, which gives an entry of text alone. Adding the sample to the layout
// makes it a child of the entry, which then owns it.
QWidget *legendEntry(QWidget *sample, const QString &text)
{
    auto *entry = new QWidget;
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (sample)
        row->addWidget(sample, 0, Qt::AlignVCenter);
    row->addWidget(new Label(text, TextStyle { 11 }, role::onSurfaceVariant));
    return entry;
}

class TrendChip : public QWidget {
public:
    explicit TrendChip(const Trend &trend)
        : m_colour(QColor::fromRgba(trend.colour()))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        // The arrow already carries the sign, so the number is given without it: -25 is passed as
        // "▼" and 25.
        auto *label = new Label(l10n::texts().soVoiTuanTruoc(trend.arrow(), std::abs(trend.percent)),
            currentTheme().labelMedium.withWeight(600), m_colour);
        label->setObjectName(QStringLiteral("trendText"));
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_colour, 0.14));
        // A corner radius of half the height rounds both ends fully, whatever height the label's
        // font leads to.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    QColor m_colour;
};

QWidget *centredText(const QString &text, qreal size = 14)
{
    auto *label = new Label(text, TextStyle { size }, role::onSurfaceVariant);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The layout makes the content a child of the card, so deleting the card deletes the content too.
Card *cardAround(QWidget *content, int margin = 16)
{
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(margin, margin, margin, margin);
    column->addWidget(content);
    return card;
}

} // namespace

// ---- WeekChart ----

WeekChart::WeekChart(QList<QDate> days, QList<int> minutes, QList<std::optional<int>> limits, QDate today,
    std::function<void(const QDate &)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_days(std::move(days))
    , m_minutes(std::move(minutes))
    , m_limits(std::move(limits))
    , m_today(today)
    , m_onTap(std::move(onTap))
    , m_scale(chartScale(m_minutes, m_limits))
{
    setObjectName(QStringLiteral("weekChart"));
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    // Lets the chart take focus by Tab as well as by click, which the arrow, Enter and Space
    // handling needs.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(ChartGeometry::bodyHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WeekChart::sizeHint() const
{
    return { 480, ChartGeometry::bodyHeight };
}

QRect WeekChart::barsRect() const
{
    // The axis sits on the leading side and takes 34 px: a chart 480 px wide leaves 446 for the
    // bars, starting at 34, or at 0 when the layout runs right to left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int axis = ChartGeometry::axisWidth;
    return rtl ? QRect(0, 0, width() - axis, height()) : QRect(axis, 0, width() - axis, height());
}

QRect WeekChart::columnRect(int index) const
{
    const QRect bars = barsRect();
    const int n = int(m_days.size());
    if (n == 0)
        return {};
    // Kept as a fraction, so that seven columns fill the width without a leftover strip: 446 px
    // give about 63.7 each.
    const qreal w = qreal(bars.width()) / n;
    // The oldest day stands on the leading side.
    const int slot = layoutDirection() == Qt::RightToLeft ? n - 1 - index : index;
    // Rounding outwards leaves no gap between columns but lets neighbours share a pixel. With 446
    // px of bars, column 0 covers 34 to 97 and column 1 starts at 97; columnAt returns the first
    // match, so that pixel belongs to column 0.
    return QRectF(bars.left() + slot * w, 0, w, ChartGeometry::bodyHeight).toAlignedRect();
}

QFont WeekChart::dayFont(int index) const
{
    return (m_days.value(index) == m_today ? TextStyle { 12, 700 } : TextStyle { 12, 500 }).font();
}

QString WeekChart::dayCaption(int index) const
{
    // Measured in the bold of today's caption, so that every column takes the
    // same form; neighbours at least an em apart, so that a row of full names
    // (Arabic) never reads as one line of words.
    const QFont widest = TextStyle { 12, 700 }.font();
    // The day count is raised to at least 1 so that an empty chart does not divide by zero.
    const int room = barsRect().width() / std::max<int>(1, int(m_days.size())) - QFontInfo(widest).pixelSize();
    return weekdayNames(widest, room).value(m_days.value(index).dayOfWeek());
}

// Gives -1 over the axis or when there are no days, so callers must check the result before
// indexing m_days.
int WeekChart::columnAt(const QPoint &pos) const
{
    for (int i = 0; i < m_days.size(); ++i)
        if (columnRect(i).contains(pos))
            return i;
    return -1;
}

void WeekChart::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect bars = barsRect();
    const int top = ChartGeometry::labelRow;
    const int area = ChartGeometry::barArea;
    const qreal baseline = top + area;

    // Grid and axis.
    QFont axisFont = TextStyle { 10 }.font();
    p.setFont(axisFont);
    // Lines at the bottom, middle and top of the bar area: with a scale of 120 the middle one lies
    // at y = 18 + 0.5 × 140 = 88 and is labelled with 60 minutes.
    for (qreal fraction : { 0.0, 0.5, 1.0 }) {
        const qreal y = top + (1 - fraction) * area;
        p.fillRect(QRectF(bars.left(), y, bars.width(), 1), withOpacity(t.scheme.outline, 0.5));
        const QString text = shortMinutes(int(std::lround(fraction * m_scale)));
        const QRectF axis = rtl
            ? QRectF(width() - ChartGeometry::axisWidth + 4, y - 7, ChartGeometry::axisWidth - 4, 14)
            : QRectF(0, y - 7, ChartGeometry::axisWidth - 4, 14);
        p.setPen(t.scheme.onSurfaceVariant);
        p.drawText(axis, (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, text);
    }

    for (int i = 0; i < m_days.size(); ++i) {
        const QRect col = columnRect(i);
        const QDate &day = m_days[i];
        // value() yields 0 minutes, or no limit below, when a list is shorter than the days, where
        // plain indexing would read out of range.
        const int minutes = m_minutes.value(i);
        const std::optional<int> limit = m_limits.value(i);
        const bool isToday = day == m_today;
        // Hover and keyboard position are tracked apart, so two columns can be lit at once. The
        // keyboard one is stronger and shows only while the chart has focus.
        if (i == m_hover || (hasFocus() && i == m_focus)) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(t.scheme.onSurface, hasFocus() && i == m_focus ? 0.10 : 0.06));
            p.drawRoundedRect(QRectF(col), 8, 8);
        }
        // Value label.
        QFont valueFont = TextStyle { 10.5, 600 }.font();
        p.setFont(valueFont);
        p.setPen(t.scheme.onSurface);
        p.drawText(QRectF(col.left(), 0, col.width(), top), Qt::AlignCenter,
            minutes == 0 ? QStringLiteral("0") : shortMinutes(minutes));
        // Bar.
        const qreal h = ChartGeometry::barHeight(minutes, m_scale);
        if (h > 0) {
            const qreal x = col.center().x() + 0.5 - ChartGeometry::barWidth / 2.0;
            // The corner radius is held to half the height: the smallest bar, 3 px high, gets 1.5
            // instead of 6.
            QPainterPath path;
            path.addRoundedRect(
                QRectF(x, baseline - h, ChartGeometry::barWidth, h), std::min(6.0, h / 2), std::min(6.0, h / 2));
            p.fillPath(path, barColour(minutes, limit, isToday));
        }
        // Limit marker.
        if (limit) {
            // Drawn after the bar so that the dashes stay visible across it. A limit of 90 on a
            // scale of 120 is 105 px up, so with the baseline at 158 the dashes fill y 51 to 53.
            const qreal bottom = ChartGeometry::limitBottom(*limit, m_scale);
            paintDashes(
                p, QRectF(col.left() + 4, baseline - bottom - 2, col.width() - 8, 2), QColor::fromRgba(limitAmber));
        }
        // Captions.
        const qreal captionTop = baseline + captionGap;
        p.setFont(dayFont(i));
        p.setPen(isToday ? t.scheme.onSurface : t.scheme.onSurfaceVariant);
        p.drawText(QRectF(col.left(), captionTop, col.width(), 16), Qt::AlignHCenter | Qt::AlignTop, dayCaption(i));
        p.setFont(TextStyle { 10 }.font());
        p.setPen(t.scheme.onSurfaceVariant);
        p.drawText(
            QRectF(col.left(), captionTop + 16, col.width(), 14), Qt::AlignHCenter | Qt::AlignTop, dayMonth(day));
    }
}

void WeekChart::mouseMoveEvent(QMouseEvent *event)
{
    const int at = columnAt(event->position().toPoint());
    // Repaints only when the pointer enters another column, not on each move within one.
    if (at != m_hover) {
        m_hover = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void WeekChart::leaveEvent(QEvent *event)
{
    m_hover = -1;
    update();
    QWidget::leaveEvent(event);
}

void WeekChart::mouseReleaseEvent(QMouseEvent *event)
{
    const int at = columnAt(event->position().toPoint());
    // The column under the pointer at release decides, not the one pressed. The callback is tested
    // because calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && at >= 0 && m_onTap)
        m_onTap(m_days[at]);
}

void WeekChart::keyPressEvent(QKeyEvent *event)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int n = int(m_days.size());
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // The keys follow what is seen: right to left, older days stand further right, so the
        // Right key lowers the index there and raises it otherwise.
        const bool forward = (event->key() == Qt::Key_Right) != rtl;
        // The focus stops at the first and last day instead of wrapping. The inner max keeps the
        // upper bound from falling to -1 with no days, as std::clamp needs its bounds in order.
        m_focus = std::clamp(m_focus + (forward ? 1 : -1), 0, std::max(0, n - 1));
        update();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap
        && m_focus < n) {
        m_onTap(m_days[m_focus]);
        return;
    }
    // Other keys go to the base class, which ignores them so that a parent widget can handle them.
    QWidget::keyPressEvent(event);
}

// ---- ReportTab ----

ReportTab::ReportTab(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_today(DayStrip::today())
{
    setObjectName(QStringLiteral("reportTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);

    auto *coalescer = new ChangeCoalescer(&store, this);
    coalescer->follow(ChangeArea::policy | ChangeArea::status | ChangeArea::device, device.id);
    // Takes the fresh copy of this device and redraws the days already loaded, so a new limit,
    // block or app name shows without another request. If the device is no longer in the store,
    // the last copy stays.
    connect(coalescer, &ChangeCoalescer::refresh, this, [this](const StoreChanges &) {
        for (const Device &d : m_store.devices())
            if (d.id == m_device.id) {
                m_device = d;
                draw();
                return;
            }
    });
    // Drawing first puts the spinner on screen while the load is under way.
    draw();
    reload();
}

void ReportTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts are looked up while the widgets are built, so a new language needs the page rebuilt,
    // though not reloaded.
    if (event->type() == QEvent::LanguageChange)
        draw();
}

void ReportTab::setDevice(const Device &device)
{
    // Compared before the assignment below; afterwards the two ids would be equal and the new
    // device's history would not be fetched.
    const bool other = device.id != m_device.id;
    m_device = device;
    if (other)
        reload();
    else
        draw();
}

void ReportTab::reload()
{
    // A QCoro task starts at once and runs on after its Task object is destroyed, so nothing has
    // to hold or await it here.
    QCoro::Task<void> started = load();
    Q_UNUSED(started);
}

QCoro::Task<void> ReportTab::load()
{
    m_loading = true;
    // Thirteen days back through today makes fourteen days, which are the shown week and the
    // earlier one its trend is measured against. The result must be checked before a member is
    // touched, since the tab may be gone after the wait.
    std::optional<LatestLoad::Outcome<QList<UsageDay>>> outcome
        = co_await m_latest.run(m_store.historyOps().usage(m_device, dateKey(m_today.addDays(-13)), dateKey(m_today)));
    // Only the newest load is shown; a load of a tab that went is dropped.
    if (!outcome)
        co_return;
    // Reached only by the newest load; an overtaken one has returned above and leaves the flag to
    // its successor.
    m_loading = false;
    // A failed reload keeps the fortnight already shown, under the error.
    if (outcome->failure)
        m_error = noteFailure(outcome->failure);
    else {
        m_error.reset();
        m_days = std::move(outcome->value);
    }
    draw();
}

QWidget *ReportTab::summaryCard(const QHash<QString, UsageDay> &usage)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const WeekFigures figures = weekFigures(usage, m_today);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Falls back to the device's name when no child name is set, so the heading is not left with a
    // gap.
    const QString child = m_device.childName.isEmpty() ? m_device.name : m_device.childName;
    auto *heading = new Label(txt.n7NgayQuaCua(child), t.bodyMedium, role::onSurfaceVariant);
    heading->setWordWrap(true);
    column->addWidget(heading);

    auto *totals = new QWidget;
    auto *flow = new FlowLayout(totals, 10, 6);
    auto *total = new Label(minutesText(figures.total), t.headlineSmall.withWeight(700), role::onSurface);
    total->setObjectName(QStringLiteral("weekTotal"));
    flow->addWidget(total);
    if (figures.trend) {
        auto *chip = new TrendChip(*figures.trend);
        chip->setObjectName(QStringLiteral("trendChip"));
        flow->addWidget(chip);
    }
    column->addWidget(totals);
    auto *average
        = new Label(txt.trungBinhMoiNgay(minutesText(figures.averagePerDay)), TextStyle { 13 }, role::onSurfaceVariant);
    average->setObjectName(QStringLiteral("weekAverage"));
    average->setWordWrap(true);
    column->addWidget(average);
    column->addSpacing(8);

    // Looks at the shown week alone. With no use this week but 200 minutes the week before, the
    // card still has its total of 0 and a trend of -100 above the text that replaces the chart.
    bool any = false;
    for (int m : figures.minutes)
        any = any || m != 0;
    if (!any) {
        auto *none = centredText(txt.chuaCoDuLieu());
        none->setObjectName(QStringLiteral("chartEmpty"));
        none->setMinimumHeight(120);
        column->addWidget(none);
        return cardAround(body);
    }
    const QList<QDate> days = weekDays(m_today);
    // Built from the same days, in the same order, as the chart's minutes, because WeekChart
    // matches the three lists by index.
    QList<std::optional<int>> limits;
    for (const QDate &d : days)
        limits.append(limitFor(m_device.policy, d));
    // The callback holds a guarded pointer, so a tap that arrives after the tab is destroyed does
    // nothing.
    QPointer<ReportTab> self(this);
    column->addWidget(new WeekChart(days, figures.minutes, limits, m_today, [self](const QDate &day) {
        if (self)
            self->openLog(day);
    }));
    auto *legend = new QWidget;
    auto *legendFlow = new FlowLayout(legend, 14, 4);
    legendFlow->addWidget(legendEntry(new DashedSample, txt.chuGiaiGioiHan()));
    legendFlow->addWidget(legendEntry(new SquareSample, txt.chuGiaiVuot()));
    legendFlow->addWidget(legendEntry(nullptr, txt.chuGiaiBamCot()));
    column->addSpacing(8);
    column->addWidget(legend);
    return cardAround(body);
}

void ReportTab::draw()
{
    const S &txt = l10n::texts();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    QPointer<ReportTab> self(this);

    // The error view appears only when there is nothing to show; days already loaded take
    // precedence over a later failure, and the spinner covers the time before the first result.
    if (m_error && !m_days) {
        column->addWidget(new ErrorView([] { return l10n::texts().chuaTaiDuocBaoCao(); },
            [self] {
                if (self)
                    self->reload();
            }));
    } else if (!m_days) {
        column->addStretch(1);
        column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        const QHash<QString, UsageDay> usage = byDay(*m_days);
        // One week and one index feed both lists below, so apps and sites cover the same seven
        // days as the chart.
        const QList<QDate> week = weekDays(m_today);
        column->addWidget(summaryCard(usage));
        const QList<Entry> apps = topApps(usage, week, m_device);
        const TopSites sites = topSites(usage, week, m_device.policy);
        if (!apps.isEmpty()) {
            column->addWidget(new SectionHeader(txt.ungDungDungNhieuNhat()));
            auto *bars = new UsageBars(
                apps, [](int m) { return formatMinutes(m); }, 5);
            bars->setObjectName(QStringLiteral("topApps"));
            column->addWidget(cardAround(bars, 12));
        }
        if (!sites.entries.isEmpty()) {
            column->addWidget(new SectionHeader(txt.trangWebVaoNhieuNhat()));
            auto *bars = new UsageBars(
                sites.entries, [](int n) { return l10n::texts().lan2(n); }, 5, sites.blocked);
            bars->setObjectName(QStringLiteral("topSites"));
            column->addWidget(cardAround(bars, 12));
        }
        const bool ios = m_device.platform == DevicePlatform::ios;
        // The empty text needs both lists to be empty; with only one empty, its section is simply
        // left out. The iOS note further down appears with or without data.
        if (apps.isEmpty() && sites.entries.isEmpty()) {
            QString empty = txt.chuaCoDuLieuTrong();
            if (ios)
                empty = iosHistoryNoneApps(m_device);
            auto *label = centredText(empty);
            label->setObjectName(QStringLiteral("reportEmpty"));
            column->addWidget(label);
        }
        if (ios) {
            auto *note = centredText(iosHistoryNote(), 12.5);
            note->setObjectName(QStringLiteral("iosNote"));
            column->addWidget(note);
        }
        auto *open = makeButton(ButtonKind::tonal, txt.xemNhatKyTungNgay());
        open->setObjectName(QStringLiteral("openDayLog"));
        setButtonIcon(open, ReportsIcon::history);
        // The button names no day, while a tap on a chart column passes its date.
        connect(open, &QPushButton::clicked, this, [this] { openLog(std::nullopt); });
        column->addWidget(open, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // Read before the content is swapped, because the rebuilt page would otherwise start at the
    // top after each redraw.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    QWidget *old = m_scroll->takeWidget();
    // takeWidget hands ownership back, so the old page must be deleted here. Deferring that to the
    // event loop keeps its widgets alive if this redraw was started from one of their own
    // handlers.
    if (old)
        old->deleteLater();
    m_scroll->setWidget(new MaxWidth(760, content));
    // The scroll bar limits the value to its range, so a page that became shorter ends up at its
    // bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    Q_EMIT drawn();
}

void ReportTab::openLog(std::optional<QDate> day)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dayLogPage"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new Scaffold(l10n::texts().nhatKyTungNgay());
    outer->addWidget(scaffold);
    // The page works on the same store and device as the report, and an unset day is passed
    // through unchanged.
    scaffold->setBody(new LogsTab(m_store, m_device, day));
    openPage(this, page);
}

} // namespace hvt
