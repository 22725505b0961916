#pragma once

// Files that a child device sends to the parent: where they are written, under
// which name, the day-long previews of "View", and opening a received file or
// showing it in its folder. Shared by remote control and the file browser.
//
// A received file is written under a temporary ".part" name, created
// exclusively, and renamed to its final name only when complete, never over a
// file that is there; two transfers of the same name never share a temporary
// file. Names and folders from the child never leave the save folder.

#include "transfer_sink.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hvt::files {

// The folder the user chose for received files; none or empty: the default.
void setFilesSaveDir(std::optional<QString> folder);
const std::optional<QString> &filesSaveDir();
// Downloads (or Documents when there is none) followed by the app's folder.
QString defaultSaveDir();
// The folder received files go to now.
QString saveDir();
// The preference that remembers the chosen folder.
inline constexpr const char *saveDirPreference = "files_save_dir";

// A sink for a file into the save folder, below `subdir` (a relative path with
// "/" between its parts, each cleaned by the file-name rule); none when the
// folder cannot be made or would lie outside the save folder.
std::unique_ptr<TransferSink> openReceivedFile(const QString &name, const QString &subdir = {});
// A sink for a file into the preview folder; sweeps previews older than a day first.
std::unique_ptr<TransferSink> openPreviewFile(const QString &name);
// A preview of less than a day is still there.
bool previewStillThere(const QString &path);
// The per-user folder only this user can read, where previews live.
std::optional<QString> previewDir();

// Opens a document, picture, sound or video with the system's application;
// anything else (or a file that is gone) is shown in its folder instead.
void launchReceivedFile(const QString &path);
// A folder opens; a file is shown selected in its folder; else its parent opens.
void openReceivedFolder(const QString &path);

// A free path for a new file: the name itself, else "stem (2).ext" … "stem (9999).ext",
// else "<milliseconds>-name". Taken means something (a file, a folder, a link) or
// its ".part" is there.
QString uniquePath(const QString &folder, const QString &name);

// Seams for tests: the standard folders and the system opener.
struct ReceivedFilesEnvironment {
    std::optional<QString> downloads; // none: the platform's
    std::optional<QString> documents;
    std::optional<QString> previewRoot; // the per-user cache folder
    enum class Open { File, Folder, Reveal };
    std::function<void(Open, const QString &path)> opener; // none: the system's
};
ReceivedFilesEnvironment &receivedFilesEnvironment();

} // namespace hvt::files
