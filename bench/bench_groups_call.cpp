// Group calls of 2 to 5 participants on one machine (127.0.0.1): the parent
// joins a call of the stand-in whose other participants are scripted webrtcbin
// peers, capturing test patterns (one encoder shared by every peer). Measures
// the time until every participant is connected and shows a picture, the
// process's CPU and resident memory per participant over a few seconds of
// call, and the frames per second each tile receives. Everything, scripted
// participants included, runs in this one process.
#include "fake_service.h"
#include "group_calls.h"
#include "groups/group_call.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "media/video_frames.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/group_call_socket.h"
#include "net/group_store.h"
#include "test_family_store_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

using namespace hvt;
using namespace hvt::testing;

namespace {

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

bool spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// False when not every participant connected.
bool oneCall(int people, int seconds)
{
    fake::FakeService::Options options;
    options.simulate = false;
    fake::FakeService service(options);
    service.listen();
    Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
    FamilyStore store(api);
    run(store.load());
    run(store.groups().load());
    const FamilyGroup group = *store.groups().byId(QStringLiteral("g-family"));
    QStringList scripted;
    for (int i = 1; i < people; ++i)
        scripted.append(QStringLiteral("Child %1").arg(i));
    const double rssBefore = rssMb();
    const QString callId = service.groupCalls().ringFromDemo(group.id, scripted.first(), scripted);

    GroupCallConfig config;
    config.starting = false;
    GroupStore *groups = &store.groups();
    config.requestCall = [groups, group, callId] { return groups->joinCall(group, callId); };
    config.openSocket = [groups](const QString &token) { return openGroupCallSocket(*groups, token); };
    GroupCallController call(rtc::SessionContext::of(store), config);
    QElapsedTimer clock;
    clock.start();
    call.start();
    const bool ready = spin(
        [&] {
            if (call.peers().size() != people - 1)
                return false;
            for (const auto &p : call.peers())
                if (!p->connected || !p->hasVideo)
                    return false;
            return true;
        },
        30000);
    const qint64 connectedMs = clock.elapsed();
    if (!ready) {
        std::printf("%d people: not every participant connected within 30 s\n", people);
        return false;
    }
    QList<quint64> framesAt;
    for (const auto &p : call.peers())
        framesAt.append(p->video ? p->video->framesDecoded() : 0);
    const double cpuAt = cpuSeconds();
    QElapsedTimer window;
    window.start();
    spin([] { return false; }, seconds * 1000);
    const double wall = window.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuAt;
    double minFps = 1e9;
    double sumFps = 0;
    for (int i = 0; i < call.peers().size(); ++i) {
        const auto &p = call.peers()[i];
        const double fps = ((p->video ? p->video->framesDecoded() : 0) - framesAt[i]) / wall;
        minFps = std::min(minFps, fps);
        sumFps += fps;
    }
    const double rss = rssMb() - rssBefore;
    std::printf("%d people: connected in %lld ms; CPU %.0f %% of a core (%.0f %% per participant); "
                "memory +%.0f MB (%.0f MB per participant); frames per tile: mean %.1f, lowest %.1f fps\n",
        people, connectedMs, 100 * cpu / wall, 100 * cpu / wall / people, rss, rss / people,
        sumFps / (people - 1), minFps);
    std::fflush(stdout);
    call.leave();
    spin([] { return false; }, 300);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    media::setLoopbackOnly(true);
    media::setDeviceMode(media::DeviceMode::Test);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bool all = true;
    for (int people = 2; people <= 5; ++people)
        all = oneCall(people, seconds) && all;
    return all ? 0 : 1;
}
