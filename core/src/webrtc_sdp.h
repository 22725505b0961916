#pragma once

#include <QString>
#include <QStringList>

namespace hvt {

// More media sections than any session of ours negotiates: a candidate's
// sdpMLineIndex at or past it names no section.
inline constexpr int MaxMediaSections = 1024;

// Rewrites an offer so that the child's answer picks VP8 for video: on every
// video media line, VP8's payload types and then their retransmission types
// move to the front. Gives `sdp` itself when it names no VP8 payload type.
QString preferVideoCodec(const QString &sdp);

// The "a=mid" value of each media section, in section order (empty where a
// section has none). Candidates name their section by mid, by index or both.
QStringList sdpMids(const QString &sdp);

// Declares on every data section that lacks it the largest message this side
// accepts. Without the line a peer assumes 64 KiB (RFC 8841), and some engines
// refuse to open channels against an offer that leaves it out.
QString withMaxMessageSize(const QString &sdp, qint64 bytes);

} // namespace hvt
