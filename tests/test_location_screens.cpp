// The location card, the page, locating and find phone, and the map view,
// against the stand-in service on 127.0.0.1.
#include "test_main.h"
#include "test_dashboard_support.h"

#include "dashboard/hero_model.h"
#include "kit/animation.h"
#include "kit/bottom_sheet.h"
#include "kit/chip.h"
#include "kit/tappable.h"
#include "kit/dialog.h"
#include "kit/switch.h"
#include "kit/widgets.h"
#include "location/find_phone.h"
#include "location/locating.h"
#include "location/location_card.h"
#include "location/location_map.h"
#include "location/location_screen.h"
#include "location/location_texts.h"
#include "location/own_position.h"
#include "location/tile_cache.h"
#include "location/tile_loader.h"
#include "location/tile_sources.h"
#include "operations.h"
#include "ops_location.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString locPhoneId = QStringLiteral("p-phone");
const QString iosId = QStringLiteral("p-ios");
const QString locPcId = QStringLiteral("p-pc");

// Builds a phone, an iPhone and a computer, in that order. The order matters to
// turningLocationOnFromTheCard(), which edits devices[0] as the phone. The two phones announce
// "ring" and the computer does not. The role defaults to owner, and the card test passes "view" to
// see what a viewer may not do.
FamilyDoc family(const QString &role = QStringLiteral("owner"))
{
    Device phone = makeDevice(locPhoneId, DevicePlatform::android, QStringLiteral("An"));
    phone.status.features = { QStringLiteral("ring") };
    Device ios = makeDevice(iosId, DevicePlatform::ios, QStringLiteral("Ngoc"));
    ios.status.features = { QStringLiteral("ring") };
    Device pc = makeDevice(locPcId, DevicePlatform::windows, QStringLiteral("An"));
    FamilyDoc doc;
    doc.devices = { phone, ios, pc };
    doc.role = role;
    return doc;
}

// One stay as the service writes it: "at" is the arrival and "until" the end of the stay, so a
// device that has not moved keeps "at" while "until" grows. The default accuracy of 15 is what the
// card test later expects as "±15 m".
Json position(double lat, double lon, const Instant &at, const Instant &until, double acc = 15)
{
    return Json { { "lat", lat }, { "lon", lon }, { "acc", acc }, { "src", "gps" }, { "at", json::str(at.toIso()) },
        { "until", json::str(until.toIso()) } };
}

// Delivers a position as a live message, so it goes into the store by the live route and not
// through a history request. It settles before returning, so callers can check the result on the
// next line.
void place(Harness &h, const QString &id, const Json &location)
{
    h.live(Json { { "t", "location" }, { "deviceId", json::str(id) }, { "location", location } });
    settle();
}

// Body for a history answer: stays of 30 minutes, one hour apart, oldest first, all on longitude
// 105.85. With a start of 07:00, three latitudes give arrivals at 07:00, 08:00 and 09:00.
QByteArray track(std::initializer_list<double> latitudes, const Instant &start)
{
    Json list = Json::array();
    int i = 0;
    for (double lat : latitudes) {
        const Instant at = start.addSecs(i++ * 3600);
        list.push_back(position(lat, 105.85, at, at.addSecs(1800)));
    }
    return json::dump(list);
}

// Returns null when no descendant has that type and name. Hidden widgets are found too, so a null
// result means the widget does not exist, while a test of visibility has to ask isVisible() as
// well.
template <class T> T *find(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

// The stand-in's own demo family: its history route answers a walk for its devices.
const QString demoPhone = QStringLiteral("dev-an-phone");

void loadDemo(DashHarness &h)
{
    h.service->control().clearAnswers();
    h.load();
}

QString locationsPath(const QString &id)
{
    return QStringLiteral("/v1/devices/%1/locations").arg(id);
}

// Queries of the history requests seen for one device, in the order recorded. Tests use the length
// to prove that a day was or was not loaded again, and the last entry for the day chosen last.
QList<QUrlQuery> dayQueries(Harness &h, const QString &id)
{
    QList<QUrlQuery> out;
    for (const auto &s : h.service->operations().seen())
        if (s.path == locationsPath(id))
            out.append(QUrlQuery(s.query));
    return out;
}

// Counts POSTs to exactly this path; the comparison adds 1 for a match and 0 otherwise. It reads
// the raw requests, so an attempt answered with an error such as 503 counts too.
int posts(Harness &h, const QString &path)
{
    int n = 0;
    for (const auto &r : h.service->control().requests())
        n += r.method == "POST" && r.path == path;
    return n;
}

// Stands in for the computer's own position source. The arguments are taken by value so that the
// coroutine frame keeps its own copies. When a position is given the failure argument is ignored
// and the result says none.
QCoro::Task<OwnPosition> answerPosition(
    std::optional<LatLon> position, OwnPosition::Failure failure = OwnPosition::Failure::denied)
{
    co_return OwnPosition { position, position ? OwnPosition::Failure::none : failure };
}

} // namespace

