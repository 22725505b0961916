/*
 * Shows five days ending today as tappable cells and opens a calendar dialog for older ones. Cells
 * and calendar both report a choice through the onPick callback and leave the selection alone
 * until setSelected() is called. The dates come from today(), whose source is one function shared
 * by all strips, and are worked out anew at each use. Marks arrive through the constructor,
 * setMarks() or an awaited read; they colour the dots and, through allows(), narrow what the
 * calendar accepts.
 */
#include "reports/day_strip.h"

#include "reports/report_model.h"
#include "reports/reports_icons.h"

#include "net/family_store.h"

#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The function lives in a local static and is returned by reference, so setTodaySource() can
// replace it by assignment for every strip at once.
std::function<QDate()> &todaySource()
{
    static std::function<QDate()> source = [] { return QDate::currentDate(); };
    return source;
}

class Dot : public QWidget {
public:
    Dot() { setFixedSize(10, 10); }
    void set(bool selected, bool marked)
    {
        m_selected = selected;
        m_marked = marked;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentTheme().scheme;
        // Both diameters fit the fixed size of 10, so selecting a day moves nothing around it: the
        // larger dot has a margin of 0.5, the smaller one of 1.
        const qreal d = m_selected ? 9 : 8;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Selection wins over the mark, so a selected day looks the same with or without data.
        p.setBrush(m_selected ? s.primary : m_marked ? QColor::fromRgba(0xFF1DB66E) : s.outlineVariant);
        p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    bool m_selected = false;
    bool m_marked = false;
};

} // namespace

