#pragma once

// Where a view's action meets its failure. A failure reaches the parent as a
// sentence of the catalogue chosen by its kind (no connection, refused by the
// server, the session ended, a reply the app could not read); the exception's
// own text goes only to the log, never a server address or a token.
//
// runAction runs an action for a view and shows how it ended in a 4-second
// snack bar over the view while it lives. It never throws: a detached
// coroutine or a slot can start it and drop the task.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace hvt {

enum class FailureKind {
    noConnection, // no answer from the server, or a live message that could not be sent
    refused, // the server answered with an error; its message is shown as it stands (a request
             // it no longer holds, RequestAnswered, in the app's own words)
    sessionEnded, // the sign-in is gone or no longer accepted
    unexpectedReply, // an answer the app could not read
    unconfirmed, // a change the server may have made: its answer was lost, a fault or unreadable
    notArrived, // what the action needs (a device's rules) has not come from the server; nothing was sent
    cancelled, // the request's owner went away: shown nowhere
    other,
};

FailureKind failureKind(std::exception_ptr error);

// The catalogue's sentence for a failure; empty for a cancelled one.
QString failureSentence(std::exception_ptr error);

// Writes the failure's kind to the log with what may be kept of it (a status,
// an error code, a reply's fault without the reply's bytes) and gives its
// sentence. For views that show a failure themselves (an error line, a dialog).
QString noteFailure(std::exception_ptr error);

// What runAction shows when the action ends.
struct ActionReport {
    // Shown after a success; nothing when empty.
    QString success;
    // Puts the failure's sentence into a longer one ("Could not save: {1}").
    // Not for an unconfirmed change, which may not have failed: its sentence stands alone.
    std::function<QString(const QString &sentence)> failure;
    // Shows a text in place of the snack bar (a dialog, a signal); called only
    // while the view lives, and only with a text to show.
    std::function<void(const QString &text)> show;
};

// The report of a save: "Saved…" or "Could not save: …".
ActionReport saveReport();

namespace detail {
// Logs a failure and shows the outcome over `context` while it lives; true
// when there was no failure.
bool finishAction(const QPointer<QWidget> &context, std::exception_ptr failure, const ActionReport &report) noexcept;

template <class Made> struct ActionResult;
template <> struct ActionResult<QCoro::Task<void>> {
    using type = QCoro::Task<bool>;
};
template <class T> struct ActionResult<QCoro::Task<T>> {
    using type = QCoro::Task<std::optional<T>>;
    using value = T;
};
} // namespace detail

// Runs the task that `make` returns and shows how it ended. `make` is called
// at once and kept until the task ends (a capturing lambda coroutine needs its
// captures); an exception it throws is a failure like the task's own. Gives
// true (or the task's value) on success, false (or none) on failure.
template <class Make>
requires std::invocable<Make &>
typename detail::ActionResult<std::invoke_result_t<Make &>>::type runAction(
    QPointer<QWidget> context, Make make, ActionReport report)
{
    using Made = std::invoke_result_t<Make &>;
    std::exception_ptr failure;
    if constexpr (std::is_same_v<Made, QCoro::Task<void>>) {
        try {
            Made task = make();
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        co_return detail::finishAction(context, failure, report);
    } else {
        std::optional<typename detail::ActionResult<Made>::value> value;
        try {
            Made task = make();
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        detail::finishAction(context, failure, report);
        co_return value;
    }
}

template <class Make>
requires std::invocable<Make &>
auto runAction(QPointer<QWidget> context, Make make)
{
    return runAction(std::move(context), std::move(make), ActionReport());
}

// The same for a task already started.
template <class T> auto runAction(QPointer<QWidget> context, QCoro::Task<T> task, ActionReport report)
{
    return runAction(
        std::move(context), [task = std::move(task)]() mutable { return std::move(task); }, std::move(report));
}

template <class T> auto runAction(QPointer<QWidget> context, QCoro::Task<T> task)
{
    return runAction(std::move(context), std::move(task), ActionReport());
}

} // namespace hvt
