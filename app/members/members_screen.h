#pragma once

// The family-management screen: the co-managers with their role, devices and
// features; the invitations the owner sent that wait for a reply; the
// families of other owners that share devices with the user. Every change goes
// through the family store, and the list is asked again after each one; only
// the answer to the latest request is ever shown.

#include "kit/pending.h"
#include "net/family_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class Label;
class Scaffold;

// A small rounded tag with the role's name in the role's colour.
class RoleChip : public QWidget {
    Q_OBJECT
public:
    explicit RoleChip(MemberRole role, QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MemberRole m_role;
};

// The display-name dialog; the text as typed, or none on Cancel.
Pending<std::optional<QString>> showNameDialog(QWidget *context, const QString &initial);
// One chip per suggested name; a tap hands its text on.
QWidget *nameSuggestionChips(std::function<void(const QString &)> onPick);
// The longest display name, in user-perceived characters.
inline constexpr int maxNameLength = 40;

class MembersScreen : public QWidget {
    Q_OBJECT
public:
    explicit MembersScreen(FamilyStore &store, QWidget *parent = nullptr);
    ~MembersScreen() override;

    // Asks the member list again; the answer replaces what is shown unless a
    // later request was started meanwhile.
    void reload();
    // Runs a row menu entry of the member with this uid (as a tap on it does).
    void runMenu(const QString &uid, const QString &value);
    QCoro::Task<void> invite();
    QCoro::Task<void> leaveShared(SharedFamily family);
    QCoro::Task<void> leaveFamily();
    QCoro::Task<void> cancelInvite(FamilyInvitation invitation);

    // What the screen shows, for tests.
    const std::optional<QList<FamilyMember>> &members() const { return m_members; }
    std::optional<QString> errorText() const;
    int requestsStarted() const { return m_latest; }
    QPushButton *inviteButton() const { return m_invite; }
    QWidget *listWidget() const { return m_list; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QCoro::Task<void> load(int serial);
    QCoro::Task<void> run(QCoro::Task<void> action);
    QCoro::Task<void> rename(FamilyMember member);
    QCoro::Task<void> editScope(FamilyMember member);
    QCoro::Task<void> editPerms(FamilyMember member);
    QCoro::Task<void> remove(FamilyMember member);
    void onStoreChanged();
    void draw();
    QWidget *memberCard(const FamilyMember &member);
    QWidget *inviteCard(const FamilyInvitation &invitation);
    QWidget *sharedCard(const SharedFamily &family);
    QWidget *menuButton(const QStringList &entries, std::function<void(const QString &)> onChoose);

    FamilyStore &m_store;
    Scaffold *m_scaffold;
    QWidget *m_list;
    QVBoxLayout *m_column;
    QPushButton *m_invite = nullptr;
    int m_version = 0;
    int m_latest = 0;
    bool m_loaded = false;
    std::optional<QList<FamilyMember>> m_members;
    std::exception_ptr m_error; // the last load's failure, told in the language shown
};

} // namespace hvt
