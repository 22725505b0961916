#pragma once

// Small readers the core tests share: JSON from a literal, JSON back to text,
// an instant from an ISO text.

#include "instant.h"
#include "json_support.h"

#include <QString>

namespace hvt::testing {

inline Json doc(const char *text)
{
    return json::parse(QByteArray(text));
}

inline QString encode(const Json &value)
{
    return QString::fromUtf8(json::dump(value));
}

inline Instant at(const char *iso)
{
    return Instant::parse(QString::fromLatin1(iso)).value();
}

inline Instant at(const QString &iso)
{
    return *Instant::parse(iso);
}

} // namespace hvt::testing
