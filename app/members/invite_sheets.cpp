/*
 * Builds the sheets in which rights and devices are picked for a helper, and hands the choices
 * back to the caller. The scope picker does not change its own value: a tap passes the next value
 * to a callback, which stores it and builds a new picker from it. An empty choice is refused by
 * rebuilding the picker with its error flag, and the next change clears that flag. A result
 * travels through a shared variable, not through the value of the route; it is written before the
 * route is popped and read once the sheet has closed, so a dismissed sheet yields none.
 */
#include "members/invite_sheets.h"

#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/clear_layout.h"
#include "kit/dialog.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "members/choice_card.h"
#include "members/members_icons.h"
#include "members/members_screen.h"
#include "members/perms_picker.h"
#include "net/perms.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {


Label *sectionTitle(const QString &text)
{
    auto *label = new Label(text, currentTheme().titleSmall.withWeight(700), role::onSurface);
    label->setWordWrap(true);
    return label;
}

Label *muted(const QString &text, const TextStyle &style)
{
    auto *label = new Label(text, style, role::onSurfaceVariant);
    label->setWordWrap(true);
    return label;
}

QPushButton *tallButton(ButtonKind kind, const QString &text, Glyph icon, int height)
{
    QPushButton *button = makeButton(kind, text);
    setButtonIcon(button, icon);
    button->setMinimumHeight(height);
    return button;
}

// Opens `content` as a bottom sheet that may grow to the whole height.
Pending<QVariant> openSheet(QWidget *context, QWidget *content)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator no route takes the content over, so it is deleted here and the result is
    // complete at once with an invalid value. Callers must therefore not touch the content after
    // this call.
    if (!nav) {
        delete content;
        Completer<QVariant> none;
        none.complete(QVariant());
        return none.pending();
    }
    return nav->push(new BottomSheetRoute(content, BottomSheetOptions { 1.0, true }));
}

// Returns the content widget and hands its layout out through the parameter. The widget has no
// parent yet; it stays the caller's until it goes to openSheet.
QWidget *sheetColumn(QVBoxLayout *&column)
{
    auto *content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    return content;
}

} // namespace

// --- scope picker -----------------------------------------------------------------

