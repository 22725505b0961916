/*
 * Asks a device for its position and waits until a fresh one shows up in the store.
 * Locator::locateNow() sends the request, then awaits a FreshPositionWait, which ends on a new
 * enough position, on a timeout or when the store is destroyed. Its busy state blocks a second
 * request and reaches the buttons through busyChanged, where it starts and stops the spinner.
 */
#include "location/locating.h"

#include "location/location_icons.h"
#include "location/location_texts.h"

#include "kit/buttons.h"
#include "kit/error_boundary.h"
#include "kit/snack_bar.h"
#include "kit/theme.h"
#include "net/family_store.h"

#include <QPainter>
#include <QTimer>

namespace hvt {

// Held by shared pointer, with weak references in the callbacks, so a signal or timer that fires
// after the wait is gone finds nothing to act on. A strong reference in the timer's callback would
// keep the state alive through its own timer.
struct FreshPositionWait::State {
    std::optional<bool> result;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection changed;
    QMetaObject::Connection destroyed;
    std::unique_ptr<Timer> timer;

    void finish(bool fresh)
    {
        // The first ending wins; later ones change nothing.
        if (result)
            return;
        result = fresh;
        QObject::disconnect(changed);
        QObject::disconnect(destroyed);
        timer.reset();
        // The waiter is resumed from the event loop, not inside the store's signal or the timer's
        // callback. It is still empty if the end comes before the wait is awaited; await_ready()
        // then sees the result and the coroutine does not suspend.
        if (auto handle = std::exchange(waiter, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
    }
};

bool FreshPositionWait::isFresh(const FamilyStore &store, const QString &deviceId, const Instant &threshold)
{
    const LocationRef latest = store.locations().value(deviceId);
    // The comparison is strict: a position that ends exactly at the threshold is not fresh.
    return latest && latest->until > threshold;
}

FreshPositionWait::FreshPositionWait(FamilyStore &store, QString deviceId, Instant threshold, qint64 timeoutMs)
    : m_state(std::make_shared<State>())
{
    // The position may already be there, in which case no signal need follow, so this is checked
    // before connecting anything.
    if (isFresh(store, deviceId, threshold)) {
        m_state->result = true;
        return;
    }
    std::weak_ptr<State> weak = m_state;
    FamilyStore *source = &store;
    m_state->changed = QObject::connect(source, &FamilyStore::changed, source, [weak, source, deviceId, threshold] {
        if (auto s = weak.lock(); s && isFresh(*source, deviceId, threshold))
            s->finish(true);
    });
    m_state->destroyed = QObject::connect(source, &QObject::destroyed, source, [weak] {
        if (auto s = weak.lock())
            s->finish(false);
    });
    m_state->timer = store.clock().singleShot(timeoutMs, [weak] {
        if (auto s = weak.lock())
            s->finish(false);
    });
}

bool FreshPositionWait::await_ready() const noexcept
{
    return m_state->result.has_value();
}

void FreshPositionWait::await_suspend(std::coroutine_handle<> handle)
{
    m_state->waiter = handle;
}

bool FreshPositionWait::await_resume() const noexcept
{
    return m_state->result.value_or(false);
}

LocateButton::LocateButton(QWidget *parent)
    : QPushButton(parent)
    , m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("locateButton"));
    setProperty("hvtRole", QStringLiteral("filled"));
    setCursor(Qt::PointingHandCursor);
    setButtonIcon(this, LocationIcon::myLocation);
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // A step of 24 degrees every 40 ms makes a full turn in 15 steps, or 600 ms.
        m_angle = (m_angle + 24) % 360;
        update();
    });
    retranslate();
}

void LocateButton::retranslate()
{
    setText(lk(m_busy ? QStringLiteral("locating") : QStringLiteral("locate")));
}

void LocateButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    // While busy the icon's place holds the spinner.
    setButtonIcon(this, busy ? Glyph() : Glyph(LocationIcon::myLocation));
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    retranslate();
}

void LocateButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void LocateButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    const int iconSide = iconSize().width();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int total = iconSide + 4 + textWidth;
    // Finds where the icon sits when icon, gap and text are centred together. With a width of 200,
    // an icon of 20 and a text of 96, the total is 120 and left is 40; right to left it becomes
    // 200 - 40 - 20 = 140.
    int left = (width() - total) / 2;
    if (layoutDirection() == Qt::RightToLeft)
        left = width() - left - iconSide;
    const QRectF box(left + 2, (height() - iconSide) / 2.0 + 2, iconSide - 4, iconSide - 4);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negative start makes the
    // spinner turn clockwise. The span of 270 degrees leaves a quarter open.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

Locator::Locator(FamilyStore &store, QWidget *view)
    : QObject(view)
    , m_store(store)
    , m_view(view)
{
}

void Locator::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

LocateButton *Locator::makeButton(std::function<Device()> device)
{
    auto *button = new LocateButton;
    // A button made during a request has missed the signal, so it takes the present state first.
    button->setBusy(m_busy);
    connect(this, &Locator::busyChanged, button, &LocateButton::setBusy);
    connect(button, &QPushButton::clicked, this, [this, device = std::move(device)] { locateNow(device()); });
    return button;
}

QCoro::Task<LocateOutcome> Locator::locateNow(Device device)
{
    if (m_busy)
        co_return LocateOutcome::busy;
    // Set before the first suspension, so a second click while the request is under way returns
    // busy.
    setBusy(true);
    QPointer<Locator> self(this);
    QPointer<FamilyStore> store(&m_store);
    LocateOutcome outcome = LocateOutcome::failed;
    try {
        auto request = m_store.deviceOps().locate(device);
        const LocateResult result = co_await std::move(request);
        // Either object may have been destroyed during the request, and the wait below needs the
        // store.
        if (!self || !store)
            co_return LocateOutcome::failed;
        // The threshold lies slackMs before the request's time, so a position slightly older than
        // that still counts as fresh.
        FreshPositionWait wait(*store, device.id, result.requestedAt.addMSecs(-slackMs), waitMs);
        const bool fresh = co_await wait;
        outcome = fresh ? LocateOutcome::fresh : LocateOutcome::waiting;
    } catch (...) {
        noteFailure(std::current_exception());
        outcome = LocateOutcome::failed;
    }
    // Without the locator there are no members left to use, so the snack bar and the busy state
    // are skipped.
    if (!self)
        co_return outcome;
    if (m_view && outcome != LocateOutcome::fresh)
        showSnackBar(m_view, lk(outcome == LocateOutcome::waiting ? QStringLiteral("waiting") : QStringLiteral("failed")));
    setBusy(false);
    co_return outcome;
}

} // namespace hvt
