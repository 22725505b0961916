// The home screen under live status reports, on the offscreen platform.
//
// a. Refresh: a family of 10, 100, 500 and 2,000 devices is loaded from the stand-in
//    service and shown on a HomeScreen; then one "status" message at a time
//    goes through FamilyStore::onLive. Timed per message: applying it until the
//    loop is idle again (the store, the screen's coalesced redraw, layout and
//    the paint of what changed), and a full repaint of the window after it
//    (QWidget::grab, which draws every widget).
//    Once for the selected device (its dashboard redraws) and once for another
//    device (only its side-bar row and picker entry). The goal: one status at
//    2,000 devices applies within 1.5 times the time at 10.
// b. Flood: the stand-in, on a thread of its own, sends 100 status reports per
//    second for 30 seconds over its real live channel to a HomeScreen of 500
//    devices showing a dashboard. Meanwhile a 16 ms timer measures how late the
//    UI thread serves it (median, 99th percentile, worst; the goal: a p99
//    under 16 ms), and the number of live widgets (QApplication::allWidgets)
//    is counted at the start, the middle and the end (the goal: flat).
// c. First paint: with the family already loaded, a new HomeScreen is made,
//    shown and painted whole (QWidget::grab) at 10, 500 and 2,000 devices:
//    the median of 3 runs and the widgets it made. The goal: within 1 s at
//    2,000 devices, and no more than linear in the devices.
//
// Talks only to 127.0.0.1. Not a test: run it by hand, e.g.
//   QT_QPA_PLATFORM=offscreen bench_home                   (several minutes)
//   bench_home --quick                                     (about half a minute)
//   bench_home --only flood --flood-seconds 10 --flood-devices 100
//   bench_home --only paint --counts 10,500,2000

// app/widgets.h names QAbstractButton without declaring it (the App target's
// precompiled header hides that); declared here until it does.
#include <QAbstractButton>

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_pages.h"
#include "home/home.h"
#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/live_socket.h"
#include "updates/app_updates.h"

#include "account.h"
#include "fake_service.h"
#include "family.h"
#include "i18n.h"
#include "simulation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace hvt;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Settings {
    QList<int> counts { 10, 100, 500, 2000 };
    int iterations = 200;
    int maxCaseSeconds = 20;
    int floodRate = 100;
    int floodSeconds = 30;
    int floodDevices = 500;
    int width = 1100;
    int height = 800;
    bool refresh = true;
    bool flood = true;
    bool paint = true;
};

// ---- figures ----

struct Summary {
    qsizetype n = 0;
    double median = 0, p90 = 0, p99 = 0, max = 0;
};

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto rank = qsizetype(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[size_t(std::clamp<qsizetype>(rank - 1, 0, qsizetype(sorted.size()) - 1))];
}

Summary summarize(std::vector<double> values)
{
    Summary s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.n = qsizetype(values.size());
    s.median = percentile(values, 50);
    s.p90 = percentile(values, 90);
    s.p99 = percentile(values, 99);
    s.max = values.back();
    return s;
}

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

// ---- the stand-in service on a thread of its own ----

