#pragma once

// Remote control and camera for children without a peer connection: frames,
// acknowledgements, quality and input travel as "lite" messages inside relay
// signals. LiteFrames reassembles the child's base64 chunks and builds the
// parent's messages.

#include "json_support.h"
#include "pending_frames.h"

#include <QByteArray>
#include <QSizeF>

#include <functional>
#include <optional>

namespace hvt {

class LiteFrames {
public:
    static constexpr int MaxCount = 200;
    // A peer can start frames it never finishes; only this many wait at once,
    // holding at most MaxPendingBytes of base64 text, the oldest dropped first.
    static constexpr int MaxPendingFrames = 8;
    static constexpr qsizetype MaxPendingBytes = 64 * 1024 * 1024;

    using Sender = std::function<void(const Json &message)>;

    explicit LiteFrames(Sender sender);

    // True when a complete frame or an error arrived.
    bool onData(const Json &message);

    static bool isLite(const Json &data);
    void quality(const QString &level);
    void input(const Json &event);

    const std::optional<QByteArray> &lastFrame() const { return m_lastFrame; }
    const std::optional<QSizeF> &frameSize() const { return m_frameSize; }
    const std::optional<QString> &errorCode() const { return m_errorCode; }

    int pendingCount() const { return m_pending.count(); }
    qsizetype pendingBytes() const { return m_pending.bytes(); }

private:
    bool onChunk(const Json &message);
    QByteArray takeComplete(qint64 id);
    static Json message(const char *op);

    Sender m_sender;
    PendingFrames<qint64, QByteArray> m_pending { MaxPendingFrames, MaxPendingBytes };
    std::optional<QByteArray> m_lastFrame;
    std::optional<QSizeF> m_frameSize;
    std::optional<QString> m_errorCode;
};

} // namespace hvt
