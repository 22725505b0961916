/*
 * Keeps a session's home view behind a PIN and shows one of four pages in a stacked layout. State
 * changes set flags such as ready and locked; refresh() then asks shows() which page those flags
 * call for and builds or drops screens to match. Locking comes from the idle timer, a return from
 * the background or a replaced PIN, and unlocking from the PIN screens or the biometric prompt.
 * The coroutines can outlive the widget, so they check a guarded pointer after a wait before
 * touching members.
 */
#include "lock/app_lock.h"

#include "kit/navigator.h"
#include "l10n/catalogue.h"
#include "lock/biometric_gate.h"
#include "lock/pin_screens.h"
#include "lock/security.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStackedLayout>

namespace hvt {

AppLifecycle *AppLifecycle::fromApplication(QObject *parent)
{
    auto *lifecycle = new AppLifecycle(parent);
    // Without a GUI application the cast gives null, and the returned object simply never emits by
    // itself.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(
            app, &QGuiApplication::applicationStateChanged, lifecycle, [lifecycle](Qt::ApplicationState s) {
                switch (s) {
                case Qt::ApplicationActive:
                    Q_EMIT lifecycle->stateChanged(State::resumed);
                    break;
                // On a desktop, switching to another application only makes this
                // one inactive; for "lock when switching apps" that is leaving.
                case Qt::ApplicationInactive:
                case Qt::ApplicationHidden:
                    Q_EMIT lifecycle->stateChanged(State::hidden);
                    break;
                case Qt::ApplicationSuspended:
                    Q_EMIT lifecycle->stateChanged(State::paused);
                    break;
                }
            });
    }
    return lifecycle;
}

AppLock::AppLock(QString uid, ChildFactory makeChild, SignOut onSignOut, QWidget *parent)
    : AppLock(std::move(uid), std::move(makeChild), std::move(onSignOut), Options {}, parent)
{
}

// The initialisers lean on member order: the clock may come from the security object, and the
// first activity time is read from that clock, so the header must keep declaring them in this
// order.
AppLock::AppLock(QString uid, ChildFactory makeChild, SignOut onSignOut, Options options, QWidget *parent)
    : QWidget(parent)
    , m_uid(std::move(uid))
    , m_makeChild(std::move(makeChild))
    , m_onSignOut(std::move(onSignOut))
    , m_security(options.security ? *options.security : Security::instance())
    , m_clock(options.clock ? *options.clock : m_security.clock())
    , m_lifecycle(options.lifecycle ? options.lifecycle : AppLifecycle::fromApplication(this))
    , m_stack(new QStackedLayout(this))
    , m_loading(new QWidget)
    , m_lastActivity(m_clock.now())
{
    setObjectName(QStringLiteral("appLock"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_loading);
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &AppLock::lifecycleChanged);
    // Every key press and pointer input anywhere in the application counts as
    // activity; the filter never consumes an event.
    qApp->installEventFilter(this);
    // Changes that arrive before start() has finished are skipped here, because its own refresh()
    // picks them up.
    connect(&m_security, &Security::changed, this, [this] {
        if (m_ready)
            refresh();
    });
    // The app was opened with a PIN that is no longer the account's.
    connect(&m_security, &Security::pinReplaced, this, [this] {
        if (m_ready && m_security.autoLock())
            lock();
    });
    start();
}

AppLock::~AppLock()
{
    qApp->removeEventFilter(this);
    m_idleTimer.reset();
}

