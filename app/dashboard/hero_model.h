#pragma once

// What the device header card and the quick modes show, computed once per
// drawing from the device and one `now`: the lock and time arithmetic, the
// status lines, the action buttons and the mode cards with the instants their
// taps lock until. Pure, so the arithmetic is tested on a fake clock.

#include "device.h"

#include <QColor>

#include <optional>

namespace hvt {

class FamilyStore;
class RulePages;
class SessionPages;
class LocationPages;

struct HeroState {
    bool online = false;
    bool live = true; // the app reaches the service: states are current
    // The last save's result is known. Until the server says what it holds,
    // the card claims no lock state and no time: the rules it holds are the
    // ones from before the save, which may have been made meanwhile.
    bool known = true;
    bool quiet = false; // online by the hour rule only (an iPhone)
    bool parentLock = false;
    bool locked = false;
    int bonus = 0; // today's extra minutes
    std::optional<int> allowed; // today's limit plus the bonus
    std::optional<int> remaining;
    std::optional<qreal> fraction; // remaining / allowed
    // What the ring draws: 0 when locked, none (a full ring) without a fraction.
    std::optional<qreal> ringFraction;

    // `limit`: today's allowed minutes, where the device does not say how many are left;
    // `unknown`: no figure, while the last save's result is not known.
    enum class Centre { lock, unlimited, minutes, limit, unknown };
    Centre centre = Centre::unlimited;
    QString centreValue; // "∞", the short minutes left or allowed
    QString centreLabel; // "no limit", "left" or "limit"

    QString pillText;
    QString mainLine;
    QString usageLine;
    std::optional<QString> warningLine;
    std::optional<QString> blockLine; // "⛔ Blocked: …" while the internet or games are blocked
    std::optional<QString> pauseLine;
    bool showResume = false;

    bool operator==(const HeroState &) const = default;
};

// Not `live` while the app cannot reach the service: the pill then tells the
// age of the last known state. Not `known` while a save's result is not known
// (FamilyStore::policyUnconfirmed).
HeroState heroState(const Device &device, const Instant &now, bool canEdit, bool live = true, bool known = true);

// The buttons of the header card, in their order: an iPhone's call choice and
// another device's in-app call exclude each other.
enum class HeroAction {
    lock,
    addTime,
    quickBlock,
    message,
    iosCall,
    appCall,
    findPhone,
    camera,
    remote,
    files,
    shutDown,
    screenOff
};

// The buttons the member's role and permissions and the device allow; none
// without edit rights.
QList<HeroAction> heroActions(const FamilyStore &store, const Device &device);
// The buttons that can be drawn: those opening a feature that has not
// registered its page (or its label) are left out.
QList<HeroAction> drawableHeroActions(const QList<HeroAction> &actions, const RulePages *rules,
    const SessionPages *sessions, const LocationPages *location);

bool cameraSupported(const Device &device);
bool findPhoneSupported(const Device &device);
bool remoteSupported(const Device &device);

// The policy the lock button saves: lockedNow turned to the opposite of the
// parent lock shown, timed lock and unlock cleared.
Policy withParentLock(const Policy &policy, bool lock);

// ---- quick modes ----

enum class QuickModeKind { lockedUntil, blocked, study, eyeBreak, untilMorning, mealtime };

struct QuickMode {
    QuickModeKind kind = QuickModeKind::eyeBreak;
    QString title;
    QString subtitle;
    QColor color;
    std::optional<Instant> until; // what the tap locks (or, studying, blocks) until; none unlocks now

    bool operator==(const QuickMode &) const = default;
};

// Today's local 06:30, or tomorrow's when today's is not after `now` (the
// next calendar day: a change of summer time overnight does not move it).
Instant nextMorning(const Instant &now);
QList<QuickMode> quickModes(const Device &device, const Instant &now);

} // namespace hvt
