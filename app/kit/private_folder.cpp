#include "kit/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hvt {

std::optional<QString> privateFolder(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString folder = QDir::cleanPath(path);
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(info.absolutePath()))
            return std::nullopt;
        // Made closed, so it is never open for a moment; a folder made by
        // someone else meanwhile is judged below like any other.
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
#ifdef Q_OS_UNIX
    struct stat st { };
    const QByteArray name = QFile::encodeName(folder);
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return std::nullopt;
#else
    const QFileInfo made(folder);
    if (made.isSymLink() || !made.isDir())
        return std::nullopt;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return folder;
}

} // namespace hvt
