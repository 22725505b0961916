// Call set-up with the stand-in's child: twenty video calls one after the
// other, each timed from start() to the peer connection connected and to the
// child's first frame shown; median and 95th percentile. Everything runs on
// 127.0.0.1 with test patterns (no camera or microphone needed).

#include "test_call_live.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hvt;
using namespace hvt::testing;

namespace {

double callSetupPercentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const auto lower = size_t(rank);
    const auto upper = std::min(lower + 1, values.size() - 1);
    return values[lower] + (values[upper] - values[lower]) * (rank - double(lower));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    LiveCall live;
    std::vector<double> connected;
    std::vector<double> firstFrame;
    for (int i = 0; i < calls; ++i) {
        call::CallController c(rtc::SessionContext::of(*live.store), live.device, std::nullopt, false, true);
        QElapsedTimer timer;
        timer.start();
        std::optional<double> connectedMs;
        std::optional<double> frameMs;
        QObject::connect(&c, &call::CallController::changed, &c, [&] {
            if (!connectedMs && c.phase() == call::CallPhase::connected)
                connectedMs = double(timer.nsecsElapsed()) / 1e6;
            if (!frameMs && c.remoteShown())
                frameMs = double(timer.nsecsElapsed()) / 1e6;
        });
        c.start();
        if (!waitUntil([&] { return connectedMs && frameMs; }, 30000)) {
            std::fprintf(stderr, "call %d did not connect\n", i + 1);
            return 1;
        }
        connected.push_back(*connectedMs);
        firstFrame.push_back(*frameMs);
        run(c.end());
        waitUntil([&] { return live.service->relay().sessionCount() == 0; }, 5000);
    }
    std::printf("call set-up over %d calls (ms)   median     p95\n", calls);
    std::printf("  start -> connected           %7.1f %7.1f\n", callSetupPercentile(connected, 0.5),
        callSetupPercentile(connected, 0.95));
    std::printf("  start -> first remote frame  %7.1f %7.1f\n", callSetupPercentile(firstFrame, 0.5),
        callSetupPercentile(firstFrame, 0.95));
    return 0;
}
