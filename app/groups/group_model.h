#pragma once

// What the groups screens decide without widgets: the people a group counts
// against its limit, the editor's candidates, a group tile's subtitle and the
// chat's bubbles as messages, replies and live copies reconcile.

#include "net/group_store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hvt {

class FamilyStore;

inline constexpr int groupMaxPeople = 8;
inline constexpr int groupNameMax = 40;
inline constexpr int groupMessageMax = 1000;

// The people the editor offers for a group (none: a new group of the own family).
// A shared family's group offers that family's devices as the family store
// knows them and the parents already in the group: the own family's people
// never belong in another family's group.
GroupCandidates editorCandidates(const FamilyStore &family, const GroupStore &groups,
    const std::optional<FamilyGroup> &group);

// Checked parents plus the different children (names compared in lower case)
// among the candidate devices that are checked; checked ids that are not
// candidates do not count.
int groupPeople(const QStringList &parents, const QStringList &devices, const GroupCandidates &candidates);

struct CandidateChild {
    QString child;
    QList<GroupCandidateDevice> devices;
};
// The candidate devices under their child's name as written, in order of first appearance.
QList<CandidateChild> devicesByChild(const GroupCandidates &candidates);

// The tile's second line: the last message, or the head count and the members.
QString groupTileSubtitle(const FamilyGroup &group);

// One bubble of a group chat: the parent's own text waits for its message
// while the server has not confirmed it.
struct GroupChatItem {
    QString text;
    std::optional<GroupMessage> message;
    bool failed = false;
    quint64 key = 0; // stays with the bubble while its message comes and goes
};

class GroupChatItems {
public:
    // Whether a message is the user's own (the unconfirmed ones always are).
    using MineTest = std::function<bool(const GroupMessage &)>;
    explicit GroupChatItems(MineTest mine);

    const QList<GroupChatItem> &items() const { return m_items; }
    bool isMine(const GroupChatItem &item) const;

    // False when the message is already shown. A message of the user's own
    // fills the first waiting bubble with the same text; any other is added and
    // the list sorted by id, waiting bubbles last.
    bool add(const GroupMessage &message);
    // A new waiting bubble at the end; gives its key.
    quint64 appendWaiting(const QString &text);
    // The bubble is sent (again): no longer failed. False when it is gone.
    bool markSending(quint64 key);
    // The server stored the bubble's text as `message`: the bubble takes it,
    // unless the live copy is already shown, and then the bubble goes.
    void confirm(quint64 key, const GroupMessage &message);
    void markFailed(quint64 key);
    const GroupChatItem *find(quint64 key) const;

private:
    int indexOf(quint64 key) const;
    bool shows(qint64 id) const;

    MineTest m_mine;
    QList<GroupChatItem> m_items;
    quint64 m_nextKey = 1;
};

} // namespace hvt