// Each test slot with a partner ending in _data runs once per row of that table, and the row's
// name appears in the test output. The class is declared in a .cpp file, so the generated .moc has
// to be included at the end for its slots to be found.
class TestLocationScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Without animations, a widget reaches its final state without the
    // tests having to wait for a transition. Test mode makes QStandardPaths point to separate
    // folders, so the user's real settings and cache are left alone.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        QStandardPaths::setTestModeEnabled(true);
    }
    // Runs before each row, not just each function. A test that stopped at a failed check never
    // reaches its own clean-up, so failed tile sources or a leftover position source would
    // otherwise leak into the next one. English is set because several checks compare literal
    // text.
    void init()
    {
        useLanguage(QStringLiteral("en"));
        resetBuiltInTileSources();
        TileState::instance().setClock(nullptr);
        TileState::instance().reset();
        setPositionSource({});
    }

    // --- locating ---------------------------------------------------------------

    void locatingWaitsForAFreshStay_data()
    {
        // Times are seconds relative to the request. The first two rows put the tolerance for an
        // already stored stay somewhere between 30 and 90 seconds. The last two differ only in
        // when the reported stay ends: 5 seconds after the request counts as fresh, an hour before
        // it does not.
        QTest::addColumn<qint64>("storedUntil"); // seconds from the request
        QTest::addColumn<bool>("arrives"); // a report comes after the request
        QTest::addColumn<qint64>("arrivingAt");
        QTest::addColumn<qint64>("arrivingUntil");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("stay ended 30 s before") << qint64(-30) << false << qint64(0) << qint64(0) << true;
        QTest::newRow("stay ended 90 s before") << qint64(-90) << false << qint64(0) << qint64(0) << false;
        // The device stayed put: the report keeps its arrival of two hours ago
        // and ends its stay now. Comparing arrivals would wait in vain.
        QTest::newRow("did not move") << qint64(-3600) << true << qint64(-7200) << qint64(5) << true;
        QTest::newRow("an old report again") << qint64(-3600) << true << qint64(-7200) << qint64(-3600) << false;
    }
    // Follows a locate request from the answer to its outcome. The stored position may be good
    // enough at once, a live report may satisfy it, or the wait runs out. In the first two cases
    // nothing is said; in the last the snack bar says the report is still awaited.
    void locatingWaitsForAFreshStay()
    {
        QFETCH(qint64, storedUntil);
        QFETCH(bool, arrives);
        QFETCH(qint64, arrivingAt);
        QFETCH(qint64, arrivingUntil);
        QFETCH(bool, fresh);
        DashHarness h;
        h.loadDoc(family());
        // The same instant goes into the canned answer and is the zero point for the table's
        // offsets, so the comparison does not depend on how long the test takes to run.
        const Instant requested = h.clock.now();
        h.service->control().answer(QStringLiteral("/v1/devices/%1/locate").arg(locPhoneId), 200,
            json::dump(Json { { "online", true }, { "requestedAt", json::str(requested.toIso()) } }), "POST");
        place(h, locPhoneId, position(21.03, 105.85, requested.addSecs(-7200), requested.addSecs(storedUntil)));
        DashWindow w;
        Locator locator(*h.store, w.root);
        // Taken before the request starts, because other parts may already have timers running.
        // Only a count above this one shows that the locator has begun its wait.
        const int timers = h.clock.activeTimerCount();
        // start() does not wait for the coroutine; it hands back a holder whose done flag and
        // value are filled in later. That lets the test deliver a report or move the clock while
        // the request is still open.
        auto out = start(locator.locateNow(*h.current(locPhoneId)));
        // Answered: done at once, or waiting on the clock.
        QTRY_VERIFY(out->done || h.clock.activeTimerCount() > timers);
        settle();
        if (arrives)
            place(h, locPhoneId,
                position(21.03, 105.85, requested.addSecs(arrivingAt), requested.addSecs(arrivingUntil)));
        // Checks the limit to the millisecond: still open at waitMs - 1, finished at waitMs. An
        // implementation that stops early or late by one tick fails here.
        if (!fresh) {
            QVERIFY(!out->done);
            h.clock.advance(Locator::waitMs - 1);
            settle();
            QVERIFY(!out->done);
            h.clock.advance(1);
            settle();
        }
        QVERIFY(out->done);
        QCOMPARE(*out->value, fresh ? LocateOutcome::fresh : LocateOutcome::waiting);
        QCOMPARE(w.snack(), fresh ? QString() : lk(QStringLiteral("waiting")));
        QVERIFY(!locator.isBusy());
    }

    // While one request is open, a second click sends nothing and a direct call returns busy. The
    // 503 then ends the first request, which has to release the busy state and report the failure.
    void locateSendsOneRequestAtATime()
    {
        DashHarness h;
        h.loadDoc(family());
        const QString path = QStringLiteral("/v1/devices/%1/locate").arg(locPhoneId);
        h.service->control().answer(path, 503, QByteArrayLiteral("{\"error\":\"down\"}"), "POST");
        DashWindow w;
        // The card is a child of w.root and is deleted with the window, so there is no delete
        // here. The window is declared after the harness and is therefore destroyed first, which
        // matters because the card refers to the harness's store.
        auto *card = new LocationCard(*h.store, *h.current(locPhoneId), w.root);
        card->resize(500, 400);
        card->show();
        settle();
        auto *button = find<LocateButton>(card, "locateButton");
        QVERIFY(button && button->isVisible());
        button->click();
        // Checked straight after the click, before any event is processed: the busy mark must be
        // set synchronously, or the second click below could slip through.
        QVERIFY(button->isBusy());
        button->click();
        auto again = start(card->locator()->locateNow(*h.current(locPhoneId)));
        settle();
        QCOMPARE(*again->value, LocateOutcome::busy);
        QTRY_COMPARE(posts(h, path), 1);
        QTRY_VERIFY(!card->locator()->isBusy());
        QCOMPARE(w.snack(), lk(QStringLiteral("failed")));
    }

    // --- the page -----------------------------------------------------------------

    void dayLoadsAskForTheirDay_data()
    {
        QTest::addColumn<int>("day");
        QTest::newRow("today") << 0;
        QTest::newRow("yesterday") << 1;
        QTest::newRow("six days ago") << 6;
    }
    // Opening the page already loads today, so day 0 gives one request and another day gives two.
    // The chosen day runs from its midnight for 24 hours: for day 6, "from" is local midnight less
    // 144 hours and "to" is 24 hours after that.
    void dayLoadsAskForTheirDay()
    {
        QFETCH(int, day);
        DashHarness h;
        loadDemo(h);
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(demoPhone));
        w.nav.pushPage(page);
        settle();
        if (day)
            page->chooseDay(day);
        QTRY_VERIFY(page->track().has_value());
        const QList<QUrlQuery> queries = dayQueries(h, demoPhone);
        QCOMPARE(queries.size(), day ? 2 : 1);
        // Midnight of the user's local date, not of the UTC date. East or west of Greenwich the
        // two can name different days, and the request would then cover the wrong hours.
        const QDateTime midnight(h.clock.now().toLocal().date(), QTime(0, 0));
        const Instant from = Instant(midnight).addMSecs(-qint64(day) * 24 * 3600 * 1000);
        // The value is read fully decoded, because the colons of a timestamp may arrive
        // percent-encoded and would not parse. The instants are compared rather than the text, so
        // another spelling of the same moment passes.
        QVERIFY2(Instant::parse(queries.last().queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded)) == from,
            qPrintable(queries.last().toString() + QStringLiteral(" / ") + from.toIso()));
        QCOMPARE(Instant::parse(queries.last().queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded)), from.addSecs(24 * 3600));
        QCOMPARE(find<Chip>(page, qPrintable(QStringLiteral("dayChip%1").arg(day)))->isChecked(), true);
    }

    // Two day requests are kept open and answered in reverse order. The answer for day 2 has one
    // stay at latitude 10, the late one for day 1 has two from latitude 20, so size and latitude
    // both show which answer the page kept.
    void onlyTheNewestDayIsShown()
    {
        DashHarness h;
        loadDemo(h);
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(demoPhone));
        w.nav.pushPage(page);
        QTRY_VERIFY(page->track().has_value());
        fake::Control &control = h.service->control();
        control.hold(locationsPath(demoPhone));
        page->chooseDay(1);
        QTRY_COMPARE(control.held(locationsPath(demoPhone)), 1);
        page->chooseDay(2);
        QTRY_COMPARE(control.held(locationsPath(demoPhone)), 2);
        // The newer request is answered first, the older one after it.
        control.releaseNewest(locationsPath(demoPhone), 200, track({ 10.0 }, h.clock.now()));
        QTRY_VERIFY(page->track().has_value());
        control.release(locationsPath(demoPhone), 200, track({ 20.0, 20.1 }, h.clock.now()));
        settle();
        // A late answer that is rightly ignored leaves no sign to wait for. The short wait gives
        // it time to arrive, so that the checks below do not pass merely because it was still on
        // its way.
        QTest::qWait(50);
        settle();
        QCOMPARE(page->track()->size(), 1);
        QCOMPARE(page->track()->first().lat, 10.0);
        QCOMPARE(page->day(), 2);
    }

    void failedLoadOffersRetry()
    {
        DashHarness h;
        loadDemo(h);
        h.service->control().answer(locationsPath(demoPhone), 500, QByteArrayLiteral("{\"error\":\"The server is down.\"}"), "GET");
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(demoPhone));
        w.nav.pushPage(page);
        QTRY_VERIFY(page->hasError());
        auto *error = find<ErrorView>(page, "historyError");
        QVERIFY(error);
        h.service->control().clearAnswers();
        error->retryButton()->click();
        QTRY_VERIFY(!page->hasError() && page->track().has_value());
    }

    void followsLivePositions()
    {
        DashHarness h;
        loadDemo(h);
        // Stored before the page is built, so the page starts with a latest position and the live
        // messages further down are changes to it, not its first one.
        place(h, demoPhone, position(21.03, 105.85, h.clock.now().addSecs(-600), h.clock.now()));
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(demoPhone));
        w.nav.pushPage(page);
        QTRY_VERIFY(page->track().has_value());
        settle();
        LocationMap *map = page->map();

        // Another day shown: the camera follows, the day is not loaded again.
        page->chooseDay(1);
        QTRY_VERIFY(page->track().has_value());
        settle();
        const int loads = int(dayQueries(h, demoPhone).size());
        // Moves the camera far from the device, so that a return to its position is unmistakable.
        // Zoom 10 is too far out and is raised to 16, while the 15 used further down is left as it
        // is.
        map->moveTo({ 20, 100 }, 10);
        place(h, demoPhone, position(21.04, 105.86, h.clock.now(), h.clock.now()));
        QCOMPARE(map->camera().center, (LatLon { 21.04, 105.86 }));
        QCOMPARE(map->camera().zoom, 16.0);
        QCOMPARE(dayQueries(h, demoPhone).size(), loads);
        // Close enough already: the zoom stays.
        map->moveTo({ 20, 100 }, 15);
        place(h, demoPhone, position(21.05, 105.87, h.clock.now(), h.clock.now()));
        QCOMPARE(map->camera().zoom, 15.0);
        // A change that brings no new position moves nothing.
        map->moveTo({ 20, 100 }, 12);
        // A status message changes the same device without touching its location. If the page
        // followed any change of the device, the camera would jump away while the user is looking
        // elsewhere on the map.
        h.live(Json { { "t", "status" }, { "deviceId", json::str(demoPhone) }, { "status", Json::object() } });
        settle();
        QCOMPARE(map->camera().center, (LatLon { 20, 100 }));

        // Today shown: a new position reloads the day quietly (the list stays).
        page->chooseDay(0);
        QTRY_VERIFY(page->track().has_value());
        settle();
        const int before = int(dayQueries(h, demoPhone).size());
        place(h, demoPhone, position(21.06, 105.88, h.clock.now(), h.clock.now()));
        // Checked without waiting: the old track must still be there while the new request is
        // under way. If it were cleared first, the list would vanish with each live position.
        QVERIFY(page->track().has_value());
        QTRY_COMPARE(dayQueries(h, demoPhone).size(), before + 1);
    }

    void opensOnTheDayAndItsStops()
    {
        DashHarness h;
        h.loadDoc(family());
        // Built from local time because the rows show local times; the expected "07:00" and
        // "09:00" below hold in whatever time zone the test runs.
        const Instant morning = Instant(QDateTime(h.clock.now().toLocal().date(), QTime(7, 0)));
        h.service->control().answer(locationsPath(locPhoneId), 200, track({ 21.00, 21.02, 21.04 }, morning), "GET");
        place(h, locPhoneId, position(21.05, 105.85, h.clock.now(), h.clock.now()));
        DashWindow w(1200, 800);
        auto *page = new LocationScreen(*h.store, *h.current(locPhoneId));
        w.nav.pushPage(page);
        QTRY_COMPARE(page->track() ? page->track()->size() : 0, 3);
        settle();
        // The camera fits the day and the latest position.
        LocationMap *map = page->map();
        QVERIFY(map->camera().zoom <= LocationMap::fitMaxZoom);
        // The first and last stop and the live position. The live one at 21.05 lies north of the
        // day's track, so a camera fitted to the track alone could leave it outside.
        for (double lat : { 21.00, 21.04, 21.05 }) {
            const QPointF at = map->toScreen({ lat, 105.85 });
            QVERIFY2(QRectF(map->rect()).contains(at), qPrintable(QString::number(lat)));
        }
        // The list is newest first; a stop chosen turns orange and draws the camera to it.
        QList<Tappable *> rows;
        // Rows that are not visible are left out, and the rest are sorted by height, since
        // findChildren() follows the object tree and not the layout. y() is relative to the
        // parent, so the order is right as long as the rows share one.
        for (Tappable *row : page->findChildren<Tappable *>(QStringLiteral("stopRow")))
            if (row->isVisible())
                rows.append(row);
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.first()->accessibleName().startsWith(QStringLiteral("09:00")));
        QVERIFY(rows.last()->accessibleName().startsWith(QStringLiteral("07:00")));
        rows.last()->click();
        // The selection is an index into the track, which is oldest first, while the list is
        // newest first. The bottom row, 07:00, is therefore index 0 and its latitude is 21.00.
        QCOMPARE(page->selected(), 0);
        QCOMPARE(map->camera(), (tiles::Camera { { 21.00, 105.85 }, 17 }));
    }

    void panelSitsBesideTheMapOnlyWhenWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    // Equal y means side by side, with a fixed panel width. Otherwise the panel lies below the map
    // and is as wide as it. The rows 899 and 900 pin the switch to exactly 900 pixels.
    void panelSitsBesideTheMapOnlyWhenWide()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        DashHarness h;
        h.loadDoc(family());
        DashWindow w(width, 800);
        auto *page = new LocationScreen(*h.store, *h.current(locPhoneId));
        w.nav.pushPage(page);
        settle();
        QWidget *mapArea = find<QWidget>(page, "locationMapArea");
        QWidget *panel = find<QWidget>(page, "locationPanel");
        QCOMPARE(mapArea->y() == panel->y(), beside);
        if (beside)
            QCOMPARE(panel->width(), LocationScreen::panelWidth);
        else
            QVERIFY(panel->y() > mapArea->y() && panel->width() == mapArea->width());
    }

    // Walks through the states in order: nothing known, own attempt failed, then both positions
    // known. The directions button needs the device's position, and the button for one's own
    // position goes away once that position is found.
    void ownPositionButtonsAndDistance()
    {
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(locPhoneId));
        w.nav.pushPage(page);
        settle();
        // No latest position: no directions; no own position: its button.
        QVERIFY(!find<QPushButton>(page, "directions"));
        QVERIFY(find<QPushButton>(page, "myLocation"));
        setPositionSource([] { return answerPosition(std::nullopt); });
        run(page->findMe());
        settle();
        QCOMPARE(w.snack(), lk(QStringLiteral("myLocationFailed")));
        QVERIFY(!page->me());

        place(h, locPhoneId, position(21.0287, 105.8524, h.clock.now(), h.clock.now()));
        setPositionSource([] { return answerPosition(LatLon { 21.0560, 105.8190 }); });
        run(page->findMe());
        settle();
        QCOMPARE(page->me(), (LatLon { 21.0560, 105.8190 }));
        QVERIFY(!find<QPushButton>(page, "myLocation"));
        QVERIFY(find<QPushButton>(page, "directions"));
        auto *distance = find<QLabel>(page, "fromMe");
        QVERIFY(distance);
        // The points are about 3.0 km apart north to south and 3.5 km east to west, so roughly 4.6
        // km in a straight line. Only the leading digit is compared, which leaves room for another
        // distance formula or rounding.
        QVERIFY2(distance->text().startsWith(QStringLiteral("~4.")) && distance->text().endsWith(QStringLiteral(" km from you")),
            qPrintable(distance->text()));
        // A failed attempt keeps the position found before.
        setPositionSource([] { return answerPosition(std::nullopt); });
        run(page->findMe());
        QVERIFY(page->me());
    }

    // The key goes to the top route, as it would with the page in front. A depth of 1 means that
    // the page is gone and the route beneath it is still there.
    void escapeLeavesThePage()
    {
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        w.nav.pushPage(new LocationScreen(*h.store, *h.current(locPhoneId)));
        settle();
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QTRY_COMPARE(w.nav.depth(), 1);
    }

    // Why the computer's own position did not come is said, each in its words.
    void ownPositionFailureSaysWhy_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("said");
        QTest::newRow("no source") << int(OwnPosition::Failure::noSource) << l10n::texts().viTriMayKhongCoNguon();
        QTest::newRow("refused") << int(OwnPosition::Failure::denied) << lk(QStringLiteral("myLocationFailed"));
        QTest::newRow("too late") << int(OwnPosition::Failure::timedOut) << l10n::texts().viTriMayQuaLau();
    }
    // The failure travels through the table as an int and is cast back inside the source. Besides
    // the words, the test checks that finding() is false again, so that a failed attempt does not
    // leave the page searching.
    void ownPositionFailureSaysWhy()
    {
        QFETCH(int, failure);
        QFETCH(QString, said);
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(locPhoneId));
        w.nav.pushPage(page);
        settle();
        setPositionSource([failure] { return answerPosition(std::nullopt, OwnPosition::Failure(failure)); });
        run(page->findMe());
        settle();
        QCOMPARE(w.snack(), said);
        QVERIFY(!page->finding());
        setPositionSource({});
    }

    // The switch is turned off, the service refuses, and both the store and the switch must return
    // to on. The recorded save shows that "off" was really sent once, so the switch did not simply
    // ignore the click.
    void refusedSwitchGoesBackAndSaysSo()
    {
        DashHarness h;
        h.loadDoc(family());
        h.refuseSaves(locPhoneId);
        DashWindow w;
        auto *page = new LocationScreen(*h.store, *h.current(locPhoneId));
        w.nav.pushPage(page);
        settle();
        find<QAbstractButton>(page, "locationSettings")->click();
        settle();
        // Searched from the navigator rather than the page, because the settings open outside the
        // page's own widget tree.
        auto *toggle = w.nav.findChild<Switch *>(QStringLiteral("locationSwitch"));
        QVERIFY(toggle && toggle->isChecked());
        toggle->click();
        QTRY_VERIFY(!h.store->isSaving(locPhoneId));
        settle();
        QVERIFY(h.current(locPhoneId)->policy.locationEnabled);
        QVERIFY(toggle->isChecked());
        // The message is built from the snack bar only if there is one, so a missing bar gives a
        // failed check instead of a null access.
        QVERIFY2(currentSnackBar(toggle) && currentSnackBar(toggle)->text().startsWith(QStringLiteral("Could not save")),
            qPrintable(currentSnackBar(toggle) ? currentSnackBar(toggle)->text() : QString()));
        QCOMPARE(h.saved(locPhoneId).size(), 1);
        QVERIFY(!h.saved(locPhoneId).first().locationEnabled);
    }

    // --- the card -----------------------------------------------------------------

    void cardShowsWhatTheStoreHolds_data()
    {
        // Covers the card's three states. The turn-on button is expected only when location is off
        // and the role may edit: a viewer sees the same off state without it, and a device that
        // merely has no position does not show it either.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("off");
        QTest::addColumn<bool>("located");
        QTest::addColumn<int>("shows");
        QTest::addColumn<bool>("turnOn");
        QTest::newRow("off, may edit") << locPhoneId << "owner" << true << false << int(LocationCard::Shows::off) << true;
        QTest::newRow("off, view only") << locPhoneId << "view" << true << false << int(LocationCard::Shows::off) << false;
        QTest::newRow("computer without position") << locPcId << "owner" << false << false << int(LocationCard::Shows::none) << false;
        QTest::newRow("phone without position") << locPhoneId << "owner" << false << false << int(LocationCard::Shows::none) << false;
        QTest::newRow("located") << locPhoneId << "owner" << false << true << int(LocationCard::Shows::position) << false;
    }
    void cardShowsWhatTheStoreHolds()
    {
        QFETCH(QString, device);
        QFETCH(QString, role);
        QFETCH(bool, off);
        QFETCH(bool, located);
        QFETCH(int, shows);
        QFETCH(bool, turnOn);
        DashHarness h;
        FamilyDoc doc = family(role);
        for (Device &d : doc.devices)
            d.policy.locationEnabled = !off;
        h.loadDoc(doc);
        // The stay began an hour ago and ended 120 seconds ago. The expected "Updated 2 min ago"
        // therefore counts from the end of the stay, not from the arrival.
        if (located)
            place(h, device, position(21.03, 105.85, h.clock.now().addSecs(-3600), h.clock.now().addSecs(-120)));
        DashWindow w;
        auto *card = new LocationCard(*h.store, *h.current(device), w.root);
        card->resize(500, 420);
        card->show();
        settle();
        QCOMPARE(int(card->shows()), shows);
        QCOMPARE(find<QPushButton>(card, "turnOnLocation")->isVisible(), turnOn);
        // Computers have a note of their own. The loop below looks for that exact text in a
        // visible label, and the note must also be absent when location is off or a position is
        // known.
        const QString none = lk(device == locPcId ? QStringLiteral("nonePc") : QStringLiteral("none"));
        bool noteShown = false;
        for (QLabel *l : card->findChildren<QLabel *>())
            noteShown |= l->isVisible() && l->text() == none;
        QCOMPARE(noteShown, shows == int(LocationCard::Shows::none));
        if (located) {
            QCOMPARE(find<QLabel>(card, "locationUpdated")->text(), QStringLiteral("Updated 2 min ago"));
            QCOMPARE(find<QLabel>(card, "locationDetail")->text(), QStringLiteral("GPS · ±15 m"));
            QVERIFY(card->map()->isVisible() && !card->map()->isInteractive());
        }
    }

    // The opposite of refusedSwitchGoesBackAndSaysSo(): here "on" is refused. The card must return
    // to off, while the recorded save shows that it did ask for on.
    void turningLocationOnFromTheCard()
    {
        DashHarness h;
        FamilyDoc doc = family();
        doc.devices[0].policy.locationEnabled = false;
        h.loadDoc(doc);
        h.refuseSaves(locPhoneId);
        DashWindow w;
        auto *card = new LocationCard(*h.store, *h.current(locPhoneId), w.root);
        card->resize(500, 300);
        card->show();
        settle();
        find<QPushButton>(card, "turnOnLocation")->click();
        QTRY_VERIFY(!h.store->isSaving(locPhoneId));
        settle();
        // Refused: the card is off again and says the save failed.
        QCOMPARE(card->shows(), LocationCard::Shows::off);
        QVERIFY2(w.snack().startsWith(QStringLiteral("Could not save")), qPrintable(w.snack()));
        QVERIFY(h.saved(locPhoneId).first().locationEnabled);
    }

    // --- find phone -----------------------------------------------------------------

    void findPhoneIsOfferedForRingingPhones_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("offered");
        QTest::newRow("android") << int(DevicePlatform::android) << true << true;
        QTest::newRow("iphone") << int(DevicePlatform::ios) << true << true;
        QTest::newRow("android without ring") << int(DevicePlatform::android) << false << false;
        QTest::newRow("windows") << int(DevicePlatform::windows) << true << false;
        QTest::newRow("mac") << int(DevicePlatform::macos) << true << false;
        QTest::newRow("tv") << int(DevicePlatform::samsungTv) << true << false;
    }
    // Two conditions must both hold: the platform is a phone and the device announces "ring". The
    // last three rows announce it on other platforms and are still refused, so the feature alone
    // is not enough.
    void findPhoneIsOfferedForRingingPhones()
    {
        QFETCH(int, platform);
        QFETCH(bool, ring);
        QFETCH(bool, offered);
        Device d = makeDevice(QStringLiteral("d"), DevicePlatform(platform));
        if (ring)
            d.status.features = { QStringLiteral("ring") };
        QCOMPARE(findPhoneSupported(d), offered);
    }

    void findPhoneSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("snack");
        // An offline Android phone gets its own outcome and words, but an iPhone reported offline
        // counts as plainly sent. The cancelled row has a canned 200 that must never be asked for,
        // and an empty snack text means that nothing is said.
        QTest::newRow("android online") << locPhoneId << true << 200 << true << int(RingOutcome::sent) << "sent";
        QTest::newRow("android offline") << locPhoneId << true << 200 << false << int(RingOutcome::sentOffline) << "sentOffline";
        QTest::newRow("iphone offline") << iosId << true << 200 << false << int(RingOutcome::sent) << "sent";
        QTest::newRow("server error") << locPhoneId << true << 500 << false << int(RingOutcome::failed) << "fail";
        QTest::newRow("cancelled") << locPhoneId << false << 200 << true << int(RingOutcome::cancelled) << "";
    }
    void findPhoneSaysWhatHappened()
    {
        QFETCH(QString, device);
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(bool, online);
        QFETCH(int, outcome);
        QFETCH(QString, snack);
        DashHarness h;
        h.loadDoc(family());
        const QString path = QStringLiteral("/v1/devices/%1/ring").arg(device);
        h.service->control().answer(path, status, json::dump(Json { { "online", online } }), "POST");
        DashWindow w;
        // Started and not awaited, because the coroutine stays open until a button in the dialog
        // is pressed, which happens further down.
        auto out = start(showFindPhone(w.root, *h.store, *h.current(device)));
        settle();
        auto *dialog = w.nav.findChild<DialogBox *>(QStringLiteral("findPhoneDialog"));
        QVERIFY(dialog);
        const QString body = findPhoneText(device == iosId ? QStringLiteral("bodyIos") : QStringLiteral("bodyAndroid"));
        bool saysBody = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            saysBody |= l->text() == body;
        QVERIFY(saysBody);
        QPushButton *press = nullptr;
        // The ring button is known by its object name, the cancel button by its translated label.
        // No match leaves the pointer null, and the check below reports that before the click.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (confirm ? b->objectName() == QLatin1String("ringButton") : b->text() == l10n::texts().huy())
                press = b;
        QVERIFY(press);
        press->click();
        QTRY_VERIFY(out->done);
        QCOMPARE(int(*out->value), outcome);
        QCOMPARE(posts(h, path), confirm ? 1 : 0);
        QCOMPARE(w.snack(), snack.isEmpty() ? QString() : findPhoneText(snack));
    }

    // --- the map ----------------------------------------------------------------------

    void mapOpensOnWhatItShows()
    {
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        auto *map = new LocationMap(*h.store, w.root);
        map->resize(400, 300);
        map->show();
        map->showEverything();
        QCOMPARE(map->camera(), tiles::Camera());
        QCOMPARE(map->camera().center, (LatLon { 21.0285, 105.8542 }));
        auto at = std::make_shared<const DeviceLocation>(
            DeviceLocation::fromJson(position(10.5, 106.5, h.clock.now(), h.clock.now())));
        map->setPins({ MapPin { *h.current(locPhoneId), at } });
        map->showEverything();
        QCOMPARE(map->camera(), (tiles::Camera { { 10.5, 106.5 }, 16 }));
        map->setMe(LatLon { 10.52, 106.53 });
        map->showEverything();
        QVERIFY(map->camera().zoom <= 17);
        for (const LatLon p : { LatLon { 10.5, 106.5 }, LatLon { 10.52, 106.53 } })
            QVERIFY(QRectF(map->rect()).adjusted(47, 47, -47, -47).contains(map->toScreen(p)));
    }

    void accuracyCircleOnlyBelowThreeKilometres_data()
    {
        QTest::addColumn<double>("acc");
        QTest::addColumn<bool>("circle");
        QTest::newRow("2999 m") << 2999.0 << true;
        QTest::newRow("3000 m") << 3000.0 << false;
    }
    // Judges the circle by one pixel near the corner. Pixel (20, 20) is about 184 pixels from the
    // centre, roughly 1.6 km at this zoom, so a 2999 m circle covers it; without a circle it must
    // have exactly the plain background colour.
    void accuracyCircleOnlyBelowThreeKilometres()
    {
        QFETCH(double, acc);
        QFETCH(bool, circle);
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        auto *map = new LocationMap(*h.store, w.root);
        map->resize(300, 300);
        map->show();
        auto at = std::make_shared<const DeviceLocation>(
            DeviceLocation::fromJson(position(21.03, 105.85, h.clock.now(), h.clock.now(), acc)));
        map->setPins({ MapPin { *h.current(locPhoneId), at } });
        map->moveTo({ 21.03, 105.85 }, 14); // 300 pixels are 2.7 km: the corner lies inside a 2999 m circle
        const QImage image = map->grab().toImage();
        QCOMPARE(image.pixelColor(20, 20) != QColor(0xE5, 0xE3, 0xDF), circle);
    }

    void creditsFollowTheSource()
    {
        DashHarness h;
        h.loadDoc(family());
        serveBuiltInTilesFrom(QStringLiteral("http://127.0.0.1:9"));
        DashWindow w;
        auto *map = new LocationMap(*h.store, w.root);
        map->resize(300, 200);
        map->show();
        // Checked before the first paint asks anything of the unreachable host.
        QCOMPARE(map->credits(), QStringList { QStringLiteral("OpenStreetMap contributors") });
        // Three failures of one source make the map move on to the next, and its credits change
        // with it. They are reported straight to TileState, so no request has to fail and the
        // switch can be checked at once.
        for (int i = 0; i < 3; ++i)
            TileState::instance().tileFailed(builtInTileSources().at(0).urlTemplate);
        QCOMPARE(map->tileTemplate(), builtInTileSources().at(1).urlTemplate);
        QCOMPARE(map->credits(), (QStringList { QStringLiteral("OpenStreetMap contributors"), QStringLiteral("Esri") }));
        TileState::instance().reset();
    }

    void stillMapOnlyOpens()
    {
        DashHarness h;
        h.loadDoc(family());
        DashWindow w;
        auto *map = new LocationMap(*h.store, w.root);
        map->setInteractive(false);
        map->resize(300, 200);
        map->show();
        map->moveTo({ 21, 105 }, 14);
        QSignalSpy tapped(map, &LocationMap::tapped);
        // The pointer travels 60 pixels right and 40 down between press and release. On a still
        // map this must neither pan nor count as a tap, while the plain click further down does
        // count.
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(map, QPoint(160, 140));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(160, 140));
        // An angle of 240 is two notches of a common wheel, and the map answers with one zoom
        // level, from 14 to 15. sendEvent() does not take ownership, so the same event on the
        // stack can be sent again later.
        QWheelEvent wheel(QPointF(100, 100), map->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 240), Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map, &wheel);
        QCOMPARE(map->camera(), (tiles::Camera { { 21, 105 }, 14 }));
        QCOMPARE(tapped.count(), 0);
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(tapped.count(), 1);
        // The same gestures move a map the parent may move.
        map->setInteractive(true);
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(map, QPoint(160, 140));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(160, 140));
        // Dragging the picture to the right brings land from the west into view, so the centre's
        // longitude falls below 105.
        QVERIFY(map->camera().center.lon < 105);
        QCoreApplication::sendEvent(map, &wheel);
        QCOMPARE(map->camera().zoom, 15.0);
        QTest::keyClick(map, Qt::Key_Minus);
        QCOMPARE(map->camera().zoom, 14.0);
    }

    void tilesComeFromTheStandInAndFallBack()
    {
        DashHarness h;
        h.loadDoc(family());
        QTemporaryDir cacheDir;
        setTileCache(std::make_unique<SafeTileCache>(std::make_unique<DiskTileStore>(cacheDir.path())));
        TileLoader::instance().clearMemory();
        serveBuiltInTilesFrom(h.service->baseUrl().toString());
        fake::TileArea &tiles = h.service->tiles();
        DashWindow w;
        auto *map = new LocationMap(*h.store, w.root);
        map->resize(300, 200);
        map->show();
        map->moveTo({ 21.03, 105.85 }, 15);
        // Worked out anew at each call, because both the template and the zoom change during the
        // test. Inside a retrying check it thus follows the switch to the second source.
        const auto centre = [&] {
            return tiles::tileUrl(map->tileTemplate(), tiles::tileAt({ 21.03, 105.85 }, int(map->camera().zoom)));
        };
        QTRY_VERIFY2(TileLoader::instance().image(centre()),
            qPrintable(QStringLiteral("%1 requests, template %2, bad %3").arg(tiles.requests()).arg(map->tileTemplate()).arg(TileState::instance().badTiles().size())));
        QVERIFY(tiles.requests(QStringLiteral("osm")) > 0);
        QCOMPARE(tiles.requests(QStringLiteral("esri")), 0);

        // The first source fails: after three failures the map asks the next one.
        TileLoader::instance().clearMemory();
        // Only the first source fails. The move to zoom 14 needs tiles with other addresses than
        // those fetched at 15, so the map has to ask again and meets the failures.
        tiles.setFailure(503, QStringLiteral("osm"));
        map->moveTo({ 21.03, 105.85 }, 14);
        QTRY_COMPARE(map->tileTemplate(), builtInTileSources().at(1).urlTemplate);
        QTRY_VERIFY2(TileLoader::instance().image(centre()),
            qPrintable(QStringLiteral("esri %1, osm %2, template %3, centre %4").arg(tiles.requests(QStringLiteral("esri"))).arg(tiles.requests(QStringLiteral("osm"))).arg(map->tileTemplate(), centre())));
        QVERIFY(tiles.requests(QStringLiteral("esri")) > 0);
        // What was fetched is on disk for the next run.
        QVERIFY(!QDir(cacheDir.path()).entryList({ QStringLiteral("*.tile") }).isEmpty());
        // The temporary folder is removed when this function returns, so the cache writing to it
        // has to go first. init() does not replace the tile cache, which makes this the place to
        // do it.
        setTileCache(nullptr);
        TileState::instance().reset();
    }
};

HVT_TEST_MAIN(TestLocationScreens)
#include "test_location_screens.moc"
