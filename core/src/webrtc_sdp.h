#pragma once

#include <QString>

namespace hvt {

// Rewrites an offer so that the child's answer picks VP8 for video: on every
// video media line, VP8's payload types and then their retransmission types
// move to the front. Gives `sdp` itself when it names no VP8 payload type.
QString preferVideoCodec(const QString &sdp);

} // namespace hvt
