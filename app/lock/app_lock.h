#pragma once

// Stands between a signed-in session and its home view: loads the parent's
// lock settings, then shows the first-PIN screen (no PIN yet), the lock screen
// (locked) or the home view. It locks when the app has been idle for the
// chosen time and when it comes back after being away for 30 seconds or more.
//
// The home view is made once, on the first unlock, and kept while locked
// (hidden and disabled), so the store's live channel keeps running under the
// lock; the session disposes the store when it ends. Locking closes
// every page and dialog above the lock's own page.

#include "clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace hvt {

class Security;

// The application's foreground state as the lock needs it.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { resumed, inactive, hidden, paused, detached };
    using QObject::QObject;

    // Follows the application's state: active is resumed; inactive (another
    // application's window is in front), hidden and suspended count as left.
    static AppLifecycle *fromApplication(QObject *parent);

Q_SIGNALS:
    void stateChanged(hvt::AppLifecycle::State state);
};

class AppLock : public QWidget {
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget *()>;
    using SignOut = std::function<QCoro::Task<void>()>;

    static constexpr qint64 idleCheckMs = 15 * 1000;

    struct Options {
        Security *security = nullptr; // Security::instance() when none
        Clock *clock = nullptr; // the security's clock when none
        AppLifecycle *lifecycle = nullptr; // the application's when none
    };

    AppLock(QString uid, ChildFactory makeChild, SignOut onSignOut, Options options, QWidget *parent = nullptr);
    AppLock(QString uid, ChildFactory makeChild, SignOut onSignOut, QWidget *parent = nullptr);
    ~AppLock() override;

    enum class Shows { loading, setup, locked, child };
    Shows shows() const;
    bool isReady() const { return m_ready; }
    bool isLocked() const { return m_locked; }
    // The home view once made (it stays while locked).
    QWidget *child() const { return m_child; }
    QWidget *current() const;
    const Instant &lastActivity() const { return m_lastActivity; }

    // Locks now, as the idle check or a return after being away does.
    void lock();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> start();
    void refresh();
    void unlock();
    void idleCheck();
    void lifecycleChanged(AppLifecycle::State state);
    void closePagesAbove();
    QCoro::Task<void> tryBiometric();
    QCoro::Task<void> forgotPin();
    void showPage(QWidget *page);

    QString m_uid;
    ChildFactory m_makeChild;
    SignOut m_onSignOut;
    Security &m_security;
    Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;

    QStackedLayout *m_stack;
    QWidget *m_loading;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_lockScreen;
    QPointer<QWidget> m_setupScreen;

    bool m_locked = true;
    bool m_ready = false;
    bool m_bioBusy = false;
    bool m_bioAvailable = false;
    QString m_bioLabel;
    Instant m_lastActivity;
    std::optional<Instant> m_leftAt;
    std::unique_ptr<Timer> m_idleTimer;
    bool m_started = false;
};

} // namespace hvt
