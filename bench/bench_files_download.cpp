// Downloading one large file from the stand-in's child over webrtcbin on
// 127.0.0.1, next to the raw data-channel throughput of the same engine in the
// same run, with the CPU time and peak memory of both sides.
//
//   bench_files_download [--mib N] [--fakeservice PATH]
//
// The child side runs in its own process (the stand-in executable, whose demo
// child offers Movies/Holiday 2024.mp4 of N MiB), so the peak memory of each
// side is its own. The raw measurement joins two peers inside this process:
// the sender pushes the file link's chunk size while at most the link's
// buffered limit waits, the receiver only counts bytes.

#include "fake_service.h"
#include "files/files_controller.h"
#include "files/received_files_io.h"
#include "media/ice_config.h"
#include "media/peer_connection.h"
#include "media/rtc_data_channel.h"
#include "net/api.h"
#include "net/family_store.h"
#include "test_media_support.h"
#include "test_tasks.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

using namespace hvt;
using namespace hvt::testing;

namespace {

QTextStream out(stdout);

// The machine's load averages (1, 5 and 15 minutes): other work on a shared
// machine slows both measurements, so the figures go with it.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory in MiB of a process (VmHWM), and its CPU seconds.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : -1;
}

double processCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Clears the peak so that each part measures its own.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Figures {
    double seconds = 0;
    double mibPerSecond = 0;
    double cpu = 0;
    bool ok = false;
};

QCoro::Task<std::optional<QString>> token()
{
    co_return QString::fromLatin1(fake::FakeService::demoToken);
}

Figures download(const QUrl &service, qint64 mib, const QString &saveTo)
{
    Figures f;
    Api api(service, [] { return token(); });
    FamilyStore store(api);
    run(store.load(), 20000);
    const auto device = std::find_if(store.devices().begin(), store.devices().end(),
        [](const Device &d) { return d.status.canBrowseFiles(); });
    if (device == store.devices().end()) {
        out << "no device of the demo family offers its files\n";
        return f;
    }
    files::receivedFilesEnvironment().downloads = saveTo;
    files::FilesController controller(rtc::SessionContext::of(store), *device);
    controller.start();
    if (!waitUntil([&] { return controller.phase() != files::FilesPhase::Starting; }, 30000)
        || controller.phase() != files::FilesPhase::Connected) {
        out << "the file session did not connect\n";
        return f;
    }
    QString movies;
    for (const FsEntry &root : controller.roots())
        if (root.name() == QLatin1String("Movies") || root.path().endsWith(QLatin1String("/Movies")))
            movies = root.path();
    if (movies.isEmpty()) {
        // The demo child offers its folders under one root.
        for (const FsEntry &root : controller.roots()) {
            const FsListing l = run(controller.list(root.path()));
            for (const FsEntry &e : l.entries())
                if (e.name() == QLatin1String("Movies"))
                    movies = e.path();
        }
    }
    const FsListing listing = run(controller.list(movies));
    const auto big = std::find_if(listing.entries().begin(), listing.entries().end(),
        [mib](const FsEntry &e) { return e.size() == mib * 1024 * 1024; });
    if (big == listing.entries().end()) {
        out << "the demo child has no file of " << mib << " MiB in " << movies << "\n";
        return f;
    }
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    controller.get(*big);
    waitUntil([&] { return !controller.transfers().isEmpty() && !controller.transfers().last()->isRunning(); },
        3'600'000);
    f.seconds = clock.elapsed() / 1000.0;
    f.cpu = cpuSeconds() - cpu0;
    f.ok = !controller.transfers().isEmpty() && controller.transfers().last()->state() == TransferState::Done;
    f.mibPerSecond = f.ok ? mib / f.seconds : 0;
    if (f.ok)
        QFile::remove(*controller.transfers().last()->path());
    run(controller.end());
    return f;
}

