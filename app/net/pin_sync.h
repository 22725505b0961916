#pragma once

// The server's copy of the parent's PIN record (/v1/me/pin). The app lock
// keeps the PIN in step with it through the PinSync interface; the session's
// server link makes the real one on its REST client.

#include "instant.h"
#include "json_support.h"
#include "liveness.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace hvt {

class Api;

// The server's PIN record.
struct SyncedPin {
    QString hash;
    QString salt;
    Instant at;
};

// The server side of the PIN record. ApiPinSync is the real one.
class PinSync {
public:
    virtual ~PinSync() = default;
    virtual QCoro::Task<void> save(SyncedPin record) = 0;
    // None when the server keeps no record. Throws on any failure.
    virtual QCoro::Task<std::optional<SyncedPin>> fetch() = 0;
    virtual QCoro::Task<void> clear() = 0;
};

// Shared with the app lock, so it may outlive the session's Api: once the Api
// is gone every call throws Cancelled.
class ApiPinSync final : public PinSync {
public:
    explicit ApiPinSync(Api &api);
    QCoro::Task<void> save(SyncedPin record) override;
    QCoro::Task<std::optional<SyncedPin>> fetch() override;
    QCoro::Task<void> clear() override;

    // The reply of GET /v1/me/pin read as a record; a reply that is not an
    // object, or a record whose hash or salt is not a text, throws FormatError.
    static std::optional<SyncedPin> readReply(const Json &reply);

private:
    Api &api() const;

    Api &m_api;
    Liveness::Watch m_apiAlive;
};

} // namespace hvt
