#pragma once

// Whether the child may install new apps, a 30-minute allowance, and single
// apps approved after the device blocked them. Unlike the app filter screen
// around it, the card saves each action at once: it shows the new rule while
// the save travels (its controls wait meanwhile) and puts back the rule the
// server holds when the save fails, saying why.

#include "device.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class Label;
class SwitchRow;

// "14:05" for a time of the same day as `now`, else "3/12 14:05" (the day and
// month in the interface language's order); both local.
QString installAttemptTime(const QDateTime &at, const QDateTime &now);
// An attempt's key (its id, else its name) is among the approved keys, by any case.
bool installApproved(const InstallAttempt &attempt, const InstallRule &rule);

class InstallBlockCard : public QWidget {
    Q_OBJECT
public:
    InstallBlockCard(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const Device &device() const { return m_device; }
    bool busy() const { return m_busy; }

    void setBlocking(bool on);
    void allowForHalfHour();
    void endAllowance();
    void approve(const InstallAttempt &attempt);

    SwitchRow *blockRow() const { return m_blockRow; }
    QPushButton *allowButton() const;
    QPushButton *endButton() const;
    QString allowanceText() const;
    bool updateNoteShown() const;
    // The attempt rows as shown: name, time, and "Allowed" or the Allow button's text.
    QStringList attemptRows() const;
    QPushButton *approveButton(int row) const;

private:
    using Change = std::function<InstallRule(const InstallRule &, const Instant &)>;
    QCoro::Task<void> apply(Change change);
    void redraw();

    FamilyStore &m_store;
    Device m_device;
    bool m_busy = false;

    SwitchRow *m_blockRow;
    QWidget *m_details;
    QWidget *m_updateNote;
    Label *m_allowance;
    QPushButton *m_end;
    QPushButton *m_allow;
    QWidget *m_recent;
    QVBoxLayout *m_attempts;
    Label *m_hint;
};

} // namespace hvt