// Runs from the constructor without being awaited. Answers are held in locals and the ready flag
// is set only after the last wait, so the loading page stays up until settings and biometrics are
// both known.
QCoro::Task<void> AppLock::start()
{
    QPointer<AppLock> self(this);
    Security &security = m_security;
    auto awaited1 = security.load(m_uid);
    co_await awaited1;
    if (!self)
        co_return;
    DeviceBiometricGate &gate = security.biometrics();
    auto awaited2 = gate.available();
    const bool available = co_await awaited2;
    if (!self)
        co_return;
    auto awaited3 = gate.label();
    const QString label = co_await awaited3;
    if (!self)
        co_return;
    m_bioAvailable = available;
    m_bioLabel = label;
    m_ready = true;
    m_locked = m_security.autoLock();
    // Time spent loading must not count as idle time.
    m_lastActivity = m_clock.now();
    m_idleTimer = m_clock.createTimer();
    m_idleTimer->setSingleShot(false);
    m_idleTimer->setCallback([this] { idleCheck(); });
    m_idleTimer->start(idleCheckMs);
    refresh();
    if (m_locked)
        tryBiometric();
}

AppLock::Shows AppLock::shows() const
{
    if (!m_ready)
        return Shows::loading;
    // A missing PIN outranks the locked flag: with no PIN there is nothing to unlock with, so
    // setup comes first even while the flag is true.
    if (!m_security.hasPin())
        return Shows::setup;
    return m_locked ? Shows::locked : Shows::child;
}

QWidget *AppLock::current() const
{
    return m_stack->currentWidget();
}

void AppLock::showPage(QWidget *page)
{
    if (m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Disabling the home view whenever another page is in front keeps keyboard input and shortcuts
    // from reaching it under the lock.
    if (m_child)
        m_child->setEnabled(page == m_child);
}

void AppLock::refresh()
{
    switch (shows()) {
    case Shows::loading:
        showPage(m_loading);
        break;
    case Shows::setup:
        if (!m_setupScreen)
            m_setupScreen = new PinSetupScreen(
                m_security, [this] { unlock(); }, false);
        showPage(m_setupScreen);
        break;
    case Shows::locked:
        // An existing screen is reused, so a settings change that calls refresh() while locked
        // does not wipe a half-typed PIN.
        if (!m_lockScreen) {
            const bool offerBio = m_security.useBiometric() && m_bioAvailable;
            const std::optional<QString> bioLabel = offerBio
                ? std::optional<QString>(m_bioLabel.isEmpty() ? l10n::texts().sinhTracHoc() : m_bioLabel)
                : std::nullopt;
            m_lockScreen = new PinLockScreen(
                m_security, [this] { unlock(); }, bioLabel, [this] { tryBiometric(); }, [this] { forgotPin(); });
        }
        showPage(m_lockScreen);
        break;
    case Shows::child:
        if (!m_child && m_makeChild)
            m_child = m_makeChild();
        if (m_child)
            showPage(m_child);
        break;
    }
    // Screens not in use go, so that the next lock starts with an empty field.
    const Shows now = shows();
    if (now != Shows::locked && m_lockScreen) {
        m_stack->removeWidget(m_lockScreen);
        // Deletion is deferred because unlock() is called from a callback of this very screen,
        // whose code is still running. Clearing the pointer at once makes the next lock build a
        // new one.
        m_lockScreen->deleteLater();
        m_lockScreen = nullptr;
    }
    if (now != Shows::setup && m_setupScreen) {
        m_stack->removeWidget(m_setupScreen);
        m_setupScreen->deleteLater();
        m_setupScreen = nullptr;
    }
}

void AppLock::unlock()
{
    // Must precede the unlocking: a fingerprint gives no key press here, so an old activity time
    // would let the next idle check lock again.
    m_lastActivity = m_clock.now();
    m_locked = false;
    refresh();
}

void AppLock::lock()
{
    closePagesAbove();
    m_locked = true;
    refresh();
}

void AppLock::closePagesAbove()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    Route *own = navigator->routeOf(this);
    const QList<Route *> routes = navigator->routes();
    // With routes A, own, B, C the first to go is index 2, so C and then B are removed. When the
    // lock has no route of its own, all but the bottom one go; the test for i above 0 spares that
    // one in any case.
    const qsizetype first = own ? routes.indexOf(own) + 1 : 1;
    for (qsizetype i = routes.size() - 1; i >= first && i > 0; --i) {
        Route *route = routes[i];
        navigator->removeRoute(route);
        // At once: nothing above the lock may stay on screen, even while it fades.
        delete route;
    }
}

