#pragma once

// A call with the stand-in's child for real: the service in-process on
// 127.0.0.1 relays "rc" messages and runs the child's webrtcbin peer, which
// answers with test video and sound; this side captures test patterns.

#include "call/call_controller.h"
#include "fake_service.h"
#include "relay.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "net/api.h"
#include "net/family_store.h"
#include "test_family_store_support.h"
#include "test_media_support.h"

namespace hvt::testing {

inline const QString CallPcId = QStringLiteral("dev-an-pc");

struct LiveCall {
    LiveCall()
    {
        media::setLoopbackOnly(true);
        media::setDeviceMode(media::DeviceMode::Test);
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        api = std::make_unique<Api>(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        run(store->load());
        for (const Device &d : store->devices())
            if (d.id == CallPcId)
                device = d;
    }

    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    Device device;
};

} // namespace hvt::testing
