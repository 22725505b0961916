#pragma once

#include "json_support.h"

#include <QObject>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <vector>

namespace hvt::fake {

class Router;

// The family live channel, /v1/family/ws: one socket per parent and family
// ("family" in the query for a shared family), the ID token in the query,
// "ping" answered with "pong". Tests push messages, drop or silence sockets,
// and refuse new ones through it.
class LiveChannel : public QObject {
    Q_OBJECT
public:
    explicit LiveChannel(Router &router, QObject *parent = nullptr);
    ~LiveChannel() override;

    // Sends the message on every open socket of the family (none: the owner's own).
    void push(const Json &message, const std::optional<QString> &family = std::nullopt);
    void pushText(const QString &text, const std::optional<QString> &family = std::nullopt);
    // A status report: sockets that announced "installedSig" get it without the
    // installed-app list when the list is unchanged (`listChanged` false).
    void pushStatus(const QString &deviceId, const Json &status, bool listChanged,
        const std::optional<QString> &family = std::nullopt);

    // Open sockets of the family; all of them when `family` is "*".
    int openSockets(const std::optional<QString> &family = std::nullopt) const;
    // Sockets ever accepted for the family.
    int acceptedCount(const std::optional<QString> &family = std::nullopt) const;

    // Cuts the family's sockets without a closing handshake (all with "*").
    void drop(const std::optional<QString> &family = std::nullopt);
    // Keeps sockets open but sends nothing on them, "pong" included.
    void setSilent(bool silent) { m_silent = silent; }
    // Closes every new socket at once, as a service that is down would.
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // Texts received from parents on the family's sockets, oldest first.
    QStringList received(const std::optional<QString> &family = std::nullopt) const;
    void clearReceived();

Q_SIGNALS:
    // `family` is empty for the owner's own family.
    void socketOpened(const QString &family);
    void socketClosed(const QString &family);
    void textReceived(const QString &text, const QString &family);

private:
    struct Peer {
        std::unique_ptr<QWebSocket> socket;
        std::optional<QString> family;
        bool installedSig = false;
    };

    void accept(std::unique_ptr<QWebSocket> socket);
    void onText(QWebSocket *socket, const QString &text);
    void onClosed(QWebSocket *socket);
    static bool sameFamily(const std::optional<QString> &filter, const std::optional<QString> &family);

    Router &m_router;
    std::vector<std::unique_ptr<Peer>> m_peers;
    std::vector<std::pair<std::optional<QString>, QString>> m_received;
    std::vector<std::optional<QString>> m_accepted;
    bool m_silent = false;
    bool m_refusing = false;
};

} // namespace hvt::fake
