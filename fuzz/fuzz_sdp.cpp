// Rewriting an offer so that the answer picks VP8: any text comes back with
// the same lines in the same places, only the formats of video media lines
// reordered, and a second rewrite changes nothing more.

#include "fuzz_support.h"

#include "webrtc_sdp.h"

#include <QStringList>

using namespace hvt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sdp = fuzz::text(data, size);
    const QString rewritten = preferVideoCodec(sdp);
    HVT_FUZZ_CHECK(preferVideoCodec(rewritten) == rewritten);
    const QString separator = sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QStringList before = sdp.split(separator);
    const QStringList after = rewritten.split(separator);
    HVT_FUZZ_CHECK(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        HVT_FUZZ_CHECK(before[i].startsWith(QLatin1String("m=video ")));
        QStringList a = before[i].split(QLatin1Char(' '));
        QStringList b = after[i].split(QLatin1Char(' '));
        HVT_FUZZ_CHECK(a.mid(0, 3) == b.mid(0, 3));
        a.sort();
        b.sort();
        HVT_FUZZ_CHECK(a == b);
    }
    return 0;
}
