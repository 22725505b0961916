#pragma once

// The kinds of file the browser tells apart by extension: for the row icons,
// and for what "View" may hand to the system's default application.

#include <QString>

namespace hvt::files {

enum class FileGroup { Image, Video, Audio, Pdf, Document, Spreadsheet, Presentation, Archive, Installer, Other };

// By the text after the last dot of the lower-cased name; Other without a dot.
FileGroup fileGroupOf(const QString &name);

// Documents, images, audio and video: what the system may open by itself.
// Archives, installers and everything unknown are only shown in their folder.
bool isViewable(FileGroup group);

} // namespace hvt::files
