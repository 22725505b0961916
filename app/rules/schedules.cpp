/*
 * Lets a parent edit a device's recurring time blocks. SchedulesScreen works on its own copy of
 * the policy's list, and nothing reaches the store until save() writes that copy back whole.
 * Adding, opening a template or tapping a row opens a ScheduleEditor, which closes with a Schedule
 * as its answer; accept() then replaces the item with the same id or appends a new one. Ids
 * therefore tie the two screens together, and the row handlers look items up by id as well. Times
 * are minutes since midnight, and an end before the start means the block runs into the next
 * morning.
 */
#include "rules/schedules.h"

#include "rules/quick_block.h"
#include "rules/rule_parts.h"
#include "rules/rules_icons.h"
#include "rules/time_picker.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The order matters: the editor creates its action chips by walking this array, and refresh()
// pairs chip i with entry i again.
constexpr ScheduleAction allActions[] = { ScheduleAction::lock, ScheduleAction::noInternet, ScheduleAction::noGames };

// Leaves enabled at the default that Schedule gives it. Start and end are minutes since midnight,
// so 21 * 60 + 30 = 1290 is 21:30.
Schedule make(QString id, QString label, std::set<int> days, int start, int end, ScheduleAction action)
{
    Schedule s;
    s.id = std::move(id);
    s.label = std::move(label);
    s.days = std::move(days);
    s.start = TimeOfDayMin { start };
    s.end = TimeOfDayMin { end };
    s.action = action;
    return s;
}

// Reads the store's clock and not the system's, so ids follow whatever clock the store was given.
qint64 nowMs(const FamilyStore &store)
{
    return store.clock().now().msecsSinceEpoch();
}

} // namespace

QString actionName(ScheduleAction action)
{
    const S &txt = l10n::texts();
    switch (action) {
    case ScheduleAction::lock:
        return txt.khoaMay();
    case ScheduleAction::noInternet:
        return txt.chanInternet();
    case ScheduleAction::noGames:
        return txt.chanGame();
    }
    // Reached only by a value outside the cases above, which is then named as a lock.
    // actionGlyph() falls back the same way, so name and icon agree.
    return txt.khoaMay();
}

Glyph actionGlyph(ScheduleAction action)
{
    switch (action) {
    case ScheduleAction::lock:
        return Icon::lock;
    case ScheduleAction::noInternet:
        return Icon::wifiOff;
    case ScheduleAction::noGames:
        return RulesIcon::gamepadOff;
    }
    return Icon::lock;
}

QList<Schedule> scheduleTemplates(qint64 nowMs)
{
    const S &txt = l10n::texts();
    // The letter added to this base keeps the four ids apart although they share one millisecond,
    // and also apart from a schedule made from scratch, whose id has no letter. For nowMs 1000 the
    // ids are s1000a to s1000d.
    const QString base = QStringLiteral("s") + QString::number(nowMs);
    // The screen opens templates by their position here, so the order must not depend on nowMs or
    // on the device. The first one crosses midnight: it starts at 1290 and ends at 390.
    return { make(base + u'a', txt.gioNgu(), { 1, 2, 3, 4, 5, 6, 7 }, 21 * 60 + 30, 6 * 60 + 30, ScheduleAction::lock),
        make(base + u'b', txt.gioHocBai(), { 1, 2, 3, 4, 5 }, 19 * 60 + 30, 21 * 60, ScheduleAction::noGames),
        make(base + u'c', txt.gioAnToi(), { 1, 2, 3, 4, 5, 6, 7 }, 18 * 60 + 30, 19 * 60 + 15, ScheduleAction::lock),
        make(base + u'd', txt.gioOTruong(), { 1, 2, 3, 4, 5 }, 7 * 60, 16 * 60 + 30, ScheduleAction::noInternet) };
}

QString scheduleDays(const std::set<int> &days)
{
    // Only the count is checked, which relies on the set holding nothing but the days 1 to 7.
    if (days.size() == 7)
        return l10n::texts().hangNgay();
    const QMap<int, QString> names = weekdayShort();
    QStringList out;
    // A std::set iterates in ascending order, so the names come out from day 1 on, whatever order
    // they were ticked in. A number without a name is shown as the number.
    for (int d : days)
        out.append(names.value(d, QString::number(d)));
    return l10n::joinList(out);
}

