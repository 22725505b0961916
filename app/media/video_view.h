#pragma once

// Shows a VideoFrames source: the newest frame scaled to fit, centred, with the
// remaining area dark. The view reports the video's own size as it changes.

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace hvt::media {

class VideoFrames;

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    void setSource(VideoFrames *frames);
    VideoFrames *source() const { return m_source; }
    // The size of the video itself (not of the view); empty before the first frame.
    QSize videoSize() const;
    // Where the frame is drawn inside the view.
    QRect frameRect() const;

Q_SIGNALS:
    void videoSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<VideoFrames> m_source;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_sizeConnection;
};

} // namespace hvt::media
