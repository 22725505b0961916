#pragma once

// Family groups: the groups the user sees (the own family's, then the joined
// groups of each shared family), every REST call of the groups feature, and
// the live group messages turned into a message stream, unread counts, the
// running calls and a stream of call notices. Made by the family store on
// first use, disposed and destroyed with it; its requests go through the
// family store's, so one that outlives both ends with Cancelled.

#include "instant.h"
#include "json_support.h"
#include "net/event_stream.h"
#include "net/family_store.h"
#include "net/live_socket.h"
#include "net/store_access.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <optional>

namespace hvt {

struct GroupMessage {
    qint64 id = 0;
    QString groupId;
    bool fromChild = false;
    std::optional<QString> uid;
    QString by;
    QString text;
    Instant at; // local

    // `now` stands in for an absent or unparsable "at". Fails on a missing id
    // and on a value of the wrong kind.
    static GroupMessage fromJson(const Json &object, const Instant &now);
};

struct GroupParent {
    QString name;
    QString uid;
    bool operator==(const GroupParent &) const = default;
};

struct GroupChild {
    QString child;
    QStringList devices;
    bool operator==(const GroupChild &) const = default;
};

struct GroupPendingDevice {
    QString child;
    QString id;
    QString name;
    bool operator==(const GroupPendingDevice &) const = default;
};

struct FamilyGroup {
    QString id;
    std::optional<QString> familyId; // set for a group of a shared family
    QString name;
    QList<GroupParent> parents;
    QList<GroupChild> children;
    QList<GroupPendingDevice> pending;
    bool joined = true;
    bool canEdit = false;
    std::optional<GroupMessage> last;

    static FamilyGroup fromJson(const Json &object, std::optional<QString> familyId, bool canEdit, const Instant &now);
    QString memberLine() const;
    QStringList deviceIds() const;
};

struct GroupCandidateDevice {
    QString child;
    QString id;
    QString name;
    QString platform;
    bool operator==(const GroupCandidateDevice &) const = default;
};

struct GroupCandidates {
    QList<GroupParent> parents;
    QList<GroupCandidateDevice> devices;

    static GroupCandidates fromJson(const Json &object);
};

// The group running a call, as last rung.
struct ActiveGroupCall {
    QString by;
    QString callId;
    bool video = true;
    bool operator==(const ActiveGroupCall &) const = default;
};

class GroupStore final : public QObject, public OwnedStore {
    Q_OBJECT
public:
    // Made by the family store, whose requests it sends through `store`.
    explicit GroupStore(StoreAccess store);
    ~GroupStore() override;

    const QList<FamilyGroup> &groups() const { return m_groups; }
    const std::optional<GroupCandidates> &candidates() const { return m_candidates; }
    bool canEdit() const { return m_canEdit; }
    const std::optional<QString> &me() const { return m_me; }
    const std::optional<QString> &error() const { return m_error; }
    bool loaded() const { return m_loaded; }
    const QHash<QString, int> &unread() const { return m_unread; }
    const std::optional<QString> &openGroupId() const { return m_openGroupId; }
    // Set while a group's chat is shown; its messages do not count as unread.
    void setOpenGroupId(std::optional<QString> id) { m_openGroupId = std::move(id); }
    const QHash<QString, ActiveGroupCall> &activeCalls() const { return m_activeCalls; }

    EventStream<GroupMessage> &messages() { return m_messages; }
    EventStream<Json> &callEvents() { return m_callEvents; }

    // Never fails: a failure of the own family's request becomes error().
    // Only the newest of overlapping loads is applied.
    QCoro::Task<void> load();
    // The created group as listed after the reload; none when the reply or the
    // list does not have it.
    QCoro::Task<std::optional<FamilyGroup>> create(QString name, QStringList parents, QStringList devices);
    QCoro::Task<void> update(FamilyGroup group, std::optional<QString> name = std::nullopt,
        std::optional<QStringList> parents = std::nullopt, std::optional<QStringList> devices = std::nullopt,
        std::optional<QStringList> declined = std::nullopt);
    // From the request to the end of the reload that follows it (or its
    // failure): another change built on the group as listed now would undo it.
    bool isUpdating(const QString &groupId) const { return m_updating.contains(groupId); }
    QCoro::Task<void> remove(FamilyGroup group);
    QCoro::Task<QList<GroupMessage>> history(FamilyGroup group);
    QCoro::Task<GroupMessage> send(FamilyGroup group, QString text);
    QCoro::Task<Json> startCall(FamilyGroup group, bool video);
    QCoro::Task<Json> joinCall(FamilyGroup group, QString callId);
    // Never fails.
    QCoro::Task<void> declineCall(FamilyGroup group, QString callId);

    // A socket to the group-call address for a call's token (ws or wss after
    // the server's scheme), opened at once through the REST client's connector.
    LiveSocketPtr connectCallSocket(const QString &token) const;

    std::optional<FamilyGroup> byId(const QString &id) const;
    void markRead(const QString &id);
    int unreadTotal() const;

    void dispose() override;
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void onEvent(const Json &message);
    void onChatMessage(const Json &message);
    void onCall(const Json &message);
    // The query naming a shared family's group (a Query of the REST client).
    std::optional<QList<std::pair<QString, QString>>> familyQuery(const FamilyGroup &group) const;
    QString groupPath(const FamilyGroup &group, const QString &tail = {}) const;
    void startLoad();

    FamilyStore &m_family;
    StoreAccess m_access;
    QList<FamilyGroup> m_groups;
    std::optional<GroupCandidates> m_candidates;
    bool m_canEdit = false;
    std::optional<QString> m_me;
    std::optional<QString> m_error;
    bool m_loaded = false;
    QHash<QString, int> m_unread;
    std::optional<QString> m_openGroupId;
    QHash<QString, ActiveGroupCall> m_activeCalls;
    EventStream<GroupMessage> m_messages;
    EventStream<Json> m_callEvents;
    Subscription m_subscription;
    QHash<QString, int> m_updating; // group id to its updates in flight
    quint64 m_loadSerial = 0;
    bool m_disposed = false;
};

} // namespace hvt
