#pragma once

// The folder of the tests' fixture files. CTest hands it over in the
// environment rather than on the compiler's command line, where a folder of one
// clone would make every other clone miss the compiler cache. Run by hand, a
// test finds it beside the build folder's usual place.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace hvt::testing {

inline QString fixturesDir()
{
    const QString set = qEnvironmentVariable("HVT_FIXTURES_DIR");
    if (!set.isEmpty())
        return set;
    const QString guess = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../tests/fixtures"));
    if (!QDir(guess).exists())
        qFatal("no fixtures: set HVT_FIXTURES_DIR to the repository's tests/fixtures, or run the test through CTest");
    return QDir::cleanPath(guess);
}

} // namespace hvt::testing
