/*
 * Edits one time rule on a working copy: m_limit and m_windows follow the taps, while
 * m_openedLimit and m_openedWindows keep what the page was built with. Edits of a window go
 * through rebuildWindows, which draws the cards anew and ends in refresh; a new limit calls
 * refresh alone. refresh brings the chips' check marks, the explanation and the Done button in
 * line with that state. finish closes the page with the rule, and editTimeRule turns the page's
 * result into an optional for its caller.
 */
#include "rules/app_time_screen.h"

#include "rules/rule_parts.h"
#include "rules/time_picker.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/dialogs.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"

#include "usage_day.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

const QChar enDash(0x2013);

// The label goes by position: index 3 gets a fixed text, any other index spells out the window's
// days, start and end. Reordering presetWindows() would move the fixed text to another window.
QString presetLabel(const AppWindow &window, int index)
{
    if (index == 3)
        return l10n::texts().themKhungGio();
    return daysSummary(window.days) + u' ' + window.start.toString() + enDash + window.end.toString();
}

} // namespace

// m_windows copies the list before m_openedWindows moves it away. Members are initialised in the
// order the header declares them, so declaring m_openedWindows first would leave m_windows copying
// a moved-from list.
AppTimeScreen::AppTimeScreen(const QString &title, std::optional<int> limitMin, QList<AppWindow> windows,
    std::optional<QString> note, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_limit(limitMin)
    , m_windows(windows)
    , m_openedLimit(limitMin)
    , m_openedWindows(std::move(windows))
{
    setObjectName(QStringLiteral("appTimeScreen"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *scaffold = pageFrame(this, txt.thoiGianDung(title));
    m_done = makeButton(ButtonKind::text, txt.xong());
    m_done->setObjectName(QStringLiteral("appTimeDone"));
    connect(m_done, &QPushButton::clicked, this, &AppTimeScreen::finish);
    scaffold->appBar()->addAction(m_done);
    // Compares values instead of recording edits: a limit changed from 60 to 90 and back to 60
    // counts as unchanged.
    askBeforeDiscarding(
        this, [this] { return m_limit != m_openedLimit || m_windows != m_openedWindows; }, m_done);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SectionHeader(txt.toiDaMoiNgay()));
    auto *limits = new QWidget;
    auto *flow = new FlowLayout(limits, 8, 8);
    m_noLimit = new Chip(txt.khongGioiHan2());
    connect(m_noLimit, &Chip::clicked, this, [this] { setLimit(std::nullopt); });
    flow->addWidget(m_noLimit);
    for (int minutes : minuteChoices()) {
        auto *chip = new Chip(formatMinutes(minutes));
        // presetChip and refresh find a chip's value through this property; the chip's text is
        // only for display.
        chip->setProperty("minutes", minutes);
        connect(chip, &Chip::clicked, this, [this, minutes] { setLimit(minutes); });
        flow->addWidget(chip);
        m_presets.append(chip);
    }
    m_custom = new Chip(txt.tuChon());
    m_custom->setObjectName(QStringLiteral("customLimit"));
    m_custom->setLeadingIcon(Icon::edit);
    connect(m_custom, &Chip::clicked, this, &AppTimeScreen::pickCustom);
    flow->addWidget(m_custom);
    column->addWidget(limits);
    if (note)
        column->addWidget(wrappedLabel(*note, t.bodySmall, role::onSurfaceVariant));

    column->addSpacing(4);
    column->addWidget(new SectionHeader(txt.khungGioDuocDung()));
    m_explanation = wrappedLabel(QString(), t.bodyMedium, role::onSurfaceVariant);
    column->addWidget(m_explanation);
    auto *cards = new QWidget;
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    column->addWidget(cards);
    auto *adds = new QWidget;
    auto *addFlow = new FlowLayout(adds, 8, 8);
    const QList<AppWindow> presets = presetWindows();
    for (int i = 0; i < presets.size(); ++i) {
        auto *chip = new Chip(presetLabel(presets.at(i), i), Chip::Kind::action);
        chip->setLeadingIcon(Icon::add);
        const AppWindow window = presets.at(i);
        connect(chip, &Chip::clicked, this, [this, window] { addWindow(window); });
        addFlow->addWidget(chip);
        m_addChips.append(chip);
    }
    column->addWidget(adds);
    column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    // Has to come last: it fills m_cards and, through refresh, touches the chips, the explanation
    // and the Done button, pointers that hold nothing usable until the lines above have set them.
    rebuildWindows();
}

// An empty list passes, so a rule without windows can be finished. A single window with no day
// chosen is enough to hold Done back.
bool AppTimeScreen::canFinish() const
{
    return std::all_of(m_windows.begin(), m_windows.end(), [](const AppWindow &w) { return !w.days.empty(); });
}

// Gives null when the minutes are not one of the preset choices.
Chip *AppTimeScreen::presetChip(int minutes) const
{
    for (Chip *chip : m_presets)
        if (chip->property("minutes").toInt() == minutes)
            return chip;
    return nullptr;
}

// No value means no daily limit. The window cards do not show the limit, so refresh is enough and
// they are left standing.
void AppTimeScreen::setLimit(std::optional<int> minutes)
{
    m_limit = minutes;
    refresh();
}

void AppTimeScreen::addWindow(const AppWindow &window)
{
    m_windows.append(window);
    rebuildWindows();
}

void AppTimeScreen::removeWindow(int index)
{
    if (index < 0 || index >= m_windows.size())
        return;
    m_windows.removeAt(index);
    rebuildWindows();
}

// erase returns how many entries it removed, so 0 means the day was not set and is added instead.
// With days 1 and 2, toggling 2 leaves 1, and toggling 3 gives 1, 2 and 3. Taking away the last
// day is allowed; canFinish then turns false. The index must be that of an existing window.
void AppTimeScreen::toggleDay(int index, int day)
{
    m_windows[index] = m_windows.at(index).copyWith([day](AppWindow &w) {
        if (!w.days.erase(day))
            w.days.insert(day);
    });
    rebuildWindows();
}

// The whole day is stored as start and end both 0. Switching it off sets 19:00 to 20:30 (minutes
// 1140 and 1230), not the times the window had before.
void AppTimeScreen::setAllDay(int index, bool allDay)
{
    m_windows[index] = m_windows.at(index).copyWith([allDay](AppWindow &w) {
        w.start = TimeOfDayMin { allDay ? 0 : 19 * 60 };
        w.end = TimeOfDayMin { allDay ? 0 : 20 * 60 + 30 };
    });
    rebuildWindows();
}

// Takes minutes since midnight. For a window of 19:00 to 20:30, setting the end to 1140 makes both
// ends equal, so both become 0 and the rebuilt card shows a whole day without time buttons.
void AppTimeScreen::setTime(int index, bool start, int minutes)
{
    m_windows[index] = m_windows.at(index).copyWith([start, minutes](AppWindow &w) {
        (start ? w.start : w.end) = TimeOfDayMin { minutes };
        // Equal ends mean the whole day, which is written as 00:00 to 00:00.
        if (w.start == w.end)
            w.start = w.end = TimeOfDayMin { 0 };
    });
    rebuildWindows();
}

// Checks canFinish itself as well, because this is a public method and can be called without the
// Done button, which refresh disables.
void AppTimeScreen::finish()
{
    if (!canFinish())
        return;
    closePageWith(this, QVariant::fromValue(rule()));
}

void AppTimeScreen::pickCustom()
{
    // The answer comes later, when the page may already be gone; the guarded pointer then reads
    // null and the answer is dropped.
    QPointer<AppTimeScreen> self(this);
    pickCustomMinutes(this, customStart()).then(this, [self](const std::optional<int> &minutes) {
        if (!self)
            return;
        if (minutes)
            self->setLimit(*minutes);
        else
            self->refresh(); // the chip's own check mark follows the limit again
    });
}

// The callback keeps the index and not w, since a reference into m_windows does not outlast an
// edit of the list. The index is compared with the size again on return, as the list may have
// become shorter in the meantime.
void AppTimeScreen::pickTime(int index, bool start)
{
    const AppWindow &w = m_windows.at(index);
    QPointer<AppTimeScreen> self(this);
    pickTimeOfDay(this, (start ? w.start : w.end).minutes)
        .then(this, [self, index, start](const std::optional<int> &m) {
            if (self && m && index < self->m_windows.size())
                self->setTime(index, start, *m);
        });
}

QString AppTimeScreen::explanation() const
{
    return m_explanation->text();
}

// Works the headings out from m_windows by the same choice windowCard makes, so a change to one
// has to be made in the other.
QStringList AppTimeScreen::windowHeadings() const
{
    QStringList out;
    for (const AppWindow &w : m_windows)
        out.append(w.days.empty() ? l10n::texts().chuaChonNgay() : windowSummary(w));
    return out;
}

QStringList AppTimeScreen::addChipLabels() const
{
    QStringList out;
    for (const Chip *chip : m_addChips)
        out.append(chip->text());
    return out;
}

// Builds the card from a copy of the window, and its handlers hold the window's index. That index
// is right only until the list changes: with the first window removed, an old second card would
// still say 1 while its window sits at 0. This is why rebuildWindows replaces all cards together.
QWidget *AppTimeScreen::windowCard(int index)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const AppWindow w = m_windows.at(index);
    auto *card = new Card;
    card->setRadius(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 8, 6, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    const bool noDays = w.days.empty();
    auto *heading = wrappedLabel(noDays ? txt.chuaChonNgay() : windowSummary(w), t.bodyLarge.withWeight(600),
        noDays ? ThemeColor(role::error) : ThemeColor(role::onSurface));
    head->addWidget(heading, 1);
    auto *remove = new IconButton(Icon::remove, txt.boKhungGio());
    remove->setObjectName(QStringLiteral("removeWindow"));
    connect(remove, &QAbstractButton::clicked, this, [this, index] { removeWindow(index); });
    head->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *days = new QWidget;
    auto *dayFlow = new FlowLayout(days, 6, 6);
    const QMap<int, QString> names = weekdayShort();
    for (int day = 1; day <= 7; ++day) {
        auto *chip = new Chip(names.value(day));
        chip->setCompact(true);
        chip->setShowCheckmark(false);
        chip->setChecked(w.days.count(day) > 0);
        connect(chip, &Chip::clicked, this, [this, index, day] { toggleDay(index, day); });
        dayFlow->addWidget(chip);
    }
    column->addWidget(days);

    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    const bool allDay = w.start == w.end;
    auto *whole = new Chip(txt.caNgay());
    whole->setObjectName(QStringLiteral("allDay"));
    whole->setChecked(allDay);
    // Holds the state the card was drawn with, so a click asks for the opposite; the rebuild that
    // follows gives the new chip the new state.
    connect(whole, &Chip::clicked, this, [this, index, allDay] { setAllDay(index, !allDay); });
    timeRow->addWidget(whole);
    if (!allDay) {
        auto timeButton = [this, index](bool start, const TimeOfDayMin &value) {
            auto *button = makeButton(ButtonKind::outlined, value.toString());
            button->setObjectName(start ? QStringLiteral("windowStart") : QStringLiteral("windowEnd"));
            connect(button, &QPushButton::clicked, this, [this, index, start] { pickTime(index, start); });
            return button;
        };
        // Start, dash, end in the order a clock reads, in every language.
        auto *times = new QWidget;
        times->setLayoutDirection(Qt::LeftToRight);
        auto *timesRow = new QHBoxLayout(times);
        timesRow->setContentsMargins(0, 0, 0, 0);
        timesRow->setSpacing(6);
        timesRow->addWidget(timeButton(true, w.start));
        timesRow->addWidget(new Label(QString(enDash), t.bodyLarge, role::onSurfaceVariant));
        timesRow->addWidget(timeButton(false, w.end));
        timeRow->addWidget(times);
    }
    timeRow->addStretch(1);
    column->addLayout(timeRow);
    // 22:00 to 06:00 (1320 to 360) gets this extra line, 19:00 to 20:30 does not. Equal ends never
    // reach it, being the whole day.
    if (!allDay && w.end < w.start)
        column->addWidget(wrappedLabel(txt.keoSangSangHomSau(), t.bodySmall, role::onSurfaceVariant));
    return card;
}

void AppTimeScreen::rebuildWindows()
{
    clearLayout(m_cards);
    for (int i = 0; i < m_windows.size(); ++i)
        m_cards->addWidget(windowCard(i));
    refresh();
}

// A limit that matches no preset chip belongs to the custom chip, which then shows the minutes in
// place of its usual text. Without a limit no preset matches and custom stays false, so *m_limit
// is read only when it holds a value.
void AppTimeScreen::refresh()
{
    const S &txt = l10n::texts();
    m_noLimit->setChecked(!m_limit);
    bool preset = false;
    for (Chip *chip : std::as_const(m_presets)) {
        const bool on = m_limit && chip->property("minutes").toInt() == *m_limit;
        chip->setChecked(on);
        preset = preset || on;
    }
    const bool custom = m_limit && !preset;
    m_custom->setChecked(custom);
    m_custom->setText(custom ? formatMinutes(*m_limit) : txt.tuChon());
    // The new text may be wider or narrower, so the flow layout is told to place the chips again.
    m_custom->updateGeometry();
    m_explanation->setText(m_windows.isEmpty() ? txt.dungLucNaoCungDuoc() : txt.ngoaiKhungGioBiChan(m_title));
    m_done->setEnabled(canFinish());
}

Pending<std::optional<TimeRule>> editTimeRule(
    QWidget *context, const QString &title, const TimeRule &rule, std::optional<QString> note)
{
    Completer<std::optional<TimeRule>> completer;
    openPage(context, new AppTimeScreen(title, rule.limitMin, rule.windows, std::move(note)))
        .then(QCoreApplication::instance(), [completer](const QVariant &v) {
            completer.complete(v.canConvert<TimeRule>() ? std::optional<TimeRule>(v.value<TimeRule>()) : std::nullopt);
        });
    return completer.pending();
}

} // namespace hvt