Figures rawChannel(qint64 mib)
{
    Figures f;
    media::PeerConfig config;
    config.loopbackOnly = true;
    media::PeerConnection sender(config);
    media::PeerConnection receiver(config);
    media::RtcDataChannel *channel = sender.createDataChannel(QStringLiteral("raw"));
    qint64 received = 0;
    QObject::connect(&receiver, &media::PeerConnection::dataChannel, &receiver, [&](media::RtcDataChannel *c) {
        QObject::connect(c, &DataChannel::binaryReceived, c, [&](const QByteArray &b) { received += b.size(); });
    });
    PeerLink link(sender, receiver);
    run(link.negotiate(), 20000);
    if (!waitUntil([&] { return channel->isOpen(); }, 20000)) {
        out << "the raw channel did not open\n";
        return f;
    }
    const qint64 total = mib * 1024 * 1024;
    const QByteArray chunk(FileLink::ChunkSize, 'x');
    qint64 sent = 0;
    channel->setBufferedAmountLowThreshold(FileLink::MaxBuffered / 2);
    const auto pump = [&] {
        while (sent < total && channel->bufferedAmount() < FileLink::MaxBuffered) {
            if (!channel->sendBinary(chunk))
                return;
            sent += chunk.size();
        }
    };
    QObject::connect(channel, &media::RtcDataChannel::bufferedAmountLow, channel, pump);
    // The low-water event can be missed between two checks: poll as the link does.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, channel, pump);
    poll.start(FileLink::PollMs);
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    pump();
    f.ok = waitUntil([&] { return received >= total; }, 3'600'000);
    f.seconds = clock.elapsed() / 1000.0;
    f.cpu = cpuSeconds() - cpu0;
    f.mibPerSecond = f.ok ? mib / f.seconds : 0;
    sender.close();
    receiver.close();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption mibOption(QStringLiteral("mib"), QStringLiteral("Size of the file in MiB."), QStringLiteral("n"),
        QStringLiteral("500"));
    QCommandLineOption serviceOption(QStringLiteral("fakeservice"), QStringLiteral("The stand-in executable."),
        QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/fakeservice/fakeservice"));
    parser.addOption(mibOption);
    parser.addOption(serviceOption);
    parser.process(app);
    const qint64 mib = parser.value(mibOption).toLongLong();
    media::setLoopbackOnly(true);

    // The child: the stand-in in its own process, its demo video of `mib` MiB.
    QProcess child;
    child.setProgram(parser.value(serviceOption));
    child.setArguments({ QStringLiteral("--still"), QStringLiteral("--demo-large-mib"), QString::number(mib) });
    child.start();
    QUrl url;
    QString log;
    waitUntil(
        [&] {
            log += QString::fromUtf8(child.readAllStandardOutput());
            const auto m = QRegularExpression(QStringLiteral("listening (\\S+)")).match(log);
            if (m.hasMatch())
                url = QUrl(m.captured(1));
            return url.isValid() || child.state() == QProcess::NotRunning;
        },
        20000);
    if (!url.isValid()) {
        out << "the stand-in did not start: " << log << QString::fromUtf8(child.readAllStandardError()) << "\n";
        return 1;
    }
    QTemporaryDir save;
    out << "file of " << mib << " MiB over webrtcbin on 127.0.0.1; load average " << loadAverage() << "\n"
        << Qt::flush;

    resetPeak();
    const double childCpu0 = processCpu(child.processId());
    const Figures file = download(url, mib, save.path());
    const double childCpu = processCpu(child.processId()) - childCpu0;
    const double parentPeak = peakMiB(getpid());
    const double childPeak = peakMiB(child.processId());
    child.terminate();
    child.waitForFinished(5000);

    resetPeak();
    const Figures raw = rawChannel(mib);
    const double rawPeak = peakMiB(getpid());

    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    out << "download (file browser, file link):  " << (file.ok ? "" : "FAILED ") << file.mibPerSecond << " MiB/s, "
        << file.seconds << " s; CPU parent " << file.cpu << " s, child " << childCpu << " s\n";
    out << "raw data channel (16 KiB, 1 MiB buffered): " << (raw.ok ? "" : "FAILED ") << raw.mibPerSecond
        << " MiB/s, " << raw.seconds << " s; CPU both sides " << raw.cpu << " s\n";
    if (file.ok && raw.ok)
        out << "download / raw: " << (100.0 * file.mibPerSecond / raw.mibPerSecond) << " %\n";
    out << "peak memory: parent " << parentPeak << " MiB, child " << childPeak << " MiB; raw run (both peers) "
        << rawPeak << " MiB\n";
    out << "load average at the end: " << loadAverage() << "\n";
    return file.ok && raw.ok ? 0 : 1;
}