ScopePicker::ScopePicker(QList<Device> devices, std::optional<MemberScope> scope, OnChange onChange, bool error,
    QWidget *parent)
    : QWidget(parent)
    , m_devices(std::move(devices))
    , m_scope(std::move(scope))
    , m_onChange(std::move(onChange))
{
    const S &txt = l10n::texts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_all = choiceCard(Icon::computer, txt.tatCaCacMay(), txt.tatCaCacMaySub(), !m_scope);
    m_all->setObjectName(QStringLiteral("scopeAll"));
    m_all->setOnTap([this] { m_onChange(std::nullopt); });
    m_some = choiceCard(MembersIcon::checklist, txt.chiCacMayDuocChon(), txt.chiCacMayDuocChonSub(), bool(m_scope));
    m_some->setObjectName(QStringLiteral("scopeSome"));
    // Coming from "every device" this hands on an empty scope, which opens the rows with nothing
    // ticked. A tap on the card while it is already chosen passes the same scope again, so no
    // ticks are lost.
    m_some->setOnTap([this] { m_onChange(m_scope ? *m_scope : MemberScope()); });
    column->addWidget(m_all);
    column->addWidget(m_some);
    // With every device chosen there are no rows: m_boxes stays empty and box() returns null for
    // any key. Below this point m_scope holds a value, which the handlers of the rows rely on when
    // they read it.
    if (!m_scope)
        return;
    QWidget *box = outlinedBox(error);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(2);
    const MemberScope current = *m_scope;
    for (const QString &child : scopeChildGroups(m_devices)) {
        const QString key = MemberScope::childKey(child);
        // The scope is asked with the key from childKey, while the box itself is registered under
        // "kid:" and the plain name. The two keys serve different lookups and must not be mixed
        // up.
        const bool childOn = current.children.contains(key);
        auto *childRow = new QHBoxLayout;
        childRow->setSpacing(10);
        auto *childBox = new QCheckBox;
        childBox->setObjectName(QStringLiteral("kid:") + child);
        // Set before the signal is connected, so that building the rows reports no change. The
        // device boxes below keep the same order.
        childBox->setChecked(childOn);
        childBox->setAccessibleName(child.isEmpty() ? QStringLiteral("—") : child);
        m_boxes.insert(childBox->objectName(), childBox);
        // The new scope is worked out from the one this picker was built with, which stays as it
        // is. The owner has to replace the picker after each change; otherwise a second tick would
        // start from the old scope and drop the first.
        connect(childBox, &QCheckBox::toggled, this, [this, child](bool on) {
            m_onChange(scopeWithChild(*m_scope, child, m_devices, on));
        });
        childRow->addWidget(childBox);
        childRow->addWidget(new ChildAvatar(child, 32));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new Label(child.isEmpty() ? QStringLiteral("—") : child, TextStyle { 14, 700 }, role::onSurface));
        texts->addWidget(muted(txt.caHoSoCon(child), TextStyle { 12 }));
        childRow->addLayout(texts, 1);
        rows->addLayout(childRow);
        for (const Device &d : m_devices) {
            // Names are compared without outer spaces, so a device stored under "Lan " is listed
            // in the group "Lan".
            if (d.childName.trimmed() != child)
                continue;
            auto *deviceRow = new QHBoxLayout;
            deviceRow->setContentsMargins(36, 0, 0, 0);
            deviceRow->setSpacing(10);
            auto *deviceBox = new QCheckBox;
            deviceBox->setObjectName(QStringLiteral("dev:") + d.id);
            // A ticked child covers its devices: their boxes show ticked and are locked, whatever
            // the scope says about each device. With the child unticked, only devices listed by
            // their own id are ticked and each can be changed.
            deviceBox->setChecked(childOn || current.devices.contains(d.id));
            deviceBox->setEnabled(!childOn);
            deviceBox->setAccessibleName(d.name.isEmpty() ? QStringLiteral("—") : d.name);
            m_boxes.insert(deviceBox->objectName(), deviceBox);
            const QString id = d.id;
            connect(deviceBox, &QCheckBox::toggled, this,
                [this, id](bool on) { m_onChange(scopeWithDevice(*m_scope, id, on)); });
            deviceRow->addWidget(deviceBox);
            deviceRow->addWidget(new IconView(platformIcon(d.platform).value_or(Icon::computer), 20, role::onSurfaceVariant));
            deviceRow->addWidget(
                new Label(d.name.isEmpty() ? QStringLiteral("—") : d.name, currentTheme().bodyMedium, role::onSurface),
                1);
            rows->addLayout(deviceRow);
        }
    }
    column->addWidget(box);
    if (error) {
        auto *message = new Label(txt.chonItNhatMotMay(), currentTheme().bodySmall, role::error);
        message->setObjectName(QStringLiteral("scopeError"));
        column->addWidget(message);
    }
}

QAbstractButton *ScopePicker::box(const QString &key) const
{
    return m_boxes.value(key);
}

// --- invitation form ----------------------------------------------------------------

InviteForm::InviteForm(QList<Device> devices, std::function<void(InviteRequest)> onDone, QWidget *parent)
    : QWidget(parent)
    , m_devices(std::move(devices))
    , m_onDone(std::move(onDone))
{
    const S &txt = l10n::texts();
    setObjectName(QStringLiteral("inviteForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(12);
    // Only this part is rebuilt when a choice changes. The name and email fields stay outside it,
    // so what was typed there survives a change of role, features or devices.
    m_choices = new QWidget;
    m_choicesColumn = new QVBoxLayout(m_choices);
    m_choicesColumn->setContentsMargins(0, 0, 0, 0);
    m_choicesColumn->setSpacing(12);
    column->addWidget(m_choices);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("inviteName"));
    m_name->setPlaceholderText(txt.tenGoiViDu());
    m_name->setAccessibleName(txt.tenGoiKhongBatBuoc());
    LengthLimitNote *limit = limitNameField(m_name, maxNameLength);
    column->addWidget(new Label(txt.tenGoiKhongBatBuoc(), currentTheme().labelMedium, role::onSurfaceVariant));
    column->addWidget(m_name);
    column->addWidget(limit);
    column->addWidget(nameSuggestionChips([this](const QString &name) { m_name->setText(name); }));

    column->addWidget(sectionTitle(txt.moiQuaEmail()));
    column->addWidget(new Label(txt.emailNguoiDuocMoi(), currentTheme().labelMedium, role::onSurfaceVariant));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("inviteEmail"));
    m_email->setPlaceholderText(QStringLiteral("grandma@example.com"));
    m_email->setAccessibleName(txt.emailNguoiDuocMoi());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_email);
    m_emailError = new Label(QString(), currentTheme().bodySmall, role::error);
    m_emailError->setObjectName(QStringLiteral("emailError"));
    m_emailError->hide();
    column->addWidget(m_emailError);
    // textEdited comes only from the user's typing, not from setText, so the message goes away as
    // soon as the address is being corrected.
    connect(m_email, &QLineEdit::textEdited, this, [this] { m_emailError->hide(); });
    // Return in the name field moves on to the address, and Return there sends the invitation by
    // email. setFocus is overloaded, so the version without arguments has to be named.
    connect(m_name, &QLineEdit::returnPressed, m_email, qOverload<>(&QWidget::setFocus));
    connect(m_email, &QLineEdit::returnPressed, this, [this] { submit(true); });

    m_send = tallButton(ButtonKind::filled, txt.guiLoiMoi(), MembersIcon::send, 50);
    m_send->setObjectName(QStringLiteral("inviteSend"));
    connect(m_send, &QPushButton::clicked, this, [this] { submit(true); });
    column->addWidget(m_send);

    auto *divider = new QHBoxLayout;
    auto line = [] {
        auto *f = new QFrame;
        f->setFrameShape(QFrame::HLine);
        f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return f;
    };
    // The stretch factors 1, 3 and 1 leave most of the row to the text, with a short line on
    // either side.
    divider->addWidget(line(), 1);
    auto *or_ = muted(txt.hoacDungMaMoi(), currentTheme().bodySmall);
    or_->setAlignment(Qt::AlignCenter);
    divider->addWidget(or_, 3);
    divider->addWidget(line(), 1);
    column->addLayout(divider);

    m_code = tallButton(ButtonKind::outlined, txt.taoMaMoi(), MembersIcon::dialpad, 48);
    m_code->setObjectName(QStringLiteral("inviteCode"));
    connect(m_code, &QPushButton::clicked, this, [this] { submit(false); });
    column->addWidget(m_code);
    rebuildChoices();
}

