#pragma once

// Policy changes and the answers to children's requests. Each change shows the
// new policy at once as pending (the store's isSaving) and puts back the
// server's copy when the request fails; a device that the server changed
// meanwhile keeps the server's newer copy. A save whose outcome is not known
// (its time ran out, its answer was lost) marks the device (the store's
// policyUnconfirmed) and has the family read again once the live channel is
// up. A device whose rules the store never read from the server (its record
// came without them, the store's policyRead) shows the default rules: a
// change of it first reads the family again and is made on the rules that
// came, or fails with RulesNotArrived when none did; nothing is built on the
// defaults. Owned by the family store (`FamilyStore::policyOps()`).

#include "device.h"
#include "errors.h"
#include "net/family_records.h"
#include "net/request_grants.h"
#include "net/store_access.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
#include <optional>

namespace hvt {

// A change of a device's rules, made on the rules it is given.
using PolicyEdit = std::function<Policy(const Policy &)>;

class PolicyOps {
public:
    explicit PolicyOps(StoreAccess store)
        : m_store(store)
    {
    }

    // `policy` is `device.policy` changed. The change is made again
    // (Policy::rebased) on the rules the store holds when they are others: on
    // rules never read, on those the family read brings.
    QCoro::Task<void> savePolicy(Device device, Policy policy);
    // `edit` applied to the device's rules as the server holds them (read
    // with the family first when they never were), then saved.
    QCoro::Task<void> changePolicy(Device device, PolicyEdit edit);
    QCoro::Task<void> grantMinutes(Device device, int minutes);
    QCoro::Task<void> grantInternet(Device device, int minutes);
    // Every device of the child in one family (none: the user's own) that the
    // member may lock; a same-named child of another family is left alone.
    QCoro::Task<void> lockChild(QString childName, bool lock, std::optional<QString> familyId = std::nullopt);
    QCoro::Task<void> lockUntil(Device device, std::optional<Instant> until);
    QCoro::Task<void> endPause(Device device);
    QCoro::Task<void> blockApp(Device device, RunningApp app);
    // Grants locally, then tells the server. A request being answered cannot be
    // answered again meanwhile (the call does nothing; the store's
    // isAnswering). Until the server has taken an answer, the time granted
    // here follows the parent's last answer: the same amount again grants
    // nothing more, another amount replaces it, a decline takes it back; the
    // result says what became of it (kept: it could no longer be taken back).
    // After an answer whose outcome was not known, the server saying it has no
    // such request any more (404) means that answer arrived: the same answer
    // sent again (every approval granted here is sent alike) counts as done.
    // For another answer, or when the earlier one was not ours, the family is
    // read again (what the service now holds shows) and RequestAnswered
    // reaches the caller; an approval after an answer that may have closed
    // the request without a grant of ours grants nothing here and lets the
    // server grant it, if the request is still open.
    QCoro::Task<EarlierGrant> answer(PendingRequest request, bool approve, std::optional<int> minutes = std::nullopt);

private:
    // An answer as the server is sent it.
    struct Answer {
        bool approve = false;
        int minutes = 0; // 0 for an approval granted here
        bool operator==(const Answer &) const = default;
    };
    // Time granted here for a request whose answer the server has not taken.
    struct LocalGrant {
        QString deviceId;
        RequestGrant grant;
    };
    // A change of such a grant whose outcome is not known: what it sent, and
    // the grant it would leave (none: taken back).
    struct UnsureGrant {
        QString deviceId;
        Policy sent;
        std::optional<RequestGrant> grant;
    };

    QCoro::Task<EarlierGrant> answerNow(PendingRequest request, bool approve, int minutes);
    // Brings the time granted here for the request to this answer.
    QCoro::Task<EarlierGrant> grantFor(PendingRequest request, bool approve, int minutes);
    // Replaces the request's earlier grant (if any) by `minutes` (none: takes
    // it back) in one save; false when the earlier one could not be taken back.
    QCoro::Task<bool> regrant(QString requestId, Device device, bool internet, std::optional<RequestGrant> earlier,
        std::optional<int> minutes);
    // Takes the outcome of an unconfirmed change of the request's grant from
    // the rules the store now holds.
    void settleUnsureGrant(const QString &requestId);
    // An earlier answer of ours may have closed the request without a grant of ours.
    bool serverDecides(const QString &requestId) const;
    // Drops what is kept for requests no longer pending, and for `requestId`.
    void forget(const QString &requestId);

    // The device with its rules as the server holds them: read with the
    // family first when the store never read them. Throws the read's failure,
    // or RulesNotArrived when the family came without them.
    QCoro::Task<Device> withRules(Device device);
    // Saves rules read from the server (or made from them).
    QCoro::Task<void> send(Device device, Policy policy);
    // A save of the device's policy ended: the server's copy is shown again on failure.
    void endSave(const QString &deviceId, quint64 serial, const std::optional<Policy> &accepted);

    StoreAccess m_store;
    quint64 m_saveSerial = 0;
    QHash<QString, quint64> m_acceptedSerial; // the latest save the server took, per device
    QHash<QString, LocalGrant> m_localGrants;
    QHash<QString, UnsureGrant> m_unsureGrants;
    QHash<QString, QList<Answer>> m_unsureAnswers; // sent without knowing whether the server took them
};

} // namespace hvt
