/*
 * Builds the small composite widgets of the dashboard. Each constructor lays out its parts once,
 * with empty texts, and the setters fill them in later without rebuilding, so a setter must run
 * before the widget says anything. AddDeviceLink keeps just the child's name, while ChildRow keeps
 * the device but uses only its id at a tap and reads the rest from the store again. Both hold the
 * store by reference, so it must outlive them.
 */
#include "dashboard/dashboard_sections.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_model.h"
#include "kit/adaptive.h"
#include "kit/buttons.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "members/member_pages.h"
#include "net/family_store.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

// ---- DashSection ----

DashSection::DashSection(QWidget *body, QWidget *parent)
    : QWidget(parent)
    , m_header(new SectionHeader(QString()))
    , m_body(body)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    // Adding to a layout installed on this widget reparents the body, so the section owns it from
    // here and deletes it along with the header.
    column->addWidget(body);
}

void DashSection::setTitle(const QString &title)
{
    m_header->label()->setText(title);
}

QString DashSection::title() const
{
    return m_header->label()->text();
}

// ---- NoteCard ----

NoteCard::NoteCard(QWidget *icon, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    m_label = new Label(QString(), currentTheme().bodyMedium, role::onSurfaceVariant);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
}

void NoteCard::setText(const QString &text)
{
    m_label->setText(text);
}

QString NoteCard::text() const
{
    return m_label->text();
}

void NoteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Read from the theme at each paint, so a repaint after a theme change picks up the new
    // colour.
    p.setBrush(currentTheme().scheme.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

// ---- AddDeviceLink ----

AddDeviceLink::AddDeviceLink(FamilyStore &store, const MemberPages *members, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_members(members)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = makeButton(ButtonKind::text, QString());
    m_button->setObjectName(QStringLiteral("addDevice"));
    setButtonIcon(m_button, Icon::add);
    // The child's name is read at the click, so the latest setDevice counts. Without member pages
    // the click does nothing.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_members)
            openPage(this, m_members->addDevice(m_store, m_child));
    });
    row->addWidget(m_button, 0, Qt::AlignLeading);
    row->addStretch(1);
}

void AddDeviceLink::setDevice(const Device &device)
{
    m_child = device.childName.trimmed();
    m_button->setText(l10n::texts().themThietBi() + QStringLiteral(" · ") + m_child);
}

// ---- ChildRow ----

ChildRow::ChildRow(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("childRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(8);
    m_label = new Label(QString(), currentTheme().bodyMedium.withWeight(600), role::onSurfaceVariant);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    m_button = makeButton(ButtonKind::text, QString());
    m_button->setObjectName(QStringLiteral("lockAll"));
    setButtonIcon(m_button, Icon::lock);
    connect(m_button, &QPushButton::clicked, this, &ChildRow::lockAll);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

void ChildRow::setDevice(const Device &device)
{
    m_device = device;
    const QList<Device> devices = childDevices(m_store, device);
    m_label->setText(l10n::texts().coMay(device.childName.trimmed(), devices.size()));
    // Offers to unlock only when every device is locked; one unlocked device out of three still
    // gives "Lock all".
    m_button->setText(allLocked(devices) ? l10n::texts().moTatCa() : l10n::texts().khoaTatCa());
}

QString ChildRow::text() const
{
    return m_label->text();
}

void ChildRow::lockAll()
{
    // Decided again at the tap, from the store as it is now; only the child's
    // own family, whose devices lockChild filters by what the member may lock.
    const std::optional<Device> device = currentDevice(m_store, m_device.id);
    // The device may have left the store since the row was drawn; the tap then does nothing.
    if (!device)
        return;
    // A mixed state locks: with two of three devices locked, the tap locks the third instead of
    // unlocking the two.
    const bool lock = !allLocked(childDevices(m_store, *device));
    // The name is passed as the store holds it, untrimmed, unlike the one in the label.
    runAction(this, m_store.policyOps().lockChild(device->childName, lock, lockFamilyOf(m_store, *device)));
}

} // namespace hvt
