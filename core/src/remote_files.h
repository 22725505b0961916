#pragma once

// Folder listings of the child device as the remote file browser receives them.

#include "instant.h"
#include "json_support.h"

#include <optional>
#include <vector>

namespace hvt {

class FsEntry {
public:
    FsEntry() = default;
    FsEntry(QString name, QString path, bool isDir, qint64 size = 0, std::optional<Instant> modified = {})
        : m_name(std::move(name))
        , m_path(std::move(path))
        , m_isDir(isDir)
        , m_size(size)
        , m_modified(std::move(modified))
    {
    }

    static FsEntry fromJson(const Json &map);
    Json toJson() const;

    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; } // in the child's own form
    bool isDir() const { return m_isDir; }
    qint64 size() const { return m_size; }
    const std::optional<Instant> &modified() const { return m_modified; }

    bool operator==(const FsEntry &) const = default;

private:
    QString m_name;
    QString m_path;
    bool m_isDir = false;
    qint64 m_size = 0;
    std::optional<Instant> m_modified;
};

class FsListing {
public:
    static FsListing fromJson(const Json &map);

    const QString &path() const { return m_path; }
    const std::optional<QString> &parent() const { return m_parent; } // none at a root
    const std::vector<FsEntry> &entries() const { return m_entries; }
    bool more() const { return m_more; } // the child left entries out
    const std::optional<QString> &error() const { return m_error; }

private:
    QString m_path;
    std::optional<QString> m_parent;
    std::vector<FsEntry> m_entries;
    bool m_more = false;
    std::optional<QString> m_error;
};

enum class FsSort { Name, Newest, Largest };

// Folders first, then by `sort`; the input is left as it was.
std::vector<FsEntry> sortEntries(const std::vector<FsEntry> &entries, FsSort sort);

// "512 B", "2 KB", "1,5 MB": the browser's compact size, "," as decimal separator
// in every language.
QString formatBytes(qint64 count, QChar decimalMark = QLatin1Char(','));

} // namespace hvt
