#pragma once

// The device-management flows of the home screen and its menu: renaming a
// device or a child, moving a device to another child, removing a device and
// installing the application's own update, with the rename and move dialogs;
// and the closing of what stays open about a device that leaves the family.
//
// Each flow checks after every dialog that the home screen is still shown and
// stops quietly when it is not; a change is built on the device as the store
// holds it after the dialog (a device gone meanwhile closes the dialogs about
// it, and ends the flow). Every
// failure is caught and shown: a rename or move failure in a 4-second snack
// bar on the window (even when the home screen closed meanwhile), a removal
// failure in a dialog while the home screen is shown.

#include "kit/pending.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace hvt {

class FamilyStore;

// The longest device name, in characters as a reader counts them.
inline constexpr int maxDeviceNameLength = 60;

struct RenameRequest {
    QString title;
    QString label;
    QString initial;
    int maxLength = maxDeviceNameLength;
    std::optional<QString> note;
};

// The field as typed when saved (Save or Enter), none when cancelled.
Pending<std::optional<QString>> showRenameDialog(QWidget *context, const RenameRequest &request);

// The chosen candidate or the typed name (trimmed), none when cancelled.
Pending<std::optional<QString>> showMoveDialog(QWidget *context, const QStringList &candidates);

// Capitalises a letter typed at the start of a word, as a phone's keyboard
// does for names; pasted and earlier text stay as they are.
QString capitaliseTyped(const QString &before, const QString &after);

// Where the outcome of a change shows: the window's navigator, taken before
// the change starts so that it shows even when the home screen has closed.
QPointer<QWidget> snackHost(QWidget *home);

QCoro::Task<void> renameDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId);
QCoro::Task<void> renameChildFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString childName);
QCoro::Task<void> moveDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId);
QCoro::Task<void> removeDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId);
QCoro::Task<void> installUpdateFlow(QPointer<QWidget> home);

// Closes every page, sheet and dialog about a device that has left the family
// since `known` was taken (removed on another computer, its family left), and
// says why: a save there could only fail. `known` becomes the family's devices
// as they are now.
void closeWhatShowsGoneDevices(QWidget *home, const FamilyStore &store, QSet<QString> &known);
QSet<QString> familyDeviceIds(const FamilyStore &store);

} // namespace hvt
