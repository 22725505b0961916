// The quick-block sheet, the block-now card and the daily limit screen against
// the stand-in service: what they show for a device's state, and what they save.

#include "test_dashboard_support.h"
#include "test_main.h"

#include "kit/bottom_sheet.h"
#include "kit/chip.h"
#include "kit/switch.h"
#include "net/policy_edits.h"
#include "rules/quick_block.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Times are minutes since midnight, so 16 * 60 + 30 is 16:30. The fixed id is enough because a
// test gives its device at most one of these schedules.
Schedule netSchedule(int start, int end)
{
    Schedule s;
    s.id = QStringLiteral("s1");
    s.label = QStringLiteral("School time");
    s.days = { 1, 2, 3, 4, 5, 6, 7 };
    s.start = TimeOfDayMin { start };
    s.end = TimeOfDayMin { end };
    s.action = ScheduleAction::noInternet;
    return s;
}

// The id "ph" is the one ScreensRig::device() looks up and the saved() calls ask for, so it has to
// change in all of them together. No rules are set here: a test fills in d.policy before it hands
// the device to the rig.
Device phone()
{
    Device d = makeDevice(QStringLiteral("ph"), DevicePlatform::android);
    d.status.features = { QStringLiteral("quickBlock") };
    return d;
}

// One family with a single device, and a window to open pages in. The harness is declared before
// the window, so the window is destroyed first and its pages go while the store they were built on
// still exists.
struct ScreensRig {
    explicit ScreensRig(const Device &device)
    {
        // Monday 2 March 2026, 16:00 on the computer's clock.
        h.clock.jump(localAt(2026, 3, 2, 16, 0).msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        // Loaded after the clock jump, so that whatever the load or a page later asks of the clock
        // already falls on Monday at 16:00.
        FamilyDoc doc;
        doc.devices = { device };
        h.loadDoc(doc);
    }
    // Reads the device afresh on each call and returns a copy: a Device kept from earlier does not
    // show a later save. The result is dereferenced unchecked, so the rig works only for a device
    // whose id is "ph".
    Device device() const { return *h.current(QStringLiteral("ph")); }
    // Opens the sheet directly on its route, past showQuickBlock, for tests that don't need the
    // task it returns. It settles before returning, so a caller can check what is shown straight
    // away.
    QuickBlockSheet *openSheet()
    {
        auto *sheet = new QuickBlockSheet(*h.store, device());
        w.nav.push(new BottomSheetRoute(sheet));
        settle();
        return sheet;
    }

    DashHarness h;
    DashWindow w;
};

// isVisibleTo() asks whether the widget would be seen once its window is, so the answer does not
// depend on the test window being on the screen. Null counts as not shown, which lets a
// findChild() result be passed in unchecked.
bool shown(QWidget *w)
{
    return w && w->isVisibleTo(w->window());
}

// Searches the topmost route only, so a widget of the same name on a page underneath is not found.
// Gives nullptr when there is no route or no match; callers that use the result at once have first
// waited for the dialog or opened the page.
template <class W> W *onTop(const DashWindow &w, const char *name)
{
    return w.nav.topRoute() ? w.nav.topRoute()->findChild<W *>(QLatin1String(name)) : nullptr;
}

// A page under test for leaving with changes: how it opens, what the parent
// changes on it, and how the parent asks to leave.
struct LeavingCase {
    // The returned page goes straight into change, which casts it back with an unchecked
    // static_cast. Both functions of one case must therefore name the same class.
    std::function<QWidget *(ScreensRig &)> open;
    std::function<void(QWidget *)> change;
    std::function<void(ScreensRig &)> leave;
    QString action; // the page's own button, which the question names
};

// The key goes to whichever route is on top at that moment, so the page to leave must be the top
// one when this is called.
void pressEscape(ScreensRig &rig)
{
    QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
}

// The keys serve twice: as row names in leavingWithChangesAsks_data() and as the lookup in the
// test itself. A key that is not in the map would yield a case with empty functions, and calling
// one of those throws.
const QMap<QString, LeavingCase> &leavingCases()
{
    static const QMap<QString, LeavingCase> cases {
        { QStringLiteral("quick block, Escape"),
            { [](ScreensRig &rig) -> QWidget * { return rig.openSheet(); },
                [](QWidget *page) { static_cast<QuickBlockSheet *>(page)->lengthChip(BlockLength::m30)->click(); },
                pressEscape, QStringLiteral("Start") } },
        { QStringLiteral("quick block, Close"),
            { [](ScreensRig &rig) -> QWidget * { return rig.openSheet(); },
                [](QWidget *page) { static_cast<QuickBlockSheet *>(page)->gamesSwitch()->click(); },
                [](ScreensRig &rig) { onTop<QPushButton>(rig.w, "quickBlockClose")->click(); },
                QStringLiteral("Start") } },
        { QStringLiteral("schedules"),
            { [](ScreensRig &rig) -> QWidget * {
                 auto *page = new SchedulesScreen(*rig.h.store, rig.device());
                 rig.w.nav.pushPage(page);
                 return page;
             },
                [](QWidget *page) {
                    auto *screen = static_cast<SchedulesScreen *>(page);
                    // Flips the switch of the first schedule, so it is a change whichever way the
                    // schedule started. It needs a device with at least one schedule, which the
                    // test provides.
                    screen->setEnabledAt(0, !screen->items().first().enabled);
                },
                pressEscape, QStringLiteral("Save") } },
        { QStringLiteral("schedule editor"),
            { [](ScreensRig &rig) -> QWidget * {
                 // The editor is opened by itself, with no schedules page beneath to receive the
                 // edited slot. That is why its row expects no saved policy even when the parent
                 // answers with Done.
                 auto *page = new ScheduleEditor(rig.device().policy.schedules.first(), false, 1);
                 rig.w.nav.pushPage(page);
                 return page;
             },
                [](QWidget *page) { static_cast<ScheduleEditor *>(page)->setLabel(QStringLiteral("Evenings")); },
                pressEscape, QStringLiteral("Done") } },
    };
    return cases;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name and is not run as a test itself.
class TestRulesScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so the English texts compared below do not depend
    // on the language an earlier test left behind.
    void init() { useLanguage(QStringLiteral("en")); }

    // ---- the quick-block sheet ----

    void sheetOnAFreeDevice()
    {
        ScreensRig rig(phone());
        QuickBlockSheet *sheet = rig.openSheet();
        QVERIFY(sheet->internet() && sheet->games());
        QVERIFY(sheet->lengthChip(BlockLength::h1)->isChecked());
        QCOMPARE(sheet->mainButton()->text(), QStringLiteral("Start"));
        // Tests the pointer: with nothing in force, no stop-all button is there at all.
        QVERIFY(!sheet->stopAllButton());
        // With both switches off on a device that has nothing blocked, there is nothing to start
        // or lift, so the main button gives way to a plain close button.
        sheet->internetSwitch()->click();
        sheet->gamesSwitch()->click();
        QVERIFY(!shown(sheet->mainButton()));
        QVERIFY(shown(sheet->findChild<QPushButton *>(QStringLiteral("quickBlockCloseTonal"))));
    }

    void sheetOnAQuickBlockWithoutEnd()
    {
        Device d = phone();
        // The fields are internet, games and end. An empty end means the block lasts until it is
        // lifted, which the sheet has to translate into the "forever" chip instead of its usual
        // one hour.
        d.policy.quickBlock = QuickBlock { true, false, std::nullopt };
        ScreensRig rig(d);
        QuickBlockSheet *sheet = rig.openSheet();
        QVERIFY(sheet->internet());
        QVERIFY(!sheet->games());
        QVERIFY(sheet->lengthChip(BlockLength::forever)->isChecked());
        QVERIFY(shown(sheet->mainButton()));
        QCOMPARE(sheet->mainButton()->text(), QStringLiteral("Apply"));
        // The reason for the block is the second status line, so the list must hold at least two
        // entries here.
        QCOMPARE(sheet->statusLines().at(1), QStringLiteral("• Internet until you turn it off (you blocked it)"));
    }

    void sheetDuringASchedule()
    {
        Device d = phone();
        // 07:00 to 16:30 on every day covers the rig's 16:00. The internet switch is therefore on
        // because of the schedule, with no quick block behind it, and the sheet has no length or
        // button to offer until something is changed.
        d.policy.schedules = { netSchedule(7 * 60, 16 * 60 + 30) };
        ScreensRig rig(d);
        QuickBlockSheet *sheet = rig.openSheet();
        QVERIFY(sheet->internet() && !sheet->games());
        QVERIFY(!shown(sheet->lengthSection()));
        QVERIFY(!shown(sheet->mainButton()));
        QVERIFY(shown(sheet->stopAllButton()));
        // Games are not covered by the schedule, so switching them on asks for a new block: the
        // length matters now. The button says Apply, not Start, because something is already in
        // force.
        sheet->gamesSwitch()->click();
        QVERIFY(shown(sheet->lengthSection()));
        QCOMPARE(sheet->mainButton()->text(), QStringLiteral("Apply"));
    }

    void untilAChosenTime()
    {
        ScreensRig rig(phone());
        QuickBlockSheet *sheet = rig.openSheet();
        sheet->setUntilClock(7 * 60); // 07:00 at 16:00: tomorrow morning
        QCOMPARE(*sheet->untilTime(), QDateTime(QDate(2026, 3, 3), QTime(7, 0), Qt::LocalTime));
        // The chip takes the chosen time into its text but not the day, so the date is checked
        // through untilTime() alone.
        QCOMPARE(sheet->lengthChip(BlockLength::at)->text(), QStringLiteral("Until 07:00"));
        QVERIFY(sheet->lengthChip(BlockLength::at)->isChecked());
    }

    void startSavesOneQuickBlockAndSaysSo()
    {
        ScreensRig rig(phone());
        QPointer<QWidget> root = rig.w.root;
        // The task is kept and not awaited yet, because it ends only with the sheet. The clicks
        // below happen while it is pending, and run() then waits for it to finish.
        auto shownSheet = showQuickBlock(root, *rig.h.store, rig.device());
        settle();
        auto *sheet = rig.w.nav.findChild<QuickBlockSheet *>();
        QVERIFY(sheet);
        sheet->lengthChip(BlockLength::m30)->click();
        sheet->mainButton()->click();
        run(std::move(shownSheet));
        const QList<Policy> saved = rig.h.saved(QStringLiteral("ph"));
        QCOMPARE(saved.size(), 1);
        // Both switches were left as the sheet opened them, on, and 16:00 plus the 30 minutes
        // chosen gives 16:30. The policy stores the end as a UTC instant, hence the conversion
        // from local time.
        const QuickBlock expected { true, true, localAt(2026, 3, 2, 16, 30).toUtcInstant() };
        QCOMPARE(saved.first().quickBlock, std::optional<QuickBlock>(expected));
        QTRY_COMPARE(rig.w.snack(), QStringLiteral("Sent to your child’s device."));
    }

    void aRefusedSaveKeepsTheSheetOpen()
    {
        ScreensRig rig(phone());
        rig.h.refuseSaves(QStringLiteral("ph"));
        QuickBlockSheet *sheet = rig.openSheet();
        QPointer<QuickBlockSheet> alive(sheet);
        sheet->mainButton()->click();
        // Checked right after the click, before the event loop has had a chance to deliver the
        // service's answer. A waiting check placed above these two lines could let the busy state
        // pass unseen.
        QVERIFY(sheet->busy());
        QVERIFY(!sheet->mainButton()->isEnabled());
        QTRY_VERIFY(!sheet->busy());
        QVERIFY(alive);
        QVERIFY(sheet->mainButton()->isEnabled());
        QVERIFY(!rig.w.snack().isEmpty());
        // The store put back what the server holds.
        QTRY_VERIFY(!rig.device().policy.quickBlock);
    }

    // Leaving a rule page with changes not yet sent asks first, saying what is
    // lost (stay, discard or the page's own action under its own name);
    // without changes it closes at once.
    void leavingWithChangesAsks_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("saves");
        for (const QString &page : leavingCases().keys()) {
            QTest::addRow("%s, discard", qPrintable(page)) << page << QStringLiteral("unsavedDiscard") << 0;
            // The editor hands its slot back to the list; the list is what is saved.
            const int saves = page == QLatin1String("schedule editor") ? 0 : 1;
            QTest::addRow("%s, save", qPrintable(page)) << page << QStringLiteral("unsavedSave") << saves;
        }
    }

