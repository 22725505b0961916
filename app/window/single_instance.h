#pragma once

// One running copy per user. A second launch finds the first, asks it to bring
// its window to the front and leaves. On Linux a local socket in the user's
// runtime folder, named after the one identifier that also names the request;
// on macOS the distributed notification (single_instance_mac.mm).

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

namespace hvt {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first, // this copy runs and listens for later ones
        otherNotified, // another copy runs and was asked to show its window
    };

    // The bundle identifier, or "vn.orbinet" when there is none.
    static QString identifier();
    // identifier() followed by ".show": the name of the request, and of the
    // socket through which it travels.
    static QString showName();

    explicit SingleInstance(QString name = showName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Where the socket lives (Linux): a path in the user's runtime folder.
    QString socketPath() const;

Q_SIGNALS:
    // A later copy asked for the window.
    void showRequested();

private:
    void onConnection();

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace hvt
