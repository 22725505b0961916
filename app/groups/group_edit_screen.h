#pragma once

// Creates a family group or changes one: its name, the parents and the child
// devices in it, at most eight people; deletes it after a confirmation. Closes
// with the saved group's id (a QString), or nothing.

#include "net/group_store.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class IconButton;
class Label;
class Spinner;

class GroupEditScreen : public QWidget {
    Q_OBJECT
public:
    GroupEditScreen(FamilyStore &store, std::optional<FamilyGroup> group, QWidget *parent = nullptr);
    ~GroupEditScreen() override;

    QString name() const;
    const QStringList &parents() const { return m_parents; }
    const QStringList &devices() const { return m_devices; }
    int people() const;
    bool isBusy() const { return m_busy; }
    void setParentChecked(const QString &uid, bool on);
    void setDeviceChecked(const QString &id, bool on);
    QLineEdit *nameField() const { return m_name; }
    Label *peopleLabel() const { return m_people; }
    QPushButton *saveButton() const { return m_save; }
    IconButton *deleteButton() const { return m_delete; }

    QCoro::Task<void> save();
    QCoro::Task<void> remove();

private:
    void build();
    void drawPeople();
    void setBusy(bool busy);
    QWidget *parentsCard();
    QWidget *childCard(const QString &child, const QList<GroupCandidateDevice> &devices);

    FamilyStore &m_store;
    std::optional<FamilyGroup> m_group;
    GroupCandidates m_candidates;
    QStringList m_parents;
    QStringList m_devices;
    bool m_busy = false;
    QVBoxLayout *m_column = nullptr;
    QLineEdit *m_name = nullptr;
    Label *m_people = nullptr;
    QPushButton *m_save = nullptr;
    Spinner *m_spinner = nullptr;
    IconButton *m_delete = nullptr;
};

} // namespace hvt
