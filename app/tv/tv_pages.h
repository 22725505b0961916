#pragma once

// The smart-TV pages other features open: a TV's overview in the device
// dashboard, and adding a TV or its setup guides from the add-device page.
// The application makes one (makeTvPages) and hands it to the screens that
// open them; a screen given none leaves the TV card and rows out.

#include "device.h"

#include <QString>

#include <memory>

class QWidget;

namespace hvt {

class FamilyStore;
class RulePages;

class TvPages {
public:
    virtual ~TvPages() = default;

    // A managed TV's overview card of the dashboard.
    virtual QWidget *overview(FamilyStore &store, const Device &device) const = 0;
    // Adding a TV of the linked account for a child with the rules it starts
    // from; the page closes with true once a TV was added.
    virtual QWidget *add(FamilyStore &store, QString childName, Policy policy) const = 0;
    // The setup guides (`lg`: the LG guide first).
    virtual QWidget *guide(bool lg) const = 0;
};

// The TV pages of this application; the overview opens the rule screens of
// `rules` (none: its rule cards open nothing), which outlives them.
std::unique_ptr<TvPages> makeTvPages(const RulePages *rules);

} // namespace hvt
