#pragma once

// What every session controller runs on, handed over in one piece: the
// family store (the live channel, the relay and the device list), the clock
// its timers run on, and the WebRTC engine. Tests give a fake clock and a
// fake engine; the app the store's clock and the system engine.

namespace hvt {
class Clock;
class FamilyStore;
} // namespace hvt
namespace hvt::media {
class RtcEngine;
}

namespace hvt::rtc {

struct SessionContext {
    FamilyStore &store;
    Clock &clock;
    media::RtcEngine &engine;

    // The store's clock and the system engine.
    static SessionContext of(FamilyStore &store);
};

} // namespace hvt::rtc
