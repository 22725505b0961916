#include "net/group_call_socket.h"

#include "net/api.h"
#include "net/group_store.h"
#include "net/live_socket.h"

namespace hvt {

namespace {

class ServerGroupCallSocket final : public GroupCallSocket {
public:
    explicit ServerGroupCallSocket(LiveSocketPtr socket)
        : m_socket(std::move(socket))
    {
        connect(m_socket.get(), &LiveSocket::textReceived, this, &GroupCallSocket::textReceived);
        connect(m_socket.get(), &LiveSocket::ended, this, [this] {
            if (m_done)
                return;
            m_done = true;
            Q_EMIT closed(m_socket->readiness() == LiveSocket::Readiness::ready);
        });
    }

    bool sendText(const QString &text) override
    {
        return m_socket && !m_done && m_socket->sendText(text);
    }

    void close() override
    {
        m_done = true;
        m_socket.reset();
    }

private:
    LiveSocketPtr m_socket;
    bool m_done = false;
};

} // namespace

std::unique_ptr<GroupCallSocket> openGroupCallSocket(GroupStore &groups, const QString &token)
{
    return std::make_unique<ServerGroupCallSocket>(groups.connectCallSocket(token));
}

} // namespace hvt
