#pragma once

// The messages of one device chat in display order: stored messages by id,
// then the parent's messages still being sent (pending) or not sent (failed).
// A pending bubble is resolved by the live copy of the same message, or by
// the send's reply, whichever comes first; never twice.

#include "net/family_records.h"

#include <optional>
#include <vector>

namespace hvt::talk {

struct ChatItem {
    quint64 key = 0; // stable for the item's life
    QString text;
    std::optional<ChatMessage> message; // none while being sent
    bool failed = false;
    bool pending() const { return !message && !failed; }
};

class ChatLog {
public:
    // A stored or live message; false when it was already there.
    bool add(const ChatMessage &message);
    // A message the parent typed: a pending item at the end; gives its key.
    quint64 addPending(const QString &text);
    // The send's reply for item `key`: the item takes the message, or goes
    // when the live copy already holds it.
    void resolve(quint64 key, const ChatMessage &message);
    void setFailed(quint64 key, bool failed);
    const ChatItem *item(quint64 key) const;
    const std::vector<ChatItem> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }
    // The "by" the service gives this parent's own messages (learnt from the
    // replies to this parent's sends).
    const std::optional<QString> &ownBy() const { return m_ownBy; }

private:
    void sortItems();
    bool holds(qint64 id, quint64 exceptKey = 0) const;

    std::vector<ChatItem> m_items;
    quint64 m_nextKey = 0;
    std::optional<QString> m_ownBy;
};

} // namespace hvt::talk
