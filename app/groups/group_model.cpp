/*
 * Works out the data behind the groups screens and keeps one chat's bubbles in step with the
 * server. A sent text starts as a waiting bubble from appendWaiting(); its message can then come
 * through confirm() or, as a live copy, through add(), in either order. Bubbles are followed by
 * key, because sorting and removal shift their indexes.
 */
#include "groups/group_model.h"

#include "l10n/catalogue.h"
#include "l10n/group_texts.h"
#include "models.h"
#include "net/family_store.h"

#include <QSet>

#include <algorithm>

namespace hvt {

GroupCandidates editorCandidates(const FamilyStore &family, const GroupStore &groups,
    const std::optional<FamilyGroup> &group)
{
    // A group without a familyId counts as the own family's and takes the group store's
    // candidates, as a new group does; if the store holds none, the result is empty.
    const bool shared = group && group->familyId && group->familyId != family.familyId();
    if (!shared)
        return groups.candidates().value_or(GroupCandidates {});
    GroupCandidates out;
    out.parents = group->parents;
    for (const Device &d : family.devices())
        if (d.familyId == group->familyId)
            out.devices.append({ d.childName, d.id, d.name, QString::fromLatin1(wireName(d.platform)) });
    return out;
}

int groupPeople(const QStringList &parents, const QStringList &devices, const GroupCandidates &candidates)
{
    // The set merges a child's several devices: two parents plus checked devices of "An", "an" and
    // "Binh" give 2 + 2 = 4.
    QSet<QString> children;
    for (const auto &d : candidates.devices)
        if (devices.contains(d.id))
            children.insert(d.child.toLower());
    return int(parents.size()) + int(children.size());
}

QList<CandidateChild> devicesByChild(const GroupCandidates &candidates)
{
    QList<CandidateChild> out;
    for (const auto &d : candidates.devices) {
        // Case matters here, unlike in groupPeople(): "An" and "an" make two entries but count as
        // one person.
        auto it = std::find_if(out.begin(), out.end(), [&](const CandidateChild &c) { return c.child == d.child; });
        if (it == out.end())
            out.append({ d.child, { d } });
        else
            it->devices.append(d);
    }
    return out;
}

QString groupTileSubtitle(const FamilyGroup &group)
{
    if (group.last)
        return l10n::texts().nhanVaNoiDung(group.last->by, group.last->text);
    const int n = int(group.parents.size() + group.children.size());
    return gk(QStringLiteral("grp.people"), { { QStringLiteral("n"), QString::number(n) } }) + QStringLiteral(" · ")
        + group.memberLine();
}

// --- chat bubbles -------------------------------------------------------------------

GroupChatItems::GroupChatItems(MineTest mine)
    : m_mine(std::move(mine))
{
}

bool GroupChatItems::isMine(const GroupChatItem &item) const
{
    return !item.message || m_mine(*item.message);
}

bool GroupChatItems::shows(qint64 id) const
{
    return std::any_of(
        m_items.cbegin(), m_items.cend(), [id](const GroupChatItem &i) { return i.message && i.message->id == id; });
}

int GroupChatItems::indexOf(quint64 key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return i;
    return -1;
}

const GroupChatItem *GroupChatItems::find(quint64 key) const
{
    // The pointer leads into m_items, so it holds only until the list next changes.
    const int i = indexOf(key);
    return i < 0 ? nullptr : &m_items[i];
}

bool GroupChatItems::add(const GroupMessage &message)
{
    // Checked first, so that a message delivered twice cannot fill a second waiting bubble with
    // the same text.
    if (shows(message.id))
        return false;
    if (m_mine(message)) {
        for (auto &item : m_items)
            if (!item.message && !item.failed && item.text == message.text) {
                item.message = message;
                return true;
            }
    }
    m_items.append({ message.text, message, false, m_nextKey++ });
    // Waiting bubbles sort as id 2^62, and the stable sort keeps their own order: 7, waiting A,
    // waiting B and a new 5 become 5, 7, A, B.
    constexpr qint64 waitingLast = qint64(1) << 62;
    std::stable_sort(m_items.begin(), m_items.end(), [](const GroupChatItem &a, const GroupChatItem &b) {
        return (a.message ? a.message->id : waitingLast) < (b.message ? b.message->id : waitingLast);
    });
    return true;
}

quint64 GroupChatItems::appendWaiting(const QString &text)
{
    m_items.append({ text, std::nullopt, false, m_nextKey });
    return m_nextKey++;
}

bool GroupChatItems::markSending(quint64 key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_items[i].failed = false;
    return true;
}

void GroupChatItems::confirm(quint64 key, const GroupMessage &message)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    // The bubble's own key is left out, since add() may already have put this very message into
    // it; only a copy under another key makes the bubble redundant.
    const bool elsewhere = std::any_of(m_items.cbegin(), m_items.cend(), [&](const GroupChatItem &item) {
        return item.key != key && item.message && item.message->id == message.id;
    });
    if (elsewhere)
        m_items.removeAt(i);
    else
        m_items[i].message = message;
}

void GroupChatItems::markFailed(quint64 key)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_items[i].failed = true;
}

} // namespace hvt
