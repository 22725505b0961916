#include "remote_input.h"

#include <QSet>

#include <cmath>

namespace hvt {

namespace {

// Four decimals, halves away from zero; a double keeps its fraction on the wire
// ("1.0"), which the child's parser expects for positions. JSON has no NaN or
// infinity (they would go out as null): a position that is not finite is held
// at the nearer edge, and one too large for four decimals to matter stays as it is.
double fraction4(double v)
{
    if (std::isnan(v))
        return 0.0;
    if (std::isinf(v))
        return v > 0 ? 1.0 : 0.0;
    if (std::fabs(v) >= 1e11)
        return v;
    return std::round(v * 10000.0) / 10000.0;
}

// A scroll amount that is not finite scrolls nothing.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

void putMods(Json &object, const TextSet &mods)
{
    if (!mods.empty())
        object["mods"] = json::sortedStrings(mods);
}

} // namespace

Json KeyPress::toJson() const
{
    Json j = Json::object();
    j["t"] = "k";
    j["k"] = json::str(k);
    putMods(j, mods);
    return j;
}

Json TypeText::toJson() const
{
    Json j = Json::object();
    j["t"] = "txt";
    j["s"] = json::str(s);
    return j;
}

Json PointerMove::toJson() const
{
    Json j = Json::object();
    j["t"] = "m";
    j["x"] = fraction4(x);
    j["y"] = fraction4(y);
    return j;
}

Json PointerButton::toJson() const
{
    Json j = Json::object();
    j["t"] = "b";
    j["b"] = b;
    j["down"] = down;
    j["x"] = fraction4(x);
    j["y"] = fraction4(y);
    putMods(j, mods);
    return j;
}

Json Wheel::toJson() const
{
    Json j = Json::object();
    j["t"] = "w";
    j["dx"] = finiteOrZero(dx);
    j["dy"] = finiteOrZero(dy);
    return j;
}

bool isRemoteKey(const QString &name)
{
    static const QSet<QString> named = [] {
        QSet<QString> s { "Enter", "Backspace", "Tab", "Escape", "Delete", "Space", "Meta", "Home", "End", "PageUp",
            "PageDown", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
            // Android
            "Back", "AppHome", "Recents", "Notifications", "Wake", "Unlock", "LockScreen" };
        for (int i = 1; i <= 12; ++i)
            s.insert(QStringLiteral("F%1").arg(i));
        return s;
    }();
    if (name.size() == 1) {
        const char16_t c = name.at(0).unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    }
    return named.contains(name);
}

} // namespace hvt
