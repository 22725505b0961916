// The computer's own position through Qt Positioning, with a source of our
// own in place of the platform's: how each answer of the platform reads, and
// that a computer without a position source is said at once, not after the
// wait for an answer.
#include "location/own_position.h"
#include "test_main.h"
#include "test_tasks.h"

#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace hvt;

namespace {

// What the platform's source does when asked.
enum class Does {
    unreachable, // no positioning method now, as GeoClue's plugin without the GeoClue service
    fails, // the question ends with an error
    answers, // a position
};

class FakeSource : public QGeoPositionInfoSource {
public:
    FakeSource(Does does, Error error)
        : QGeoPositionInfoSource(nullptr)
        , m_does(does)
        , m_failure(error)
    {
    }

    void setUpdateInterval(int) override { }
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        if (m_does != Does::unreachable)
            return AllPositioningMethods;
        auto *self = const_cast<FakeSource *>(this);
        self->m_error = AccessError;
        Q_EMIT self->errorOccurred(AccessError);
        return NoPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 100; }
    Error error() const override { return m_error; }
    void startUpdates() override { }
    void stopUpdates() override { }
    void requestUpdate(int timeout = 0) override
    {
        m_error = NoError;
        // The unreachable service answers nothing until the question's time limit.
        QTimer::singleShot(m_does == Does::unreachable ? timeout : 10, this, [this] {
            if (m_does == Does::answers) {
                Q_EMIT positionUpdated(
                    QGeoPositionInfo(QGeoCoordinate(21.0287, 105.8524), QDateTime::currentDateTime()));
                return;
            }
            m_error = m_does == Does::unreachable ? UpdateTimeoutError : m_failure;
            Q_EMIT errorOccurred(m_error);
        });
    }

private:
    Does m_does;
    Error m_failure;
    Error m_error = NoError;
};

} // namespace

class TestOwnPosition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setPlatformSourceMaker({}); }

    void eachAnswerOfThePlatformReads_data()
    {
        QTest::addColumn<bool>("source"); // false: the platform has none at all
        QTest::addColumn<int>("does");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("failure");
        using F = OwnPosition::Failure;
        using E = QGeoPositionInfoSource::Error;
        QTest::newRow("no source") << false << 0 << 0 << int(F::noSource);
        QTest::newRow("source without a service") << true << int(Does::unreachable) << 0 << int(F::noSource);
        QTest::newRow("unknown source") << true << int(Does::fails) << int(E::UnknownSourceError) << int(F::noSource);
        QTest::newRow("refused") << true << int(Does::fails) << int(E::AccessError) << int(F::denied);
        QTest::newRow("switched off") << true << int(Does::fails) << int(E::ClosedError) << int(F::denied);
        QTest::newRow("too late") << true << int(Does::fails) << int(E::UpdateTimeoutError) << int(F::timedOut);
        QTest::newRow("a position") << true << int(Does::answers) << 0 << int(F::none);
    }
    void eachAnswerOfThePlatformReads()
    {
        QFETCH(bool, source);
        QFETCH(int, does);
        QFETCH(int, error);
        QFETCH(int, failure);
        QPointer<QGeoPositionInfoSource> made;
        setPlatformSourceMaker([&]() -> QGeoPositionInfoSource * {
            if (!source)
                return nullptr;
            made = new FakeSource(Does(does), QGeoPositionInfoSource::Error(error));
            return made;
        });
        QElapsedTimer clock;
        clock.start();
        auto answer = testing::start(myPosition());
        // Every one of these is known at once: none waits for the question's time limit.
        QVERIFY2(testing::waitFor(answer, 3000), "no answer within 3 s");
        QVERIFY(!answer->error);
        const OwnPosition &position = *answer->value;
        QCOMPARE(int(position.failure), failure);
        QCOMPARE(position.position.has_value(), failure == int(OwnPosition::Failure::none));
        if (position.position)
            QCOMPARE(*position.position, (LatLon { 21.0287, 105.8524 }));
        // The source goes with the question.
        QTRY_VERIFY_WITH_TIMEOUT(!made, 2000);
        QVERIFY(clock.elapsed() < 3000);
    }
};

HVT_TEST_GUILESS_MAIN(TestOwnPosition)
#include "test_own_position.moc"