// Draws the role cards and the pickers anew from m_role, m_perms, m_scope and the two error flags.
// Everything that changes one of these has to call it, since the cards and pickers take their
// state only when they are built. The old widgets must outlive the call, because it can run from
// the tap handler of one of them.
void InviteForm::rebuildChoices()
{
    const S &txt = l10n::texts();
    clearLayoutLater(m_choicesColumn);
    m_choicesColumn->addWidget(sectionTitle(txt.quyenCuaNguoiDuocMoi()));
    for (MemberRole role : { MemberRole::full, MemberRole::view }) {
        const bool full = role == MemberRole::full;
        Tappable *card = choiceCard(full ? Icon::edit : Icon::barChart, roleLabel(role),
            full ? txt.doiQuyTacKhoaMay() : txt.xemGioDungBaoCao(), m_role == role);
        card->setObjectName(full ? QStringLiteral("roleFull") : QStringLiteral("roleView"));
        card->setOnTap([this, role] { setRole(role); });
        m_choicesColumn->addWidget(card);
    }
    // Features are offered only for the full role. m_perms is kept when the role changes, so going
    // to view and back shows the same features again.
    if (m_role == MemberRole::full) {
        m_choicesColumn->addWidget(sectionTitle(permsTitle()));
        auto *picker = new PermsPicker(m_perms, [this](Perms perms) { setPerms(std::move(perms)); }, m_permsError);
        picker->setObjectName(QStringLiteral("invitePerms"));
        m_choicesColumn->addWidget(picker);
    }
    // Without devices there is nothing to tick. m_scope then keeps its default, none, which stands
    // for every device, unless a caller sets it.
    if (!m_devices.isEmpty()) {
        m_choicesColumn->addWidget(sectionTitle(txt.quanLyMayNao()));
        auto *picker = new ScopePicker(
            m_devices, m_scope, [this](std::optional<MemberScope> scope) { setScope(std::move(scope)); },
            m_scopeError);
        picker->setObjectName(QStringLiteral("inviteScope"));
        m_choicesColumn->addWidget(picker);
    }
}

void InviteForm::setRole(MemberRole role)
{
    m_role = role;
    rebuildChoices();
}

// Any change lifts the refusal, even one that leaves the choice empty again; submit checks it
// anew. setScope does the same for the devices.
void InviteForm::setPerms(Perms perms)
{
    m_perms = std::move(perms);
    m_permsError = false;
    rebuildChoices();
}

void InviteForm::setScope(std::optional<MemberScope> scope)
{
    m_scope = std::move(scope);
    m_scopeError = false;
    rebuildChoices();
}

std::optional<QString> InviteForm::emailError() const
{
    // isHidden tells whether the label itself was hidden. isVisible would also be false while the
    // form is not on screen yet, and an error would go unreported.
    if (m_emailError->isHidden())
        return std::nullopt;
    return m_emailError->text();
}

