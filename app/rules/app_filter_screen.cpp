/*
 * Lets the parent edit which games and apps a device may use and for how long, on working rules
 * held in m_rules. An edit to an app changes m_rules and calls rebuild(), which makes the list
 * again; refreshRows() then searches it and fills the model, and a keystroke enters at that second
 * step. build() makes the widgets and runs again on a language change, so what must outlast them
 * lives in members. The edited rules are sent by save(), or by leave() when the page is left with
 * changes.
 */
#include "rules/app_filter_screen.h"

#include "rules/app_list_view.h"
#include "rules/app_time_screen.h"
#include "rules/filter_parts.h"
#include "rules/install_block_card.h"
#include "rules/quick_block.h"
#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/off_thread.h"
#include "net/policy_edits.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace hvt {

namespace {

// A report longer than this is read on the thread pool: with names of a
// few hundred characters, a list of 19,000 apps held the window for a
// tenth of a second or more.
constexpr qsizetype readHereChars = 256 * 1024;

// The label serves as placeholder and as accessible name, because a placeholder is no longer seen
// once something is typed.
QLineEdit *dialogField(const QString &label)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setMaxLength(200);
    return field;
}

} // namespace

// m_rules is the copy that edits go to, while m_device keeps the policy that changed() compares it
// with.
AppFilterScreen::AppFilterScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_rules(AppRules::of(device.policy))
{
    setObjectName(QStringLiteral("appFilterScreen"));
    m_scaffold = pageFrame(this, QString());
    auto *saveButton = new SaveButton([this] { return save(); });
    saveButton->setObjectName(QStringLiteral("saveAppFilter"));
    m_scaffold->appBar()->addAction(saveButton);
    m_save = saveButton;
    m_add = makeButton(ButtonKind::fab, QString());
    m_add->setObjectName(QStringLiteral("addApp"));
    setButtonIcon(m_add, Icon::add, 24);
    m_add->setFixedSize(56, 56);
    connect(m_add, &QPushButton::clicked, this, [this] { addApp(); });
    m_scaffold->setFloatingButton(m_add);
    const QList<RunningApp> &installed = m_device.status.installedApps;
    // Decided before build(), so a short report is listed from the first showing. A text size of
    // exactly 262,144 is still read here; one more goes to the thread pool.
    if (InstalledApps::textSize(installed) <= readHereChars) {
        m_installed = InstalledApps::read(installed);
        m_installedRead = true;
    }
    build();
    setLeaveGuard(this, [this] { return mayLeave(); });
    // Started after build(), because it finishes in rebuild(), which needs the widgets to exist.
    if (!m_installedRead)
        readInstalled();
}

// Until the report is read the list stays empty: rows that came in two steps
// would move under the pointer.
QCoro::Task<void> AppFilterScreen::readInstalled()
{
    QPointer<AppFilterScreen> self(this);
    // The task owns its copy of the app list, so the pool thread touches nothing of the screen,
    // which may be destroyed while the reading runs.
    auto reading = offThread([apps = m_device.status.installedApps] { return InstalledApps::read(apps); });
    InstalledApps read = co_await reading;
    if (!self)
        co_return;
    m_installed = std::move(read);
    m_installedRead = true;
    rebuild();
}

void AppFilterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The rules being edited are the screen's own: the body is made again in
    // the new language, with the search as typed.
    if (event->type() == QEvent::LanguageChange)
        build();
}

