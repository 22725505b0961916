#pragma once

// What the card and the page do with a position: open the location page,
// share it, copy its link, and open directions to it in the browser.

#include "location/tile_math.h"

#include "device.h"
#include "net/device_location.h"

#include <QList>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace hvt {

class FamilyStore;

// Pushes the device's location page as a full page on the navigator of `context`.
void openLocation(QWidget *context, FamilyStore &store, const Device &device);

// The share text of the position with the device's child's name. There is no
// share sheet on this desktop: the whole text goes to the clipboard instead.
void shareLocation(QWidget *context, const Device &device, const DeviceLocation &location);
// The link alone to the clipboard, and "copied" in a snack bar.
void copyLocationLink(QWidget *context, const DeviceLocation &location);
// Directions from `me` (when known) to the position, in the browser.
void openDirections(const DeviceLocation &location, const std::optional<LatLon> &me);

// "Share location" and "Copy link" for the position `location()` gives at the
// time of the press (nothing when it gives none).
QList<QPushButton *> shareLocationButtons(QWidget *context, std::function<Device()> device,
    std::function<std::optional<DeviceLocation>()> location);

// Tests and platforms with a share sheet: the sheet's call, true when it shared.
using ShareSheet = std::function<bool(const QString &text, const QString &subject)>;
void setShareSheet(ShareSheet sheet);

} // namespace hvt
