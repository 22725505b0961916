#pragma once

// The page on which a signed-in parent deletes the account for good: a tick
// box, a typed confirmation word and the app lock's confirmation guard it. The
// server deletes the account's data first; then the user leaves the identity
// service, is signed out, and the window returns to its first page.

#include "kit/pending.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace hvt {

class Api;
class IdentityClient;
class Label;
class Spinner;

class DeleteAccountScreen : public QWidget {
    Q_OBJECT
public:
    // The questions the deletion asks; empty members use the shared dialogs and
    // the app lock's confirmation.
    struct Confirmations {
        std::function<Pending<bool>(QWidget *context, const QString &title, const QString &message)> typed;
        std::function<QCoro::Task<bool>(QWidget *context, const QString &reason)> appLock;
    };

    DeleteAccountScreen(
        Api &api, bool isOwner, IdentityClient &identity, Confirmations confirmations = {}, QWidget *parent = nullptr);

    bool isUnderstood() const { return m_understood; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    QCheckBox *understoodBox() const { return m_box; }
    QPushButton *deleteButton() const { return m_delete; }

    QCoro::Task<void> deleteAccount();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString consequence() const;
    void retranslate();
    void refresh();
    void setError(std::optional<QString> error);
    void placeSpinner();

    Api &m_api;
    bool m_isOwner;
    QPointer<IdentityClient> m_identity;
    Confirmations m_confirm;
    bool m_understood = false;
    bool m_busy = false;
    std::optional<QString> m_error;

    QWidget *m_scaffold;
    Label *m_consequence;
    QPushButton *m_privacy;
    QCheckBox *m_box;
    Label *m_errorLabel;
    QPushButton *m_delete;
    Spinner *m_spinner;
};

} // namespace hvt
