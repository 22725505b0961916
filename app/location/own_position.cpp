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

// One question to the computer's position source, answered once.
class Ask : public QObject {
    Q_OBJECT
public:
    explicit Ask(QGeoPositionInfoSource *source)
        : m_source(source)
    {
        m_source->setParent(this);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            finish(info.isValid() ? std::optional(info) : std::nullopt);
        });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
            // Location services switched off or refused: no position at all.
            if (error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError) {
                finish(std::nullopt);
                return;
            }
            finish(lastKnown());
        });
        // A source that never answers must not hold the page's button for ever.
        QTimer::singleShot(answerWithinMs + 2000, this, [this] { finish(lastKnown()); });
    }

    void start() { m_source->requestUpdate(answerWithinMs); }

Q_SIGNALS:
    void done(std::optional<LatLon> position);

private:
    std::optional<QGeoPositionInfo> lastKnown() const
    {
        const QGeoPositionInfo info = m_source->lastKnownPosition();
        return info.isValid() ? std::optional(info) : std::nullopt;
    }

    void finish(const std::optional<QGeoPositionInfo> &info)
    {
        if (m_finished)
            return;
        m_finished = true;
        std::optional<LatLon> position;
        if (info && info->coordinate().isValid())
            position = LatLon { info->coordinate().latitude(), info->coordinate().longitude() };
        Q_EMIT done(position);
    }

    QGeoPositionInfoSource *m_source;
    bool m_finished = false;
};

QCoro::Task<std::optional<LatLon>> askComputer()
{
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source)
        co_return std::nullopt;
    auto ask = std::make_unique<Ask>(source);
    QPointer<Ask> guard(ask.get());
    QMetaObject::invokeMethod(ask.get(), [guard] {
        if (guard)
            guard->start();
    }, Qt::QueuedConnection);
    auto answer = qCoro(ask.get(), &Ask::done);
    const std::optional<LatLon> position = co_await std::move(answer);
    co_return position;
}

} // namespace

void setPositionSource(PositionSource source)
{
    testSource() = std::move(source);
}

QCoro::Task<std::optional<LatLon>> myPosition()
{
    try {
        if (testSource()) {
            auto task = testSource()();
            co_return co_await std::move(task);
        }
        auto task = askComputer();
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace hvt

#include "own_position.moc"
