#pragma once

// The family's groups: each with its last message or its members and its
// unread count; a parent who may edit creates groups here and decides whether
// a child's new device joins a group. Everything it shows lives in the group
// store, which it reloads on open.

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
struct FamilyGroup;
struct GroupPendingDevice;
class HoldStill;
class Scaffold;

class GroupsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GroupsScreen(FamilyStore &store, QWidget *parent = nullptr);
    ~GroupsScreen() override;

    QPushButton *createButton() const { return m_create; }
    void openChat(const QString &groupId);
    void create();
    void addPending(const FamilyGroup &group, const GroupPendingDevice &device);
    void skipPending(const FamilyGroup &group, const GroupPendingDevice &device);

protected:
    void changeEvent(QEvent *event) override;

private:
    void draw();
    void drawList();
    QWidget *groupTile(const FamilyGroup &group, int unread);
    QWidget *pendingCard(const FamilyGroup &group, const GroupPendingDevice &device);
    QCoro::Task<void> decide(QString groupId, std::function<QCoro::Task<void>()> change);
    void showDeciding(const QString &groupId, bool deciding);

    FamilyStore &m_store;
    Scaffold *m_scaffold;
    QWidget *m_list;
    QVBoxLayout *m_column;
    QPushButton *m_create = nullptr;
    HoldStill *m_hold;
};

} // namespace hvt
