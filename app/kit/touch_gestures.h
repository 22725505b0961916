#pragma once

// The fingers on a touch screen turned into the gestures the views act on: a
// tap, a long press, and a drag or pinch (one gesture with a focal point, the
// centre of the fingers, and a scale, their spread against the start). A
// finger that wanders past the tap slop is no tap; a drag starts once the
// centre moved past the pan slop or the spread changed past the scale slop;
// a finger added or lifted during a drag ends it and starts a new one from
// where the fingers are. Time comes with each event, so the recogniser holds
// no timer: a view that wants long presses calls longPressDue() when its own
// timer of longPressMs fires.

#include <QList>
#include <QMap>
#include <QPointF>

class QEvent;
class QMouseEvent;
class QTouchEvent;

namespace hvt {

class TouchGestures {
public:
    static constexpr qreal tapSlop = 18;
    static constexpr qreal panSlop = 36;
    static constexpr qreal scaleSlop = 18;
    static constexpr int longPressMs = 500;
    // A pause this long before the fingers leave is no fling.
    static constexpr qint64 flingPauseMs = 80;

    struct Finger {
        int id = 0;
        QPointF position;
        bool down = true; // false: lifted at `position` in this event
    };

    enum class Kind { tap, longPress, start, update, end };
    struct Gesture {
        Kind kind = Kind::tap;
        // tap: where the finger left; long press: where it went down; start and
        // update: the centre of the fingers.
        QPointF focal;
        QPointF delta; // update: the centre's move since the previous event
        qreal scale = 1; // update: the fingers' spread against the start
        int fingers = 0;
        qreal velocityX = 0; // end: of the centre, in pixels per second
    };

    // One touch event: every finger it names, down or lifted, at `timeMs`.
    QList<Gesture> touch(const QList<Finger> &fingers, qint64 timeMs);
    // The platform took the touch away: a drag ends, nothing else is reported.
    QList<Gesture> cancel();
    // The long-press time has passed since the first finger went down.
    QList<Gesture> longPressDue();

    bool active() const { return !m_down.isEmpty(); }
    // A single finger that may still become a tap or a long press.
    bool pressPending() const { return m_state == State::possible && m_tapCandidate; }

    // The touch points of an event (positions in the receiving widget).
    static QList<Finger> fingersOf(const QTouchEvent &event);
    // One touch event of a view: a touch screen's fingers go to the recogniser;
    // a touchpad's give nothing (its wheel and pinch events count instead).
    // Either way the event is taken, so no mouse events are made from it.
    QList<Gesture> take(QTouchEvent &event);

    static bool isTouch(const QEvent &event);
    // A mouse event the platform made from a finger: the gestures answer it.
    static bool madeFromTouch(const QMouseEvent &event);

private:
    enum class State { idle, possible, dragging, longPressed };

    QPointF focal() const;
    qreal span(QPointF centre) const;
    void rebase(QPointF centre);
    void trackVelocity(QPointF centre, qint64 timeMs);
    void reset();

    State m_state = State::idle;
    QMap<int, QPointF> m_down;
    int m_primary = -1;
    QPointF m_primaryDown;
    QPointF m_primaryLast;
    bool m_tapCandidate = false;
    QPointF m_initialFocal;
    qreal m_initialSpan = 0;
    QPointF m_lastFocal;
    qint64 m_lastTime = 0;
    qreal m_velocityX = 0;
};

} // namespace hvt
