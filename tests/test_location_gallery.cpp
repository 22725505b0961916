// The location card, page, settings sheet and find-phone dialog over the
// stand-in (its own drawn tiles), light and dark, in English, Vietnamese and
// Arabic, 420 and 1280 wide: saved as PNG for a look (HVT_LOCATION_GALLERY_DIR)
// and checked for texts cut by their box or drawn over one another.
#include "test_main.h"
#include "test_dashboard_support.h"
#include "test_gallery_support.h"

#include "kit/animation.h"
#include "kit/theme.h"
#include "location/find_phone.h"
#include "location/location_card.h"
#include "location/location_map.h"
#include "location/location_screen.h"
#include "location/own_position.h"
#include "location/tile_cache.h"
#include "location/tile_loader.h"
#include "location/tile_sources.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// A position source with a fixed answer, finished without waiting, so `findMe` gives the same
// point in each run and asks no real positioning service.
QCoro::Task<OwnPosition> here()
{
    co_return OwnPosition { LatLon { 21.0368, 105.8342 } };
}

// One position in the JSON form used both for the live message and for the day's track. Battery
// and charging are fixed, which makes the detail line long enough to test its fit.
Json galleryPosition(double lat, double lon, const Instant &at, const Instant &until, double acc, const char *src)
{
    return Json { { "lat", lat }, { "lon", lon }, { "acc", acc }, { "src", src }, { "at", json::str(at.toIso()) },
        { "until", json::str(until.toIso()) }, { "battery", 64 }, { "charging", true } };
}

QByteArray dayTrack(const Instant &morning)
{
    Json list = Json::array();
    const double lats[] = { 21.0245, 21.0262, 21.0287, 21.0301, 21.0287, 21.0262 };
    const double lons[] = { 105.8412, 105.8461, 105.8524, 105.8560, 105.8530, 105.8470 };
    // Six stops begin 90 minutes apart, the last 7.5 hours after `morning`. Even ones stay an hour
    // by GPS, odd ones four minutes by Wi-Fi, so long and short stays alternate without
    // overlapping, and the accuracy grows from 20 to 70 m.
    for (int i = 0; i < 6; ++i) {
        const Instant at = morning.addSecs(i * 5400);
        list.push_back(galleryPosition(lats[i], lons[i], at, at.addSecs(i % 2 ? 240 : 3600), 20 + 10 * i, i % 2 ? "wifi" : "gps"));
    }
    return json::dump(list);
}

// Waits for the tile under the map's centre, with the zoom rounded to a whole level (14.6 asks for
// level 15). Only that tile is polled, for up to 5 s; the short wait after it gives the others
// time to arrive and be drawn. Call it once the camera has its final place.
void waitForTiles(LocationMap *map)
{
    const tiles::Camera c = map->camera();
    const QString url = tiles::tileUrl(map->tileTemplate(), tiles::tileAt(c.center, int(std::lround(c.zoom))));
    QTRY_VERIFY_WITH_TIMEOUT(TileLoader::instance().image(url), 5000);
    QTest::qWait(300);
    settle();
}

} // namespace

class TestLocationGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // With animations off, a grab shows the final state and not a frame on the way to it.
        setAnimationsEnabled(false);
        // Qt's test mode moves the standard folders elsewhere, so the run leaves the user's own
        // settings and cache alone. The output folder must exist beforehand, since saving an image
        // does not create it.
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(QStringLiteral(HVT_LOCATION_GALLERY_DIR));
        setPositionSource(here);
    }
    void cleanupTestCase()
    {
        // Theme, direction, language, position source and tile sources belong to the whole
        // process, so they are put back here rather than by the harness of a row.
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
        setPositionSource({});
        resetBuiltInTileSources();
    }

    // The rows come from the shared gallery helper and must supply the three columns fetched
    // below; the body runs once for each.
    void screens_data() { addGalleryLooks(); }
    void screens()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        DashHarness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(Brightness(brightness));
        // Built-in map tiles are fetched from the harness's own service, whose address differs per
        // harness, so this is set anew for each row before a map exists.
        serveBuiltInTilesFrom(h.service->baseUrl().toString());
        TileState::instance().reset();
        // Moves the harness clock by its difference from the system clock. Positions below are
        // dated from `h.clock.now()`, so it must come before them.
        h.clock.jump(Clock::system().now().msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());

        Device phone = makeDevice(QStringLiteral("g-phone"), DevicePlatform::android, QStringLiteral("Minh An"));
        phone.name = QStringLiteral("An's phone");
        phone.status.features = { QStringLiteral("ring") };
        // Has the same child as the phone but is sent no position, while the third device has
        // location switched off: the three cards show three different states.
        Device pc = makeDevice(QStringLiteral("g-pc"), DevicePlatform::windows, QStringLiteral("Minh An"));
        pc.name = QStringLiteral("An's laptop");
        Device off = makeDevice(QStringLiteral("g-off"), DevicePlatform::ios, QStringLiteral("Bảo Ngọc"));
        off.policy.locationEnabled = false;
        FamilyDoc doc;
        doc.devices = { phone, pc, off };
        h.loadDoc(doc);
        const Instant now = h.clock.now();
        const Instant morning = Instant(QDateTime(now.toLocal().date(), QTime(7, 0)));
        // The answer must be in place before the location page opens and asks for the track.
        h.service->control().answer(QStringLiteral("/v1/devices/g-phone/locations"), 200, dayTrack(morning), "GET");
        // Sent after the family document is loaded, so the device is known by then. The stay began
        // 40 minutes ago and was last confirmed 3 minutes ago, giving 37 minutes.
        h.live(Json { { "t", "location" }, { "deviceId", "g-phone" },
            { "location", galleryPosition(21.0287, 105.8524, now.addSecs(-40 * 60), now.addSecs(-3 * 60), 18, "gps") } });
        settle();

        const QString suffix = QStringLiteral("%1_%2_%3.png")
                                   .arg(width)
                                   .arg(brightness == int(Brightness::dark) ? "dark" : "light")
                                   .arg(language);
        // `shot` is what the picture shows and `checked` is the widget searched for cut or
        // overlapping texts. Names come out like "cards-420_dark_ar.png".
        auto save = [&](const QString &what, QWidget *shot, QWidget *checked) {
            QVERIFY(shot->grab().save(QStringLiteral(HVT_LOCATION_GALLERY_DIR "/") + what + u'-' + suffix));
            HVT_VERIFY_WHOLE(checked, what + u'-' + suffix);
        };

        {
            // Each block owns its window, which is gone before the next one opens.
            DashWindow w(width, 1000);
            auto *column = new QVBoxLayout(w.root);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(16);
            auto *located = new LocationCard(*h.store, *h.current(QStringLiteral("g-phone")));
            column->addWidget(located);
            column->addWidget(new LocationCard(*h.store, *h.current(QStringLiteral("g-pc"))));
            column->addWidget(new LocationCard(*h.store, *h.current(QStringLiteral("g-off"))));
            column->addStretch(1);
            settle();
            waitForTiles(located->map());
            save(QStringLiteral("cards"), &w.nav, w.root);
        }
        {
            DashWindow w(width, 820);
            auto *page = new LocationScreen(*h.store, *h.current(QStringLiteral("g-phone")));
            w.nav.pushPage(page);
            // The track arrives asynchronously, and `selectStop(2)` needs its stops.
            QTRY_VERIFY(page->track().has_value());
            settle();
            run(page->findMe());
            // Selecting and fitting come before the wait, because `waitForTiles` reads the camera
            // as it stands when called.
            page->selectStop(2);
            page->fitAll();
            settle();
            waitForTiles(page->map());
            save(QStringLiteral("page"), &w.nav, page);

            // Found by object name, so renaming the button leaves a null pointer here.
            page->findChild<QAbstractButton *>(QStringLiteral("locationSettings"))->click();
            settle();
            save(QStringLiteral("settings"), &w.nav, w.nav.topRoute());
        }
        {
            DashWindow w(width, 700);
            auto *page = new LocationScreen(*h.store, *h.current(QStringLiteral("g-off")));
            w.nav.pushPage(page);
            settle();
            save(QStringLiteral("page-off"), &w.nav, page);
        }
        {
            DashWindow w(width, 700);
            // The flow is started without waiting for its end, since it stays open as long as the
            // dialog does. `flow` keeps it alive for the picture; popping the dialog then lets it
            // finish while the window still exists.
            auto flow = start(showFindPhone(w.root, *h.store, *h.current(QStringLiteral("g-phone"))));
            settle();
            save(QStringLiteral("findphone"), &w.nav, w.nav.topRoute());
            w.nav.pop(false);
            settle();
        }
    }
};

HVT_TEST_MAIN(TestLocationGallery)
#include "test_location_gallery.moc"
