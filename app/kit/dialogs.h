#pragma once

// The shared interactions: yes/no confirmation, confirmation by a typed word,
// the app bar's Save button and the minutes pickers. Each
// answer is a Pending: await it in a coroutine or give it a callback; nothing
// runs a nested event loop.

#include "kit/pending.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;

namespace hvt {

class Spinner;

// True only when the user pressed OK; any other close gives false.
Pending<bool> confirm(QWidget *context, const QString &title, const QString &message);

// True only when the user typed an accepted word ("XOA" or "DELETE", folded by
// normalizeConfirmWord) and confirmed.
Pending<bool> confirmTyped(QWidget *context, const QString &title, const QString &message);

// Folds Vietnamese marks and Cyrillic and Greek look-alikes to Latin, upper-cases,
// and keeps only A–Z and 0–9.
QString normalizeConfirmWord(const QString &text);
// Whether a typed text confirms a destructive action, in every language.
bool isConfirmWord(const QString &text);

// Holds back a close the user asks for (back, Escape, the scrim) while
// `unsaved` says the page has changes that are not saved, and asks instead,
// saying that they will be lost: the page's own action under its own name
// (`action`: "Save", "Start", "Done"; pressed as the page's button is, which
// closes the page once it went through; offered while the button is shown and
// enabled), Discard changes (closes it) or Stay.
void askBeforeDiscarding(QWidget *page, std::function<bool()> unsaved, QAbstractButton *action);

using SaveAction = std::function<QCoro::Task<void>()>;

// The "Save" text button of an app bar; a 20×20 spinner while its action runs.
// Presses while it runs do nothing. An error of the action never escapes the
// button (runAction): it clears the spinner and its sentence goes to saveFailed
// for the screen to report, or to a "Could not save" snack bar when no screen
// listens.
class SaveButton : public QWidget {
    Q_OBJECT
public:
    explicit SaveButton(SaveAction onSave, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QPushButton *button() const { return m_button; }
    // Presses the button (as a click does).
    void press();

Q_SIGNALS:
    void saveFailed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> run();
    void setBusy(bool busy);

    SaveAction m_onSave;
    QPushButton *m_button;
    Spinner *m_spinner;
    bool m_busy = false;
};

// A bottom sheet of minute chips (15 … 480) and "Custom…"; the chosen minutes,
// or none when dismissed.
Pending<std::optional<int>> pickMinutes(QWidget *context, const QString &title);

// The duration dialog: hours 0–23 and minutes 0–55 in fives, starting at
// `initial`; the total (5 … 1435), or none when cancelled.
Pending<std::optional<int>> pickCustomMinutes(QWidget *context, int initial = 60);

// The minute choices of pickMinutes, in order.
const QList<int> &minuteChoices();

} // namespace hvt