// Its sockets and timers live on their own thread, so its sending costs the
// UI thread nothing, as with a real service.
class ServiceHost {
public:
    explicit ServiceHost(int deviceCount)
    {
        m_thread.setObjectName(QStringLiteral("stand-in"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        call([this, deviceCount] {
            fake::FakeService::Options options;
            options.simulate = false; // only what the benchmark sends
            m_service = new fake::FakeService(options);
            m_service->family().setDeviceCount(deviceCount);
            if (m_service->listen())
                m_baseUrl = m_service->baseUrl();
        });
        if (m_baseUrl.isEmpty())
            qFatal("the stand-in service cannot listen");
    }
    ~ServiceHost()
    {
        call([this] { delete m_service; });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `f` on the service's thread and waits for it.
    void call(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    fake::FakeService &service() { return *m_service; }
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QThread m_thread;
    QObject m_context;
    fake::FakeService *m_service = nullptr;
    QUrl m_baseUrl;
};

// ---- the app side ----

QCoro::Task<std::optional<QString>> demoToken()
{
    co_return QString::fromLatin1(fake::FakeService::demoToken);
}

// Runs the loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

QCoro::Task<void> loadInto(FamilyStore &store, bool &done)
{
    co_await store.load();
    done = true;
}

// The home screen's overview: the dashboard, without pages of other features.
HomePages homeBenchPages()
{
    static const std::unique_ptr<DashboardPages> dashboard = makeDashboardPages({});
    return { .dashboard = dashboard.get() };
}

// A signed-in session's store on the stand-in, and a home screen in a
// navigator the size of a window.

struct Session {
    Session(const QUrl &baseUrl, const Settings &settings)
        : api(baseUrl, [] { return demoToken(); })
        , store(api)
    {
        AppUpdates::instance().setManifestUrl(
            QUrl(baseUrl.toString() + QString::fromLatin1(fake::AccountArea::manifestPath)));
        bool loaded = false;
        loadInto(store, loaded);
        if (!waitUntil([&] { return loaded; }, 30000) || store.devices().isEmpty())
            qFatal("the family did not load");
        store.select(store.devices().first().id);
        home = new HomeScreen(store, homeBenchPages());
        nav.setRootPage(home);
        nav.resize(settings.width, settings.height);
        nav.show();
        if (!waitUntil([this] { return home->body() == HomeScreen::Body::devices; }, 10000))
            qFatal("the home screen shows no devices");
        settle(300);
    }
    bool liveReady() const
    {
        return store.live().socket() && store.live().socket()->readiness() == LiveSocket::Readiness::ready;
    }
    Dashboard *dashboard() const { return qobject_cast<Dashboard *>(home->content()); }

    Api api;
    FamilyStore store;
    Navigator nav;
    HomeScreen *home = nullptr;
};

// The device's own status with its minutes moved by `step` and the app in
// front changed, as a live "status" message. The installed apps stay behind
// their signature, as the service sends them when the list is unchanged.
QString statusMessage(const Device &device, int step)
{
    DeviceStatus st = device.status;
    st.lastSeen = Instant(QDateTime::currentDateTimeUtc());
    st.connected = true;
    st.todayMin = st.todayMin.value_or(30) + (step % 2 == 0 ? 1 : -1);
    if (st.remainingMin)
        st.remainingMin = std::max(0, *st.remainingMin + (step % 2 == 0 ? -1 : 1));
    if (st.runningApps.size() > 1)
        st.runningApps.move(0, st.runningApps.size() - 1);
    Json status = st.toJson();
    if (st.installedSig)
        status.erase("installedApps");
    return QString::fromUtf8(
        json::dump(Json { { "t", "status" }, { "deviceId", json::str(device.id) }, { "status", std::move(status) } }));
}

// ---- a. refresh ----

// Where each grabbed picture's key goes, so the grab is not optimised away.
volatile qint64 grabbedKey = 0;

struct RefreshFigures {
    Summary apply;
    Summary repaint;
    qsizetype widgetsBefore = 0;
    qsizetype widgetsAfter = 0;
};

RefreshFigures timeRefresh(Session &s, const QString &deviceId, const Settings &settings)
{
    RefreshFigures f;
    std::vector<double> apply;
    std::vector<double> repaint;
    QWidget *window = s.nav.window();
    settle(100);
    f.widgetsBefore = QApplication::allWidgets().size();
    QElapsedTimer caseClock;
    caseClock.start();
    for (int i = 0; i < settings.iterations && caseClock.elapsed() < settings.maxCaseSeconds * 1000; ++i) {
        const Device *it = s.store.device(deviceId);
        if (!it)
            qFatal("the device left the store");
        const QString message = statusMessage(*it, i);
        QElapsedTimer t;
        t.start();
        s.store.onLive(message);
        // The store notifies at once; the screen redraws on the next turn of
        // the loop, then lays out and paints what changed.
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
        const qint64 applied = t.nsecsElapsed();
        grabbedKey = window->grab().cacheKey();
        const qint64 painted = t.nsecsElapsed();
        apply.push_back(double(applied) / 1e6);
        repaint.push_back(double(painted - applied) / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    settle(100);
    f.widgetsAfter = QApplication::allWidgets().size();
    f.apply = summarize(std::move(apply));
    f.repaint = summarize(std::move(repaint));
    return f;
}

void printRefreshRow(int devices, const char *which, const RefreshFigures &f)
{
    out() << QStringLiteral("%1 | %2 | %3 | %4 / %5 / %6 | %7 / %8 / %9 | %10 -> %11")
                 .arg(devices, 7)
                 .arg(QString::fromLatin1(which), -8)
                 .arg(f.apply.n, 4)
                 .arg(ms(f.apply.median), ms(f.apply.p90), ms(f.apply.p99))
                 .arg(ms(f.repaint.median), ms(f.repaint.p90), ms(f.repaint.p99))
                 .arg(f.widgetsBefore)
                 .arg(f.widgetsAfter)
          << Qt::endl;
}

void runRefresh(const Settings &settings)
{
    out() << "\n== a. One status change: apply + redraw (ms), then a full repaint (ms) ==\n"
          << "window " << settings.width << "x" << settings.height << ", up to " << settings.iterations
          << " messages per row\n"
          << "devices | device   |    n | apply median / p90 / p99 | repaint median / p90 / p99 | widgets before -> "
             "after"
          << Qt::endl;
    // The median apply time of each device, by family size, for the goal.
    std::map<int, std::pair<double, double>> medians;
    for (int count : settings.counts) {
        ServiceHost host(count);
        QElapsedTimer loading;
        loading.start();
        Session s(host.baseUrl(), settings);
        const qint64 loadMs = loading.elapsed();
        if (s.store.devices().size() != count)
            qFatal("the store holds %d devices, not %d", int(s.store.devices().size()), count);
        const QString selected = s.store.devices().first().id;
        // Another device of the family, far down the side bar.
        const QString other = s.store.devices().last().id;
        const RefreshFigures ofSelected = timeRefresh(s, selected, settings);
        printRefreshRow(count, "selected", ofSelected);
        const RefreshFigures ofOther = timeRefresh(s, other, settings);
        printRefreshRow(count, "other", ofOther);
        medians[count] = { ofSelected.apply.median, ofOther.apply.median };
        out() << QStringLiteral("        (load and first drawing of %1 devices: %2 ms)").arg(count).arg(loadMs)
              << Qt::endl;
    }
    if (medians.size() < 2)
        return;
    const auto &[fewest, few] = *medians.begin();
    const auto &[most, many] = *medians.rbegin();
    const auto verdict = [](const char *which, double ratio) {
        out() << QStringLiteral("goal: %1 device's median apply at the most devices is %2 x the fewest's (at most "
                                "1.5): %3")
                     .arg(QString::fromLatin1(which))
                     .arg(ratio, 0, 'f', 2)
                     .arg(ratio <= 1.5 ? QStringLiteral("met") : QStringLiteral("NOT met"))
              << Qt::endl;
    };
    out() << "(" << most << " devices against " << fewest << ")" << Qt::endl;
    verdict("the selected", few.first > 0 ? many.first / few.first : 0);
    verdict("another", few.second > 0 ? many.second / few.second : 0);
}

// ---- b. flood ----

// How late a 16 ms single-shot timer fires, armed again at each firing.
class LatenessProbe : public QObject {
public:
    LatenessProbe()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double late = double(m_clock.nsecsElapsed() - m_armedAt) / 1e6 - intervalMs;
            if (m_recording)
                m_samples.push_back(late);
            arm();
        });
        m_clock.start();
        arm();
    }
    void record(bool on) { m_recording = on; }
    std::vector<double> take() { return std::exchange(m_samples, {}); }

private:
    static constexpr int intervalMs = 16;
    void arm()
    {
        m_armedAt = m_clock.nsecsElapsed();
        m_timer.start(intervalMs);
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_armedAt = 0;
    bool m_recording = false;
    std::vector<double> m_samples;
};

void printLateness(const char *what, const Summary &s)
{
    out() << QStringLiteral("%1: %2 firings, late by median %3 ms, p99 %4 ms, worst %5 ms")
                 .arg(QString::fromLatin1(what), -26)
                 .arg(s.n)
                 .arg(ms(s.median), ms(s.p99), ms(s.max))
          << Qt::endl;
}

void runFlood(const Settings &settings)
{
    out() << "\n== b. Flood: " << settings.floodRate << " status reports per second for " << settings.floodSeconds
          << " s over the live channel, " << settings.floodDevices << " devices ==" << Qt::endl;
    ServiceHost host(settings.floodDevices);
    Session s(host.baseUrl(), settings);
    if (!waitUntil([&] { return s.liveReady(); }, 10000))
        qFatal("the live channel did not open");
    Dashboard *dashboard = s.dashboard();
    if (!dashboard)
        qFatal("the home screen shows no dashboard");
    const QString shownId = dashboard->device().id;
    int notifications = 0;
    QObject::connect(&s.store, &FamilyStore::changed, [&] { ++notifications; });
    // Reports of the device the dashboard shows, as the store applied them.
    int shownReports = 0;
    std::optional<DeviceStatus> shownStatus;
    const auto shownInStore = [&]() -> const Device * {
        for (const Device &d : s.store.devices())
            if (d.id == shownId)
                return &d;
        return nullptr;
    };
    QObject::connect(&s.store, &FamilyStore::changed, [&] {
        const Device *d = shownInStore();
        if (d && d->status != shownStatus) {
            shownStatus = d->status;
            ++shownReports;
        }
    });

    LatenessProbe probe;
    QEventLoop loop;
    // Idle first, for comparison.
    probe.record(true);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const Summary idle = summarize(probe.take());

    const qsizetype widgetsStart = QApplication::allWidgets().size();
    qsizetype widgetsMiddle = 0;
    QElapsedTimer floodClock;
    bool finished = false;
    int sent = 0;
    qint64 floodMs = 0;
    QObject::connect(
        &host.service().simulation(), &fake::Simulation::floodFinished, &loop,
        [&](int count) {
            sent = count;
            finished = true;
            floodMs = floodClock.elapsed();
            // Let the last reports arrive and be drawn.
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(settings.floodSeconds * 500, &loop, [&] { widgetsMiddle = QApplication::allWidgets().size(); });
    // A safety net: the flood ends on its own well before this.
    QTimer::singleShot((settings.floodSeconds + 60) * 1000, &loop, &QEventLoop::quit);
    probe.record(true);
    floodClock.start();
    host.call([&] { host.service().simulation().startFlood(settings.floodRate, settings.floodSeconds); });
    loop.exec();
    probe.record(false);
    const Summary flood = summarize(probe.take());
    settle(200);
    const qsizetype widgetsEnd = QApplication::allWidgets().size();

    out() << "machine: " << QThread::idealThreadCount() << " logical cores" << Qt::endl;
    out() << "sent " << sent << " reports in " << ms(double(floodMs) / 1000.0) << " s"
          << (finished ? "" : " (the flood did not finish in time)") << "; the store notified " << notifications
          << " times, " << shownReports << " of them for " << shownId << ", the device on the dashboard" << Qt::endl;
    printLateness("16 ms timer, idle", idle);
    printLateness("16 ms timer, during flood", flood);
    out() << "live widgets: start " << widgetsStart << ", middle " << widgetsMiddle << ", end " << widgetsEnd
          << Qt::endl;
    out() << "goal: p99 lateness under 16 ms during the flood: " << (flood.p99 < 16 ? "met" : "NOT met")
          << "; live widgets flat: "
          << (widgetsMiddle == widgetsStart && widgetsEnd == widgetsStart ? "met" : "NOT met") << Qt::endl;
    const Device *last = shownInStore();
    out() << "the dashboard " << (s.dashboard() == dashboard ? "stayed the same widget" : "was replaced")
          << " and shows the last report: "
          << (last && s.dashboard() && s.dashboard()->device().status == last->status ? "yes" : "no") << Qt::endl;
}

// ---- c. first paint ----

void runFirstPaint(const Settings &settings)
{
    out() << "\n== c. First painted home screen, the family loaded: make, show, paint whole (ms) ==\n"
          << "window " << settings.width << "x" << settings.height << "\n"
          << "devices | median / worst of 3 | widgets made" << Qt::endl;
    std::map<int, double> medians;
    for (int count : settings.counts) {
        ServiceHost host(count);
        Api api(host.baseUrl(), [] { return demoToken(); });
        FamilyStore store(api);
        bool loaded = false;
        loadInto(store, loaded);
        if (!waitUntil([&] { return loaded; }, 60000) || store.devices().size() != count)
            qFatal("the family of %d devices did not load", count);
        store.select(store.devices().first().id);
        std::vector<double> runs;
        qsizetype made = 0;
        for (int run = 0; run < 3; ++run) {
            const qsizetype before = QApplication::allWidgets().size();
            QElapsedTimer t;
            t.start();
            {
                Navigator nav;
                nav.resize(settings.width, settings.height);
                auto *home = new HomeScreen(store, homeBenchPages());
                nav.setRootPage(home);
                nav.show();
                if (!waitUntil([home] { return home->body() == HomeScreen::Body::devices; }, 60000))
                    qFatal("the home screen shows no devices");
                grabbedKey = nav.grab().cacheKey();
                runs.push_back(double(t.nsecsElapsed()) / 1e6);
                made = QApplication::allWidgets().size() - before;
            }
            settle(200);
        }
        const Summary summary = summarize(runs);
        medians[count] = summary.median;
        out() << QStringLiteral("%1 | %2 / %3 | %4").arg(count, 7).arg(ms(summary.median), ms(summary.max)).arg(made)
              << Qt::endl;
    }
    if (medians.size() < 2)
        return;
    const auto &[fewest, few] = *medians.begin();
    const auto &[most, many] = *medians.rbegin();
    out() << QStringLiteral("goal: within 1000 ms at %1 devices: %2; cost per device from %3 to %4 devices grows "
                            "%5 x for %6 x the devices (linear or better: %7)")
                 .arg(most)
                 .arg(many <= 1000 ? QStringLiteral("met") : QStringLiteral("NOT met"))
                 .arg(fewest)
                 .arg(most)
                 .arg(few > 0 ? many / few : 0, 0, 'f', 2)
                 .arg(double(most) / fewest, 0, 'f', 0)
                 .arg(few > 0 && many / few <= double(most) / fewest ? QStringLiteral("yes") : QStringLiteral("no"))
          << Qt::endl;
}

QList<int> parseCounts(const QString &text)
{
    QList<int> counts;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1)
            qFatal("--counts takes whole numbers of at least 1, separated by commas");
        counts.append(n);
    }
    return counts;
}

} // namespace

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says at every new window that it cannot pass size hints on.
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

int main(int argc, char *argv[])
{
    previousHandler = qInstallMessageHandler(quietPlatform);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and caches the screens write go to a folder of this run.
    QTemporaryDir home;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8()); // user-only, as it must be

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_home"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Home screen refresh and live-flood benchmark."));
    parser.addHelpOption();
    const QCommandLineOption quick(
        QStringLiteral("quick"), QStringLiteral("A short run: a 5 s flood, 30 messages per row."));
    const QCommandLineOption only(
        QStringLiteral("only"), QStringLiteral("Run one part: refresh, flood or paint."), QStringLiteral("part"));
    const QCommandLineOption counts(QStringLiteral("counts"),
        QStringLiteral("Device counts of the refresh and paint parts (default 10,100,500,2000)."),
        QStringLiteral("list"));
    const QCommandLineOption iterations(
        QStringLiteral("iterations"), QStringLiteral("Messages per refresh row (default 200)."), QStringLiteral("n"));
    const QCommandLineOption floodSeconds(
        QStringLiteral("flood-seconds"), QStringLiteral("Length of the flood (default 30)."), QStringLiteral("s"));
    const QCommandLineOption floodRate(
        QStringLiteral("flood-rate"), QStringLiteral("Status reports per second (default 100)."), QStringLiteral("n"));
    const QCommandLineOption floodDevices(QStringLiteral("flood-devices"),
        QStringLiteral("Devices of the flooded family (default 500)."), QStringLiteral("n"));
    const QCommandLineOption narrow(QStringLiteral("narrow"), QStringLiteral("A 400 wide window instead of 1100."));
    parser.addOptions({ quick, only, counts, iterations, floodSeconds, floodRate, floodDevices, narrow });
    parser.process(app);

