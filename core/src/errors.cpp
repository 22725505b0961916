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

ApiException::CallRefusal ApiException::callRefusal() const
{
    if (m_statusCode == 409)
        return CallRefusal::full;
    if (m_statusCode == 410)
        return CallRefusal::gone;
    if (m_message.contains(QStringLiteral("409")) || m_message.contains(QStringLiteral("đủ")))
        return CallRefusal::full;
    if (m_message.contains(QStringLiteral("410")) || m_message.contains(QStringLiteral("kết thúc")))
        return CallRefusal::gone;
    return CallRefusal::none;
}

RequestAnswered::RequestAnswered(const ApiException &refusal, EarlierGrant earlier)
    : ApiException(refusal)
    , m_earlier(earlier)
{
}

NetworkError::NetworkError(int code, QString text)
    : m_code(code)
    , m_text(std::move(text))
{
}

} // namespace hvt
