/*
 * Works out which alerts a device has and draws them. deviceAlerts builds the list afresh from the
 * device's status, its policy and the pending requests, in a fixed order: protection warnings, one
 * request, offline, paused, limit reached. AlertCard draws a single alert, and ProtectionChip sums
 * up a list of them in one line. IosProtectionChip works from an IosProtection record instead of
 * alerts. A tap on either chip builds a new sheet from the data it holds and pushes it on the
 * navigator.
 */
#include "dashboard/device_alerts.h"

#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"
#include "net/family_records.h"
#include "net/family_store.h"

#include "usage_day.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Milliseconds in 64 bits, like the epoch differences they are compared with.
constexpr qint64 minuteMs = 60 * 1000;
constexpr qint64 dayMs = 24 * 60 * minuteMs;

// Needs a branch for each code in protectionWarningCodes(): a code listed there but not here would
// give an alert with an empty body.
QString warningBody(const QString &code)
{
    const S &txt = l10n::texts();
    if (code == QLatin1String("screenTimeOff"))
        return txt.warnScreenTimeOff();
    if (code == QLatin1String("removalNotBlocked"))
        return txt.warnRemovalNotBlocked();
    if (code == QLatin1String("stPasscodeMissing"))
        return txt.warnStPasscodeMissing();
    if (code == QLatin1String("childIsAdmin"))
        return txt.warnChildIsAdmin();
    if (code == QLatin1String("adminOff"))
        return txt.warnAdminOff();
    if (code == QLatin1String("accessibilityOff"))
        return txt.warnAccessibilityOff();
    if (code == QLatin1String("overlayOff"))
        return txt.warnOverlayOff();
    return QString();
}

// Wraps a constant as a ThemeColor that ignores the theme, so the colour is the same in light and
// dark.
ThemeColor fixed(QRgb rgba)
{
    return [rgba](const Theme &) { return QColor::fromRgba(rgba); };
}

// The values are captured by copy because the returned function is called later, when this call is
// over.
ThemeColor tinted(QRgb rgba, qreal opacity)
{
    return [rgba, opacity](const Theme &) { return withOpacity(QColor::fromRgba(rgba), opacity); };
}

Label *wrapped(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *label = new Label(text, style, std::move(color));
    label->setWordWrap(true);
    return label;
}

Label *wrapped(const QString &text, const TextStyle &style, const QColor &color)
{
    // The explicit ThemeColor selects the other overload, which takes a function; a plain colour
    // would lead back to this one.
    return wrapped(text, style, ThemeColor([color](const Theme &) { return color; }));
}

// An end-aligned "Close" button that closes the sheet holding `content`.
QWidget *closeRow(QWidget *content)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    QPushButton *close = makeButton(ButtonKind::text, l10n::texts().dong());
    // `content` is the context of the connection, so the lambda cannot run once the sheet's
    // content is destroyed.
    QObject::connect(close, &QPushButton::clicked, content, [content] { popRoute(content); });
    row->addWidget(close);
    return holder;
}

// Takes charge of `content`, which arrives without a parent. With no navigator above `context`
// nothing would ever own it, so it is deleted; callers must not touch it after this call.
void openSheet(QWidget *context, QWidget *content, qreal maxHeight)
{
    if (Navigator *nav = Navigator::of(context))
        nav->push(new BottomSheetRoute(content, BottomSheetOptions { maxHeight, true }), context);
    else
        delete content;
}