// Replaces the body and every pointer to a widget in it, so nothing may hold on to m_search,
// m_view or the others across a call. The closing rebuild() fills the new widgets from the
// members.
void AppFilterScreen::build()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    m_scaffold->appBar()->setTitle(txt.locGameVaUngDung());
    m_add->setToolTip(txt.themGameHoacUngDung());
    m_add->setAccessibleName(txt.themGameHoacUngDung());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new BlockNowCard(m_store, m_device.id, true, false));
    // The store may hold a newer state of the device than the one this page was opened with. If it
    // no longer knows the device, the page's own copy stands in.
    const Device *latest = m_store.device(m_device.id);
    m_install = new InstallBlockCard(m_store, latest ? *latest : m_device);
    column->addWidget(m_install);
    m_enabled = new SwitchRow(txt.batLocGameVaUng(), QString(), [this](bool on) { setEnabled(on); });
    m_enabled->setObjectName(QStringLiteral("appFilterSwitch"));
    column->addWidget(m_enabled);

    m_search = new QLineEdit(m_searchText);
    m_search->setObjectName(QStringLiteral("appSearch"));
    m_search->setPlaceholderText(txt.timKiem());
    m_search->setAccessibleName(txt.timKiem());
    m_search->setClearButtonEnabled(true);
    m_search->addAction(makeIcon(Icon::search, t.scheme.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    // Connected after the field has its text, so putting back an earlier search does not call
    // setSearch() before the new model and view exist.
    connect(m_search, &QLineEdit::textChanged, this, &AppFilterScreen::setSearch);
    column->addWidget(m_search);

    m_empty = wrappedLabel(txt.chuaCoDanhSachApp(), t.bodyMedium, role::onSurfaceVariant);
    // Asks the report itself, not m_installed: a long report that is still being read must not be
    // announced as missing.
    m_empty->setVisible(m_device.status.installedApps.isEmpty());
    column->addWidget(m_empty);

    m_model = new AppListModel(body);
    m_view = new AppListView;
    auto *delegate = new AppRowDelegate(m_view);
    m_view->setItemDelegate(delegate);
    m_view->setModel(m_model);
    connect(delegate, &AppRowDelegate::activated, this, [this](const QModelIndex &index, AppRowDelegate::Part part) {
        // The row is turned into an app id at once, since the edit that follows rebuilds the list
        // and the same row may then hold another app.
        const QString id = index.data(AppListModel::AppIdRole).toString();
        if (part == AppRowDelegate::Part::chip)
            toggleBlock(id);
        else
            editTime(id);
    });
    column->addWidget(m_view);

    // A text button whose words take a second line in a narrow window, where
    // a push button would widen the page past it. It spans the row: set at the
    // start, it would be as wide as Qt's block of short lines yet only as tall
    // as one line.
    m_systemToggle = new Tappable;
    m_systemToggle->setObjectName(QStringLiteral("systemToggle"));
    m_systemToggle->setRadius(16);
    auto *toggleLine = new QHBoxLayout(m_systemToggle);
    toggleLine->setContentsMargins(12, 8, 12, 8);
    toggleLine->setSpacing(8);
    m_systemIcon = new IconView(RulesIcon::visibility, 18, role::primary);
    toggleLine->addWidget(m_systemIcon, 0, Qt::AlignVCenter);
    m_systemText = new Label(QString(), t.labelLarge.withWeight(600), role::primary);
    m_systemText->setWordWrap(true);
    toggleLine->addWidget(m_systemText, 1);
    m_systemToggle->setOnTap([this] { setShowSystem(!m_showSystem); });
    column->addWidget(m_systemToggle);
    column->addStretch(1);
    // The rows end with their Allow / Block chip, where the floating button
    // stands: the list scrolls above a band the button keeps for itself, so
    // the button covers no row at any scroll position.
    m_scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    m_scaffold->layout()->setContentsMargins(0, 0, 0, floatingBand);
    rebuild();
}

QAbstractButton *AppFilterScreen::systemToggle() const
{
    return m_systemToggle;
}

// Null when the app has no row, for example when the search has filtered it out. The result points
// into the model's rows, so a caller that goes on to change the list copies the app first.
const KnownApp *AppFilterScreen::appOf(const QString &appId) const
{
    const int row = m_model->rowOf(appId);
    const AppListEntry *e = m_model->entry(row);
    return e ? &e->app : nullptr;
}

bool AppFilterScreen::changed() const
{
    // A comparison, not a flag set by edits: rules that come out equal to the policy in m_device
    // need no save when the page is left.
    return m_rules.differsFrom(m_device.policy);
}

int AppFilterScreen::hiddenCount() const
{
    return m_list.hiddenCount(m_searchText);
}

QStringList AppFilterScreen::rowNames() const
{
    QStringList out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out.append(m_model->entry(i)->name);
    return out;
}

// The list depends on the rules (a rule keeps a component listed, a custom
// app joins it); a keystroke only searches it again. An app whose rule the
// parent changed here stays listed, so switching it back finds it in its row.
void AppFilterScreen::rebuild()
{
    // Sets the switch from the rules as well, which gives the new switch row its state after
    // build() has made the body again.
    m_enabled->setChecked(m_rules.filter.enabled);
    // The model compares its rows with the new ones: the old list lives until then.
    const AppList previous = std::exchange(m_list,
        m_installedRead ? AppList(m_device.platform, m_installed, m_rules, m_showSystem, m_touched) : AppList());
    refreshRows();
}

void AppFilterScreen::refreshRows()
{
    const S &txt = l10n::texts();
    m_model->setRows(m_list.search(m_searchText), m_rules);
    m_view->fitRows();
    const int hidden = hiddenCount();
    // The count covers hidden components that match the search. With 3 of them the button offers
    // to show 3; once they are shown it must stay even at a count of 0, or there would be no way
    // to hide them again.
    m_systemToggle->setVisible(hidden > 0 || m_showSystem);
    const QString toggle = m_showSystem ? txt.anThanhPhanHeThong() : txt.hienThanhPhanHeThong(hidden);
    m_systemToggle->setText(toggle);
    m_systemToggle->setAccessibleName(toggle);
    m_systemText->setText(toggle);
    m_systemIcon->setIcon(m_showSystem ? RulesIcon::visibilityOff : RulesIcon::visibility);
}

void AppFilterScreen::setSearch(const QString &text)
{
    // When the call does not come from the field, setText() comes back here through textChanged.
    // The text is equal by then, so the nested call goes no deeper.
    if (m_search->text() != text)
        m_search->setText(text);
    m_searchText = text;
    refreshRows();
}

void AppFilterScreen::setShowSystem(bool show)
{
    m_showSystem = show;
    rebuild();
}

// Hides QWidget::setEnabled(): on this class the name switches the filter rule, not the widget.
// The list does not depend on it, so no rebuild follows.
void AppFilterScreen::setEnabled(bool on)
{
    m_rules.filter.enabled = on;
    m_enabled->setChecked(on);
}

void AppFilterScreen::toggleBlock(const QString &appId)
{
    const KnownApp *app = appOf(appId);
    if (!app)
        return;
    // A copy, because rebuild() gives the model new rows and the pointer from appOf() would not
    // outlast that.
    const KnownApp copy = *app;
    // count() is 0 for an app that is not blocked, so the negation blocks it; for a blocked app it
    // is 1 and the block is lifted.
    m_rules.setBlocked(copy, !m_rules.filter.blockedApps.count(appId));
    m_touched.insert(appId);
    rebuild();
}

void AppFilterScreen::editTime(const QString &appId)
{
    const KnownApp *app = appOf(appId);
    if (!app)
        return;
    const KnownApp copy = *app;
    // An app without a limit or windows still gets a rule to edit: a missing window list becomes
    // an empty one.
    const TimeRule rule { m_rules.limits.value(appId), m_rules.windows.value(appId).value_or(QList<AppWindow> {}) };
    QPointer<AppFilterScreen> self(this);
    // The editor answers later, when the list may have been rebuilt or the page closed. Hence the
    // captured copy of the app and the guarded pointer; an editor left without a result changes
    // nothing.
    editTimeRule(this, copy.name(), rule).then(this, [self, copy](const std::optional<TimeRule> &result) {
        if (!self || !result)
            return;
        self->m_rules.setTime(copy, result->limitMin, result->windows);
        self->m_touched.insert(copy.id);
        self->rebuild();
    });
}

void AppFilterScreen::addApp()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const bool pc = isDesktop(m_device.platform);
    auto *box = new DialogBox(txt.themGameHoacUngDung());
    box->setObjectName(QStringLiteral("addAppDialog"));
    QLineEdit *name = dialogField(txt.tenHienThi());
    name->setObjectName(QStringLiteral("addAppName"));
    box->addContent(name);
    // What identifies an app depends on the platform: a desktop is asked for the program's file
    // name, any other device for a package name.
    QLineEdit *second = dialogField(pc ? txt.tenFileChayViDu() : txt.tenGoiViDuCom());
    second->setObjectName(QStringLiteral("addAppProgram"));
    box->addContent(second);
    if (pc)
        box->addContent(wrappedLabel(txt.doiTenFileCungKhong(), t.bodySmall, role::onSurfaceVariant));
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *ok = box->addAction(txt.them(), true);
    ok->setObjectName(QStringLiteral("addAppConfirm"));
    connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    connect(ok, &QPushButton::clicked, box, [box, name, second] {
        popRoute(box, QStringList { name->text(), second->text() });
    });
    QPointer<AppFilterScreen> self(this);
    showDialog(this, box).then(this, [self](const QVariant &answer) {
        // Cancel pops the dialog without a value, so only the confirm button's pair of texts
        // passes this type check.
        if (!self || answer.typeId() != QMetaType::QStringList)
            return;
        const QStringList fields = answer.toStringList();
        self->addApp(fields.value(0), fields.value(1));
    });
    name->setFocus(Qt::OtherFocusReason);
}