// ---- the editor ----

ScheduleEditor::ScheduleEditor(std::optional<Schedule> schedule, bool isNew, qint64 nowMs, QWidget *parent)
    : QWidget(parent)
    , m_given(std::move(schedule))
    , m_nowMs(nowMs)
{
    setObjectName(QStringLiteral("scheduleEditor"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    // Without a given schedule the form starts as an everyday lock from 21:30 to 06:30. The empty
    // id is never used, since result() makes one in that case.
    const Schedule start = m_given.value_or(
        make(QString(), txt.gioNgu(), { 1, 2, 3, 4, 5, 6, 7 }, 21 * 60 + 30, 6 * 60 + 30, ScheduleAction::lock));
    m_days = start.days;
    m_start = start.start;
    m_end = start.end;
    m_action = start.action;
    // A template arrives as a given schedule but is still new, so isNew has to be checked as well
    // as m_given.
    m_title = isNew || !m_given ? txt.khungGioMoi() : txt.suaKhungGio();

    auto *scaffold = pageFrame(this, m_title);
    m_done = makeButton(ButtonKind::text, txt.xong());
    m_done->setObjectName(QStringLiteral("scheduleDone"));
    connect(m_done, &QPushButton::clicked, this, &ScheduleEditor::finish);
    scaffold->appBar()->addAction(m_done);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new Label(txt.ten(), t.labelLarge, role::onSurfaceVariant));
    m_name = new QLineEdit(start.label);
    m_name->setObjectName(QStringLiteral("scheduleName"));
    m_name->setAccessibleName(txt.ten());
    column->addWidget(m_name);
    auto *names = new QWidget;
    auto *nameFlow = new FlowLayout(names, 8, 8);
    for (const QString &suggestion : { txt.gioNgu(), txt.gioHocBai(), txt.gioAnCom(), txt.gioDiHoc() }) {
        auto *chip = new Chip(suggestion, Chip::Kind::action);
        // Fills in the name field and nothing else; the times, days and action stay as they are.
        connect(chip, &Chip::clicked, this, [this, suggestion] { setLabel(suggestion); });
        nameFlow->addWidget(chip);
    }
    column->addWidget(names);

    column->addWidget(new SectionHeader(txt.lamGi()));
    auto *actions = new QWidget;
    auto *actionFlow = new FlowLayout(actions, 8, 8);
    for (ScheduleAction action : allActions) {
        auto *chip = new Chip(actionName(action));
        connect(chip, &Chip::clicked, this, [this, action] { setAction(action); });
        actionFlow->addWidget(chip);
        m_actions.append(chip);
    }
    column->addWidget(actions);

    column->addWidget(new SectionHeader(txt.thoiGian()));
    auto *times = new QHBoxLayout;
    times->setSpacing(10);
    m_from = makeButton(ButtonKind::outlined, QString());
    m_from->setObjectName(QStringLiteral("scheduleFrom"));
    m_to = makeButton(ButtonKind::outlined, QString());
    m_to->setObjectName(QStringLiteral("scheduleTo"));
    // The time picker answers later, when the page may already be closed. The guarded pointer
    // turns null then, and the answer is dropped.
    QPointer<ScheduleEditor> self(this);
    // One handler serves both buttons: isStart selects which time the picker opens on and which
    // one the answer changes. An empty answer leaves the time alone.
    auto pick = [this, self](bool isStart) {
        pickTimeOfDay(this, (isStart ? m_start : m_end).minutes)
            .then(this, [self, isStart](const std::optional<int> &m) {
                if (self && m)
                    self->setTime(isStart, *m);
            });
    };
    connect(m_from, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(m_to, &QPushButton::clicked, this, [pick] { pick(false); });
    times->addWidget(m_from, 1);
    times->addWidget(m_to, 1);
    column->addLayout(times);
    m_nextMorning = wrappedLabel(txt.keoSangSangHomSau(), t.bodySmall, role::onSurfaceVariant);
    column->addWidget(m_nextMorning);

    column->addWidget(new SectionHeader(txt.ngay()));
    auto *days = new QHBoxLayout;
    days->setSpacing(6);
    const QMap<int, QString> dayNames = weekdayShort();
    // Days are numbered 1 to 7 and the chips are appended in that order, so day d sits at index d
    // - 1. refresh() depends on this.
    for (int day = 1; day <= 7; ++day) {
        auto *chip = new Chip(dayNames.value(day));
        chip->setShowCheckmark(false);
        chip->setCompact(true);
        connect(chip, &Chip::clicked, this, [this, day] { toggleDay(day); });
        days->addWidget(chip);
        m_dayChips.append(chip);
    }
    days->addStretch(1);
    column->addLayout(days);
    column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(640, body), 16);
    // Must come after all the widgets exist, because it writes to the chips, both time buttons,
    // the note and the done button.
    refresh();
    // The snapshot is taken from result() and not from m_given, so tidying done there, such as
    // trimming the name, doesn't count as a change by itself.
    const Schedule opened = result();
    askBeforeDiscarding(
        this, [this, opened] { return !(result() == opened); }, m_done);
}

// A block needs at least one day and two different times. An end before the start is allowed:
// 21:30 to 06:30 passes, 07:00 to 07:00 does not.
bool ScheduleEditor::canFinish() const
{
    return !m_days.empty() && m_start != m_end;
}

bool ScheduleEditor::showsNextMorning() const
{
    // isHidden() reports the flag that refresh() set on the note itself. isVisible() would also be
    // false whenever the page as a whole is not on screen.
    return !m_nextMorning->isHidden();
}

void ScheduleEditor::setLabel(const QString &label)
{
    m_name->setText(label);
}

// Setting the action that is already chosen still runs refresh(), which puts the chips' check
// marks back in line with m_action.
void ScheduleEditor::setAction(ScheduleAction action)
{
    m_action = action;
    refresh();
}

// Stores the minutes without a range check, so the caller must pass a time within one day.
// refresh() then updates the button text, the next-morning note and the done button.
void ScheduleEditor::setTime(bool start, int minutes)
{
    (start ? m_start : m_end) = TimeOfDayMin { minutes };
    refresh();
}

void ScheduleEditor::toggleDay(int day)
{
    // erase() returns how many entries it removed: 0 means that the day was not in the set, so it
    // is added. Removing the last day is allowed, but disables the done button until another is
    // chosen.
    if (!m_days.erase(day))
        m_days.insert(day);
    refresh();
}

Schedule ScheduleEditor::result() const
{
    Schedule s;
    // A given schedule keeps its id, so that accept() replaces the right item. A new one uses the
    // time stored at construction, so repeated calls return the same id and the comparison with
    // the opening state holds.
    s.id = m_given ? m_given->id : QStringLiteral("s") + QString::number(m_nowMs);
    const QString label = m_name->text().trimmed();
    // A name that is blank after trimming becomes the action's name, so a row always has a title.
    s.label = label.isEmpty() ? actionName(m_action) : label;
    s.days = m_days;
    s.start = m_start;
    s.end = m_end;
    s.action = m_action;
    // The editor has no control for this, so the switch position from the list is carried through.
    // A schedule from scratch starts switched on.
    s.enabled = m_given ? m_given->enabled : true;
    return s;
}

void ScheduleEditor::finish()
{
    // Checked again here because finish() is public and can be called without going through the
    // disabled button.
    if (canFinish())
        closePageWith(this, QVariant::fromValue(result()));
}

void ScheduleEditor::refresh()
{
    const S &txt = l10n::texts();
    for (int i = 0; i < m_actions.size(); ++i) {
        Chip *chip = m_actions.at(i);
        chip->setChecked(allActions[i] == m_action);
    }
    m_from->setText(txt.tu(m_start));
    m_to->setText(txt.den(m_end));
    // With the bedtime values 390 < 1290, so the note shows; for 19:30 to 21:00 it is hidden.
    m_nextMorning->setVisible(m_end < m_start);
    for (int day = 1; day <= 7; ++day)
        m_dayChips.at(day - 1)->setChecked(m_days.count(day) > 0);
    m_done->setEnabled(canFinish());
}

// ---- the list ----

SchedulesScreen::SchedulesScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_items(device.policy.schedules)
{
    setObjectName(QStringLiteral("schedulesScreen"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *scaffold = pageFrame(this, txt.lich());
    auto *saveButton = new SaveButton([this] { return save(); });
    saveButton->setObjectName(QStringLiteral("saveSchedules"));
    scaffold->appBar()->addAction(saveButton);
    auto *add = makeButton(ButtonKind::fab, txt.themKhungGio());
    add->setObjectName(QStringLiteral("addSchedule"));
    setButtonIcon(add, Icon::add);
    // No schedule is passed, so the editor uses its own starting values and makes the id itself.
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt, true); });
    scaffold->setFloatingButton(add);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 72);
    column->setSpacing(12);
    column->addWidget(new BlockNowCard(store, device.id, true, true));
    column->addWidget(wrappedLabel(txt.mauCoSanChamDe(), t.bodyMedium, role::onSurfaceVariant));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    // This list serves the chip texts alone. Its ids are thrown away, since openTemplate() builds
    // the list again.
    const QList<Schedule> templates = scheduleTemplates(nowMs(store));
    for (int i = 0; i < templates.size(); ++i) {
        const Schedule &s = templates.at(i);
        auto *chip = new Chip(s.label + u' ' + s.start.toString() + u'-' + s.end.toString(), Chip::Kind::action);
        // The chip remembers its index and not the schedule, so that a tap gets a template with a
        // new id.
        connect(chip, &Chip::clicked, this, [this, i] { openTemplate(i); });
        flow->addWidget(chip);
        m_templates.append(chip);
    }
    column->addWidget(chips);
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(rows);
    column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    rebuild();
    askBeforeDiscarding(
        this, [this] { return unsaved(); }, saveButton->button());
}

