#pragma once

// Folders and files that only this user may read: what the app keeps on disk
// about the family (map tiles of where the children are, previews of their
// files) stays out of other local accounts' reach.

#include <QFileDevice>
#include <QString>

#include <optional>

namespace hvt {

// Owner read and write (0600).
inline constexpr QFileDevice::Permissions privateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// `path` as a folder only this user may enter (0700): made when missing (its
// parents as usual), closed again when it was open to others. None when it
// cannot be made, is a link, or belongs to another account.
std::optional<QString> privateFolder(const QString &path);

} // namespace hvt
