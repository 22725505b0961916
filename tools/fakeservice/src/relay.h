#pragma once

// The session relay on the live channel: a parent's "rc" start for a device
// gets "started" with a session id and an empty ICE server list (the stand-in
// keeps every session on 127.0.0.1), then "ready" once the child joined; the
// two sides' "signal" messages are passed on, and "end" from either side ends
// the session. The child side of every session is a real webrtcbin peer
// (ChildPeer) that serves a "files" channel from the device's files.

#include "json_support.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace hvt::fake {

class ChildFiles;
class DemoFiles;
class FamilyArea;
class LiveChannel;
class RemoteChild;

class RelayArea : public QObject {
    Q_OBJECT
public:
    RelayArea(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);
    ~RelayArea() override;

    // The files a device offers; without a source of its own a device offers
    // the demo files (written on first use; `largeMiB` sizes the big ones).
    void setFiles(const QString &deviceId, std::shared_ptr<ChildFiles> files);
    void setDemoLargeMiB(int mib) { m_demoLargeMiB = mib; }
    QString demoRoot();

    // Tests: a start for the device is answered with this error code instead.
    void refuse(const QString &deviceId, int code) { m_refusals[deviceId] = code; }
    // Tests: starts get "started" but the child never joins ("ready" never comes).
    void setChildJoins(bool joins) { m_childJoins = joins; }
    void setReadyDelayMs(int ms) { m_readyDelayMs = ms; }
    // Ends a session from the child's side.
    void endFromChild(const QString &sid, const QString &reason = QStringLiteral("device"));
    // The child's device goes in the middle of a session (its power or its
    // network gone): it says nothing more, its peer stops answering, and the
    // service reports the device offline, as it does when a device's socket
    // drops. The session is closed on the service's side without an end.
    void dropChild(const QString &sid);
    // The child's peer stops answering while its device stays online (a
    // network path that broke between the two): only the link can tell.
    void vanishChild(const QString &sid);

    // The remote-control child of a session, once the parent's channels opened.
    RemoteChild *remoteChild(const QString &sid) const;
    // Where an ended session's history entry goes (the devices' session
    // history); every ended session is also announced as "rcLog".
    void setLogSink(std::function<void(const QString &deviceId, Json entry)> sink) { m_logSink = std::move(sink); }

    int sessionCount() const { return int(m_sessions.size()); }
    QStringList sessionIds() const;

Q_SIGNALS:
    void sessionStarted(const QString &sid);
    void sessionEnded(const QString &sid);
    void remoteChildReady(const QString &sid);
    // A data channel the parent opened reached the child, with the
    // subprotocol it was opened with.
    void childChannelOpened(const QString &sid, const QString &label, const QString &protocol);

private:
    struct Session;

    void onText(const QString &text, const QString &family);
    void start(const Json &message, const std::optional<QString> &family);
    void signal(Session &session, const Json &data);
    void push(const Session &session, Json message);
    void close(const QString &sid);
    void logSession(const Session &session);
    std::shared_ptr<ChildFiles> filesOf(const QString &deviceId);

    FamilyArea &m_family;
    LiveChannel &m_live;
    std::map<QString, std::unique_ptr<Session>> m_sessions;
    QHash<QString, std::shared_ptr<ChildFiles>> m_files;
    QHash<QString, int> m_refusals;
    std::unique_ptr<DemoFiles> m_demo;
    int m_demoLargeMiB = 0;
    bool m_childJoins = true;
    int m_readyDelayMs = 20;
    quint64 m_nextSid = 0;
    std::function<void(const QString &deviceId, Json entry)> m_logSink;
};

} // namespace hvt::fake
