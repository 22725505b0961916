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
    // A test's own program sits in build/tests, a batch of tests in build/tests/batches.
    const QDir here(QCoreApplication::applicationDirPath());
    for (const char *up : { "../../tests/fixtures", "../../../tests/fixtures" }) {
        const QString guess = QDir::cleanPath(here.absoluteFilePath(QString::fromLatin1(up)));
        if (QDir(guess).exists())
            return guess;
    }
    qFatal("no fixtures: set HVT_FIXTURES_DIR to the repository's tests/fixtures, or run the test through CTest");
    return {};
}

// A program of this build that a test starts, named by CTest in the
// environment variable `variable`, for the same reason as the fixtures.
inline QString builtProgram(const char *variable)
{
    const QString set = qEnvironmentVariable(variable);
    if (set.isEmpty())
        qFatal("%s is not set: run the test through CTest", variable);
    return set;
}

} // namespace hvt::testing
