#pragma once

// The family's operations beyond the family document: policy changes and
// request answers, members and sharing, history and chat, smart TVs, device
// management and family groups. Each answers with believable behaviour on the
// demo family, and every request it handles is noted with its query so that
// tests can check what was sent.

#include "json_support.h"
#include "router.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <map>

namespace hvt::fake {

class FamilyArea;
class GroupCallArea;
class LiveChannel;
struct DemoDevice;

class OperationsArea : public QObject {
    Q_OBJECT
public:
    // The demo user's account id, as the members list and the groups know it.
    static constexpr const char *demoUid = "uid-demo";

    OperationsArea(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);
    ~OperationsArea() override;

    void registerRoutes(Router &router);

    struct Seen {
        QByteArray method;
        QString path; // percent-encoded, without the query
        QString query; // percent-encoded, as sent
        QByteArray body;
    };
    // The requests this area answered, oldest first.
    const QList<Seen> &seen() const { return m_seen; }
    void clearSeen() { m_seen.clear(); }

    // Demo data, open to tests.
    Json &members() { return m_members; }
    Json &sentInvites() { return m_sentInvites; }
    Json &smartTvs() { return m_tvs; }
    Json &groups(const QString &familyId);
    Json &chat(const QString &deviceId);
    // Sessions the stand-in ran with a device, newest first, before the demo ones.
    Json &remoteLog(const QString &deviceId);
    Json &groupChat(const QString &groupId);
    // Screenshots of a device as {"id", "takenAt"} objects, in place of the
    // made-up ones (which need the device's screenshots switched on).
    Json &screenshots(const QString &deviceId);
    // Made-up screenshots (ops_shots.cpp): with 0 the devices that take them
    // have one every capture interval through the day, with gaps; a number
    // spreads that many over each whole day instead (benchmarks).
    int demoShotsPerDay = 0;
    // Where group calls run (the stand-in's group-call area).
    GroupCallArea *groupCalls = nullptr;
    // The size of the pictures the stand-in draws.
    QSize shotSize { 1920, 1080 };
    // The screenshots of a device: id and time (UTC), oldest first.
    QList<std::pair<qint64, QDateTime>> shotsOf(const DemoDevice &device);
    // Says "shots" on the live channel whenever a device's next made-up shot is due.
    void startShotFeed();
    // Images drawn so far (each id once while it stays in the cache).
    int shotsDrawn() const { return m_shotsDrawn; }
    bool smartThingsConfigured = true;
    // A new device of the child joins the family this long after a pairing
    // code was made, as if the child had typed it; negative: never.
    int pairingCompletesAfterMs = 4000;
    // The run command's family business: an invitation to the demo user, one
    // the owner sent, and an invite code (demoJoinCode) into another family.
    void seedInvitations();
    static constexpr const char *demoJoinCode = "HOAF2345";
    bool groupsEditable = true;
    // The next own-family group lists fail with 500 (a service having a moment).
    int failOwnGroupLists = 0;

private:
    using Body = std::function<QHttpServerResponse(const Request &)>;
    void route(Router &router, const QByteArray &method, const QString &pattern, Body handler);
    DemoDevice *deviceOf(const Request &request);
    QDateTime now() const;
    QString nextCode(int digits);
    qint64 nextId() { return ++m_lastId; }
    void replyAsChild(const QString &deviceId);
    int m_childReplies = 0;

    void registerRequestRoutes(Router &router);
    void registerMemberRoutes(Router &router);
    void registerDeviceRoutes(Router &router);
    void registerCommandRoutes(Router &router);
    void registerHistoryRoutes(Router &router);
    void registerShotRoutes(Router &router);
    QByteArray shotImage(const DemoDevice &device, qint64 id, const QDateTime &at);
    void registerTvRoutes(Router &router);
    void registerGroupRoutes(Router &router);
    Json groupParents(const QStringList &uids) const;
    void registerGroupCallRoutes(Router &router);
    void seedDemo();
    void completePairing(const QString &childName, const Json &policy);
    // The family an invitation or a join code leads into, added as shared.
    void joinFamilyOf(const Json &invitation);

    FamilyArea &m_family;
    LiveChannel &m_live;
    QList<Seen> m_seen;
    Json m_members = Json::array();
    Json m_sentInvites = Json::array();
    Json m_tvs = Json::array();
    std::map<QString, Json> m_groups; // by family id ("" for the demo family)
    std::map<QString, Json> m_chats; // by device id
    std::map<QString, Json> m_remoteLogs; // by device id
    std::map<QString, Json> m_groupChats; // by group id
    std::map<QString, QString> m_joinCodes; // invitation code to invitation id
    TextSet m_shotsDeleted; // device ids
    std::map<QString, Json> m_shots; // by device id, when a test set them
    std::map<qint64, QByteArray> m_shotImages; // drawn pictures, a few kept
    QList<qint64> m_shotImageOrder; // oldest drawn first
    int m_shotsDrawn = 0;
    QTimer *m_shotFeed = nullptr;
    QHash<QString, qint64> m_lastFedShot; // device id to its newest shot said on the live channel
    qint64 m_lastId = 1000;
    quint32 m_codeSeed = 424242;
};

} // namespace hvt::fake
