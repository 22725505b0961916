// The app while the service sends what it never should: how long the UI
// thread is held at most, and the process's peak memory, for each hostile
// input. The stand-in runs in a process of its own (its memory is not the
// app's); the app is the session's store with the home screen and the
// window's banner, offscreen, at 1100 x 800.
//
// A 5 ms timer measures the UI thread: its longest gap, less the 5 ms, is
// the longest stretch the thread was busy. Peak memory is the process's
// VmHWM, reset before each case (/proc/self/clear_refs); "after" is its
// VmRSS when the case has settled. Goal: at most 100 ms busy and 300 MB,
// whatever the service sends, and memory back under 150 MB once a burst of
// large messages has passed.
//
//   bench_hostile_service [--cases a,b,...] [--repeat n] [--list]
//
// --repeat runs each case n times in a row and sums them up: the busy
// stretches' median, 95th percentile and maximum, the highest peak.
// The cases, each against the stand-in's demo family:
//   devices        a family document of 100,005 whole device records (~250 MB)
//   devices-short  a family document of 100,005 short device records (~10 MB)
//   name-doc       a family document whose first device has a 10 MB name
//   apps-doc       a family document whose first device lists 300,000 installed apps
//   name-live      a live "device" message with a 10 MB name
//   chat-live      a live "chat" message of 10 MB
//   apps-live      a live "status" message with 300,000 installed apps
//   apps-3.9mb-live    a live "status" message of 3.9 MB within every limit (19,000 apps, long names)
//   device-3.9mb-live  a live "device" message of 3.9 MB within every limit (its status lists those apps)
//   group-3.9mb-live   a live "gchat" message of 3.9 MB within every limit (3,900 texts of 1,000 characters)
//   apps-3.9mb-burst   40 of the apps-3.9mb-live messages at once; memory as the last is applied and 5 s later
//                      (those a newer one overtook while they waited are dropped unread)
//   app-filter-open    "Games and apps" opened and closed for the device those 19,000 apps came for
//   error-text     "Lock now" answered 500 with a 10 MB error text
//   name-limit     a live "device" message with a name just under the text limit (shown)
//   apps-limit     a live "status" message with just under the list limit of apps (taken)
//   reload         the demo family loaded again, for comparison
//   idle           nothing, for comparison

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_pages.h"
#include "home/home.h"
#include "kit/animation.h"
#include "kit/error_boundary.h"
#include "kit/navigator.h"
#include "kit/window_banner.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/family_store.h"
#include "rules/app_filter_screen.h"
#include "session/connection_banner.h"
#include "updates/app_updates.h"

#include "account.h"
#include "control.h"
#include "fake_service.h"
#include "family.h"
#include "service_limits.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using namespace hvt;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

constexpr qsizetype tenMegabytes = 10 * 1024 * 1024;

// ---- the service's side: its own process, steered over stdin ----------------

Json demoDocument(fake::FakeService &service)
{
    return service.family().familyDocument();
}

