#pragma once

// Decoded remote video as images. A GStreamer sink thread hands each frame to
// a tap; the UI loop takes only the newest one (older frames it had no time to
// show are dropped, never queued), so a slow view never builds a backlog.

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

namespace hvt::media {

// The thread-safe half that the sink thread writes into.
class FrameTap;

class VideoFrames : public QObject {
    Q_OBJECT
public:
    explicit VideoFrames(QObject *parent = nullptr);
    // Takes over a tap a sink thread may already be writing into.
    VideoFrames(std::shared_ptr<FrameTap> tap, QObject *parent);
    ~VideoFrames() override;

    const QImage &frame() const { return m_frame; }
    QSize size() const { return m_frame.size(); }
    // Frames decoded so far, shown or not.
    quint64 framesDecoded() const;

    std::shared_ptr<FrameTap> tap() const { return m_tap; }
    // For tests and still pictures: shows an image as the newest frame.
    void present(const QImage &image);

Q_SIGNALS:
    void frameReady();
    void sizeChanged(QSize size);

private:
    friend class FrameTap;
    void takeNewest();

    std::shared_ptr<FrameTap> m_tap;
    QImage m_frame;
};

class FrameTap {
public:
    FrameTap();
    // Any thread: keeps the frame as the newest and wakes the UI loop once.
    void push(QImage frame);
    quint64 count() const;

private:
    friend class VideoFrames;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace hvt::media
