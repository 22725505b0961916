/*
 * Plays the controlled computer on the channels handed to addChannel. Input text is parsed,
 * recorded and signalled, while control text is offered to the file link first and handled as a
 * command only when the link does not take it. Replies go through sendCtl, which drops them unless
 * the control channel is open, so input arriving earlier is still recorded but gets no echo. Files
 * from the parent gather in an in-memory sink and reach the received table once they are closed.
 */
#include "child_remote.h"

#include "peer_json.h"
#include "transfer_sink.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace hvt::fake {

namespace {

// Keeps a file from the parent in memory and tells the service when it is whole.
class RemoteChildSink final : public TransferSink {
public:
    RemoteChildSink(QString path, std::function<void(QByteArray)> done)
        : m_path(std::move(path))
        , m_done(std::move(done))
    {
    }
    // Reports success at once, because appending to memory leaves nothing to wait for.
    void add(const QByteArray &bytes, std::function<void(bool ok)> done) override
    {
        m_data += bytes;
        done(true);
    }
    void close(std::function<void(bool ok, std::optional<QString> path)> done) override
    {
        // The bytes are handed over before success is reported, so the file is already stored when
        // the sender's side hears of it. The path is only reported back; nothing is written to
        // disk.
        if (m_done)
            m_done(std::exchange(m_data, {}));
        done(true, m_path);
    }
    void abort(std::function<void()> done) override
    {
        // An aborted file never reaches m_done, so no partial content shows up among the received
        // files.
        m_data.clear();
        done();
    }

private:
    QString m_path;
    std::function<void(QByteArray)> m_done;
    QByteArray m_data;
};

} // namespace

RemoteChild::RemoteChild(QString platform, QString childName, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_childName(std::move(childName))
{
}

RemoteChild::~RemoteChild()
{
    if (m_link)
        m_link->close();
}

QByteArray RemoteChild::demoFile()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF1, 0xE8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x0E, 0x6B, 0x5C));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(40, 40, 120, 120));
    p.setBrush(QColor(0xD9, 0x65, 0x3B));
    p.drawRect(QRectF(180, 80, 100, 80));
    // Painting has to end before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void RemoteChild::addChannel(const QString &label, DataChannel *channel)
{
    // Both channels share one handler; the captured label lets it tell them apart later.
    if (label == QLatin1String("input") || label == QLatin1String("move")) {
        connect(channel, &DataChannel::textReceived, this, [this, label](const QString &text) { onInput(label, text); });
        return;
    }
    if (label != QLatin1String("ctl"))
        return;
    m_ctl = channel;
    FileLink::Io io = FileLink::channelIo(*channel);
    const QString folder = m_platform == QLatin1String("macos") ? QStringLiteral("/Users/%1/Downloads/").arg(m_childName.toLower())
                                                                 : QStringLiteral("C:\\Users\\%1\\Downloads\\").arg(m_childName);
    // The sink's callback holds a guarded pointer, so a file that finishes after this object is
    // gone is dropped instead of touching freed memory.
    QPointer<RemoteChild> self(this);
    io.openSink = [self, folder](const QString &name, qint64, FileLink::SinkReady ready) {
        ready(std::make_unique<RemoteChildSink>(folder + name, [self, name](QByteArray data) {
            if (!self)
                return;
            // Stored before the signal, so a listener can read the file right away. A second file
            // with the same name replaces the first.
            self->m_received.insert(name, data);
            Q_EMIT self->fileReceived(name);
        }));
    };
    m_link = std::make_unique<FileLink>(std::move(io));
    connect(channel, &DataChannel::textReceived, this, &RemoteChild::onCtl);
    connect(channel, &DataChannel::binaryReceived, this, [this](const QByteArray &bytes) {
        if (m_link)
            m_link->onBinary(bytes);
    });
    connect(channel, &DataChannel::closed, this, [this] {
        if (m_link)
            m_link->close();
    });
    connect(channel, &DataChannel::opened, this, &RemoteChild::onCtlOpen);
    // A channel that is already open may have emitted its signal before the connection above
    // existed, so the greeting is sent directly.
    if (channel->isOpen())
        onCtlOpen();
}