// Checks the form and hands the request on only if everything passes. At the first failing check
// it marks the place and returns, leaving the form open with its input. A failed address shows its
// label directly, while the other two failures need a rebuild, because a picker takes its error
// flag when it is built.
void InviteForm::submit(bool byEmail)
{
    // None means an invite code is wanted. An address field left empty still gives a value, an
    // empty string, so checkInvite can tell a missing address from an invitation without one.
    const std::optional<QString> email = byEmail ? std::optional<QString>(m_email->text()) : std::nullopt;
    switch (checkInvite(email, m_role, m_perms, m_scope)) {
    case InviteCheck::email:
        m_emailError->setText(l10n::texts().emailKhongHopLe());
        m_emailError->show();
        return;
    case InviteCheck::scope:
        m_scopeError = true;
        rebuildChoices();
        return;
    case InviteCheck::perms:
        m_permsError = true;
        rebuildChoices();
        return;
    case InviteCheck::ok:
        break;
    }
    // Keep this last: the callback from showInviteForm pops the route of this form.
    m_onDone(inviteRequest(email, m_name->text(), m_role, m_perms, m_scope));
}

Pending<std::optional<InviteRequest>> showInviteForm(QWidget *context, QList<Device> devices)
{
    auto result = std::make_shared<std::optional<InviteRequest>>();
    // The callback needs the form it is passed to, which does not exist yet. It gets this shared
    // pointer instead, filled in right after the form is made; the QPointer turns null if the form
    // is deleted.
    auto self = std::make_shared<QPointer<InviteForm>>();
    auto *form = new InviteForm(std::move(devices), [result, self](InviteRequest request) {
        *result = std::move(request);
        if (*self)
            popRoute(*self);
    });
    *self = form;
    Completer<std::optional<InviteRequest>> completer;
    openSheet(context, form).then(QCoreApplication::instance(), [completer, result](const QVariant &) {
        completer.complete(*result);
    });
    return completer.pending();
}

// --- invite code sheet ------------------------------------------------------------

QString inviteMessage(const QString &code, MemberRole role)
{
    return l10n::texts().moiBanCungQuanLy(roleLabel(role).toLower(), groupedInviteCode(code));
}

void showInviteCodeSheet(QWidget *context, const QString &code, MemberRole role, const QDateTime &expiresAt)
{
    const S &txt = l10n::texts();
    QVBoxLayout *column = nullptr;
    QWidget *content = sheetColumn(column);
    content->setObjectName(QStringLiteral("inviteCodeSheet"));
    auto *title = muted(txt.maMoi(roleLabel(role).toLower()), currentTheme().bodyMedium);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *codeLabel = new Label(groupedInviteCode(code), TextStyle { 30, 800, 4 }, role::primary);
    codeLabel->setObjectName(QStringLiteral("inviteCodeText"));
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(codeLabel);
    // The days left are counted once, from the local clock at opening; the line does not change
    // while the sheet stays open.
    auto *days = muted(txt.dungMotLanHetHan(inviteDaysLeft(QDateTime::currentDateTime(), expiresAt)),
        currentTheme().bodySmall);
    days->setObjectName(QStringLiteral("inviteDays"));
    days->setAlignment(Qt::AlignCenter);
    column->addWidget(days);
    QPushButton *copy = tallButton(ButtonKind::filled, txt.saoChepLoiMoi(), MembersIcon::copy, 50);
    copy->setObjectName(QStringLiteral("inviteCopy"));
    // Built when the sheet opens, so the copied text keeps the language of that moment, whereas
    // the snack bar text is looked up at the click.
    const QString message = inviteMessage(code, role);
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, message] {
        QGuiApplication::clipboard()->setText(message);
        showSnackBar(copy, l10n::texts().daSaoChepLoiMoi());
    });
    column->addWidget(copy);
    openSheet(context, content);
}

// --- a member's features and devices -------------------------------------------------

