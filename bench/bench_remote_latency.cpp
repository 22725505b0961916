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
#include "remote/remote_video.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

using namespace hvt;
using namespace hvt::bench;

namespace {

QTextStream out(stdout);

struct Figures {
    QList<double> delays;
    int frames = 0;
    int unreadable = 0;
    int painted = -1; // pictures the session's view painted; none measured for the codec
    long faults = 0; // page faults of the whole process meanwhile
};

long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Counts the paint events of a widget once `from` has passed.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget *view, const QElapsedTimer &clock, qint64 from)
        : m_clock(clock)
        , m_from(from)
    {
        view->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_clock.elapsed() >= m_from)
            ++count;
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    qint64 m_from;
};

// Frames the view takes for `seconds`, after a warm-up of two seconds, and
// the pictures the session's picture widget paints meanwhile.
Figures measureSession(bool lowLatency, int seconds)
{
    Figures f;
    RemoteRig rig(lowLatency);
    if (!rig.connect()) {
        out << "  the session did not connect\n";
        return f;
    }
    media::VideoFrames *frames = rig.rc->renderer();
    remote::RemoteVideo view(*rig.rc);
    view.resize(960, 540);
    view.show();
    QElapsedTimer clock;
    clock.start();
    PaintCounter painted(&view, clock, 2000);
    long faultsBefore = 0;
    QObject::connect(frames, &media::VideoFrames::frameReady, frames, [&] {
        if (clock.elapsed() < 2000)
            return;
        if (f.frames == 0)
            faultsBefore = pageFaults();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ++f.frames;
        if (const auto stamp = fake::readFrameStamp(frames->frame()))
            f.delays.append(double(now - stamp->msecsSinceEpoch));
        else
            ++f.unreadable;
    });
    testing::waitUntil([&] { return false; }, 2000 + seconds * 1000);
    f.faults = pageFaults() - faultsBefore;
    f.painted = painted.count;
    return f;
}

void report(const char *what, const Figures &f, int seconds)
{
    out << QStringLiteral("  %1: %2 frames in %3 s (%4 stamps unreadable); median %5 ms, p95 %6 ms, max %7 ms; %8 page "
                          "faults")
               .arg(QString::fromLatin1(what))
               .arg(f.frames)
               .arg(seconds)
               .arg(f.unreadable)
               .arg(quantile(f.delays, 0.5), 0, 'f', 0)
               .arg(quantile(f.delays, 0.95), 0, 'f', 0)
               .arg(quantile(f.delays, 1.0), 0, 'f', 0)
               .arg(f.faults);
    if (f.painted >= 0)
        out << QStringLiteral("; %1 pictures painted (%2 a second)")
                   .arg(f.painted)
                   .arg(double(f.painted) / seconds, 0, 'f', 1);
    out << "\n";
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
            const long faultsBefore = pageFaults();
            testing::waitUntil([] { return false; }, seconds * 1000);
            codec.faults = pageFaults() - faultsBefore;
            for (qint64 d : loop.takeDelays())
                codec.delays.append(double(d));
            codec.frames = int(codec.delays.size());
        }
    }
    report("encode + decode alone", codec, seconds);
    const Figures tuned = measureSession(true, seconds);
    report("session, tuned receive path", tuned, seconds);
    const Figures plain = measureSession(false, seconds);
    report("session, engine default", plain, seconds);
    out << "  load after: " << loadAverage() << "\n";
    return codec.frames > 0 && tuned.frames > 0 && plain.frames > 0 ? 0 : 1;
}
