// The update manifest and version texts: parsing never fails, every kept entry
// is a release on the service's own hosts, and comparing versions is an order.

#include "fuzz_support.h"

#include "app_update.h"

using namespace hvt;

namespace {

int sign(qint64 v)
{
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const UpdateManifest manifest = UpdateManifest::parse(text);
    for (const auto &[key, info] : manifest.entries) {
        HVT_FUZZ_CHECK(isReleaseVersion(info.version));
        HVT_FUZZ_CHECK(!manifest.newerThan(key, info.version));
        (void)manifest.newerThan(key, QStringLiteral("1.0.0"));
    }

    // The text's lines as versions, each against the next.
    const QStringList versions = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < versions.size() && i < 64; ++i) {
        const QString &a = versions[i];
        const QString &b = versions[(i + 1) % versions.size()];
        const QList<qint64> parts = versionParts(a);
        for (qint64 p : parts)
            HVT_FUZZ_CHECK(p >= 0);
        HVT_FUZZ_CHECK(compareVersions(a, a) == 0);
        HVT_FUZZ_CHECK(sign(compareVersions(a, b)) == -sign(compareVersions(b, a)));
        // Whatever follows the number after white space does not change it.
        if (!parts.isEmpty())
            HVT_FUZZ_CHECK(versionParts(a.trimmed() + QChar(0x00A0) + QStringLiteral("beta")) == parts);
        (void)displayVersion(a, b);
    }
    return 0;
}