DayStrip::DayStrip(QDate selected, Pick onPick, std::optional<TextSet> marks, int maxBack, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_onPick(std::move(onPick))
    , m_marks(std::move(marks))
    , m_maxBack(maxBack)
{
    setObjectName(QStringLiteral("dayStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    for (int i = 0; i < 5; ++i) {
        auto *cell = new Tappable;
        cell->setObjectName(QStringLiteral("dayCell%1").arg(i));
        cell->setRadius(12);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(4, 6, 4, 6);
        column->setSpacing(4);
        auto *label = new Label(QString(), currentTheme().bodyMedium, role::onSurface);
        label->setObjectName(QStringLiteral("date"));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        auto *dot = new Dot;
        dot->setObjectName(QStringLiteral("dot"));
        column->addWidget(dot, 0, Qt::AlignHCenter);
        // The cell keeps its index, not its date: the day is worked out from today() at the moment
        // of the tap.
        cell->setOnTap([this, i] {
            const QList<QDate> days = cellDays();
            if (m_onPick)
                m_onPick(days.value(i));
        });
        row->addWidget(cell, 1);
        m_cells.append(cell);
    }
    auto *calendar = new IconButton(ReportsIcon::calendar, QString());
    calendar->setObjectName(QStringLiteral("calendarButton"));
    calendar->setIconColor(role::primary);
    connect(calendar, &QAbstractButton::clicked, this, &DayStrip::openCalendar);
    // Must be set before redraw(), which writes the selected date into this button's tooltip.
    m_calendar = calendar;
    row->addWidget(calendar, 0, Qt::AlignVCenter);
    redraw();
}

void DayStrip::setTodaySource(std::function<QDate()> today)
{
    // An empty function restores the local date, so today() has something to call in either case.
    todaySource() = today ? std::move(today) : [] { return QDate::currentDate(); };
}

QDate DayStrip::today()
{
    return todaySource()();
}

void DayStrip::setSelected(const QDate &day)
{
    m_selected = day;
    redraw();
}

void DayStrip::setMarks(std::optional<TextSet> marks)
{
    m_marks = std::move(marks);
    redraw();
}

// The wait goes through m_marksLoad, apart from any load of the owner, so a change of day there
// does not cancel the reading of marks.
QCoro::Task<void> DayStrip::markDaysFrom(QCoro::Task<HistoryDays> days, TextSet HistoryDays::*which)
{
    std::optional<LatestLoad::Outcome<HistoryDays>> outcome = co_await m_marksLoad.run(std::move(days));
    // A newer read, a strip that went, or a store that went (the days' read fails for nothing else).
    if (!outcome || !outcome->value)
        co_return;
    setMarks((*outcome->value).*which);
}

QList<QDate> DayStrip::cellDays() const
{
    const QDate t = today();
    QList<QDate> out;
    // Counts down so that the oldest day comes first: with today on the 10th the list runs from
    // the 6th to the 10th.
    for (int k = 4; k >= 0; --k)
        out.append(t.addDays(-k));
    return out;
}

bool DayStrip::allows(const QDate &day) const
{
    const QDate t = today();
    if (day < firstDate() || day > t)
        return false;
    // No marks and an empty set both mean no restriction within the range. Otherwise a device
    // without any marked day would leave the calendar with almost nothing to choose.
    if (!m_marks || m_marks->empty())
        return true;
    // Today and the selected day stay available without data. With marks on the 3rd and 5th, today
    // the 10th and the 8th selected, the calendar accepts the 3rd, 5th, 8th and 10th.
    return day == t || day == m_selected || m_marks->count(reports::dateKey(day));
}

void DayStrip::redraw()
{
    const QList<QDate> days = cellDays();
    const Theme &t = currentTheme();
    for (int i = 0; i < m_cells.size(); ++i) {
        const QDate &day = days[i];
        const bool selected = day == m_selected;
        // Label and dot are found by the object names given in the constructor; renaming one there
        // without changing it here would give a null pointer.
        auto *label = m_cells[i]->findChild<Label *>(QStringLiteral("date"));
        label->setText(dayMonth(day));
        label->setStyle(selected ? t.bodyMedium.withWeight(700) : t.bodyMedium);
        const bool marked = m_marks && m_marks->count(reports::dateKey(day));
        // Dot has no Q_OBJECT macro, so findChild() cannot look for that type. It searches for a
        // QWidget by name, and the cast holds because the constructor gives that name to a Dot.
        static_cast<Dot *>(m_cells[i]->findChild<QWidget *>(QStringLiteral("dot")))->set(selected, marked);
        m_cells[i]->setAccessibleName(longDate(day));
    }
    m_calendar->setToolTip(longDate(m_selected));
}

void DayStrip::changeEvent(QEvent *event)
{
    // The label styles and dot colours follow the theme and the date texts follow the language, so
    // either change needs a redraw.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        redraw();
    QWidget::changeEvent(event);
}

void DayStrip::openCalendar()
{
    auto *box = new DialogBox(QString());
    box->setObjectName(QStringLiteral("dayPicker"));
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setMinimumDate(firstDate());
    calendar->setMaximumDate(today());
    calendar->setSelectedDate(m_selected);
    calendar->setFirstDayOfWeek(Qt::Monday);
    // A column holds a day's number. Weekday names far wider than that (Arabic
    // writes them in full) would make the picker wider than a narrow window,
    // so such a language shows its one-letter names.
    if (!weekdayShortFits(calendar->font(), QFontMetrics(calendar->font()).horizontalAdvance(QStringLiteral("0000"))))
        calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // Days the picker does not offer are drawn faint and cannot be chosen.
    QTextCharFormat faint;
    faint.setForeground(withOpacity(currentTheme().scheme.onSurface, 0.3));
    // Goes through the whole range day by day, 366 days for a maxBack of 365. The format changes
    // only the look; the calendar still reports clicks on these days, so the handlers below ask
    // allows() again.
    for (QDate d = firstDate(); d <= today(); d = d.addDays(1))
        if (!allows(d))
            calendar->setDateTextFormat(d, faint);
    box->addContent(calendar);
    QPushButton *cancel = box->addAction(l10n::texts().huy(), false);
    connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, QVariant()); });
    QPointer<DayStrip> self(this);
    connect(calendar, &QCalendarWidget::clicked, box, [self, box](const QDate &day) {
        if (self && self->allows(day))
            popRoute(box, day);
    });
    // activated covers a choice confirmed with the Enter key, which clicked does not report.
    connect(calendar, &QCalendarWidget::activated, box, [self, box](const QDate &day) {
        if (self && self->allows(day))
            popRoute(box, day);
    });
    // Cancel closes the dialog with an empty QVariant, which fails the conversion test, so onPick
    // runs only for a real date.
    showDialog(this, box).then(this, [this](const QVariant &chosen) {
        if (chosen.canConvert<QDate>() && chosen.toDate().isValid() && m_onPick)
            m_onPick(chosen.toDate());
    });
}

} // namespace hvt
