#include "errors.h"

namespace hvt {

ApiException::ApiException(int statusCode, QString message)
    : m_statusCode(statusCode)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

bool ApiException::unknownFunction() const
{
    return m_statusCode == 404 && m_message.contains(QStringLiteral("đường dẫn"));
}

NetworkError::NetworkError(int code, QString text)
    : m_code(code)
    , m_text(std::move(text))
{
}

} // namespace hvt
