// Status fan-out: what one live "status" message costs the family store, next
// to the cost of only parsing the same text, and how many change
// notifications (raw, and after a view's once-per-turn coalescing) it causes.
//
// 20 devices with 300 installed apps each; 2,000 messages, every second one
// leaving the app list out behind the signature the store already holds.
#include "net/api.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "policy.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace hvt;

namespace {

constexpr int deviceCount = 20;
constexpr int appsPerDevice = 300;
constexpr int messageCount = 2000;

Json installedApps(int device)
{
    Json apps = Json::array();
    for (int k = 0; k < appsPerDevice; ++k)
        apps.push_back(Json { { "id", QStringLiteral("com.vendor%1.app%2").arg(device).arg(k).toStdString() },
            { "name", QStringLiteral("Application number %1").arg(k).toStdString() },
            { "process", QStringLiteral("app%1.exe").arg(k).toStdString() } });
    return apps;
}

Json status(int device, int n, bool withList)
{
    Json st {
        { "lastSeen", "2026-01-01T09:00:00.000Z" },
        { "connected", true },
        { "agentVersion", "3.4.2" },
        { "todayMin", 40 + n % 50 },
        { "remainingMin", 80 - n % 50 },
        { "todayTopApps", Json { { "roblox", 20 }, { "chrome.exe", 12 } } },
        { "runningApps",
            Json::array({ Json { { "id", "roblox" }, { "name", "Roblox" }, { "process", "RobloxPlayerBeta.exe" } },
                Json { { "id", "chrome.exe" }, { "name", "Google Chrome" }, { "process", "chrome.exe" } } }) },
        { "features", Json::array({ "remote", "screenshots", "chat", "call" }) },
        { "installedSig", QStringLiteral("sig-%1").arg(device).toStdString() },
    };
    if (withList)
        st["installedApps"] = installedApps(device);
    return st;
}

QString text(const Json &message)
{
    return QString::fromUtf8(json::dump(message));
}

QList<QString> statusMessages()
{
    QList<QString> out;
    for (int n = 0; n < messageCount; ++n) {
        const int device = n % deviceCount;
        out.append(text(Json { { "t", "status" }, { "deviceId", QStringLiteral("dev-%1").arg(device).toStdString() },
            { "status", status(device, n, (n / deviceCount) % 2 == 0) } }));
    }
    return out;
}

const QList<QString> &messages()
{
    static const QList<QString> all = statusMessages();
    return all;
}

struct Fixture {
    Fixture()
        : api(QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return tokenTask(); })
        , store(api)
        , coalescer(&store)
    {
        QObject::connect(&store, &FamilyStore::changed, [this] { ++notifications; });
        QObject::connect(&coalescer, &ChangeCoalescer::refresh, [this] { ++refreshes; });
        for (int d = 0; d < deviceCount; ++d) {
            const Json device { { "id", QStringLiteral("dev-%1").arg(d).toStdString() }, { "name", "Laptop" },
                { "childName", "An" }, { "platform", "windows" }, { "policy", Policy {}.toJson() },
                { "status", status(d, 0, true) } };
            store.onLive(text(Json { { "t", "device" }, { "device", device } }));
        }
    }
    static QCoro::Task<std::optional<QString>> tokenTask() { co_return std::nullopt; }

    Api api;
    FamilyStore store;
    ChangeCoalescer coalescer;
    long notifications = 0;
    long refreshes = 0;
};

// Seconds per message, shown beside the time per batch.
void perMessage(benchmark::State &state, qsizetype messagesPerIteration)
{
    state.SetItemsProcessed(state.iterations() * messagesPerIteration);
    state.counters["per_msg"] = benchmark::Counter(
        double(messagesPerIteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void parseOnly(benchmark::State &state)
{
    const auto &all = messages();
    for (auto _ : state)
        for (const QString &m : all)
            benchmark::DoNotOptimize(json::parse(m.toUtf8()));
    perMessage(state, all.size());
}

// The same texts through the JSON library without the depth guard's callback,
// to show what that guard costs.
void parseWithoutDepthGuard(benchmark::State &state)
{
    const auto &all = messages();
    for (auto _ : state)
        for (const QString &m : all) {
            const QByteArray utf8 = m.toUtf8();
            benchmark::DoNotOptimize(Json::parse(utf8.constData(), utf8.constData() + utf8.size()));
        }
    perMessage(state, all.size());
}

void parseOnlyHalf(benchmark::State &state, bool withList)
{
    QList<QString> half;
    for (int n = 0; n < messageCount; ++n)
        if (((n / deviceCount) % 2 == 0) == withList)
            half.append(messages()[n]);
    for (auto _ : state)
        for (const QString &m : half)
            benchmark::DoNotOptimize(json::parse(m.toUtf8()));
    perMessage(state, half.size());
}

void applyToStore(benchmark::State &state)
{
    Fixture f;
    const auto &all = messages();
    f.notifications = 0;
    long batches = 0;
    for (auto _ : state) {
        for (const QString &m : all)
            f.store.onLive(m);
        // One loop turn per batch of 2,000: the view redraws once.
        QCoreApplication::processEvents();
        ++batches;
    }
    perMessage(state, all.size());
    state.counters["notifications_per_msg"] = double(f.notifications) / double(batches * all.size());
    state.counters["refreshes_per_batch"] = double(f.refreshes) / double(batches);
}

void applyHalf(benchmark::State &state, bool withList)
{
    Fixture f;
    QList<QString> half;
    for (int n = 0; n < messageCount; ++n)
        if (((n / deviceCount) % 2 == 0) == withList)
            half.append(messages()[n]);
    for (auto _ : state)
        for (const QString &m : half)
            f.store.onLive(m);
    perMessage(state, half.size());
}

} // namespace

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(applyToStore)->Unit(benchmark::kMillisecond);
BENCHMARK(parseWithoutDepthGuard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseOnlyHalf, with_list, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(applyHalf, with_list, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseOnlyHalf, signature_only, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(applyHalf, signature_only, false)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
