#pragma once

// The sheets through which the owner decides who may help and with what
// rights: the invitation form, the invite-code sheet, the device-scope picker
// and the two sheets that change a member's features and devices. None of
// them talks to the server; the co-managers screen sends what they return.

#include "device.h"
#include "kit/pending.h"
#include "members/members_model.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class Label;
class Tappable;

// Every device, or the children and devices ticked; hands a new scope on.
class ScopePicker : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(std::optional<MemberScope>)>;
    ScopePicker(QList<Device> devices, std::optional<MemberScope> scope, OnChange onChange, bool error = false,
        QWidget *parent = nullptr);

    Tappable *allCard() const { return m_all; }
    Tappable *someCard() const { return m_some; }
    // The check box of "kid:<child>" or "dev:<id>", none while every device is chosen.
    QAbstractButton *box(const QString &key) const;

private:
    QList<Device> m_devices;
    std::optional<MemberScope> m_scope;
    OnChange m_onChange;
    Tappable *m_all;
    Tappable *m_some;
    QHash<QString, QAbstractButton *> m_boxes;
};

// The invitation form; closes its route with the request through `onDone`.
class InviteForm : public QWidget {
    Q_OBJECT
public:
    InviteForm(QList<Device> devices, std::function<void(InviteRequest)> onDone, QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *codeButton() const { return m_code; }
    void setRole(MemberRole role);
    void setPerms(Perms perms);
    void setScope(std::optional<MemberScope> scope);
    std::optional<QString> emailError() const;
    bool scopeError() const { return m_scopeError; }
    bool permsError() const { return m_permsError; }
    // "Send invitation" (with the address) or "Create invite code" (without).
    void submit(bool byEmail);

private:
    void rebuildChoices();

    QList<Device> m_devices;
    std::function<void(InviteRequest)> m_onDone;
    MemberRole m_role = MemberRole::full;
    Perms m_perms;
    std::optional<MemberScope> m_scope;
    bool m_scopeError = false;
    bool m_permsError = false;
    QWidget *m_choices;
    QVBoxLayout *m_choicesColumn;
    QLineEdit *m_email;
    Label *m_emailError;
    QLineEdit *m_name;
    QPushButton *m_send;
    QPushButton *m_code;
};

Pending<std::optional<InviteRequest>> showInviteForm(QWidget *context, QList<Device> devices);
// The code, its role and the days left, and "Copy invite".
void showInviteCodeSheet(QWidget *context, const QString &code, MemberRole role, const QDateTime &expiresAt);
// The invitation message "Copy invite" puts on the clipboard.
QString inviteMessage(const QString &code, MemberRole role);

// A member's features or devices; none when dismissed, otherwise the chosen
// value (none inside: every feature, every device).
Pending<std::optional<Perms>> showPermsSheet(QWidget *context, Perms perms, const QString &label);
Pending<std::optional<std::optional<MemberScope>>> showScopeSheet(
    QWidget *context, QList<Device> devices, std::optional<MemberScope> scope, const QString &label);

} // namespace hvt
