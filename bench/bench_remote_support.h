#pragma once

// Shared by the remote-control benchmarks: the stand-in (in this process, so
// the child's stamps and the parent's clock are one clock) with its child
// peer on 127.0.0.1, a connected session, and order statistics.

#include "child_remote.h"
#include "fake_service.h"
#include "media/ice_config.h"
#include "net/api.h"
#include "net/family_store.h"
#include "relay.h"
#include "remote/remote_controller.h"
#include "test_family_store_support.h"
#include "test_media_support.h"
#include "test_tasks.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

namespace hvt::bench {

inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The value below which `share` of the sorted values lie (nearest rank).
inline double quantile(QList<double> values, double share)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype rank = std::clamp<qsizetype>(qsizetype(std::ceil(share * values.size())) - 1, 0, values.size() - 1);
    return values.at(rank);
}

struct RemoteRig {
    explicit RemoteRig(bool lowLatency = true)
    {
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        api = std::make_unique<Api>(service->baseUrl(), testing::tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        testing::run(store->load());
        for (const Device &d : store->devices())
            if (d.id == QLatin1String("dev-an-pc"))
                device = d;
        remote::RemoteEnvironment env;
        env.readClipboard = [] { return std::optional<QString>(); };
        env.writeClipboard = [](const QString &) {};
        env.openSink = [](const QString &) { return std::unique_ptr<TransferSink>(); };
        env.lowLatencyVideo = lowLatency;
        rc = std::make_unique<remote::RemoteController>(rtc::SessionContext::of(*store), device, env);
        QObject::connect(&service->relay(), &fake::RelayArea::remoteChildReady, [this](const QString &s) { sid = s; });
    }
    ~RemoteRig()
    {
        if (rc)
            rc->dispose();
    }
    bool connect()
    {
        rc->start();
        return testing::waitUntil(
            [&] {
                return rc->phase() == remote::RcPhase::Connected && rc->renderer() && rc->ctlChannel()
                    && rc->ctlChannel()->isOpen() && rc->inputChannel() && rc->inputChannel()->isOpen() && child();
            },
            30000);
    }
    fake::RemoteChild *child() const { return sid.isEmpty() ? nullptr : service->relay().remoteChild(sid); }

    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    Device device;
    std::unique_ptr<remote::RemoteController> rc;
    QString sid;
};

} // namespace hvt::bench
