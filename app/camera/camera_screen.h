#pragma once

// The full-window page on which a parent watches one child device's camera:
// the picture or the progress and end texts, listen, switch camera, talk-back
// with the child's speaker volume, and turning the camera off. For a child
// computer talking goes through a push-to-talk session of its own.

#include "camera/camera_controller.h"
#include "device.h"
#include "rtc/talk_session.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace hvt {
class FamilyStore;
class IconButton;
class RoundButton;
class RoundButtonRow;
class Spinner;
} // namespace hvt

namespace hvt::camera {

class CameraPicture;

class CameraScreen : public QWidget {
    Q_OBJECT
public:
    CameraScreen(rtc::SessionContext context, Device device, QWidget *parent = nullptr);
    ~CameraScreen() override;

    static bool supported(const Device &device);

    CameraController *cam() const { return m_cam; }
    rtc::TalkSession *talkSession() const { return m_talk; }
    bool talking() const { return m_talking; }
    double volume() const { return m_volume; }
    bool desktopChild() const;
    bool canTalk() const;
    QString stageText() const;
    QString reasonText() const;
    void toggleTalk();

protected:
    void changeEvent(QEvent *event) override;

private:
    void onCamChanged();
    void onTalkChanged();
    void refresh();
    void micDenied();
    QCoro::Task<void> runToggle();
    QString pkc(const QString &key) const;

    rtc::SessionContext m_context;
    FamilyStore &m_store;
    Device m_device;
    QPointer<CameraController> m_cam;
    QPointer<rtc::TalkSession> m_talk;
    bool m_talking = false;
    double m_volume = 0.7;

    QLabel *m_title = nullptr;
    CameraPicture *m_picture = nullptr;
    QWidget *m_progress = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_stage = nullptr;
    QWidget *m_endedBox = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_listeningChip = nullptr;
    QLabel *m_speakingChip = nullptr;
    QLabel *m_micDeniedChip = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_volumeRow = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_volumeValue = nullptr;
    QLabel *m_volumeCaption = nullptr;
    RoundButtonRow *m_buttons = nullptr;
    RoundButton *m_switch = nullptr;
    RoundButton *m_listen = nullptr;
    RoundButton *m_talkButton = nullptr;
    RoundButton *m_end = nullptr;
};

} // namespace hvt::camera