void AppLock::idleCheck()
{
    // Ticks come every 15 seconds, so locking can lag the limit by up to about that much: with a
    // limit of 60 seconds, a tick at 59 seconds passes and the one at 74 locks.
    if (!m_security.hasPin() || !m_security.lockEnabled() || m_locked || m_security.idleMinutes() <= 0)
        return;
    const qint64 idle = m_clock.now().msecsSinceEpoch() - m_lastActivity.msecsSinceEpoch();
    if (idle >= m_security.idleLimitMs())
        lock();
}

void AppLock::lifecycleChanged(AppLifecycle::State state)
{
    if (!m_security.autoLock() || !m_security.lockOnLeave()) {
        // Forgetting the departure here stops an old one from locking the app once the setting is
        // turned on again.
        m_leftAt.reset();
        return;
    }
    switch (state) {
    case AppLifecycle::State::hidden:
    case AppLifecycle::State::paused:
        // Only the first departure counts: inactive at 0 seconds, suspended at 20 and resumed at
        // 35 gives 35 seconds away, not 15.
        if (!m_leftAt)
            m_leftAt = m_clock.now();
        break;
    case AppLifecycle::State::resumed: {
        const qint64 away = m_leftAt ? m_clock.now().msecsSinceEpoch() - m_leftAt->msecsSinceEpoch() : 0;
        m_leftAt.reset();
        // A return during a biometric prompt does not lock, as the prompt itself can take the
        // focus from the app.
        if (!m_bioBusy && !m_locked && m_ready && away >= Security::leaveGraceMs) {
            lock();
            tryBiometric();
        }
        break;
    }
    case AppLifecycle::State::inactive:
    case AppLifecycle::State::detached:
        break;
    }
}

// One prompt at a time: the busy flag is set before the wait and cleared after it. A failed
// attempt changes nothing else, so the PIN screen stays usable.
QCoro::Task<void> AppLock::tryBiometric()
{
    if (m_bioBusy || !m_security.useBiometric() || !m_bioAvailable)
        co_return;
    QPointer<AppLock> self(this);
    m_bioBusy = true;
    auto awaited4 = m_security.biometrics().prompt(l10n::texts().moHalvrenTavilo());
    const LocalAuth result = co_await awaited4;
    if (!self)
        co_return;
    m_bioBusy = false;
    if (result == LocalAuth::passed) {
        unlock();
    } else if (result == LocalAuth::noAgent) {
        // No prompt can appear while the application runs: the PIN alone.
        m_bioAvailable = false;
        if (auto *screen = qobject_cast<PinLockScreen *>(m_lockScreen.data()))
            screen->offerPinOnly();
    }
}

QCoro::Task<void> AppLock::forgotPin()
{
    QPointer<AppLock> self(this);
    auto awaited5 = showForgotPinDialog(m_lockScreen ? m_lockScreen.data() : this);
    const bool signOut = co_await awaited5;
    if (!signOut || !self)
        co_return;
    // Copied to the coroutine's own frame, since this widget may be gone once the PIN is cleared
    // and sign-out must still run.
    SignOut onSignOut = m_onSignOut;
    auto awaited6 = m_security.clearPin();
    co_await awaited6;
    if (onSignOut) {
        auto awaited7 = onSignOut();
        co_await awaited7;
    }
}

bool AppLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // The same input also passes through window objects, so only widgets are counted.
        if (watched->isWidgetType())
            m_lastActivity = m_clock.now();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void AppLock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only fills an empty slot; a navigator already set is kept.
    if (!appNavigator())
        setAppNavigator(Navigator::of(this));
}

} // namespace hvt
