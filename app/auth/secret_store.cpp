/*
 * Keeps small secrets under a key in one of three places: the system keychain, private files, or
 * memory. platformSecretStore picks the keychain when a service for it is running and files
 * otherwise. The stores share one coroutine interface, but only the keychain really waits; the
 * file and memory stores finish within the call. A failed read gives none and a failed write gives
 * false, so callers get no reason for either.
 */
#include "auth/secret_store.h"

#include "build_config.h"
#include "kit/private_folder.h"

#include <QCoroSignal>
#include <QFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#ifdef HVT_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hvt {

namespace {

// Keys are ours ("identity-session"); anything else in a file name is dropped.
QString fileNameFor(const QString &key)
{
    // Dropping dots and slashes keeps the name inside the folder. Keys must differ in the
    // characters kept: "a/b" and "ab" give the same file.
    QString name;
    for (QChar c : key) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            name += c;
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

#ifdef Q_OS_UNIX
// Repeats the write until all bytes are out, since one call may take only part of them. An
// interruption by a signal is tried again; any other error gives false.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}
#endif

} // namespace

// --- file store ----------------------------------------------------------------

FileSecretStore::FileSecretStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString FileSecretStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/secrets");
}

QString FileSecretStore::pathFor(const QString &key) const
{
    return m_folder + QLatin1Char('/') + fileNameFor(key);
}

// Only write needs the folder to exist; reading from a missing one just finds no file.
bool FileSecretStore::ensureFolder() const
{
    return privateFolder(m_folder).has_value();
}

QCoro::Task<std::optional<QByteArray>> FileSecretStore::read(QString key)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(pathFor(key));
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        co_return std::nullopt;
    // The checks run on the open descriptor, not on the path, so they hold for the very file that
    // is read. Mode 0600 passes, while 0640 leaves 040 under the mask and is refused, as is a file
    // of 1 MiB or more.
    struct stat info { };
    QByteArray data;
    // Only a plain file of ours, readable by no one else, is trusted.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0
        && info.st_size < 1024 * 1024) {
        data.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // If the file ended early or a read failed, only the bytes really read are kept. An empty
        // file gives an empty value, not none.
        data.truncate(done);
        ::close(fd);
        co_return data;
    }
    ::close(fd);
    co_return std::nullopt;
#else
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return file.readAll();
#endif
}

QCoro::Task<bool> FileSecretStore::write(QString key, QByteArray value)
{
    if (!ensureFolder())
        co_return false;
    const QString target = pathFor(key);
#ifdef Q_OS_UNIX
    // Created 0600 before any byte is written, then moved over the old file.
    QByteArray temp = QFile::encodeName(target + QStringLiteral(".XXXXXX"));
    // mkstemp writes the real name over the X's in temp, which rename and unlink use below. The
    // file lies beside the target, so the rename stays within one file system and replaces the old
    // file in one step.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        co_return false;
    // The steps stop at the first failure. fsync comes before the rename, so the target's name
    // does not move to data that has not reached the disk.
    const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, value) && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the temporary file goes and the old value stays in place.
    if (!ok || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temp.constData());
        co_return false;
    }
    co_return true;
#else
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure.
    co_return file.write(value) == value.size();
#endif
}

QCoro::Task<void> FileSecretStore::remove(QString key)
{
    // The result is ignored, so removing a key that was never written is no error.
    QFile::remove(pathFor(key));
    co_return;
}

// --- keychain ------------------------------------------------------------------

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // With automatic deletion the job could be gone before its error and data are read after the
    // wait. The owner below deletes it instead, through deleteLater, because the coroutine may
    // resume while the job is still emitting its signal.
    job->setAutoDelete(false);
    job->setKey(key);
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QKeychain::ReadPasswordJob *)> owned(
        job, [](QKeychain::ReadPasswordJob *j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // A missing entry and a refused keychain look the same to the caller: none.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setBinaryData(value);
    std::unique_ptr<QKeychain::WritePasswordJob, void (*)(QKeychain::WritePasswordJob *)> owned(
        job, [](QKeychain::WritePasswordJob *j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    std::unique_ptr<QKeychain::DeletePasswordJob, void (*)(QKeychain::DeletePasswordJob *)> owned(
        job, [](QKeychain::DeletePasswordJob *j) { j->deleteLater(); });
    job->start();
    // The job's error is not passed on; the caller learns only that the attempt has ended.
    co_await qCoro(job, &QKeychain::Job::finished);
}

// --- memory --------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key)
{
    // Asking first keeps a stored empty value apart from a key that is not there.
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QByteArray value)
{
    values.insert(key, value);
    co_return true;
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    values.remove(key);
    co_return;
}

// --- choice --------------------------------------------------------------------

bool secretServiceRunning()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true; // the system keychain is always there
#elif defined(HVT_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Running now: starting one on demand could prompt or hang where no desktop runs.
    for (const char *name : { "org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5" }) {
        // If the bus fails to answer, the reply's value is false and the next name is tried.
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value())
            return true;
    }
    return false;
#else
    return false;
#endif
}

// The choice is made at the time of the call: a store already handed out does not change when a
// keychain service starts or stops later.
std::unique_ptr<SecretStore> platformSecretStore()
{
    if (secretServiceRunning())
        return std::make_unique<KeychainSecretStore>(QString::fromUtf8(config::bundleId));
    return std::make_unique<FileSecretStore>(FileSecretStore::defaultFolder());
}

} // namespace hvt
