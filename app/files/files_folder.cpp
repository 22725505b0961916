// Whole folders: the breadth-first walk over the child's listings, folder
// sizes, and downloading a folder one file after the other.

#include "files/files_controller.h"

#include <QSet>

#include <deque>

namespace hvt::files {

void FilesController::getFolder(const FsEntry &entry)
{
    if (m_folderProgress || !connected() || !entry.isDir())
        return;
    runFolder(entry);
}

QCoro::Task<FolderSize> FilesController::folderSize(FsEntry entry)
{
    QPointer<FilesController> self(this);
    const Walk found = co_await walk(std::move(entry), MaxSizeFiles);
    FolderSize size;
    size.partial = found.partial;
    size.files = int(found.files.size());
    for (const FolderFile &f : found.files)
        size.bytes += f.entry.size();
    co_return size;
}

// Each folder name is cleaned by the file-name rule before it joins a relative
// path, and every folder is listed once: a child whose folders lead back to
// themselves, or nest without end, cannot keep the walk going.
QCoro::Task<FilesController::Walk> FilesController::walk(FsEntry root, int maxFiles)
{
    QPointer<FilesController> self(this);
    struct Item {
        QString path;
        QString relative;
        int depth;
    };
    Walk out;
    std::deque<Item> queue { Item { root.path(), FileLink::clean(root.name()), 0 } };
    QSet<QString> seen { root.path() };
    int listings = 0;
    while (!queue.empty() && self && connected()) {
        const Item item = queue.front();
        queue.pop_front();
        if (++listings > MaxFolderListings) {
            out.partial = true;
            break;
        }
        const FsListing listing = co_await list(item.path);
        if (!self)
            co_return Walk {};
        if (listing.error()) {
            out.partial = true;
            continue;
        }
        if (listing.more())
            out.partial = true;
        for (const FsEntry &entry : listing.entries()) {
            if (entry.isDir()) {
                if (entry.path().isEmpty() || seen.contains(entry.path()))
                    continue;
                if (item.depth + 1 > MaxFolderDepth) {
                    out.partial = true;
                    continue;
                }
                seen.insert(entry.path());
                queue.push_back(Item {
                    entry.path(), item.relative + QLatin1Char('/') + FileLink::clean(entry.name()), item.depth + 1 });
                continue;
            }
            out.files.push_back(FolderFile { entry, item.relative });
            if (int(out.files.size()) >= maxFiles) {
                out.partial = true;
                co_return out;
            }
        }
    }
    co_return out;
}

QCoro::Task<void> FilesController::runFolder(FsEntry entry)
{
    QPointer<FilesController> self(this);
    m_stopFolder = false;
    m_folderResult.reset();
    m_folderProgress = FolderProgress { 0, 0 };
    notify();
    const Walk found = co_await walk(entry, MaxFolderFiles);
    if (!self)
        co_return;
    const int total = int(found.files.size());
    m_folderProgress = FolderProgress { 0, total };
    notify();
    int handled = 0;
    FolderResult result;
    result.name = entry.name();
    for (const FolderFile &file : found.files) {
        if (m_stopFolder || !connected())
            break;
        ++handled;
        if (file.entry.size() > FileLink::MaxSize || file.entry.size() < 0) {
            ++result.skipped;
            continue;
        }
        Outcome outcome = Outcome::Failed;
        for (int attempt = 0;; ++attempt) {
            outcome = co_await fetchForFolder(file);
            if (!self)
                co_return;
            if (outcome != Outcome::Busy || attempt >= BusyRetries || !connected() || m_stopFolder)
                break;
            co_await pause(BusyRetryMs);
            if (!self)
                co_return;
        }
        ++(outcome == Outcome::Saved ? result.saved : result.skipped);
        m_folderProgress = FolderProgress { handled, total };
        notify();
    }
    m_folderWait.reset();
    m_folderProgress.reset();
    m_folderResult = result;
    notify();
}

// Asks for one file of the folder and waits for that file (by its name as
// the link cleans it) to be saved, refused or failed, at most an hour.
QCoro::Task<FilesController::Outcome> FilesController::fetchForFolder(FolderFile file)
{
    if (m_channel.isNull() || !connected())
        co_return Outcome::Closed;
    auto wait = std::make_unique<FolderWait>();
    wait->name = FileLink::clean(file.entry.name());
    wait->subdir = file.subdir;
    media::Deferred<Outcome> outcome = wait->outcome;
    wait->timer = context().clock.singleShot(FolderFileWaitMs, [this] { settleFolderWait(Outcome::Timeout); });
    m_folderWait = std::move(wait);
    m_viewNames.remove(m_folderWait->name);
    m_fileError.reset();
    Json ask = Json::object();
    ask["t"] = "get";
    ask["path"] = json::str(file.entry.path());
    if (!sendJson(ask))
        settleFolderWait(Outcome::Closed);
    co_return co_await outcome;
}

void FilesController::settleFolderWait(Outcome outcome)
{
    if (!m_folderWait)
        return;
    std::unique_ptr<FolderWait> wait = std::move(m_folderWait);
    wait->outcome.resolve(outcome);
}

QCoro::Task<void> FilesController::pause(qint64 ms)
{
    media::Deferred<media::Done> done;
    auto timer = context().clock.singleShot(ms, [done]() mutable { done.resolve(media::Done {}); });
    co_await done;
}

} // namespace hvt::files
