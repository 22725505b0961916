// The app lock around the session on a fake clock with an injected lifecycle
// and real input events: first PIN, unlocking, idle and leave locking, what a
// lock closes, the family store living on under the lock, forgot-PIN, a PIN
// set while the server was out of reach (it stays), the PIN field, the security settings
// screen, and a gallery of the screens.

#include "auth/secret_store.h"
#include "i18n.h"
#include "kit/adaptive.h"
#include "kit/animation.h"
#include "kit/dialog.h"
#include "kit/navigator.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "lock/app_lock.h"
#include "lock/biometric_gate.h"
#include "lock/pin_screens.h"
#include "lock/security.h"
#include "lock/security_screen.h"
#include "test_family_store_support.h"
#include "test_lock_support.h"
#include "test_main.h"
#include "usage_day.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Answers from its fields without suspending, so a test sets the fields and gets the result with
// no bus or real prompt. Both ways of asking add to reasons, whose size is therefore the number of
// prompts raised.
class ScreenGate final : public DeviceBiometricGate {
public:
    QCoro::Task<bool> available() override { co_return isAvailable; }
    QCoro::Task<QString> label() override { co_return name; }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        reasons.append(reason);
        const bool passed = agent && passes;
        co_return passed;
    }
    QCoro::Task<LocalAuth> prompt(QString reason) override
    {
        reasons.append(reason);
        // The agent is looked at first: without one the answer is noAgent even when passes is
        // true.
        co_return !agent ? LocalAuth::noAgent : passes ? LocalAuth::passed : LocalAuth::failed;
    }

    // Off by default, so a rig behaves like a computer without local authentication unless the
    // test turns it on before start().
    bool isAvailable = false;
    QString name;
    bool passes = false;
    bool agent = true; // an authentication agent runs to show the prompt
    QStringList reasons;
};

// Stands for the home view: like it, it disposes the store when it goes.
class HomeStandIn : public QWidget {
public:
    explicit HomeStandIn(FamilyStore *store)
        : m_store(store)
    {
        setObjectName(QStringLiteral("homeStandIn"));
    }
    // Disposing here is what makes storeSurvivesLock() meaningful: if locking destroyed the home
    // view, the store would be found disposed.
    ~HomeStandIn() override
    {
        if (m_store)
            m_store->dispose();
    }

private:
    // Becomes null if the store is destroyed first, and is null in the rigs made without a store.
    QPointer<FamilyStore> m_store;
};

// In milliseconds, the unit the fake clock is advanced by.
constexpr qint64 second = 1000;

// The constructor builds Security and start() builds the lock on it, so settings and PIN are put
// in place between the two. Member order matters: nav is declared after the clock, security and
// lifecycle and so is destroyed before them. The lock's callbacks hold this, so a rig must not
// move once started; withPin() therefore hands it out by pointer.
struct LockRig {
    explicit LockRig(const QString &path, FamilyStore *store = nullptr, Clock *sharedClock = nullptr)
    {
        // storeSurvivesLock() passes the clock of its store harness, so that one advance moves the
        // store's timers and the lock together.
        Clock *c = sharedClock ? sharedClock : &clock;
        auto fake = std::make_unique<ScreenGate>();
        // Taken before the gate is moved into the options; from then on this is a plain pointer to
        // something Security was given to own.
        gate = fake.get();
        Security::Options options;
        options.preferencesPath = path;
        options.clock = c;
        options.biometrics = std::move(fake);
        options.secrets = std::make_shared<MemorySecretStore>();
        security = std::make_unique<Security>(std::move(options));
        this->store = store;
        nav.resize(800, 700);
    }

    // The uid has to be the one the PIN was saved for. withPin() loads u1, the default here; with
    // another uid the lock would be looking at a different user.
    void start(const QString &uid = QStringLiteral("u1"))
    {
        AppLock::Options options;
        options.security = security.get();
        options.lifecycle = &lifecycle;
        lock = new AppLock(
            uid,
            [this] {
                ++childrenMade;
                return new HomeStandIn(store);
            },
            [this]() -> QCoro::Task<void> {
                ++signOuts;
                co_return;
            },
            options);
        nav.setRootPage(lock);
        nav.show();
        setAppNavigator(&nav);
        // The lock becomes ready through the event loop, so shows() is not read before this holds.
        QTRY_VERIFY(lock->isReady());
        settle();
    }

    // Finds a page or dialog by object name and gives null when it is not open, which tests use as
    // the sign that nothing was asked.
    QWidget *dialog(const char *name) const { return nav.findChild<QWidget *>(QString::fromLatin1(name)); }

    FakeClock clock;
    ScreenGate *gate = nullptr;
    std::unique_ptr<Security> security;
    AppLifecycle lifecycle;
    Navigator nav;
    // A QPointer because the lock can go before the rig does: storeSurvivesLock() deletes it
    // itself.
    QPointer<AppLock> lock;
    FamilyStore *store = nullptr;
    // Counts calls of the factory handed to the lock: 0 proves that the home view was not built
    // before unlocking, 1 after a second unlock that it was reused.
    int childrenMade = 0;
    int signOuts = 0;
};

