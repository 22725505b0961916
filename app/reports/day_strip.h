#pragma once

// The day picker of the day log and the screenshots tab: the last five days,
// today last, and a calendar for older ones. Days with data carry a green dot;
// the calendar then offers only those, today and the selected day. The owner
// keeps the selected day and calls setSelected after onPick.

#include "json_support.h"
#include "kit/latest_load.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace hvt {

struct HistoryDays;
class Tappable;

class DayStrip : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<void(const QDate &)>;

    DayStrip(QDate selected, Pick onPick, std::optional<TextSet> marks, int maxBack, QWidget *parent = nullptr);

    void setSelected(const QDate &day);
    void setMarks(std::optional<TextSet> marks);
    // Marks the days `days` reads as having data (`which` of them). The newest
    // read wins (the tab may have moved to another device meanwhile); one that
    // fails leaves the marks as they were.
    QCoro::Task<void> markDaysFrom(QCoro::Task<HistoryDays> days, TextSet HistoryDays::*which);
    const QDate &selected() const { return m_selected; }

    // Days are calendar days; today comes from this function (the local date by default).
    static void setTodaySource(std::function<QDate()> today);
    static QDate today();

    // The five cells' days, oldest first.
    QList<QDate> cellDays() const;
    Tappable *cell(int index) const { return m_cells.value(index); }
    QAbstractButton *calendarButton() const { return m_calendar; }
    // Whether the calendar lets the user choose `day`.
    bool allows(const QDate &day) const;
    QDate firstDate() const { return today().addDays(-m_maxBack); }
    // Opens the calendar (as the button does).
    void openCalendar();

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QDate m_selected;
    Pick m_onPick;
    std::optional<TextSet> m_marks;
    int m_maxBack;
    QList<Tappable *> m_cells;
    QAbstractButton *m_calendar;
    LatestLoad m_marksLoad;
};

} // namespace hvt