    const auto number = [&](const QCommandLineOption &option, int lowest) {
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < lowest)
            qFatal("--%s takes a whole number of at least %d", qPrintable(option.names().first()), lowest);
        return n;
    };
    Settings settings;
    if (parser.isSet(quick)) {
        settings.iterations = 30;
        settings.floodSeconds = 5;
    }
    if (parser.isSet(only)) {
        const QString part = parser.value(only);
        if (part != QLatin1String("refresh") && part != QLatin1String("flood") && part != QLatin1String("paint"))
            qFatal("--only takes refresh, flood or paint");
        settings.refresh = part == QLatin1String("refresh");
        settings.flood = part == QLatin1String("flood");
        settings.paint = part == QLatin1String("paint");
    }
    if (parser.isSet(counts))
        settings.counts = parseCounts(parser.value(counts));
    if (parser.isSet(iterations))
        settings.iterations = number(iterations, 1);
    if (parser.isSet(floodSeconds))
        settings.floodSeconds = number(floodSeconds, 1);
    if (parser.isSet(floodRate))
        settings.floodRate = number(floodRate, 1);
    if (parser.isSet(floodDevices))
        settings.floodDevices = number(floodDevices, 1);
    if (parser.isSet(narrow))
        settings.width = 400;

    setAnimationsEnabled(false);
    registerBrandFonts();
    ThemeController::instance().setBrightness(Brightness::light);
    l10n::setCurrentLanguage(QStringLiteral("en"));
    setCoreLanguage(QStringLiteral("en"));

    out() << "bench_home on " << QThread::idealThreadCount() << " logical cores, platform "
          << QGuiApplication::platformName() << Qt::endl;
    if (settings.refresh)
        runRefresh(settings);
    if (settings.flood)
        runFlood(settings);
    if (settings.paint)
        runFirstPaint(settings);
    return 0;
}