// A numbered teal circle (radius 13) for the fixing steps.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int number, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_number(number)
    {
        // Matches the circle drawn below, so the two sizes must change together.
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Hvt::brandTeal));
        p.drawEllipse(QRectF(0, 0, 26, 26));
        // The pen was switched off to draw the circle without an outline; without a new one the
        // number would not show.
        p.setPen(Qt::white);
        p.setFont(TextStyle { 13, 700 }.font());
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The returned layout has no parent yet. The caller must install or add it, and only then do the
// two widgets get a parent. Top alignment keeps the leading widget level with the first line of
// text.
QHBoxLayout *leadingRow(QWidget *leading, QWidget *text, int spacing = 12)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(leading, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

QWidget *checkRow(bool met, const QString &name, const QString &detail)
{
    const Theme &t = currentTheme();
    auto *holder = new QWidget;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrapped(name, t.bodyMedium.withWeight(600), role::onSurface));
    texts->addWidget(wrapped(detail, TextStyle { 13 }, role::onSurfaceVariant));
    auto *textHolder = new QWidget;
    // The labels went into a layout that had no widget; this call makes textHolder their parent.
    // The holder is needed because leadingRow takes a widget, not a layout.
    textHolder->setLayout(texts);
    // A layout set on a widget takes the style's default margins unless told otherwise, which
    // would push the text out of line with the icon.
    texts->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconView(met ? Icon::checkCircle : Icon::cancel, 22, fixed(met ? Hvt::green : Hvt::red));
    auto *row = leadingRow(icon, textHolder);
    row->setContentsMargins(0, 4, 0, 4);
    holder->setLayout(row);
    return holder;
}

} // namespace

// Decides which reported warnings become protection alerts. The list is built once and lives until
// the program ends, so the returned reference stays valid.
const QStringList &protectionWarningCodes()
{
    static const QStringList codes = { QStringLiteral("screenTimeOff"), QStringLiteral("removalNotBlocked"),
        QStringLiteral("stPasscodeMissing"), QStringLiteral("childIsAdmin"), QStringLiteral("adminOff"),
        QStringLiteral("accessibilityOff"), QStringLiteral("overlayOff") };
    return codes;
}

// The checks are independent, so one device can have several alerts at once. They are appended in
// the order the caller will find them.
QList<DeviceAlert> deviceAlerts(const QList<PendingRequest> &pendingRequests, const Device &device, const Instant &now)
{
    const S &txt = l10n::texts();
    QList<DeviceAlert> alerts;
    for (const QString &code : device.status.warnings) {
        // Codes outside the list are skipped without an alert. The title is the same for every
        // code and only the body differs, which lets ProtectionChip show one title over several
        // bodies.
        if (protectionWarningCodes().contains(code))
            alerts.append({ AlertKind::protection, txt.chuaBaoVeChongGo(device.name), warningBody(code) });
    }

    for (const PendingRequest &request : pendingRequests) {
        // The list covers the whole store, so requests from other devices have to be passed over.
        if (request.deviceId != device.id)
            continue;
        const QString minutes = formatMinutes(request.minutes);
        // An internet request has its own wording, filled in by placeholder name instead of by
        // argument order.
        const QString title = request.isInternet()
            ? pk(QStringLiteral("qb.req"),
                { { QStringLiteral("child"), device.childName }, { QStringLiteral("minutes"), minutes } })
            : txt.dangXinThem(device.childName, minutes);
        const QString body = request.message.isEmpty() ? txt.chamDeTraLoi() : txt.loiCuaCon(request.message);
        alerts.append({ AlertKind::request, title, body });
        // Only the first matching request in list order gets a card; three waiting requests from
        // this device still give one alert.
        break;
    }

    // TVs are never reported offline, and a device without a last-seen time gives nothing to
    // measure from.
    if (device.platform != DevicePlatform::samsungTv && device.status.lastSeen) {
        // Negative when lastSeen is ahead of `now`, in which case neither limit below is passed
        // and no alert appears.
        const qint64 sinceMs = now.msecsSinceEpoch() - device.status.lastSeen->msecsSinceEpoch();
        if (sinceMs > dayMs) {
            // Counts whole days, rounded down: 50 hours of silence reads as 2 days.
            alerts.append({ AlertKind::offline, txt.chuaKetNoiNgay(device.name, std::max<qint64>(1, sinceMs / dayMs)),
                txt.neuMayVanDangDuoc() });
        } else if (device.platform != DevicePlatform::ios && sinceMs > 30 * minuteMs) {
            // Covers silences of more than 30 minutes up to and including one day, iOS excepted.
            // After five hours an Android device is reported here, while an iOS device stays
            // without an alert until a full day has passed.
            alerts.append({ AlertKind::offline,
                txt.nhanVaNoiDung(device.name, deviceKindText(device, txt.rcOffline(), QStringLiteral("offline"))),
                txt.neuMayVanDangDuoc() });
        }
    }

    // A pause whose end has been reached may still stand in the status, so the end is compared
    // with `now`.
    if (device.status.pausedUntil && *device.status.pausedUntil > now) {
        alerts.append(
            { AlertKind::paused, txt.dangTamDungQuanLy(hhmm(*device.status.pausedUntil)), txt.coNguoiDaNhapMat() });
    }

    // The status can name the daily limit while a parent's lock is in force at `now`; the card
    // then stays away instead of putting the lock down to used-up time.
    if (device.status.lockReason == QStringLiteral("dailyLimit") && !device.policy.parentLockAt(now))
        alerts.append({ AlertKind::limitReached, txt.daDungHetGioHom(device.childName), txt.mayDaTuKhoaBo() });
    return alerts;
}

