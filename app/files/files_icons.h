#pragma once

// The file browser's icons: folders, the kinds of file, and its few actions,
// drawn as strokes on the 24×24 grid and tinted at paint time.

#include "files/file_groups.h"
#include "kit/icons.h"

namespace hvt::files {

enum class FilesIcon {
    folder,
    folderOpen,
    folderOff,
    specialFolder,
    devices,
    lockedClock,
    noConnection,
    file,
    image,
    video,
    audio,
    pdf,
    document,
    spreadsheet,
    presentation,
    archive,
    installer,
    download,
    saveLocation,
    sort,
    up,
};

Glyph glyph(FilesIcon icon);
FilesIcon iconOf(FileGroup group);

} // namespace hvt::files
