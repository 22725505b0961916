#pragma once

// The child device's files as the stand-in offers them on a "files" channel:
// the hello with its places, folder listings ("ls"), and files sent over the
// file link ("get"). What is offered comes from a ChildFiles source: a folder
// of demo files on disk, or a script a test writes (a hostile child).

#include "data_channel.h"
#include "file_transfer.h"
#include "json_support.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <variant>

namespace hvt::fake {

class ChildFiles {
public:
    virtual ~ChildFiles() = default;

    // The hello message ({"t": "hello", "access", "platform", "roots"}).
    virtual Json hello() const = 0;
    // The fields of a listing ("path", "parent", "entries", "more", "error");
    // none: the child never answers this request.
    virtual std::optional<Json> list(const QString &path) = 0;

    struct File {
        QString name; // as the child announces it
        qint64 size = 0;
        std::unique_ptr<ByteStream> stream;
        // Sent as given, past the file link's name rule: how a hostile or
        // broken child would announce it. The bytes come from `bytes`.
        bool raw = false;
        QByteArray bytes;
    };
    // The file at `path`, or the reason of a getError.
    virtual std::variant<File, QString> open(const QString &path) = 0;
};

// A folder on disk whose top-level folders are the places. Child paths are
// "/" + the path below the folder; nothing outside the folder is served.
class DiskFiles : public ChildFiles {
public:
    static constexpr int MaxEntries = 2000;

    explicit DiskFiles(QString root, QString platform = QStringLiteral("android"));

    Json hello() const override;
    std::optional<Json> list(const QString &path) override;
    std::variant<File, QString> open(const QString &path) override;

    const QString &root() const { return m_root; }

private:
    std::optional<QString> local(const QString &childPath) const;
    static QString childPath(const QString &relative);

    QString m_root;
    QString m_platform;
};

// The demo child's files, written once into a temporary folder: pictures,
// documents, music and downloads, a few larger files to time downloads with,
// and a video above the file link's limit (written sparse), which the child
// refuses as too large.
class DemoFiles {
public:
    // `largeMiB` sizes the largest demo file (0 leaves the large files out).
    explicit DemoFiles(int largeMiB = 0);
    std::shared_ptr<ChildFiles> source() const { return m_source; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ChildFiles> m_source;
};

// Serves one "files" channel: hello when it opens, then ls and get.
class FilesService : public QObject {
    Q_OBJECT
public:
    FilesService(DataChannel *channel, std::shared_ptr<ChildFiles> files, QObject *parent = nullptr);
    ~FilesService() override;

    FileLink &link() { return *m_link; }

private:
    void onText(const QString &text);
    void serve(const Json &message);
    void hello();
    void send(const Json &message);
    // A getError with its reason.
    void refuse(const QString &reason);
    void sendRaw(const ChildFiles::File &file);

    QPointer<DataChannel> m_channel;
    std::shared_ptr<ChildFiles> m_files;
    std::unique_ptr<FileLink> m_link;
    bool m_helloSent = false;
    int m_rawCount = 0;
};

} // namespace hvt::fake
