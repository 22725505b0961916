// The reports over the stand-in's demo family, light and dark, in English,
// Vietnamese and Arabic, 420 and 1280 wide: saved as PNG for a look
// (HVT_REPORTS_GALLERY_DIR) and checked for texts cut by their box or drawn
// over one another, the week chart's painted captions included.

#include "test_dashboard_support.h"
#include "test_drawn_text.h"
#include "test_gallery_support.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "kit/animation.h"
#include "kit/theme.h"
#include "reports/day_log.h"
#include "reports/report_tab.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_images.h"
#include "reports/shot_settings.h"
#include "reports/shot_viewer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// The week chart's weekday captions that leave less than an em of their
// column free (neighbours closer than that read as one line of words), or
// that it does not draw: the chart paints them, where the check of labels
// cannot see them.
QStringList crowdedCaptions(WeekChart *chart)
{
    // A caption counts as drawn only if one painted run equals it whole, so a caption painted in
    // several pieces would be listed as missing.
    QStringList drawn;
    for (const DrawnRun &run : drawnRuns(chart))
        drawn << run.text;
    QStringList out;
    for (int i = 0; i < 7; ++i) {
        const QString caption = chart->dayCaption(i);
        const QFont font = chart->dayFont(i);
        // QFontInfo gives the pixel size of the font really used; QFont::pixelSize() is -1 for a
        // font set in points. A caption 30 px wide in a 12 px font needs 42 px: a 42 px column
        // will do, a 41 px one is crowded.
        const int needed = QFontMetrics(font).horizontalAdvance(caption) + QFontInfo(font).pixelSize();
        const int room = chart->columnRect(i).width();
        if (needed > room || !drawn.contains(caption))
            out << QStringLiteral("%1 (%2 px with an em for %3)").arg(caption).arg(needed).arg(room);
    }
    return out;
}

} // namespace

// Theme, language and layout direction belong to the whole process. Each run of screens()
// therefore sets all three from its data row before it builds a page, and cleanupTestCase() puts
// them back.
class TestReportsGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // With animations running, a grab could catch a page halfway through a transition.
        setAnimationsEnabled(false);
        // QPixmap::save() does not create folders, so without this the check on each saved picture
        // would fail. An existing folder is no error for mkpath().
        QDir().mkpath(QStringLiteral(HVT_REPORTS_GALLERY_DIR));
    }
    void cleanupTestCase()
    {
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }

    void screens_data() { addGalleryLooks(); }
    void screens()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        OpsHarness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(Brightness(brightness));
        h.loadDemo();
        h.ops().shotSize = QSize(960, 540);
        // Yesterday is over, so none of the times below can lie in the future, whatever the hour
        // of the run.
        const QDate yesterday = QDate::currentDate().addDays(-1);
        Json shots = Json::array();
        // Six shots in hour 14, six in 13 and two in 12, newest first. The minutes run 50, 41, 32,
        // 19, 14, 5; the fourth is 19 instead of 23, which leaves one gap of 13 minutes among
        // steps of 9. Shot 13 falls at 12:41.
        for (int i = 0; i < 14; ++i)
            shots.push_back(Json { { "id", 500 + i },
                { "takenAt",
                    json::str(Instant(QDateTime(yesterday, QTime(14 - i / 6, 50 - (i % 6) * 9 - (i == 3 ? 4 : 0))))
                                  .toUtcInstant()
                                  .toIso()) } });
        h.ops().screenshots("dev-an-pc") = shots;
        const Device pc = *h.device("dev-an-pc");
        // The two-argument arg() fills %1 and %2 together and the next one %3, for example
        // "ar-dark-420.png".
        const QString suffix = QStringLiteral("%1-%2-%3.png")
                                   .arg(language, brightness == int(Brightness::dark) ? "dark" : "light")
                                   .arg(width);
        // A failing QVERIFY in here returns from the lambda only: the look is marked as failed,
        // and the pages after it are still drawn and saved.
        auto shoot = [&](const QString &what, QWidget *page, std::function<bool()> ready, int height = 900) {
            DashWindow w(width, height);
            w.nav.pushPage(page);
            QVERIFY(waitUntil(ready));
            settle();
            // Saved ahead of the checks, so that a page that fails them still leaves its picture
            // to look at.
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_REPORTS_GALLERY_DIR "/") + what + u'-' + suffix));
            HVT_VERIFY_WHOLE(w.nav.topRoute(), what + u'-' + suffix);
            for (WeekChart *chart : w.nav.topRoute()->findChildren<WeekChart *>())
                QVERIFY2(crowdedCaptions(chart).isEmpty(),
                    qPrintable(what + u'-' + suffix + QStringLiteral(": crowded captions: ")
                        + crowdedCaptions(chart).join(QStringLiteral(" | "))));
        };
        {
            auto *tab = new ReportTab(*h.store, pc);
            shoot(
                "report", tab, [tab] { return tab->findChild<QWidget *>("weekChart") != nullptr; }, 1300);
        }
        {
            auto *log = new LogsTab(*h.store, pc, yesterday);
            shoot("daylog-apps", log, [log] { return !log->isLoading(); });
        }
        {
            auto *log = new LogsTab(*h.store, pc, yesterday);
            // Switched before the page is shown, so the wait covers whatever loading the web side
            // needs.
            log->setWeb(true);
            shoot("daylog-web", log, [log] { return !log->isLoading(); });
        }
        {
            auto *tab = new ScreenshotsTab(*h.store, pc);
            tab->pick(yesterday);
            // Each poll forces a paint at once, so the two counts describe the present state.
            // Asking for more than zero visible tiles keeps 0 == 0 from passing before the layout
            // exists.
            shoot("shots", tab, [tab] {
                if (!tab->gallery())
                    return false;
                tab->gallery()->canvas()->viewport()->repaint();
                return tab->gallery()->canvas()->visibleTiles() > 0
                    && tab->gallery()->canvas()->paintedTiles() == tab->gallery()->canvas()->visibleTiles();
            });
        }
        {
            // The viewer is opened by a tab and not pushed by the test, so shoot() does not fit:
            // the tab goes into the window's root, and the route it opens is what gets grabbed.
            DashWindow w(width, 700);
            auto *tab = new ScreenshotsTab(*h.store, pc);
            tab->pick(yesterday);
            w.root->setLayout(new QVBoxLayout);
            w.root->layout()->addWidget(tab);
            QVERIFY(waitUntil([tab] { return tab->gallery() != nullptr; }));
            tab->openViewer(tab->gallery()->sorted(), 2);
            settle();
            // Waits for the picture of the very shot the viewer was opened on, index 2 of the same
            // sorted list; grabbed earlier, the file could show the page without it.
            QVERIFY(waitUntil([&] {
                settle(2);
                return tab->images().image(tab->gallery()->sorted()[2].id, QSize()).has_value();
            }));
            settle();
            QVERIFY(w.nav.grab().save(QStringLiteral(HVT_REPORTS_GALLERY_DIR "/viewer-") + suffix));
            HVT_VERIFY_WHOLE(w.nav.topRoute(), QStringLiteral("viewer-") + suffix);
        }
        shoot("settings", new ScreenshotSettingsScreen(*h.store, pc), [] { return true; });
    }
};

HVT_TEST_MAIN(TestReportsGallery)
#include "test_reports_gallery.moc"
