// The screenshots tab on a day of 1,000 screenshots at 1920×1080 from the
// stand-in service (its own process, on 127.0.0.1): the time from choosing
// the day to the first gallery painted with every visible thumbnail, the
// peak memory of this process, and the frame times of scrolling the whole
// day from top to bottom (offscreen). Thumbnails are decoded at tile size on
// pool threads and kept by size; the stand-in draws and encodes each picture.
//
//   bench_shots_gallery [--shots 1000] [--width 1100] [--height 800] [--step 90] [--pace 16]

#include "fake_service.h"
#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/family_store.h"
#include "reports/day_strip.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_images.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace hvt;

namespace {

QCoro::Task<std::optional<QString>> demoToken()
{
    co_return QString::fromLatin1(fake::FakeService::demoToken);
}

qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

template <class F> bool waitFor(F &&done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ "shots", "Screenshots on the day.", "count", "1000" });
    parser.addOption({ "width", "Window width.", "px", "1100" });
    parser.addOption({ "height", "Window height.", "px", "800" });
    parser.addOption({ "step", "Scroll step per frame.", "px", "90" });
    parser.addOption({ "pace", "Milliseconds per frame (0: frames back to back).", "ms", "0" });
    parser.addOption({ "fakeservice", "The stand-in executable.", "path",
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/fakeservice/fakeservice") });
    parser.process(app);
    const int shots = parser.value("shots").toInt();
    const int step = std::max(1, parser.value("step").toInt());
    const int pace = std::max(0, parser.value("pace").toInt());

    setAnimationsEnabled(false);
    ThemeController::instance().setBrightness(Brightness::light);
    l10n::setCurrentLanguage(QStringLiteral("en"));

    // The stand-in in its own process, so its drawing and encoding of the
    // pictures neither blocks this UI thread nor counts in its memory.
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(parser.value("fakeservice"),
        { "--port", "0", "--still", "--demo-shots", QString::number(shots), "--demo-large-mib", "1" });
    QUrl base;
    if (!waitFor(
            [&] {
                while (service.canReadLine()) {
                    const QString line = QString::fromUtf8(service.readLine()).trimmed();
                    if (line.startsWith("listening "))
                        base = QUrl(line.mid(10));
                }
                return base.isValid();
            },
            20000)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }

    Api api(base, [] { return demoToken(); });
    FamilyStore store(api);
    {
        QCoro::Task<void> load = store.load();
        waitFor([&] { return !store.loading(); }, 20000);
    }
    std::optional<Device> pc;
    for (const Device &d : store.devices())
        if (d.id == QLatin1String("dev-an-pc"))
            pc = d;
    if (!pc) {
        std::fprintf(stderr, "no demo computer\n");
        return 1;
    }

    const qint64 rssBefore = statusKiB("VmRSS:");
    Navigator nav;
    nav.resize(parser.value("width").toInt(), parser.value("height").toInt());
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    nav.setRootPage(root);
    nav.show();
    auto *tab = new ScreenshotsTab(store, *pc);
    layout->addWidget(tab);
    waitFor([&] { return !tab->isLoading(); }, 20000);

    // A whole past day: 1,000 shots.
    const QDate day = DayStrip::today().addDays(-1);
    QElapsedTimer clock;
    clock.start();
    tab->pick(day);
    const bool listed = waitFor([&] { return tab->gallery() != nullptr; }, 30000);
    const double listMs = clock.nsecsElapsed() / 1e6;
    const bool firstPainted = listed
        && waitFor(
            [&] {
                GalleryCanvas *canvas = tab->gallery()->canvas();
                canvas->viewport()->repaint();
                return canvas->visibleTiles() > 0 && canvas->paintedTiles() == canvas->visibleTiles();
            },
            60000);
    const double firstMs = clock.nsecsElapsed() / 1e6;
    if (!firstPainted) {
        std::fprintf(stderr, "the gallery never painted its thumbnails\n");
        return 1;
    }
    GalleryCanvas *canvas = tab->gallery()->canvas();
    const int listedShots = int(tab->gallery()->sorted().size());
    const int groups = int(tab->gallery()->groups().size());
    const int visible = canvas->visibleTiles();

    // Scroll the whole day, a step per frame: each frame handles what arrived
    // (decoded thumbnails) and paints.
    QList<double> frames;
    int placeholderFrames = 0;
    QScrollBar *bar = canvas->verticalScrollBar();
    QElapsedTimer frame;
    QElapsedTimer scrollClock;
    scrollClock.start();
    for (int y = 0; y <= bar->maximum(); y += step) {
        frame.start();
        bar->setValue(y);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        canvas->viewport()->repaint();
        frames.append(frame.nsecsElapsed() / 1e6);
        if (canvas->paintedTiles() < canvas->visibleTiles())
            ++placeholderFrames;
        // A display's frame: what arrives meanwhile is handled before the next one.
        while (frame.elapsed() < pace)
            QCoreApplication::processEvents(
                QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, pace - int(frame.elapsed()));
    }
    const double scrollMs = scrollClock.nsecsElapsed() / 1e6;
    // The last screen's thumbnails arrive.
    QElapsedTimer settleClock;
    settleClock.start();
    waitFor(
        [&] {
            canvas->viewport()->repaint();
            return canvas->paintedTiles() == canvas->visibleTiles();
        },
        60000);
    const double lastScreenMs = settleClock.nsecsElapsed() / 1e6;

    const qint64 peak = statusKiB("VmHWM:");
    QTextStream out(stdout);
    out << "shots on the day: " << listedShots << " in " << groups << " hour groups, " << visible
        << " tiles on the first screen (" << nav.width() << "x" << nav.height() << ")\n";
    out << "list fetched and grouped: " << QString::number(listMs, 'f', 1) << " ms\n";
    out << "first gallery painted with every visible thumbnail: " << QString::number(firstMs, 'f', 1) << " ms\n";
    out << "scroll of the whole day: " << frames.size() << " frames of " << step << " px"
        << (pace ? QStringLiteral(" paced at %1 ms").arg(pace) : QStringLiteral(" back to back")) << ", "
        << QString::number(scrollMs, 'f', 0) << " ms in all\n";
    out << "frame times: median " << QString::number(percentile(frames, 0.5), 'f', 2) << " ms, p95 "
        << QString::number(percentile(frames, 0.95), 'f', 2) << " ms, p99 "
        << QString::number(percentile(frames, 0.99), 'f', 2) << " ms, max "
        << QString::number(percentile(frames, 1.0), 'f', 2)
        << " ms; frames over 16 ms: " << std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; })
        << "\n";
    out << "frames with placeholders still showing: " << placeholderFrames << "; last screen complete after "
        << QString::number(lastScreenMs, 'f', 0) << " ms\n";
    out << "memory: RSS before the tab " << rssBefore / 1024 << " MiB, peak " << peak / 1024 << " MiB\n";
    out.flush();

    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
