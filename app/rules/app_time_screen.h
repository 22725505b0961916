#pragma once

// The usage rule of one app, site or app group: a daily maximum and the time
// slots in which it may be used. The page hands the new rule back to the
// screen that opened it (Done) and saves nothing itself; leaving it any other
// way gives nothing back.

#include "rules/time_rule.h"

#include "kit/pending.h"

#include <QMetaType>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class Chip;
class Label;

class AppTimeScreen : public QWidget {
    Q_OBJECT
public:
    AppTimeScreen(const QString &title, std::optional<int> limitMin, QList<AppWindow> windows,
        std::optional<QString> note = std::nullopt, QWidget *parent = nullptr);

    TimeRule rule() const { return { m_limit, m_windows }; }
    const std::optional<int> &limit() const { return m_limit; }
    const QList<AppWindow> &windows() const { return m_windows; }
    bool canFinish() const;

    void setLimit(std::optional<int> minutes);
    void addWindow(const AppWindow &window);
    void removeWindow(int index);
    void toggleDay(int index, int day);
    void setAllDay(int index, bool allDay);
    void setTime(int index, bool start, int minutes);
    // Done: closes the page with the rule.
    void finish();

    QPushButton *doneButton() const { return m_done; }
    Chip *noLimitChip() const { return m_noLimit; }
    Chip *presetChip(int minutes) const;
    Chip *customChip() const { return m_custom; }
    QString explanation() const;
    // The heading of each window card as shown.
    QStringList windowHeadings() const;
    QStringList addChipLabels() const;
    // The minutes the custom chip's dialog starts at.
    int customStart() const { return m_limit.value_or(150); }

private:
    QWidget *windowCard(int index);
    void pickCustom();
    void pickTime(int index, bool start);
    void refresh();
    void rebuildWindows();

    QString m_title;
    std::optional<int> m_limit;
    QList<AppWindow> m_windows;
    // What the page opened with: leaving with anything else asks first.
    const std::optional<int> m_openedLimit;
    const QList<AppWindow> m_openedWindows;

    QPushButton *m_done;
    Chip *m_noLimit;
    QList<Chip *> m_presets;
    Chip *m_custom;
    Label *m_explanation;
    QVBoxLayout *m_cards;
    QList<Chip *> m_addChips;
};

// Opens the page over `context` and gives the rule it closed with, or none.
Pending<std::optional<TimeRule>> editTimeRule(
    QWidget *context, const QString &title, const TimeRule &rule, std::optional<QString> note = std::nullopt);

} // namespace hvt

Q_DECLARE_METATYPE(hvt::TimeRule)