// Feeds the store's requests to the overload above, which needs only a plain list and so can be
// used without a store.
QList<DeviceAlert> deviceAlerts(const FamilyStore &store, const Device &device, const Instant &now)
{
    return deviceAlerts(store.pendingRequests(), device, now);
}

// ---- AlertCard ----

QColor AlertCard::accent(AlertKind kind)
{
    // With no `default`, a compiler can warn about a kind that has no case. Such a value would get
    // the red after the switch.
    switch (kind) {
    case AlertKind::protection:
        return QColor::fromRgba(Hvt::red);
    case AlertKind::offline:
    case AlertKind::paused:
        return QColor::fromRgba(Hvt::orange);
    case AlertKind::limitReached:
        return QColor::fromRgba(0xFFB07A10);
    case AlertKind::request:
        return QColor::fromRgba(Hvt::tealAccent);
    }
    return QColor::fromRgba(Hvt::red);
}

Icon AlertCard::icon(AlertKind kind)
{
    switch (kind) {
    case AlertKind::protection:
        return Icon::shieldWarning;
    case AlertKind::offline:
        return Icon::wifiOff;
    case AlertKind::limitReached:
        return Icon::hourglassEmpty;
    case AlertKind::paused:
        return Icon::pauseCircle;
    case AlertKind::request:
        return Icon::chatUnread;
    }
    // Reached only for a kind without a case above.
    return Icon::warning;
}

