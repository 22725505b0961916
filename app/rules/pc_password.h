#pragma once

// The password a parent types on the child device to pause management, close
// the child app or uninstall it: set, changed or removed here, and carried in
// the policy only as a salted hash. For a forgotten password, a one-time
// uninstall code from the server. Each change first passes the app lock's
// confirmation.

#include "device.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace hvt {

class FamilyStore;
class Label;
class Scaffold;

class PcPasswordScreen : public QWidget {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(QString reason, QWidget *context)>;

    PcPasswordScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    // Replaces the app lock's confirmation (tests).
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> uninstallCode();

    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *repeatField() const { return m_repeat; }
    QString errorText() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *codeButton() const { return m_code; }
    QString title() const { return m_title; }
    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // What is wrong with the typed password, said until the parent types again.
    enum class Problem { none, tooShort, mismatch };
    void setProblem(Problem problem);
    void setBusy(bool busy);
    void retranslate();

    FamilyStore &m_store;
    Device m_device;
    Confirm m_confirm;
    QString m_title;
    bool m_busy = false;
    Problem m_problem = Problem::none;
    Scaffold *m_scaffold;
    Label *m_explain;
    Label *m_infoTitle;
    Label *m_infoSub;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    Label *m_error;
    QPushButton *m_save;
    QPushButton *m_remove = nullptr;
    QPushButton *m_code;
};

} // namespace hvt
