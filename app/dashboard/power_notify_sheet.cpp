/*
 * Builds a sheet with two switches for the power-on and power-off notices and saves each flip. The
 * constructor takes both flags from the device's policy before switchRow reads them. A flip goes
 * to changed, which updates the flag, fetches the store's current device and starts the coroutine
 * saveFlags. If that save fails, a callback returns to setFlags, which restores flags and switches
 * together.
 */
#include "dashboard/power_notify_sheet.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_model.h"
#include "kit/bottom_sheet.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The round badge of the sheet's header.
class PowerBadge : public QWidget {
public:
    PowerBadge() { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read at each paint rather than stored, so a repaint picks up a changed theme.
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        // The 22-pixel icon starts at 11 because (44 - 22) / 2 = 11, which centres it in the
        // badge.
        paintIcon(p, DashIcon::power, QRectF(11, 11, 22, 22), t.scheme.onPrimaryContainer);
    }
};

// A hairline in the theme's outline colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    // The temporary painter is destroyed at the end of the statement, which also ends the
    // painting.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().scheme.outlineVariant); }
};

// A free function with its own copies, so it can finish after the sheet is gone; only the store
// has to outlive it.
QCoro::Task<void> saveFlags(QPointer<PowerNotifySheet> sheet, FamilyStore *store, Device device, bool on, bool off,
    std::function<void()> rollBack)
{
    // Both flags are written whichever switch moved; the other policy fields come from the device
    // passed in.
    const Policy policy = device.policy.copyWith([on, off](Policy &q) {
        q.notifyPowerOn = on;
        q.notifyPowerOff = off;
    });
    const bool saved = co_await runAction(sheet.data(), store->policyOps().savePolicy(device, policy));
    // The sheet may have closed during the save, and then there are no switches left to put back.
    if (!saved && sheet)
        rollBack();
}

} // namespace

PowerNotifySheet::PowerNotifySheet(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_on(device.policy.notifyPowerOn)
    , m_off(device.policy.notifyPowerOff)
{
    setObjectName(QStringLiteral("powerNotifySheet"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new PowerBadge, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new Label(txt.powerNotifyTitle(), t.titleMedium.withWeight(700), role::onSurface);
    title->setWordWrap(true);
    titles->addWidget(title);
    // A device "Tablet" with the child name " An " reads "Tablet · An"; a blank child name leaves
    // the device name alone.
    QString subtitle = device.name;
    if (!device.childName.trimmed().isEmpty())
        subtitle += QStringLiteral(" · ") + device.childName.trimmed();
    auto *who = new Label(subtitle, t.bodyMedium, role::onSurfaceVariant);
    who->setWordWrap(true);
    titles->addWidget(who);
    header->addLayout(titles, 1);
    column->addLayout(header);

    column->addWidget(new Divider);
    // Both rows must be built before setFlags can run, since switchRow is what fills in the two
    // switch pointers.
    column->addWidget(switchRow(true));
    column->addWidget(switchRow(false));

    auto *hint = new QHBoxLayout;
    hint->setSpacing(10);
    hint->addWidget(new IconView(Icon::info, 18, role::onSurfaceVariant), 0, Qt::AlignTop);
    auto *hintText = new Label(isDesktop(device.platform) ? txt.powerNotifyHintPc() : txt.powerNotifyHintPhone(),
        t.bodySmall, role::onSurfaceVariant);
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
}

QWidget *PowerNotifySheet::switchRow(bool powerOn)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    layout->addWidget(
        new IconView(powerOn ? DashIcon::power : DashIcon::powerOff, 22, role::onSurfaceVariant), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new Label(powerOn ? txt.powerNotifyOn() : txt.powerNotifyOff(), t.bodyLarge, role::onSurface);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *desc
        = new Label(powerOn ? txt.powerNotifyOnDesc() : txt.powerNotifyOffDesc(), t.bodyMedium, role::onSurfaceVariant);
    desc->setWordWrap(true);
    texts->addWidget(desc);
    layout->addLayout(texts, 1);
    auto *toggle = new Switch;
    toggle->setObjectName(powerOn ? QStringLiteral("powerOn") : QStringLiteral("powerOff"));
    toggle->setAccessibleName(title->text());
    // Set before the connection below, so showing the initial state cannot start a save.
    toggle->setChecked(powerOn ? m_on : m_off);
    connect(toggle, &Switch::clicked, this, [this, powerOn](bool value) { changed(powerOn, value); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    (powerOn ? m_onSwitch : m_offSwitch) = toggle;
    return row;
}

// Changes fields and switches together, so that the next flip starts from what the parent sees.
void PowerNotifySheet::setFlags(bool on, bool off)
{
    m_on = on;
    m_off = off;
    m_onSwitch->setChecked(on);
    m_offSwitch->setChecked(off);
}

void PowerNotifySheet::changed(bool powerOn, bool value)
{
    // Both values are kept from before the flip. With on true and off false, turning off to true
    // saves (true, true), and a failure restores (true, false).
    const bool keptOn = m_on;
    const bool keptOff = m_off;
    if (powerOn)
        m_on = value;
    else
        m_off = value;
    // Only the id of the sheet's own device is used; the policy to edit comes from the store, so
    // changes made since the sheet opened are kept.
    const std::optional<Device> device = currentDevice(m_store, m_device.id);
    if (!device) {
        // The device left the family while the sheet was open: nothing to save.
        setFlags(keptOn, keptOff);
        return;
    }
    QPointer<PowerNotifySheet> self(this);
    // Holds a guarded pointer instead of the bare sheet, because it is called after the save and
    // the sheet can be gone by then.
    auto rollBack = [self, keptOn, keptOff] {
        if (self)
            self->setFlags(keptOn, keptOff);
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    saveFlags(self, &m_store, *device, m_on, m_off, rollBack);
}

// Without edit rights, or with no navigator around the context, the result is ready at once as an
// empty QVariant, so a caller that waits is not left hanging.
Pending<QVariant> showPowerNotifySheet(QWidget *context, FamilyStore &store, const Device &device)
{
    if (!store.canEditDevice(device)) {
        showViewOnly(context);
        return resolved(QVariant());
    }
    Navigator *nav = Navigator::of(context);
    if (!nav)
        return resolved(QVariant());
    // The sheet copies the device but keeps a reference to the store, which therefore has to
    // outlive it.
    return nav->push(
        new BottomSheetRoute(new PowerNotifySheet(store, device), BottomSheetOptions { 0.9, true }), context);
}

} // namespace hvt
