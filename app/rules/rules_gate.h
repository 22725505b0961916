#pragma once

// A rule page of a device whose rules the store has never read. Until they
// come it shows the default rules, so a page made on them would offer edits
// of rules the parent has not seen: instead the page says that it is reading
// them (or, once no read is on its way, that they have not arrived, with
// Try again) and offers nothing to change. When they come it makes the rule
// page on them and holds it in its place, leave guard and all.

#include "device.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace hvt {

class ChangeCoalescer;
class FamilyStore;
class Scaffold;

class RulesGate : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(FamilyStore &, const Device &)>;

    RulesGate(FamilyStore &store, const QString &deviceId, std::function<QString()> title, Make make,
        QWidget *parent = nullptr);

    // The rule page, once made.
    QWidget *page() const { return m_page; }
    // Said while waiting: reading, or not arrived; empty once the page is made.
    QString waitingText() const;
    // Try again, while the rules have not arrived and no read is on its way.
    QAbstractButton *retryButton() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Stage { reading, missing, ready };

    Stage stage() const;
    void refresh();
    void showWaiting(Stage stage);
    void makePage();

    FamilyStore &m_store;
    QString m_deviceId;
    std::function<QString()> m_title;
    Make m_make;
    ChangeCoalescer *m_follow;
    Scaffold *m_frame = nullptr;
    Stage m_shown = Stage::ready; // what the frame shows; ready: nothing yet
    QPointer<QWidget> m_page;
};

// The rule page `make` gives for the device: at once when its rules have
// been read, else through a RulesGate that waits for them.
QWidget *whenRulesRead(FamilyStore &store, const Device &device, std::function<QString()> title, RulesGate::Make make);

} // namespace hvt
