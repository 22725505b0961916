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

// A text member of a request body; anything else, or no object, gives the empty text.
inline QString textOf(const Json &body, const char *key)
{
    const Json *v = body.is_object() ? json::member(body, key) : nullptr;
    return v && v->is_string() ? json::toQString(v->get_ref<const std::string &>()) : QString();
}

} // namespace hvt::fake
