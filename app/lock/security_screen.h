#pragma once

// The security settings: change the PIN, how this computer's app lock behaves,
// and a password-reset e-mail for accounts that sign in with a password. Every
// change goes through Security, and the screen redraws when Security changes.
// Whatever weakens the lock (turning it off, a longer or no idle lock, not
// locking on leaving, not asking again before important actions) and changing
// the PIN need the current PIN first.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace hvt {

class IconView;
class IdentityClient;
class Label;
class Scaffold;
class Security;
class Switch;
class Tappable;

// The idle text of a number of minutes: "Don't lock when idle" or "After n min".
QString idleText(int minutes);
// The idle picker's choices, in order.
const QList<int> &idleChoices();

class SecurityScreen : public QWidget {
    Q_OBJECT
public:
    // `identity` gives the sign-in e-mail; without a password sign-in there is
    // no password row. `security`: Security::instance() when none.
    explicit SecurityScreen(
        IdentityClient *identity = nullptr, Security *security = nullptr, QWidget *parent = nullptr);

    Switch *lockSwitch() const { return m_lockSwitch; }
    Switch *leaveSwitch() const { return m_leaveSwitch; }
    Switch *bioSwitch() const { return m_bioSwitch; }
    Switch *confirmSwitch() const { return m_confirmSwitch; }
    Tappable *changePinRow() const { return m_changeRow; }
    Tappable *idleRow() const { return m_idleRow; }
    Tappable *passwordRow() const { return m_passwordRow; }
    bool bioAvailable() const { return m_bioAvailable; }

    QCoro::Task<void> changePin();
    QCoro::Task<void> setLock(bool on);
    QCoro::Task<void> setLeave(bool on);
    QCoro::Task<void> setConfirm(bool on);
    QCoro::Task<void> setBiometric(bool on);
    // Applies a choice of the idle picker (the dialog's answer).
    QCoro::Task<void> chooseIdle(int minutes);
    QCoro::Task<void> pickIdle();
    QCoro::Task<void> sendPasswordReset();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> open();
    void refresh();
    void retranslate();
    std::optional<QString> resetEmail() const;

    Security &m_security;
    QPointer<IdentityClient> m_identity;
    bool m_bioAvailable = false;
    QString m_bioLabel;

    Scaffold *m_scaffold;
    Label *m_info;
    Label *m_note;
    Tappable *m_changeRow;
    Label *m_changeTitle;
    Label *m_changeSub;
    Switch *m_lockSwitch;
    Label *m_lockTitle;
    Label *m_lockSub;
    Tappable *m_idleRow;
    Label *m_idleTitle;
    Label *m_idleSub;
    Switch *m_leaveSwitch;
    Label *m_leaveTitle;
    Label *m_leaveSub;
    Switch *m_bioSwitch;
    IconView *m_bioIcon;
    Label *m_bioTitle;
    Label *m_bioSub;
    Switch *m_confirmSwitch;
    Label *m_confirmTitle;
    Label *m_confirmSub;
    Tappable *m_passwordRow = nullptr;
    Label *m_passwordTitle = nullptr;
    Label *m_passwordSub = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace hvt
