#include "media/ring.h"

#include "media/deferred.h"
#include "media/sound_player.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace hvt::media {

namespace {

struct RingState;
RingState &ringState();

// Sees every key press of the application while a ring is being watched; it
// never consumes the key.
class RingKeyWatch final : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override;
};

struct RingState {
    bool ringing = false;
    bool watching = false;
    int starts = 0;
    QPointer<SoundPlayer> player;
    RingKeyWatch *keys = nullptr;
};

RingState &ringState()
{
    static RingState state;
    return state;
}

bool RingKeyWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && ringState().ringing)
        stopRing();
    return false;
}

void ringWatchKeys(bool on)
{
    RingState &s = ringState();
    if (s.watching == on)
        return;
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    s.watching = on;
    if (on) {
        if (!s.keys)
            s.keys = new RingKeyWatch;
        app->installEventFilter(s.keys);
    } else if (s.keys) {
        app->removeEventFilter(s.keys);
    }
}

} // namespace

QCoro::Task<RingMode> ringMode()
{
    // Asked of the platform, the answer comes on a later turn of the loop.
    Deferred<RingMode> mode;
    QTimer::singleShot(0, QCoreApplication::instance(), [mode]() mutable { mode.resolve(RingMode::normal); });
    co_return co_await mode;
}

QCoro::Task<void> playIncomingRing()
{
    RingState &s = ringState();
    if (s.ringing)
        co_return;
    s.ringing = true;
    ringWatchKeys(true);
    auto asking = ringMode();
    co_await asking;
    if (!s.ringing)
        co_return;
    auto *player = new SoundPlayer(QCoreApplication::instance());
    s.player = player;
    player->setLoop(true);
    if (!s.ringing || s.player != player)
        co_return;
    if (player->play(incomingRingResource))
        ++s.starts;
}

void stopRing()
{
    RingState &s = ringState();
    s.ringing = false;
    ringWatchKeys(false);
    if (SoundPlayer *player = s.player) {
        s.player = nullptr;
        player->stop();
        player->deleteLater();
    }
}

bool isRinging()
{
    return ringState().ringing;
}

int ringStartCount()
{
    return ringState().starts;
}

void ringChannelCall(const QString &method)
{
    if (method == QLatin1String("silence") && ringState().ringing)
        stopRing();
}

} // namespace hvt::media
