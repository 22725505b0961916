/*
 * Turns the current block state into translated text. blockRows() asks for a row per blocked kind,
 * and both row makers feed their own flag and schedules to the shared row(), which works out the
 * end and the reasons. blockSummary() then joins the rows into one line. Phrases are fetched
 * through pk() by key with named values.
 */
#include "kit/block_texts.h"

#include "kit/formatters.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"

namespace hvt {

namespace {

// A label of only spaces counts as none, and the schedule is then named by its start and end times
// with an en dash between them.
QString reasonOf(const Schedule &schedule)
{
    QString label = schedule.label.trimmed();
    if (label.isEmpty())
        label = schedule.start.toString() + QChar(0x2013) + schedule.end.toString();
    return pk(QStringLiteral("qb.bySched"), { { QStringLiteral("label"), label } });
}

// A kind's end: none while the quick block takes it without an end,
// otherwise the later of the quick block's end and its schedules' ends.
std::optional<QDateTime> endOf(const BlockNow &block, bool quickFlag, const std::optional<QDateTime> &schedulesEnd)
{
    // `quickFlag` may be true only while block.quick is set, as it is dereferenced here without a
    // check.
    if (quickFlag && !block.quick->until)
        return std::nullopt;
    // With schedules ending at 20:00 and the quick block at 21:00 the result is 21:00; without the
    // quick block 20:00 stands. It stays empty when neither gives an end.
    std::optional<QDateTime> end = schedulesEnd;
    if (quickFlag) {
        const QDateTime quickEnd = block.quick->until->toLocal();
        if (!end || quickEnd > *end)
            end = quickEnd;
    }
    return end;
}

QString row(const BlockNow &block, const QString &label, bool quickFlag, const QList<Schedule> &schedules,
    const std::optional<QDateTime> &schedulesEnd)
{
    const std::optional<QDateTime> end = endOf(block, quickFlag, schedulesEnd);
    const QString until = end ? pk(QStringLiteral("qb.untilT"), { { QStringLiteral("time"), hhmm(*end) } })
                              : pk(QStringLiteral("qb.untilYou"));
    QStringList reasons;
    // Reasons keep the order of the schedules, with the quick block last.
    for (const Schedule &s : schedules)
        reasons.append(reasonOf(s));
    if (quickFlag)
        reasons.append(pk(QStringLiteral("qb.byYou")));
    return pk(QStringLiteral("qb.row"),
        { { QStringLiteral("what"), label }, { QStringLiteral("until"), until },
            { QStringLiteral("why"), l10n::joinList(reasons) } });
}

} // namespace

QString blockRowNet(const BlockNow &block)
{
    return row(block, pk(QStringLiteral("qb.rowNet")), block.quickNet, block.netSchedules, block.netScheduleEnd());
}

QString blockRowGames(const BlockNow &block)
{
    return row(
        block, pk(QStringLiteral("qb.rowGames")), block.quickGames, block.gameSchedules, block.gameScheduleEnd());
}

// Tests each kind before making its row, so the list is empty when neither is blocked.
QStringList blockRows(const BlockNow &block)
{
    QStringList rows;
    if (block.net())
        rows.append(blockRowNet(block));
    if (block.games())
        rows.append(blockRowGames(block));
    return rows;
}

QString blockSummary(const BlockNow &block)
{
    return pk(QStringLiteral("qb.blockedNowLine"),
        { { QStringLiteral("list"), blockRows(block).join(QStringLiteral(" · ")) } });
}

} // namespace hvt
