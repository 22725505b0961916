#pragma once

// The recurring time blocks of one device: lock it, block the internet or
// block games on chosen weekdays between two times. The parent works on a
// copy of the list (from templates or from scratch) and saves it whole; the
// block-now card lifts a running internet or games block from here.

#include "kit/icons.h"

#include "device.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class Chip;
class FamilyStore;
class Label;

QString actionName(ScheduleAction action);
Glyph actionGlyph(ScheduleAction action);
// Bedtime, homework, dinner and school time; ids are "s", the milliseconds
// since the epoch at `nowMs`, and the letters a to d.
QList<Schedule> scheduleTemplates(qint64 nowMs);
// "Every day" or the short weekday names in order, joined by ", ".
QString scheduleDays(const std::set<int> &days);

class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    // `nowMs` makes the id of a schedule added from scratch.
    ScheduleEditor(std::optional<Schedule> schedule, bool isNew, qint64 nowMs, QWidget *parent = nullptr);

    Schedule result() const;
    bool canFinish() const;
    void setLabel(const QString &label);
    void setAction(ScheduleAction action);
    void setTime(bool start, int minutes);
    void toggleDay(int day);
    void finish();

    QPushButton *doneButton() const { return m_done; }
    bool showsNextMorning() const;
    QString title() const { return m_title; }

private:
    void refresh();

    std::optional<Schedule> m_given;
    qint64 m_nowMs;
    QString m_title;
    std::set<int> m_days;
    TimeOfDayMin m_start;
    TimeOfDayMin m_end;
    ScheduleAction m_action;
    QLineEdit *m_name;
    QList<Chip *> m_actions;
    QPushButton *m_from;
    QPushButton *m_to;
    Label *m_nextMorning;
    QList<Chip *> m_dayChips;
    QPushButton *m_done;
};

class SchedulesScreen : public QWidget {
    Q_OBJECT
public:
    SchedulesScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const QList<Schedule> &items() const { return m_items; }
    // What the editor gave back: replaces the item with its id, or is appended.
    void accept(const Schedule &schedule);
    void setEnabledAt(int index, bool on);
    void removeAt(int index);
    QCoro::Task<void> save();
    // The texts of each row (title and second line).
    QStringList rowTexts() const;
    QStringList templateLabels() const;
    // The list differs from the device's saved one.
    bool unsaved() const;

private:
    void edit(std::optional<Schedule> schedule, bool isNew);
    void openTemplate(int index);
    QWidget *row(int index);
    void rebuild();

    FamilyStore &m_store;
    Device m_device;
    QList<Schedule> m_items;
    QVBoxLayout *m_rows;
    QList<Chip *> m_templates;
};

} // namespace hvt

Q_DECLARE_METATYPE(hvt::Schedule)
