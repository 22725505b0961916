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

namespace hvt::testing {

inline void finishPendingWork()
{
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace hvt::testing

#define HVT_TEST_MAIN_WRAPPER(TestObject, ...)                                                                        \
    int main(int argc, char *argv[])                                                                                \
    {                                                                                                               \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                          \
        __VA_ARGS__                                                                                                 \
        int result = 0;                                                                                             \
        {                                                                                                           \
            TestObject tc;                                                                                          \
            result = QTest::qExec(&tc, argc, argv);                                                                 \
        }                                                                                                           \
        hvt::testing::finishPendingWork();                                                                          \
        return result;                                                                                              \
    }

#define HVT_TEST_MAIN(TestObject) HVT_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define HVT_TEST_GUILESS_MAIN(TestObject) HVT_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
