/*
 * Keeps the bubbles in one vector and merges three sources into it: stored and live messages
 * through add, typed texts through addPending, send replies through resolve. The live copy and the
 * reply may come in either order, so both paths ask holds for the message id first.
 */
#include "talk/chat_log.h"

#include <algorithm>

namespace hvt::talk {

// Keys start at 1, so the default exceptKey of 0 leaves no item out.
bool ChatLog::holds(qint64 id, quint64 exceptKey) const
{
    return std::any_of(m_items.begin(), m_items.end(),
        [&](const ChatItem &i) { return i.key != exceptKey && i.message && i.message->id == id; });
}

bool ChatLog::add(const ChatMessage &message)
{
    if (holds(message.id))
        return false;
    // Only the parent's own message may resolve a pending bubble: another
    // parent of the family who sends the same words ("ok") is someone else.
    const bool own = !message.fromChild && m_ownBy && message.by == m_ownBy;
    if (own) {
        auto it = std::find_if(m_items.begin(), m_items.end(),
            [&](const ChatItem &i) { return i.pending() && i.text == message.text; });
        if (it != m_items.end()) {
            it->message = message;
            return true;
        }
    }
    m_items.push_back({ ++m_nextKey, message.text, message, false });
    sortItems();
    return true;
}

quint64 ChatLog::addPending(const QString &text)
{
    m_items.push_back({ ++m_nextKey, text, std::nullopt, false });
    return m_nextKey;
}

void ChatLog::resolve(quint64 key, const ChatMessage &message)
{
    if (message.by)
        m_ownBy = message.by;
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const ChatItem &i) { return i.key == key; });
    if (it == m_items.end())
        return;
    // The live copy already has a bubble of its own, so the typed one goes. Leaving out `key`
    // matters when add has put this message into the same item: it must not count as its own
    // duplicate.
    if (holds(message.id, key)) {
        m_items.erase(it);
        return;
    }
    it->message = message;
    it->failed = false;
}

void ChatLog::setFailed(quint64 key, bool failed)
{
    for (ChatItem &i : m_items)
        if (i.key == key)
            i.failed = failed;
}

const ChatItem *ChatLog::item(quint64 key) const
{
    for (const ChatItem &i : m_items)
        if (i.key == key)
            return &i;
    return nullptr;
}

void ChatLog::sortItems()
{
    // Items without a message sort as 2^62, behind smaller ids; the stable sort keeps them in
    // typing order.
    constexpr qint64 unsent = qint64(1) << 62;
    std::stable_sort(m_items.begin(), m_items.end(), [](const ChatItem &a, const ChatItem &b) {
        return (a.message ? a.message->id : unsent) < (b.message ? b.message->id : unsent);
    });
}

} // namespace hvt::talk
