#pragma once

// Periodic screenshots of one device: on or off, how often the device
// captures, how long the server keeps the pictures, and deleting them all.
// The choices are a draft until Save, which puts them into the policy the
// store holds at that moment, so other rules changed meanwhile are kept.

#include "device.h"

#include <QCoroTask>
#include <QWidget>

class QAbstractButton;
class QPushButton;
class QRadioButton;
class QSlider;

namespace hvt {

class FamilyStore;
class Label;
class SaveButton;
class Scaffold;
class Switch;

class ScreenshotSettingsScreen : public QWidget {
    Q_OBJECT
public:
    ScreenshotSettingsScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    static const QList<int> &intervals(); // seconds, in the order shown

    const ScreenshotSettings &draft() const { return m_draft; }
    Switch *enabledSwitch() const { return m_switch; }
    QRadioButton *intervalButton(int seconds) const;
    QSlider *retentionSlider() const { return m_slider; }
    SaveButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }

    QCoro::Task<bool> save();
    QCoro::Task<void> deleteAll();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();

    FamilyStore &m_store;
    Scaffold *m_scaffold;
    Device m_device;
    ScreenshotSettings m_draft;
    Switch *m_switch;
    QList<QRadioButton *> m_radios;
    QSlider *m_slider;
    Label *m_days;
    SaveButton *m_save;
    QPushButton *m_delete;
};

} // namespace hvt
