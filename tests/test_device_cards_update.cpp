// The child-app update card on a fake clock against the stand-in: when it
// shows and who may press, the request and its record, the 90-second wait
// that ends in the no-reply line without any new status, reports of older
// requests and old reports, the states and reasons, the manifest refreshed
// before a request, busy presses and failures, and updates in place.
#include "test_main.h"
#include "test_device_cards_support.h"
#include "test_ops_support.h"

#include "account.h"
#include "dashboard/child_update_card.h"
#include "dashboard/dashboard_icons.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "updates/app_updates.h"

#include <QApplication>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// The fake clock counts in milliseconds, so 90 * second advances it by 90000.
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;

// The id has to be that of a PC in the demo data, and the path below repeats it. If one changes
// without the other, the canned answers no longer match the card's requests.
const QString updatePcId = QStringLiteral("dev-an-pc");
const QString updatePath = QStringLiteral("/v1/devices/dev-an-pc/update");

// Only the Windows version varies. The fixed 1.4.0 and 2.9.0 are what the lite agent at 1.3.0 and
// the Android child at 2.8.0 are measured against in the visibility rows. The argument is pasted
// between the quotes as it is, so it must need no JSON escaping.
QByteArray manifest(const char *windows)
{
    return QByteArray(R"({"child-windows": {"version": ")") + windows
        + R"(", "url": "https://download.halvrentavilo.app/tai-ve/kids/w.exe"},
  "child-lite": {"version": "1.4.0", "url": "https://download.halvrentavilo.app/tai-ve/kids/l.exe"},
  "child-android": {"version": "2.9.0", "url": "https://download.halvrentavilo.app/tai-ve/kids/a.apk"}})";
}

// requestedAt serves as the request's mark: the card keeps it as SentUpdate::req and compares it
// with the "req" of later reports. Most tests therefore pass a short word such as "r1" instead of
// a time.
QByteArray reply(bool online, const char *requestedAt)
{
    return QByteArray(R"({"online":)") + (online ? "true" : "false") + R"(,"requestedAt":")" + requestedAt + "\"}";
}

struct UpdateRig {
    explicit UpdateRig(const char *windows = "3.5.0")
    {
        // The record of sent requests is static and outlives cards and rigs. A request left by an
        // earlier test would start this one with "Send again" and a waiting line, so it is emptied
        // here and again in the destructor.
        ChildUpdateCard::clearSentUpdates();
        h.loadDemo();
        // Set before init() below, so that the first card already finds a published version to
        // compare with.
        h.service->account().setManifest(manifest(windows));
        AppUpdates::Options o;
        // The same clock as the harness, so a single advance() moves every part of the rig
        // together.
        o.clock = &h.clock;
        o.manifestUrl = QUrl(h.service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath));
        // A fixed version for the running parent app keeps the result independent of how the test
        // program was built.
        o.packageInfo = [] {
            return std::optional<AppUpdates::PackageInfo>({ QStringLiteral("2.1.0"), QStringLiteral("2.1.0") });
        };
        updates = std::make_unique<AppUpdates>(std::move(o));
        run(updates->init());
    }
    ~UpdateRig() { ChildUpdateCard::clearSentUpdates(); }

    // Returns a copy, which a test may change without touching the store. The device is not
    // checked for, so the demo data must be loaded and contain it.
    Device pc() const { return *h.device(updatePcId); }
    // A card that follows the store, as the dashboard redraws it.
    ChildUpdateCard *card(const Device &device)
    {
        auto *c = w.hold(new ChildUpdateCard(*h.store, device, updates.get()));
        // The card is the connection's context, so deleting the card also ends the connection. The
        // id is captured by value and looked up on each change. A device altered by a test is
        // therefore replaced by the store's version as soon as the store changes.
        QObject::connect(h.store.get(), &FamilyStore::changed, c, [this, c, id = device.id] {
            if (const Device *d = h.device(id))
                c->setDevice(*d);
        });
        // The layout shows (or the card hides itself) on the next turn of the loop.
        QCoreApplication::processEvents();
        return c;
    }
    ChildUpdateCard *pcCard() { return card(pc()); }
    // The device reports its update state on the live channel.
    void report(const Json &upd)
    {
        // The message carries a complete status, so it starts from the current one and replaces
        // only "upd". Without the other fields the app version would be missing, and a card
        // without a version hides.
        Json status = pc().status.toJson();
        status["upd"] = upd;
        h.live(Json { { "t", "status" }, { "deviceId", json::str(updatePcId) }, { "status", status } });
    }
    // Update requests as the stand-in received them, canned answers included.
    QStringList updateRequests() const
    {
        // Filtering by the end of the path leaves out other traffic, such as manifest reads, so a
        // test can count presses that really sent something. An entry reads "POST
        // /v1/devices/dev-an-pc/update".
        QStringList out;
        for (const auto &request : h.service->control().requests())
            if (request.path.endsWith("/update"))
                out.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return out;
    }

    // Members are destroyed in reverse order, so the window goes first, then the updates, then the
    // harness. Cards point into both of the others, so this order must stay.
    OpsHarness h;
    std::unique_ptr<AppUpdates> updates;
    CardWindow w;
};

