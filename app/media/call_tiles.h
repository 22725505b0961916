#pragma once

// Pieces of the call pages: the video cropped to fill its area (optionally
// mirrored, with rounded corners), the round avatar with a name's initial,
// and a participant's tile (the video, or the initial until a picture comes,
// with the name and a muted microphone along its bottom edge).

#include <QPointer>
#include <QWidget>

namespace hvt::media {
class VideoFrames;
}

namespace hvt {

// The first character of a display name in capitals, "?" for none.
QString avatarInitial(const QString &name);

class VideoFill : public QWidget {
    Q_OBJECT
public:
    explicit VideoFill(QWidget *parent = nullptr);
    void setSource(media::VideoFrames *frames);
    media::VideoFrames *source() const { return m_source; }
    void setMirrored(bool mirrored);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<media::VideoFrames> m_source;
    QMetaObject::Connection m_frames;
    bool m_mirrored = false;
    int m_radius = 0;
};

class CallAvatar : public QWidget {
    Q_OBJECT
public:
    CallAvatar(int radius, QWidget *parent = nullptr);
    void setName(const QString &name);
    QString initial() const { return m_initial; }
    QSize sizeHint() const override { return { 2 * m_radius, 2 * m_radius }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    QString m_initial = QStringLiteral("?");
};

// One participant of a group call.
class CallTile : public QWidget {
    Q_OBJECT
public:
    explicit CallTile(QWidget *parent = nullptr);
    // `video` none, or without a picture yet: the name's initial.
    void show(const QString &name, bool mic, media::VideoFrames *video, bool mirrored);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<media::VideoFrames> m_video;
    QMetaObject::Connection m_frames;
    QString m_name;
    bool m_mic = true;
    bool m_mirrored = false;
};

} // namespace hvt
