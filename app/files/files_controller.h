#pragma once

// One file-browsing session with one child device: a relay session of kind
// "files" on the session core, with one reliable data channel "files", on which
// the controller lists the child's folders, downloads single files (to the
// save folder, or to the preview folder for "View"), downloads whole folders
// file by file, and sums folder sizes. File bytes travel over the file link
// that shares the channel. Files only come from the child; nothing is sent to it.
//
// An observable state object: every change of the public state emits
// `changed`, never after dispose().

#include "rtc/relay_session.h"

#include "clock.h"
#include "file_transfer.h"
#include "remote_files.h"

#include "media/deferred.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hvt {
class DataChannel;
}

namespace hvt::files {

enum class FilesPhase { Starting, Connected, Ended, Failed };

struct FolderProgress {
    int done = 0;
    int total = 0;
    bool operator==(const FolderProgress &) const = default;
};
// How a folder download ended: files saved, and files not saved (too large,
// refused by the child, failed, or not sent in time).
struct FolderResult {
    QString name;
    int saved = 0;
    int skipped = 0;
};
struct FolderSize {
    qint64 bytes = 0;
    int files = 0;
    bool partial = false;
};

class FilesController : public rtc::RelaySession {
    Q_OBJECT
public:
    static constexpr qint64 StartGuardMs = 40'000;
    static constexpr qint64 ListTimeoutMs = 30'000;
    static constexpr qint64 FolderFileWaitMs = 3'600'000;
    static constexpr int MaxFolderFiles = 5'000;
    static constexpr int MaxSizeFiles = 20'000;
    // A child's folders can nest without end or loop back on themselves.
    static constexpr int MaxFolderDepth = 32;
    static constexpr int MaxFolderListings = 5'000;
    // A child answers "busy" while it still sends the previous file.
    static constexpr int BusyRetries = 5;
    static constexpr qint64 BusyRetryMs = 1'000;
    // A transfer whose bytes stop with the link still up: an idle data link
    // notices a vanished child only after half a minute or more.
    static constexpr qint64 StallLimitMs = 6'000;
    static constexpr qint64 StallCheckMs = 1'000;

    FilesController(rtc::SessionContext context, Device device, QObject *parent = nullptr);
    ~FilesController() override;

    FilesPhase phase() const;
    std::optional<rtc::EndReason> reason() const { return endReason(); }
    const std::optional<QString> &access() const { return m_access; }
    const std::vector<FsEntry> &roots() const { return m_roots; }
    const QList<TransferPtr> &transfers() const { return m_transfers; }
    const std::optional<QString> &fileError() const { return m_fileError; }
    const std::optional<FolderProgress> &folderProgress() const { return m_folderProgress; }
    const std::optional<FolderResult> &folderResult() const { return m_folderResult; }
    bool folderRunning() const { return m_folderProgress.has_value(); }
    // A transfer into the preview folder ("View"), not the save folder.
    bool isPreview(const TransferPtr &transfer) const
    {
        return transfer && m_previewTransfers.contains(transfer.get());
    }

    void start();
    // The places when `path` is empty; else the child's listing, or one with
    // the error "closed" or "timeout".
    QCoro::Task<FsListing> list(QString path);
    void get(const FsEntry &entry, bool view = false);
    void getFolder(const FsEntry &entry);
    QCoro::Task<FolderSize> folderSize(FsEntry entry);
    void stopFolder() { m_stopFolder = true; }
    void cancel(const TransferPtr &transfer);
    void clearFileError();
    void clearFolderResult();

    // The preview identity of an entry: a file counts as the same one only
    // while its path, size and time are unchanged.
    static QString previewKey(const FsEntry &entry);

private:
    enum class Outcome { Saved, Failed, Refused, Busy, Timeout, Closed };
    struct FolderFile {
        FsEntry entry;
        QString subdir;
    };
    struct Walk {
        std::vector<FolderFile> files;
        bool partial = false;
    };
    struct FolderWait {
        QString name; // as the link cleans it
        QString subdir;
        TransferPtr transfer; // once the child started sending it
        media::Deferred<Outcome> outcome;
        std::unique_ptr<Timer> timer;
    };
    struct PendingList {
        media::Deferred<FsListing> listing;
        std::unique_ptr<Timer> timer;
    };

    QCoro::Task<bool> buildPeer(rtc::PeerLink &link) override;
    void onGuard() override;
    void onLost(const rtc::Loss &loss) override;
    void releaseKind() override;

    bool connected() const { return stage() == rtc::Stage::connected; }
    void onText(const QString &text);
    void onHello(const Json &message);
    void onTransfer(const TransferPtr &transfer);
    void openSink(const QString &name, FileLink::SinkReady ready);
    bool sendJson(const Json &message);

    QCoro::Task<void> runFolder(FsEntry entry);
    QCoro::Task<Walk> walk(FsEntry root, int maxFiles);
    QCoro::Task<Outcome> fetchForFolder(FolderFile file);
    QCoro::Task<void> pause(qint64 ms);
    void settleFolderWait(Outcome outcome);
    void watchStall();
    void checkStall();
    qint64 runningBytes() const;

    std::optional<QString> m_access;
    std::vector<FsEntry> m_roots;
    QList<TransferPtr> m_transfers;
    std::optional<QString> m_fileError;
    std::optional<FolderProgress> m_folderProgress;
    std::optional<FolderResult> m_folderResult;

    QPointer<DataChannel> m_channel;
    std::shared_ptr<FileLink> m_link;

    int m_nextReq = 0;
    std::map<int, PendingList> m_pendingLists;
    QSet<QString> m_viewNames;
    QSet<const Transfer *> m_openedPreviews;
    QSet<const Transfer *> m_previewTransfers;
    QHash<QString, QString> m_previews; // preview key to local path
    QHash<QString, QString> m_pendingPreviewKeys; // file name to preview key
    bool m_stopFolder = false;
    std::unique_ptr<FolderWait> m_folderWait;
    std::unique_ptr<Timer> m_stallCheck;
    qint64 m_stallBytes = -1;
    qint64 m_lastMoveMs = 0;
};

} // namespace hvt::files