void AppFilterScreen::addApp(const QString &name, const QString &second)
{
    const QString shown = name.trimmed();
    const QString program = second.trimmed();
    // Both fields are needed, and blanks alone count as nothing: a name of " Chess " becomes
    // "Chess", but with a program of only spaces no app is added.
    if (shown.isEmpty() || program.isEmpty())
        return;
    m_rules.addCustom(customApp(shown, program, m_device.platform, QDateTime::currentMSecsSinceEpoch()));
    rebuild();
}

QCoro::Task<void> AppFilterScreen::save()
{
    // The rules are copied when the save starts, so edits made while it runs are not part of it.
    // The edit works on the policy it is handed, not on the one in m_device.
    const AppRules rules = m_rules;
    std::function<void(Policy &)> edit = [rules](Policy &q) { q = rules.appliedTo(q); };
    QPointer<AppFilterScreen> self(this);
    const bool saved = co_await saveAndClose(this, m_store, m_device, std::move(edit));
    if (self && saved)
        m_saved = true;
}

// Answers at once, although saving takes time: with unsaved changes the page is held back, and
// leave() closes it later if the save succeeds or the parent drops the changes.
bool AppFilterScreen::mayLeave()
{
    if (m_saved || !changed())
        return true;
    leave();
    return false;
}

