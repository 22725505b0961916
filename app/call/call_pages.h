#pragma once

// What the calls give the home screen: the watcher of the calls the child
// devices place, which rings in front of whatever is shown. The application
// makes one (makeCallPages) and hands it down by constructor; a home screen
// given none watches no calls.

#include <functional>
#include <memory>

class QObject;

namespace hvt {

class FamilyStore;
class Navigator;

class CallPages {
public:
    virtual ~CallPages() = default;

    // Starts watching with the store and a getter of the root navigator; the
    // watcher is parented to `owner` and goes with it.
    virtual QObject *watchIncoming(
        FamilyStore &store, std::function<Navigator *()> navigator, QObject *owner) const = 0;
};

std::unique_ptr<CallPages> makeCallPages();

} // namespace hvt