    void leavingWithChangesAsks()
    {
        QFETCH(QString, page);
        QFETCH(QString, answer);
        QFETCH(int, saves);
        const LeavingCase c = leavingCases().value(page);
        Device d = phone();
        // 20:00 to 21:00 lies after the rig's 16:00, so nothing is blocked yet and the quick-block
        // sheet still names its button Start. The entry also gives the schedules page and the
        // editor something to open on.
        d.policy.schedules = { netSchedule(20 * 60, 21 * 60) };
        ScreensRig rig(d);

        // First round: opened and left untouched. Depth 1 is the root page alone, so the page has
        // closed without a question.
        c.open(rig);
        settle();
        c.leave(rig);
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        QVERIFY(!onTop<QWidget>(rig.w, "unsavedDialog"));

        // Second round, on a newly opened page, this time with a change made before leaving.
        c.change(c.open(rig));
        settle();
        c.leave(rig);
        QTRY_VERIFY(onTop<QWidget>(rig.w, "unsavedDialog"));
        QStringList said;
        for (QLabel *label : onTop<QWidget>(rig.w, "unsavedDialog")->findChildren<QLabel *>())
            said.append(label->text());
        // The whole list is compared, so an additional label in the dialog fails the test as well.
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(said, (QStringList { "Changes not saved", "The changes you made on this page will be lost." }));
        QCOMPARE(onTop<QPushButton>(rig.w, "unsavedSave")->text(), c.action);
        // Staying removes only the question: depth 2 is the root and the page. Asking to leave
        // again must bring the dialog back, which shows that the change is still held on the page.
        onTop<QPushButton>(rig.w, "unsavedStay")->click();
        QTRY_COMPARE(rig.w.nav.depth(), 2);
        settle();
        c.leave(rig);
        QTRY_VERIFY(onTop<QWidget>(rig.w, "unsavedDialog"));
        onTop<QPushButton>(rig.w, answer.toLatin1().constData())->click();
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        // The count covers the whole test, so it also proves that the untouched first round and
        // the Stay answer sent nothing.
        QTRY_COMPARE(rig.h.saved(QStringLiteral("ph")).size(), saves);
    }

