/*
 * Shows the chosen device as a title and opens a popup to choose another. DeviceTitle keeps its
 * own copy of the device, so it can build its lines again when update information or the language
 * changes, without being handed the device anew. ChildPicker wraps such a title, reads the store
 * when tapped and has buildPickerList() fill the popup, whose device rows are made only later; the
 * store must therefore outlive an open popup. A choice leaves through the onChoose callback, and
 * nothing here selects a device itself.
 */
#include "home/home_title.h"

#include "home/home_model.h"
#include "home/home_popup.h"
#include "kit/buttons.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "updates/app_updates.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

namespace {

QColor activeGreen(const Theme &t)
{
    // Darker on light ground, lighter on dark ground, so the word stays readable.
    return t.isDark() ? QColor(0xFF6FDC9D) : QColor(0xFF17693F);
}

QColor dotGreen(const Theme &t)
{
    return t.isDark() ? QColor(0xFF4CC38A) : QColor(Hvt::green);
}

// The platform icon, muted when the device is not online, with a round status
// dot on its lower trailing corner.
class StatusIcon : public QWidget {
public:
    StatusIcon(const Device &device, bool online, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(platformIcon(device.platform).value_or(Icon::computer))
        , m_online(online)
    {
        setFixedSize(30, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The icon takes 24 of the 30 px in width, and the other 6 lie on the trailing side for
        // the dot to stand out into. Left to right the dot's centre is at 24 - 1 = 23, and radius
        // 5 plus half the 2 px outline brings it to 29. Right to left the icon starts at 6, the
        // centre is at 7 and the dot reaches down to 1.
        const QRectF iconRect(rtl ? 6 : 0, 0, 24, 24);
        paintIcon(p, m_icon, iconRect, m_online ? t.scheme.onSurface : t.scheme.onSurfaceVariant);
        const QPointF centre(rtl ? iconRect.left() + 1 : iconRect.right() - 1, iconRect.bottom() - 1);
        // The outline takes a surface colour, which draws a gap between the dot and the icon it
        // overlaps.
        p.setPen(QPen(t.isDark() ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLowest, 2));
        p.setBrush(m_online ? dotGreen(t) : t.scheme.outline);
        p.drawEllipse(centre, 5, 5);
    }

private:
    Icon m_icon;
    bool m_online;
};

// Gives a bare label for the family's own child and a box of two lines for a shared one. Either
// comes without a parent, so the caller has to put it somewhere that owns it.
QWidget *childHeader(const HomeChild &child)
{
    auto *label = new Label(child.name, currentTheme().titleSmall.withWeight(700), role::onSurface);
    label->setElided(true);
    if (!child.shared())
        return label;
    // A child of another family under the same name is someone else: the family says so.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    auto *from = new Label(sharedByText(child), currentTheme().bodySmall, role::onSurfaceVariant);
    from->setObjectName(QStringLiteral("sharedBy"));
    from->setWordWrap(true); // never cut the sharer's name: it tells shared families apart
    column->addWidget(from);
    return box;
}

QWidget *lockAllRow(const QString &childName)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new IconView(Icon::lock, 22, QColor(Hvt::orange)), 0, Qt::AlignTop);
    auto *text = new Label(l10n::texts().khoaTatCaMayCua(childName), currentTheme().bodyMedium, role::onSurface);
    text->setWordWrap(true);
    // Caps the wrapped text at two lines and 2 px to spare: with a line spacing of 20 that is 42
    // px, however long the child's name is.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// ---- DeviceTitle ----

DeviceTitle::DeviceTitle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deviceTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_avatar = new ChildAvatar({}, 36);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    // This stretch and its twin below the detail line keep the two lines centred when the title is
    // given more height.
    lines->addStretch(1);
    auto *first = new QHBoxLayout;
    first->setSpacing(2);
    m_name = new Label({}, currentTheme().titleMedium.withWeight(700), role::onSurface);
    m_name->setElided(true);
    // As wide as the name, cut only when the bar is too narrow for it.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    first->addWidget(m_name, 0);
    m_rename = new IconButton(Icon::edit, {});
    m_rename->setObjectName(QStringLiteral("titleRenameChild"));
    m_rename->setFixedSize(28, 28);
    // Stays hidden until setDevice() brings a rename action.
    m_rename->hide();
    connect(m_rename, &IconButton::clicked, this, [this] {
        if (m_onRename) {
            // Runs a copy, because renaming may lead back to setDevice(), which replaces
            // m_onRename while the function is still executing.
            auto rename = m_onRename;
            rename();
        }
    });
    first->addWidget(m_rename);
    // Takes the spare width, so the rename button stays right beside a short name instead of
    // moving to the far edge.
    first->addStretch(1);
    lines->addLayout(first);
    m_detail = new Label({}, currentTheme().bodySmall, role::onSurfaceVariant);
    m_detail->setElided(true);
    lines->addWidget(m_detail);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    connect(&AppUpdates::instance(), &AppUpdates::changed, this, &DeviceTitle::refreshDetail);
}

// The device is stored first, since refreshDetail() at the end reads only the stored copy. An
// empty rename action hides the edit button.
void DeviceTitle::setDevice(const Device &device, std::function<void()> rename)
{
    m_device = device;
    m_onRename = std::move(rename);
    m_avatar->setName(device.childName);
    if (m_name->text() != device.childName)
        m_name->setText(device.childName);
    m_rename->setVisible(bool(m_onRename));
    const QString tip = l10n::texts().doiTenCon();
    m_rename->setToolTip(tip);
    m_rename->setAccessibleName(tip);
    refreshDetail();
}

void DeviceTitle::refreshDetail()
{
    // AppUpdates can signal a change before any device has been set.
    if (!m_device)
        return;
    const AppUpdates &updates = AppUpdates::instance();
    const S &txt = l10n::texts();
    QString text = m_device->name;
    const QString version = m_device->status.appVersion.value_or(QString());
    bool outdated = false;
    // A device that has reported no version shows its name alone and never counts as outdated.
    // With one, the version is added after the name, and if a newer one is out, that whole text is
    // wrapped once more with a note naming the latest version.
    if (!version.isEmpty()) {
        text += QStringLiteral(" · ") + txt.appPhienBan(version);
        outdated = updates.childOutdated(*m_device);
        if (outdated)
            text = txt.kemGhiChu(text, txt.coBanMoi(updates.latestChildVersion(*m_device).value_or(QString())));
    }
    if (m_detail->text() != text)
        m_detail->setText(text);
    // Set on each call, not only when the text changes, so the orange goes away once the device is
    // up to date.
    m_detail->setColor(
        outdated ? ThemeColor([](const Theme &) { return QColor(Hvt::orange); }) : ThemeColor(role::onSurfaceVariant));
}

void DeviceTitle::changeEvent(QEvent *event)
{
    // Setting the same device again reads the tip and the detail line in the new language. The
    // rename action is passed by value, so it is copied before the member is overwritten.
    if (event->type() == QEvent::LanguageChange && m_device)
        setDevice(*m_device, m_onRename);
    QWidget::changeEvent(event);
}

// ---- the picker's list ----

QWidget *pickerDeviceRow(const Device &device, bool selected, const Instant &now, bool live)
{
    const Theme &t = currentTheme();
    // While the store is offline, live is false and no row claims to be online, whatever the
    // device last reported.
    const bool online = live && device.isOnline(now);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new StatusIcon(device, online), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new Label(device.name, t.bodyLarge.withWeight(selected ? 600 : 400), role::onSurface);
    name->setElided(true);
    texts->addWidget(name);
    Label *status = nullptr;
    // Three cases: online and not quiet gets the fixed text in bold green; quiet but online gets
    // its state text, still green; anything else gets its state text in the muted colour.
    if (online && !device.isQuietOnline(now)) {
        status = new Label(l10n::texts().dangBat(), t.bodySmall.withWeight(600), ThemeColor(activeGreen));
    } else {
        status = new Label(deviceStateText(device, now, live), t.bodySmall,
            online ? ThemeColor(activeGreen) : ThemeColor(role::onSurfaceVariant));
    }
    status->setElided(true);
    texts->addWidget(status);
    layout->addLayout(texts, 1);
    if (selected)
        layout->addWidget(new IconView(Icon::check, 20, role::primary), 0, Qt::AlignVCenter);
    return row;
}

PopupList *buildPickerList(
    const FamilyStore &store, const std::optional<QString> &selectedId, const Instant &now, QWidget *parent)
{
    auto *list = new PopupList(parent);
    // The same child name can head two groups, one for each family. lockAllTarget() is asked by
    // name alone, so the comparison of family ids below gives the lock row only to the group it
    // would act on.
    for (const HomeChild &child : homeChildGroups(store)) {
        list->addHeader(childHeader(child));
        for (const QString &id : child.deviceIds) {
            const Device *device = store.device(id);
            // A group may name a device the store cannot find; it simply gets no row.
            if (!device)
                continue;
            // Made from the store as it is when the row comes into view.
            const FamilyStore *from = &store;
            // This runs after the function has returned, so the id, the selection and the time are
            // captured by value and only the store by pointer. A row made late shows the device as
            // it is then, but judged by the time at which the list was built.
            list->addLazyRow(id, device->name, [from, id, selectedId, now] {
                // The device may have gone since the list was built. An empty widget then takes
                // the row's place, as the list is still owed one.
                const Device *shown = from->device(id);
                return shown ? pickerDeviceRow(*shown, selectedId == id, now, !from->offline()) : new QWidget;
            });
        }
        // "Lock all" stands under the family it locks.
        if (const std::optional<LockAllTarget> target = lockAllTarget(store, child.name);
            target && target->familyId == child.familyId)
            list->addRow(lockAllValue(child.name), lockAllRow(child.name));
        list->addDivider();
    }
    return list;
}

// ---- ChildPicker ----

ChildPicker::ChildPicker(FamilyStore &store, std::function<void(const QString &)> onChoose, QWidget *parent)
    : Tappable(parent)
    , m_store(store)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("childPicker"));
    setRadius(12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    m_title = new DeviceTitle;
    // Lets mouse events over the title go to the picker, which is the widget that takes the tap.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_title, 1);
    row->addWidget(new IconView(Icon::expandMore, 22, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    setOnTap([this] { open(); });
    const QString tip = l10n::texts().chonConVaThietBi();
    setToolTip(tip);
    setAccessibleName(tip);
}

void ChildPicker::setDevice(const Device &device)
{
    m_title->setDevice(device);
}

void ChildPicker::drawDevice(const Device &device, const std::optional<QString> &selectedId, const Instant &now)
{
    // There is something to update only while a list exists. The row maker captures by reference,
    // so it may be used only during the replaceRow() call.
    if (m_list)
        m_list->replaceRow(
            device.id, [&] { return pickerDeviceRow(device, selectedId == device.id, now, !m_store.offline()); });
}

void ChildPicker::open()
{
    // An earlier list is closed first, so at most one belongs to the picker.
    if (m_list)
        m_list->close();
    // With no device selected the list gets an empty id and marks no row. The clock is read once
    // below, so all rows are judged by the same moment.
    const std::optional<Device> selected = m_store.selected();
    m_list = buildPickerList(
        m_store, selected ? std::optional<QString>(selected->id) : std::nullopt, m_store.clock().now(), this);
    // The handler holds its own copy, so the running function does not depend on this picker
    // should a choice take it down.
    auto choose = m_onChoose;
    connect(m_list, &PopupList::chosen, this, [choose](const QString &value) {
        if (choose)
            choose(value);
    });
    // Comes last, when the rows and the connection for the choice are in place.
    m_list->popUnder(this, false);
}

// Renews only the picker's own tip and accessible name. Qt passes the event on to child widgets,
// so the title inside translates itself.
void ChildPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString tip = l10n::texts().chonConVaThietBi();
        setToolTip(tip);
        setAccessibleName(tip);
    }
    Tappable::changeEvent(event);
}

} // namespace hvt