// Null when the card shows no button, which is how tests check that a member may not act. Hidden
// buttons count as absent.
QPushButton *button(const ChildUpdateCard *card)
{
    const auto buttons = shown<QPushButton>(card, QStringLiteral("updateNow"));
    return buttons.isEmpty() ? nullptr : buttons.first();
}

// An empty string means that no progress line is showing, even if its label exists but is hidden.
QString line(const ChildUpdateCard *card)
{
    const QStringList texts = shownTexts(card, QStringLiteral("updateLineText"));
    return texts.isEmpty() ? QString() : texts.first();
}

// "busy", "failed" or "info": the mark at the start of the line.
QString mark(const ChildUpdateCard *card)
{
    // The spinner is looked for first and wins over any icon. The empty name in these searches
    // matches widgets whatever they are called.
    const QWidget *row = card->findChild<QWidget *>(QStringLiteral("updateLine"));
    if (!shown<Spinner>(row, {}).isEmpty())
        return QStringLiteral("busy");
    // Exactly one icon must be visible. None, or two at once, gives "none", so a leftover icon
    // from an earlier state makes the comparison fail.
    const QList<IconView *> icons = shown<IconView>(row, {});
    if (icons.size() != 1)
        return QStringLiteral("none");
    if (icons.first()->icon() == DashIcon::error)
        return QStringLiteral("failed");
    return icons.first()->icon() == Icon::info ? QStringLiteral("info") : QStringLiteral("none");
}

// Clicks as a user would, so the button must be showing. The click returns while the request is
// still under way, which is why callers wait with QTRY_VERIFY for isBusy() to end.
void press(ChildUpdateCard *card)
{
    QTest::mouseClick(button(card), Qt::LeftButton);
}

// The card shows this text in several cases: a request still within its wait, a report with
// another request's mark, and a matching report whose state is unknown.
const QString waiting = QStringLiteral("Request sent. Waiting for the child device…");
const QString noReply = QStringLiteral("No reply from the child device yet. Older child apps don't report back: if it "
                                       "hasn't updated in a few minutes, install the new installer on the child "
                                       "device.");

} // namespace