QByteArray familyBody(fake::FakeService &service, const QString &which)
{
    Json document = demoDocument(service);
    Json &devices = document["devices"];
    if (which == QLatin1String("devices") || which == QLatin1String("devices-short")) {
        const Json demo = devices;
        Json many = Json::array();
        for (int i = 0; i < 100'005; ++i) {
            Json entry = which == QLatin1String("devices")
                ? demo[size_t(i) % demo.size()]
                : Json { { "name", "Device" }, { "childName", "An" }, { "platform", "windows" },
                      { "policy", Json::object() }, { "status", Json::object() } };
            entry["id"] = "bench-" + std::to_string(i);
            many.push_back(std::move(entry));
        }
        devices = std::move(many);
    } else if (which == QLatin1String("name-doc")) {
        devices[0]["name"] = std::string(size_t(tenMegabytes), 'n');
    } else if (which == QLatin1String("apps-doc")) {
        Json apps = Json::array();
        for (int i = 0; i < 300'000; ++i)
            apps.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", "App " + std::to_string(i) } });
        devices[0]["status"]["installedApps"] = std::move(apps);
    }
    return json::dump(document);
}

QString liveText(fake::FakeService &service, const QString &which)
{
    const Json document = demoDocument(service);
    Json device = document["devices"][0];
    const std::string id = device["id"].get<std::string>();
    const auto apps = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", "App " + std::to_string(i) } });
        return list;
    };
    Json message;
    if (which == QLatin1String("name-live") || which == QLatin1String("name-limit")) {
        const qsizetype length = which == QLatin1String("name-live") ? tenMegabytes : limits::textBytes - 16;
        device["name"] = std::string(size_t(length), 'n');
        message = Json { { "t", "device" }, { "device", device } };
    } else if (which == QLatin1String("chat-live")) {
        message = Json { { "t", "chat" },
            { "message",
                Json { { "id", 999'999 }, { "deviceId", id }, { "from", "child" },
                    { "text", std::string(size_t(tenMegabytes), 'c') } } } };
    } else if (which == QLatin1String("apps-3.9mb-live") || which == QLatin1String("device-3.9mb-live")) {
        Json list = Json::array();
        const std::string name(165, 'n');
        for (int i = 0; i < 19'000; ++i)
            list.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", name }, { "process", "p.exe" } });
        Json status = device["status"];
        status["installedApps"] = std::move(list);
        status.erase("installedSig");
        if (which == QLatin1String("device-3.9mb-live")) {
            device["status"] = std::move(status);
            message = Json { { "t", "device" }, { "device", device } };
        } else {
            message = Json { { "t", "status" }, { "deviceId", id }, { "status", std::move(status) } };
        }
    } else if (which == QLatin1String("group-3.9mb-live")) {
        Json texts = Json::array();
        for (int i = 0; i < 3'900; ++i)
            texts.push_back(std::string(1000, 'g'));
        message = Json { { "t", "gchat" }, { "op", "note" }, { "texts", std::move(texts) } };
    } else if (which == QLatin1String("apps-live") || which == QLatin1String("apps-limit")) {
        Json status = device["status"];
        status["installedApps"] = apps(which == QLatin1String("apps-live") ? 300'000 : int(limits::listEntries) - 1);
        status.erase("installedSig");
        message = Json { { "t", "status" }, { "deviceId", id }, { "status", std::move(status) } };
    } else if (which == QLatin1String("second-status")) {
        // Sent after a burst: applied in its turn, once the burst has been.
        const Json second = document["devices"][1];
        message = Json { { "t", "status" }, { "deviceId", second["id"] },
            { "status", second.value("status", Json::object()) } };
    }
    return QString::fromUtf8(json::dump(message));
}

int serve()
{
    fake::FakeService::Options options;
    options.simulate = false; // only what the benchmark sends
    fake::FakeService service(options);
    if (!service.listen())
        qFatal("the stand-in service cannot listen");
    QTextStream say(stdout);
    say << "listening " << service.baseUrl().toString() << Qt::endl;

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        qFatal("no stdin");
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString what = line.section(QLatin1Char(' '), 1);
        if (line.isEmpty() || verb == QLatin1String("quit")) {
            QCoreApplication::quit();
            return;
        }
        fake::Control &control = service.control();
        if (verb == QLatin1String("reset")) {
            control.clearAnswers();
        } else if (verb == QLatin1String("family")) {
            control.answer(QStringLiteral("/v1/family"), 200, familyBody(service, what), "GET");
        } else if (verb == QLatin1String("live")) {
            control.pushLiveText(liveText(service, what));
        } else if (verb == QLatin1String("burst")) {
            const QString text = liveText(service, what.section(QLatin1Char(' '), 0, 0));
            for (int i = what.section(QLatin1Char(' '), 1).toInt(); i > 0; --i)
                control.pushLiveText(text);
        } else if (verb == QLatin1String("refuse-save")) {
            const QByteArray error = "{\"error\":\"" + QByteArray(tenMegabytes, 'e') + "\"}";
            control.answer(QStringLiteral("/v1/devices/%1/policy").arg(what), 500, error, "PUT");
        }
        say << "ready" << Qt::endl;
    });
    return QCoreApplication::exec();
}

// ---- the app's side ------------------------------------------------------------

// The UI thread's own processor time: on a machine other programs keep busy,
// a stretch lasts longer than the work done in it.
qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The longest gap between the ticks of a 5 ms timer, less the 5 ms, and the
// processor time the UI thread spent in it.
class Watchdog {
public:
    Watchdog()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (now - m_last - 5'000'000 > m_longest) {
                m_longest = now - m_last - 5'000'000;
                m_longestCpu = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_longest = 0;
        m_longestCpu = 0;
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return double(m_longestCpu) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
};

// The process's peak resident memory, and its reset to the present.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double memoryMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double peakMemoryMb()
{
    return memoryMb("VmHWM");
}

double residentMb()
{
    return memoryMb("VmRSS");
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The stand-in as a process, steered one line at a time.
class ServiceProcess {
public:
    ServiceProcess()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve") });
        if (!waitUntil([this] { return readLine().startsWith("listening "); }, 30'000))
            qFatal("the stand-in did not start");
        m_baseUrl = QUrl(QString::fromUtf8(m_last.mid(10)));
    }
    ~ServiceProcess()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    // Sends a command and waits until the stand-in has carried it out.
    void command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        if (!waitUntil([this] { return readLine() == "ready"; }, 300'000))
            qFatal("the stand-in did not carry out: %s", qPrintable(line));
    }
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QByteArray readLine()
    {
        if (!m_process.canReadLine())
            return {};
        m_last = m_process.readLine().trimmed();
        return m_last;
    }

    QProcess m_process;
    QByteArray m_last;
    QUrl m_baseUrl;
};

QCoro::Task<std::optional<QString>> demoToken()
{
    co_return QString::fromLatin1(fake::FakeService::demoToken);
}

QCoro::Task<void> loadInto(FamilyStore &store, bool &done)
{
    co_await store.load();
    done = true;
}

// What the log said about the last live message dropped.
QString &droppedNote()
{
    static QString note;
    return note;
}

QtMessageHandler previousHandler = nullptr;

void keepNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (message.startsWith(QLatin1String("a live message was dropped")))
        droppedNote() = message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The home screen's overview: the dashboard, without pages of other features.
HomePages hostileBenchPages()
{
    static const std::unique_ptr<DashboardPages> dashboard = makeDashboardPages({});
    return { .dashboard = dashboard.get() };
}

struct Session {
    explicit Session(const QUrl &baseUrl)
        : api(baseUrl, [] { return demoToken(); })
        , store(api)
    {
        AppUpdates::instance().setManifestUrl(
            QUrl(baseUrl.toString() + QString::fromLatin1(fake::AccountArea::manifestPath)));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        banner = new WindowBanner;
        setAppBanner(banner);
        column->addWidget(banner);
        column->addWidget(&nav, 1);
        follower = std::make_unique<ConnectionBanner>(store, banner);
        load();
        if (store.devices().isEmpty())
            qFatal("the family did not load");
        home = new HomeScreen(store, hostileBenchPages());
        nav.setRootPage(home);
        window.resize(1100, 800);
        window.show();
        if (!waitUntil([this] { return home->body() == HomeScreen::Body::devices; }, 10'000))
            qFatal("the home screen shows no devices");
        if (!waitUntil([this] { return liveReady(); }, 10'000))
            qFatal("the live channel did not come up");
        settle(300);
    }
    void load()
    {
        bool loaded = false;
        loadInto(store, loaded);
        if (!waitUntil([&] { return loaded; }, 120'000))
            qFatal("the family load did not end");
    }
    bool liveReady() const
    {
        return store.live().socket() && store.live().socket()->readiness() == LiveSocket::Readiness::ready;
    }

    Api api;
    FamilyStore store;
    QWidget window;
    WindowBanner *banner = nullptr;
    Navigator nav;
    HomeScreen *home = nullptr;
    std::unique_ptr<ConnectionBanner> follower;
};

struct Figures {
    double busyMs = 0;
    double busyCpuMs = 0; // the UI thread's own time in that stretch
    double peakMb = 0;
    double afterMb = 0;
    QString outcome;
};

constexpr int burstMessages = 40;

// Status reports of one device applied by the store, from now on.
class StatusCount {
public:
    StatusCount(FamilyStore &store, const QString &deviceId)
    {
        m_connection = QObject::connect(&store, &FamilyStore::updated, [this, deviceId](const StoreChange &change) {
            if (change.deviceId == deviceId && (change.areas & ChangeArea::status))
                ++m_count;
        });
    }
    ~StatusCount() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

QString mb(double value)
{
    return QString::number(value, 'f', 0) + QStringLiteral(" MB");
}

// Other programs on the machine lengthen the busy stretches measured here.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QStringLiteral("?");
}

QString sentenceOf(std::exception_ptr failure)
{
    return failure ? failureSentence(failure) : QStringLiteral("(no failure)");
}

Figures runCase(const QString &name, Session &s, ServiceProcess &service, Watchdog &watchdog)
{
    Figures f;
    const bool document = name == QLatin1String("devices") || name == QLatin1String("devices-short")
        || name.endsWith(QLatin1String("-doc")) || name == QLatin1String("reload");
    const bool live = name.endsWith(QLatin1String("-live")) || name.endsWith(QLatin1String("-limit"));
    droppedNote().clear();
    const QString firstId = s.store.devices().first().id;
    const QString nameBefore = s.store.devices().first().name;

    if (document)
        service.command(QStringLiteral("family ") + name);
    if (name == QLatin1String("error-text"))
        service.command(QStringLiteral("refuse-save ") + firstId);
    if (name == QLatin1String("app-filter-open")) {
        StatusCount applied(s.store, firstId);
        service.command(QStringLiteral("live apps-3.9mb-live"));
        if (!waitUntil([&] { return applied.count() > 0; }, 60'000))
            qFatal("the status with 19,000 apps was not applied");
    }
    settle(200);
    resetPeakMemory();
    watchdog.reset();

    if (document) {
        s.load();
        settle(1500);
        f.outcome = QStringLiteral("load: \"%1\"; banner: \"%2\"; devices: %3")
                        .arg(sentenceOf(s.store.loadFailure()), s.banner->isVisible() ? s.banner->text() : QString())
                        .arg(s.store.devices().size());
    } else if (live) {
        const quint64 socket = s.store.live().socket() ? s.store.live().socket()->serial() : 0;
        service.command(QStringLiteral("live ") + name);
        settle(3000);
        const bool replaced = !s.store.live().socket() || s.store.live().socket()->serial() != socket;
        if (!droppedNote().isEmpty())
            f.outcome = QStringLiteral("dropped by the store (%1)").arg(droppedNote().section(QStringLiteral(": "), 1));
        else if (replaced)
            f.outcome = QStringLiteral("refused by the socket from the frame's head; the socket closed, the app shows "
                                       "offline (\"%1\") and reconnects")
                            .arg(s.banner->isVisible() ? s.banner->text() : QString());
        else if (name.startsWith(QLatin1String("group")))
            f.outcome = QStringLiteral("taken: handed to the group store");
        else if (name == QLatin1String("name-limit"))
            f.outcome = QStringLiteral("taken: a name of %1 characters shown")
                            .arg(s.store.devices().isEmpty() ? 0 : s.store.devices().first().name.size());
        else
            f.outcome
                = QStringLiteral("taken: %1 installed apps")
                      .arg(s.store.devices().isEmpty() ? 0 : s.store.devices().first().status.installedApps.size());
    } else if (name == QLatin1String("apps-3.9mb-burst")) {
        // A report that a newer one of the same device overtakes while it
        // waits is dropped unread: the burst is over when the status of
        // another device sent after it has been applied.
        StatusCount applied(s.store, firstId);
        StatusCount after(s.store, s.store.devices().at(1).id);
        service.command(QStringLiteral("burst apps-3.9mb-live %1").arg(burstMessages));
        service.command(QStringLiteral("live second-status"));
        if (!waitUntil([&] { return after.count() > 0; }, 300'000))
            qFatal("the status sent after the burst was not applied");
        const double last = residentMb();
        settle(5000);
        f.outcome = QStringLiteral("%1 of %2 applied, the others overtaken unread; %3 as the last was applied, %4 "
                                   "five seconds later; %5 installed apps")
                        .arg(applied.count())
                        .arg(burstMessages)
                        .arg(mb(last), mb(residentMb()))
                        .arg(s.store.devices().first().status.installedApps.size());
    } else if (name == QLatin1String("app-filter-open")) {
        const Device device = *s.store.device(firstId);
        auto *screen = new AppFilterScreen(s.store, device);
        s.nav.pushPage(screen);
        settle(1500);
        const int rows = screen->rowNames().size();
        const double opening = watchdog.longestMs();
        const double openingCpu = watchdog.longestCpuMs();
        watchdog.reset();
        s.nav.pop();
        settle(1500);
        f.outcome = QStringLiteral("%1 rows for %2 installed apps; opened: %3 ms busy at most, closed: %4 ms")
                        .arg(rows)
                        .arg(device.status.installedApps.size())
                        .arg(QString::number(opening, 'f', 1), QString::number(watchdog.longestMs(), 'f', 1));
        f.busyMs = std::max(opening, watchdog.longestMs());
        f.busyCpuMs = opening > watchdog.longestMs() ? openingCpu : watchdog.longestCpuMs();
    } else if (name == QLatin1String("error-text")) {
        const Device device = s.store.devices().first();
        const Policy locked = device.policy.copyWith([](Policy &p) { p.lockedNow = !p.lockedNow; });
        bool done = false;
        QString shown;
        ActionReport report = saveReport();
        report.show = [&](const QString &text) { shown = text; };
        [](Session &s, Device device, Policy locked, ActionReport report, bool &done) -> QCoro::Task<void> {
            co_await runAction(s.home, s.store.policyOps().savePolicy(device, locked), report);
            done = true;
        }(s, device, locked, report, done);
        waitUntil([&] { return done; }, 120'000);
        settle(1000);
        f.outcome
            = QStringLiteral("refused; shown: \"%1\"; the rules shown are the server's: %2")
                  .arg(shown,
                      s.store.devices().first().policy == device.policy ? QStringLiteral("yes") : QStringLiteral("no"));
    } else {
        settle(2000);
        f.outcome = QStringLiteral("-");
    }
    if (watchdog.longestMs() > f.busyMs) {
        f.busyMs = watchdog.longestMs();
        f.busyCpuMs = watchdog.longestCpuMs();
    }
    f.peakMb = peakMemoryMb();
    f.afterMb = residentMb();

    // Back to the demo family for the next case.
    service.command(QStringLiteral("reset"));
    s.load();
    if (name == QLatin1String("name-limit") && s.store.devices().first().name == nameBefore)
        f.outcome += QStringLiteral(" (and read again from the service)");
    // A reconnect still waiting would replace the socket in the next case.
    if (!waitUntil([&] { return s.liveReady() && !s.store.live().reconnectPending(); }, 60'000))
        out() << "(the live channel did not come back after " << name << ")" << Qt::endl;
    settle(500);
    return f;
}

const QStringList allCases { QStringLiteral("idle"), QStringLiteral("reload"), QStringLiteral("devices"),
    QStringLiteral("devices-short"), QStringLiteral("name-doc"), QStringLiteral("apps-doc"),
    QStringLiteral("name-live"), QStringLiteral("chat-live"), QStringLiteral("apps-live"), QStringLiteral("error-text"),
    QStringLiteral("name-limit"), QStringLiteral("apps-limit"), QStringLiteral("apps-3.9mb-live"),
    QStringLiteral("device-3.9mb-live"), QStringLiteral("group-3.9mb-live"), QStringLiteral("apps-3.9mb-burst"),
    QStringLiteral("app-filter-open") };

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

} // namespace

int main(int argc, char *argv[])
{
    const bool serving = argc > 1 && QByteArray(argv[1]) == "--serve";
    if (serving) {
        QCoreApplication app(argc, argv);
        return serve();
    }
    previousHandler = qInstallMessageHandler(keepNotes);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and caches the screens write go to a folder of this run.
    QTemporaryDir home;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_hostile_service"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The UI thread and memory under hostile input from the service."));
    parser.addHelpOption();
    const QCommandLineOption cases(
        QStringLiteral("cases"), QStringLiteral("The cases to run, separated by commas."), QStringLiteral("list"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Lists the cases."));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QStringLiteral("How often each case runs."),
        QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({ cases, list, repeat });
    parser.process(app);
    if (parser.isSet(list)) {
        out() << allCases.join(QLatin1Char('\n')) << Qt::endl;
        return 0;
    }
    const QStringList chosen
        = parser.isSet(cases) ? parser.value(cases).split(QLatin1Char(','), Qt::SkipEmptyParts) : allCases;
    for (const QString &c : chosen)
        if (!allCases.contains(c))
            qFatal("no case %s (--list lists them)", qPrintable(c));

    l10n::setCurrentLanguage(QStringLiteral("en"));
    setAnimationsEnabled(false);
    ServiceProcess service;
    Session session(service.baseUrl());
    Watchdog watchdog;
    settle(500);

    const int runs = std::max(1, parser.value(repeat).toInt());
    out() << "load average at the start: " << loadAverage() << Qt::endl;
    out() << "case              | UI thread busy at most (its own time) | peak memory | after | outcome" << Qt::endl;
    bool met = true;
    QStringList summaries;
    for (const QString &name : chosen) {
        std::vector<double> busy;
        std::vector<double> busyCpu;
        double peak = 0;
        for (int run = 0; run < runs; ++run) {
            const Figures f = runCase(name, session, service, watchdog);
            busy.push_back(f.busyMs);
            busyCpu.push_back(f.busyCpuMs);
            peak = std::max(peak, f.peakMb);
            met = met && f.busyMs <= 100 && f.peakMb <= 300;
            if (name.endsWith(QLatin1String("-burst")))
                met = met && f.afterMb < 150;
            out() << QStringLiteral("%1 | %2 ms (%3 ms) | %4 MB | %5 MB | %6")
                         .arg(name, -17)
                         .arg(QString::number(f.busyMs, 'f', 1), 19)
                         .arg(QString::number(f.busyCpuMs, 'f', 1), 6)
                         .arg(QString::number(f.peakMb, 'f', 0), 8)
                         .arg(QString::number(f.afterMb, 'f', 0), 3)
                         .arg(f.outcome)
                  << Qt::endl;
        }
        if (runs > 1)
            summaries << QStringLiteral("%1 | %2 runs | busy median %3, p95 %4, max %5 ms | its own time median %6, "
                                        "p95 %7, max %8 ms | peak at most %9 MB")
                             .arg(name, -17)
                             .arg(runs)
                             .arg(QString::number(percentile(busy, 0.5), 'f', 1),
                                 QString::number(percentile(busy, 0.95), 'f', 1),
                                 QString::number(percentile(busy, 1.0), 'f', 1),
                                 QString::number(percentile(busyCpu, 0.5), 'f', 1),
                                 QString::number(percentile(busyCpu, 0.95), 'f', 1),
                                 QString::number(percentile(busyCpu, 1.0), 'f', 1), QString::number(peak, 'f', 0));
    }
    for (const QString &line : summaries)
        out() << line << Qt::endl;
    out() << "load average at the end: " << loadAverage() << Qt::endl;
    out() << "goal: at most 100 ms busy and 300 MB in every case, under 150 MB after a burst: "
          << (met ? "met" : "NOT met") << Qt::endl;
    return 0;
}
