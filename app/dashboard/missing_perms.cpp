/*
 * Names permission keys and warning codes in the interface language, and shows the permissions a
 * device lacks as a card with a row for each. A new device copy or a language change goes through
 * refresh(), which matches the number of rows to the missing keys and hands every row a state to
 * draw. A click on a row's button comes back to remind() with the key, which asks for the
 * permission through the store. The lookups need no widget, and the header card's warning line
 * uses permWarningText() as well.
 */
#include "dashboard/missing_perms.h"

#include "dashboard/card_parts.h"
#include "dashboard/ios_info.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

using Text = QString (S::*)() const;

// Holds a pointer to the catalogue method, not its result, so the name is looked up in the current
// language at each call.
struct Named {
    const char *key;
    Text text;
};

const Named permissionNames[] = {
    { "camera", &S::quyenCamera },
    { "mic", &S::quyenMicro },
    { "micToggle", &S::quyenNutMicro },
    { "camToggle", &S::quyenNutCamera },
    { "location", &S::quyenViTriLuon },
    { "notifications", &S::quyenThongBao },
    { "usage", &S::quyenDuLieuSuDung },
    { "overlay", &S::quyenManKhoa },
    { "admin", &S::quyenQuanTri },
    { "accessibility", &S::quyenTroNang },
};

// The protection alerts tell these; the header's warning line leaves them out.
const char *const toldByAlerts[]
    = { "screenTimeOff", "removalNotBlocked", "stPasscodeMissing", "childIsAdmin", "accessibilityLite" };

// Codes of the device's warnings, a separate set from the permission keys above even where both
// share a text, as accessibilityOff and accessibility do. A code missing here and unknown to
// iosWarningText() does not reach the header's warning line.
const Named warningNames[] = {
    { "vpnOff", &S::quyenLocWeb },
    { "accessibilityOff", &S::quyenTroNang },
    { "macScreenOff", &S::quyenGhiManHinhMac },
    { "macAxOff", &S::quyenTroNangMac },
    { "macAutomationOff", &S::quyenTuDongHoaMac },
    { "overlayOff", &S::quyenManKhoa },
    { "adminOff", &S::quyenQuanTri },
    { "privateDns", &S::quyenPrivateDns },
    { "otherProfiles", &S::quyenHoSoKhac },
    { "locationOff", &S::quyenViTri },
    { "usageOff", &S::quyenDuLieuSuDung },
    { "cameraOff", &S::quyenCameraMicro },
    { "webFilterFailed", &S::quyenLocWebLoi },
};

} // namespace

// An unlisted key is returned as it is, so a row for a new permission still has a name.
QString permName(const QString &key)
{
    for (const Named &n : permissionNames)
        if (key == QLatin1String(n.key))
            return (l10n::texts().*n.text)();
    return key;
}

std::optional<QString> permWarningText(const QString &code)
{
    // Checked before the names, so a code listed here stays out of the line even if it also has a
    // name below.
    for (const char *told : toldByAlerts)
        if (code == QLatin1String(told))
            return std::nullopt;
    for (const Named &n : warningNames)
        if (code == QLatin1String(n.key))
            return (l10n::texts().*n.text)();
    return iosWarningText(code);
}

// One missing permission: its icon, name, "Remind" and, for lost
// accessibility, the long explanation under it.
class MissingPermRow : public QWidget {
public:
    // Everything a row draws from. A new value that changes the look belongs here, since apply()
    // compares whole states to decide whether to redraw.
    struct State {
        QString key;
        bool optional = false;
        bool lost = false;
        bool canEdit = false;
        bool operator==(const State &) const = default;
    };

