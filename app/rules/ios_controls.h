#pragma once

// The rules of an iPhone or iPad: per app group (as the child device reports
// its groups) locked or open, a daily maximum and allowed windows, and three
// device-wide switches. The screen follows the store and saves each change at
// once; each save is waited for and a failure is said (the store has then put
// back what the server holds).

#include "devices/ios_apps.h"

#include "device.h"

#include <QCoroTask>
#include <QWidget>

#include <map>

class QVBoxLayout;

namespace hvt {

class ChangeCoalescer;
class CollapsibleCard;
class FamilyStore;
class Label;
class Scaffold;
class SwitchRow;

// "45 min · Mon–Fri 19:00–20:30", or "No limit" without a limit.
QString iosGroupTimeSummary(const Json &rule);

class IosControlsScreen : public QWidget {
    Q_OBJECT
public:
    IosControlsScreen(FamilyStore &store, QString deviceId, QWidget *parent = nullptr);

    // Actions of the controls; each saves at once and reports a failure.
    void setSwitch(const char *key, bool on);
    void setGroupLocked(const QString &groupId, bool locked);
    void editGroupTime(const QString &groupId);

    SwitchRow *switchRow(const QString &key) const;
    SwitchRow *groupRow(const QString &groupId) const;
    QWidget *groupTimeRow(const QString &groupId) const;
    QString groupTimeText(const QString &groupId) const;
    CollapsibleCard *helpCard() const { return m_help; }
    bool noGroupsShown() const;
    bool hasContent() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void buildGroups(const Device &device);
    QCoro::Task<void> save(Json rules);

    FamilyStore &m_store;
    QString m_deviceId;
    Scaffold *m_scaffold;
    ChangeCoalescer *m_follow;
    QWidget *m_content;
    CollapsibleCard *m_help;
    QWidget *m_noGroups;
    QVBoxLayout *m_groups;
    QString m_groupsKey;
    bool m_helpPlaced = false;
    std::map<QString, SwitchRow *> m_switches;
    std::map<QString, SwitchRow *> m_groupRows;
    std::map<QString, QWidget *> m_timeRows;
    std::map<QString, Label *> m_timeTexts;
};

} // namespace hvt
