#pragma once

// Frames of the child's screen waiting for their missing chunks, whichever way
// the chunks travel (binary on the frames channel, base64 in lite messages).
// A peer can start frames it never finishes, so the table is bounded both in
// frames and in bytes; the owner chooses both limits.

#include <QtGlobal>

#include <map>
#include <utility>
#include <vector>

namespace hvt {

// `Id` orders frames oldest first; `Payload` is what one chunk keeps.
template <typename Id, typename Payload> class PendingFrames {
public:
    struct Slot {
        Payload payload;
        qsizetype bytes = -1; // counted against the limit; -1 until the chunk arrives

        bool filled() const { return bytes >= 0; }
    };
    struct Frame {
        std::vector<Slot> slots;
        int filled = 0;
        qsizetype bytes = 0;
    };

    PendingFrames(int maxFrames, qsizetype maxBytes)
        : m_maxFrames(maxFrames)
        , m_maxBytes(maxBytes)
    {
    }

    // Keeps `payload` (counted as `bytes`) as chunk `index` of the `count` of
    // frame `id`; true when that completed the frame. A chunk is refused when
    // its count differs from the frame's first chunk, when it would start a
    // frame older than every waiting one in a full table, or when its frame
    // alone would pass the byte limit (that frame is then dropped).
    bool add(Id id, int count, int index, Payload payload, qsizetype bytes)
    {
        Frame *frame = frameFor(id, count);
        if (!frame)
            return false;
        Slot &slot = frame->slots[size_t(index)];
        const qsizetype grow = bytes - (slot.filled() ? slot.bytes : 0);
        if (!makeRoom(id, grow))
            return false;
        // makeRoom erased only other frames, so `frame` and `slot` still stand.
        if (!slot.filled())
            ++frame->filled;
        slot.payload = std::move(payload);
        slot.bytes = bytes;
        frame->bytes += grow;
        m_bytes += grow;
        return frame->filled == int(frame->slots.size());
    }

    // Takes the complete frame `id` and forgets every older frame: those will
    // never be shown now.
    Frame take(Id id)
    {
        auto done = m_frames.find(id);
        Frame frame = std::move(done->second);
        m_bytes -= frame.bytes;
        m_frames.erase(done);
        for (auto it = m_frames.begin(); it != m_frames.end() && it->first < id;)
            drop(it++);
        return frame;
    }

    void clear()
    {
        m_frames.clear();
        m_bytes = 0;
    }

    int count() const { return int(m_frames.size()); }
    qsizetype bytes() const { return m_bytes; }

private:
    using Iterator = typename std::map<Id, Frame>::iterator;

    Frame *frameFor(Id id, int count)
    {
        if (auto it = m_frames.find(id); it != m_frames.end())
            return int(it->second.slots.size()) == count ? &it->second : nullptr;
        if (int(m_frames.size()) >= m_maxFrames) {
            // Frames arrive in id order: a newcomer older than every waiting frame is
            // the one to give up; otherwise the oldest waiting frame goes.
            auto oldest = m_frames.begin();
            if (id < oldest->first)
                return nullptr;
            drop(oldest);
        }
        Frame &frame = m_frames[id];
        frame.slots.resize(size_t(count));
        return &frame;
    }

    void drop(Iterator it)
    {
        m_bytes -= it->second.bytes;
        m_frames.erase(it);
    }

    // Keeps the waiting bytes within the limit by dropping the oldest other
    // frames; false (and frame `keepId` dropped) when that frame alone is too big.
    bool makeRoom(Id keepId, qsizetype incoming)
    {
        auto it = m_frames.begin();
        while (m_bytes + incoming > m_maxBytes && it != m_frames.end()) {
            if (it->first == keepId)
                ++it;
            else
                drop(it++);
        }
        if (m_bytes + incoming <= m_maxBytes)
            return true;
        drop(m_frames.find(keepId));
        return false;
    }

    std::map<Id, Frame> m_frames;
    qsizetype m_bytes = 0;
    int m_maxFrames;
    qsizetype m_maxBytes;
};

} // namespace hvt
