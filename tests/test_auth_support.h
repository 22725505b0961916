#pragma once

// Shared by the sign-in tests: the stand-in identity service on its own router
// (no bearer check), an identity client pointed at it, and running a coroutine
// to its end with a time limit.

#include "auth/auth_error.h"
#include "auth/identity_client.h"
#include "auth/secret_store.h"
#include "identity.h"
#include "router.h"
#include "test_tasks.h"
#include "window/app_main.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace hvt::authtest {


using testing::asValue;
using testing::settle;
using testing::discard;
using testing::endedWith;
using testing::Nothing;
using testing::Outcome;
using testing::run;
using testing::start;
using testing::waitFor;

// The stand-in identity service's demo parent.
inline QString demoEmail()
{
    return QString::fromLatin1(fake::IdentityArea::demoParentEmail);
}

inline QString demoPassword()
{
    return QString::fromLatin1(fake::IdentityArea::demoParentPassword);
}

// The code of the AuthException a task failed with; empty for success or another failure.
template <class T> QString authCode(const std::shared_ptr<Outcome<T>> &out)
{
    if (!out->error)
        return {};
    try {
        std::rethrow_exception(out->error);
    } catch (const AuthException &e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("<other>");
    }
}

template <class T> QString failureOf(QCoro::Task<T> task)
{
    auto out = start(std::move(task));
    if (!waitFor(out))
        return QStringLiteral("<timeout>");
    return authCode(out);
}

// The stand-in identity service on 127.0.0.1.
struct IdentityFixture {
    explicit IdentityFixture(Clock &clock = Clock::system())
        : area(clock)
    {
        router.setToken({});
        area.registerRoutes(router);
        area.registerAccountRoute(router);
        port = router.listen(QHostAddress::LocalHost, 0);
        base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        area.setBaseUrl(identityBase());
    }

    QUrl identityBase() const { return QUrl(base.toString() + QStringLiteral("/identity")); }
    IdentitySettings settings() const { return IdentitySettings::under(identityBase()); }

    std::unique_ptr<IdentityClient> client(MemorySecretStore **storeOut = nullptr, Clock &clock = Clock::system())
    {
        auto store = std::make_unique<MemorySecretStore>();
        if (storeOut)
            *storeOut = store.get();
        auto identity = std::make_unique<IdentityClient>(settings(), std::move(store), clock);
        run(identity->initialize());
        return identity;
    }

    fake::Router router;
    fake::IdentityArea area;
    quint16 port = 0;
    QUrl base;
};

} // namespace hvt::authtest
