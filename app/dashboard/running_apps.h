#pragma once

// What is open on a child computer or Android device right now, with close and
// block; redrawn in place from each new status of the device.

#include "device.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace hvt {

class FamilyStore;
class HoldStill;
class IconView;
class Label;
class RunningAppRow;

class RunningApps : public QWidget {
    Q_OBJECT
public:
    RunningApps(FamilyStore &store, const Device &device, bool online, QWidget *parent = nullptr);
    ~RunningApps() override;

    void setDevice(const Device &device, bool online);

    // The app ids the device blocks now: none while the app filter is off.
    static TextSet blockedSet(const Policy &policy);
    // The app to block, told apart from a catalogue app the device did not match
    // (its id is then its process) so that blocking adds no custom app in the
    // catalogue entry's place.
    static RunningApp blockTarget(const RunningApp &app, const Device &device);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh(bool force = false);
    void showEmpty(bool force);
    void closeApp(const RunningApp &app);
    QCoro::Task<void> blockApp(RunningApp app);

    FamilyStore &m_store;
    Device m_device;
    bool m_online = false;
    HoldStill *m_hold; // a new list waits for the pointer to leave
    QVBoxLayout *m_rowsLayout;
    std::vector<RunningAppRow *> m_rows;
    QWidget *m_empty;
    IconView *m_emptyGlyph;
    QWidget *m_offlineIcon; // an IconView
    Label *m_emptyText;
    Label *m_hint;
};

} // namespace hvt
