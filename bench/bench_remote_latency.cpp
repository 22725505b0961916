// Glass-to-glass latency of remote control on 127.0.0.1: the stand-in child
// stamps each frame of its screen video with the wall clock before encoding;
// the parent reads the stamp back from the frame its view takes and keeps the
// delay. In the same run a local encode-and-decode loop of the same picture
// (vp8enc → vp8dec, no network) gives the codec's share. A second session
// with the engine's default receive path (200 ms jitter buffer, late frames
// kept) shows what the remote-control tuning buys.
//
//   bench_remote_latency [--seconds N]   (default 30 per measurement)

#include "bench_remote_support.h"
#include "child_screen_video.h"
#include "frame_stamp.h"
#include "media/video_frames.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

using namespace hvt;
using namespace hvt::bench;

namespace {

QTextStream out(stdout);

struct Figures {
    QList<double> delays;
    int frames = 0;
    int unreadable = 0;
};

// Frames the view takes for `seconds`, after a warm-up of two seconds.
Figures measureSession(bool lowLatency, int seconds)
{
    Figures f;
    RemoteRig rig(lowLatency);
    if (!rig.connect()) {
        out << "  the session did not connect\n";
        return f;
    }
    media::VideoFrames *frames = rig.rc->renderer();
    QElapsedTimer clock;
    clock.start();
    QObject::connect(frames, &media::VideoFrames::frameReady, frames, [&] {
        if (clock.elapsed() < 2000)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ++f.frames;
        if (const auto stamp = fake::readFrameStamp(frames->frame()))
            f.delays.append(double(now - stamp->msecsSinceEpoch));
        else
            ++f.unreadable;
    });
    testing::waitUntil([&] { return false; }, 2000 + seconds * 1000);
    return f;
}

void report(const char *what, const Figures &f, int seconds)
{
    out << QStringLiteral("  %1: %2 frames in %3 s (%4 stamps unreadable); median %5 ms, p95 %6 ms, max %7 ms\n")
               .arg(QString::fromLatin1(what))
               .arg(f.frames)
               .arg(seconds)
               .arg(f.unreadable)
               .arg(quantile(f.delays, 0.5), 0, 'f', 0)
               .arg(quantile(f.delays, 0.95), 0, 'f', 0)
               .arg(quantile(f.delays, 1.0), 0, 'f', 0);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCommandLineParser parser;
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per measurement."), QStringLiteral("n"), QStringLiteral("30"));
    parser.addOption(secondsOption);
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOption).toInt());

    out << "remote control, glass-to-glass on 127.0.0.1 (960x540, 30 fps, VP8), load " << loadAverage() << "\n";
    out << "  stamp: wall clock before encoding; taken: the frame the parent's view takes from the decoder\n";

    Figures codec;
    {
        fake::CodecLoop loop;
        if (loop.start()) {
            testing::waitUntil([] { return false; }, 2000);
            loop.takeDelays();
            testing::waitUntil([] { return false; }, seconds * 1000);
            for (qint64 d : loop.takeDelays())
                codec.delays.append(double(d));
            codec.frames = int(codec.delays.size());
        }
    }
    report("encode + decode alone", codec, seconds);
    report("session, tuned receive path", measureSession(true, seconds), seconds);
    report("session, engine default", measureSession(false, seconds), seconds);
    out << "  load after: " << loadAverage() << "\n";
    return 0;
}
