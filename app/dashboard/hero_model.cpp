/*
 * Turns one copy of a device and one `now` into what the header card and the quick modes show,
 * without drawing anything. heroState() first settles the lock, the bonus and the allowed minutes,
 * then picks the centre figure and the text lines from them. heroActions() chooses buttons by edit
 * rights, permissions and device support, and drawableHeroActions() then drops those whose pages
 * are absent. Nothing is kept between calls, and the texts come from the current catalogue, so a
 * new language or a later time needs a new call.
 */
#include "dashboard/hero_model.h"

#include "dashboard/dashboard_model.h"
#include "dashboard/missing_perms.h"
#include "devices/screen_time.h"
#include "kit/block_texts.h"
#include "kit/formatters.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"
#include "net/family_store.h"

#include "block_now.h"
#include "local_time.h"
#include "usage_day.h"

namespace hvt {

namespace {

// Reads the lock and time fields of `h`, so heroState() must fill them first. A parent lock wins
// over the reason the device reports, and either lock hides the time left.
QString mainLine(const Device &device, const HeroState &h)
{
    const S &txt = l10n::texts();
    const Policy &p = device.policy;
    // The end time is named only for a purely timed lock: with lockedNow set, lockedUntil is not
    // when the lock ends. The first test also guards the dereference.
    if (h.locked && h.parentLock)
        return !p.lockedUntil || p.lockedNow ? txt.boMeDangKhoa() : txt.khoaDen(hhmm(*p.lockedUntil));
    if (h.locked) {
        const QString reason = device.status.lockReason.value_or(QString());
        if (reason == QLatin1String("schedule"))
            return txt.dangTrongGioNghi();
        if (reason == QLatin1String("dailyLimit"))
            return txt.daHetGioHomNay();
        // A lock with no reason, or with one not listed above, still gets a general text.
        return txt.dangKhoa();
    }
    // Tests whether a figure exists, not its size: 0 minutes left is still shown as time left.
    if (h.remaining)
        return txt.con(formatMinutes(*h.remaining));
    // A limit holds whether or not the device says how much of it is left (an
    // iPhone never does: Apple counts the time on the device).
    return h.allowed ? txt.chuaBaoThoiGianCon() : txt.khongGioiHanHomNay();
}

QString usageLine(const Device &device, const HeroState &h)
{
    const S &txt = l10n::texts();
    QStringList parts;
    if (device.status.todayMin)
        parts.append(txt.daDung(formatMinutes(*device.status.todayMin)));
    // The allowance already contains the bonus: a limit of 60 with 15 extra shows 75 allowed, with
    // a note of 15 added. It is left out while a save's result is unknown, but the time used
    // stays, as no rule affects it.
    if (h.allowed && h.known)
        parts.append(
            txt.duoc(formatMinutes(*h.allowed), h.bonus >= 1 ? txt.coThem(formatMinutes(h.bonus)) : QString()));
    return parts.join(QStringLiteral(" · "));
}

// Codes for which permWarningText() has no text are skipped; if none remain there is no line at
// all, rather than a bare warning sign.
std::optional<QString> warningLine(const DeviceStatus &status)
{
    QStringList texts;
    for (const QString &code : status.warnings)
        if (const std::optional<QString> text = permWarningText(code))
            texts.append(*text);
    if (texts.isEmpty())
        return std::nullopt;
    return QStringLiteral("⚠ ") + l10n::texts().mayConThieuQuyen(l10n::joinList(texts));
}

} // namespace

HeroState heroState(const Device &device, const Instant &now, bool canEdit, bool live, bool known)
{
    const S &txt = l10n::texts();
    const Policy &p = device.policy;
    const DeviceStatus &s = device.status;
    HeroState h;
    h.online = device.isOnline(now);
    h.quiet = device.isQuietOnline(now);
    h.parentLock = p.parentLockAt(now);
    h.locked = s.locked || h.parentLock;
    h.bonus = todaysBonus(p, now);
    h.allowed = todaysAllowed(p, now);
    h.remaining = s.remainingMin;
    // A limit of 0 would divide by zero, so it leaves no fraction. With 30 minutes left of 120 the
    // fraction is 0.25.
    if (h.remaining && h.allowed && *h.allowed != 0)
        h.fraction = qreal(*h.remaining) / *h.allowed;
    h.known = known;
    h.ringFraction = h.locked || !known ? std::optional<qreal>(0) : h.fraction;

    // The order is the priority: an unknown save result hides even a lock, a lock hides the
    // minutes, and the minutes left are preferred to the plain limit.
    if (!known) {
        h.centre = HeroState::Centre::unknown;
    } else if (h.locked) {
        h.centre = HeroState::Centre::lock;
    } else if (h.remaining) {
        h.centre = HeroState::Centre::minutes;
        h.centreValue = shortMinutes(*h.remaining);
        h.centreLabel = txt.conLai();
    } else if (h.allowed) {
        h.centre = HeroState::Centre::limit;
        h.centreValue = shortMinutes(*h.allowed);
        h.centreLabel = txt.gioiHan();
    } else {
        h.centre = HeroState::Centre::unlimited;
        h.centreValue = QStringLiteral("∞");
        h.centreLabel = txt.khongGioiHan();
    }

    h.live = live;
    h.pillText = deviceStateText(device, now, live);
    h.mainLine = known ? mainLine(device, h) : txt.outcomeUnknown();
    h.usageLine = usageLine(device, h);
    h.warningLine = warningLine(s);
    const BlockNow block = BlockNow::of(p, now);
    if (block.any())
        h.blockLine = QStringLiteral("⛔ ") + blockSummary(block);
    // The pause is over at the very instant it ends, since `now` must be earlier. Without edit
    // rights the line still shows, but not the resume button.
    const bool paused = s.pausedUntil && now < *s.pausedUntil;
    if (paused)
        h.pauseLine = txt.tamDungQuanLyDen(hhmm(*s.pausedUntil));
    h.showResume = paused && canEdit;
    return h;
}

// Desktops answer through supports() and Android through its reported hardware; other platforms,
// iOS among them, get no camera button.
bool cameraSupported(const Device &device)
{
    if (isDesktop(device.platform))
        return device.status.supports(QStringLiteral("camera"));
    return device.platform == DevicePlatform::android && device.status.hasHardware(QStringLiteral("camera"));
}

bool findPhoneSupported(const Device &device)
{
    return (device.platform == DevicePlatform::android || device.platform == DevicePlatform::ios)
        && device.status.features.contains(QStringLiteral("ring"));
}

bool remoteSupported(const Device &device)
{
    if (isDesktop(device.platform))
        return device.status.supports(QStringLiteral("remote"));
    return device.platform == DevicePlatform::android && device.status.features.contains(QStringLiteral("remote"));
}

// The order of the appends is the order of the buttons. Most buttons need both a permission and a
// device able to do the work; `has` asks the store for the permission.
QList<HeroAction> heroActions(const FamilyStore &store, const Device &device)
{
    QList<HeroAction> out;
    if (!store.canEditDevice(device))
        return out;
    auto has = [&](const char *perm) { return store.has(device, QLatin1String(perm)); };
    const bool desktop = isDesktop(device.platform);
    const DevicePlatform platform = device.platform;
    if (has("lock"))
        out << HeroAction::lock << HeroAction::addTime;
    if (has("lock") && quickBlockSupported(device))
        out << HeroAction::quickBlock;
    // A desktop must report chat support, while iOS needs only the permission. Android gets no
    // message button here.
    if (has("chat") && ((desktop && device.status.supports(QStringLiteral("chat"))) || platform == DevicePlatform::ios))
        out << HeroAction::message;
    if (has("call") && platform == DevicePlatform::ios)
        out << HeroAction::iosCall;
    if (has("call") && platform != DevicePlatform::ios && device.status.features.contains(QStringLiteral("call")))
        out << HeroAction::appCall;
    if (findPhoneSupported(device) && has("location"))
        out << HeroAction::findPhone;
    if (cameraSupported(device) && has("call"))
        out << HeroAction::camera;
    if (has("remote") && remoteSupported(device))
        out << HeroAction::remote;
    if (device.status.canBrowseFiles() && has("remote"))
        out << HeroAction::files;
    if (desktop && has("power"))
        out << HeroAction::shutDown;
    if (platform == DevicePlatform::android && has("power"))
        out << HeroAction::screenOff;
    return out;
}

QList<HeroAction> drawableHeroActions(const QList<HeroAction> &actions, const RulePages *rules,
    const SessionPages *sessions, const LocationPages *location)
{
    // Keeps the given order. An in-app call needs both the rules and the session pages; locking,
    // adding time, shutting down and turning the screen off need no page and pass through.
    QList<HeroAction> out;
    for (HeroAction a : actions) {
        const bool session
            = a == HeroAction::message || a == HeroAction::camera || a == HeroAction::remote || a == HeroAction::files;
        const bool missing = (session && !sessions) || (a == HeroAction::quickBlock && !rules)
            || (a == HeroAction::findPhone && !location) || (a == HeroAction::iosCall && !rules)
            || (a == HeroAction::appCall && (!rules || !sessions));
        if (!missing)
            out.append(a);
    }
    return out;
}

Policy withParentLock(const Policy &policy, bool lock)
{
    // Edits a copy, leaving the caller's policy as it was. The timed fields are cleared when
    // unlocking as well as locking, so that lockedNow alone carries the choice.
    return policy.copyWith([lock](Policy &q) {
        q.lockedNow = lock;
        q.lockedUntil.reset();
        q.unlockUntil.reset();
    });
}

// ---- quick modes ----

Instant nextMorning(const Instant &now)
{
    const QDateTime local = now.toLocal();
    const QTime morning(6, 30);
    // At 02:00 this gives 06:30 the same day; at 22:00 it gives 06:30 the next day.
    if (const auto today = localDateTimeAfter(local.date(), morning, local))
        return Instant(*today);
    return Instant(localDateTime(local.date().addDays(1), morning));
}

QList<QuickMode> quickModes(const Device &device, const Instant &now)
{
    const S &txt = l10n::texts();
    QList<QuickMode> modes;
    const std::optional<Instant> &lockedUntil = device.policy.lockedUntil;
    // A timed lock that has already run out gets no card.
    if (lockedUntil && now < *lockedUntil)
        modes.append({ QuickModeKind::lockedUntil, txt.dangKhoaDen(hhmm(*lockedUntil)), txt.chamDeMoNgay(),
            QColor::fromRgba(Hvt::orange), std::nullopt });
    // Shared by the study and eye-break cards, so both end at the same instant. At 14:20 they run
    // until 15:20, and the mealtime card, 2700 seconds long, until 15:05.
    const Instant hour = now.addSecs(3600);
    const BlockNow block = BlockNow::of(device.policy, now);
    // A running block replaces the study card, so the two never appear together. The blocked card
    // has no end instant, which makes its tap lift the block instead of starting one.
    if (block.any())
        modes.append({ QuickModeKind::blocked, blockSummary(block), pk(QStringLiteral("qb.modeOnSub")),
            QColor::fromRgba(Hvt::orange), std::nullopt });
    else if (quickBlockSupported(device))
        modes.append({ QuickModeKind::study, pk(QStringLiteral("qb.mode1h")), pk(QStringLiteral("qb.mode1hSub")),
            QColor::fromRgba(Hvt::blue), hour });
    modes.append({ QuickModeKind::eyeBreak, txt.nghiMat1Gio(), txt.khoaTuMoLuc(hhmm(hour)),
        QColor::fromRgba(Hvt::tealAccent), hour });
    modes.append({ QuickModeKind::untilMorning, txt.khoaDenSangMai(), txt.tuMoLuc0630(), QColor::fromRgba(Hvt::purple),
        nextMorning(now) });
    modes.append({ QuickModeKind::mealtime, txt.gioCom45Phut(), txt.caNhaAnComCat(), QColor::fromRgba(Hvt::amber),
        now.addSecs(2700) });
    return modes;
}

} // namespace hvt
