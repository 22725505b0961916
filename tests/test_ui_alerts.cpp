// Device alerts and the protection chips.
#include "dashboard/device_alerts.h"
#include "kit/formatters.h"
#include "kit/ui_kit.h"
#include "test_core_support.h"
#include "test_main.h"

#include "i18n.h"
#include "l10n/catalogue.h"
#include "net/family_records.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace hvt;
using hvt::testing::at;

namespace {

// A shown 1000 by 700 navigator with an empty first page, giving the chips a route stack to open
// their sheets on. Tests keep it on the stack, so the window goes when the test function ends,
// also when a check fails half way.
struct AlertsWindow {
    AlertsWindow()
    {
        nav.resize(1000, 700);
        root = new QWidget;
        nav.setRootPage(root);
        nav.show();
    }
    Navigator nav;
    QWidget *root;
};

// Finds the first push button under root whose text matches exactly. A button that is hidden,
// itself or through a parent, is passed over, and the result is null when none matches.
QPushButton *alertButtonWithText(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Builds the device the tests share. Its id is fixed to "d1", so a request counts for it only when
// made with that id. The device and child names differ on purpose: protection and offline titles
// carry "Minh's PC", request and limit titles carry "Minh". Without lastSeen the device counts as
// never seen.
Device alertDevice(DevicePlatform platform, std::optional<QString> lastSeen = std::nullopt)
{
    Device d;
    d.id = QStringLiteral("d1");
    d.name = QStringLiteral("Minh's PC");
    d.childName = QStringLiteral("Minh");
    d.platform = platform;
    if (lastSeen)
        d.status.lastSeen = at(*lastSeen);
    return d;
}

PendingRequest request(const QString &deviceId, int minutes, const QString &kind, const QString &message)
{
    PendingRequest r;
    // The id joins device and minutes, so "d1" with 30 gives "d130"; two requests of one device
    // stay distinct only while their minutes differ.
    r.id = deviceId + QString::number(minutes);
    r.deviceId = deviceId;
    r.minutes = minutes;
    r.kind = kind;
    r.message = message;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, after initTestCase, and a slot ending in _data
// supplies the rows for its namesake. The alert tests pass a fixed instant as now, so their
// results do not hang on the clock; the last three slots drive the widgets.
class TestUiAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The expected texts are English literals, so a test that
    // switches the language has to switch it back. With animations off, a check can follow
    // directly after a click.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    void protectionAlertsKeepKnownCodesInOrder()
    {
        Device d = alertDevice(DevicePlatform::android);
        // The middle code is unknown and must be dropped without disturbing its neighbours: three
        // warnings give two alerts, in the order listed.
        d.status.warnings
            = { QStringLiteral("adminOff"), QStringLiteral("somethingNew"), QStringLiteral("overlayOff") };
        const auto alerts = deviceAlerts(QList<PendingRequest>(), d, at(QStringLiteral("2026-03-05T12:00:00Z")));
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[0].kind, AlertKind::protection);
        QCOMPARE(alerts[0].title, QStringLiteral("Minh's PC: not protected from uninstall"));
        QCOMPARE(alerts[0].body, l10n::texts().warnAdminOff());
        QCOMPARE(alerts[1].body, l10n::texts().warnOverlayOff());
    }

    void requestAlertUsesTheFirstOfTheDevice()
    {
        const Device d = alertDevice(DevicePlatform::windows);
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        // The first request belongs to another device and is skipped. Of the two for d1 the
        // earlier in the list wins, so the single alert speaks of 30 minutes and quotes "please";
        // the 60-minute one adds no second alert.
        const QList<PendingRequest> pending = { request(QStringLiteral("other"), 15, QStringLiteral("time"), {}),
            request(QStringLiteral("d1"), 30, QStringLiteral("time"), QStringLiteral("please")),
            request(QStringLiteral("d1"), 60, QStringLiteral("internet"), {}) };
        auto alerts = deviceAlerts(pending, d, now);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, AlertKind::request);
        QCOMPARE(alerts[0].title, QStringLiteral("Minh is asking for 30 min more"));
        QCOMPARE(alerts[0].body, QStringLiteral("\"please\""));
        // With only the last request left, the kind "internet" changes the title, 60 minutes reads
        // as "1 h", and the empty message gives way to a prompt.
        alerts = deviceAlerts(QList<PendingRequest> { pending[2] }, d, now);
        QCOMPARE(alerts[0].title, QStringLiteral("Minh asks for Internet for 1 h"));
        QCOMPARE(alerts[0].body, QStringLiteral("Tap to answer."));
    }

