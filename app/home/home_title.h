#pragma once

// The selected device at the top of the home screen: the wide app bar's title
// (child avatar, child name with an optional rename button, the device and its
// child-app version) and, on narrow windows, the child picker built on it: a
// button that opens the list of children and devices with their status and
// "lock all" entries. Both update in place when the device changes.

#include "device.h"
#include "home/home_popup.h"
#include "kit/tappable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hvt {

class ChildAvatar;
class FamilyStore;
class IconButton;
class Label;

class DeviceTitle : public QWidget {
    Q_OBJECT
public:
    explicit DeviceTitle(QWidget *parent = nullptr);

    // `rename` empty: no rename button.
    void setDevice(const Device &device, std::function<void()> rename = {});
    const std::optional<Device> &device() const { return m_device; }
    Label *nameLabel() const { return m_name; }
    Label *detailLabel() const { return m_detail; }
    IconButton *renameButton() const { return m_rename; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshDetail();

    std::optional<Device> m_device;
    std::function<void()> m_onRename;
    ChildAvatar *m_avatar;
    Label *m_name;
    IconButton *m_rename;
    Label *m_detail;
};

// One device in the picker's list: platform icon with a status dot, name,
// status line (the last known state and its age while not `live`), and a check
// mark when selected.
QWidget *pickerDeviceRow(const Device &device, bool selected, const Instant &now, bool live = true);

// The picker's list for the store as it is now; values as the home screen reads them.
PopupList *buildPickerList(
    const FamilyStore &store, const std::optional<QString> &selectedId, const Instant &now, QWidget *parent = nullptr);

class ChildPicker : public Tappable {
    Q_OBJECT
public:
    // `onChoose` receives the chosen entry's value.
    ChildPicker(FamilyStore &store, std::function<void(const QString &)> onChoose, QWidget *parent = nullptr);

    void setDevice(const Device &device);
    // The device's row in the open list, as the device is now.
    void drawDevice(const Device &device, const std::optional<QString> &selectedId, const Instant &now);
    DeviceTitle *title() const { return m_title; }
    // The list while it is open.
    PopupList *openList() const { return m_list; }
    void open();

protected:
    void changeEvent(QEvent *event) override;

private:
    FamilyStore &m_store;
    std::function<void(const QString &)> m_onChoose;
    DeviceTitle *m_title;
    QPointer<PopupList> m_list;
};

} // namespace hvt
