#pragma once

// The child's side of remote control as the stand-in plays it, on the channels
// the parent opens: "input" and "move" events are kept (and the "input" ones
// echoed on "ctl" so their arrival can be timed), "ctl" reports the child's
// displays, keeps a clipboard, answers the permission repair, serves a demo
// file on "pick" and takes the parent's files over the file link.

#include "data_channel.h"
#include "file_transfer.h"
#include "json_support.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace hvt::fake {

class RemoteChild : public QObject {
    Q_OBJECT
public:
    // `platform`: the device's platform name ("windows", "macos", …).
    explicit RemoteChild(QString platform, QString childName, QObject *parent = nullptr);
    ~RemoteChild() override;

    // A channel the parent opened; "input", "move" and "ctl" are served.
    void addChannel(const QString &label, DataChannel *channel);

    struct Event {
        QString channel; // "input" or "move"
        Json event;
    };
    const QList<Event> &events() const { return m_events; }
    const QString &clipboard() const { return m_clipboard; }
    // Files the parent sent, by name.
    const QHash<QString, QByteArray> &received() const { return m_received; }
    const QList<Json> &controls() const { return m_controls; }
    // Sends the child's clipboard to the parent, as after a copy there.
    void copyOnChild(const QString &text);

    // The demo file a "pick" sends.
    static QByteArray demoFile();
    static constexpr const char *demoFileName = "drawing.png";

Q_SIGNALS:
    void inputReceived(const QString &channel, const hvt::Json &event);
    void fileReceived(const QString &name);

private:
    void onCtlOpen();
    void onCtl(const QString &text);
    void onInput(const QString &channel, const QString &text);
    void sendCtl(const Json &message);
    void sendScreens();

    QString m_platform;
    QString m_childName;
    QPointer<DataChannel> m_ctl;
    std::unique_ptr<FileLink> m_link;
    QList<Event> m_events;
    QList<Json> m_controls;
    QString m_clipboard;
    QString m_currentScreen = QStringLiteral("1");
    QHash<QString, QByteArray> m_received;
};

} // namespace hvt::fake
