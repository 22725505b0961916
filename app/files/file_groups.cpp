/*
 * Sorts files into groups by the extension in their name, without looking at their content, and
 * tells which groups can be viewed.
 */
#include "files/file_groups.h"

#include <QHash>

namespace hvt::files {

FileGroup fileGroupOf(const QString &name)
{
    // Built once, on the first call. The extensions must be written in lower case, because the
    // name is lowered before the lookup.
    static const QHash<QString, FileGroup> groups = [] {
        QHash<QString, FileGroup> g;
        auto add = [&](FileGroup group, std::initializer_list<const char *> extensions) {
            for (const char *e : extensions)
                g.insert(QString::fromLatin1(e), group);
        };
        add(FileGroup::Image, { "jpg", "jpeg", "png", "gif", "webp", "heic", "bmp" });
        add(FileGroup::Video, { "mp4", "mov", "mkv", "avi", "3gp", "webm" });
        add(FileGroup::Audio, { "mp3", "m4a", "wav", "aac", "ogg", "flac" });
        add(FileGroup::Pdf, { "pdf" });
        add(FileGroup::Document, { "doc", "docx", "odt", "rtf", "txt", "pages" });
        add(FileGroup::Spreadsheet, { "xls", "xlsx", "csv", "ods", "numbers" });
        add(FileGroup::Presentation, { "ppt", "pptx", "odp", "key" });
        add(FileGroup::Archive, { "zip", "rar", "7z", "tar", "gz" });
        add(FileGroup::Installer, { "apk", "exe", "msi", "dmg" });
        return g;
    }();
    const QString lower = name.toLower();
    // Only the last dot counts: "a.tar.gz" is looked up as "gz" and is an archive. A name without
    // a dot, or one ending in a dot, is Other.
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileGroup::Other;
    return groups.value(lower.mid(dot + 1), FileGroup::Other);
}

bool isViewable(FileGroup group)
{
    // Each group is listed and there is no default, so a compiler can warn when a new one is left
    // out.
    switch (group) {
    case FileGroup::Image:
    case FileGroup::Video:
    case FileGroup::Audio:
    case FileGroup::Pdf:
    case FileGroup::Document:
    case FileGroup::Spreadsheet:
    case FileGroup::Presentation:
        return true;
    case FileGroup::Archive:
    case FileGroup::Installer:
    case FileGroup::Other:
        return false;
    }
    return false;
}

} // namespace hvt::files
