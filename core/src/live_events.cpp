#include "live_events.h"

#include "service_limits.h"

namespace hvt {

namespace {

using json::fail;

std::optional<QString> eventText(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

QString requiredEventText(const Json &object, const char *key)
{
    auto text = eventText(object, key);
    if (!text)
        fail(key, "a text");
    return std::move(*text);
}

// The object under `key`, moved out of the message.
Json takeObject(Json &message, const char *key)
{
    const auto it = message.find(key);
    if (it == message.end() || !it->is_object())
        fail(key, "an object");
    return std::move(*it);
}

LiveEvent decodeStatus(Json &message)
{
    auto deviceId = eventText(message, "deviceId");
    if (!deviceId)
        return live_event::Ignored {};
    // Read as the empty status, a status without its object would show the
    // device offline and without apps.
    return live_event::Status { std::move(*deviceId), takeObject(message, "status") };
}

LiveEvent decodeDevice(Json &message)
{
    Json record = takeObject(message, "device");
    QString id = requiredEventText(record, "id");
    // A part the record lacks reads as its default (a device that has not
    // reported yet comes without its status); the store decides what a
    // missing status or policy means for a device it holds.
    return live_event::Device { std::move(id), std::move(record) };
}

} // namespace

LiveEvent decodeLiveEvent(const QString &text)
{
    if (text == QLatin1String("pong"))
        return live_event::Ignored {};
    // Measured before it is converted: a UTF-8 text is never shorter in bytes.
    if (text.size() > limits::liveMessageBytes)
        throw TooLargeError("a live message is larger than accepted");
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > limits::liveMessageBytes)
        throw TooLargeError("a live message is larger than accepted");
    Json message = json::parse(utf8, json::serviceLimits());
    if (!message.is_object())
        fail("live message", "an object");
    const auto type = eventText(message, "t");
    if (!type)
        return live_event::Ignored {};
    const QString &t = *type;

    if (t == QLatin1String("status"))
        return decodeStatus(message);
    if (t == QLatin1String("device"))
        return decodeDevice(message);
    if (t == QLatin1String("removed")) {
        auto deviceId = eventText(message, "deviceId");
        if (!deviceId)
            return live_event::Ignored {};
        return live_event::Removed { std::move(*deviceId) };
    }
    if (t == QLatin1String("location")) {
        QString deviceId = requiredEventText(message, "deviceId");
        return live_event::Location { std::move(deviceId), takeObject(message, "location") };
    }
    if (t == QLatin1String("smartThings")) {
        const auto it = message.find("smartThings");
        if (it == message.end())
            return live_event::SmartThings {};
        return live_event::SmartThings { std::move(*it) };
    }
    if (t == QLatin1String("rc") || t == QLatin1String("rcLog")) {
        auto op = eventText(message, "op");
        auto sid = eventText(message, "sid");
        return live_event::Remote { std::move(message), std::move(op), std::move(sid) };
    }
    if (t == QLatin1String("shots")) {
        auto deviceId = eventText(message, "deviceId");
        if (!deviceId)
            return live_event::Ignored {};
        return live_event::Shots { std::move(*deviceId) };
    }
    if (t == QLatin1String("dial")) {
        if (!eventText(message, "deviceId"))
            return live_event::Ignored {};
        return live_event::Dial { std::move(message) };
    }
    if (t == QLatin1String("gchat") || t == QLatin1String("groups") || t == QLatin1String("gcall"))
        return live_event::Group { std::move(message) };
    if (t == QLatin1String("chat"))
        return live_event::Chat { takeObject(message, "message") };
    if (t == QLatin1String("members") || t == QLatin1String("scope"))
        return live_event::Members {};
    if (t == QLatin1String("invitation"))
        return live_event::Invitation {};
    if (t == QLatin1String("request"))
        return live_event::Request { takeObject(message, "request") };
    return live_event::Ignored {};
}

} // namespace hvt

namespace hvt {

namespace {

// Reads the plain members at the head of a text, never past its end.
class HeadScanner {
public:
    explicit HeadScanner(QStringView text)
        : m_text(text.left(liveHeadChars))
    {
    }

    bool take(QChar c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool at(QChar c)
    {
        skipSpace();
        return m_at < m_text.size() && m_text[m_at] == c;
    }

    // A string without escapes.
    std::optional<QStringView> plainString()
    {
        if (!take(QLatin1Char('"')))
            return std::nullopt;
        const qsizetype start = m_at;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text[m_at];
            if (c == QLatin1Char('\\'))
                return std::nullopt;
            if (c == QLatin1Char('"'))
                return m_text.mid(start, m_at++ - start);
        }
        return std::nullopt;
    }

    // Passes over one value of any kind; false when the head ends inside it.
    bool skipValue()
    {
        skipSpace();
        int depth = 0;
        bool inString = false;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text[m_at];
            if (inString) {
                if (c == QLatin1Char('\\'))
                    ++m_at;
                else if (c == QLatin1Char('"'))
                    inString = false;
                else
                    continue;
                if (depth == 0 && !inString) {
                    ++m_at;
                    return true;
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                inString = true;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
                if (depth == 0)
                    return true; // a scalar ended by its container
                if (--depth == 0) {
                    ++m_at;
                    return true;
                }
            } else if (depth == 0 && (c == QLatin1Char(',') || c.isSpace())) {
                return true;
            }
        }
        return false;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QString> statusWithAppsHead(QStringView text)
{
    HeadScanner head(text);
    if (!head.take(QLatin1Char('{')))
        return std::nullopt;
    std::optional<QStringView> type;
    std::optional<QStringView> deviceId;
    bool apps = false;
    do {
        const auto key = head.plainString();
        if (!key || !head.take(QLatin1Char(':')))
            return std::nullopt;
        if (*key == QLatin1String("t") || *key == QLatin1String("deviceId")) {
            auto &slot = *key == QLatin1String("t") ? type : deviceId;
            if (slot)
                return std::nullopt; // said twice: which one the reader keeps is its own affair
            slot = head.plainString();
            if (!slot)
                return std::nullopt;
        } else if (*key == QLatin1String("status") && !apps) {
            if (!head.take(QLatin1Char('{')))
                return std::nullopt;
            while (!apps) {
                const auto member = head.plainString();
                if (!member || !head.take(QLatin1Char(':')))
                    return std::nullopt;
                if (*member == QLatin1String("installedApps")) {
                    if (!head.at(QLatin1Char('[')))
                        return std::nullopt;
                    apps = true;
                } else if (!head.skipValue() || !head.take(QLatin1Char(','))) {
                    return std::nullopt;
                }
            }
        } else if (!head.skipValue()) {
            return std::nullopt;
        }
        if (type && deviceId && apps)
            return *type == QLatin1String("status") ? std::optional<QString>(deviceId->toString()) : std::nullopt;
    } while (head.take(QLatin1Char(',')));
    return std::nullopt;
}

} // namespace hvt
