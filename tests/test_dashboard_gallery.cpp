// The dashboard of each demo device of the stand-in, light and dark, in
// English, Vietnamese and Arabic, 420, 1000 and 1280 wide: saved as PNG for a
// look (HVT_DASHBOARD_GALLERY_DIR), and checked for texts cut by their box or
// drawn over one another.
#include "test_dashboard_support.h"
#include "test_dashboard_view_support.h"
#include "test_gallery_support.h"
#include "test_main.h"

#include "dashboard/dashboard.h"
#include "dashboard/hero_card.h"
#include "family.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "tv/tv_screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

class TestDashboardGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAnimationsEnabled(false);
        QDir().mkpath(QStringLiteral(HVT_DASHBOARD_GALLERY_DIR));
    }

    void cleanupTestCase()
    {
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }

    void demoDevices_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (const GalleryLook &look : galleryLooks({ 420, 1000, 1280 }))
            QTest::addRow("%s-%s-%d", qPrintable(look.language), look.dark ? "dark" : "light", look.width)
                << look.language << look.dark << look.width;
    }

    void demoDevices()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        Harness h; // sets English for the tests that compare texts
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        // The demo family reports relative to the real clock.
        h.clock.jump(Clock::system().now().msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        h.service->control().clearAnswers();
        h.load();
        QCOMPARE(h.store->devices().size(), 4);
        const QList<Device> devices = h.store->devices(); // a live message may replace the list
        for (const Device &device : devices) {
            DashWindow w(width, 3200); // tall enough for every card at once
            auto *layout = new QVBoxLayout(w.root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *dash = new Dashboard(*h.store, device, {});
            layout->addWidget(dash);
            settle();
            QWidget *column = dash->scrollArea()->widget();
            int bottom = 0;
            for (QWidget *card : column->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (card->isVisible())
                    bottom = std::max(bottom, card->geometry().bottom());
            const QString name = QStringLiteral("%1-%2-%3-%4.png")
                                     .arg(device.id, language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(width);
            // The column is transparent: the home screen's surface shows through.
            QPixmap picture(column->width(), bottom + 24);
            picture.fill(currentTheme().scheme.surface);
            column->render(&picture, QPoint(), QRegion(0, 0, picture.width(), picture.height()), QWidget::DrawChildren);
            picture.save(QStringLiteral(HVT_DASHBOARD_GALLERY_DIR "/") + name);
            QVERIFY2(column->width() <= dash->scrollArea()->viewport()->width(),
                qPrintable(name + QStringLiteral(": the column is wider than the window")));
            HVT_VERIFY_WHOLE(column, name);
        }
    }

    void sheets_data() { demoDevices_data(); }

    // The power alerts sheet, the child-device language dialog and the app's
    // action sheet over the laptop's dashboard.
    void sheets()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        Harness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        h.clock.jump(Clock::system().now().msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        h.service->control().clearAnswers();
        // At any hour An is playing Roblox, the app in front: its row in
        // "Most used today" opens the app's sheet (before the demo day's
        // first use, the day has none).
        fake::useMinute(*h.service->family().device(QStringLiteral("dev-an-pc")), Clock::system().now());
        h.load();
        DashWindow w(width, 760);
        auto *layout = new QVBoxLayout(w.root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *dash = new Dashboard(*h.store, *h.device(QStringLiteral("dev-an-pc")), {});
        layout->addWidget(dash);
        settle();
        const QString suffix = QStringLiteral("%1-%2-%3.png")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width);
        auto shoot = [&](const QString &what, const std::function<void()> &open) {
            open();
            settle();
            QVERIFY2(w.nav.depth() == 2, qPrintable(what));
            QWidget *top = w.nav.topRoute();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_DASHBOARD_GALLERY_DIR "/") + what + u'-' + suffix));
            HVT_VERIFY_WHOLE(top, what + u'-' + suffix);
            QTest::keyClick(top, Qt::Key_Escape);
            QTRY_COMPARE(w.nav.depth(), 1);
        };
        auto tileSurface = [&](const QString &title) -> QAbstractButton * {
            for (QAbstractButton *b : dash->findChildren<QAbstractButton *>())
                if (b->accessibleName() == title && b->isVisible())
                    return b;
            return nullptr;
        };
        shoot(QStringLiteral("power"), [&] { tileSurface(l10n::texts().powerNotifyTitle())->click(); });
        shoot(QStringLiteral("language"), [&] { tileSurface(l10n::texts().ngonNguMayCon())->click(); });
        shoot(QStringLiteral("app"), [&] { tileSurface(QStringLiteral("Roblox"))->click(); });
        shoot(QStringLiteral("minutes"), [&] { tileSurface(l10n::texts().choThemGio())->click(); });
        settle(); // the closed dialog's flow ends on the next turns, before the program does
    }

    void notKnownAndTv_data() { demoDevices_data(); }

    // The header card while the result of a lock is not known, and a TV's
    // overview with a limit whose time left the TV does not report.
    void notKnownAndTv()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        DashHarness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        Device tv = makeDevice(QStringLiteral("tv1"), DevicePlatform::samsungTv);
        tv.name = QStringLiteral("Living room TV");
        tv.status.power = QStringLiteral("on");
        tv.status.todayMin = 30;
        tv.policy.dailyLimitMin = 120;
        FamilyDoc doc;
        doc.devices = { liveDevice(QStringLiteral("d1"), DevicePlatform::windows, h.clock.now()), tv };
        h.loadDoc(doc);
        const QString suffix = QStringLiteral("%1-%2-%3.png")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width);

        DashWindow w(width, 1600);
        auto *layout = new QVBoxLayout(w.root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *dash = new Dashboard(*h.store, *h.current(QStringLiteral("d1")), {});
        layout->addWidget(dash);
        settle();
        const QString policy = QStringLiteral("/v1/devices/d1/policy");
        h.service->control().hold(policy, "PUT");
        h.service->control().hold(QStringLiteral("/v1/family"), "GET");
        Hero *hero = heroOf(dash);
        hero->actionButton(HeroAction::lock)->click();
        QTRY_COMPARE(h.service->control().held(policy), 1);
        h.service->control().release(policy, 500);
        QTRY_VERIFY(!hero->state().known);
        settle();
        QVERIFY(hero->grab().save(QStringLiteral(HVT_DASHBOARD_GALLERY_DIR "/notKnown-") + suffix));
        HVT_VERIFY_WHOLE(hero, QStringLiteral("notKnown-") + suffix);

        const std::unique_ptr<TvPages> tvPages = makeTvPages(nullptr);
        DashWindow tvWindow(width, 900);
        auto *tvLayout = new QVBoxLayout(tvWindow.root);
        tvLayout->setContentsMargins(0, 0, 0, 0);
        DashboardLinks links;
        links.tv = tvPages.get();
        tvLayout->addWidget(new Dashboard(*h.store, *h.current(QStringLiteral("tv1")), {}, links));
        settle();
        auto *overview = tvWindow.root->findChild<TvDashboard *>();
        QVERIFY(overview);
        QVERIFY(tvWindow.nav.grab().save(QStringLiteral(HVT_DASHBOARD_GALLERY_DIR "/tvLimit-") + suffix));
        HVT_VERIFY_WHOLE(overview, QStringLiteral("tvLimit-") + suffix);
    }
};

HVT_TEST_MAIN(TestDashboardGallery)
#include "test_dashboard_gallery.moc"
