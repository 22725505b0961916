#pragma once

// Pieces of the call pages: the video cropped to fill its area (optionally
// mirrored, with rounded corners), and the round avatar with the child's
// initial.

#include <QPointer>
#include <QWidget>

namespace hvt::media {
class VideoFrames;
}

namespace hvt::call {

class CallVideoFill : public QWidget {
    Q_OBJECT
public:
    explicit CallVideoFill(QWidget *parent = nullptr);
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

// The first character of a display name in capitals, "?" for none.
QString avatarInitial(const QString &name);
// The device's child name, or its name when the child name is empty.
QString childDisplayName(const QString &childName, const QString &deviceName);

} // namespace hvt::call