namespace {

// The sheet around a picker: title, the member's label, the picker, "Save".
// `refresh` builds the picker for the sheet's current value and error flag.
struct ValueSheet {
    // Goes to openSheet in the end, once the caller has added its button.
    QWidget *content;
    // Lies inside the content and holds the current picker, one at a time.
    QVBoxLayout *slot;
};

ValueSheet valueSheet(const QString &title, const QString &label)
{
    QVBoxLayout *column = nullptr;
    QWidget *content = sheetColumn(column);
    column->addWidget(sectionTitle(title));
    if (!label.isEmpty())
        column->addWidget(muted(label, currentTheme().bodyMedium));
    // The picker gets a layout of its own so that it can be replaced in place, without moving the
    // title above it or the button below it.
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(slot);
    return { content, slot };
}

// Called from the callback of the very picker it replaces, so the old widget must not be destroyed
// before that callback has returned.
void replaceIn(QVBoxLayout *slot, QWidget *widget)
{
    clearLayoutLater(slot);
    slot->addWidget(widget);
}

} // namespace

// Keeps the edited value apart from the saved one: each tap changes `value` and redraws the
// picker, but only the button copies it to `saved`. Dismissing the sheet after some taps therefore
// returns none, and the edits are dropped.
Pending<std::optional<Perms>> showPermsSheet(QWidget *context, Perms perms, const QString &label)
{
    const S &txt = l10n::texts();
    ValueSheet sheet = valueSheet(permsTitle(), label);
    sheet.content->setObjectName(QStringLiteral("permsSheet"));
    auto value = std::make_shared<Perms>(std::move(perms));
    auto saved = std::make_shared<std::optional<Perms>>();
    // Shared because the function has to call itself: each picker it builds gets a callback that
    // builds the next one, long after showPermsSheet has returned.
    auto build = std::make_shared<std::function<void(bool)>>();
    QVBoxLayout *slot = sheet.slot;
    *build = [slot, value, build](bool error) {
        replaceIn(slot, new PermsPicker(*value, [value, build](Perms next) {
            *value = std::move(next);
            (*build)(false);
        }, error));
    };
    (*build)(false);
    QPushButton *save = tallButton(ButtonKind::filled, txt.luu(), Icon::check, 50);
    save->setObjectName(QStringLiteral("sheetSave"));
    QObject::connect(save, &QPushButton::clicked, save, [save, value, saved, build] {
        // No value means every feature and may be saved; a value with nothing in it is refused.
        // The sheet then stays open and the picker is drawn with its error.
        if (*value && (*value)->empty()) {
            (*build)(true);
            return;
        }
        *saved = *value;
        popRoute(save);
    });
    // The layout of the content is the column from valueSheet, so the button lands below the
    // picker.
    sheet.content->layout()->addWidget(save);
    Completer<std::optional<Perms>> completer;
    openSheet(context, sheet.content).then(QCoreApplication::instance(), [completer, saved, build](const QVariant &) {
        *build = nullptr; // breaks the cycle through its own capture
        completer.complete(*saved);
    });
    return completer.pending();
}

// Works as showPermsSheet does, with the devices copied into the builder because each new picker
// needs the full list.
Pending<std::optional<std::optional<MemberScope>>> showScopeSheet(
    QWidget *context, QList<Device> devices, std::optional<MemberScope> scope, const QString &label)
{
    const S &txt = l10n::texts();
    ValueSheet sheet = valueSheet(txt.chonMayDuocQuanLy(), label);
    sheet.content->setObjectName(QStringLiteral("scopeSheet"));
    auto value = std::make_shared<std::optional<MemberScope>>(std::move(scope));
    auto saved = std::make_shared<std::optional<std::optional<MemberScope>>>();
    auto build = std::make_shared<std::function<void(bool)>>();
    QVBoxLayout *slot = sheet.slot;
    *build = [slot, value, build, devices](bool error) {
        replaceIn(slot, new ScopePicker(devices, *value, [value, build](std::optional<MemberScope> next) {
            *value = std::move(next);
            (*build)(false);
        }, error));
    };
    (*build)(false);
    QPushButton *save = tallButton(ButtonKind::filled, txt.luu(), Icon::check, 50);
    save->setObjectName(QStringLiteral("sheetSave"));
    QObject::connect(save, &QPushButton::clicked, save, [save, value, saved, build] {
        // "Every device" is no scope at all and passes. Choosing "only some" without a tick leaves
        // an empty scope, which is refused: ticking one device and saving returns that device,
        // unticking it first brings the error.
        if (*value && (*value)->isEmpty()) {
            (*build)(true);
            return;
        }
        *saved = *value;
        popRoute(save);
    });
    sheet.content->layout()->addWidget(save);
    Completer<std::optional<std::optional<MemberScope>>> completer;
    openSheet(context, sheet.content).then(QCoreApplication::instance(), [completer, saved, build](const QVariant &) {
        *build = nullptr;
        completer.complete(*saved);
    });
    return completer.pending();
}

} // namespace hvt
