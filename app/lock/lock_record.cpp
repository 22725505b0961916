/*
 * Turns a PIN record into JSON bytes and back, and derives the key it is stored under. Decoding is
 * all or nothing: two small helpers check the texts and instants, and the first field that does
 * not fit makes the whole result none, so a caller does not get a half-filled record.
 */
#include "lock/lock_record.h"

#include "json_support.h"

#include <QCryptographicHash>

#include <limits>

namespace hvt {

namespace {

std::optional<QString> recordText(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = json::toQString(value->get<std::string>());
    if (text.isEmpty() || text.size() > LockRecord::maxTextLength)
        return std::nullopt;
    return text;
}

// Absent or null: none. A whole number of milliseconds: the instant. Anything
// else: the record cannot be read.
bool recordInstant(const Json &object, const char *key, std::optional<Instant> &out)
{
    const Json *value = json::member(object, key);
    if (!value || value->is_null())
        return true;
    if (!value->is_number_integer())
        return false;
    // An unsigned number beyond the signed range is capped first; a plain cast could turn it
    // negative and let it pass as an early instant.
    const qint64 ms = value->is_number_unsigned()
        ? qint64(std::min<quint64>(value->get<quint64>(), quint64(std::numeric_limits<qint64>::max())))
        : value->get<qint64>();
    if (ms < Instant::MinMsecs || ms > Instant::MaxMsecs)
        return false;
    out = Instant::fromMsecsSinceEpoch(ms, Qt::LocalTime);
    return true;
}

} // namespace

QString LockRecord::keyFor(const QString &uid)
{
    // Of the 64 hex digits 40 are kept, so with its prefix the key has 49 characters whatever the
    // id's length.
    const QByteArray digest = QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("app-lock-") + QString::fromLatin1(digest.left(40));
}

QByteArray LockRecord::encode() const
{
    Json out = Json::object();
    out["pinHash"] = json::toStd(pinHash);
    out["pinSalt"] = json::toStd(pinSalt);
    if (pinAt)
        out["pinAt"] = pinAt->msecsSinceEpoch();
    out["pinFails"] = pinFails;
    if (pinLockedUntil)
        out["pinLockedUntil"] = pinLockedUntil->msecsSinceEpoch();
    return json::dump(out);
}

std::optional<LockRecord> LockRecord::decode(const QByteArray &bytes)
{
    // The size is checked before parsing, so the parser does not work through an oversized entry.
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    Json object;
    try {
        object = json::parse(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    LockRecord record;
    const std::optional<QString> hash = recordText(object, "pinHash");
    const std::optional<QString> salt = recordText(object, "pinSalt");
    if (!hash || !salt)
        return std::nullopt;
    record.pinHash = *hash;
    record.pinSalt = *salt;
    if (!recordInstant(object, "pinAt", record.pinAt)
        || !recordInstant(object, "pinLockedUntil", record.pinLockedUntil))
        return std::nullopt;
    if (const Json *fails = json::member(object, "pinFails")) {
        if (!fails->is_number_integer())
            return std::nullopt;
        if (!fails->is_number_unsigned())
            return std::nullopt; // below zero
        // A count above a million is lowered to a million instead of being refused, which keeps
        // the conversion to int in range.
        record.pinFails = int(std::min<quint64>(fails->get<quint64>(), quint64(maxFails)));
    }
    return record;
}

} // namespace hvt
