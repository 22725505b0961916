#include "kit/window_focus.h"

namespace hvt {

namespace {

WindowChannelHandler &receiver()
{
    static WindowChannelHandler handler;
    return handler;
}

} // namespace

void setWindowChannelHandler(WindowChannelHandler handler)
{
    receiver() = std::move(handler);
}

MethodResult invokeWindowMethod(const QString &method)
{
    // A copy: the receiver may replace itself while it runs.
    const WindowChannelHandler handler = receiver();
    if (!handler)
        return MethodResult::missingReceiver;
    return handler(method);
}

void bringAppToFront()
{
    invokeWindowMethod(QStringLiteral("bringToFront"));
}

} // namespace hvt