AlertCard::AlertCard(const DeviceAlert &alert, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_alert(alert)
{
    const Theme &t = currentTheme();
    const QColor color = accent(alert.kind);
    auto *outer = new QVBoxLayout(this);
    // The gap below the card belongs to the card itself, outside the tinted surface, so stacked
    // cards need no extra spacing.
    outer->setContentsMargins(0, 0, 0, 10);
    m_surface = new Tappable;
    m_surface->setRadius(18);
    // The accent is worked out once from the kind and captured by copy; the theme plays no part in
    // the tint.
    m_surface->setFill([color](const Theme &) { return withOpacity(color, 0.12); });
    // The title and body are drawn by child labels, so the tappable surface is given both for
    // assistive tools.
    m_surface->setAccessibleName(alert.title);
    m_surface->setAccessibleDescription(alert.body);
    auto *row = new QHBoxLayout(m_surface);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new IconView(icon(alert.kind), 24, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrapped(alert.title, t.bodyMedium.withWeight(700), role::onSurface));
    texts->addWidget(wrapped(alert.body, TextStyle { 13 }, role::onSurfaceVariant));
    row->addLayout(texts, 1);
    // The chevron and the tap handler go together: a card made with an empty callback shows no
    // arrow. The callback is moved away here and must not be used further down.
    if (onTap) {
        row->addWidget(new IconView(Icon::chevronEnd, 24, role::onSurfaceVariant), 0, Qt::AlignVCenter);
        m_surface->setOnTap(std::move(onTap));
    }
    outer->addWidget(m_surface);
}

// ---- ProtectionChip ----

ProtectionChip::ProtectionChip(const QList<DeviceAlert> &alerts, QWidget *parent)
    : QWidget(parent)
    , m_alerts(alerts)
{
    const S &txt = l10n::texts();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    m_surface = new Tappable;
    m_surface->setRadius(12);
    m_surface->setFill(tinted(Hvt::red, 0.10));
    m_surface->setAccessibleName(labelText());
    auto *row = new QHBoxLayout(m_surface);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(8);
    row->addWidget(new IconView(Icon::shieldWarning, 18, QColor::fromRgba(Hvt::red)), 0, Qt::AlignVCenter);
    auto *label = new Label(labelText(), TextStyle { 13, 600 }, QColor::fromRgba(Hvt::red));
    // A long label is cut short instead of wrapping, which keeps the chip to one line.
    label->setElided(true);
    row->addWidget(label, 1);
    row->addWidget(new Label(txt.cachSua(), TextStyle { 12.5 }, QColor::fromRgba(Hvt::red)));
    row->addWidget(new IconView(Icon::chevronEnd, 20, QColor::fromRgba(Hvt::red)), 0, Qt::AlignVCenter);
    // Capturing `this` holds because the surface becomes a child of the chip below and is
    // destroyed with it.
    m_surface->setOnTap([this] { openDetails(); });
    outer->addWidget(m_surface);
}

QString ProtectionChip::labelText() const
{
    QString text = l10n::texts().chongGoChua();
    // The number appears from two alerts on: one gives the bare text, three add " (3)".
    if (m_alerts.size() >= 2)
        text += QStringLiteral(" (%1)").arg(m_alerts.size());
    return text;
}

void ProtectionChip::openDetails()
{
    // The title below comes from the first alert, and first() must not be called on an empty list.
    if (m_alerts.isEmpty())
        return;
    const Theme &t = currentTheme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(10);
    auto *title = wrapped(m_alerts.first().title, TextStyle { 16, 700 }, role::onSurface);
    auto *header = leadingRow(new IconView(Icon::shieldWarning, 24, QColor::fromRgba(Hvt::red)), title, 10);
    column->addLayout(header);
    // Lists every body under the one shared title. as_const keeps the loop from detaching the
    // list.
    for (const DeviceAlert &alert : std::as_const(m_alerts))
        column->addWidget(wrapped(alert.body, t.bodyMedium, role::onSurfaceVariant));
    column->addSpacing(2);
    column->addWidget(closeRow(content));
    openSheet(this, content, 0.8);
}

// ---- IosProtectionChip ----

IosProtectionChip::IosProtectionChip(const IosProtection &protection, QWidget *parent)
    : QWidget(parent)
    , m_protection(protection)
{
    const S &txt = l10n::texts();
    const bool ok = isOk();
    // The brand colour serves only for the tint of the surface; texts and icons use `ink`.
    const QRgb color = ok ? Hvt::green : Hvt::red;
    // The brand's green and red read at under 4.5:1 on their own tint: darker
    // on light surfaces, lighter on dark ones.
    const ThemeColor ink = [ok](const Theme &t) {
        if (t.isDark())
            return QColor::fromRgb(ok ? 0x6FD89C : 0xFF8A80);
        return QColor::fromRgb(ok ? 0x176B41 : 0xA93226);
    };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    m_surface = new Tappable;
    m_surface->setRadius(12);
    m_surface->setFill(tinted(color, 0.10));
    const QString text = ok ? txt.iosPrOk() : txt.iosPrBad();
    m_surface->setAccessibleName(text);
    auto *row = new QHBoxLayout(m_surface);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(8);
    row->addWidget(new IconView(ok ? Icon::shieldVerified : Icon::shieldWarning, 18, ink), 0, Qt::AlignVCenter);
    auto *label = new Label(text, TextStyle { 13, 600 }, ink);
    label->setElided(true);
    row->addWidget(label, 1);
    // The "how to fix" hint is for the bad state only, but the chevron and the tap stay in both,
    // so the details can be read when all is well.
    if (!ok)
        row->addWidget(new Label(txt.cachSua(), TextStyle { 12.5 }, ink));
    row->addWidget(new IconView(Icon::chevronEnd, 20, ink), 0, Qt::AlignVCenter);
    m_surface->setOnTap([this] { openDetails(); });
    outer->addWidget(m_surface);
}

void IosProtectionChip::openDetails()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    // The record is read while the sheet is being built and ends up as fixed texts, so a sheet
    // already open does not follow later changes.
    const IosProtection &p = m_protection;
    const bool ok = isOk();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(12);
    column->addWidget(wrapped(txt.iosPrHeader(), TextStyle { 17, 700 }, role::onSurface));

    // Used for its rounded, filled surface; it is given no tap handler.
    auto *banner = new Tappable;
    banner->setRadius(14);
    banner->setFill(fixed(ok ? Hvt::green : Hvt::red));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(
        new IconView(ok ? Icon::shieldVerified : Icon::shieldWarning, 30, QColor(Qt::white)), 0, Qt::AlignVCenter);
    bannerRow->addWidget(wrapped(ok ? txt.iosPrOk() : txt.iosPrBad(), TextStyle { 16, 700 }, QColor(Qt::white)), 1);
    column->addWidget(banner);

    auto *checks = new QVBoxLayout;
    checks->setSpacing(0);
    checks->addWidget(checkRow(p.screenTime, txt.iosPrSt(), p.screenTime ? txt.iosPrStOk() : txt.iosPrStBad()));
    checks->addWidget(
        checkRow(p.removalBlocked, txt.iosPrRemove(), p.removalBlocked ? txt.iosPrRemoveOk() : txt.iosPrRemoveBad()));
    // Without Screen Time the account row is left out altogether instead of being shown as failed.
    if (p.screenTime) {
        checks->addWidget(checkRow(p.childAccount(), txt.iosPrAccount(),
            p.childAccount() ? txt.iosPrAccountChild() : txt.iosPrAccountAdult()));
    }
    // Three outcomes: passcode set, not set on a child account, and not set on another account.
    // The middle one has its own wording, though checkRow still marks it as not met.
    const QString passcodeDetail = p.passcodeDone ? txt.iosPrPasscodeOk()
        : p.childAccount()                        ? txt.iosPrPasscodeExtra()
                                                  : txt.iosPrPasscodeBad();
    checks->addWidget(checkRow(p.passcodeDone, txt.iosPrPasscode(), passcodeDetail));
    column->addLayout(checks);

    // The steps explain how to set the passcode, so they go once it is done; the texts after them
    // are shown in both cases.
    if (!p.passcodeDone) {
        column->addWidget(wrapped(txt.iosPrStepsTitle(), t.bodyLarge.withWeight(700), role::onSurface));
        const QString steps[]
            = { txt.iosPrStep1(), txt.iosPrStep2(), txt.iosPrStep3(), txt.iosPrStep4(), txt.iosPrStep5() };
        // The bound must equal the number of entries in `steps`, and the circles count from 1.
        for (int i = 0; i < 5; ++i) {
            auto *text = wrapped(steps[i], t.bodyMedium, role::onSurface);
            // As tall as the StepNumber circle, so a one-line step fills the same height as its
            // number.
            text->setMinimumHeight(26);
            column->addLayout(leadingRow(new StepNumber(i + 1), text, 10));
        }
    }
    column->addWidget(wrapped(txt.iosPrFooter(), TextStyle { 13 }, role::onSurfaceVariant));
    column->addWidget(wrapped(txt.iosPrUninstallTitle(), t.bodyMedium.withWeight(700), role::onSurface));
    column->addWidget(wrapped(txt.iosPrUninstall(), TextStyle { 13 }, role::onSurfaceVariant));
    column->addWidget(closeRow(content));
    // Must come last: openSheet may delete `content` when no navigator is found.
    openSheet(this, content, 0.9);
}

} // namespace hvt