bool SchedulesScreen::unsaved() const
{
    // Compared with what the store holds now: a change that came in live while
    // the list was open is not the parent's own.
    const Device *held = m_store.device(m_device.id);
    // When the store no longer has the device there is nothing to compare with, and the list
    // counts as having no unsaved changes.
    return held && held->policy.schedules != m_items;
}

QStringList SchedulesScreen::templateLabels() const
{
    QStringList out;
    for (const Chip *c : m_templates)
        out.append(c->text());
    return out;
}

// Fresh ids let the same template be added more than once: with the ids from construction,
// accept() would take the second for an edit of the first and replace it.
void SchedulesScreen::openTemplate(int index)
{
    // The identifiers are made at the tap.
    edit(scheduleTemplates(nowMs(m_store)).value(index), true);
}

void SchedulesScreen::edit(std::optional<Schedule> schedule, bool isNew)
{
    QPointer<SchedulesScreen> self(this);
    auto *editor = new ScheduleEditor(std::move(schedule), isNew, nowMs(m_store));
    openPage(this, editor).then(this, [self](const QVariant &answer) {
        // Closing the editor without finishing gives an answer that holds no Schedule, and the
        // list is left as it was. The guard covers this screen being gone by then.
        if (self && answer.canConvert<Schedule>())
            self->accept(answer.value<Schedule>());
    });
}

