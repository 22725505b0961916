#pragma once

// What this computer keeps of one parent's PIN: the record the server shares
// with the parent's other devices (hash, salt, when it was set) together with
// the lockout that guards it. Both live in one entry of the user's secret
// store, never in the preferences file, so that neither can be changed or
// removed apart from the other by editing a settings file.

#include "instant.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hvt {

struct LockRecord {
    static constexpr qsizetype maxBytes = 4096;
    static constexpr int maxTextLength = 256;
    static constexpr int maxFails = 1'000'000;

    QString pinHash;
    QString pinSalt;
    std::optional<Instant> pinAt;
    int pinFails = 0;
    std::optional<Instant> pinLockedUntil;

    // The secret store's key of a user's record; the user id enters only
    // hashed, so every id gives a key of its own.
    static QString keyFor(const QString &uid);

    // JSON with the preference names: "pinHash", "pinSalt", "pinAt" and
    // "pinLockedUntil" as milliseconds since 1970 (left out when none), "pinFails".
    QByteArray encode() const;
    // None for bytes that are not a whole record: not JSON, too long, a hash or
    // salt missing or not a short text, or any field of the wrong type.
    static std::optional<LockRecord> decode(const QByteArray &bytes);

    bool operator==(const LockRecord &) const = default;
};

} // namespace hvt