    // ---- the block-now card ----

    void gamesCardLiftsGamesOnly()
    {
        Device d = phone();
        const Instant end = localAt(2026, 3, 2, 18, 0).toUtcInstant();
        d.policy.quickBlock = QuickBlock { true, true, end };
        ScreensRig rig(d);
        // With these flags the card reports games only: the internet is blocked as well, yet
        // rows() holds a single line.
        auto *card = new BlockNowCard(*rig.h.store, QStringLiteral("ph"), true, false, rig.w.root);
        card->show();
        QCOMPARE(card->rows(), QStringList { QStringLiteral("• Games until 18:00 (you blocked it)") });
        QCOMPARE(card->unblockButton()->text(), QStringLiteral("Unblock games"));
        card->unblockButton()->click();
        QTRY_COMPARE(rig.h.saved(QStringLiteral("ph")).size(), 1);
        // Lifting games must leave the internet part and its 18:00 end as they were, not drop the
        // quick block as a whole.
        QCOMPARE(rig.h.saved(QStringLiteral("ph")).first().quickBlock,
            std::optional<QuickBlock>(QuickBlock { true, false, end }));
        QTRY_COMPARE(rig.w.snack(), QStringLiteral("Unblocked."));
        // Games are free now: the card has nothing left to report.
        QTRY_VERIFY(!card->isVisibleTo(rig.w.root));
    }

