#pragma once

// Where the identity session's refresh token is kept between runs: the
// system's secret service (qtkeychain), or, where none runs, a file that only
// the user can read. Secrets are never logged.

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace hvt {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored value; none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // False when the value could not be stored.
    virtual QCoro::Task<bool> write(QString key, QByteArray value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// One file per key in a folder only the user may enter (0700); each file is
// created 0600 and replaced atomically, and a link in its place is refused.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString folder);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    const QString &folder() const { return m_folder; }
    QString pathFor(const QString &key) const;

    // The folder under the user's application data.
    static QString defaultFolder();

private:
    bool ensureFolder() const;

    QString m_folder;
};

// The system's secret service through qtkeychain, under one service name.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

// Kept in memory only (tests).
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    QHash<QString, QByteArray> values;
};

// Whether a secret service answers on the session bus (never on a machine
// without one: tests, CI, a bare server).
bool secretServiceRunning();

// The keychain where a secret service runs, else the 0600 file store.
std::unique_ptr<SecretStore> platformSecretStore();

} // namespace hvt
