#pragma once

// The window channel between the library and the shell ("hvt/window"): the
// shell installs the receiver, the library asks it to bring the window to the
// front (after the browser-based sign-in returns). A missing receiver is not an
// error for the caller.

#include <QString>

#include <functional>

namespace hvt {

enum class MethodResult {
    done, // answered with no value
    notImplemented, // the receiver does not know the method
    missingReceiver, // nobody listens on the channel
};

using WindowChannelHandler = std::function<MethodResult(const QString &method)>;

// The shell's receiver; an empty handler removes it.
void setWindowChannelHandler(WindowChannelHandler handler);

// Calls `method` on the channel.
MethodResult invokeWindowMethod(const QString &method);

// "bringToFront"; without a receiver nothing happens.
void bringAppToFront();

} // namespace hvt