    void cardOfAMissingDeviceShowsNothing()
    {
        ScreensRig rig(phone());
        // The store knows only "ph", so the lookup finds no device and the card must cope with
        // that while it is being built.
        BlockNowCard card(*rig.h.store, QStringLiteral("gone"), true, true);
        QVERIFY(card.rows().isEmpty());
        QVERIFY(card.isHidden());
    }

    // ---- the daily limit screen ----

    void limitSwitchAndDefaults()
    {
        ScreensRig rig(phone());
        TimeLimitScreen screen(*rig.h.store, rig.device());
        QVERIFY(!screen.limitOn());
        // The device has no limit, so 120 is only the amount offered. Turning the switch on takes
        // it over as the starting value.
        QCOMPARE(screen.daily(), 120);
        screen.enabledSwitch()->click();
        QVERIFY(screen.limitOn());
        QCOMPARE(screen.dailyPicker()->value(), 120);
    }

    void dayRowsAndSheetAnswers()
    {
        Device d = phone();
        d.policy.dailyLimitMin = 120;
        d.policy.weeklyLimitsMin.insert(6, 180);
        ScreensRig rig(d);
        TimeLimitScreen screen(*rig.h.store, rig.device());
        // Day 6 has its own entry, so it shows 180 and a way back to the default. Day 1 has none:
        // it shows the default of 120 and needs no such button.
        QCOMPARE(screen.dayTitle(6), formatMinutes(180));
        QVERIFY(screen.useDefaultButton(6));
        QCOMPARE(screen.dayTitle(1), QStringLiteral("Default (") + formatMinutes(120) + u')');
        QVERIFY(!screen.useDefaultButton(1));
        // The default's own amount removes the entries instead of storing them.
        screen.applyDays({ { 6, 7 }, 120 });
        QVERIFY(screen.perDay().isEmpty());
        screen.applyDays({ { 1, 2 }, 45 });
        // Entries are compared with the default when they are applied, not when the default moves.
        // Days 1 and 2 got 45 while the default was 120, so they stay stored after it becomes 45.
        screen.setDaily(45); // an entry that now equals the default stays
        QCOMPARE(screen.perDay().value(1), 45);
        screen.applyDays({ { 1 }, std::nullopt }); // "Use default"
        QVERIFY(!screen.perDay().contains(1));
        // Only day 2 still has an entry after day 1 was cleared, so its button exists and removing
        // it empties the map.
        screen.useDefaultButton(2)->click();
        QVERIFY(screen.perDay().isEmpty());
    }

