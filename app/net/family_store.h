#pragma once

// Everything the signed-in parent sees of the family, and the gateway to the
// server: the store loads the family document, keeps the live channel open and
// applies its messages. On every change of its fields it says what changed
// (`updated`: the area and, where one device's, the device) and then
// `changed`; it forwards the messages that one feature consumes on its event
// streams, which deliver on a later turn of the loop, after the change
// notification. Views follow it through a ChangeCoalescer.
//
// The operations of each area (devices, rules and requests, members, history,
// smart TVs) are services the store makes in its constructor and destroys with
// itself, reached through typed accessors (`store.policyOps().savePolicy(…)`);
// they write its records through StoreAccess. Its REST client stays inside:
// every request goes through request(), which throws Cancelled when the store
// was destroyed while the request was in flight, so no operation touches a
// store that is gone and no caller takes the missing answer for a success.

#include "clock.h"
#include "device.h"
#include "errors.h"
#include "json_support.h"
#include "live_events.h"
#include "net/device_location.h"
#include "net/device_ops.h"
#include "net/event_stream.h"
#include "net/family_document.h"
#include "net/family_records.h"
#include "net/freed_memory.h"
#include "net/history_ops.h"
#include "net/live_connection.h"
#include "net/live_sender.h"
#include "net/member_ops.h"
#include "net/policy_ops.h"
#include "net/store_change.h"
#include "net/tv_ops.h"
#include "usage_day.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace hvt {

class Api;
class GroupStore;

// A store the family store owns and disposes with itself (the group store).
class OwnedStore {
public:
    virtual ~OwnedStore() = default;
    virtual void dispose() = 0;
};

class FamilyStore : public QObject, private LiveConnection::Host {
    Q_OBJECT
public:
    // The requests are read again on demand at most this often.
    static constexpr qint64 requestsRereadMs = 10'000;

