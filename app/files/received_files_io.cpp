#include "files/received_files_io.h"

#include "build_config.h"
#include "file_transfer.h"
#include "files/file_groups.h"
#include "kit/private_folder.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace hvt::files {

namespace {

constexpr qint64 PreviewLifeSeconds = 86'400;
constexpr int MaxSubdirDepth = 32;
const QString PartSuffix = QStringLiteral(".part");
const QString PreviewFolder = QStringLiteral("hvt-xem");

std::optional<QString> &saveDirSetting()
{
    static std::optional<QString> folder;
    return folder;
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Writes into "<final>.part", created exclusively when the sink opens, and
// moves it to the final name when the file is complete.
class IoSink final : public TransferSink {
public:
    IoSink(QString finalPath, std::unique_ptr<QFile> partial)
        : m_final(std::move(finalPath))
        , m_partial(std::move(partial))
    {
    }
    ~IoSink() override
    {
        if (m_partial)
            discard();
    }

    void add(const QByteArray &bytes, std::function<void(bool)> done) override
    {
        // A full disk fails the transfer now, not after the child sent everything.
        const bool ok = m_partial && m_partial->write(bytes) == bytes.size();
        done(ok);
    }

    void close(std::function<void(bool, std::optional<QString>)> done) override
    {
        if (!m_partial)
            return done(false, std::nullopt);
        const bool written = m_partial->flush() && m_partial->error() == QFileDevice::NoError;
        const QString partialPath = m_partial->fileName();
        m_partial->close();
        const bool closed = written && m_partial->error() == QFileDevice::NoError;
        m_partial.reset();
        if (!closed) {
            QFile::remove(partialPath);
            return done(false, std::nullopt);
        }
        // QFile::rename never replaces a file: when the name was taken
        // meanwhile (a file saved by hand, another session), the next free one.
        QString target = m_final;
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (QFile::rename(partialPath, target))
                return done(true, target);
            if (!QFileInfo::exists(target))
                break;
            const QFileInfo info(m_final);
            target = uniquePath(info.absolutePath(), info.fileName());
        }
        QFile::remove(partialPath);
        done(false, std::nullopt);
    }

    void abort(std::function<void()> done) override
    {
        discard();
        done();
    }

private:
    void discard()
    {
        if (!m_partial)
            return;
        const QString path = m_partial->fileName();
        m_partial->close();
        m_partial.reset();
        QFile::remove(path);
    }

    QString m_final;
    std::unique_ptr<QFile> m_partial;
};

// A free final name whose ".part" this sink now owns: O_EXCL makes the claim,
// so two sinks opened at once for the same name get different files.
std::unique_ptr<TransferSink> claim(const QString &folder, const QString &name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString finalPath = uniquePath(folder, name);
        auto partial = std::make_unique<QFile>(finalPath + PartSuffix);
        if (partial->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::make_unique<IoSink>(finalPath, std::move(partial));
        if (!QFileInfo::exists(partial->fileName()) && !QFileInfo(partial->fileName()).isSymLink())
            return nullptr; // not a race for the name: the folder refuses files
    }
    return nullptr;
}

QString standardFolder(const std::optional<QString> &seam, QStandardPaths::StandardLocation location)
{
    if (seam)
        return *seam;
    return QStandardPaths::writableLocation(location);
}

// The subfolder a folder download asks for, each part cleaned again here: the
// sink trusts no caller with names that came from the child.
std::optional<QString> cleanSubdir(const QString &subdir)
{
    QStringList parts;
    for (const QString &raw : subdir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (raw.trimmed().isEmpty())
            continue;
        parts << FileLink::clean(raw);
    }
    if (parts.size() > MaxSubdirDepth)
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

void runOpener(ReceivedFilesEnvironment::Open action, const QString &path)
{
    if (const auto &opener = receivedFilesEnvironment().opener)
        return opener(action, path);
#ifdef Q_OS_MACOS
    const QStringList arguments = action == ReceivedFilesEnvironment::Open::Reveal
        ? QStringList { QStringLiteral("-R"), path }
        : QStringList { path };
    QProcess::startDetached(QStringLiteral("/usr/bin/open"), arguments);
#else
    // Linux file managers have no common "show selected": the folder opens.
    const QString target
        = action == ReceivedFilesEnvironment::Open::Reveal ? QFileInfo(path).absolutePath() : path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
#endif
}

} // namespace

ReceivedFilesEnvironment &receivedFilesEnvironment()
{
    static ReceivedFilesEnvironment environment;
    return environment;
}

void setFilesSaveDir(std::optional<QString> folder)
{
    if (folder && folder->isEmpty())
        folder.reset();
    saveDirSetting() = std::move(folder);
}

const std::optional<QString> &filesSaveDir()
{
    return saveDirSetting();
}

QString defaultSaveDir()
{
    const auto &env = receivedFilesEnvironment();
    QString base = standardFolder(env.downloads, QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = standardFolder(env.documents, QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QString::fromUtf8(config::appName));
}

QString saveDir()
{
    return filesSaveDir().value_or(defaultSaveDir());
}

QString uniquePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    auto taken = [&](const QString &candidate) {
        const QString path = dir.filePath(candidate);
        const QFileInfo file(path);
        const QFileInfo partial(path + PartSuffix);
        // A folder of that name counts too: the finished file could not take its place.
        return file.exists() || file.isSymLink() || partial.exists() || partial.isSymLink();
    };
    if (!taken(name))
        return dir.filePath(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int i = 2; i <= 9999; ++i) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem, QString::number(i), extension);
        if (!taken(candidate))
            return dir.filePath(candidate);
    }
    return dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-') + name);
}