void RemoteChild::onCtlOpen()
{
    sendScreens();
    if (m_platform == QLatin1String("macos"))
        sendCtl(Json { { "t", "perm" }, { "screen", true }, { "ax", false } });
}

void RemoteChild::sendScreens()
{
    Json list = Json::array();
    list.push_back(Json { { "id", "1" }, { "name", "Main display" } });
    list.push_back(Json { { "id", "2" }, { "name", "Second display" } });
    // "current" is "1" until a "screen" message picks another id; after one with id "2" the same
    // list goes out with "current" set to "2".
    sendCtl(Json { { "t", "screens" }, { "list", list }, { "current", json::toStd(m_currentScreen) } });
}

void RemoteChild::sendCtl(const Json &message)
{
    if (m_ctl && m_ctl->isOpen())
        m_ctl->sendText(QString::fromUtf8(json::dump(message)));
}

void RemoteChild::copyOnChild(const QString &text)
{
    m_clipboard = text;
    sendCtl(Json { { "t", "clip" }, { "text", json::toStd(text) } });
}

void RemoteChild::onInput(const QString &channel, const QString &text)
{
    Json event;
    try {
        event = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        return;
    }
    if (!event.is_object())
        return;
    // Text that is not a JSON object never gets this far, so the log holds objects only. Events
    // from "move" are logged and signalled too, but stop before the echo.
    m_events.append({ channel, event });
    Q_EMIT inputReceived(channel, event);
    if (channel != QLatin1String("input"))
        return;
    sendCtl(Json { { "t", "echo" }, { "e", event } });
    // Ctrl+C (or Cmd+C on a Mac) copies something on the child.
    const auto key = json::textIfString(event, "k");
    const Json *mods = json::member(event, "mods");
    const QString command = m_platform == QLatin1String("macos") ? QStringLiteral("meta") : QStringLiteral("ctrl");
    // On Windows, {"k":"c","mods":["ctrl"]} is echoed and then followed by a "clip" message; on a
    // Mac the same event is only echoed, since "meta" is needed there. Other modifiers may be held
    // as well.
    if (key == QLatin1String("c") && mods && mods->is_array() && json::strings(mods).contains(command))
        copyOnChild(QStringLiteral("Copied on %1's computer").arg(m_childName));
}

void RemoteChild::onCtl(const QString &text)
{
    // Text the file link accepts ends here and is not listed in controls().
    if (m_link && m_link->onText(text))
        return;
    Json message;
    try {
        message = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        return;
    }
    if (!message.is_object())
        return;
    m_controls.append(message);
    // A missing or non-string "t" becomes an empty string, which matches no branch; the message
    // has been recorded all the same.
    const QString t = json::textIfString(message, "t").value_or(QString());
    if (t == QLatin1String("clip")) {
        // A child reports every change of its clipboard, this one included.
        const QString clip = json::textIfString(message, "text").value_or(QString());
        m_clipboard = clip;
        sendCtl(Json { { "t", "clip" }, { "text", json::toStd(clip) } });
    } else if (t == QLatin1String("pick")) {
        if (m_link) {
            const QByteArray bytes = demoFile();
            m_link->send(QString::fromLatin1(demoFileName), bytes.size(), ByteStream::fromBytes(bytes));
        }
    } else if (t == QLatin1String("screen")) {
        // Without a string "id" the selection stays as it was and no list is sent back.
        if (const auto id = json::textIfString(message, "id")) {
            m_currentScreen = *id;
            sendScreens();
        }
    } else if (t == QLatin1String("permReset")) {
        sendCtl(Json { { "t", "permReset" }, { "ok", true } });
    }
}

} // namespace hvt::fake