    // The child's own words stand in the marks of the interface language.
    void requestWordsInTheLanguagesMarks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("body");
        QTest::newRow("en") << "en" << QStringLiteral("\"please\"");
        QTest::newRow("de") << "de" << QStringLiteral("„please“");
        // French puts a no-break space inside each mark, so a line break cannot part the mark from
        // the word.
        QTest::newRow("fr") << "fr" << QStringLiteral("«\u00a0please\u00a0»");
        QTest::newRow("ja") << "ja" << QStringLiteral("「please」");
        // The Arabic row also expects U+2068 and U+2069, which isolate the child's words so that
        // their direction cannot reorder the text around them.
        QTest::newRow("ar") << "ar" << QStringLiteral("«\u2068please\u2069»");
    }

    void requestWordsInTheLanguagesMarks()
    {
        QFETCH(QString, language);
        QFETCH(QString, body);
        l10n::setCurrentLanguage(language);
        const auto alerts = deviceAlerts(QList<PendingRequest> { request(QStringLiteral("d1"), 30,
                                             QStringLiteral("time"), QStringLiteral("please")) },
            alertDevice(DevicePlatform::windows), at(QStringLiteral("2026-03-05T12:00:00Z")));
        // The language goes back before the first check, because a failing QCOMPARE returns from
        // the function at once and would leave later tests in the wrong language.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].body, body);
    }

    void offlineAlerts_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("title"); // empty: no offline alert
        const int win = int(DevicePlatform::windows);
        const int ios = int(DevicePlatform::ios);
        const int tv = int(DevicePlatform::samsungTv);
        // The limits are exclusive: a computer at exactly 30 minutes gives nothing and at 31 it
        // does, while the iPhone rows stay silent up to and including a full day.
        QTest::newRow("windows 30 min exactly") << win << 30 << "";
        QTest::newRow("windows 31 min") << win << 31 << "Minh's PC: The computer is off or offline";
        QTest::newRow("iphone 31 min") << ios << 31 << "";
        QTest::newRow("iphone a day exactly") << ios << 24 * 60 << "";
        // Days are counted whole: 25 hours reads as 1 day.
        QTest::newRow("iphone 25 h") << ios << 25 * 60 << "Minh's PC has not connected for 1 day";
        // One minute past three days, 4321 in all, reads as 3 days; past a day the computer's
        // title changes from "off or offline" to the day count.
        QTest::newRow("windows 3 days") << win << 3 * 24 * 60 + 1 << "Minh's PC has not connected for 3 days";
        QTest::newRow("tv a week") << tv << 7 * 24 * 60 << "";
        // A negative number stands for no lastSeen at all, which is different from seen just now.
        QTest::newRow("never seen") << win << -1 << "";
    }

    void offlineAlerts()
    {
        QFETCH(int, platform);
        QFETCH(int, minutesAgo);
        QFETCH(QString, title);
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        Device d = alertDevice(DevicePlatform(platform));
        if (minutesAgo >= 0)
            d.status.lastSeen = now.addSecs(-60LL * minutesAgo);
        d.status.connected = true; // the online flag plays no part
        const auto alerts = deviceAlerts(QList<PendingRequest>(), d, now);
        // An empty list ends the row here, since the checks below read the first alert.
        if (title.isEmpty()) {
            QVERIFY(alerts.isEmpty());
            return;
        }
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, AlertKind::offline);
        QCOMPARE(alerts[0].title, title);
        QCOMPARE(alerts[0].body, l10n::texts().neuMayVanDangDuoc());
    }

    // The device's name and its state joined as each language writes it: in
    // Arabic the line reads right to left from the name, so the colon follows
    // the name (a Latin name first would lay the line out left to right, the
    // colon on the wrong side); Japanese takes its full-width colon.
    void offlineAlertInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        // U+200F comes first so that the first strong character is a right-to-left one, ahead of
        // the Latin name. The name and the state are each isolated.
        QTest::newRow("ar") << "ar"
                            << "\u200F\u2068Minh's PC\u2069: \u2068الكمبيوتر مطفأ أو غير متصل\u2069";
        QTest::newRow("ja") << "ja"
                            << "Minh's PC：パソコンの電源がオフか、オフラインです";
    }
    void offlineAlertInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        Device d = alertDevice(DevicePlatform::windows);
        // 31 minutes is just past the limit for a computer, as in the rows of offlineAlerts.
        d.status.lastSeen = now.addSecs(-60LL * 31);
        l10n::setCurrentLanguage(language);
        const auto alerts = deviceAlerts(QList<PendingRequest>(), d, now);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].title, title);
        // Checked in both directions: the Arabic title must read right to left and the Japanese
        // one must not.
        QVERIFY(alerts[0].title.isRightToLeft() == (language == QLatin1String("ar")));
    }

    void pausedAndLimitAlerts()
    {
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        Device d = alertDevice(DevicePlatform::windows);
        // A pause that ended a minute ago is over and gives no alert.
        d.status.pausedUntil = now.addSecs(-60);
        QVERIFY(deviceAlerts(QList<PendingRequest>(), d, now).isEmpty());
        d.status.pausedUntil = now.addSecs(3600);
        auto alerts = deviceAlerts(QList<PendingRequest>(), d, now);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, AlertKind::paused);
        // The expected time goes through hhmm as well, so no clock time is written into the test.
        QCOMPARE(alerts[0].title, QStringLiteral("Management paused until ") + hhmm(now.addSecs(3600)));

        // The pause has to go first: it would otherwise give its own alert beside the limit's, as
        // alertOrderFollowsKinds shows.
        d.status.pausedUntil.reset();
        d.status.lockReason = QStringLiteral("dailyLimit");
        alerts = deviceAlerts(QList<PendingRequest>(), d, now);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, AlertKind::limitReached);
        QCOMPARE(alerts[0].title, QStringLiteral("Minh has used up today's time"));
        // Under the parent's own lock the limit is not the news.
        d.policy.lockedNow = true;
        // Confirms that the policy counts as locked by the parent at this instant, so the empty
        // list below comes from the lock; lockReason is still "dailyLimit".
        QVERIFY(d.policy.parentLockAt(now));
        QVERIFY(deviceAlerts(QList<PendingRequest>(), d, now).isEmpty());
    }

    // Gives one device a cause for every kind at once, to show that they do not displace each
    // other and come in a fixed order.
    void alertOrderFollowsKinds()
    {
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        Device d = alertDevice(DevicePlatform::windows);
        d.status.warnings = { QStringLiteral("childIsAdmin") };
        // 3600 seconds is 60 minutes, past the 30 a computer is allowed.
        d.status.lastSeen = now.addSecs(-3600);
        d.status.pausedUntil = now.addSecs(600);
        d.status.lockReason = QStringLiteral("dailyLimit");
        const auto alerts = deviceAlerts(
            QList<PendingRequest> { request(QStringLiteral("d1"), 15, QStringLiteral("time"), {}) }, d, now);
        QList<AlertKind> kinds;
        for (const auto &a : alerts)
            kinds.append(a.kind);
        // The extra parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(kinds,
            (QList<AlertKind> { AlertKind::protection, AlertKind::request, AlertKind::offline, AlertKind::paused,
                AlertKind::limitReached }));
    }

    void protectionChipCountsAndOpens()
    {
        AlertsWindow w;
        const DeviceAlert one { AlertKind::protection, QStringLiteral("T1"), QStringLiteral("B1") };
        const DeviceAlert two { AlertKind::protection, QStringLiteral("T2"), QStringLiteral("B2") };
        ProtectionChip single({ one });
        QCOMPARE(single.labelText(), QStringLiteral("Not protected from uninstall"));
        // The same alert is passed twice on purpose: duplicates are kept, so the chip counts 3.
        auto *chip = new ProtectionChip({ one, two, one });
        chip->setParent(w.root);
        QCOMPARE(chip->labelText(), QStringLiteral("Not protected from uninstall (3)"));
        QTest::mouseClick(chip->surface(), Qt::LeftButton);
        // The cast gives null when the click opened nothing or another kind of route, and the
        // check below stops the test before sheet is used.
        auto *sheet = qobject_cast<BottomSheetRoute *>(w.nav.topRoute());
        QVERIFY(sheet);
        QStringList texts;
        for (auto *label : sheet->findChildren<QLabel *>())
            texts.append(label->text());
        // The sheet takes its title from the first alert alone, then lists each body in order: T2
        // does not appear and B1 comes twice.
        QCOMPARE(texts, (QStringList { "T1", "B1", "B2", "B1" }));
        QTest::mouseClick(alertButtonWithText(sheet, QStringLiteral("Close")), Qt::LeftButton);
        QCOMPARE(w.nav.depth(), 1);
    }

    void iosProtectionChip()
    {
        AlertsWindow w;
        IosProtection p;
        p.screenTime = true;
        p.removalBlocked = true;
        p.auth = QStringLiteral("child");
        auto *chip = new IosProtectionChip(p, w.root);
        QVERIFY(chip->isOk()); // a child account guards it without the passcode
        chip->openDetails();
        Route *sheet = w.nav.topRoute();
        // sheet is captured by reference, so after it is set to the second chip's sheet the same
        // helper searches that one.
        auto has = [&sheet](const QString &text) {
            for (auto *label : sheet->findChildren<QLabel *>())
                if (label->text() == text)
                    return true;
            return false;
        };
        QVERIFY(has(QStringLiteral("Child can't delete the app")));
        QVERIFY(has(QStringLiteral("Not done. Recommended for extra safety.")));
        QVERIFY(has(l10n::texts().iosPrStep5()));
        QVERIFY(has(l10n::texts().iosPrAccountChild()));
        popRoute(sheet);

        // Only the account and Screen Time change; removalBlocked stays true, and that alone is
        // not enough for the chip to be ok.
        p.auth.reset();
        p.screenTime = false;
        auto *bad = new IosProtectionChip(p, w.root);
        QVERIFY(!bad->isOk());
        bad->openDetails();
        sheet = w.nav.topRoute();
        QVERIFY(has(QStringLiteral("Child can still delete the app")));
        // A step not done is called required here, where the first sheet only recommended it.
        QVERIFY(has(QStringLiteral("Not done. Required for this device.")));
        QVERIFY(!has(l10n::texts().iosPrAccount())); // only with Screen Time on
    }

    void alertCardTapOnlyWhenGiven()
    {
        int taps = 0;
        // Both cards get the same click, so a count of 1 shows that only the one given a callback
        // reacts.
        AlertCard withTap({ AlertKind::request, QStringLiteral("t"), QStringLiteral("b") }, [&taps] { ++taps; });
        AlertCard without({ AlertKind::offline, QStringLiteral("t"), QStringLiteral("b") });
        QTest::mouseClick(withTap.surface(), Qt::LeftButton);
        QTest::mouseClick(without.surface(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(!without.surface()->isInteractive());
        // rgba() packs alpha first, so the leading FF means opaque; the u suffix makes the literal
        // unsigned like QRgb, as QCOMPARE wants equal types.
        QCOMPARE(AlertCard::accent(AlertKind::limitReached).rgba(), 0xFFB07A10u);
    }
};

HVT_TEST_MAIN(TestUiAlerts)
#include "test_ui_alerts.moc"
