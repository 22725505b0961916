#pragma once

// The socket of one group call, as the call's controller sees it: text frames
// in and out, and one end. Tests put a fake in its place.

#include <QObject>
#include <QString>

#include <memory>

namespace hvt {

class GroupStore;

class GroupCallSocket : public QObject {
    Q_OBJECT
public:
    ~GroupCallSocket() override = default;

    // False when the frame could not be handed over.
    virtual bool sendText(const QString &text) = 0;
    // Closes without a further `closed`.
    virtual void close() = 0;

Q_SIGNALS:
    void textReceived(const QString &text);
    // The stream ended; `opened` tells whether it was ever open (a failed
    // connect ends it too). At most once.
    void closed(bool opened);

protected:
    GroupCallSocket() = default;
};

// The group-call socket for a call's token, on the server's own host, through
// the connector (and so the TLS trust) of the family store's REST client.
std::unique_ptr<GroupCallSocket> openGroupCallSocket(GroupStore &groups, const QString &token);

} // namespace hvt
