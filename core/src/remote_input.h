#pragma once

// Input events replayed on the child device during remote control. The child
// parses their JSON, so key order and number forms are part of the format.

#include "json_support.h"

namespace hvt {

class RemoteInput {
public:
    virtual ~RemoteInput() = default;
    virtual Json toJson() const = 0;
};

class KeyPress final : public RemoteInput {
public:
    explicit KeyPress(QString k, TextSet mods = {})
        : k(std::move(k))
        , mods(std::move(mods))
    {
    }
    Json toJson() const override;

    QString k;
    TextSet mods;
};

class TypeText final : public RemoteInput {
public:
    explicit TypeText(QString s)
        : s(std::move(s))
    {
    }
    Json toJson() const override;

    QString s;
};

class PointerMove final : public RemoteInput {
public:
    PointerMove(double x, double y)
        : x(x)
        , y(y)
    {
    }
    Json toJson() const override;

    double x;
    double y;
};

class PointerButton final : public RemoteInput {
public:
    PointerButton(int b, bool down, double x, double y, TextSet mods = {})
        : b(b)
        , down(down)
        , x(x)
        , y(y)
        , mods(std::move(mods))
    {
    }
    Json toJson() const override;

    int b;
    bool down;
    double x;
    double y;
    TextSet mods;
};

class Wheel final : public RemoteInput {
public:
    Wheel(double dx, double dy)
        : dx(dx)
        , dy(dy)
    {
    }
    Json toJson() const override;

    double dx;
    double dy;
};

// Whether the child accepts `name` as a key of its own (a named key, an Android
// key, or one of a-z and 0-9).
bool isRemoteKey(const QString &name);

} // namespace hvt
