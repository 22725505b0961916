#include "lite_frames.h"

#include <limits>

namespace hvt {

namespace {

// A JSON integer that fits in 64 bits; 5.0 is not an integer here.
std::optional<qint64> integer(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer() && !v->is_number_unsigned())
        return v->get<qint64>();
    if (v->is_number_unsigned() && v->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(v->get<quint64>());
    return std::nullopt;
}

std::optional<double> positive(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    return d > 0 ? std::optional(d) : std::nullopt;
}

} // namespace

LiteFrames::LiteFrames(Sender sender)
    : m_sender(std::move(sender))
{
}

bool LiteFrames::isLite(const Json &data)
{
    return json::member(data, "lite") != nullptr;
}

Json LiteFrames::message(const char *op)
{
    Json j = Json::object();
    j["lite"] = 1;
    j["op"] = op;
    return j;
}

void LiteFrames::quality(const QString &level)
{
    Json j = message("q");
    j["level"] = json::str(level);
    m_sender(j);
}

void LiteFrames::input(const Json &event)
{
    Json j = message("in");
    j["e"] = event;
    m_sender(j);
}

bool LiteFrames::onData(const Json &data)
{
    const Json *op = json::member(data, "op");
    if (op && op->is_string() && op->get_ref<const std::string &>() == "err") {
        const Json *code = json::member(data, "code");
        m_errorCode = code ? json::textForm(*code) : QStringLiteral("null");
        return true;
    }
    if (!op || !op->is_string() || op->get_ref<const std::string &>() != "f")
        return false;
    return onChunk(data);
}

bool LiteFrames::onChunk(const Json &data)
{
    const auto id = integer(data, "id");
    const auto index = integer(data, "i");
    const auto count = integer(data, "n");
    const Json *chunk = json::member(data, "d");
    if (!id || !index || !count || !chunk || !chunk->is_string())
        return false;
    if (*count < 1 || *count > MaxCount || *index < 0 || *index >= *count)
        return false;

    const auto &text = chunk->get_ref<const std::string &>();
    const auto size = qsizetype(text.size());
    if (!m_pending.add(*id, int(*count), int(*index), QByteArray(text.data(), size), size))
        return false;

    const QByteArray base64 = takeComplete(*id);
    Json ack = message("ack");
    ack["id"] = *id;
    m_sender(ack);

    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    m_lastFrame = std::move(decoded.decoded);
    const auto w = positive(data, "w");
    const auto h = positive(data, "h");
    if (w && h)
        m_frameSize = QSizeF(*w, *h);
    return true;
}

// Joins the frame's chunks and forgets it together with every older frame.
QByteArray LiteFrames::takeComplete(qint64 id)
{
    const auto done = m_pending.take(id);
    QByteArray joined;
    joined.reserve(done.bytes);
    for (const auto &slot : done.slots)
        joined += slot.payload;
    return joined;
}

} // namespace hvt
