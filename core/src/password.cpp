#include "password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace hvt {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password, salt, PasswordHash::Iterations, PasswordHash::KeyBytes);
}

PasswordHash PasswordHash::create(const QString &password)
{
    // The operating system's generator: the salt must not be predictable.
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    for (char &byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    PasswordHash record;
    record.salt = QString::fromLatin1(salt.toBase64());
    record.hash = QString::fromLatin1(pbkdf2Sha256(password.toUtf8(), salt).toBase64());
    record.iterations = Iterations;
    return record;
}

PasswordHash PasswordHash::fromJson(const Json &object)
{
    const auto required = [&](const char *key) {
        const Json *v = json::member(object, key);
        if (!v || !v->is_string())
            throw TypeError(std::string("\"") + key + "\" is not a text");
        return json::toQString(v->get_ref<const std::string &>());
    };
    PasswordHash record;
    record.salt = required("salt");
    record.hash = required("hash");
    const Json *count = json::member(object, "iterations");
    record.iterations = count ? json::truncateToInt(*count, "iterations") : Iterations;
    return record;
}

Json PasswordHash::toJson() const
{
    Json out = Json::object();
    out["salt"] = json::str(salt);
    out["hash"] = json::str(hash);
    out["iterations"] = iterations;
    return out;
}

} // namespace hvt
