#pragma once

// Group calls as the stand-in runs them: admission (at most six people), the
// call's own socket /v1/gcall/ws that relays signalling between participants,
// and scripted participants: demo children whose webrtcbin peers answer the
// parent's offers with a test picture. A demo child rings the family group now
// and then, with the other demo children already in the call.

#include "json_support.h"

#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hvt::fake {

class ChildPeer;
class FamilyArea;
class Router;

class GroupCallArea : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPeople = 6;

    GroupCallArea(Router &router, FamilyArea &family, QObject *parent = nullptr);
    ~GroupCallArea() override;

    // The start and join replies (callId, peer, group, ice, token, joined):
    // none from join when the call is over; "full" when it has six people.
    struct Reply {
        std::optional<Json> body;
        bool full = false;
    };
    Reply start(const QString &groupId, bool video, const QString &name);
    Reply join(const QString &groupId, const QString &callId, const QString &name);
    std::optional<QString> callOf(const QString &groupId) const;

    // A demo child starts a call of the group with the named scripted
    // participants in it and rings the family; gives the call's id.
    QString ringFromDemo(const QString &groupId, const QString &by, const QStringList &scripted, bool video = true);
    // Rings from the demo every `intervalMs` while no call runs (0 stops).
    void startDemoRings(int intervalMs, QString groupId);

    // For tests.
    int participants(const QString &callId) const;
    int socketsOpen() const;
    // Frames each scripted participant received ("op" values), oldest first.
    QStringList relayed() const { return m_relayed; }

private:
    struct Participant;
    struct Call;
    Call *call(const QString &callId);
    Participant *participant(Call &call, const QString &peer);
    QString admit(Call &call, const QString &name, Json &reply);
    void accept(std::unique_ptr<QWebSocket> socket);
    void onText(const QString &callId, const QString &peer, const QString &text);
    void remove(const QString &callId, const QString &peer);
    void sendTo(Participant &p, const Json &frame);
    void broadcast(Call &call, const QString &except, const Json &frame);
    void toScripted(Call &call, Participant &target, const QString &from, const Json &data);
    // Demo children join a call the parent started, and offer to everyone in it.
    void joinDemoChildren(const QString &callId);
    void offerFrom(Call &call, Participant &newcomer, Participant &target);
    void endIfEmpty(const QString &callId);

    Router &m_router;
    FamilyArea &m_family;
    std::map<QString, std::unique_ptr<Call>> m_calls; // by call id
    std::map<QString, std::pair<QString, QString>> m_tokens; // token to call id and peer
    QStringList m_relayed;
    QTimer m_demoRings;
    QString m_demoGroup;
    qint64 m_lastId = 0;
};

} // namespace hvt::fake