// Each test that needs a card builds its own UpdateRig, so no test depends on the order of the
// others. The tests of progress() and reason() call these static functions directly, without a
// window or server.
class TestDeviceCardsUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations a widget reaches its final state at once, so checks made straight
        // after a change don't meet a half-finished one.
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
    }
    void init()
    {
        // The interface and the core keep their language separately. Both must be English, as the
        // tests compare whole sentences.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    // ---- when it shows, who may press ----

    void visibility_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("lite");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("sub"); // "" when the card does not show
        QTest::addColumn<bool>("acts");
        const int windows = int(DevicePlatform::windows);
        const int android = int(DevicePlatform::android);
        const QString win = "The child device downloads and installs it silently, no tap needed.";
        QTest::newRow("windows") << windows << "3.4.2" << false << "" << false << win << true;
        QTest::newRow("android") << android << "2.8.0" << false << "" << false
                                 << "The child device will show a “New version” notification; tap it to install."
                                 << true;
        // The source alone takes the button away: the version is as old as in the row above, but
        // the text changes and nobody can press.
        QTest::newRow("app-store install")
            << android << "2.8.0" << false << "play" << false
            << "The child app came from an app store, which updates it automatically." << false;
        QTest::newRow("lite agent")
            << windows << "1.3.0" << true << "" << false
            << "The Lite edition can't update itself yet: install the new version on the child's computer." << false;
        // The text is the same as for a member who may act; only the button and the progress line
        // go.
        QTest::newRow("view-only member") << windows << "3.4.2" << false << "" << true << win << false;
        QTest::newRow("up to date") << windows << "3.5.0" << false << "" << false << "" << false;
        // 3.6 has fewer parts than the published 3.5.0 but is still the higher version, so there
        // is nothing to offer.
        QTest::newRow("newer than published") << windows << "3.6" << false << "" << false << "" << false;
        // 0.0.0 is below any published version, yet it counts as unknown and hides the card, just
        // as a missing version does.
        QTest::newRow("placeholder version") << windows << "0.0.0" << false << "" << false << "" << false;
        QTest::newRow("no version") << windows << "" << false << "" << false << "" << false;
        // 0.1 is deliberately low: these three rows stay hidden because of the platform, which has
        // no entry in the manifest, and not because of the version.
        QTest::newRow("mac") << int(DevicePlatform::macos) << "0.1" << false << "" << false << "" << false;
        QTest::newRow("iphone") << int(DevicePlatform::ios) << "0.1" << false << "" << false << "" << false;
        QTest::newRow("tv") << int(DevicePlatform::samsungTv) << "0.1" << false << "" << false << "" << false;
    }
    void visibility()
    {
        QFETCH(int, platform);
        QFETCH(QString, version);
        QFETCH(bool, lite);
        QFETCH(QString, source);
        QFETCH(bool, viewOnly);
        QFETCH(QString, sub);
        QFETCH(bool, acts);
        UpdateRig r;
        Device d = r.pc();
        d.platform = DevicePlatform(platform);
        d.status.appVersion = version.isEmpty() ? std::nullopt : std::optional(version);
        // The "-lite" ending marks the edition, since the platform is Windows for both.
        d.status.agentVersion = lite ? QStringLiteral("1.3.0-lite") : version;
        d.status.appSource = source.isEmpty() ? std::nullopt : std::optional(source);
        if (viewOnly) {
            d.familyId = QStringLiteral("fam-other");
            d.viewOnly = true;
        }
        // A fresh report of a device that updates on its own: shown only to who may act.
        d.status.upd = ChildUpdateState::fromJson(
            Json { { "state", "downloading" }, { "version", "9.9" }, { "at", json::str(r.h.clock.now().toIso()) } });
        auto *card = r.card(d);
        // Asks whether the card would show within the page, which doesn't depend on the state of
        // the window itself.
        QCOMPARE(card->isVisibleTo(r.w.root), !sub.isEmpty());
        if (sub.isEmpty())
            return;
        QCOMPARE(shownTexts(card, QStringLiteral("updateSub")), QStringList { sub });
        QCOMPARE(card->canAct(), acts);
        // The button must exist exactly when canAct() is true, and the progress line follows the
        // same rule.
        QCOMPARE(button(card) != nullptr, acts);
        QCOMPARE(line(card), acts ? QStringLiteral("The child device is downloading version 9.9…") : QString());
        if (acts)
            QCOMPARE(button(card)->text(), QStringLiteral("Update now"));
        if (platform == int(DevicePlatform::windows) && !lite)
            QCOMPARE(shownTexts(card, QStringLiteral("updateTitle")),
                QStringList { "This device runs the child app 3.4.2; version 3.5.0 is available" });
    }

    // A card made before its manifest arrived shows when the manifest does.
    void followsTheManifest()
    {
        // 3.4.2 is the version the demo PC already runs, so the card starts with nothing to offer.
        UpdateRig r("3.4.2");
        auto *card = r.pcCard();
        QVERIFY(!card->isVisibleTo(r.w.root));
        // The dashboard shows every card it places: this one stays hidden.
        card->show();
        QVERIFY(!card->isVisibleTo(r.w.root));
        r.h.service->account().setManifest(manifest("3.5.0"));
        // The device is not set again here: the card has to react to the refreshed manifest by
        // itself.
        run(r.updates->refreshManifest());
        QVERIFY(card->isVisibleTo(r.w.root));
        QVERIFY(button(card));
    }

    // On a narrow window the button stands under the texts, which keep the
    // card's width; on a wide one beside them.
    void buttonGoesUnderTheTextsWhenNarrow()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        auto *title = card->findChild<QLabel *>(QStringLiteral("updateTitle"));
        QVERIFY(button(card) && title);
        for (const int width : { 420, 1000 }) {
            r.w.nav.resize(width, 900);
            // The new width reaches the card only after the layout has run, so positions must not
            // be read before this.
            settle();
            // Both positions are mapped to the card, since the button and the title may sit in
            // different parent widgets. "Under" means the button's top is at or below the title's
            // bottom edge.
            const bool under
                = button(card)->mapTo(card, QPoint(0, 0)).y() >= title->mapTo(card, QPoint(0, 0)).y() + title->height();
            QCOMPARE(under, width < 600);
            // Holds at both widths: the button may not squeeze the title to half the card or less.
            QVERIFY(title->width() > card->width() / 2);
        }
    }

    // ---- the request and the wait ----

    void offlineDeviceShowsTheOfflineLineAtOnce()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        // The answer must be in place before the press, because the request goes out from there.
        r.h.control().answer(updatePath, 200, reply(false, "2026-01-01T00:00:00.000Z"), "POST");
        press(card);
        QTRY_VERIFY(!card->isBusy());
        QCOMPARE(line(card),
            QStringLiteral("The child device is off or offline. It will update as soon as it is back online."));
        QCOMPARE(mark(card), QStringLiteral("info"));
        QCOMPARE(button(card)->text(), QStringLiteral("Send again"));
        QCOMPARE(r.updateRequests(), QStringList { "POST /v1/devices/dev-an-pc/update" });
        // Five minutes is well past the 90-second wait. A request to an offline device has no such
        // wait, so its line must not turn into the no-reply text.
        r.h.clock.advance(5 * minute);
        QCOMPARE(line(card),
            QStringLiteral("The child device is off or offline. It will update as soon as it is back online."));
    }

    void silentDeviceTurnsToNoReplyAfterTheWait()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        r.h.control().answer(updatePath, 200, reply(true, "r1"), "POST");
        press(card);
        QTRY_VERIFY(!card->isBusy());
        QCOMPARE(line(card), waiting);
        QCOMPARE(mark(card), QStringLiteral("busy"));
        const SentUpdate sent = ChildUpdateCard::sentUpdates().value(updatePcId);
        // Exact equality works because the fake clock stands still until a test advances it.
        QCOMPARE(sent.at, r.h.clock.now());
        QCOMPARE(sent.req, std::optional<QString>("r1"));
        QVERIFY(sent.online);
        // The steps add up to 90000, 90999 and 91000 milliseconds after the request. The first two
        // still wait, and the line changes at the third, so a timer that fired at exactly 90
        // seconds would be too early for this test.
        r.h.clock.advance(90 * second);
        QCOMPARE(line(card), waiting);
        r.h.clock.advance(999);
        QCOMPARE(line(card), waiting);
        // One second after the wait, without any new status.
        r.h.clock.advance(1);
        QCOMPARE(line(card), noReply);
        QCOMPARE(mark(card), QStringLiteral("failed"));
        // The text itself takes the theme's error colour, not only the icon.
        QCOMPARE(shown<QLabel>(card, QStringLiteral("updateLineText")).first()->palette().color(QPalette::WindowText),
            currentTheme().scheme.error);
    }

    // A card made again (the parent looked at another device and came back)
    // finds the request and finishes the same wait.
    void aCardMadeAgainKeepsTheWait()
    {
        UpdateRig r;
        auto *first = r.pcCard();
        r.h.control().answer(updatePath, 200, reply(true, "r1"), "POST");
        press(first);
        QTRY_VERIFY(!first->isBusy());
        // Only the static record survives this, so whatever the next card knows about the request
        // must come from there.
        delete first;
        r.h.clock.advance(30 * second);
        auto *again = r.pcCard();
        QCOMPARE(line(again), waiting);
        QCOMPARE(button(again)->text(), QStringLiteral("Send again"));
        // 30 + 60 seconds make 90 since the press, still waiting; one more gives 91 and the
        // no-reply line. A wait counted from the second card would have run only 61 seconds by
        // then.
        r.h.clock.advance(60 * second);
        QCOMPARE(line(again), waiting);
        r.h.clock.advance(second);
        QCOMPARE(line(again), noReply);
    }

    void reportsOfAnOlderRequestAreIgnored()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        r.h.control().answer(updatePath, 200, reply(true, "r1"), "POST", 1);
        press(card);
        QTRY_VERIFY(!card->isBusy());
        r.report(Json { { "state", "downloading" }, { "req", "r1" }, { "version", "3.5.0" } });
        QCOMPARE(line(card), QStringLiteral("The child device is downloading version 3.5.0…"));
        QCOMPARE(mark(card), QStringLiteral("busy"));
        r.h.control().answer(updatePath, 200, reply(true, "r2"), "POST", 1);
        press(card);
        QTRY_VERIFY(!card->isBusy());
        // The status still holds the "downloading" report marked r1, but the latest request is r2.
        // The marks differ, so the card goes back to waiting instead of showing the old progress.
        QCOMPARE(line(card), waiting);
        r.report(Json { { "state", "updating" }, { "req", "r2" }, { "version", "3.5.0" } });
        QCOMPARE(line(card),
            QStringLiteral(
                "The child device is installing version 3.5.0. The child app reopens in about 1–2 minutes."));
        // "Send again" really sends a new request; it doesn't just restart the wait.
        QCOMPARE(r.updateRequests().size(), 2);
    }

    // ---- the progress line ----

    void reportsWithoutARequest_data()
    {
        QTest::addColumn<int>("ageMinutes"); // -1: no time in the report
        QTest::addColumn<bool>("shown");
        // The limit is strict: 59 minutes is 3540 seconds and still shown, while 3600 seconds is
        // not.
        QTest::newRow("59 minutes old") << 59 << true;
        QTest::newRow("60 minutes old") << 60 << false;
        QTest::newRow("no time") << -1 << false;
    }
    void reportsWithoutARequest()
    {
        QFETCH(int, ageMinutes);
        QFETCH(bool, shown);
        const Instant now = *Instant::parse("2026-03-01T10:00:00Z");
        ChildUpdateState report;
        report.state = QStringLiteral("downloading");
        report.version = QStringLiteral("3.5.0");
        // With no request of our own there is no mark to compare, so a foreign one doesn't matter
        // and the age alone decides.
        report.req = QStringLiteral("from another parent");
        if (ageMinutes >= 0)
            report.at = now.addSecs(-60 * ageMinutes);
        const auto progress = ChildUpdateCard::progress(report, std::nullopt, now);
        QCOMPARE(progress.has_value(), shown);
        if (shown)
            QCOMPARE(progress->text, QStringLiteral("The child device is downloading version 3.5.0…"));
        // Neither a report nor a request: there is no line at all.
        QVERIFY(!ChildUpdateCard::progress(std::nullopt, std::nullopt, now));
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("err"); // "-" for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("busy");
        QTest::newRow("checking") << "checking"
                                  << "-"
                                  << "The child device is checking for the new version…" << false << true;
        QTest::newRow("downloading") << "downloading"
                                     << "-"
                                     << "The child device is downloading version 3.5.0…" << false << true;
        QTest::newRow("updating") << "updating"
                                  << "-"
                                  << "The child device is installing version 3.5.0. The child app reopens in about "
                                     "1–2 minutes."
                                  << false << true;
        // Neither failed nor busy: the device has done its part and the next step is a person's,
        // so no spinner turns.
        QTest::newRow("notified") << "notified"
                                  << "-"
                                  << "The child device is showing a “New version” notification. Your child taps it "
                                     "to install."
                                  << false << false;
        QTest::newRow("upToDate") << "upToDate"
                                  << "-"
                                  << "The child device is already on the latest version." << false << false;
        QTest::newRow("busy") << "busy"
                              << "-"
                              << "You are viewing or controlling the child device. It will install once you end that "
                                 "session."
                              << false << false;
        // This code gets a sentence of its own. Other failures share one opening followed by the
        // text from reason(), as in the next row, where "sha:mismatch" ends in "the downloaded
        // file is damaged".
        QTest::newRow("unsigned") << "failed"
                                  << "unsigned"
                                  << "The child app on this device is an unsigned test build, so it can't update "
                                     "itself. Install the new installer on the child device."
                                  << true << false;
        QTest::newRow("failed") << "failed"
                                << "sha:mismatch"
                                << "The child device could not update: the downloaded file is damaged" << true << false;
        // A state this app doesn't know is treated as still waiting. Since the report matches the
        // request, it doesn't become the no-reply line even though five hours have passed.
        QTest::newRow("unknown state") << "rebooting"
                                       << "-"
                                       << "Request sent. Waiting for the child device…" << false << true;
        QTest::newRow("no state") << ""
                                  << "-"
                                  << "Request sent. Waiting for the child device…" << false << true;
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, err);
        QFETCH(QString, text);
        QFETCH(bool, failed);
        QFETCH(bool, busy);
        const Instant now = *Instant::parse("2026-03-01T10:00:00Z");
        ChildUpdateState report;
        report.state = state;
        report.version = QStringLiteral("3.5.0");
        report.req = QStringLiteral("r1");
        if (err != "-")
            report.err = err;
        // Long after the wait: a report of the request is shown however late.
        const SentUpdate sent { now.addSecs(-3600 * 5), true, QStringLiteral("r1") };
        // Wrapped in an optional to have the type progress() returns, so one comparison covers the
        // text and both flags.
        const std::optional<UpdateProgress> expected = UpdateProgress { text, failed, busy };
        QCOMPARE(ChildUpdateCard::progress(report, sent, now), expected);
    }

    // Two absent request marks are equal: an old child app answers without one.
    void absentMarksMatch()
    {
        const Instant now = *Instant::parse("2026-03-01T10:00:00Z");
        ChildUpdateState report;
        report.state = QStringLiteral("checking");
        QCOMPARE(ChildUpdateCard::progress(report, SentUpdate { now, true, std::nullopt }, now)->text,
            QStringLiteral("The child device is checking for the new version…"));
        // One mark present and the other absent is a mismatch, so the report is ignored. The
        // request was made at this very moment, which leaves the waiting line.
        QCOMPARE(ChildUpdateCard::progress(report, SentUpdate { now, true, "r1" }, now)->text, waiting);
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("err"); // "-" for none
        QTest::addColumn<QString>("reason");
        // The part before the colon is the code that picks the sentence, and the details after it
        // are dropped: "download:HTTP 404 from mirror" is read as "download".
        QTest::newRow("download with details") << "download:HTTP 404 from mirror"
                                               << "the installer could not be downloaded, try again in a few minutes";
        QTest::newRow("download alone") << "download"
                                        << "the installer could not be downloaded, try again in a few minutes";
        QTest::newRow("manifest") << "manifest:timeout"
                                  << "the download page could not be read (network or server)";
        QTest::newRow("signer") << "signer:CN=Someone"
                                << "the installer's digital signature does not match";
        QTest::newRow("sha") << "sha"
                             << "the downloaded file is damaged";
        QTest::newRow("installer") << "installer:exit 1603"
                                   << "the installer did not finish";
        // A recognised code without a sentence of its own. It gives "unknown error", whereas an
        // unrecognised one is shown unchanged.
        QTest::newRow("launch") << "launch:access denied"
                                << "unknown error";
        QTest::newRow("other") << "other"
                               << "unknown error";
        QTest::newRow("empty") << ""
                               << "unknown error";
        QTest::newRow("absent") << "-"
                                << "unknown error";
        // "disk full" is no known code, so the whole text is kept, including what follows the
        // colon.
        QTest::newRow("unknown, shown as sent") << "disk full: C:"
                                                << "disk full: C:";
        QTest::newRow("case counts") << "Download:x"
                                     << "Download:x";
    }
    void reasons()
    {
        QFETCH(QString, err);
        QFETCH(QString, reason);
        QCOMPARE(ChildUpdateCard::reason(err == "-" ? std::nullopt : std::optional(err)), reason);
    }

    // ---- pressing ----

    void upToDateAfterTheRefreshSendsNothing()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        QVERIFY(card->isVisibleTo(r.w.root));
        // The card still holds the manifest with 3.5.0. The press reads it again, finds 3.4.2,
        // which the PC already runs, and stops before any request. It then tells the user and
        // hides.
        r.h.service->account().setManifest(manifest("3.4.2"));
        press(card);
        QTRY_COMPARE(r.w.snack(), QStringLiteral("The child device is already on the latest version."));
        QVERIFY(r.updateRequests().isEmpty());
        QVERIFY(ChildUpdateCard::sentUpdates().isEmpty());
        QVERIFY(!card->isBusy());
        QVERIFY(!card->isVisibleTo(r.w.root));
    }

    void aSecondPressWhileBusyDoesNothing()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        r.h.control().answer(updatePath, 200, reply(true, "r1"), "POST");
        QPushButton *b = button(card);
        // Taken before the press, since the label that gives the button its width is removed while
        // busy.
        const QSize size = b->size();
        press(card);
        QVERIFY(card->isBusy());
        // The spinner stands in for the label; the button keeps its place.
        QCOMPARE(b->text(), QString());
        QCOMPARE(b->size(), size);
        QVERIFY(!shown<Spinner>(b, {}).isEmpty());
        press(card);
        // Calls the action directly, so the guard must be in press() itself and not only in the
        // button. It has to finish at once, while the first request is still running.
        auto again = start(card->press());
        QVERIFY(again->done);
        QTRY_VERIFY(!card->isBusy());
        // Gives a wrongly sent second request time to arrive before the requests are counted.
        settle();
        QCOMPARE(r.updateRequests().size(), 1);
        QCOMPARE(b->text(), QStringLiteral("Send again"));
        QVERIFY(shown<Spinner>(b, {}).isEmpty());
    }

    void failuresLeaveNoRecord_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("snack");
        QTest::newRow("server error") << false << "The device cannot be reached.";
        QTest::newRow("no connection") << true << "No internet connection. Please try again later.";
    }
    void failuresLeaveNoRecord()
    {
        QFETCH(bool, dropped);
        QFETCH(QString, snack);
        UpdateRig r;
        auto *card = r.pcCard();
        if (dropped) {
            // The manifest is held; only its refresh and the request fail.
            r.h.service.reset();
        } else {
            // The snack bar shows the "error" text from the body, so it must equal the one in the
            // data row.
            r.h.control().answer(updatePath, 503, R"({"error":"The device cannot be reached."})", "POST");
        }
        press(card);
        QTRY_COMPARE(r.w.snack(), snack);
        QVERIFY(!card->isBusy());
        // Only an answered request is recorded. After a failure the button therefore offers
        // "Update now" again, and no line waits for a reply that cannot come.
        QVERIFY(ChildUpdateCard::sentUpdates().isEmpty());
        QCOMPARE(button(card)->text(), QStringLiteral("Update now"));
        QCOMPARE(line(card), QString());
    }

    // ---- in place ----

    void redrawsInPlace()
    {
        UpdateRig r;
        auto *card = r.pcCard();
        r.h.control().answer(updatePath, 200, reply(true, "r1"), "POST");
        press(card);
        QTRY_VERIFY(!card->isBusy());
        // Counted after the request, when the line is already showing, so that later growth can
        // only come from redrawing.
        const qsizetype widgets = card->findChildren<QWidget *>().size();
        QLabel *text = shown<QLabel>(card, QStringLiteral("updateLineText")).first();
        for (int i = 0; i < 50; ++i) {
            Device d = r.pc();
            // A different value each time makes every pass a real change of the device, which the
            // card could not skip as equal.
            d.status.todayMin = i;
            card->setDevice(d);
        }
        QCOMPARE(card->findChildren<QWidget *>().size(), widgets);
        r.report(Json { { "state", "checking" }, { "req", "r1" } });
        // The same label object must carry the new text. A card that rebuilt its line could keep
        // the widget count and still fail here.
        QCOMPARE(shown<QLabel>(card, QStringLiteral("updateLineText")).first(), text);
        QCOMPARE(text->text(), QStringLiteral("The child device is checking for the new version…"));
        QCOMPARE(card->findChildren<QWidget *>().size(), widgets);
    }
};

HVT_TEST_MAIN(TestDeviceCardsUpdate)
#include "test_device_cards_update.moc"