// Replacing happens in place, so an edited block keeps its position; an unknown id goes to the
// end. The row widgets show copies of the data, hence the rebuild in both cases.
void SchedulesScreen::accept(const Schedule &schedule)
{
    for (Schedule &item : m_items) {
        if (item.id == schedule.id) {
            item = schedule;
            rebuild();
            return;
        }
    }
    m_items.append(schedule);
    rebuild();
}

void SchedulesScreen::setEnabledAt(int index, bool on)
{
    if (index < 0 || index >= m_items.size())
        return;
    // No rebuild here, unlike in the other changes: the switch already shows the new state, and a
    // rebuild would clear its row while its toggled signal is still being handled.
    m_items[index] = m_items.at(index).copyWith([on](Schedule &s) { s.enabled = on; });
}

void SchedulesScreen::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    rebuild();
}

// Gives two strings per item, so item i is at 2 * i and 2 * i + 1. The formatting repeats that of
// row() and has to be changed together with it.
QStringList SchedulesScreen::rowTexts() const
{
    QStringList out;
    for (const Schedule &s : m_items) {
        out.append(s.label + QStringLiteral(" · ") + s.start.toString() + QStringLiteral(" - ") + s.end.toString());
        out.append(actionName(s.action) + QStringLiteral(" · ") + scheduleDays(s.days));
    }
    return out;
}

