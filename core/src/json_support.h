#pragma once

// Lenient reading and key-ordered writing shared by every wire record.
//
// Readers take a decoded JSON value and apply the rule of each field's kind: a
// missing key or null gives the default, a scalar of the wrong JSON type throws
// TypeError. Writers build ordered_json so keys come out in the record's order.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hvt {

using Json = nlohmann::ordered_json;

// A value of the wrong JSON type where a record needs a specific one.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that does not have the required form (a time of day, for instance).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document or message larger than what this program accepts from outside
// (service_limits.h): unreadable like a malformed one.
class TooLargeError : public FormatError {
public:
    using FormatError::FormatError;
};

// Insertion-ordered map: the wire keeps the order in which a peer wrote the
// entries, and equal records must encode to equal text.
template <class K, class V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            insert(e.first, e.second);
    }

    // Replaces the value of an existing key in place, keeping its position.
    void insert(const K &key, const V &value)
    {
        if (auto *v = find(key))
            *v = value;
        else
            m_entries.emplace_back(key, value);
    }
    bool remove(const K &key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }
    V *find(const K &key)
    {
        for (auto &e : m_entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    const V *find(const K &key) const { return const_cast<OrderedMap *>(this)->find(key); }
    bool contains(const K &key) const { return find(key) != nullptr; }
    std::optional<V> value(const K &key) const
    {
        if (const auto *v = find(key))
            return *v;
        return std::nullopt;
    }

    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(m_entries.size());
        for (const auto &e : m_entries)
            out.push_back(e.first);
        return out;
    }

    bool operator==(const OrderedMap &) const = default;

private:
    std::vector<Entry> m_entries;
};

using IntMap = OrderedMap<QString, int>;
using FlagMap = OrderedMap<QString, bool>;
using TextSet = std::set<QString>;

namespace json {

QString toQString(const std::string &utf8);
std::string toStd(const QString &text);

// The plain text form of any JSON value: texts unchanged, numbers as digits
// (12.0 as "12.0"), null as "null", containers as compact JSON.
QString textForm(const Json &value);

// The object at `value`, or nullptr when it is anything else (`_map`).
const Json *asObject(const Json &value);
// The member `key` of `object`, or nullptr when it is missing or null.
const Json *member(const Json &object, const char *key);

// Scalars. `where` names the field in the error message.
QString text(const Json &object, const char *key, const QString &fallback = {});
std::optional<QString> optText(const Json &object, const char *key);
bool flag(const Json &object, const char *key, bool fallback);
std::optional<bool> optFlag(const Json &object, const char *key);
int whole(const Json &object, const char *key, int fallback = 0);
std::optional<int> optWhole(const Json &object, const char *key);

// Strict readers, for replies whose keys are required: a missing key or one of
// the wrong kind is a TypeError that names it.
[[noreturn]] void fail(const char *key, const char *expected);
const Json &requireObject(const Json &value, const char *what);
const Json &requireList(const Json &value, const char *what);
QString requiredText(const Json &object, const char *key);
// True only for the flag true; anything else, missing included, is false.
bool isTrue(const Json &object, const char *key);

// A JSON number truncated toward zero; a number outside the int range, or any
// other JSON type, is a TypeError.
int truncateToInt(const Json &number, const char *what);

// Collections, by the rules of the wire tables.
QStringList strings(const Json *value); // elements in text form; non-list gives empty
QStringList textsOnly(const Json &object, const char *key); // list required; keeps only texts
IntMap intMap(const Json *value); // non-object gives empty; non-number value throws
FlagMap flagMap(const Json *value); // keeps only flag entries
std::vector<int> wholeList(const Json &object, const char *key); // list required; numbers only

// Writers.
Json str(const QString &text);
Json strings(const QStringList &texts);
Json sortedStrings(const TextSet &texts);
Json optStr(const std::optional<QString> &text);
Json optInt(const std::optional<int> &value);
Json intMap(const IntMap &map);
Json flagMap(const FlagMap &map);

// Parses UTF-8 JSON text; throws FormatError for malformed text and for
// containers nested deeper than maxDepth.
inline constexpr int MaxJsonDepth = 64;
Json parse(const QByteArray &utf8, int maxDepth = MaxJsonDepth);

// What one document may hold. The parse stops at the first value past a
// limit, with a TooLargeError that names the limit, never the value.
struct Limits {
    int maxDepth = MaxJsonDepth;
    qint64 maxText = -1; // UTF-8 bytes of one text or key; -1: no limit
    qint64 maxDataText = -1; // of a text under one of `dataKeys`
    std::vector<std::string> dataKeys;
    qint64 maxEntries = -1; // elements of one list
    qint64 maxMembers = -1; // members of one object
    qint64 maxValues = -1; // values of the whole document
};
Json parse(const QByteArray &utf8, const Limits &limits);
// The limits on a document or live message of the service (service_limits.h).
const Limits &serviceLimits();
QByteArray dump(const Json &value);

} // namespace json

// Enumerations travel as their names; unknown names read as the fallback.
template <class E, std::size_t N> struct EnumNames {
    std::pair<E, const char *> names[N];

    E read(const Json *value, E fallback) const
    {
        if (!value || !value->is_string())
            return fallback;
        const auto &s = value->template get_ref<const std::string &>();
        for (const auto &[e, name] : names)
            if (s == name)
                return e;
        return fallback;
    }
    const char *name(E e) const
    {
        for (const auto &[v, n] : names)
            if (v == e)
                return n;
        return names[0].second;
    }
};

} // namespace hvt
