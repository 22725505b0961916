#pragma once

// Whether the owner of a coroutine still exists after a co_await. A QObject is
// watched through a QPointer; an owner that is not a QObject keeps a Liveness
// and hands out watches. A coroutine whose owner went away while it waited
// throws Cancelled, so that its caller does not take the missing result for a
// success, and touches nothing of the owner.

#include "errors.h"

#include <QPointer>

#include <memory>

namespace hvt {

class Liveness {
public:
    class Watch {
    public:
        bool alive() const { return !m_token.expired(); }
        // Throws Cancelled once the owner is gone.
        void check() const
        {
            if (!alive())
                throw Cancelled();
        }

    private:
        friend class Liveness;
        explicit Watch(std::weak_ptr<const char> token)
            : m_token(std::move(token))
        {
        }
        std::weak_ptr<const char> m_token;
    };

    Liveness() = default;
    Liveness(const Liveness &) = delete;
    Liveness &operator=(const Liveness &) = delete;

    Watch watch() const { return Watch(m_token); }

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>('\0');
};

// After a co_await: throws Cancelled when the QObject that owns the coroutine is gone.
template <class T> void throwIfGone(const QPointer<T> &owner)
{
    if (!owner)
        throw Cancelled();
}

} // namespace hvt
