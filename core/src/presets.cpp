#include "presets.h"

#include "i18n.h"

namespace hvt {

namespace {

enum class Band { upTo6, from7To10, from11To13, from14 };

Band bandOf(int age)
{
    if (age <= 6)
        return Band::upTo6;
    if (age <= 10)
        return Band::from7To10;
    if (age <= 13)
        return Band::from11To13;
    return Band::from14;
}

TimeOfDayMin at(int hours, int minutes)
{
    return TimeOfDayMin { hours * 60 + minutes };
}

Schedule schedule(const char *id, const char *labelKey, std::set<int> days, TimeOfDayMin start, TimeOfDayMin end,
    ScheduleAction action)
{
    Schedule s;
    s.id = QString::fromLatin1(id);
    s.label = ct(QString::fromLatin1(labelKey));
    s.days = std::move(days);
    s.start = start;
    s.end = end;
    s.action = action;
    s.enabled = true;
    return s;
}

const std::set<int> schoolNights = { 7, 1, 2, 3, 4 }; // Sunday to Thursday
const std::set<int> schoolDays = { 1, 2, 3, 4, 5 };

QList<Schedule> schedulesFor(Band band)
{
    constexpr auto lock = ScheduleAction::lock;
    constexpr auto noGames = ScheduleAction::noGames;
    switch (band) {
    case Band::upTo6:
        return { schedule("bed", "preset.bedtime", { 1, 2, 3, 4, 5, 6, 7 }, at(20, 0), at(7, 0), lock) };
    case Band::from7To10:
        return { schedule("bed", "preset.bedtime", schoolNights, at(21, 0), at(6, 30), lock),
            schedule("bed_weekend", "preset.bedtime", { 5, 6 }, at(22, 0), at(7, 30), lock),
            schedule("homework", "preset.homework", schoolDays, at(19, 0), at(20, 30), noGames) };
    case Band::from11To13:
        return { schedule("bed", "preset.bedtime", schoolNights, at(22, 0), at(6, 30), lock),
            schedule("homework", "preset.homework", schoolDays, at(19, 30), at(21, 0), noGames) };
    case Band::from14:
        break;
    }
    return { schedule("bed", "preset.bedtime", schoolNights, at(23, 0), at(6, 0), lock) };
}

} // namespace

Policy presetForAge(int age)
{
    struct Values {
        int daily;
        int weekend; // 0: no weekend limits
        WebFilterLevel level;
        bool appFilter;
    };
    const Band band = bandOf(age);
    static const Values byBand[] = {
        { 60, 90, WebFilterLevel::strict, true },
        { 90, 150, WebFilterLevel::strict, true },
        { 120, 180, WebFilterLevel::moderate, true },
        { 180, 0, WebFilterLevel::light, false },
    };
    const Values &v = byBand[int(band)];

    Policy p;
    p.dailyLimitMin = v.daily;
    if (v.weekend > 0) {
        p.weeklyLimitsMin.insert(6, v.weekend);
        p.weeklyLimitsMin.insert(7, v.weekend);
    }
    p.apps.enabled = v.appFilter;
    p.web.enabled = true;
    p.web.level = v.level;
    p.web.forceSafeSearch = true;
    p.web.blockOtherBrowsers = true;
    p.schedules = schedulesFor(band);
    p.screenshots.enabled = false;
    p.screenshots.intervalSec = 300;
    p.screenshots.retentionDays = 7;
    p.locationEnabled = true;
    p.install.block = false;
    return p;
}

} // namespace hvt