QWidget *SchedulesScreen::row(int index)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const Schedule s = m_items.at(index);
    auto *row = new Tappable;
    row->setRadius(16);
    row->setFill([](const Theme &th) { return th.cardFill; });
    row->setBorder([](const Theme &th) { return th.cardBorder; });
    // The handlers below keep the id and not the index, because an index may point at another item
    // once something has been removed.
    const QString id = s.id;
    row->setOnTap([this, id] {
        for (const Schedule &item : std::as_const(m_items))
            if (item.id == id)
                edit(item, false);
    });
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 8, 10);
    layout->setSpacing(12);
    layout->addWidget(new IconView(actionGlyph(s.action), 24, role::primary), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title
        = new Label(s.label + QStringLiteral(" · ") + s.start.toString() + QStringLiteral(" - ") + s.end.toString(),
            t.bodyLarge.withWeight(600), role::onSurface);
    // The name can be typed freely, so it is shown character for character and never read as
    // markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true); // a narrow window keeps the times whole
    texts->addWidget(title);
    auto *second = new Label(
        actionName(s.action) + QStringLiteral(" · ") + scheduleDays(s.days), t.bodyMedium, role::onSurfaceVariant);
    second->setWordWrap(true);
    texts->addWidget(second);
    layout->addLayout(texts, 1);
    row->setAccessibleName(title->text());
    auto *remove = new IconButton(Icon::remove, txt.xoaKhungGio());
    remove->setObjectName(QStringLiteral("removeSchedule"));
    QPointer<SchedulesScreen> self(this);
    // The label is captured for the question and the id for the removal. The item is looked up
    // only after the answer, since the list may have changed while the question was open.
    connect(remove, &QAbstractButton::clicked, this, [this, self, id, label = s.label] {
        confirm(this, l10n::texts().xoaKhungGio(), label).then(this, [self, id](bool yes) {
            if (!self || !yes)
                return;
            // Returning straight after the removal matters: removeAt() changes the very list this
            // loop walks.
            for (int i = 0; i < self->m_items.size(); ++i)
                if (self->m_items.at(i).id == id)
                    return self->removeAt(i);
        });
    });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    auto *toggle = new Switch;
    // Set before the signal is connected, so building a row doesn't count as the parent flipping
    // the switch.
    toggle->setChecked(s.enabled);
    toggle->setAccessibleName(title->text());
    connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).id == id)
                setEnabledAt(i, on);
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Makes all rows anew from m_items, so pointers to earlier row widgets must not be kept across a
// call. An empty list gets a single line of text instead.
void SchedulesScreen::rebuild()
{
    clearLayout(m_rows);
    if (m_items.isEmpty()) {
        auto *empty = new Label(l10n::texts().chuaCoKhungGioNao(), currentTheme().bodyMedium, role::onSurfaceVariant);
        empty->setAlignment(Qt::AlignHCenter);
        m_rows->addWidget(empty);
        return;
    }
    for (int i = 0; i < m_items.size(); ++i)
        m_rows->addWidget(row(i));
}

QCoro::Task<void> SchedulesScreen::save()
{
    // The edit holds its own copy, so changes made on the screen while the save is running don't
    // slip into it.
    const QList<Schedule> items = m_items;
    // Replaces the whole list of schedules and touches no other field of the policy.
    std::function<void(Policy &)> edit = [items](Policy &q) { q.schedules = items; };
    co_await saveAndClose(this, m_store, m_device, std::move(edit));
}

} // namespace hvt
