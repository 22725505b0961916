#pragma once

#include "json_support.h"
#include "router.h"

#include <optional>

namespace hvt::fake {

class LiveChannel;

// What tests use to steer the stand-in service.
class Control {
public:
    Control(Router &router, LiveChannel &live);

    // Live channel: push a message, cut or silence sockets, refuse new ones.
    // `family`: none for the owner's own family, a family id, or "*" for all.
    void pushLive(const Json &message, const std::optional<QString> &family = std::nullopt);
    void pushLiveText(const QString &text, const std::optional<QString> &family = std::nullopt);
    void dropSockets(const std::optional<QString> &family = QStringLiteral("*"));
    void silenceSockets(bool silent);
    void refuseSockets(bool refuse);
    int openSockets(const std::optional<QString> &family = QStringLiteral("*")) const;
    int acceptedSockets(const std::optional<QString> &family = QStringLiteral("*")) const;
    QStringList liveReceived(const std::optional<QString> &family = QStringLiteral("*")) const;

    // REST: a chosen answer in front of a path, and the requests as received.
    void answer(const QString &path, int status, const QByteArray &body = {}, const QByteArray &method = {},
        int times = -1, const QList<std::pair<QByteArray, QByteArray>> &headers = {});
    void clearAnswers();
    // A path's requests left unanswered until released (Router::hold).
    void hold(const QString &path, const QByteArray &method = {});
    void release(const QString &path, int status = 200, const QByteArray &body = {});
    int held(const QString &path) const;
    // The next `times` requests to `path` are carried out and their answer lost (Router::dropAnswers).
    void dropAnswers(const QString &path, const QByteArray &method = {}, int times = 1);
    void releaseNewest(const QString &path, int status = 200, const QByteArray &body = {});
    const std::vector<RecordedRequest> &requests() const;
    // The bodies received for `method` and `path` (percent-encoded), oldest first.
    QList<QByteArray> bodies(const QByteArray &method, const QString &path) const;
    void clearRequests();

    void setToken(const QString &token);
    const QString &token() const;

private:
    Router &m_router;
    LiveChannel &m_live;
};

} // namespace hvt::fake
