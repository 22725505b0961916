// Input while a 200 MiB file goes to the child over the same connection
// (127.0.0.1): pointer moves every 10 ms on the unreliable "move" channel,
// a click every 250 ms on "input". The child (in this process) notes when
// each event arrives. Moves that would wait behind more than 2 KiB are
// dropped by the session, never queued; clicks are reliable and must arrive
// within about one round trip plus the file link's window. The same
// measurement without a transfer gives the round trip.
//
//   bench_remote_input [--mib N]   (default 200)

#include "bench_remote_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <QTimer>

using namespace hvt;
using namespace hvt::bench;

namespace {

QTextStream out(stdout);

// An outgoing file of `size` bytes made up as it is read.
class MadeUpFile final : public ByteStream {
public:
    explicit MadeUpFile(qint64 size)
        : m_left(size)
    {
    }
    void next(std::function<void(Read)> done) override
    {
        Read r;
        const qint64 n = std::min<qint64>(m_left, 64 * 1024);
        r.block = QByteArray(n, 'x');
        m_left -= n;
        r.end = m_left == 0 && n == 0;
        done(r);
    }

private:
    qint64 m_left;
};

struct Figures {
    int movesSent = 0;
    int movesArrived = 0;
    QList<double> moveDelays;
    QList<double> clickDelays;
    double seconds = 0;
};

Figures measure(RemoteRig &rig, qint64 fileBytes)
{
    Figures f;
    QElapsedTimer clock;
    clock.start();
    QHash<int, qint64> clickSent; // by the click's number, encoded in x
    QHash<int, qint64> moveSent;
    QObject::connect(rig.child(), &fake::RemoteChild::inputReceived, rig.child(), [&](const QString &channel, const Json &e) {
        const qint64 now = clock.nsecsElapsed() / 1000;
        const int id = int(std::lround(e.value("x", 0.0) * 10000));
        const std::string t = e.value("t", std::string());
        if (channel == QLatin1String("move") && t == "m" && moveSent.contains(id)) {
            ++f.movesArrived;
            f.moveDelays.append((now - moveSent.take(id)) / 1000.0);
        } else if (t == "b" && e.value("down", false) && clickSent.contains(id)) {
            f.clickDelays.append((now - clickSent.take(id)) / 1000.0);
        }
    });
    bool transferDone = fileBytes == 0;
    if (fileBytes > 0) {
        rig.rc->sendFile(QStringLiteral("big.bin"), fileBytes, std::make_unique<MadeUpFile>(fileBytes));
    }
    int next = 1;
    QTimer moves;
    moves.setInterval(10);
    QObject::connect(&moves, &QTimer::timeout, [&] {
        const int id = next++ % 9000 + 1;
        moveSent.insert(id, clock.nsecsElapsed() / 1000);
        ++f.movesSent;
        rig.rc->input(PointerMove(id / 10000.0, 0.5));
    });
    QTimer clicks;
    clicks.setInterval(250);
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        const int id = next++ % 9000 + 1;
        clickSent.insert(id, clock.nsecsElapsed() / 1000);
        rig.rc->input(PointerButton(0, true, id / 10000.0, 0.5));
        rig.rc->input(PointerButton(0, false, id / 10000.0, 0.5));
    });
    moves.start();
    clicks.start();
    const qint64 limit = fileBytes > 0 ? 600'000 : 10'000;
    testing::waitUntil(
        [&] {
            if (fileBytes > 0) {
                const auto &ts = rig.rc->transfers();
                transferDone = !ts.isEmpty() && !ts.last()->isRunning();
            }
            return fileBytes > 0 ? transferDone : clock.elapsed() > limit;
        },
        int(limit));
    moves.stop();
    clicks.stop();
    testing::waitUntil([] { return false; }, 300);
    f.seconds = clock.elapsed() / 1000.0;
    QObject::disconnect(rig.child(), &fake::RemoteChild::inputReceived, rig.child(), nullptr);
    return f;
}

void report(const char *what, const Figures &f)
{
    out << QStringLiteral("  %1 (%2 s): moves %3 sent, %4 arrived (%5 %); move delay median %6 ms, p95 %7 ms; "
                          "clicks %8, delay median %9 ms, p95 %10 ms, max %11 ms\n")
               .arg(QString::fromLatin1(what))
               .arg(f.seconds, 0, 'f', 1)
               .arg(f.movesSent)
               .arg(f.movesArrived)
               .arg(f.movesSent ? 100.0 * f.movesArrived / f.movesSent : 0, 0, 'f', 1)
               .arg(quantile(f.moveDelays, 0.5), 0, 'f', 2)
               .arg(quantile(f.moveDelays, 0.95), 0, 'f', 2)
               .arg(f.clickDelays.size())
               .arg(quantile(f.clickDelays, 0.5), 0, 'f', 2)
               .arg(quantile(f.clickDelays, 0.95), 0, 'f', 2)
               .arg(quantile(f.clickDelays, 1.0), 0, 'f', 2);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCommandLineParser parser;
    QCommandLineOption mibOption(QStringLiteral("mib"), QStringLiteral("Size of the file sent meanwhile."), QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(mibOption);
    parser.process(app);
    const qint64 mib = std::max(1, parser.value(mibOption).toInt());

    out << "remote control input on 127.0.0.1, load " << loadAverage() << "\n";
    RemoteRig rig;
    if (!rig.connect()) {
        out << "  the session did not connect\n";
        return 1;
    }
    report("idle link", measure(rig, 0));
    QElapsedTimer sending;
    sending.start();
    const Figures busy = measure(rig, mib * 1024 * 1024);
    const auto &ts = rig.rc->transfers();
    const bool sent = !ts.isEmpty() && ts.last()->state() == TransferState::Done;
    out << QStringLiteral("  file of %1 MiB: %2 in %3 s (%4 MiB/s); file link window %5 KiB\n")
               .arg(mib)
               .arg(sent ? QStringLiteral("sent") : QStringLiteral("NOT sent"))
               .arg(sending.elapsed() / 1000.0, 0, 'f', 1)
               .arg(mib / (sending.elapsed() / 1000.0), 0, 'f', 1)
               .arg(FileLink::ReceiveWindow / 1024);
    report("during the transfer", busy);
    out << "  load after: " << loadAverage() << "\n";
    return 0;
}
