// The file-name rule for every name sent or received: a plain name, within the
// limits of every file system the two sides use, that cleans to itself.

#include "fuzz_support.h"

#include "file_transfer.h"

#include <QRegularExpression>

using namespace hvt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Names from a peer are decoded UTF-8; local names can be any UTF-16.
    const QString fromPeer = fuzz::text(data, size);
    const QString local = QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    for (const QString &name : { fromPeer, local }) {
        const QString n = FileLink::clean(name);
        HVT_FUZZ_CHECK(FileLink::clean(n) == n);
        HVT_FUZZ_CHECK(!n.isEmpty() && n.size() <= 120 && n.toUtf8().size() <= 200);
        HVT_FUZZ_CHECK(n != QLatin1String(".") && n != QLatin1String(".."));
        for (const QChar c : n)
            HVT_FUZZ_CHECK(c.unicode() >= 32 && !QStringLiteral("/\\\\<>:\"|?*").contains(c));
        for (const QChar edge : { n.front(), n.back() })
            HVT_FUZZ_CHECK(!edge.isSpace() && edge != QLatin1Char('.'));
        static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        HVT_FUZZ_CHECK(!reserved.match(n).hasMatch());
    }
    return 0;
}
