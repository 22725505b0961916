#pragma once

// The live-session pages of a child device that the dashboard's header card,
// the rules' call choices and the home screen open: chat, camera, remote
// control and its history, files and the in-app call. The application makes one (makeSessionPages, in window/,
// which alone sees every session feature) and hands it down by constructor;
// a screen given none leaves those buttons and choices out.

#include "device.h"

#include <memory>

class QWidget;

namespace hvt {

class FamilyStore;

class SessionPages {
public:
    virtual ~SessionPages() = default;

    virtual QWidget *chat(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *camera(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *remote(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *files(FamilyStore &store, const Device &device) const = 0;
    // The in-app call to a child device, with video or sound only.
    virtual QWidget *call(FamilyStore &store, const Device &device, bool video) const = 0;
    // The remote-control sessions held with a device, from the home menu.
    virtual QWidget *remoteHistory(FamilyStore &store, const Device &device) const = 0;
};

std::unique_ptr<SessionPages> makeSessionPages();

} // namespace hvt
