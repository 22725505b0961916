#pragma once

// Which of a view's overlapping loads may still show its answer. A view that
// reloads (another day picked, a live event, a retry) starts a new load before
// the one in flight has answered, and the answers can come back in any order:
// only the newest may be drawn, or a slow old answer replaces a newer one. A
// view that went while its load was in flight must not be touched at all.
//
//     const std::optional<LatestLoad::Outcome<Days>> outcome = co_await m_loads.run(store.historyOps().usage(…));
//     if (!outcome)
//         co_return; // a newer load took its place, or the view went
//     … outcome->value or outcome->failure …
//
// The numbering is shared with each load, not read through the view: a load
// that ends after its view went finds the numbering gone and answers nothing.

#include <QCoroTask>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <optional>

namespace hvt {

class LatestLoad {
public:
    // What one load ended with: its value, or the failure it threw.
    template <typename T> struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };

    // Awaits `fetch` as the newest load, every earlier one no longer the
    // newest; its outcome, or none when a newer load started meanwhile or this
    // object (and so the view holding it) went.
    template <typename T> QCoro::Task<std::optional<Outcome<T>>> run(QCoro::Task<T> fetch)
    {
        const std::weak_ptr<quint64> numbering = m_latest;
        const quint64 number = ++*m_latest;
        Outcome<T> outcome;
        try {
            outcome.value = co_await std::move(fetch);
        } catch (...) {
            // The caller says the failure in its own place.
            outcome.failure = std::current_exception();
        }
        // `this` may be gone by now: only the shared numbering is read.
        const std::shared_ptr<quint64> latest = numbering.lock();
        if (!latest || *latest != number)
            co_return std::nullopt;
        co_return outcome;
    }

private:
    std::shared_ptr<quint64> m_latest = std::make_shared<quint64>(0);
};

} // namespace hvt
