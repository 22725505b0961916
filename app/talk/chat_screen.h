#pragma once

// The chat with one child device: its history and live messages as bubbles,
// the parent's messages shown at once while they are sent (a failed one is
// sent again on a tap), and for a child computer the push-to-talk panel.

#include "device.h"
#include "net/event_stream.h"
#include "talk/chat_log.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace hvt {
class FamilyStore;
class IconButton;
class Spinner;
} // namespace hvt

namespace hvt::rtc {
class TalkSession;
}

namespace hvt::talk {

using rtc::TalkSession;
class TalkHoldButton;

class ChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxMessageLength = 1000;

    ChatScreen(FamilyStore &store, Device device, QWidget *parent = nullptr);
    // Tests: the talk session's own controller.
    ChatScreen(FamilyStore &store, Device device, TalkSession *talk, QWidget *parent = nullptr);
    ~ChatScreen() override;

    static bool canTalk(const FamilyStore &store, const Device &device);

    const ChatLog &log() const { return m_log; }
    bool isLoading() const { return m_loading; }
    TalkSession *talk() const { return m_talk; }
    QPlainTextEdit *input() const { return m_input; }
    // Sends the input's text, or again the failed item `key`.
    void send(std::optional<quint64> key = std::nullopt);
    QString displayName() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> deliver(quint64 key, QString text);
    void rebuildBubbles();
    void refreshTalk();
    void scrollToBottom();
    QWidget *bubble(const ChatItem &item);

    FamilyStore &m_store;
    Device m_device;
    ChatLog m_log;
    bool m_loading = true;
    // The catalogue's sentence when the history could not be read.
    QString m_loadFailure;
    QPointer<TalkSession> m_talk;
    Subscription m_chat;

    QLabel *m_title = nullptr;
    QPushButton *m_talkButton = nullptr;
    QWidget *m_talkPanel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_empty = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QAbstractButton *m_sendButton = nullptr;
};

} // namespace hvt::talk
