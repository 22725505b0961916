/*
 * Turns touch events into gesture lists with a small state machine. take() unpacks an event
 * through fingersOf() and hands it to touch(), which updates the map of fingers that are down and
 * compares its size before and after to choose a path: first finger, last lift, changed count or
 * plain move. The centre and spread saved by rebase() are what the slop tests measure against.
 * Events must arrive in time order, and reset() brings the state back to idle once no finger is
 * left or the touch is cancelled.
 */
#include "kit/touch_gestures.h"

#include <QLineF>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace hvt {

namespace {

TouchGestures::Gesture touchGesture(TouchGestures::Kind kind, QPointF focal, int fingers)
{
    TouchGestures::Gesture g;
    g.kind = kind;
    g.focal = focal;
    g.fingers = fingers;
    return g;
}

} // namespace

QList<TouchGestures::Finger> TouchGestures::fingersOf(const QTouchEvent &event)
{
    QList<Finger> out;
    for (const QEventPoint &point : event.points())
        out.append(Finger { point.id(), point.position(), point.state() != QEventPoint::Released });
    return out;
}

// Accepting comes before the device test, so a touchpad event is consumed too while the finger map
// stays untouched.
QList<TouchGestures::Gesture> TouchGestures::take(QTouchEvent &event)
{
    event.accept();
    if (!event.pointingDevice() || event.pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen)
        return {};
    if (event.type() == QEvent::TouchCancel)
        return cancel();
    return touch(fingersOf(event), qint64(event.timestamp()));
}

bool TouchGestures::isTouch(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

bool TouchGestures::madeFromTouch(const QMouseEvent &event)
{
    return event.pointingDevice() && event.pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

QPointF TouchGestures::focal() const
{
    QPointF sum;
    for (const QPointF &p : m_down)
        sum += p;
    return m_down.isEmpty() ? sum : sum / m_down.size();
}

// The mean distance of the fingers from the centre, not the distance between them: two fingers 100
// apart have a span of 50, and a single finger has 0.
qreal TouchGestures::span(QPointF centre) const
{
    qreal sum = 0;
    for (const QPointF &p : m_down)
        sum += QLineF(centre, p).length();
    return m_down.isEmpty() ? 0 : sum / m_down.size();
}

void TouchGestures::rebase(QPointF centre)
{
    m_initialFocal = centre;
    m_initialSpan = span(centre);
    m_lastFocal = centre;
}

void TouchGestures::trackVelocity(QPointF centre, qint64 timeMs)
{
    // At least 1 ms, so two events with the same timestamp do not divide by zero. A centre that
    // moved 12 pixels in 16 ms gives 750 pixels per second.
    const qint64 dt = std::max<qint64>(1, timeMs - m_lastTime);
    m_velocityX = (centre.x() - m_lastFocal.x()) * 1000.0 / qreal(dt);
    m_lastTime = timeMs;
}

void TouchGestures::reset()
{
    m_state = State::idle;
    m_down.clear();
    m_primary = -1;
    m_tapCandidate = false;
    m_velocityX = 0;
}

QList<TouchGestures::Gesture> TouchGestures::touch(const QList<Finger> &fingers, qint64 timeMs)
{
    QList<Gesture> out;
    const int before = int(m_down.size());
    for (const Finger &f : fingers) {
        if (f.down)
            m_down.insert(f.id, f.position);
        else
            m_down.remove(f.id);
        // Runs for a lifted finger as well, so the tap test below sees where the finger left.
        if (f.id == m_primary)
            m_primaryLast = f.position;
    }
    const int after = int(m_down.size());
    if (before == 0) {
        if (after == 0 && m_state == State::idle)
            return out;
        // The first finger down: it may become a tap or a long press.
        m_state = State::possible;
        m_primary = m_down.firstKey();
        for (const Finger &f : fingers)
            if (f.down) {
                // The first finger listed as down becomes the primary one, whatever its id; the
                // tap and long-press positions follow it.
                m_primary = f.id;
                break;
            }
        m_primaryDown = m_primaryLast = m_down.value(m_primary);
        m_tapCandidate = after == 1;
        m_lastTime = timeMs;
        m_velocityX = 0;
        rebase(focal());
        return out;
    }
    // Once lost, the tap does not come back if the finger returns. Between the two slops, at 25
    // pixels say, a finger is neither a tap nor a drag.
    if (m_tapCandidate && QLineF(m_primaryDown, m_primaryLast).length() > tapSlop)
        m_tapCandidate = false;
    if (after == 0) {
        if (m_state == State::possible && m_tapCandidate)
            out.append(touchGesture(Kind::tap, m_primaryLast, 1));
        if (m_state == State::dragging) {
            Gesture end = touchGesture(Kind::end, m_lastFocal, 0);
            // A lift does not update m_lastTime, so this measures the pause since the last tracked
            // move.
            end.velocityX = timeMs - m_lastTime > flingPauseMs ? 0 : m_velocityX;
            out.append(end);
        }
        reset();
        return out;
    }
    const QPointF centre = focal();
    if (after != before) {
        // Another finger is no tap; a drag starts again from where the fingers are.
        if (after > before)
            m_tapCandidate = false;
        if (m_state == State::dragging) {
            Gesture end = touchGesture(Kind::end, m_lastFocal, before);
            end.velocityX = m_velocityX;
            out.append(end);
            out.append(touchGesture(Kind::start, centre, after));
        }
        // The centre jumps when the count changes. Rebasing keeps that jump out of the next delta,
        // the slop tests and the velocity.
        rebase(centre);
        m_lastTime = timeMs;
        m_velocityX = 0;
        return out;
    }
    const qreal spread = span(centre);
    if (m_state == State::possible
        && (std::abs(spread - m_initialSpan) > scaleSlop || QLineF(centre, m_initialFocal).length() > panSlop)) {
        m_state = State::dragging;
        m_tapCandidate = false;
        // The drag counts from here: the slop it took to start is not part of it.
        m_initialFocal = centre;
        // With the spread at 75 here, the update sent in this same event has scale 1, and a later
        // spread of 150 gives scale 2.
        m_initialSpan = spread;
        out.append(touchGesture(Kind::start, centre, after));
    }
    if (m_state == State::dragging) {
        Gesture update = touchGesture(Kind::update, centre, after);
        update.delta = centre - m_lastFocal;
        update.scale = m_initialSpan > 0 ? spread / m_initialSpan : 1;
        out.append(update);
    }
    // Must run before m_lastFocal moves on, or the distance it measures would be zero.
    trackVelocity(centre, timeMs);
    m_lastFocal = centre;
    return out;
}

QList<TouchGestures::Gesture> TouchGestures::cancel()
{
    QList<Gesture> out;
    if (m_state == State::dragging)
        out.append(touchGesture(Kind::end, m_lastFocal, 0));
    reset();
    return out;
}

QList<TouchGestures::Gesture> TouchGestures::longPressDue()
{
    if (!pressPending() || m_down.size() != 1)
        return {};
    // From this state touch() reports nothing more until all fingers are up, so a long press turns
    // into neither a drag nor a tap.
    m_state = State::longPressed;
    m_tapCandidate = false;
    return { touchGesture(Kind::longPress, m_primaryDown, 1) };
}

} // namespace hvt
