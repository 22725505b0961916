#pragma once

#include "json_support.h"

#include <QHttpServer>

#include <functional>

namespace hvt::fake {

// The family document and its devices. The demo family is built from the same
// records the application reads, so the stand-in never drifts from the wire format.
class FamilyArea {
public:
    using Clock = std::function<QDateTime()>;

    explicit FamilyArea(Clock clock = [] { return QDateTime::currentDateTimeUtc(); });

    void registerRoutes(QHttpServer &server);

    // GET /v1/family as the service answers it now.
    Json familyDocument() const;

private:
    Json demoDevices() const;

    Clock m_clock;
};

} // namespace hvt::fake
