#pragma once

// "Locate now", shared by the dashboard card and the location page: asks the
// device for a fresh position, then waits up to 90 seconds for the store to
// hold one, and says so when none came. The position itself reaches the
// screens through the store; this only decides which message to show.

#include "device.h"
#include "instant.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>

namespace hvt {

class FamilyStore;

// Waits until the store's latest position of the device reports the device at
// its spot after `threshold`: a device that has not moved answers with its old
// arrival time and a new "until", so the end of the stay is what is compared.
// Gives true then, false when `timeoutMs` passed or the store went away; the
// awaiting coroutine resumes on a later turn of the loop.
class FreshPositionWait {
public:
    FreshPositionWait(FamilyStore &store, QString deviceId, Instant threshold, qint64 timeoutMs);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept;

    static bool isFresh(const FamilyStore &store, const QString &deviceId, const Instant &threshold);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

enum class LocateOutcome { fresh, waiting, failed, busy };

// The filled "Locate now" button; a small spinner and "Finding location…" while busy.
class LocateButton : public QPushButton {
    Q_OBJECT
public:
    explicit LocateButton(QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    bool m_busy = false;
    int m_angle = 0;
    QTimer *m_spin;
};

// The flow of one view; one locate at a time.
class Locator : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 waitMs = 90'000;
    static constexpr qint64 slackMs = 60'000;

    Locator(FamilyStore &store, QWidget *view);

    bool isBusy() const { return m_busy; }
    // A button that locates the device `device()` gives at the time of the press.
    LocateButton *makeButton(std::function<Device()> device);
    QCoro::Task<LocateOutcome> locateNow(Device device);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    FamilyStore &m_store;
    QPointer<QWidget> m_view;
    bool m_busy = false;
};

} // namespace hvt