    explicit MissingPermRow(std::function<void(const QString &)> onRemind)
    {
        const Theme &t = currentTheme();
        setObjectName(QStringLiteral("missingPermRow"));
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 4, 0, 4);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(2);
        m_icon = new IconView(Icon::warning, 20, role::error);
        grid->addWidget(m_icon, 0, 0, Qt::AlignVCenter);
        m_name = new Label({}, t.bodyMedium.withWeight(500), role::onSurface);
        m_name->setObjectName(QStringLiteral("permName"));
        m_name->setWordWrap(true);
        grid->addWidget(m_name, 0, 1);
        m_remind = makeButton(ButtonKind::text, {});
        m_remind->setObjectName(QStringLiteral("remind"));
        // Reads the key at the time of the click, not when the row is made: rows are reused, and
        // one may by then stand for another permission.
        connect(
            m_remind, &QPushButton::clicked, this, [this, onRemind = std::move(onRemind)] { onRemind(m_state.key); });
        grid->addWidget(m_remind, 0, 2, Qt::AlignVCenter);
        m_warning = new Label({}, TextStyle { 13 }, role::error);
        m_warning->setObjectName(QStringLiteral("accessibilityWarning"));
        m_warning->setWordWrap(true);
        m_warning->setContentsMargins(0, 0, 0, 4);
        grid->addWidget(m_warning, 1, 1, 1, 2);
        grid->setColumnStretch(1, 1);
    }

    const State &state() const { return m_state; }

    // An unchanged state is skipped unless forced. A language change needs the force, because the
    // state holds keys and flags but no translated text.
    void apply(const State &state, bool force)
    {
        if (state == m_state && !force)
            return;
        m_state = state;
        const S &txt = l10n::texts();
        m_icon->setIcon(state.optional ? Icon::info : Icon::warning);
        m_icon->setColor(state.optional ? ThemeColor(role::onSurfaceVariant) : ThemeColor(role::error));
        QString name = permName(state.key);
        if (state.optional)
            name = txt.kemGhiChu(name, txt.tuyChon());
        m_name->setText(name);
        m_remind->setText(txt.nhacBat());
        m_remind->setVisible(state.canEdit);
        // Only a lost accessibility permission is explained; one that is merely missing is marked
        // as optional instead.
        const bool explain = state.key == QLatin1String("accessibility") && state.lost;
        m_warning->setText(explain ? txt.warnAccessibilityOff() : QString());
        m_warning->setVisible(explain);
    }

private:
    State m_state;
    IconView *m_icon;
    Label *m_name;
    QPushButton *m_remind;
    Label *m_warning;
};

MissingPerms::MissingPerms(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(4);
    m_title = new Label({}, t.titleMedium.withWeight(700), role::onSurface);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_sub = new Label({}, TextStyle { 13 }, role::onSurfaceVariant);
    m_sub->setWordWrap(true);
    column->addWidget(m_sub);
    column->addSpacing(4);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    // Must come last: it fills the labels and adds rows to the layout created above.
    refresh(true);
}

MissingPerms::~MissingPerms() = default;

bool MissingPerms::accessibilityLost(const DeviceStatus &status)
{
    return status.warnings.contains(QStringLiteral("accessibilityOff"));
}

// Accessibility counts as optional until the device reports it as switched off; other permissions
// are never optional.
bool MissingPerms::isOptional(const DeviceStatus &status, const QString &key)
{
    return key == QLatin1String("accessibility") && !accessibilityLost(status);
}

void MissingPerms::setDevice(const Device &device)
{
    m_device = device;
    refresh();
}

void MissingPerms::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh(true);
}

// Brings the rows in line with the device in three steps: drop the surplus, add what is short,
// then apply a state to each. Row i always stands for key i, so if the first of three keys goes,
// the last row is deleted and the other two are refilled.
void MissingPerms::refresh(bool force)
{
    const S &txt = l10n::texts();
    if (force) {
        m_title->setText(txt.quyenConThieu());
        m_sub->setText(txt.quyenConThieuSub());
    }
    const DeviceStatus &status = m_device.status;
    const QStringList keys = status.missingPerms();
    const bool canEdit = m_store.canEditDevice(m_device);
    // Rows are kept and refilled so that focus on a "Remind" button survives a new status.
    while (m_rows.size() > size_t(keys.size())) {
        // Deleting the widget also takes it out of its layout; the pointer is then dropped so that
        // m_rows holds only live rows.
        delete m_rows.back();
        m_rows.pop_back();
    }
    // Rows from this index on are new and have blank texts, so the loop below forces their first
    // drawing even if their state equals the default.
    const size_t kept = m_rows.size();
    while (m_rows.size() < size_t(keys.size())) {
        auto *row = new MissingPermRow([this](const QString &key) { remind(key); });
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const QString &key = keys[qsizetype(i)];
        // The order of the values must follow the fields of State, as three of them are plain
        // flags that the compiler would accept in any order.
        m_rows[i]->apply({ key, isOptional(status, key), accessibilityLost(status), canEdit }, force || i >= kept);
    }
}

void MissingPerms::remind(const QString &key)
{
    ActionReport report;
    // The success text is made before the request starts, so it names the permission in the
    // language used at the click.
    report.success = l10n::texts().daNhacBat(permName(key));
    runAction(this, m_store.deviceOps().askPermission(m_device, key), report);
}

} // namespace hvt
