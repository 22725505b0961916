#pragma once

// The tests' main(): QTest's, and then the work the tests left posted runs
// before the program ends. A flow whose dialog or request went with its test
// resumes on a later turn of the loop; without these turns its coroutine
// frame stays suspended at exit, and the sanitizer run counts it as a leak.
// It does not record the test's build folder for QFINDTESTDATA (the tests find
// their fixtures through the environment): that absolute path in every test's
// preprocessed text made each clone miss the compiler cache.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <vector>

namespace hvt::testing {

inline void finishPendingWork()
{
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// No test asks a service beyond its own: the system bus (where the app lock's
// gate would reach the real authentication agent and could put a password
// prompt on the screen) points nowhere, and the map's public tile services
// are the closed port 9 of 127.0.0.1 until a test serves them from the
// stand-in; in child programs too.
inline void keepOffOutsideServices()
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/hvt-tests-have-no-system-bus");
    qputenv("HVT_TILE_ORIGIN", "http://127.0.0.1:9");
}

// Tests compiled together in one program (a batch) register here, and the
// program runs the one its first argument names.
using TestRun = int (*)(int argc, char *argv[]);

struct RegisteredTest {
    const char *name;
    TestRun run;
};

inline std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

inline bool registerTest(const char *name, TestRun run)
{
    registeredTests().push_back({ name, run });
    return true;
}

inline int runRegisteredTest(int argc, char *argv[])
{
    if (argc >= 2) {
        for (const RegisteredTest &test : registeredTests()) {
            if (std::strcmp(test.name, argv[1]) != 0)
                continue;
            // QTest sees the program name and the arguments after the test's name.
            std::vector<char *> rest { argv[0] };
            rest.insert(rest.end(), argv + 2, argv + argc);
            rest.push_back(nullptr);
            return test.run(argc - 1, rest.data());
        }
    }
    std::fprintf(stderr, "usage: %s TEST [QtTest options]\ntests:\n", argc > 0 ? argv[0] : "tests");
    for (const RegisteredTest &test : registeredTests())
        std::fprintf(stderr, "  %s\n", test.name);
    return 2;
}

} // namespace hvt::testing

// What a test program does: the application, the test object, its run, and
// the work the run left posted.
#define HVT_TEST_RUN(TestObject, ...)                                                                                 \
    hvt::testing::keepOffOutsideServices();                                                                         \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                              \
    __VA_ARGS__                                                                                                     \
    int result = 0;                                                                                                 \
    {                                                                                                               \
        TestObject tc;                                                                                              \
        result = QTest::qExec(&tc, argc, argv);                                                                     \
    }                                                                                                               \
    hvt::testing::finishPendingWork();                                                                              \
    return result;

#ifdef HVT_TEST_BATCH
// The batch file names each test before including it (HVT_TEST_NAME).
#define HVT_TEST_CONCAT_(a, b) a##b
#define HVT_TEST_CONCAT(a, b) HVT_TEST_CONCAT_(a, b)
#define HVT_TEST_MAIN_WRAPPER(TestObject, ...)                                                                        \
    static const bool HVT_TEST_CONCAT(hvtTestRegistered, __COUNTER__) = hvt::testing::registerTest(                 \
        HVT_TEST_NAME, [](int argc, char *argv[]) -> int { HVT_TEST_RUN(TestObject, __VA_ARGS__) });
#else
#define HVT_TEST_MAIN_WRAPPER(TestObject, ...)                                                                        \
    int main(int argc, char *argv[])                                                                                \
    {                                                                                                               \
        HVT_TEST_RUN(TestObject, __VA_ARGS__)                                                                       \
    }
#endif

#define HVT_TEST_MAIN(TestObject) HVT_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define HVT_TEST_GUILESS_MAIN(TestObject) HVT_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
