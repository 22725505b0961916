// The filter screens over the stand-in's demo family in the galleries' looks
// (addGalleryLooks): the web filter with its questions about a site typed and
// not added and about changes not saved, the app filter with its install card,
// an iPhone's controls, its dashboard (usage card, call button) and the call
// sheet. Saved as PNG for a look
// (HVT_FILTERS_GALLERY_DIR) and checked for texts cut by their box or drawn
// over one another.

#include "test_dashboard_support.h"
#include "test_gallery_support.h"
#include "test_main.h"
#include "test_tasks.h"

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_model.h"
#include "devices/action_labels.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/rule_pages.h"
#include "rules/web_filter_screen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

class TestRulesFiltersGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAnimationsEnabled(false);
        QDir().mkpath(QStringLiteral(HVT_FILTERS_GALLERY_DIR));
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
        Harness h;
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(Brightness(brightness));
        const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);
        h.clock.jump(Clock::system().now().msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        h.service->control().clearAnswers();
        h.load();
        const QString suffix
            = QStringLiteral("%1-%2-%3.png")
                  .arg(language, brightness == int(Brightness::dark) ? QStringLiteral("dark") : QStringLiteral("light"))
                  .arg(width);
        auto save = [&](const QString &what, QWidget *shown) {
            QVERIFY(shown->grab().save(QStringLiteral(HVT_FILTERS_GALLERY_DIR "/") + what + u'-' + suffix));
            HVT_VERIFY_WHOLE(shown, what + u'-' + suffix);
        };
        // The whole page at its full height: the window as tall as the body.
        auto shootPage = [&](const QString &what, QWidget *page) {
            DashWindow w(width, 900);
            w.nav.pushPage(page);
            settle();
            int tall = 900;
            for (QScrollArea *area : page->findChildren<QScrollArea *>())
                if (area->widget())
                    tall = std::max(tall, area->widget()->sizeHint().height() + 120);
            w.nav.resize(width, std::min(tall, 4000));
            settle();
            save(what, &w.nav);
        };
        const Device pc = *h.device(QStringLiteral("dev-an-pc"));
        const Device iphone = *h.device(QStringLiteral("dev-ngoc-iphone"));
        const Device phone = *h.device(QStringLiteral("dev-an-phone"));
        shootPage(QStringLiteral("webfilter"), rules->webFilter(*h.store, pc));
        shootPage(QStringLiteral("webfilter-iphone"), rules->webFilter(*h.store, iphone));
        {
            // Leaving with a site typed and not added: first what to do with
            // it, then the changes that are not saved.
            DashWindow w(width, 900);
            auto *screen = new WebFilterScreen(*h.store, pc);
            w.nav.pushPage(screen);
            settle();
            screen->siteField()->setText(QStringLiteral("example.org"));
            auto saving = start(screen->save());
            settle();
            QCOMPARE(w.nav.depth(), 3);
            save(QStringLiteral("typedsite"), &w.nav);
            w.nav.pop();
            QVERIFY(waitFor(saving));
            QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
            settle();
            QCOMPARE(w.nav.depth(), 3);
            save(QStringLiteral("unsaved"), &w.nav);
        }
        shootPage(QStringLiteral("appfilter"), rules->appFilter(*h.store, pc));
        shootPage(QStringLiteral("appfilter-phone"), rules->appFilter(*h.store, phone));
        shootPage(QStringLiteral("iosctl"), rules->appFilter(*h.store, iphone));
        {
            DashWindow w(width, 1600);
            auto *layout = new QVBoxLayout(w.root);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new Dashboard(*h.store, iphone, {}, { .rules = rules.get() }));
            settle();
            save(QStringLiteral("dashboard-iphone"), &w.nav);
        }
        {
            DashWindow w(width, 900);
            auto flow = start(showIosCall(w.root, nullptr, *h.store, iphone));
            settle();
            save(QStringLiteral("callcontact"), &w.nav);
            w.nav.pop();
            QVERIFY(waitFor(flow));
        }
    }
};

HVT_TEST_MAIN(TestRulesFiltersGallery)
#include "test_rules_filters_gallery.moc"
