#pragma once

// A broadcast stream of events that only one feature consumes. Events are
// delivered on a later turn of the event loop, to the listeners subscribed at
// that moment; nothing is buffered or replayed.

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hvt {

namespace detail {
// A listener that throws must not take the loop down or starve the others.
void reportListenerError(const char *what);
} // namespace detail

// Ends a subscription when cancelled or destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    Subscription(Subscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {
    }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto c = std::exchange(m_cancel, {}))
            c();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

template <class T> class EventStream {
public:
    using Callback = std::function<void(const T &)>;

    // `owner` carries the deliveries: when it is gone, nothing more is delivered.
    explicit EventStream(QObject *owner)
        : m_owner(owner)
        , m_state(std::make_shared<State>())
    {
    }
    EventStream(const EventStream &) = delete;
    EventStream &operator=(const EventStream &) = delete;

    // Listens until the subscription ends or `context` is destroyed.
    [[nodiscard]] Subscription listen(QObject *context, Callback callback)
    {
        const quint64 id = ++m_state->nextId;
        m_state->listeners.push_back({ id, QPointer<QObject>(context), context != nullptr, std::move(callback) });
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                std::erase_if(state->listeners, [id](const Listener &l) { return l.id == id; });
        });
    }

    void add(T event)
    {
        if (!m_owner)
            return;
        std::weak_ptr<State> weak = m_state;
        QMetaObject::invokeMethod(
            m_owner, [weak, event = std::move(event)] { deliver(weak, event); }, Qt::QueuedConnection);
    }

    int listenerCount() const { return int(m_state->listeners.size()); }

private:
    struct Listener {
        quint64 id;
        QPointer<QObject> context;
        bool hasContext;
        Callback callback;
    };
    struct State {
        quint64 nextId = 0;
        std::vector<Listener> listeners;
    };

    static void deliver(const std::weak_ptr<State> &weak, const T &event)
    {
        auto state = weak.lock();
        if (!state)
            return;
        // A listener may subscribe or cancel others while it runs: walk a snapshot of ids.
        std::vector<quint64> ids;
        for (const auto &l : state->listeners)
            ids.push_back(l.id);
        for (quint64 id : ids) {
            auto it = std::find_if(
                state->listeners.begin(), state->listeners.end(), [id](const Listener &l) { return l.id == id; });
            if (it == state->listeners.end() || (it->hasContext && !it->context))
                continue;
            Callback callback = it->callback;
            try {
                callback(event);
            } catch (const std::exception &e) {
                detail::reportListenerError(e.what());
            } catch (...) {
                detail::reportListenerError("unknown error");
            }
        }
    }

    QPointer<QObject> m_owner;
    std::shared_ptr<State> m_state;
};

} // namespace hvt
