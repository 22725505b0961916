/*
 * Gives a test two ways to play the child's side of file browsing. Live starts a local service,
 * loads a store from it, points the process-wide received-files environment at temporary folders,
 * and on connect() starts a controller for one device. ScriptedFiles answers from tables the test
 * fills, so a listing can stay unanswered and a file can stall. The free functions build the table
 * entries, make file contents and inspect what landed on disk.
 */
#pragma once

// Shared by the file browser's tests: the stand-in with its child's webrtcbin
// peer on 127.0.0.1, a signed-in store, received files in temporary folders,
// and a scripted (hostile or slow) child.

#include "child_files.h"
#include "fake_service.h"
#include "files/files_controller.h"
#include "files/received_files_io.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "net/api.h"
#include "net/family_store.h"
#include "relay.h"
#include "rtc/session_context.h"
#include "test_family_store_support.h"
#include "test_media_support.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace hvt::testing {

using namespace hvt::files;

inline const QString PhoneId = QStringLiteral("dev-an-phone");

// The same seed gives the same bytes, so a test can rebuild the expected content. The fill works
// in whole 32-bit words, so pass a size that is a multiple of four: 4096 bytes take 1024 words.
inline QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(out.data()), size / 4);
    return out;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, which differs from the 32-byte digest of an
// empty file.
inline QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Every file under `folder`, relative to it.
inline QStringList filesUnder(const QString &folder)
{
    QStringList out;
    // Hidden and system files are included so that a leftover under such a name still shows up in
    // a comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting lets a test compare with a fixed list.
    out.sort();
    return out;
}

// Returns the first entry of that name. A missing one aborts the whole test program, so callers
// need no check.
inline FsEntry entryIn(const FsListing &listing, const QString &name)
{
    for (const FsEntry &e : listing.entries())
        if (e.name() == name)
            return e;
    qFatal("no entry %s", qPrintable(name));
    return {};
}

// A child that lists whatever the test wrote and sends files by the names
// the test chose, bypassing its own name rule: a hostile or broken child.
// One block and then nothing more, never an end: a child that hangs in the
// middle of a file while its link stays up.
class StallingStream final : public ByteStream {
public:
    void next(std::function<void(Read)> done) override
    {
        // The first call sets the flag and delivers 64 KiB; a later one only stores its callback,
        // which is held but never called.
        if (std::exchange(m_given, true)) {
            m_waiting = std::move(done);
            return;
        }
        done(Read { QByteArray(64 * 1024, 'x'), false, false });
    }

private:
    bool m_given = false;
    std::function<void(Read)> m_waiting;
};

class ScriptedFiles final : public fake::ChildFiles {
public:
    Json hello() const override
    {
        Json roots = Json::array();
        roots.push_back(Json { { "n", "Evil" }, { "p", "/evil" }, { "d", true } });
        roots.push_back(Json { { "n", "Slow" }, { "p", "/slow" }, { "d", true } });
        return Json { { "t", "hello" }, { "roots", roots } };
    }
    std::optional<Json> list(const QString &path) override
    {
        // Counted before the lookup, so requests that get no answer count too.
        ++lists;
        if (!listings.contains(path))
            return std::nullopt; // never answered
        return Json { { "path", json::str(path) }, { "entries", listings.value(path) } };
    }
    std::variant<File, QString> open(const QString &path) override
    {
        // Looked up before `files`, so a path in both tables stalls. The announced 4 MiB against
        // the 64 KiB delivered keeps the transfer at 1/64 of its size.
        if (stalling.contains(path)) {
            File f;
            f.name = stalling.value(path);
            f.size = 4 * 1024 * 1024;
            f.stream = std::make_unique<StallingStream>();
            return f;
        }
        if (!files.contains(path))
            return QStringLiteral("notFound");
        File f;
        f.name = files.value(path).first;
        f.bytes = files.value(path).second;
        f.size = f.bytes.size();
        f.raw = true;
        return f;
    }

    QHash<QString, Json> listings;
    QHash<QString, std::pair<QString, QByteArray>> files;
    // Path to name: files that stop after their first block.
    QHash<QString, QString> stalling;
    int lists = 0;
};

inline Json dir(const QString &name, const QString &path)
{
    return Json { { "n", json::str(name) }, { "p", json::str(path) }, { "d", true } };
}

inline Json file(const QString &name, const QString &path, qint64 size)
{
    return Json { { "n", json::str(name) }, { "p", json::str(path) }, { "d", false }, { "s", size } };
}

struct Live {
    Live()
    {
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        api = std::make_unique<Api>(
            service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        // The device search below reads the loaded list, and PhoneId has to be in it because the
        // result is dereferenced directly.
        run(store->load());
        device = *std::find_if(
            store->devices().begin(), store->devices().end(), [](const Device &d) { return d.id == PhoneId; });
        auto &env = receivedFilesEnvironment();
        env.downloads = downloads.path();
        env.previewRoot = cache.path();
        // The opener records the request instead of launching anything. It captures this object,
        // so it must not outlive it.
        env.opener
            = [this](ReceivedFilesEnvironment::Open action, const QString &path) { opened << qMakePair(action, path); };
        setFilesSaveDir(std::nullopt);
    }
    ~Live()
    {
        // The controller goes first, while the store and the environment it was started with still
        // exist. Resetting the environment then drops the opener that points here.
        controller.reset();
        receivedFilesEnvironment() = {};
    }

    FilesController &connect(Clock *clock = nullptr)
    {
        rtc::SessionContext context = rtc::SessionContext::of(*store);
        controller = std::make_unique<FilesController>(
            rtc::SessionContext { *store, clock ? *clock : context.clock, context.engine }, device);
        controller->start();
        // Leaving Starting ends the wait, whatever phase follows, and a timeout after 30 seconds
        // only warns. The test must check the phase itself.
        if (!waitUntil([&] { return controller->phase() != FilesPhase::Starting; }, 30000))
            qWarning("the session did not connect");
        return *controller;
    }
    QString saveFolder() const { return downloads.filePath(QStringLiteral("Halvren Tavilo")); }

    QTemporaryDir childRoot;
    QTemporaryDir downloads;
    QTemporaryDir cache;
    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    Device device;
    std::unique_ptr<FilesController> controller;
    QList<QPair<ReceivedFilesEnvironment::Open, QString>> opened;
};

// A null transfer counts as not finished, so this can be polled before one exists. True says only
// that it stopped running, not that it succeeded.
inline bool finished(const TransferPtr &t)
{
    return t && !t->isRunning();
}

} // namespace hvt::testing
