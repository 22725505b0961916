#pragma once

// The full-window page of one call with a child device: the child's video or
// an avatar with the call's status, the own preview, the call clock, a row of
// round controls, and "Call again" once a call has ended. It owns one
// CallController per attempt.

#include "call/call_controller.h"
#include "device.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace hvt {
class FamilyStore;
class IconButton;
class RoundButton;
class RoundButtonRow;
class VideoFill;
} // namespace hvt

namespace hvt::call {

class CallScreen : public QWidget {
    Q_OBJECT
public:
    CallScreen(rtc::SessionContext context, Device device, bool video, bool answering = false,
        std::optional<QString> answerId = std::nullopt, QWidget *parent = nullptr);
    ~CallScreen() override;

    CallController *call() const { return m_call; }
    bool speaker() const { return m_speaker; }
    QString status() const;
    QString clockText() const;
    QString displayName() const;
    bool showsRemoteVideo() const;
    bool showsPreview() const;
    void callAgain();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void startCall();
    void refresh();
    void relayout();
    void closePage();
    QString tc(const QString &key) const;

    rtc::SessionContext m_context;
    Device m_device;
    bool m_video;
    bool m_answering;
    std::optional<QString> m_answerId;
    QPointer<CallController> m_call;
    bool m_speaker;

    QTimer *m_tick = nullptr;
    QWidget *m_bar = nullptr;
    IconButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    VideoFill *m_remote = nullptr;
    VideoFill *m_preview = nullptr;
    QLabel *m_clockLabel = nullptr;
    QLabel *m_banner = nullptr;
    QWidget *m_center = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_again = nullptr;
    RoundButtonRow *m_controls = nullptr;
    RoundButton *m_micButton = nullptr;
    RoundButton *m_camButton = nullptr;
    RoundButton *m_flipButton = nullptr;
    RoundButton *m_speakerButton = nullptr;
    RoundButton *m_endButton = nullptr;
};

} // namespace hvt::call
