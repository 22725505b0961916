#pragma once

#include "json_support.h"

#include <QByteArray>

namespace hvt {

// Salted PBKDF2-HMAC-SHA-256 record of a device password; the child side checks
// typed passwords against it, this program only makes and carries records.
struct PasswordHash {
    static constexpr int Iterations = 60000;
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;

    QString salt; // Base64 of 16 random bytes
    QString hash; // Base64 of the 32-byte key
    int iterations = Iterations;

    static PasswordHash create(const QString &password);
    // Throws TypeError when "salt" or "hash" is missing or not a text.
    static PasswordHash fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const PasswordHash &) const = default;
};

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt);

} // namespace hvt
