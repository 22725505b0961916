#include "location/own_position.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

#include <memory>

namespace hvt {

namespace {

constexpr int answerWithinMs = 15'000;

PositionSource &testSource()
{
    static PositionSource source;
    return source;
}

PlatformSourceMaker &platformMaker()
{
    static PlatformSourceMaker maker;
    return maker;
}

// One question to the computer's position source, answered once.
class Ask : public QObject {
    Q_OBJECT
public:
    explicit Ask(QGeoPositionInfoSource *source)
        : m_source(source)
    {
        m_source->setParent(this);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo &info) { finish(info, OwnPosition::Failure::timedOut); });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
            // Location services switched off or refused for the app: no position at all.
            if (error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError) {
                finish(QGeoPositionInfo(), OwnPosition::Failure::denied);
                return;
            }
            finish(m_source->lastKnownPosition(),
                error == QGeoPositionInfoSource::UnknownSourceError ? OwnPosition::Failure::noSource
                                                                    : OwnPosition::Failure::timedOut);
        });
        // A source that never answers must not hold the page's button for ever.
        QTimer::singleShot(answerWithinMs + 2000, this,
            [this] { finish(m_source->lastKnownPosition(), OwnPosition::Failure::timedOut); });
    }

    void start() { m_source->requestUpdate(answerWithinMs); }

Q_SIGNALS:
    void done(hvt::OwnPosition answer);

private:
    // A valid position, else what went wrong.
    void finish(const QGeoPositionInfo &info, OwnPosition::Failure otherwise)
    {
        if (m_finished)
            return;
        m_finished = true;
        OwnPosition answer;
        if (info.isValid() && info.coordinate().isValid())
            answer.position = LatLon { info.coordinate().latitude(), info.coordinate().longitude() };
        else
            answer.failure = otherwise;
        Q_EMIT done(answer);
    }

    QGeoPositionInfoSource *m_source;
    bool m_finished = false;
};

QCoro::Task<OwnPosition> askComputer()
{
    // No source at all is said at once, not after the wait for an answer.
    QGeoPositionInfoSource *source
        = platformMaker() ? platformMaker()() : QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source)
        co_return OwnPosition { std::nullopt, OwnPosition::Failure::noSource };
    // A source that can reach no positioning method has nothing to answer
    // with: Qt's GeoClue plugin on a computer without the GeoClue service says
    // so here (with an AccessError), and its question would only run out its
    // whole time limit.
    if (source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
        delete source;
        co_return OwnPosition { std::nullopt, OwnPosition::Failure::noSource };
    }
    auto ask = std::make_unique<Ask>(source);
    QPointer<Ask> guard(ask.get());
    QMetaObject::invokeMethod(
        ask.get(),
        [guard] {
            if (guard)
                guard->start();
        },
        Qt::QueuedConnection);
    auto answer = qCoro(ask.get(), &Ask::done);
    const OwnPosition position = co_await std::move(answer);
    co_return position;
}

} // namespace

void setPositionSource(PositionSource source)
{
    testSource() = std::move(source);
}

void setPlatformSourceMaker(PlatformSourceMaker maker)
{
    platformMaker() = std::move(maker);
}

QCoro::Task<OwnPosition> myPosition()
{
    try {
        if (testSource()) {
            auto task = testSource()();
            co_return co_await std::move(task);
        }
        auto task = askComputer();
        co_return co_await std::move(task);
    } catch (...) {
        co_return OwnPosition { std::nullopt, OwnPosition::Failure::noSource };
    }
}

} // namespace hvt

#include "own_position.moc"
