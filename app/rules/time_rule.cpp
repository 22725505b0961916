/*
 * Turns weekday sets, time windows and whole rules into one-line texts and supplies a fixed list
 * of ready-made windows. The summaries build on each other: appRuleSummary calls windowSummary for
 * its windows, and that calls daysSummary for the days.
 */
#include "rules/time_rule.h"

#include "kit/formatters.h"
#include "l10n/catalogue.h"

#include "usage_day.h"

namespace hvt {

namespace {

const QChar enDash(0x2013);

AppWindow window(std::set<int> days, int start, int end)
{
    return AppWindow { std::move(days), TimeOfDayMin { start }, TimeOfDayMin { end } };
}

} // namespace

// Relies on the set being sorted to find runs in one pass: 1, 2, 3, 5 gives the run 1 to 3 and the
// single day 5.
QString daysSummary(const std::set<int> &days)
{
    if (days.size() == 7)
        return l10n::texts().hangNgay();
    const QMap<int, QString> names = weekdayShort();
    QStringList pieces;
    auto flush = [&](int first, int last) {
        // A difference of 2 means three days, so 6 and 7 are listed singly while 5 to 7 gets a
        // dash.
        if (last - first >= 2) {
            pieces.append(names.value(first) + enDash + names.value(last));
            return;
        }
        for (int d = first; d <= last; ++d)
            pieces.append(names.value(d));
    };
    std::optional<int> first;
    int last = 0;
    for (int d : days) {
        if (first && d == last + 1) {
            last = d;
            continue;
        }
        if (first)
            flush(*first, last);
        first = d;
        last = d;
    }
    // The loop writes a run only when a later one starts, so the last is still open here.
    if (first)
        flush(*first, last);
    return l10n::joinList(pieces);
}

QString windowSummary(const AppWindow &w)
{
    // Equal start and end stand for the whole day, not for an empty window.
    const QString times
        = w.start == w.end ? l10n::texts().caNgay().toLower() : w.start.toString() + enDash + w.end.toString();
    return daysSummary(w.days) + u' ' + times;
}

QString appRuleSummary(const std::optional<int> &limitMin, const QList<AppWindow> &windows)
{
    QStringList pieces;
    if (limitMin)
        pieces.append(l10n::texts().gioiHanNgay(formatMinutes(*limitMin)));
    if (!windows.isEmpty()) {
        QStringList each;
        for (const AppWindow &w : windows)
            each.append(windowSummary(w));
        pieces.append(l10n::joinGroups(each));
    }
    return pieces.join(QStringLiteral(" · "));
}

QList<AppWindow> presetWindows()
{
    return { window({ 1, 2, 3, 4, 5 }, 19 * 60, 20 * 60 + 30), window({ 6, 7 }, 9 * 60, 11 * 60),
        window({ 6, 7 }, 15 * 60, 17 * 60), window({ 1, 2, 3, 4, 5, 6, 7 }, 18 * 60, 20 * 60) };
}

} // namespace hvt