    void daysSheetStartsAndRefusesNoDay()
    {
        DaysSheet sheet({ 1, 2, 3, 4, 5 }, 90);
        QCOMPARE(sheet.picker()->value(), 90);
        // The sheet opens with these five days chosen, so one click on each turns it off and
        // leaves no day for either answer to apply to.
        for (int day = 1; day <= 5; ++day)
            sheet.dayToggle(day)->click();
        QVERIFY(sheet.days().empty());
        QVERIFY(!sheet.doneButton()->isEnabled());
        QVERIFY(!sheet.useDefaultButton()->isEnabled());
    }

    void minutesPickerBounds()
    {
        MinutesPicker picker(10);
        QList<int> reported;
        // The handler passes each reported value back through setValue(), as a page that owns the
        // amount would.
        connect(&picker, &MinutesPicker::changed, &picker, [&](int m) {
            reported.append(m);
            picker.setValue(m);
        });
        picker.minusButton()->click();
        QCOMPARE(reported.last(), 0);
        QVERIFY(!picker.minusButton()->isEnabled());
        // The step would pass the end of the day, so the value stops at 1440, which is 24 * 60 and
        // reads as no limit. The lower end was held at 0 in the same way.
        picker.setValue(1430);
        picker.plusButton()->click();
        QCOMPARE(reported.last(), 1440);
        QVERIFY(!picker.plusButton()->isEnabled());
        QCOMPARE(limitText(1440), QStringLiteral("No limit"));
        picker.setValue(2000);
        QVERIFY(picker.chip(1440)->isChecked());
        picker.chip(60)->click();
        picker.chip(60)->click(); // chosen again: reported again, still chosen
        QCOMPARE(reported.mid(reported.size() - 2), (QList<int> { 60, 60 }));
        QVERIFY(picker.chip(60)->isChecked());
        // Typing starts from the current amount, except at the two ends: no limit starts from 120
        // and zero from 60.
        QCOMPARE(MinutesPicker::typingStart(1440), 120);
        QCOMPARE(MinutesPicker::typingStart(0), 60);
        QCOMPARE(MinutesPicker::typingStart(75), 75);
    }

    void savingWithTheSwitchOffDropsTheDays()
    {
        Device d = phone();
        d.policy.dailyLimitMin = 90;
        d.policy.weeklyLimitsMin.insert(7, 200);
        ScreensRig rig(d);
        TimeLimitScreen screen(*rig.h.store, rig.device());
        // The device has a limit of 90, so the switch starts on and this click turns it off.
        screen.enabledSwitch()->click();
        run(screen.save());
        const Policy saved = rig.h.saved(QStringLiteral("ph")).last();
        QVERIFY(!saved.dailyLimitMin);
        QVERIFY(saved.weeklyLimitsMin.isEmpty());
        // Looks at the request itself: the limit has to be sent as an explicit null and the days
        // as an empty object, which the parsed policy above cannot show.
        const Json body
            = json::parse(rig.h.service->control().bodies("PUT", QStringLiteral("/v1/devices/ph/policy")).last());
        QVERIFY(body.at("dailyLimitMin").is_null());
        QVERIFY(body.at("weeklyLimitsMin").is_object() && body.at("weeklyLimitsMin").empty());
    }

    // A quick block lifted while the limit screen is open is not brought back by its Save.
    void saveKeepsWhatChangedMeanwhile()
    {
        Device d = phone();
        d.policy.quickBlock = QuickBlock { true, true, std::nullopt };
        ScreensRig rig(d);
        TimeLimitScreen screen(*rig.h.store, rig.device());
        // Lifts both blocks behind the screen's back. The screen was built on a device that still
        // had them, so saving that whole policy would bring the block back; only the limits may
        // come from the screen.
        run(applyBlocks(*rig.h.store, rig.device(), false, false, std::nullopt));
        QVERIFY(!rig.device().policy.quickBlock);
        screen.enabledSwitch()->click();
        screen.setDaily(75);
        run(screen.save());
        // The lift went to the service first, so the limit screen's own save is the last one.
        const Policy saved = rig.h.saved(QStringLiteral("ph")).last();
        QCOMPARE(saved.dailyLimitMin, std::optional<int>(75));
        QVERIFY(!saved.quickBlock);
    }
};

HVT_TEST_MAIN(TestRulesScreens)
#include "test_rules_screens.moc"