    explicit FamilyStore(Api &api, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~FamilyStore() override;

    // --- state -------------------------------------------------------------
    Clock &clock() const { return m_clock; }
    MemberRole role() const { return m_role; }
    const Perms &perms() const { return m_perms; }
    const std::optional<QString> &familyId() const { return m_familyId; }
    const QList<SharedFamily> &shared() const { return m_shared; }
    const QList<Device> &devices() const { return m_devices; }
    const QList<PendingRequest> &pendingRequests() const { return m_pendingRequests; }
    const QList<FamilyInvitation> &invitations() const { return m_invitations; }
    int membersVersion() const { return m_membersVersion; }
    const QList<FamilyInvitation> &sentInvites() const { return m_sentInvites; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The last load's failure itself, for a view to say it in the catalogue's
    // words (loadError() is its own text, for the log); null after a good load.
    std::exception_ptr loadFailure() const { return m_loadFailure; }
    const QHash<QString, int> &unreadChats() const { return m_unreadChats; }
    void markChatRead(const QString &deviceId);
    const std::optional<QString> &openChatDeviceId() const { return m_openChatDeviceId; }
    // Set by the device chat screen while it is shown; its messages do not count as unread.
    void setOpenChatDeviceId(std::optional<QString> deviceId) { m_openChatDeviceId = std::move(deviceId); }
    // The latest position of each device; a new report is a new object.
    const QHash<QString, LocationRef> &locations() const { return m_locations; }
    const std::optional<QString> &mapTiles() const { return m_mapTiles; }
    SmartThingsLink smartThings() const { return m_smartThings; }
    bool smartThingsReady() const { return m_smartThingsReady; }
    const QHash<QString, QString> &sessionFamilies() const { return m_sessionFamilies; }
    // Unexpired pairing codes by child name, kept for the add-device screen.
    QHash<QString, PairingCode> &pairingCodes() { return m_pairingCodes; }
    const TextSet &removedIds() const { return m_removedIds; }
    const QList<SharedFamily> &sharedListed() const { return m_sharedListed; }

    // The live channel's state, for the views that show it and for tests.
    const LiveConnection &live() const { return *m_live; }
    // Offline from the moment the main socket was lost or could not be opened
    // until a new one is ready: the views then show the family as last known.
    bool offline() const { return m_live->offline(); }
    const std::optional<Instant> &offlineSince() const { return m_live->offlineSince(); }
    // Reconnects at once instead of waiting out the backoff ("Retry now", the
    // window coming back, a wake from sleep). Does nothing while online.
    void retryNow() { m_live->retryNow(); }
    // Listeners of `changed` or `updated`; none after disposal, and then the channel stops reconnecting.
    bool hasListeners() const;
    bool isDisposed() const { return m_disposed; }

    // --- event streams --------------------------------------------------------
    EventStream<Json> &remoteEvents() { return m_remoteEvents; } // "rc", "rcLog"
    EventStream<ChatMessage> &chatEvents() { return m_chatEvents; } // "chat"
    EventStream<Json> &groupEvents() { return m_groupEvents; } // "gchat", "groups", "gcall"
    EventStream<Json> &dialEvents() { return m_dialEvents; } // "dial"
    EventStream<QString> &shotEvents() { return m_shotEvents; } // "shots": a device id

    // The family-groups store, made on first use and disposed with this store.
    GroupStore &groups();

    // --- operations, by area ------------------------------------------------------
    // Each area's REST operations live in a service the store makes with itself
    // and destroys with itself; they change the store's records through it.
    DeviceOps &deviceOps() { return m_deviceOps; }
    HistoryOps &historyOps() { return m_historyOps; }
    MemberOps &memberOps() { return m_memberOps; }
    PolicyOps &policyOps() { return m_policyOps; }
    TvOps &tvOps() { return m_tvOps; }

    // --- load and queries -------------------------------------------------------
    // Fetches and applies the family document, then brings the live channel up.
    // Never fails (but for Cancelled): a failure's message goes to loadError().
    // A large family is read off the UI thread.
    QCoro::Task<void> load();
    // Reads the children's requests again from the family document, for the
    // views that show them as they open: the service may drop a request
    // without a live message. One read at a time, none within
    // requestsRereadMs of the last; never fails, a failure keeps the list.
    QCoro::Task<void> rereadRequests();
    // The invitations addressed to the user; a failure leaves them as they were.
    QCoro::Task<void> loadInvitations();

    std::optional<Device> selected() const;
    // The device with this id, or null; valid until the store changes. Found
    // through an index, so that a status report costs the same for five
    // devices or two thousand.
    const Device *device(const QString &id) const;
    void select(std::optional<QString> id);
    bool isShared(const Device &device) const;
    QList<Device> ownDevices() const;
    QList<Device> devicesOf(const QString &childName) const;
    bool canEdit() const;
    bool canEditDevice(const Device &device) const;
    bool has(const Device &device, const QString &key) const;
    bool can(const Device &device, const QString &key) const;

    // --- the marks of the policy operations (policyOps()) ---------------------------
    // A device with a policy save in flight shows its new policy as pending; so
    // does one whose change waits for its rules to be read first.
    bool isSaving(const QString &deviceId) const
    {
        return m_saving.contains(deviceId) || m_readingRules.contains(deviceId);
    }
    // Whether the device's record came with its rules. A change of rules never
    // read is made only after the family was read again (policyOps()).
    bool policyRead(const QString &deviceId) const { return !m_unreadPolicies.contains(deviceId); }
    // Rules never read are being read: a family read is on its way or about
    // to start. A page of such rules waits for them meanwhile and, once no
    // read is on its way, says that they have not arrived.
    bool rulesArriving(const QString &deviceId) const;
    // Reads the family at once for the rules never read (a page's Retry);
    // offline, the channel is tried again, which reads the family first. A
    // read already on its way serves instead.
    void readRulesNow();
    // A save of the device's rules ran into its time limit or lost its answer:
    // the server may hold the new rules or the old ones. The rules shown are
    // the last the server confirmed; the mark goes when the server's copy
    // comes (a live "device" message, a family read while the live channel
    // is up, a save it accepts).
    bool policyUnconfirmed(const QString &deviceId) const { return m_unconfirmedPolicies.contains(deviceId); }
    // A request whose answer is in flight cannot be answered again meanwhile.
    bool isAnswering(const QString &requestId) const { return m_answering.contains(requestId); }

    // After joining, leaving or accepting a family: closes the channel, shows
    // the loading state and loads again.
    QCoro::Task<void> reset();
    // Releases sockets, timers and the group store and drops every listener.
    // A second call does nothing.
    void dispose();

    // --- live channel -----------------------------------------------------------
    // Called whenever the application is resumed: revives a main socket that has
    // been silent too long, otherwise reloads.
    QCoro::Task<void> refreshOnResume() { return m_live->refreshOnResume(); }
    // What the app sends on the live channel.
    LiveSender &sender() { return *m_sender; }

    // One received live text, applied at once; `familyId` for a shared
    // family's socket. Read into a typed event (decodeLiveEvent), which throws
    // on a malformed message or one larger than the service limits allow (the
    // socket's listener reports and drops it). A "device" record that lacks a
    // part reads it as its default, but a device the store holds keeps its
    // status and rules when the record leaves them out.
    void onLive(const QString &text, const std::optional<QString> &familyId = std::nullopt);

Q_SIGNALS:
    // What one change touched; `changed` follows at once.
    void updated(const hvt::StoreChange &change);
    void changed();

private:
    friend class StoreAccess; // what the services and the group store may do to the store

    // The reply of one REST call. Throws Cancelled when the store went away
    // while the call was in flight.
    QCoro::Task<Json> request(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
        std::optional<QList<std::pair<QString, QString>>> query = std::nullopt);
    void notify(const StoreChange &change);
    // How a load ended: its failure, none after a good read.
    struct LoadEnd {
        std::exception_ptr failure;
    };
    // load() that gives its failure instead of keeping it only.
    QCoro::Task<LoadEnd> loadFamily();
    QCoro::Task<FamilyDocument> readDocument(Json document);
    // Takes what was read, then throws the read's failure, if any. `current`:
    // the document was asked for while the live channel was up, so it holds
    // every change the server made before it (a save whose outcome was not
    // known, say) and the channel brings the later ones.
    void applyFamilyDocument(FamilyDocument document, bool current);
    void applySmartThings(const Json *value);
    // Whether a device record from the server carried its rules; one that
    // came without them outside a family read has them read (wantRules).
    void notePolicyRead(const QString &deviceId, bool carried);
    // The reads of rules never read (rules_reads.cpp). A device that came
    // without its rules has the family read soon, one read for a burst of
    // such devices; a read that does not bring them is tried again a few
    // times, further apart, and after that only when a page asks or the
    // channel comes back (its reconnect reads the family).
    void wantRules();
    void familyReadStarted();
    void familyReadEnded(quint64 serial);
    void retryRulesLater();
    void startRulesRead();
    void startLoad();
    void startLoadInvitations();

    // What the live channel asks of the store. A large text is read on the
    // thread pool; the texts after it wait for it, so each is applied in the
    // order it came.
    void liveText(const QString &text, const std::optional<QString> &familyId) override;
    QCoro::Task<void> applyQueuedLive();
    // A live text read into its event; with `records`, a device's status or
    // record is read too, and what was read leaves the event (so that the
    // thread reading a large text frees it). Touches nothing of the store.
    struct LiveRead {
        LiveEvent event;
        std::optional<DeviceStatus> status; // of a "status" event
        std::optional<Device> device; // of a "device" event
        std::exception_ptr deviceFailure; // its record could not be read
    };
    static LiveRead readLive(const QString &text, bool records);
    static LiveRead asHeadSaid(LiveRead read, const std::optional<QString> &statusOf);
    void freeElsewhereOnceShown(DeviceStatus status);
    // Applies what `read` gives; a malformed message is dropped and logged.
    void applyLive(const std::function<LiveRead()> &read, const std::optional<QString> &familyId);
    void applyEvent(LiveRead &read, const std::optional<QString> &familyId);
    QCoro::Task<void> reload() override;
    bool followed() const override { return hasListeners(); }
    bool sharesFamily(const QString &familyId) const override { return sharedFamily(familyId); }
    void liveChanged(ChangeAreas areas) override { notify(StoreChange::family(areas)); }

    // Live messages.
    void onRemoved(const live_event::Removed &event);
    void onDevice(const live_event::Device &event, const std::optional<QString> &familyId, LiveRead &read);
    void onStatus(const live_event::Status &event, std::optional<DeviceStatus> read);
    void onChat(const live_event::Chat &event);
    void onRemote(live_event::Remote &event, const std::optional<QString> &familyId);
    // Adds the device or replaces the one with its id; `areas` say what a
    // replacement changed.
    void replaceDevice(Device device, ChangeAreas areas = ChangeArea::device);
    const SharedFamily *sharedFamily(const QString &familyId) const;
    // The device's place in m_devices, or -1.
    qsizetype deviceIndex(const QString &id) const;

    Api &m_api;
    Clock &m_clock;
    FreedMemory m_freedMemory; // given back after large reads

    MemberRole m_role = MemberRole::owner;
    Perms m_perms;
    std::optional<QString> m_familyId;
    QList<SharedFamily> m_shared;
    QList<Device> m_devices;
    // Where each id was in m_devices when the index was last made; checked on
    // every use, and made again when a device is not where it says.
    mutable QHash<QString, qsizetype> m_deviceIndex;
    QList<PendingRequest> m_pendingRequests;
    QList<FamilyInvitation> m_invitations;
    int m_membersVersion = 0;
    QList<FamilyInvitation> m_sentInvites;
    std::optional<QString> m_selectedId;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    std::exception_ptr m_loadFailure;
    EventStream<Json> m_remoteEvents;
    EventStream<ChatMessage> m_chatEvents;
    EventStream<Json> m_groupEvents;
    EventStream<Json> m_dialEvents;
    EventStream<QString> m_shotEvents;
    std::unique_ptr<OwnedStore> m_groups; // a GroupStore, made by groups()
    QHash<QString, int> m_unreadChats;
    std::optional<QString> m_openChatDeviceId;
    QHash<QString, LocationRef> m_locations;
    std::optional<QString> m_mapTiles;
    SmartThingsLink m_smartThings;
    bool m_smartThingsReady = false;
    QHash<QString, QString> m_sessionFamilies;
    QHash<QString, PairingCode> m_pairingCodes;
    TextSet m_removedIds;
    QList<SharedFamily> m_sharedListed;
    TextSet m_answering; // requests whose answer is in flight
    TextSet m_unreadPolicies; // devices whose record came without its rules
    TextSet m_unconfirmedPolicies; // devices whose last save's outcome is not known
    struct QueuedLive {
        QString text;
        std::optional<QString> familyId;
        // By its head, the status of this device with its installed apps: a
        // newer one drops it unread, and it must read as that.
        std::optional<QString> statusOf;
    };
    std::deque<QueuedLive> m_liveQueue; // behind a large text being read
    bool m_liveReading = false;
    bool m_rereadingRequests = false;
    std::optional<Instant> m_requestsReadAt;
    QList<PendingRequest> m_requestsArrived; // live, while a re-read is in flight

    std::unique_ptr<LiveConnection> m_live;
    std::unique_ptr<LiveRouter> m_sender;
    bool m_disposed = false;
    // Devices with a policy save in flight: how many, and the server's copy to put back.
    QHash<QString, int> m_saving;
    QHash<QString, Policy> m_serverPolicies;
    QHash<QString, int> m_readingRules; // changes waiting for the family read their rules need
    quint64 m_familyReads = 0; // family reads started
    int m_familyReadsInFlight = 0;
    bool m_rulesWanted = false; // a device came without its rules after read m_rulesWantedAfter began
    quint64 m_rulesWantedAfter = 0;
    int m_rulesRetries = 0; // reads in a row that did not bring them
    std::unique_ptr<Timer> m_rulesSoon; // the short wait that gathers a burst
    std::unique_ptr<Timer> m_rulesRetry;

    DeviceOps m_deviceOps;
    HistoryOps m_historyOps;
    MemberOps m_memberOps;
    PolicyOps m_policyOps;
    TvOps m_tvOps;
};

} // namespace hvt
