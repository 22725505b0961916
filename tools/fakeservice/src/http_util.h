#pragma once

#include "json_support.h"

#include <QHttpServerResponse>

namespace hvt::fake {

inline QHttpServerResponse jsonReply(
    const Json &body, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"), json::dump(body), status);
}

inline QHttpServerResponse errorReply(QHttpServerResponse::StatusCode status, const QString &message)
{
    return jsonReply(Json { { "error", json::toStd(message) } }, status);
}

} // namespace hvt::fake
