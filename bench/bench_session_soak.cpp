// What closed sessions leave behind: in one process, remote-control sessions
// with the stand-in's child on 127.0.0.1 opened, shown and ended one after
// the other, then calls the same way. The process's resident memory and
// threads are read before the first session, after the first and after the
// last of each kind; a session counts as over once the relay has closed it
// and every pipeline has been taken down. The goal: after the last, memory
// within 10 MB of after the first, and the threads back where they were (the
// streaming threads glib keeps for new work end after 15 s idle: a last line
// shows the count once they have).
//
// The stand-in runs in this process by default, its child's pictures drawn
// and encoded here too (what the figures have always measured); with
// --separate it runs as its own process (tools/fakeservice), and the figures
// are the app's alone.
//
//   bench_session_soak [sessions] [--separate]   (default 20 of each kind)

#include "call/call_controller.h"
#include "hvt_gst/webrtc_glue.h"
#include "media/video_frames.h"
#include "remote/remote_controller.h"
#include "test_call_live.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <cstdio>
#include <functional>

using namespace hvt;
using namespace hvt::testing;

namespace {

constexpr int IdlePoolMs = 16000;

struct ProcessFigures {
    double rssMiB = 0;
    int threads = 0;
};

ProcessFigures soakFigures()
{
    ProcessFigures f;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                f.rssMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    f.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return f;
}

void soakReport(const char *when, const ProcessFigures &f)
{
    std::printf(
        "  %-28s RSS %7.1f MiB  threads %3d  webrtcbins alive %d\n", when, f.rssMiB, f.threads, gst::liveWebrtcs());
    std::fflush(stdout);
}

// The family store and the demo computer, with the stand-in in this process
// or in its own.
struct SoakRig {
    explicit SoakRig(bool separate)
    {
        if (!separate) {
            here = std::make_unique<LiveCall>();
            return;
        }
        media::setLoopbackOnly(true);
        media::setDeviceMode(media::DeviceMode::Test);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/fakeservice/fakeservice"),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--still") });
        QUrl base;
        waitUntil(
            [&] {
                while (process.canReadLine()) {
                    const QString line = QString::fromUtf8(process.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("listening ")))
                        base = QUrl(line.mid(10));
                }
                return base.isValid();
            },
            20000);
        if (!base.isValid())
            qFatal("the stand-in did not start");
        // What it says later is dropped, not kept in this process.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] { process.readAll(); });
        api = std::make_unique<Api>(base, tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        run(store->load());
        for (const Device &d : store->devices())
            if (d.id == CallPcId)
                device = d;
    }
    ~SoakRig()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
    FamilyStore &family() { return here ? *here->store : *store; }
    const Device &computer() const { return here ? here->device : device; }
    // The relay has closed every session (known only of a stand-in here).
    bool relayIdle() const { return !here || here->service->relay().sessionCount() == 0; }

    std::unique_ptr<LiveCall> here;
    QProcess process;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    Device device;
};

// Over: the relay has closed the session, every teardown has reported and
// everything deleted later has gone.
bool soakSettled(SoakRig &rig)
{
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return rig.relayIdle() && gst::teardownsInFlight() == 0 && gst::liveWebrtcs() == 0;
        },
        30000);
}

// `count` sessions made by `one` (false: it did not connect); figures after
// the first and the last.
bool soakRun(const char *kind, int count, SoakRig &rig, const std::function<bool()> &one)
{
    std::printf("%d %s sessions\n", count, kind);
    soakReport("before the first", soakFigures());
    for (int i = 1; i <= count; ++i) {
        if (!one()) {
            std::fprintf(stderr, "%s session %d did not connect\n", kind, i);
            return false;
        }
        if (!soakSettled(rig)) {
            std::fprintf(stderr, "%s session %d was not taken down (webrtcbins alive: %d, teardowns: %d)\n", kind, i,
                gst::liveWebrtcs(), gst::teardownsInFlight());
            return false;
        }
        if (i == 1)
            soakReport("after the first", soakFigures());
    }
    soakReport("after the last", soakFigures());
    // GStreamer's streaming threads wait in glib's pool for new work for 15 s
    // before they end.
    waitUntil([] { return false; }, IdlePoolMs);
    soakReport("idle 16 s after the last", soakFigures());
    return true;
}

bool oneRemoteSession(SoakRig &rig)
{
    remote::RemoteEnvironment env;
    env.readClipboard = [] { return std::optional<QString>(); };
    env.writeClipboard = [](const QString &) {};
    env.openSink = [](const QString &) { return std::unique_ptr<TransferSink>(); };
    remote::RemoteController rc(rtc::SessionContext::of(rig.family()), rig.computer(), env);
    rc.start();
    const bool shown = waitUntil(
        [&] {
            return rc.phase() == remote::RcPhase::Connected && rc.renderer() && rc.renderer()->framesDecoded() >= 10;
        },
        30000);
    run(rc.end(), 30000);
    return shown;
}

bool oneCall(SoakRig &rig)
{
    call::CallController c(rtc::SessionContext::of(rig.family()), rig.computer(), std::nullopt, false, true);
    run(c.start(), 30000);
    const bool shown = waitUntil([&] { return c.phase() == call::CallPhase::connected && c.remoteShown(); }, 30000);
    run(c.end(), 30000);
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList args = app.arguments().mid(1);
    const bool separate = args.contains(QLatin1String("--separate"));
    int count = 20;
    for (const QString &a : args)
        if (!a.startsWith(QLatin1String("--")))
            count = std::max(1, a.toInt());
    SoakRig rig(separate);
    std::printf("session soak on 127.0.0.1 with the stand-in's child %s (test patterns)\n",
        separate ? "in its own process" : "in this process");
    if (!soakRun("remote-control", count, rig, [&] { return oneRemoteSession(rig); }))
        return 1;
    if (!soakRun("call", count, rig, [&] { return oneCall(rig); }))
        return 1;
    return 0;
}
