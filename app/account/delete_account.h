#pragma once

// The page on which a signed-in parent deletes the account for good: a tick
// box, a typed confirmation word and the app lock's confirmation guard it.
// The deletion itself is the session's (the server deletes the account's
// data first; then the user leaves the identity service and is signed out);
// this page asks, shows it running or failing, and after success returns the
// window to its first page.

#include "kit/pending.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace hvt {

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

    // Runs the deletion's steps; throws AuthException, ApiException or another
    // failure, which the page shows.
    using Deletion = std::function<QCoro::Task<void>()>;

    DeleteAccountScreen(Deletion deletion, bool isOwner, Confirmations confirmations = {}, QWidget *parent = nullptr);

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

    Deletion m_deletion;
    bool m_isOwner;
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