// Sends real key events, so the text passes through the line edit's own input handling, unlike
// setText().
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// Null in gives null out, so it can take the result of dialog() directly.
PinField *pinFieldIn(QWidget *root)
{
    return root ? root->findChild<PinField *>() : nullptr;
}

// Enters the PIN in the open PIN dialog and presses Unlock.
void answerPinDialog(LockRig &rig, const QString &pin)
{
    // The dialog opens from a coroutine, so it is waited for. After a wrong PIN it stays open, and
    // a second call answers that same dialog.
    QTRY_VERIFY(rig.dialog("pinDialog"));
    QWidget *box = rig.dialog("pinDialog");
    pinFieldIn(box)->setText(pin);
    box->findChild<QPushButton *>(QStringLiteral("pinDialogUnlock"))->click();
    settle();
}

} // namespace

// Each test builds its own rig on a fresh settings file. What the tests share is process-wide: the
// app navigator, language, layout direction and brightness, which cleanup() sets back.
class TestLockScreens : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_serial = 0;
    // Counts up, giving lock1.conf, lock2.conf and so on, so no PIN or setting passes from one row
    // to the next.
    QString freshPath() { return m_dir.filePath(QStringLiteral("lock%1.conf").arg(++m_serial)); }

    // A rig whose user already has the PIN 1234.
    std::unique_ptr<LockRig> withPin(FamilyStore *store = nullptr)
    {
        // The user is loaded before the PIN is set, since the PIN belongs to that user. The rig is
        // returned unstarted, leaving room to change settings first.
        auto rig = std::make_unique<LockRig>(freshPath(), store);
        run(rig->security->load(QStringLiteral("u1")));
        run(rig->security->setPin(QStringLiteral("1234")));
        return rig;
    }

    // Needs the lock screen to be showing. It does not check the outcome, so it serves for wrong
    // PINs too; the caller looks at shows() afterwards.
    void unlockWith(LockRig &rig, const QString &pin)
    {
        auto *screen = qobject_cast<PinLockScreen *>(rig.lock->current());
        QVERIFY(screen);
        screen->field()->setText(pin);
        screen->unlockButton()->click();
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tests look at pages and dialogs right after settle(), so no transition may still be
        // running.
        setAnimationsEnabled(false);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    // Runs after a failed row as well. gallery() switches to Arabic, right to left and dark, and
    // most other tests compare English texts.
    void cleanup()
    {
        setAppNavigator(nullptr);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        ThemeController::instance().setBrightness(Brightness::light);
    }

    // Without a PIN the home view cannot be reached until one is saved.
    void firstPinIsMandatory()
    {
        LockRig rig(freshPath());
        rig.start();
        QCOMPARE(rig.lock->shows(), AppLock::Shows::setup);
        auto *setup = qobject_cast<PinSetupScreen *>(rig.lock->current());
        QVERIFY(setup);
        QCOMPARE(rig.childrenMade, 0);

        // Three digits with the repeat field still empty: the length is complained about, not the
        // mismatch, though both would apply. The message appears at the repeat field.
        setup->firstField()->setText(QStringLiteral("123"));
        setup->saveButton()->click();
        settle();
        QCOMPARE(
            setup->repeatField()->error(), std::optional<QString>(QStringLiteral("The PIN must be 4 to 6 digits.")));
        setup->firstField()->setText(QStringLiteral("1234"));
        setup->repeatField()->setText(QStringLiteral("1243"));
        setup->saveButton()->click();
        settle();
        QCOMPARE(
            setup->repeatField()->error(), std::optional<QString>(QStringLiteral("The two entries do not match.")));
        // Neither refused attempt may have stored anything.
        QVERIFY(!rig.security->hasPin());

        setup->repeatField()->setText(QStringLiteral("1234"));
        // Return in the repeat field has to save just as the button does.
        QTest::keyClick(setup->repeatField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(rig.lock->shows(), AppLock::Shows::child);
        QCOMPARE(rig.childrenMade, 1);
        QCOMPARE(rig.security->checkPin(QStringLiteral("1234")), PinCheck::ok);
    }

    // The first PIN set while the server cannot be reached opens the app and
    // stays: it is newer than the account's record on the server, which it
    // replaces once the server answers, also when the answer comes while the
    // PIN is being saved. Only a PIN set later on another device takes its
    // place, and then the app locks and asks for that one.
    void firstPinSetOffline_data()
    {
        QTest::addColumn<bool>("backWhileSaving");
        QTest::addColumn<bool>("changedElsewhereLater");
        QTest::newRow("the server answers later") << false << false;
        QTest::newRow("the server answers while saving") << true << false;
        QTest::newRow("a PIN set later on another device") << false << true;
    }

    void firstPinSetOffline()
    {
        QFETCH(bool, backWhileSaving);
        QFETCH(bool, changedElsewhereLater);
        LockRig rig(freshPath());
        auto sync = std::make_shared<FakePinSync>();
        // The account's record is one hour older than the rig's clock. The server is out of reach
        // when the app starts, so the lock does not learn of this PIN and shows setup.
        sync->server = serverPin(QStringLiteral("2468"), rig.clock.now().addMSecs(-60 * 60 * 1000));
        sync->offline = true;
        rig.security->setPinSync(sync);
        rig.start();
        QCOMPARE(rig.lock->shows(), AppLock::Shows::setup);
        auto *setup = qobject_cast<PinSetupScreen *>(rig.lock->current());
        QVERIFY(setup);
        // With backWhileSaving the server is reachable again before Save is pressed, so the save
        // itself meets the older record and must still win.
        sync->offline = !backWhileSaving;
        setup->firstField()->setText(QStringLiteral("1111"));
        setup->repeatField()->setText(QStringLiteral("1111"));
        setup->saveButton()->click();
        QTRY_COMPARE(rig.lock->shows(), AppLock::Shows::child);
        if (!backWhileSaving) {
            // A minute passes so that the times differ clearly. If 1111 was set at T, the server's
            // 2468 dates from T minus 60 min and loses; with changedElsewhereLater it is dated T
            // plus 1 min and wins.
            rig.clock.advance(60 * 1000);
            if (changedElsewhereLater)
                sync->server = serverPin(QStringLiteral("2468"), rig.clock.now());
            sync->offline = false;
            rig.security->syncAgain();
            QTRY_VERIFY(!rig.security->syncPending());
        }
        settle();
        if (!changedElsewhereLater) {
            QCOMPARE(rig.lock->shows(), AppLock::Shows::child);
            // The server now holds the hash of the PIN set here: the local PIN was sent up, not
            // merely kept.
            QCOMPARE(sync->server->hash, *rig.security->pinHash());
            QVERIFY(rig.security->isCurrentPin(QStringLiteral("1111")));
            return;
        }
        QCOMPARE(rig.lock->shows(), AppLock::Shows::locked);
        // The replaced PIN must no longer open the app; only the newer one does.
        unlockWith(rig, QStringLiteral("1111"));
        QCOMPARE(rig.lock->shows(), AppLock::Shows::locked);
        unlockWith(rig, QStringLiteral("2468"));
        QCOMPARE(rig.lock->shows(), AppLock::Shows::child);
    }

    // Wrong entries say how many tries are left; the fifth shows the wait.
    void lockScreenTexts()
    {
        auto rig = withPin();
        rig->start();
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        QCOMPARE(rig->childrenMade, 0);
        auto *screen = qobject_cast<PinLockScreen *>(rig->lock->current());
        QVERIFY(screen);
        QVERIFY(!screen->biometricButton()); // biometrics are off
        // The loop enters with Return and the fifth try below uses the button, so both ways are
        // seen to count towards the same limit.
        for (int left : { 4, 3, 2, 1 }) {
            screen->field()->setText(QStringLiteral("0000"));
            QTest::keyClick(screen->field()->lineEdit(), Qt::Key_Return);
            QCOMPARE(screen->field()->error(),
                std::optional<QString>(QStringLiteral("Wrong PIN. %1 %2 left.")
                                           .arg(left)
                                           .arg(QLatin1String(left == 1 ? "try" : "tries"))));
            QVERIFY(screen->field()->text().isEmpty());
        }
        screen->field()->setText(QStringLiteral("0000"));
        screen->unlockButton()->click();
        QCOMPARE(screen->field()->error(),
            std::optional<QString>(QStringLiteral("Too many wrong tries. Try again in %1.").arg(formatMinutes(5))));
        // A lock screen opened during the lockout says so at once.
        rig->clock.advance(4 * 60 * second + 50 * second);
        // 4 min 50 s of the 5 minutes have passed. The 10 s that remain are shown as 1 minute, so
        // the time is rounded up and does not read as zero.
        PinLockScreen again(*rig->security, {}, std::nullopt, {}, {});
        QCOMPARE(again.field()->error(),
            std::optional<QString>(QStringLiteral("Too many wrong tries. Try again in %1.").arg(formatMinutes(1))));
        // Exactly 5 minutes after the fifth wrong try the right PIN is accepted again.
        rig->clock.advance(10 * second);
        unlockWith(*rig, QStringLiteral("1234"));
        QCOMPARE(rig->lock->shows(), AppLock::Shows::child);
    }

    void pinFieldKeepsSixDigits()
    {
        PinField field;
        field.show();
        // The digits typed are 12345678. Letters, the space and the dash are dropped, and what
        // follows the sixth digit is cut, which leaves 123456.
        type(field.lineEdit(), QStringLiteral("12ab3 4-5678"));
        QCOMPARE(field.text(), QStringLiteral("123456"));
        // Setting the text goes through the same filter and replaces what was there.
        field.setText(QStringLiteral("9x8y7"));
        QCOMPARE(field.text(), QStringLiteral("987"));
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
    }

    void lockDisabledNeverLocks()
    {
        auto rig = withPin();
        // A PIN exists, so it is this setting alone that keeps the lock open, at start, after 30
        // minutes idle and after 5 minutes away.
        rig->security->setLockEnabled(false);
        rig->start();
        QCOMPARE(rig->lock->shows(), AppLock::Shows::child);
        rig->clock.advance(30 * 60 * second);
        rig->lifecycle.stateChanged(AppLifecycle::State::hidden);
        rig->clock.advance(5 * 60 * second);
        rig->lifecycle.stateChanged(AppLifecycle::State::resumed);
        QCOMPARE(rig->lock->shows(), AppLock::Shows::child);
    }

    void idleLock_data()
    {
        QTest::addColumn<int>("idleMinutes");
        QTest::addColumn<qint64>("inputAt"); // ms after unlocking
        QTest::addColumn<qint64>("earliest"); // ms after the input
        QTest::addColumn<qint64>("latest");
        // A negative earliest marks the row that must not lock; 0 minutes means no idle limit.
        QTest::newRow("never") << 0 << qint64(0) << qint64(-1) << qint64(-1);
        // With checks every 15 s from unlocking, input at 15 s reaches one minute of idleness at
        // 75 s, right on a check, so 60 s of waiting is enough.
        QTest::newRow("1 min, input on a check")
            << 1 << qint64(15 * second) << qint64(60 * second) << qint64(75 * second);
        // Input at 16 s has been idle for just 59 s at the 75 s check, so the lock comes at the
        // next one, 90 s, which is 74 s after the input.
        QTest::newRow("1 min, input between checks")
            << 1 << qint64(16 * second) << qint64(60 * second) << qint64(75 * second);
        QTest::newRow("5 min") << 5 << qint64(7 * second) << qint64(300 * second) << qint64(315 * second);
    }

    // The lock comes between the idle limit and one check later, counted from
    // the last key press.
    void idleLock()
    {
        QFETCH(int, idleMinutes);
        QFETCH(qint64, inputAt);
        QFETCH(qint64, earliest);
        QFETCH(qint64, latest);
        auto rig = withPin();
        rig->security->setIdleMinutes(idleMinutes);
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        QCOMPARE(rig->lock->shows(), AppLock::Shows::child);

        rig->clock.advance(inputAt);
        // A real key event sent to the home view, so this also proves that the lock sees input
        // meant for its child.
        QTest::keyClick(rig->lock->child(), Qt::Key_A);
        QCOMPARE(rig->lock->lastActivity(), rig->clock.now());
        qint64 waited = 0;
        // One-second steps give the waiting time to the second. The 40-minute cap ends the loop
        // for the row without a limit.
        while (rig->lock->shows() == AppLock::Shows::child && waited < 40 * 60 * second) {
            rig->clock.advance(second);
            waited += second;
        }
        if (earliest < 0) {
            QCOMPARE(rig->lock->shows(), AppLock::Shows::child);
            return;
        }
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        QVERIFY2(waited >= earliest && waited <= latest, qPrintable(QString::number(waited)));
    }

    // The limit is 30 s and includes its own value: 29.999 s away stays open, 30 s locks. With the
    // setting off, even 10 minutes do not lock.
    void leaving_data()
    {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("locks");
        QTest::addColumn<bool>("leaveSetting");
        QTest::newRow("29 s") << qint64(29 * second) << false << true;
        QTest::newRow("29.999 s") << qint64(29999) << false << true;
        QTest::newRow("30 s") << qint64(30 * second) << true << true;
        QTest::newRow("10 min") << qint64(600 * second) << true << true;
        QTest::newRow("10 min, setting off") << qint64(600 * second) << false << false;
    }

    void leaving()
    {
        QFETCH(qint64, awayMs);
        QFETCH(bool, locks);
        QFETCH(bool, leaveSetting);
        auto rig = withPin();
        // Turns idle locking off, so a lock in the long rows can come only from the absence.
        rig->security->setIdleMinutes(0);
        rig->security->setLockOnLeave(leaveSetting);
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        rig->lifecycle.stateChanged(AppLifecycle::State::hidden);
        rig->clock.advance(awayMs / 2);
        // A second "left" does not move the start of the absence, "inactive" changes nothing.
        rig->lifecycle.stateChanged(AppLifecycle::State::paused);
        rig->lifecycle.stateChanged(AppLifecycle::State::inactive);
        // The two parts add up to awayMs even when it is odd: 29999 gives 14999 and 15000. Had
        // paused restarted the absence, the 30 s row would count just 15 s and stay open.
        rig->clock.advance(awayMs - awayMs / 2);
        rig->lifecycle.stateChanged(AppLifecycle::State::resumed);
        QCOMPARE(rig->lock->shows(), locks ? AppLock::Shows::locked : AppLock::Shows::child);
    }

    // Locking closes every page and dialog above the home view; an open PIN
    // question answers false. The home view itself is kept for the store.
    void lockClosesPagesAndDialogs()
    {
        auto rig = withPin();
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        // A QPointer turns null if the lock destroys the home view, which the check after locking
        // would catch.
        QPointer<QWidget> home = rig->lock->child();
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("somePage"));
        rig->nav.pushPage(page);
        settle();
        // The pointers are parameters, not captures: parameters are copied into the coroutine
        // frame, while the lambda is a temporary that is gone before the coroutine resumes. The
        // throw turns a wrongly granted confirmation into answer->error.
        auto answer = start([](Security *s, QWidget *p) -> QCoro::Task<void> {
            auto asked = s->confirm(QStringLiteral("Remove the device"), p);
            const bool ok = co_await asked;
            if (ok)
                throw std::runtime_error("the gate let the action through");
        }(rig->security.get(), page));
        QTRY_VERIFY(rig->dialog("pinDialog"));
        // The lock at the root, the pushed page and the PIN dialog. Locking must bring this down
        // to the root alone.
        QCOMPARE(rig->nav.depth(), 3);

        rig->lock->lock();
        settle();
        QCOMPARE(rig->nav.depth(), 1);
        // The waiting caller has to be resumed with false; a dialog closed without an answer would
        // leave the coroutine hanging.
        QTRY_VERIFY(answer->done);
        QVERIFY(!answer->error);
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        QVERIFY(home);
        QVERIFY(!home->isVisible());
        unlockWith(*rig, QStringLiteral("1234"));
        // The very same widget comes back after unlocking, so the home view keeps its state.
        QCOMPARE(rig->lock->child(), home.data());
        QVERIFY(home->isVisible() && home->isEnabled());
        QCOMPARE(rig->childrenMade, 1);
    }

    // The confirmation gate: a right PIN lets the action through.
    void confirmWithPin()
    {
        auto rig = withPin();
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        auto result = std::make_shared<bool>(false);
        // The result goes into a shared bool that the coroutine holds too, so it stays valid
        // whenever the answer arrives.
        auto done = start([](Security *s, QWidget *p, std::shared_ptr<bool> out) -> QCoro::Task<void> {
            auto asked = s->confirm(QStringLiteral("Remove the device"), p);
            *out = co_await asked;
        }(rig->security.get(), nullptr, result));
        answerPinDialog(*rig, QStringLiteral("9999"));
        QVERIFY(rig->dialog("pinDialog")); // a wrong PIN keeps it open
        QCOMPARE(pinFieldIn(rig->dialog("pinDialog"))->error(),
            std::optional<QString>(QStringLiteral("Wrong PIN. 4 tries left.")));
        // The error line takes room of its own under the field, never the field's.
        PinField *field = pinFieldIn(rig->dialog("pinDialog"));
        settle();
        const QWidget *error = field->findChild<QWidget *>(QStringLiteral("pinError"));
        QVERIFY(error && error->isVisible());
        // The line begins at or below the lower edge of the input, and the field as a whole has
        // grown to fit it, so showing an error does not squeeze the input.
        QVERIFY(error->geometry().top() >= field->lineEdit()->geometry().bottom());
        QVERIFY(field->height() >= field->sizeHint().height());
        answerPinDialog(*rig, QStringLiteral("1234"));
        QTRY_VERIFY(done->done);
        QVERIFY(*result);
    }

    // The home view disposes the store when it goes: locking must not make it
    // go, so the live channel and its reconnects carry on under the lock.
    void storeSurvivesLock()
    {
        Harness h;
        h.serveBody(R"({"familyId":"fam-own","devices":[],"pendingRequests":[]})");
        // Built by hand instead of with withPin(), because the rig has to run on the harness clock
        // for the reconnect delay below.
        LockRig rig(freshPath(), h.store.get(), &h.clock);
        run(rig.security->load(QStringLiteral("u1")));
        run(rig.security->setPin(QStringLiteral("1234")));
        rig.start();
        h.load();
        // The connection opens while the lock screen is showing, before the first unlock.
        QTRY_COMPARE(h.sockets.openCount(), 1);
        unlockWith(rig, QStringLiteral("1234"));
        QCOMPARE(rig.lock->shows(), AppLock::Shows::child);

        rig.lock->lock();
        settle();
        QVERIFY(!h.store->isDisposed());
        QCOMPARE(h.sockets.openCount(), 1);
        unlockWith(rig, QStringLiteral("1234"));
        QVERIFY(!h.store->isDisposed());

        // A dropped socket is still replaced after its 10-second delay.
        h.sockets.of().back()->fail();
        settle();
        QVERIFY(h.store->live().reconnectPending());
        // urls grows with each connection made, so made + 1 proves that a new socket replaced the
        // failed one.
        const size_t made = h.sockets.urls.size();
        h.clock.advance(10 * second);
        QTRY_COMPARE(h.sockets.urls.size(), made + 1);
        QTRY_COMPARE(h.sockets.openCount(), 1);
        delete rig.lock;
    }

    void biometricUnlock()
    {
        auto rig = withPin();
        rig->gate->isAvailable = true;
        rig->gate->passes = true;
        rig->gate->name = QStringLiteral("screen lock code");
        // Turning biometrics on needs a gate that is available and passes, so both are set
        // beforehand. A prompt raised by this step is dropped from reasons below, leaving just
        // those of the lock.
        QVERIFY(run(rig->security->setUseBiometric(true)));
        rig->gate->reasons.clear();
        rig->start();
        // The prompt opens at start and unlocks.
        QTRY_COMPARE(rig->lock->shows(), AppLock::Shows::child);
        QCOMPARE(rig->gate->reasons, QStringList { QStringLiteral("Open Halvren Tavilo") });

        // The next prompt is refused. 31 s away is past the 30 s limit, so coming back locks and
        // asks once more, which makes two reasons in all.
        rig->gate->passes = false;
        rig->lifecycle.stateChanged(AppLifecycle::State::hidden);
        rig->clock.advance(31 * second);
        rig->lifecycle.stateChanged(AppLifecycle::State::resumed);
        settle();
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        QCOMPARE(rig->gate->reasons.size(), 2);
        auto *screen = qobject_cast<PinLockScreen *>(rig->lock->current());
        QVERIFY(screen && screen->biometricButton());
        QCOMPARE(screen->biometricButton()->text(), QStringLiteral("Unlock with screen lock code"));
        QVERIFY(!screen->field()->error()); // a failed prompt says nothing
    }

    // With nothing to show the computer's prompt (polkit but no agent), the
    // lock says so, where the start's prompt or a tap on the button meets it,
    // and offers the PIN alone from then on; a refused prompt says nothing
    // and keeps the button.
    void biometricWithoutAgent_data()
    {
        // Each column says whether an agent runs at that moment. passes is false at both, so with
        // an agent the prompt is refused and without one the answer is noAgent.
        QTest::addColumn<bool>("agentAtStart");
        QTest::addColumn<bool>("agentAtTap");
        QTest::newRow("no agent at start") << false << false;
        QTest::newRow("agent gone before the tap") << true << false;
        QTest::newRow("refused at the prompt") << true << true;
    }

    void biometricWithoutAgent()
    {
        QFETCH(bool, agentAtStart);
        QFETCH(bool, agentAtTap);
        auto rig = withPin();
        rig->gate->isAvailable = true;
        rig->gate->passes = true;
        rig->gate->name = QStringLiteral("screen lock code");
        QVERIFY(run(rig->security->setUseBiometric(true)));
        // The gate had to pass for biometrics to be turned on; from here on no prompt may succeed,
        // so only the PIN can open the lock.
        rig->gate->passes = false;
        rig->gate->agent = agentAtStart;
        rig->start();
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        auto *screen = qobject_cast<PinLockScreen *>(rig->lock->current());
        QVERIFY(screen);
        // With an agent at start the first prompt was merely refused, so there is no message and
        // the button is still there to be tapped.
        if (agentAtStart) {
            QVERIFY(!screen->field()->error());
            rig->gate->agent = agentAtTap;
            QVERIFY(screen->biometricButton());
            screen->biometricButton()->click();
            settle();
        }
        const std::optional<QString> note = QStringLiteral(
            "This computer has no authentication agent running, so it cannot ask for your password. Enter your PIN.");
        // In the first row the prompt at start finds no agent, in the second the tap does. Only
        // the third has one both times and keeps its button.
        const bool noAgent = !agentAtTap;
        QCOMPARE(screen->field()->error(), noAgent ? note : std::nullopt);
        QCOMPARE(screen->biometricButton() == nullptr, noAgent);
        // The focus must be in the PIN field after each outcome, so the person can type straight
        // away.
        QCOMPARE(screen->field()->lineEdit()->hasFocus(), true);

        unlockWith(*rig, QStringLiteral("1234"));
        QCOMPARE(rig->lock->shows(), AppLock::Shows::child);
        // Back after a while: the lock asks again only where a prompt can appear.
        const qsizetype prompts = rig->gate->reasons.size();
        rig->lifecycle.stateChanged(AppLifecycle::State::hidden);
        rig->clock.advance(31 * second);
        rig->lifecycle.stateChanged(AppLifecycle::State::resumed);
        settle();
        QCOMPARE(rig->lock->shows(), AppLock::Shows::locked);
        // The lack of an agent is remembered across an unlock: no further prompt is raised in
        // those rows, exactly one in the refused row.
        QCOMPARE(rig->gate->reasons.size(), prompts + (noAgent ? 0 : 1));
        // Fetched again, because the earlier pointer belongs to the lock screen shown before the
        // unlock.
        screen = qobject_cast<PinLockScreen *>(rig->lock->current());
        QVERIFY(screen);
        QCOMPARE(screen->biometricButton() == nullptr, noAgent);
    }

    void forgotPinSignsOut()
    {
        auto rig = withPin();
        rig->start();
        auto *screen = qobject_cast<PinLockScreen *>(rig->lock->current());
        screen->forgotButton()->click();
        QTRY_VERIFY(rig->dialog("forgotPinDialog"));
        // Cancel keeps everything.
        rig->dialog("forgotPinDialog")->findChildren<QPushButton *>().first()->click();
        settle();
        QVERIFY(rig->security->hasPin());
        QCOMPARE(rig->signOuts, 0);
        // The second time the sign-out is confirmed. It has to call the sign-out callback once and
        // remove the PIN, or the forgotten PIN would still guard the next start.
        screen->forgotButton()->click();
        QTRY_VERIFY(rig->dialog("forgotPinDialog"));
        rig->dialog("forgotPinDialog")->findChild<QPushButton *>(QStringLiteral("forgotSignOut"))->click();
        QTRY_COMPARE(rig->signOuts, 1);
        QVERIFY(!rig->security->hasPin());
    }

    // Weakening the lock asks for the PIN; cancelling leaves it as it was.
    void securityScreenLockSwitch()
    {
        auto rig = withPin();
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        auto *screen = new SecurityScreen(nullptr, rig->security.get());
        rig->nav.pushPage(screen);
        settle();
        QVERIFY(screen->lockSwitch()->isChecked());

        screen->lockSwitch()->click();
        QTRY_VERIFY(rig->dialog("pinDialog"));
        QVERIFY(screen->lockSwitch()->isChecked()); // shows the stored value meanwhile
        rig->dialog("pinDialog")->findChild<QPushButton *>(QStringLiteral("pinDialogCancel"))->click();
        settle();
        QVERIFY(rig->security->lockEnabled());
        QVERIFY(screen->lockSwitch()->isChecked());

        screen->lockSwitch()->click();
        answerPinDialog(*rig, QStringLiteral("1234"));
        QTRY_VERIFY(!rig->security->lockEnabled());
        QVERIFY(!screen->lockSwitch()->isChecked());
        // With the lock off the settings that depend on it are disabled, and the leave switch
        // shows off. Its stored value is kept: it is on again as soon as the lock is.
        QVERIFY(!screen->idleRow()->isEnabled());
        QVERIFY(!screen->leaveSwitch()->isEnabled());
        QVERIFY(!screen->leaveSwitch()->isChecked());

        // Strengthening the lock needs no PIN, so the change takes effect without a dialog.
        screen->lockSwitch()->click(); // on again: nothing asked
        settle();
        QVERIFY(!rig->dialog("pinDialog"));
        QVERIFY(rig->security->lockEnabled());
        QVERIFY(screen->leaveSwitch()->isChecked() && screen->idleRow()->isEnabled());
    }

    // Turning off "ask again" and changing the PIN need the current PIN.
    void securityScreenNeedsPinToWeaken()
    {
        auto rig = withPin();
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        auto *screen = new SecurityScreen(nullptr, rig->security.get());
        rig->nav.pushPage(screen);
        settle();

        // First cancelled, then confirmed: the stored value may change only after the right PIN.
        screen->confirmSwitch()->click();
        QTRY_VERIFY(rig->dialog("pinDialog"));
        rig->dialog("pinDialog")->findChild<QPushButton *>(QStringLiteral("pinDialogCancel"))->click();
        settle();
        QVERIFY(rig->security->confirmSensitive());
        screen->confirmSwitch()->click();
        answerPinDialog(*rig, QStringLiteral("1234"));
        QTRY_VERIFY(!rig->security->confirmSensitive());

        // With "ask again" off, changing the PIN still asks for the current one.
        screen->changePinRow()->click();
        QTRY_VERIFY(rig->dialog("pinDialog"));
        answerPinDialog(*rig, QStringLiteral("1234"));
        QTRY_VERIFY(rig->nav.findChild<PinSetupScreen *>());
        auto *setup = rig->nav.findChild<PinSetupScreen *>();
        setup->firstField()->setText(QStringLiteral("8642"));
        setup->repeatField()->setText(QStringLiteral("8642"));
        setup->saveButton()->click();
        // The setup page closes itself once the new PIN is saved, so its absence is the sign that
        // saving has finished.
        QTRY_VERIFY(!rig->nav.findChild<PinSetupScreen *>());
        QCOMPARE(rig->security->checkPin(QStringLiteral("8642")), PinCheck::ok);
    }

    void securityScreenIdle_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("asks");
        // A change asks when it makes the lock weaker. 0 means never and so counts as the longest
        // time, not the shortest: 5 to 0 asks, 0 to 30 does not.
        QTest::newRow("shorter") << 10 << 3 << false;
        QTest::newRow("longer") << 5 << 15 << true;
        QTest::newRow("never") << 5 << 0 << true;
        QTest::newRow("from never") << 0 << 30 << false;
        QTest::newRow("same") << 5 << 5 << false;
    }

    void securityScreenIdle()
    {
        QFETCH(int, current);
        QFETCH(int, choice);
        QFETCH(bool, asks);
        auto rig = withPin();
        rig->security->setIdleMinutes(current);
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        auto *screen = new SecurityScreen(nullptr, rig->security.get());
        rig->nav.pushPage(screen);
        settle();
        screen->idleRow()->click();
        QTRY_VERIFY(rig->dialog("idlePicker"));
        // Choices are named by their minutes, idleChoice_15 for example, and never is
        // idleChoice_0.
        rig->dialog("idlePicker")->findChild<Tappable *>(QStringLiteral("idleChoice_%1").arg(choice))->click();
        settle();
        // Looked at before the PIN is entered: a dialog must be open exactly in the rows that
        // weaken the lock.
        QCOMPARE(bool(rig->dialog("pinDialog")), asks);
        if (asks)
            answerPinDialog(*rig, QStringLiteral("1234"));
        QTRY_COMPARE(rig->security->idleMinutes(), choice);
    }

    // No local authentication: the switch is off and disabled, with the reason.
    void securityScreenWithoutBiometrics()
    {
        auto rig = withPin();
        rig->start();
        unlockWith(*rig, QStringLiteral("1234"));
        auto *screen = new SecurityScreen(nullptr, rig->security.get());
        rig->nav.pushPage(screen);
        settle();
        // The rig's gate is not available by default, so nothing has to be set up for this case.
        QVERIFY(!screen->bioAvailable());
        QVERIFY(!screen->bioSwitch()->isEnabled());
        QVERIFY(!screen->bioSwitch()->isChecked());
        const auto labels = screen->findChildren<QLabel *>();
        // Invisible labels are skipped, so a reason that exists but is hidden does not count.
        const bool explained = std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->isVisible() && l->text().startsWith(QLatin1String("This phone has no Face ID"));
        });
        QVERIFY(explained);
        QVERIFY(!screen->passwordRow()); // no password sign-in known
    }

    void gallery_data()
    {
        // Two brightnesses, two directions and two widths make 8 rows. The row name, light-ar-wide
        // for example, also begins the names of the pictures, so it has to be unique.
        QTest::addColumn<int>("brightness");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("width");
        for (int b : { int(Brightness::light), int(Brightness::dark) })
            for (bool rtl : { false, true })
                for (int width : { 400, 1100 })
                    QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3")
                                                 .arg(b == int(Brightness::light) ? "light" : "dark")
                                                 .arg(rtl ? "ar" : "en")
                                                 .arg(width > 900 ? "wide" : "narrow")))
                        << b << rtl << width;
    }

    // Saves the screens as pictures for a look, and checks that nothing spills
    // past the window's width.
    void gallery()
    {
        QFETCH(int, brightness);
        QFETCH(bool, rtl);
        QFETCH(int, width);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Theme, language and direction are set before the rig is built, so the screens are
        // created with them.
        ThemeController::instance().setBrightness(Brightness(brightness));
        l10n::setCurrentLanguage(rtl ? QStringLiteral("ar") : QStringLiteral("en"));
        setCoreLanguage(rtl ? QStringLiteral("ar") : QStringLiteral("en"));
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QDir dir(QStringLiteral(HVT_LOCK_GALLERY_DIR));
        QVERIFY(dir.mkpath(QStringLiteral(".")));

        auto rig = withPin();
        // Replaces the rig's 800 by 700 before the window is first shown.
        rig->nav.resize(width, 760);
        rig->start();
        // Settles first, so the picture shows the finished layout. The files are called
        // light-en-narrow-lock.png and so on.
        auto shot = [&](const QString &what) {
            settle();
            const QImage image = rig->nav.grab().toImage();
            QVERIFY(image.save(dir.filePath(name + QLatin1Char('-') + what + QStringLiteral(".png"))));
        };
        auto *lockScreen = qobject_cast<PinLockScreen *>(rig->lock->current());
        QVERIFY(lockScreen);
        lockScreen->field()->setText(QStringLiteral("11"));
        lockScreen->submit();
        shot(QStringLiteral("lock"));
        // The button stops at 420 pixels, even in the window that is 1100 wide.
        QVERIFY(lockScreen->unlockButton()->width() <= 420);

        unlockWith(*rig, QStringLiteral("1234"));
        auto *screen = new SecurityScreen(nullptr, rig->security.get());
        openPage(rig->lock->child(), screen);
        settle();
        shot(QStringLiteral("security"));
        screen->idleRow()->click();
        QTRY_VERIFY(rig->dialog("idlePicker"));
        shot(QStringLiteral("idle"));
        // The picker is closed without a choice, so the idle time is unchanged and no PIN is asked
        // for.
        popRoute(rig->dialog("idlePicker"));
        settle();

        // Removing the PIN while the app is open brings the lock to setup without a call from
        // here.
        run(rig->security->clearPin());
        QTRY_COMPARE(rig->lock->shows(), AppLock::Shows::setup);
        // The security page still lies above the lock. Locking closes the pages over it, so the
        // picture shows the setup screen.
        rig->lock->lock();
        shot(QStringLiteral("setup"));

        // Shown as a window of its own, outside the navigator, and so given its size here.
        PinSetupScreen change(*rig->security, {}, true);
        change.resize(width, 760);
        change.show();
        settle();
        QVERIFY(change.grab().toImage().save(dir.filePath(name + QStringLiteral("-change.png"))));
        // Nothing in the column is squeezed below what it needs.
        for (QWidget *w : change.findChildren<PinField *>())
            QVERIFY(w->height() >= w->minimumSizeHint().height());
    }
};

HVT_TEST_MAIN(TestLockScreens)
#include "test_lock_screens.moc"
