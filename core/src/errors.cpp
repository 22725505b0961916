#include "errors.h"

namespace hvt {

ApiException::ApiException(int statusCode, QString message)
    : m_statusCode(statusCode)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

NetworkError::NetworkError(int code, QString text)
    : m_code(code)
    , m_text(std::move(text))
{
}

} // namespace hvt
