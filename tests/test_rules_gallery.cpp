// The rule screens over the stand-in's demo family, light and dark, in
// English, Vietnamese and Arabic, 420 and 1280 wide: saved as PNG for a look
// (HVT_RULES_GALLERY_DIR) and checked for texts cut by their box or drawn
// over one another.

#include "test_dashboard_support.h"
#include "test_gallery_support.h"
#include "test_main.h"

#include "dashboard/dashboard.h"
#include "kit/bottom_sheet.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "net/policy_edits.h"
#include "rules/app_time_screen.h"
#include "rules/quick_block.h"
#include "rules/rule_pages.h"
#include "rules/rules_gate.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

// Renders the rule screens once for each look and judges them as pictures. A row sets language,
// direction and brightness first, since these are shared by the whole process and the widgets are
// built under them. It then loads the demo family, blocks games on the computer and mounts the
// screens one after another in windows of their own: settle, grab to PNG, check the texts. The
// harness and the page factory outlive those windows, because the screens work on the store and
// the dashboard borrows the factory.
class TestRulesGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations, a grab taken after settle() does not catch a transition halfway.
        setAnimationsEnabled(false);
        // Saving a pixmap does not create folders, so without this the save checks would fail.
        // mkpath() also succeeds when the folder is already there.
        QDir().mkpath(QStringLiteral(HVT_RULES_GALLERY_DIR));
    }
    void cleanupTestCase()
    {
        // These three are global state, so they are put back once, after the last row.
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // A row's tag reads like "ar-dark-420". The values must be streamed in the order of the
        // columns above.
        for (const GalleryLook &look : galleryLooks({ 420, 1280 }))
            QTest::addRow("%s-%s-%d", qPrintable(look.language), look.dark ? "dark" : "light", look.width)
                << look.language << look.dark << look.width;
    }

    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        Harness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        // Shifts the harness's clock by its distance from the system's: at 1,000 ms against 5,000
        // ms it jumps 4,000 and the two agree. This comes before load() and before the block's end
        // is reckoned, so both use the shifted time.
        h.clock.jump(Clock::system().now().msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        h.service->control().clearAnswers();
        h.load();
        const Device pc = *h.device(QStringLiteral("dev-an-pc"));
        // Games blocked by the parent for a while, so the block shows everywhere.
        run(applyBlocks(*h.store, pc, true, true, h.clock.now().addSecs(90 * 60)));
        // For example "en-dark-420.png"; the look in the name keeps rows from overwriting one
        // another's pictures.
        const QString suffix = QStringLiteral("%1-%2-%3.png")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width);
        const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);
        // A failed check returns from this lambda only, so the remaining screens are still drawn.
        // The picture takes in the whole navigator, but the text check looks at the top route
        // alone, leaving out what a sheet covers.
        auto shoot = [&](const QString &what, QWidget *page, bool sheet) {
            DashWindow w(width, 900);
            if (sheet)
                w.nav.push(new BottomSheetRoute(page, BottomSheetOptions { 0.92, true }));
            else
                w.nav.pushPage(page);
            settle();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_RULES_GALLERY_DIR "/") + what + u'-' + suffix));
            HVT_VERIFY_WHOLE(w.nav.topRoute(), what + u'-' + suffix);
        };
        // Read again, because pc is a copy made before the block was applied.
        const Device current = *h.device(QStringLiteral("dev-an-pc"));
        shoot(QStringLiteral("quickblock"), new QuickBlockSheet(*h.store, current), true);
        shoot(QStringLiteral("timelimit"), rules->timeLimit(*h.store, current), false);
        shoot(QStringLiteral("schedules"), rules->schedules(*h.store, current), false);
        shoot(QStringLiteral("password"), rules->pcPassword(*h.store, current), false);
        shoot(QStringLiteral("requests"), rules->requestsTab(*h.store), false);
        // Times are minutes since midnight: 540 to 660 is 09:00 to 11:00, while 1260 to 420 is
        // 21:00 to 07:00 and so runs past midnight.
        shoot(QStringLiteral("apptime"),
            new AppTimeScreen(QStringLiteral("Minecraft"), 150,
                { AppWindow { { 6, 7 }, TimeOfDayMin { 540 }, TimeOfDayMin { 660 } },
                    AppWindow { { 1, 2, 3, 4, 5 }, TimeOfDayMin { 21 * 60 }, TimeOfDayMin { 7 * 60 } } }),
            false);
        {
            // A tablet announced without its rules: its page waits for them,
            // then, when the read fails, says that they have not arrived.
            const Json tablet { { "id", "dev-tab-gallery" }, { "name", "Galaxy Tab A9" }, { "childName", "Minh An" },
                { "platform", "android" } };
            h.live(Json { { "t", "device" }, { "device", tablet } });
            DashWindow w(width, 900);
            auto *gate = qobject_cast<RulesGate *>(rules->schedules(*h.store, *h.device("dev-tab-gallery")));
            QVERIFY(gate);
            w.nav.pushPage(gate);
            settle();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_RULES_GALLERY_DIR "/rulesreading-") + suffix));
            HVT_VERIFY_WHOLE(w.nav.topRoute(), QStringLiteral("rulesreading-") + suffix);
            // Set only after the first picture, so that the failure cannot replace the waiting
            // state before it is grabbed.
            h.service->control().answer(QStringLiteral("/v1/family"), 500, R"({"error":"Busy."})", "GET");
            h.clock.advance(250);
            QTRY_VERIFY_WITH_TIMEOUT(gate->retryButton(), 5000);
            settle();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_RULES_GALLERY_DIR "/rulesmissing-") + suffix));
            HVT_VERIFY_WHOLE(w.nav.topRoute(), QStringLiteral("rulesmissing-") + suffix);
            // Takes the 500 away again, so the dashboard below does not meet it.
            h.service->control().clearAnswers();
        }
        {
            DashWindow w(width, 1400);
            auto *layout = new QVBoxLayout(w.root);
            layout->setContentsMargins(0, 0, 0, 0);
            // The dashboard sits in the window's root and not on a pushed route, hence the check
            // of the whole navigator below.
            layout->addWidget(new Dashboard(*h.store, current, {}, { .rules = rules.get() }));
            settle();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_RULES_GALLERY_DIR "/dashboard-") + suffix));
            HVT_VERIFY_WHOLE(&w.nav, QStringLiteral("dashboard-") + suffix);
        }
    }
};

HVT_TEST_MAIN(TestRulesGallery)
#include "test_rules_gallery.moc"