// Saves without closing the page. On failure the sentence goes to the caller, which puts it into
// its own dialog.
QCoro::Task<bool> AppFilterScreen::saveQuietly(QString *failure)
{
    const AppRules rules = m_rules;
    FamilyStore *store = &m_store;
    const Device device = m_device;
    // Captures the store's address and copies of the rest, never this, so the save itself does not
    // depend on the page staying open.
    std::function<QCoro::Task<void>()> action
        = [store, device, rules] { return savePart(*store, device, [rules](Policy &q) { q = rules.appliedTo(q); }); };
    QString shown;
    ActionReport report;
    report.success = l10n::texts().daLuuMayCuaCon();
    report.failure = [](const QString &sentence) { return sentence; };
    // Collects the sentence instead of displaying it: a success goes to the snack bar below, a
    // failure to the caller.
    report.show = [&shown](const QString &text) { shown = text; };
    QPointer<QWidget> self(this);
    const bool saved = co_await runAction(self, std::move(action), report);
    if (self && saved && !shown.isEmpty())
        showSnackBar(self, shown);
    if (!saved && failure)
        *failure = shown;
    co_return saved;
}

// Leaving with changes saves them first. A failed save must not trap the
// parent on the page: they choose to try again, to drop the changes or to stay.
QCoro::Task<void> AppFilterScreen::leave()
{
    // Another attempt to leave while the save is running starts no second save.
    if (m_leaving)
        co_return;
    m_leaving = true;
    QPointer<AppFilterScreen> self(this);
    QString failure;
    const bool saved = co_await saveQuietly(&failure);
    if (!self)
        co_return;
    // Cleared before the question is asked, because trying again calls leave() anew and would
    // return at once if the flag were still set.
    m_leaving = false;
    if (saved) {
        // Set before the page closes, so that mayLeave() answers true from here on.
        m_saved = true;
        closePage(this);
        co_return;
    }
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.chuaLuuThayDoi());
    box->setObjectName(QStringLiteral("leaveFailedDialog"));
    box->addMessage(txt.chuaLuuThayDoiMoTa(failure));
    QPushButton *discard = box->addAction(txt.boThayDoi(), false);
    discard->setObjectName(QStringLiteral("leaveDiscard"));
    QPushButton *stay = box->addAction(txt.oLaiTrang(), false);
    stay->setObjectName(QStringLiteral("leaveStay"));
    QPushButton *retry = box->addAction(txt.thuLai(), true);
    retry->setObjectName(QStringLiteral("leaveRetry"));
    connect(discard, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("discard")); });
    connect(stay, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("stay")); });
    connect(retry, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("retry")); });
    Pending<QVariant> asked = showDialog(this, box);
    const QVariant answer = co_await asked;
    if (!self)
        co_return;
    // Staying, or a dialog dismissed without an answer, matches neither branch: the page remains
    // with its edits unsaved, and the next attempt to leave saves again.
    if (answer.toString() == QLatin1String("retry")) {
        co_await leave();
    } else if (answer.toString() == QLatin1String("discard")) {
        // The changes were not saved here; the flag only makes mayLeave() let the page go although
        // changed() is still true.
        m_saved = true;
        closePage(this);
    }
}

} // namespace hvt
