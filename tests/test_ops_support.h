#pragma once

// Shared by the family operations' tests: the store on the stand-in's demo
// family, and what the stand-in's operations area received.

#include "family.h"
#include "operations.h"
#include "test_family_store_support.h"

namespace hvt::testing {

// A request as the stand-in received it, body in its sent key order.
struct Sent {
    QByteArray method;
    QString path;
    QString query;
    QString body; // compact JSON text, "" when none was sent

    QString line() const
    {
        return QString::fromLatin1(method) + u' ' + path + (query.isEmpty() ? QString() : u'?' + query);
    }
};

inline QString compact(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    return QString::fromUtf8(json::dump(json::parse(body)));
}

struct OpsHarness : Harness {
    using Harness::Harness;

    // The demo family as the stand-in serves it (no canned document).
    void loadDemo()
    {
        service->control().clearAnswers();
        load();
        service->operations().clearSeen();
    }
    QList<Sent> sent() const
    {
        QList<Sent> out;
        for (const auto &s : service->operations().seen())
            out.append(Sent { s.method, s.path, s.query, compact(s.body) });
        return out;
    }
    // Requests to paths that begin with `prefix`, as "METHOD path?query".
    QStringList lines(const QString &prefix = QStringLiteral("/v1/")) const
    {
        QStringList out;
        for (const auto &s : sent())
            if (s.path.startsWith(prefix))
                out.append(s.line());
        return out;
    }
    // Bodies of the policy saves recorded by the router (the family area owns that route).
    QList<Policy> savedPolicies(const QString &deviceId) const
    {
        QList<Policy> out;
        for (const auto &b : service->control().bodies("PUT", QStringLiteral("/v1/devices/%1/policy").arg(deviceId)))
            out.append(Policy::fromJson(json::parse(b)));
        return out;
    }
    fake::Control &control() { return service->control(); }
    fake::OperationsArea &ops() { return service->operations(); }
};

template <class F> QString failureText(F &&f)
{
    try {
        f();
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace hvt::testing
