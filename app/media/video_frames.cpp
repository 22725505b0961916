/*
 * Carries images from whichever thread calls push() to the UI loop through a single slot guarded
 * by a mutex. A push overwrites the slot and posts a wake-up unless one is already pending;
 * takeNewest() empties the slot and emits the signals.
 */
#include "media/video_frames.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <optional>

namespace hvt::media {

struct FrameTap::State {
    QPointer<VideoFrames> owner; // read on the UI loop only
    QMutex lock;
    std::optional<QImage> newest;
    bool wakePending = false;
    std::atomic<quint64> count { 0 };
};

FrameTap::FrameTap()
    : m_state(std::make_shared<State>())
{
}

void FrameTap::push(QImage frame)
{
    ++m_state->count;
    {
        QMutexLocker locker(&m_state->lock);
        m_state->newest = std::move(frame);
        if (m_state->wakePending)
            return;
        // Set under the same lock as the image: three pushes before the UI loop runs post one
        // wake-up, which finds the third image.
        m_state->wakePending = true;
    }
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    // The lambda holds the state itself, so it stays valid after the tap is gone, and owner reads
    // null once the VideoFrames is destroyed.
    QMetaObject::invokeMethod(
        app,
        [state = m_state] {
            if (state->owner)
                state->owner->takeNewest();
        },
        Qt::QueuedConnection);
}

quint64 FrameTap::count() const
{
    return m_state->count;
}

VideoFrames::VideoFrames(QObject *parent)
    : VideoFrames(std::make_shared<FrameTap>(), parent)
{
}

VideoFrames::VideoFrames(std::shared_ptr<FrameTap> tap, QObject *parent)
    : QObject(parent)
    , m_tap(std::move(tap))
{
    m_tap->m_state->owner = this;
    // Frames that came before this object took the tap over.
    QMetaObject::invokeMethod(this, &VideoFrames::takeNewest, Qt::QueuedConnection);
}

VideoFrames::~VideoFrames() = default;

quint64 VideoFrames::framesDecoded() const
{
    return m_tap->count();
}

void VideoFrames::present(const QImage &image)
{
    m_tap->push(image);
}

void VideoFrames::takeNewest()
{
    std::optional<QImage> next;
    {
        QMutexLocker locker(&m_tap->m_state->lock);
        next = std::exchange(m_tap->m_state->newest, std::nullopt);
        m_tap->m_state->wakePending = false;
    }
    if (!next)
        return;
    const QSize before = m_frame.size();
    m_frame = std::move(*next);
    // m_frame is already replaced here, so a slot that calls size() gets the new value.
    if (m_frame.size() != before)
        Q_EMIT sizeChanged(m_frame.size());
    Q_EMIT frameReady();
}

} // namespace hvt::media
