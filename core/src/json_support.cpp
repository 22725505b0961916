#include "json_support.h"

#include "service_limits.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvt::json {

namespace {

QString doubleText(double d)
{
    // Integral doubles keep a fraction so that 5.0 and 5 stay distinguishable,
    // as the peers that wrote them print them.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(d, 'f', 1);
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toStd(const QString &text)
{
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return doubleText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

const Json *asObject(const Json &value)
{
    return value.is_object() ? &value : nullptr;
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const Json &object, const char *key, const QString &fallback)
{
    return optText(object, key).value_or(fallback);
}

std::optional<QString> optText(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a text");
    return toQString(v->get_ref<const std::string &>());
}

bool flag(const Json &object, const char *key, bool fallback)
{
    return optFlag(object, key).value_or(fallback);
}

std::optional<bool> optFlag(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "a flag");
    return v->get<bool>();
}

int truncateToInt(const Json &number, const char *what)
{
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    switch (number.type()) {
    case Json::value_t::number_integer: {
        const auto i = number.get<qint64>();
        if (i < lo || i > hi)
            fail(what, "a number in range");
        return int(i);
    }
    case Json::value_t::number_unsigned: {
        const auto u = number.get<quint64>();
        if (u > quint64(hi))
            fail(what, "a number in range");
        return int(u);
    }
    case Json::value_t::number_float: {
        const double t = std::trunc(number.get<double>());
        // Checked before the conversion: an out-of-range double to int is undefined.
        if (!(t >= double(lo) && t <= double(hi)))
            fail(what, "a number in range");
        return int(t);
    }
    default:
        fail(what, "a number");
    }
}

int whole(const Json &object, const char *key, int fallback)
{
    return optWhole(object, key).value_or(fallback);
}

std::optional<int> optWhole(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    return truncateToInt(*v, key);
}

QStringList strings(const Json *value)
{
    QStringList out;
    if (!value || !value->is_array())
        return out;
    out.reserve(qsizetype(value->size()));
    for (const auto &e : *value)
        out.append(textForm(e));
    return out;
}

QStringList textsOnly(const Json &object, const char *key)
{
    QStringList out;
    const Json *v = member(object, key);
    if (!v)
        return out;
    if (!v->is_array())
        fail(key, "a list");
    for (const auto &e : *v)
        if (e.is_string())
            out.append(toQString(e.get_ref<const std::string &>()));
    return out;
}

IntMap intMap(const Json *value)
{
    IntMap out;
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        out.insert(toQString(it.key()), truncateToInt(it.value(), it.key().c_str()));
    return out;
}

FlagMap flagMap(const Json *value)
{
    FlagMap out;
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        if (it.value().is_boolean())
            out.insert(toQString(it.key()), it.value().get<bool>());
    return out;
}

std::vector<int> wholeList(const Json &object, const char *key)
{
    std::vector<int> out;
    const Json *v = member(object, key);
    if (!v)
        return out;
    if (!v->is_array())
        fail(key, "a list");
    out.reserve(v->size());
    for (const auto &e : *v)
        out.push_back(truncateToInt(e, key));
    return out;
}

Json str(const QString &text)
{
    return toStd(text);
}

Json strings(const QStringList &texts)
{
    Json out = Json::array();
    for (const auto &t : texts)
        out.push_back(toStd(t));
    return out;
}

Json sortedStrings(const TextSet &texts)
{
    // std::set<QString> orders by QString::operator<, which compares UTF-16 code units.
    Json out = Json::array();
    for (const auto &t : texts)
        out.push_back(toStd(t));
    return out;
}

Json optStr(const std::optional<QString> &text)
{
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json optInt(const std::optional<int> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json intMap(const IntMap &map)
{
    Json out = Json::object();
    for (const auto &[k, v] : map)
        out[toStd(k)] = v;
    return out;
}

Json flagMap(const FlagMap &map)
{
    Json out = Json::object();
    for (const auto &[k, v] : map)
        out[toStd(k)] = v;
    return out;
}

Json parse(const QByteArray &utf8, int maxDepth)
{
    Limits limits;
    limits.maxDepth = maxDepth;
    return parse(utf8, limits);
}

namespace {

// Builds the document as the parser reads it (nlohmann's own builder) and
// counts as it goes, so a long list is stopped at its first entry too many
// rather than after it was read whole. (The library's callback parser would
// count too, but it takes time that grows with the square of a list of objects.)
class LimitedBuilder {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    LimitedBuilder(Json &result, const Limits &limits)
        : m_dom(result)
        , m_limits(limits)
    {
    }

    bool null() { return addValue() && m_dom.null(); }
    bool boolean(bool value) { return addValue() && m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return addValue() && m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return addValue() && m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return addValue() && m_dom.number_float(value, text);
    }
    bool string(Json::string_t &value)
    {
        const bool data = !m_open.empty() && !m_open.back().array && m_open.back().dataKey;
        checkText(value, data ? m_limits.maxDataText : m_limits.maxText, "a text");
        return addValue() && m_dom.string(value);
    }
    bool binary(Json::binary_t &value) { return addValue() && m_dom.binary(value); }
    bool start_object(std::size_t size) { return open(false) && m_dom.start_object(size); }
    bool key(Json::string_t &key)
    {
        checkText(key, m_limits.maxText, "a key");
        Open &object = m_open.back();
        if (m_limits.maxMembers >= 0 && ++object.entries > m_limits.maxMembers)
            tooLarge("an object");
        object.dataKey
            = std::find(m_limits.dataKeys.cbegin(), m_limits.dataKeys.cend(), key) != m_limits.dataKeys.cend();
        return m_dom.key(key);
    }
    bool end_object() { return close() && m_dom.end_object(); }
    bool start_array(std::size_t size) { return open(true) && m_dom.start_array(size); }
    bool end_array() { return close() && m_dom.end_array(); }
    template <class Exception> bool parse_error(std::size_t position, const std::string &token, const Exception &error)
    {
        return m_dom.parse_error(position, token, error);
    }

private:
    struct Open {
        bool array = false;
        bool dataKey = false; // the last key of an object names data
        qint64 entries = 0;
    };

    [[noreturn]] static void tooLarge(const char *what)
    {
        throw TooLargeError(std::string(what) + " is larger than accepted");
    }

    void checkText(const std::string &text, qint64 max, const char *what) const
    {
        if (max >= 0 && qint64(text.size()) > max)
            tooLarge(what);
    }
    // A value in its container: an entry of a list, the value of a member.
    bool addValue()
    {
        if (m_limits.maxValues >= 0 && ++m_values > m_limits.maxValues)
            tooLarge("the document");
        if (!m_open.empty() && m_open.back().array && m_limits.maxEntries >= 0
            && ++m_open.back().entries > m_limits.maxEntries)
            tooLarge("a list");
        return true;
    }
    bool open(bool array)
    {
        // Peers control the nesting; destroying or printing a very deep value
        // recurses, so a document deeper than any real message is refused.
        if (qint64(m_open.size()) >= m_limits.maxDepth)
            throw FormatError("JSON nested too deeply");
        addValue();
        m_open.push_back(Open { array });
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Dom m_dom;
    const Limits &m_limits;
    std::vector<Open> m_open;
    qint64 m_values = 0;
};

} // namespace

Json parse(const QByteArray &utf8, const Limits &limits)
{
    Json result;
    LimitedBuilder builder(result, limits);
    try {
        Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &builder);
    } catch (const Json::exception &e) {
        // Not only syntax errors: a number too large for a double ([1e400]) is
        // the library's out_of_range, and it is malformed input all the same.
        throw FormatError(e.what());
    }
    return result;
}

const Limits &serviceLimits()
{
    static const Limits service { MaxJsonDepth, limits::textBytes, limits::dataTextBytes, { "d", "sdp" },
        limits::listEntries, limits::objectMembers, limits::documentValues };
    return service;
}

QByteArray dump(const Json &value)
{
    // Replace invalid UTF-8 rather than throwing: text from peers is not trusted.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

void fail(const char *key, const char *expected)
{
    throw TypeError(std::string("\"") + key + "\" is not " + expected);
}

const Json &requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        fail(what, "an object");
    return value;
}

const Json &requireList(const Json &value, const char *what)
{
    if (!value.is_array())
        fail(what, "a list");
    return value;
}

QString requiredText(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v || !v->is_string())
        fail(key, "a text");
    return toQString(v->get_ref<const std::string &>());
}

bool isTrue(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace hvt::json
