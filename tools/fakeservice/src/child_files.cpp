/*
 * Serves a child's folders and files to the parent over one data channel. FilesService greets with
 * the places, then passes each text to the FileLink first and treats what the link does not claim
 * as an "ls" or "get" request. The answers come from a ChildFiles source; DiskFiles is the one
 * that reads a real folder, and DemoFiles fills a temporary folder for it. A "get" ends either in
 * a transfer over the link or in a getError with a reason.
 */
#include "child_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace hvt::fake {

namespace {

// One row of a listing: name, child path, whether it is a folder, size in bytes and modification
// time in milliseconds since the epoch. A folder reports size 0 rather than what the file system
// gives for it.
Json entryJson(const QFileInfo &info, const QString &childPath)
{
    Json e = Json::object();
    e["n"] = json::str(info.fileName());
    e["p"] = json::str(childPath);
    e["d"] = info.isDir();
    e["s"] = info.isDir() ? 0 : info.size();
    e["m"] = info.lastModified().toMSecsSinceEpoch();
    return e;
}

// Fills the file with seeded random bytes, so the same seed gives the same content on each run. A
// file that cannot be opened is silently left out.
void writeFile(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QRandomGenerator random(seed);
    QByteArray block(qMin<qint64>(size, 1 << 20), Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    // One block of at most 1 MiB is written over and over: 2,600,000 bytes go out as 1,048,576
    // twice and then 502,848.
    for (qint64 left = size; left > 0;) {
        const qint64 n = qMin<qint64>(left, block.size());
        f.write(block.constData(), n);
        left -= n;
    }
}

// A file of `size` bytes that takes no room on disk: nothing is ever read of it.
void writeHollow(const QString &path, qint64 size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.resize(size);
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

} // namespace

// ------------------------------------------------------------------ DiskFiles

DiskFiles::DiskFiles(QString root, QString platform)
    : m_root(QDir(root).canonicalPath())
    , m_platform(std::move(platform))
{
}

QString DiskFiles::childPath(const QString &relative)
{
    return QLatin1Char('/') + relative;
}

// Maps a child path to a disk path, or to nothing if it leaves the root. Whether the result exists
// is for the callers to check.
std::optional<QString> DiskFiles::local(const QString &childPath) const
{
    // cleanPath folds ".." and doubled slashes before the comparison, which would otherwise accept
    // "/../other". The slash in the prefix matters too: with root "/tmp/a", the path "/tmp/ab"
    // must not count as inside.
    const QString cleaned = QDir::cleanPath(m_root + QLatin1Char('/') + childPath);
    if (cleaned != m_root && !cleaned.startsWith(m_root + QLatin1Char('/')))
        return std::nullopt;
    return cleaned;
}

// The places are the folders directly below the root, by name; files lying beside them are not
// announced.
Json DiskFiles::hello() const
{
    Json roots = Json::array();
    const QFileInfoList places = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &place : places)
        roots.push_back(entryJson(place, childPath(place.fileName())));
    Json hello = Json::object();
    hello["t"] = "hello";
    hello["access"] = "full";
    hello["platform"] = json::str(m_platform);
    hello["roots"] = roots;
    return hello;
}

// A missing folder, or a path outside the root, still gets an answer, with no entries and
// "notFound". "path" repeats the request as it came, while the parent and the entries are built
// from the cleaned path.
std::optional<Json> DiskFiles::list(const QString &path)
{
    Json out = Json::object();
    out["path"] = json::str(path);
    const auto folder = local(path);
    QFileInfo info(folder.value_or(QString()));
    if (!folder || !info.isDir()) {
        out["entries"] = Json::array();
        out["error"] = "notFound";
        return out;
    }
    const QString relative = QDir(m_root).relativeFilePath(*folder);
    const bool top = !relative.contains(QLatin1Char('/'));
    // "/DCIM/Camera" has the parent "/DCIM"; a place such as "/DCIM" has null, so the parent's
    // browser cannot climb above the places.
    out["parent"] = top ? Json(nullptr) : json::str(childPath(relative.section(QLatin1Char('/'), 0, -2)));
    Json entries = Json::array();
    const QFileInfoList children
        = QDir(*folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &child : children) {
        // Checked before adding, so "more" is set only when another entry exists: exactly 2000
        // children do not set it.
        if (int(entries.size()) >= MaxEntries) {
            out["more"] = true;
            break;
        }
        entries.push_back(entryJson(child, childPath(relative + QLatin1Char('/') + child.fileName())));
    }
    out["entries"] = entries;
    return out;
}

// A folder or a missing path gives "notFound"; a file that exists but cannot be read gives
// "permission".
std::variant<ChildFiles::File, QString> DiskFiles::open(const QString &path)
{
    const auto file = local(path);
    if (!file || !QFileInfo(*file).isFile())
        return QStringLiteral("notFound");
    auto device = std::make_unique<QFile>(*file);
    if (!device->open(QIODevice::ReadOnly))
        return QStringLiteral("permission");
    File out;
    out.name = QFileInfo(*file).fileName();
    // Read before the device is handed to the stream, which owns it from the next line on.
    out.size = device->size();
    out.stream = ByteStream::fromDevice(std::move(device), 256 * 1024);
    return out;
}

// ------------------------------------------------------------------ DemoFiles

DemoFiles::DemoFiles(int largeMiB)
{
    const QDir root(m_dir.path());
    // QFile creates no folders, so they must exist before the files are written.
    for (const char *folder : { "DCIM/Camera", "Documents/School", "Download", "Music", "Movies" })
        root.mkpath(QString::fromLatin1(folder));
    quint32 seed = 1;
    // The seed grows with each call, so files differ from one another; adding one in the middle
    // changes the content of those after it.
    auto file = [&](const char *name, qint64 size) { writeFile(root.filePath(QString::fromUtf8(name)), size, seed++); };
    file("DCIM/Camera/IMG_20250301_091500.jpg", 412'000);
    file("DCIM/Camera/IMG_20250302_163012.jpg", 388'500);
    file("DCIM/Camera/VID_20250303_120000.mp4", 2'600'000);
    file("Documents/School/Bài tập toán.pdf", 184'320);
    file("Documents/School/Essay - My family.docx", 48'100);
    writeText(root.filePath(QStringLiteral("Documents/notes.txt")), "Buy a new notebook.\nMath test on Friday.\n");
    file("Download/minecraft-skin.png", 12'288);
    file("Download/homework-scan.pdf", 730'000);
    file("Music/Bài hát yêu thích.mp3", 3'400'000);
    // Above what the file link carries: the child refuses it as too large.
    writeHollow(root.filePath(QStringLiteral("Movies/Sports day 4K.mp4")), 640LL * 1024 * 1024);
    if (largeMiB > 0) {
        file("Movies/Holiday 2024.mp4", qint64(largeMiB) * 1024 * 1024);
        // A quarter of the large size but at least 1 MiB: 100 gives 25, and 2 gives 1 instead of
        // 0.
        file("Download/game-backup.zip", qint64(std::max(1, largeMiB / 4)) * 1024 * 1024);
    }
    // The source holds only the path. The folder is deleted with this object, so keep it alive for
    // as long as the source is used.
    m_source = std::make_shared<DiskFiles>(m_dir.path());
}

// ------------------------------------------------------------------ FilesService

FilesService::FilesService(DataChannel *channel, std::shared_ptr<ChildFiles> files, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_files(std::move(files))
{
    FileLink::Io io = FileLink::channelIo(*channel);
    // The child never receives files in a browsing session.
    io.openSink = [](const QString &, qint64, FileLink::SinkReady ready) { ready(nullptr); };
    m_link = std::make_unique<FileLink>(std::move(io));
    connect(channel, &DataChannel::opened, this, &FilesService::hello);
    connect(channel, &DataChannel::textReceived, this, &FilesService::onText);
    connect(channel, &DataChannel::binaryReceived, this, [this](const QByteArray &bytes) { m_link->onBinary(bytes); });
    connect(channel, &DataChannel::closed, this, [this] { m_link->close(); });
    if (channel->isOpen())
        hello();
}

FilesService::~FilesService()
{
    m_link->close();
}

void FilesService::send(const Json &message)
{
    // The channel can be destroyed before this service; messages are then dropped.
    if (m_channel)
        m_channel->sendText(QString::fromUtf8(json::dump(message)));
}

void FilesService::hello()
{
    // Both the constructor and the opened signal can lead here, and the greeting must go out once.
    if (m_helloSent)
        return;
    m_helloSent = true;
    send(m_files->hello());
}

// Sends start, chunks and end directly on the channel, without the link's checks. The announced
// size is file.size while the data is file.bytes, so a script can make the two disagree. Empty
// bytes give a start followed at once by the end.
void FilesService::sendRaw(const ChildFiles::File &file)
{
    if (!m_channel)
        return;
    const QString id = QStringLiteral("raw-%1").arg(++m_rawCount);
    Json start = Json::object();
    start["t"] = "file";
    start["op"] = "start";
    start["id"] = json::str(id);
    start["name"] = json::str(file.name);
    start["size"] = file.size;
    send(start);
    for (qsizetype at = 0; at < file.bytes.size(); at += FileLink::ChunkSize)
        m_channel->sendBinary(file.bytes.mid(at, FileLink::ChunkSize));
    Json end = Json::object();
    end["t"] = "file";
    end["op"] = "end";
    end["id"] = json::str(id);
    send(end);
}

void FilesService::refuse(const QString &reason)
{
    Json error = Json::object();
    error["t"] = "getError";
    error["reason"] = json::str(reason);
    send(error);
}

void FilesService::onText(const QString &text)
{
    // The link sees each text first, since its own control messages share this channel with the
    // requests.
    if (m_link->onText(text))
        return;
    Json message;
    try {
        message = json::parse(text.toUtf8());
        // Inside the try as well, so an exception while the fields are read also ends in the
        // catch.
        serve(message);
    } catch (const std::exception &) {
        // A message the child does not understand is ignored, as a child app would.
    }
}

// Answers "ls" and "get"; other types are ignored. It may throw, so call it where that is caught.
void FilesService::serve(const Json &message)
{
    const QString type = json::text(message, "t");
    if (type == QLatin1String("ls")) {
        const Json *req = json::member(message, "req");
        auto listing = m_files->list(json::text(message, "path"));
        if (!listing)
            return;
        Json answer = Json::object();
        answer["t"] = "ls";
        // Echoed unchanged, whatever its JSON type, so the parent can match the answer to its
        // request; null if there was none.
        answer["req"] = req ? *req : Json(nullptr);
        for (auto it = listing->begin(); it != listing->end(); ++it)
            answer[it.key()] = it.value();
        send(answer);
    } else if (type == QLatin1String("get")) {
        auto opened = m_files->open(json::text(message, "path"));
        if (auto *reason = std::get_if<QString>(&opened))
            return refuse(*reason);
        auto &file = std::get<ChildFiles::File>(opened);
        // The file link carries nothing larger; a child says so rather than
        // start a transfer its own link would refuse.
        if (file.size < 0 || file.size > FileLink::MaxSize)
            return refuse(QStringLiteral("tooLarge"));
        // One outgoing file at a time; a second request is refused, not queued. This and the size
        // check come before the raw case, so they hold for raw files too.
        if (m_link->outgoing() && m_link->outgoing()->isRunning())
            return refuse(QStringLiteral("busy"));
        if (file.raw)
            return sendRaw(file);
        m_link->send(file.name, file.size, std::move(file.stream));
    }
}

} // namespace hvt::fake
