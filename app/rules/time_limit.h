#pragma once

// The daily time limit of one device: a default for every day and, where
// wanted, other amounts for single weekdays. Edited in memory and saved with
// Save; only the two limit fields of the device's policy change.

#include "device.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class Chip;
class FamilyStore;
class IconButton;
class Label;
class Scaffold;
class Switch;

// "2 h", or "No limit" from 1440 minutes up.
QString limitText(int minutes);

// Minus and plus 15 minutes around the value, a tap to type hours and
// minutes, and chips of common amounts. Holds no value of its own: the owner
// calls setValue with what `changed` reported.
class MinutesPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxMinutes = 1440;

    explicit MinutesPicker(int value, QWidget *parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }
    QAbstractButton *minusButton() const;
    QAbstractButton *plusButton() const;
    QWidget *typeArea() const { return m_type; }
    Chip *chip(int minutes) const;
    // The minutes the duration dialog starts at.
    static int typingStart(int value);

Q_SIGNALS:
    void changed(int minutes);

private:
    void type();

    int m_value = 0;
    IconButton *m_minus;
    IconButton *m_plus;
    QWidget *m_type;
    Label *m_text;
    QList<Chip *> m_chips;
};

// What the days sheet closes with: the days and their minutes (none: the
// days use the default).
struct DaysAnswer {
    std::set<int> days;
    std::optional<int> minutes;
};

class DaysSheet : public QWidget {
    Q_OBJECT
public:
    DaysSheet(std::set<int> days, int minutes, QWidget *parent = nullptr);

    const std::set<int> &days() const { return m_days; }
    int minutes() const { return m_minutes; }
    QAbstractButton *dayToggle(int day) const { return m_toggles.value(day - 1); }
    MinutesPicker *picker() const { return m_picker; }
    QPushButton *useDefaultButton() const { return m_useDefault; }
    QPushButton *doneButton() const { return m_done; }

private:
    void refresh();

    std::set<int> m_days;
    int m_minutes;
    QList<QAbstractButton *> m_toggles;
    MinutesPicker *m_picker;
    QPushButton *m_useDefault;
    QPushButton *m_done;
};

class TimeLimitScreen : public QWidget {
    Q_OBJECT
public:
    TimeLimitScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    bool limitOn() const { return m_enabled; }
    int daily() const { return m_daily; }
    const QMap<int, int> &perDay() const { return m_perDay; }

    // Opens the days sheet for `days` and applies its answer.
    void editDays(const std::set<int> &days);
    // Applies an answer of the days sheet.
    void applyDays(const DaysAnswer &answer);
    void setDaily(int minutes);
    void setLimitOn(bool on);
    QCoro::Task<void> save();

    Switch *enabledSwitch() const { return m_switch; }
    MinutesPicker *dailyPicker() const { return m_picker; }
    // Title of the day's row as shown.
    QString dayTitle(int day) const;
    QAbstractButton *useDefaultButton(int day) const;
    QAbstractButton *quickDaysButton(bool weekend) const { return weekend ? m_weekend : m_weekdays; }
    QWidget *saveButton() const { return m_save; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *dayRows();
    void refresh();

    FamilyStore &m_store;
    Device m_device;
    bool m_enabled;
    int m_daily;
    QMap<int, int> m_perDay;

    Scaffold *m_scaffold;
    Switch *m_switch;
    QWidget *m_limits;
    MinutesPicker *m_picker;
    QAbstractButton *m_weekdays;
    QAbstractButton *m_weekend;
    QList<QWidget *> m_rows;
    QWidget *m_save;
};

} // namespace hvt
Q_DECLARE_METATYPE(hvt::DaysAnswer)