std::unique_ptr<TransferSink> openReceivedFile(const QString &name, const QString &subdir)
{
    const QString base = QDir::cleanPath(saveDir());
    if (base.isEmpty() || base == QLatin1String("."))
        return nullptr;
    const auto below = cleanSubdir(subdir);
    if (!below)
        return nullptr;
    const QString folder = QDir::cleanPath(below->isEmpty() ? base : base + QLatin1Char('/') + *below);
    if (!isInside(folder, base) || !QDir().mkpath(folder))
        return nullptr;
    // A link inside the save folder must not carry files out of it.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realBase.isEmpty() || !isInside(realFolder, realBase))
        return nullptr;
    return claim(realFolder, FileLink::clean(name));
}

std::optional<QString> previewDir()
{
    const auto &env = receivedFilesEnvironment();
    const QString root = env.previewRoot ? *env.previewRoot
                                         : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (root.isEmpty())
        return std::nullopt;
    return privateFolder(QDir(root).filePath(PreviewFolder));
}

std::unique_ptr<TransferSink> openPreviewFile(const QString &name)
{
    const auto folder = previewDir();
    if (!folder)
        return nullptr;
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-PreviewLifeSeconds);
    // Plain files only: a link is never followed, nor removed in its target's name.
    const QFileInfoList entries = QDir(*folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && entry.isFile() && entry.lastModified() < cutoff)
            QFile::remove(entry.filePath());
    }
    return claim(*folder, FileLink::clean(name));
}

bool previewStillThere(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink()
        && info.lastModified() > QDateTime::currentDateTime().addSecs(-PreviewLifeSeconds);
}

void launchReceivedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        runOpener(ReceivedFilesEnvironment::Open::Folder, info.absolutePath());
        return;
    }
    if (isViewable(fileGroupOf(info.fileName())) && !info.isSymLink())
        runOpener(ReceivedFilesEnvironment::Open::File, path);
    else
        runOpener(ReceivedFilesEnvironment::Open::Reveal, path);
}

void openReceivedFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        runOpener(ReceivedFilesEnvironment::Open::Folder, path);
    else if (info.isFile())
        runOpener(ReceivedFilesEnvironment::Open::Reveal, path);
    else
        runOpener(ReceivedFilesEnvironment::Open::Folder, info.absolutePath());
}

} // namespace hvt::files
