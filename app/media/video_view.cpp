/*
 * Paints the current image of a VideoFrames source, which it reads again at each paint and never
 * copies into a member. setSource() ties the source's signals to repaints and to the view's own
 * size signal.
 */
#include "media/video_view.h"

#include "media/video_frames.h"

#include <QPainter>

namespace hvt::media {

VideoView::VideoView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::setSource(VideoFrames *frames)
{
    disconnect(m_frameConnection);
    disconnect(m_sizeConnection);
    m_source = frames;
    if (frames) {
        m_frameConnection = connect(frames, &VideoFrames::frameReady, this, qOverload<>(&QWidget::update));
        m_sizeConnection = connect(frames, &VideoFrames::sizeChanged, this, &VideoView::videoSizeChanged);
        // A source that already has a frame signals its size again only when it changes, so the
        // present size is reported here.
        if (!frames->size().isEmpty())
            Q_EMIT videoSizeChanged(frames->size());
    }
    update();
}

QSize VideoView::videoSize() const
{
    return m_source ? m_source->size() : QSize();
}

QRect VideoView::frameRect() const
{
    const QSize video = videoSize();
    if (video.isEmpty())
        return {};
    const QSize fitted = video.scaled(size(), Qt::KeepAspectRatio);
    // A 1920x1080 video in an 800x600 view is fitted to 800x450 and placed at (0, 75).
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_source || m_source->frame().isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(frameRect(), m_source->frame());
}

} // namespace hvt::media
