#include "peer_json.h"

namespace hvt::json {

std::optional<QString> textIfString(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return toQString(v->get_ref<const std::string &>());
}

const Json *objectIfObject(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

std::optional<int> wholeIfInRange(const Json &object, const char *key, int lo, int hi)
{
    const Json *v = member(object, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<quint64>();
        if (hi < 0 || u > quint64(hi) || int(u) < lo)
            return std::nullopt;
        return int(u);
    }
    const auto i = v->get<qint64>();
    if (i < lo || i > hi)
        return std::nullopt;
    return int(i);
}

} // namespace hvt::json
