// The report tab, the day log, the screenshots tab, the viewer and the
// screenshot settings against the stand-in service: what they show, what
// they send, and that a refused save is said and not shown as done.

#include "test_dashboard_support.h"
#include "test_drawn_text.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "kit/animation.h"
#include "kit/chip.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/widgets.h"
#include "l10n/locale_controller.h"
#include "reports/day_log.h"
#include "reports/day_strip.h"
#include "reports/hour_log.h"
#include "reports/report_tab.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_images.h"
#include "reports/shot_settings.h"
#include "reports/shot_viewer.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// A shot as the service lists it. Tests write local times, and the list carries them in UTC, so
// grouping by hour has to convert them back.
Json shotJson(qint64 id, const QDateTime &local)
{
    return Json { { "id", id }, { "takenAt", json::str(Instant(local).toUtcInstant().toIso()) } };
}

// A label that does not exist gives an empty text instead of a crash, so this can be polled while
// a page is still building. An empty result does not tell a missing label from a blank one.
QString labelText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

} // namespace

// Tabs are placed in the root of a DashWindow, and pages are pushed on its navigator, because what
// they open is looked up in w.nav.topRoute() and what they say in w.snack().
class TestReportsScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAnimationsEnabled(false); }
    // Qt Test runs this after each test function and data row, also after a failed check. Both
    // settings are process-wide and would otherwise reach the next test.
    void cleanup()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        DayStrip::setTodaySource({});
    }

    void dayStripCellsDotsAndCalendar()
    {
        const QDate today(2026, 3, 9); // the day after summer time began in New York
        // With a fixed today the expected dates do not depend on the day of the run.
        DayStrip::setTodaySource([today] { return today; });
        QList<QDate> picked;
        DayStrip strip(
            today, [&](const QDate &d) { picked.append(d); }, std::nullopt, 7);
        // Five cells, the last of them today, though the range reaches seven days back.
        QCOMPARE(strip.cellDays(),
            (QList<QDate> { today.addDays(-4), today.addDays(-3), today.addDays(-2), today.addDays(-1), today }));
        // Without marks every day in range may be chosen, and no further back.
        QVERIFY(strip.allows(today.addDays(-7)));
        QVERIFY(!strip.allows(today.addDays(-8)));
        QVERIFY(!strip.allows(today.addDays(1)));
        // With marks: the marked days, today and the selected day only.
        strip.setSelected(today.addDays(-5));
        strip.setMarks(TextSet { today.addDays(-2).toString(Qt::ISODate) });
        QVERIFY(strip.allows(today.addDays(-2)));
        QVERIFY(strip.allows(today));
        QVERIFY(strip.allows(today.addDays(-5)));
        QVERIFY(!strip.allows(today.addDays(-1)));
        // Any cell can be tapped, the selected one again too.
        strip.cell(4)->click();
        strip.cell(0)->click();
        QCOMPARE(picked, (QList<QDate> { today, today.addDays(-4) }));
        DayStrip log(today, {}, std::nullopt, 365);
        QCOMPARE(log.firstDate(), today.addDays(-365));
    }

    // The calendar and every date of the report's pages speak the interface
    // language, whatever the computer's: Qt's month and weekday names, ASCII
    // digits, and one order of day and month on a page, the texts' too.
    void datesFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("month"); // the calendar's month
        QTest::addColumn<QString>("monday"); // its first column
        QTest::addColumn<QString>("date"); // 5 December, written whole
        QTest::addColumn<QStringList>("drawn"); // the chart's caption for it, as drawn
        // Japanese writes the month first, the other languages the day. On 5 December the two
        // numbers differ, so a swapped order shows.
        QTest::newRow("ja, English computer") << "en_US"
                                              << "ja"
                                              << "12月"
                                              << "月"
                                              << "12/5" << QStringList { "12/5" };
        // U+200F is the right-to-left mark. It makes the slash run from right to left, so the
        // painter gets three runs, and the 5 ends up on the right, where reading begins.
        QTest::newRow("ar, English computer") << "en_US"
                                              << "ar"
                                              << "ديسمبر"
                                              << "ن"
                                              << "5\u200F/12" << QStringList { "12", "\u200F/", "5" };
        QTest::newRow("de, English computer") << "en_US"
                                              << "de"
                                              << "Dezember"
                                              << "Mo."
                                              << "5.12." << QStringList { "5.12." };
        QTest::newRow("en, German computer") << "de_DE"
                                             << "en"
                                             << "December"
                                             << "Mon"
                                             << "5/12" << QStringList { "5/12" };
        QTest::newRow("vi, Japanese computer") << "ja_JP"
                                               << "vi"
                                               << "Tháng 12"
                                               << "Th 2"
                                               << "5/12" << QStringList { "5/12" };
    }

    void datesFollowTheInterfaceLanguage()
    {
        QFETCH(QString, computer);
        QFETCH(QString, language);
        QFETCH(QString, month);
        QFETCH(QString, monday);
        QFETCH(QString, date);
        QFETCH(QStringList, drawn);
        const QDate today(2026, 12, 5);
        DayStrip::setTodaySource([today] { return today; });
        OpsHarness h;
        h.loadDemo();
        // An empty day makes the tab show its panel text, which is one of the places that write
        // the date.
        h.ops().screenshots("dev-an-pc") = Json::array();
        h.control().answer(
            "/v1/devices/dev-an-pc/usage", 200, R"([{"day":"2026-12-04","totalMin":60,"apps":{"a":60}}])", "GET");
        // Qt starts in the computer's language; the window is open when the
        // interface language is applied.
        const QLocale before;
        QLocale::setDefault(QLocale(computer));
        DashWindow w(1000, 900);
        // The settings factory yields a null pointer, so the controller gets no QSettings; the
        // computer's language comes from the row and not from the machine.
        LocaleController controller([] { return std::unique_ptr<QSettings>(); },
            { [computer] { return QStringList { computer }; }, [] { return 3600; } });
        controller.load();
        // Runs also when a check returns early. It is declared after the controller, so the
        // controller still exists when it runs. The default locale is put back last, which undoes
        // whatever choosing English did to it.
        const auto restore = qScopeGuard([&] {
            controller.choose(QStringLiteral("en"));
            QLocale::setDefault(before);
        });
        controller.choose(language);
        settle();

        auto *column = new QVBoxLayout(w.root);
        auto *shots = new ScreenshotsTab(*h.store, *h.device("dev-an-pc"));
        auto *report = new ReportTab(*h.store, *h.device("dev-an-pc"));
        column->addWidget(shots);
        column->addWidget(report);
        // Both tabs must have their answers before the usage is replaced below; a report still
        // waiting would get the empty list.
        QVERIFY(waitUntil([&] { return !shots->isLoading() && report->findChild<QWidget *>("weekChart"); }));
        // The day log reads the same usage: a day without any.
        h.control().clearAnswers();
        h.control().answer("/v1/devices/dev-an-pc/usage", 200, "[]", "GET");
        auto *log = new LogsTab(*h.store, *h.device("dev-an-pc"), today);
        column->addWidget(log);
        QVERIFY(waitUntil([&] { return !log->isLoading(); }));
        settle();

        // The day strip and the texts under it.
        auto *strip = shots->findChild<DayStrip *>();
        QVERIFY(strip);
        // Cell 4 is the last of the five, today.
        QCOMPARE(strip->cell(4)->findChild<QLabel *>("date")->text(), date);
        const QString empty = labelText(shots, "panelText");
        QVERIFY2(empty.contains(date), qPrintable(empty));
        const QString noLog = labelText(log, "centredText");
        QVERIFY2(noLog.contains(date), qPrintable(noLog));

        // The week chart's caption for today: the lowest line of the last column.
        auto *chart = report->findChild<WeekChart *>("weekChart");
        QVERIFY(chart);
        // Column 6 is today's, the week running from oldest to newest. Runs are assigned to it by
        // where they start.
        const QRect lastColumn = chart->columnRect(6);
        QList<DrawnRun> runs;
        for (const DrawnRun &run : drawnRuns(chart))
            if (run.at.x() >= lastColumn.left() && run.at.x() <= lastColumn.right())
                runs << run;
        // max_element on an empty list returns its end, which must not be dereferenced.
        QVERIFY(!runs.isEmpty());
        // Painter coordinates grow downwards, so the largest y is the lowest line.
        const qreal lowest = std::max_element(runs.begin(), runs.end(), [](const DrawnRun &a, const DrawnRun &b) {
            return a.at.y() < b.at.y();
        })->at.y();
        // The pieces of one caption share a baseline, so the values can be compared exactly. They
        // stay in the order they were drawn, which is what the Arabic row expects.
        QStringList caption;
        for (const DrawnRun &run : runs)
            if (run.at.y() == lowest)
                caption << run.text;
        QCOMPARE(caption, drawn);

        // Qt's calendar, opened on the selected day.
        strip->openCalendar();
        QCalendarWidget *calendar = nullptr;
        // The single = is meant: the predicate stores the pointer and is true once the calendar
        // has been found.
        QVERIFY(waitUntil([&] { return calendar = w.nav.findChild<QCalendarWidget *>("calendar"); }));
        // These are the object names QCalendarWidget gives its own children, which it offers no
        // accessors for.
        QCOMPARE(calendar->findChild<QToolButton *>("qt_calendar_monthbutton")->text(), month);
        QCOMPARE(calendar->findChild<QToolButton *>("qt_calendar_yearbutton")->text(), QStringLiteral("2026"));
        const QAbstractItemModel *days = calendar->findChild<QTableView *>("qt_calendar_calendarview")->model();
        QCOMPARE(days->index(0, 0).data().toString(), monday);
        // Every day of the month in ASCII digits, the 5th among them.
        QStringList numbers;
        // Row 0 of the model holds the weekday names, so the days start at row 1. The days of
        // neighbouring months in the grid are checked too.
        for (int row = 1; row < days->rowCount(); ++row)
            for (int col = 0; col < days->columnCount(); ++col)
                numbers << days->index(row, col).data().toString();
        QVERIFY2(numbers.contains(QStringLiteral("5")) && numbers.contains(QStringLiteral("31")),
            qPrintable(numbers.join(u' ')));
        // Only 0 to 9 pass, so Arabic-Indic digits would fail here.
        for (const QString &n : numbers)
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+$")).match(n).hasMatch(), qPrintable(n));
    }

    void reportShowsTheWeekAndOpensTheDayLog()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w(1000, 900);
        auto *tab = new ReportTab(*h.store, *h.device("dev-an-pc"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        QVERIFY(waitUntil([&] { return tab->findChild<QWidget *>("weekChart") != nullptr; }));
        QVERIFY(!labelText(tab, "weekTotal").isEmpty());
        QVERIFY(labelText(tab, "weekAverage").startsWith("Average "));
        QVERIFY(tab->findChild<UsageBars *>("topApps"));
        // Background domains never show as visited sites; browsed days keep only browsed sites.
        auto *sites = tab->findChild<UsageBars *>("topSites");
        QVERIFY(sites);
        for (const auto &row : sites->shown())
            QVERIFY2(row.first != "tiktokv.com" && row.first != "facebook.com", qPrintable(row.first));
        const QStringList asked = h.lines("/v1/devices/dev-an-pc/usage");
        // One request serves both weeks: from today − 13 up to today are the fourteen days that
        // the total and the trend need.
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains("from=" + DayStrip::today().addDays(-13).toString(Qt::ISODate)));
        tab->findChild<QPushButton *>("openDayLog")->click();
        settle();
        // The day log opens as a route of its own, so it is looked for on top of the navigator and
        // not inside the tab.
        QVERIFY(w.nav.topRoute()->findChild<LogsTab *>());
    }

    // An iPhone's report says what Apple lets the child app see, whatever
    // pages were registered: the note is the devices' own text.
    void anIphoneReportSaysWhatAppleAllows()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w(1000, 900);
        auto *tab = new ReportTab(*h.store, *h.device("dev-ngoc-iphone"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        // Until the note has been built labelText() gives an empty string, so this waits for it to
        // appear as well as for its words.
        QVERIFY(waitUntil([&] { return !labelText(tab, "iosNote").isEmpty(); }));
        QVERIFY(labelText(tab, "iosNote").startsWith("iPhone/iPad: Apple only allows"));
    }

    void aFailedReportOffersRetry()
    {
        OpsHarness h;
        h.loadDemo();
        // The last argument limits the refusal to one request, so the retry reaches the service's
        // normal answer.
        h.control().answer("/v1/devices/dev-an-pc/usage", 500, R"({"error":"Down for a moment."})", "GET", 1);
        DashWindow w;
        auto *tab = new ReportTab(*h.store, *h.device("dev-an-pc"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        QVERIFY(waitUntil([&] { return tab->findChild<ErrorView *>() != nullptr; }));
        tab->findChild<ErrorView *>()->retryButton()->click();
        QVERIFY(waitUntil([&] { return tab->findChild<QWidget *>("weekChart") != nullptr; }));
    }

    void dayLogByHourListAndWeb()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w(1000, 900);
        auto *log = new LogsTab(*h.store, *h.device("dev-an-pc"), DayStrip::today().addDays(-1));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(log);
        QVERIFY(waitUntil([&] { return !log->isLoading() && log->findChild<HourLog *>(); }));
        HourLog *hours = log->findChild<HourLog *>();
        QVERIFY(hours->chips().size() >= 2);
        // Each chip carries its hour as a dynamic property; the last one is used so that the test
        // need not know which hours the demo fills.
        const int hour = hours->chips().last()->property("hour").toInt();
        // The tap is handed over with its hour instead of a mouse click aimed at a painted bar. It
        // has to move the selection and the checked chip together.
        hours->bars()->tapped(hour);
        QCOMPARE(hours->selectedHour(), std::optional<int>(hour));
        QVERIFY(hours->chips().last()->isChecked());

        log->setByHour(false);
        settle();
        // The plain list takes the place of the hour view; the two are not shown at once.
        QVERIFY(!log->findChild<HourLog *>());
        QVERIFY(!log->findChildren<UsageRow *>().isEmpty());

        log->setWeb(true);
        settle();
        auto *filter = log->findChild<Chip *>("browsedFilter");
        QVERIFY(filter);
        QCOMPARE(filter->text(), QStringLiteral("Show 3 app / system domains too"));
        // Rows are counted before the filter is lifted. The chip promises three more domains, so
        // exactly three more rows have to appear afterwards.
        const int browsedRows = int(log->findChildren<Tappable *>("siteRow").size());
        filter->click();
        settle();
        // Found again by name, because the click may have rebuilt the view and with it the chip.
        QCOMPARE(log->findChild<Chip *>("browsedFilter")->text(), QStringLiteral("Only sites opened in a browser"));
        QCOMPARE(int(log->findChildren<Tappable *>("siteRow").size()), browsedRows + 3);
    }

    void blockingASiteSavesOrSaysWhyNot()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w(1000, 900);
        auto *log = new LogsTab(*h.store, *h.device("dev-an-pc"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(log);
        QVERIFY(waitUntil([&] { return !log->isLoading(); }));

        // Refused: said, and the store shows the server's list again.
        h.control().answer("/v1/devices/dev-an-pc/policy", 500, R"({"error":"The server is down."})", "PUT", 1);
        // The scripted 500 answers one PUT only, so the same call further down goes through. run()
        // drives the task to its end and returns whether the policy was saved.
        QVERIFY(!run(log->blockSite("roblox.com")));
        QVERIFY(w.snack().startsWith("Could not save"));
        QVERIFY(!h.device("dev-an-pc")->policy.web.blockList.contains("roblox.com"));

        QVERIFY(run(log->blockSite("roblox.com")));
        const QList<Policy> saved = h.savedPolicies("dev-an-pc");
        QVERIFY(!saved.isEmpty());
        // Blocking a site switches the web rules on too, and the attempt that was refused must not
        // leave a second entry in the list.
        QVERIFY(saved.last().web.enabled);
        QCOMPARE(saved.last().web.blockList.count("roblox.com"), 1);

        // The sheet of a site already listed offers no Block.
        SiteVisit site { "roblox.com", 3, { 600 }, { "roblox.com" } };
        log->openSite(site);
        settle();
        // The sheet itself is checked first; without that, a sheet that never opened would pass as
        // one without the button.
        QVERIFY(w.nav.topRoute()->findChild<QWidget *>("siteSheet"));
        QVERIFY(!w.nav.topRoute()->findChild<QPushButton *>("blockSite"));
    }

    void screenshotsOfTodayReloadOnShotsAndOpenTheViewer()
    {
        OpsHarness h;
        h.loadDemo();
        const QDate today = DayStrip::today();
        Json shots = Json::array();
        // At 00:10, 00:22, 00:34, 00:46 and 00:58, all within one hour. The ids rise with the
        // time, so the newest is 104.
        for (int i = 0; i < 5; ++i)
            shots.push_back(shotJson(100 + i, QDateTime(today, QTime(0, 10 + i * 12))));
        h.ops().screenshots("dev-an-pc") = shots;
        h.ops().shotSize = QSize(640, 360);
        DashWindow w(900, 800);
        auto *tab = new ScreenshotsTab(*h.store, *h.device("dev-an-pc"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        QVERIFY(waitUntil([&] { return tab->gallery() != nullptr; }));
        HourGallery *gallery = tab->gallery();
        QCOMPARE(gallery->sorted().size(), 5);
        QCOMPARE(gallery->sorted().first().id, qint64(104)); // newest first
        QCOMPARE(gallery->groups().size(), 1);
        QVERIFY(gallery->chips().isEmpty()); // one hour: no chips
        // The thumbnails arrive, decoded at tile size.
        QVERIFY(waitUntil([&] {
            // Tiles are counted as painted, so each poll forces a paint. All five have to be
            // visible and to have their picture.
            gallery->canvas()->viewport()->repaint();
            return gallery->canvas()->visibleTiles() == 5 && gallery->canvas()->paintedTiles() == 5;
        }));

        // A new shot of this device today reloads the list in place; another device's does not.
        const int loads = tab->loads();
        h.live(Json { { "t", "shots" }, { "deviceId", "dev-minh-phone" } });
        settle();
        QCOMPARE(tab->loads(), loads);
        // The service's list changes before the event is sent: the event names only the device,
        // and the tab has to ask for the list itself. 01:30 opens a second hour, which brings the
        // chips.
        shots.push_back(shotJson(105, QDateTime(today, QTime(1, 30))));
        h.ops().screenshots("dev-an-pc") = shots;
        h.live(Json { { "t", "shots" }, { "deviceId", "dev-an-pc" } });
        QVERIFY(waitUntil([&] { return tab->loads() == loads + 1 && !tab->isLoading(); }));
        // The same widget is kept, which is why the pointer taken before the reload may still be
        // used below.
        QCOMPARE(tab->gallery(), gallery); // regrouped in place
        QCOMPARE(gallery->groups().size(), 2);
        QCOMPARE(gallery->chips().size(), 2);

        // The viewer: index clamped, keys, zoom and Escape.
        tab->openViewer(gallery->sorted(), 99);
        settle();
        auto *viewer = w.nav.topRoute()->findChild<ScreenshotViewer *>();
        QVERIFY(viewer);
        // Six shots by now, so 99 is held at the last index, 5.
        QCOMPARE(viewer->index(), 5);
        QVERIFY(viewer->title().endsWith("6/6"));
        // The navigator focuses the page's route: the keys still reach the viewer.
        w.nav.activateWindow();
        // Qt reports a focus widget only for the active window, so the check below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w.nav));
        // Focus set on the route has to end up at the viewer, as the navigator itself focuses only
        // the route.
        w.nav.topRoute()->setFocus();
        QCOMPARE(QApplication::focusWidget(), viewer);
        QVERIFY(viewer->key(Qt::Key_Left, {}, false));
        QCOMPARE(viewer->index(), 4);
        QVERIFY(viewer->key(Qt::Key_Home, {}, false));
        QCOMPARE(viewer->index(), 0);
        QVERIFY(!viewer->previousButton()->isEnabled());
        QVERIFY(viewer->key(Qt::Key_Left, {}, false)); // handled at the first shot, nothing moves
        QCOMPARE(viewer->index(), 0);
        // Mirrored, the left arrow means the next shot, so the index goes from 0 to 1.
        viewer->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(viewer->key(Qt::Key_Left, {}, false));
        QCOMPARE(viewer->index(), 1);
        QVERIFY(viewer->key(Qt::Key_Equal, {}, false));
        QVERIFY(viewer->zoom().zoomed());
        // The first Escape only takes the zoom back and leaves the viewer open; the second closes
        // it.
        QVERIFY(viewer->key(Qt::Key_Escape, {}, false));
        QVERIFY(!viewer->zoom().zoomed());
        QVERIFY(w.nav.topRoute()->findChild<ScreenshotViewer *>());
        QVERIFY(viewer->key(Qt::Key_Escape, {}, false));
        settle();
        QVERIFY(!w.nav.topRoute()->findChild<ScreenshotViewer *>());
    }

    // The connection comes back: a list that could not be read is read again
    // (the tab has no retry control of its own), and so is today's, whose shot
    // events may have been missed; another day's shown list stays as it is.
    void screenshotsReadAgainWhenTheConnectionReturns_data()
    {
        // The state of the shown list, whether its day is today, and whether the return of the
        // connection must cause a new read.
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("failed today") << true << true << true;
        QTest::newRow("failed another day") << true << false << true;
        QTest::newRow("shown today") << false << true << true;
        QTest::newRow("shown another day") << false << false << false;
    }
    void screenshotsReadAgainWhenTheConnectionReturns()
    {
        QFETCH(bool, failed);
        QFETCH(bool, today);
        QFETCH(bool, readAgain);
        OpsHarness h(true); // the requests' time limits run on the test's clock
        h.loadDemo();
        const QDate day = today ? DayStrip::today() : DayStrip::today().addDays(-2);
        h.ops().screenshots("dev-an-pc") = Json::array({ shotJson(100, QDateTime(day, QTime(9, 10))) });
        DashWindow w;
        auto *tab = new ScreenshotsTab(*h.store, *h.device("dev-an-pc"));
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        // The first load has to end while the service still answers, so that the state checked
        // later comes from pick() alone.
        QVERIFY(waitUntil([&] { return !tab->isLoading(); }));

        // Set before the socket ends, or the first reconnect could succeed and the store would not
        // stay offline.
        h.sockets.mode = FakeSockets::Mode::fail; // no reconnect gets through
        h.mainSocket()->end();
        QVERIFY(h.store->offline());
        const QString path = QStringLiteral("/v1/devices/dev-an-pc/screenshots");
        if (failed)
            h.control().hold(path, "GET"); // the service no longer answers
        // Picking reads the list again even when the day is today and already shown; the rows that
        // failed today depend on this.
        tab->pick(day);
        if (failed) {
            // The request must have arrived before the clock moves, since its time limit starts
            // only when it is made.
            QTRY_VERIFY(h.control().held(path) > 0);
            h.clock.advance(31'000); // past the request's time limit
            QVERIFY(waitUntil([&] { return !tab->isLoading(); }));
            // Lets go of the held request, which the tab has given up by now, so that the path can
            // answer the later read.
            h.control().release(path, 200, {});
        }
        QVERIFY(waitUntil([&] { return !tab->isLoading(); }));
        settle();
        // A failed read shows the text about the network and no gallery; a successful one shows
        // the gallery and no text.
        QCOMPARE(labelText(tab, "panelText"), failed ? l10n::texts().khongCoMangThuLai() : QString());
        QCOMPARE(tab->gallery() != nullptr, !failed);
        // Taken after everything has settled, so the difference below counts only reads caused by
        // the reconnect.
        const int loads = tab->loads();

        h.sockets.mode = FakeSockets::Mode::open;
        h.store->retryNow();
        QTRY_VERIFY(!h.store->offline());
        QVERIFY(waitUntil([&] { return !tab->isLoading(); }));
        settle();
        // More than before, not exactly one more: what matters is whether the list was read again,
        // not how often.
        QCOMPARE(tab->loads() > loads, readAgain);
        // Each row ends with the one shot on screen, either freshly read or never taken down.
        QVERIFY(tab->gallery());
        QCOMPARE(tab->gallery()->sorted().size(), 1);
    }

    void aShortDragIsNothingALongOneSwipes()
    {
        QList<ScreenshotRef> shots;
        for (int i = 0; i < 3; ++i)
            shots.append(ScreenshotRef { i + 1, Instant(QDateTime(QDate(2026, 12, 15), QTime(10, i))) });
        OpsHarness h;
        // A blank device will do, since no check here looks at a picture.
        auto images = std::make_shared<ShotImages>(*h.store, Device {});
        ScreenshotViewer viewer(shots, 0, images);
        viewer.resize(1000, 700);
        viewer.show();
        settle();
        viewer.dragStart(QPointF(500, 300), false);
        // Two pixels are too few to tell a drag from a tap, so the mode stays open.
        viewer.dragUpdate(QPointF(498, 300), 1, 1);
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::undecided));
        viewer.dragUpdate(QPointF(100, 300), 1, 1);
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::swipe));
        viewer.dragEnd(0); // 400 px of a 1000-px page: back to where it was
        QCOMPARE(viewer.index(), 0);
        // Dragged 50 px of 1000, only a twentieth of a page; without the fling this would fall
        // back to index 0.
        viewer.dragStart(QPointF(500, 300), false);
        viewer.dragUpdate(QPointF(450, 300), 1, 1);
        viewer.dragEnd(-600); // a fling goes on
        QCOMPARE(viewer.index(), 1);
        // A zoomed page pans instead.
        viewer.zoomAround(QPointF(500, 300), 2);
        viewer.dragStart(QPointF(500, 300), false);
        viewer.dragUpdate(QPointF(600, 300), 1, 1);
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::zoom));
        QCOMPARE(viewer.index(), 1);
        viewer.dragEnd(0);
    }

    void screenshotsOffAndEmptyDays()
    {
        OpsHarness h;
        h.loadDemo();
        // A copy: the changes below reach the tabs built from it, while the store's own device
        // stays as it was.
        Device pc = *h.device("dev-an-pc");
        pc.status.shotsState = "net";
        h.ops().screenshots("dev-an-pc") = Json::array();
        DashWindow w;
        auto *tab = new ScreenshotsTab(*h.store, pc);
        w.root->setLayout(new QVBoxLayout);
        w.root->layout()->addWidget(tab);
        QVERIFY(waitUntil([&] { return !tab->isLoading(); }));
        settle();
        const QString empty = labelText(tab, "panelText");
        // The date is followed by a blank line, and then by the reason the device gave for having
        // no shots.
        QVERIFY2(empty.startsWith(QStringLiteral("No screenshots for %1/%2\n\n")
                                      .arg(DayStrip::today().day())
                                      .arg(DayStrip::today().month())),
            qPrintable(empty));
        QVERIFY(empty.contains("no internet"));
        tab->pick(DayStrip::today().addDays(-2));
        QVERIFY(waitUntil([&] { return !tab->isLoading(); }));
        settle();
        QVERIFY(!labelText(tab, "panelText").contains("no internet")); // the reason goes only with today

        pc.policy.screenshots.enabled = false;
        // A second tab, because the copy was changed after the first had been built. It has to
        // show the notice for switched-off screenshots.
        auto *off = new ScreenshotsTab(*h.store, pc);
        w.root->layout()->addWidget(off);
        settle();
        QVERIFY(off->findChild<QWidget *>("shotsOff"));
    }

    void settingsSaveOntoTheNewestPolicy()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w;
        Device pc = *h.device("dev-an-pc");
        // The interval the server holds. The page is opened with 120 instead, so the two can be
        // told apart in what is saved.
        const int heldInterval = pc.policy.screenshots.intervalSec;
        pc.policy.screenshots.intervalSec = 120;
        auto *page = new ScreenshotSettingsScreen(*h.store, pc);
        w.nav.pushPage(page);
        settle();
        // An interval that matches no row must leave all of them unchecked, rather than pick a
        // near one that a save would then send.
        for (int seconds : ScreenshotSettingsScreen::intervals())
            QVERIFY(!page->intervalButton(seconds)->isChecked()); // 120 s is none of the rows
        // Another rule changes while the page is open.
        Device current = *h.device("dev-an-pc");
        // Changes the daily limit on the server behind the open page. A page that saved the policy
        // it was opened with would wipe out the 95.
        run(h.store->policyOps().savePolicy(current, current.policy.copyWith([](Policy &p) { p.dailyLimitMin = 95; })));
        // Goes through the slider like a user's change; a value of 1 also needs the singular in
        // the text.
        page->retentionSlider()->setValue(1);
        QCOMPARE(labelText(page, "retentionText"), QStringLiteral("1 day"));
        page->enabledSwitch()->click();

        // Refused: said, the page stays.
        h.control().answer("/v1/devices/dev-an-pc/policy", 500, R"({"error":"Not now."})", "PUT", 1);
        // After the refusal the page has to stay, as it holds the changes that have not been
        // saved.
        QVERIFY(!run(page->save()));
        QVERIFY(w.snack().startsWith("Could not save"));
        QVERIFY(w.nav.topRoute()->findChild<ScreenshotSettingsScreen *>());

        QVERIFY(run(page->save()));
        // Only the switch and the retention were touched on the page, so only these two may differ
        // from the server's newest policy.
        const Policy sent = h.savedPolicies("dev-an-pc").last();
        QCOMPARE(sent.dailyLimitMin, std::optional<int>(95));
        QCOMPARE(sent.screenshots.enabled, !pc.policy.screenshots.enabled);
        // Not changed on the page: what the server holds stays.
        QCOMPARE(sent.screenshots.intervalSec, heldInterval);
        QCOMPARE(sent.screenshots.retentionDays, 1);
        settle();
        QVERIFY(!w.nav.topRoute()->findChild<ScreenshotSettingsScreen *>()); // closed on success
    }

    void deleteAllAsksFirst()
    {
        OpsHarness h;
        h.loadDemo();
        DashWindow w;
        auto *page = new ScreenshotSettingsScreen(*h.store, *h.device("dev-an-pc"));
        w.nav.pushPage(page);
        settle();
        // The question's first button refuses and its last one confirms. The check on the count
        // returns from this lambda only and keeps first() and last() off an empty list.
        auto answer = [&](bool yes) {
            page->deleteButton()->click();
            settle();
            const auto buttons = w.nav.topRoute()->findChildren<QPushButton *>();
            QVERIFY(buttons.size() >= 2);
            (yes ? buttons.last() : buttons.first())->click();
            settle();
        };
        // Drops the requests made so far, so that what is listed for this path comes from the
        // answers below.
        h.ops().clearSeen();
        answer(false);
        // Refusing must send nothing at all.
        QVERIFY(h.lines("/v1/devices/dev-an-pc/screenshots").isEmpty());
        answer(true);
        QVERIFY(waitUntil([&] { return !h.lines("/v1/devices/dev-an-pc/screenshots").isEmpty(); }));
        // One request for the whole list, not one for each shot.
        QCOMPARE(
            h.lines("/v1/devices/dev-an-pc/screenshots"), QStringList { "DELETE /v1/devices/dev-an-pc/screenshots" });
        QVERIFY(waitUntil([&] { return w.snack() == "Deleted."; }));
    }

    // Each image request takes the ID token in force when it is made: after
    // the token was renewed, the next image still loads.
    void imagesTakeTheTokenInForceWhenAsked()
    {
        OpsHarness h;
        h.loadDemo();
        const QDate today = DayStrip::today();
        h.ops().screenshots("dev-an-pc") = Json::array({ shotJson(7, QDateTime(today, QTime(0, 5))) });
        h.ops().shotSize = QSize(320, 180);
        // Shared with the lambda that the Api calls for its token, so a later change of the string
        // is seen by the next request.
        auto token = std::make_shared<QString>(QString::fromLatin1(fake::FakeService::demoToken));
        Api api(
            h.service->baseUrl(), [token] { return yieldToken(*token); }, h.sockets.connector());
        // A store of its own beside the harness's, because the test has to control the token this
        // one sends.
        FamilyStore store(api, h.clock);
        const Device pc = *h.device("dev-an-pc");
        QCOMPARE(QImage::fromData(run(store.historyOps().screenshotImage(pc, 7))).width(), 320);
        // The service and the client's source both change before the next image. A token
        // remembered from the first request would no longer match the service's.
        h.control().setToken("renewed-token");
        *token = "renewed-token";
        QCOMPARE(QImage::fromData(run(store.historyOps().screenshotImage(pc, 7))).height(), 180);
        // The last request is checked itself, so the test shows which token was sent and not just
        // that a picture came.
        QCOMPARE(h.control().requests().back().authorization, QByteArray("Bearer renewed-token"));
        // An own device's picture address carries no query.
        QCOMPARE(h.lines("/v1/screenshots/").first(), QStringLiteral("GET /v1/screenshots/7"));
    }

    void sharedDevicesNameThemselvesInPictureAddresses()
    {
        DashHarness h;
        FamilyDoc doc;
        // This device belongs to another family and reaches the user through the shared entry
        // below; the other one is the user's own.
        Device aunt = makeDevice("dev-aunt", DevicePlatform::windows, "Bao");
        aunt.familyId = "fam-aunt";
        doc.devices = { makeDevice("dev-own", DevicePlatform::windows), aunt };
        doc.shared = { SharedEntry { "fam-aunt", true, std::nullopt } };
        h.loadDoc(doc);
        // Requests made while the document was loaded are dropped, so the list below holds the two
        // picture requests alone.
        h.service->operations().clearSeen();
        // There is nothing to show for picture 42 here. failureText() takes in the failure, and
        // only the addresses asked for count.
        for (const char *id : { "dev-aunt", "dev-own" })
            failureText([&] { run(h.store->historyOps().screenshotImage(*h.current(QString::fromLatin1(id)), 42)); });
        QStringList lines;
        for (const auto &seen : h.service->operations().seen())
            lines.append(seen.path + (seen.query.isEmpty() ? QString() : "?" + seen.query));
        // Only the shared device is named in the query, and the order is that of the loop above.
        QCOMPARE(lines, (QStringList { "/v1/screenshots/42?d=dev-aunt", "/v1/screenshots/42" }));
    }
};

HVT_TEST_MAIN(TestReportsScreens)
#include "test_reports_screens.moc"
