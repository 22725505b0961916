#pragma once

// What the rule screens share: a wrapped label, the page frame, emptying a
// list before it is drawn again, and the save of a screen's own part of the
// policy that closes the page once the server took it.

#include "kit/icons.h"

#include "device.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QLayout;
class QWidget;

namespace hvt {

class FamilyStore;
class Label;
class Scaffold;
struct TextStyle;

Label *wrappedLabel(const QString &text, const TextStyle &style, ThemeColor color);

// Fills `page` with a page frame of that title and gives it.
Scaffold *pageFrame(QWidget *page, const QString &title);

// Takes every item but the last `keep` out of the layout and deletes their widgets later.
void clearLayout(QLayout *layout, int keep = 0);

// Saves `edit` on the device as the store holds it now with the saving
// sentences ("Saved…" or "Could not save: …"), and closes `page` when the
// server took it. True on success.
QCoro::Task<bool> saveAndClose(QWidget *page, FamilyStore &store, Device device, std::function<void(Policy &)> edit);

} // namespace hvt
