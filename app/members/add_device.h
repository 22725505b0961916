#pragma once

// Pairing a new child device: the parent picks a child (the device takes over
// that child's rules) or names a new one and sets the age (the device starts
// from the age's suggested rules), asks for a one-time link code, and the
// page shows it with a live countdown until the new device of that child
// appears in the family, when it closes by itself. Adding a smart TV starts
// here too.

#include "device.h"
#include "net/family_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class Label;
class Scaffold;
class TvPages;

class AddDeviceScreen : public QWidget {
    Q_OBJECT
public:
    // Offers the TV pages of `tv` (none: no TV rows), which outlives the page.
    AddDeviceScreen(FamilyStore &store, std::optional<QString> childName = std::nullopt, const TvPages *tv = nullptr,
        QWidget *parent = nullptr);

    // Asks for a code for the current child.
    QCoro::Task<void> create();
    void chooseChild(std::optional<QString> child);
    void setAge(int age);
    QLineEdit *nameField() const { return m_name; }

    // What the page shows, for tests.
    const QStringList &children() const { return m_children; }
    const std::optional<QString> &chosenChild() const { return m_chosen; }
    const std::optional<PairingCode> &code() const { return m_code; }
    std::optional<QString> errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }
    // The countdown line and whether it shows urgent, as drawn last.
    QString countdownLine() const;
    bool countdownIsUrgent() const { return m_urgent; }
    bool codeExpired() const;
    // Copies the code (as the Copy button and a tap on the code do).
    void copyCode();
    void sendCode();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString requestChild() const;
    void onStore();
    void draw();
    void tick();
    QWidget *formView();
    QWidget *codeView();
    QWidget *tvCard();
    qint64 secondsLeft() const;

    FamilyStore &m_store;
    const TvPages *m_tv;
    Scaffold *m_scaffold;
    QStringList m_children;
    std::optional<QString> m_chosen;
    QString m_nameText;
    int m_age = 9;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<PairingCode> m_code;
    QString m_codeChild;
    QSet<QString> m_known;
    bool m_urgent = false;
    QWidget *m_body;
    QVBoxLayout *m_column;
    QLineEdit *m_name = nullptr;
    Label *m_countdown = nullptr;
    QTimer m_ticker;
};

// Asks whether the child gets one more device or this one is replaced; runs
// the choice (the add-device page offering the TV pages of `tv`, or the switch
// code after the app lock).
QCoro::Task<void> addOrReplaceDevice(QWidget *context, FamilyStore &store, Device device, const TvPages *tv);
// true: replace; false: add; none: dismissed.
QCoro::Task<std::optional<bool>> pickAddOrReplace(QWidget *context, Device device);
QCoro::Task<void> showReplaceDevice(QWidget *context, FamilyStore &store, Device device);
// The error text of a failed switch-code request.
QString replaceFailureText(std::exception_ptr error);

} // namespace hvt
