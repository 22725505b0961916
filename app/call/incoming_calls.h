#pragma once

// Calls a child device places to the parent ("dial" on the live channel): a
// full-window page in front of whatever is shown, ringing until the parent
// answers (with or without video) or declines, the child gives up, or a
// minute passes. The home screen keeps one IncomingCalls for its session.

#include "rtc/session_context.h"

#include "clock.h"
#include "device.h"
#include "json_support.h"
#include "net/event_stream.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hvt {
class FamilyStore;
class Navigator;
} // namespace hvt

namespace hvt::call {

class IncomingCalls : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 StaleDialMs = 60'000;
    static constexpr int DeviceWaitTries = 20;
    static constexpr qint64 DeviceWaitMs = 500;

    using NavigatorGetter = std::function<Navigator *()>;
    IncomingCalls(rtc::SessionContext context, NavigatorGetter navigator, QObject *parent = nullptr);
    ~IncomingCalls() override;

    void start();
    void dispose();
    // A tapped call notification: waits for its device to be known (at most
    // 20 times half a second), then goes the way of a live dial.
    QCoro::Task<void> show(Json data);
    const std::optional<QString> &shownId() const { return m_shownId; }

    void onDial(const Json &dial);

private:
    rtc::SessionContext m_context;
    NavigatorGetter m_navigator;
    Subscription m_events;
    std::optional<QString> m_shownId;
};

class IncomingCallScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 CloseAfterMs = 60'000;

    IncomingCallScreen(rtc::SessionContext context, Device device, QString id, bool video, QWidget *parent = nullptr);
    ~IncomingCallScreen() override;

    const QString &dialId() const { return m_id; }
    bool isVideo() const { return m_video; }
    bool isDone() const { return m_done; }
    void decline();
    void answer(bool video);

private:
    void closePage();

    rtc::SessionContext m_context;
    Device m_device;
    QString m_id;
    bool m_video;
    bool m_done = false;
    Subscription m_events;
    std::unique_ptr<Timer> m_timer;
};

} // namespace hvt::call
