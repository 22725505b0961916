#pragma once

// The chat of one family group: its history, messages arriving live, the
// parent's own messages shown at once and confirmed later (a failed one is
// sent again with a tap), and the way into the group's calls. The group is
// looked up by id on every use, so the page follows reloads.

#include "groups/group_model.h"
#include "net/event_stream.h"

#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace hvt {

class AppBar;
class FamilyStore;
class GroupRoundButton;
class IconButton;
class Label;

class GroupChatScreen : public QWidget {
    Q_OBJECT
public:
    GroupChatScreen(FamilyStore &store, QString groupId, QWidget *parent = nullptr);
    ~GroupChatScreen() override;

    const QString &groupId() const { return m_groupId; }
    const GroupChatItems &items() const { return m_items; }
    bool isLoading() const { return m_loading; }
    bool userInGroup() const;
    QPlainTextEdit *composer() const { return m_composer; }
    QWidget *composerRow() const { return m_composerRow; }
    QWidget *callBar() const { return m_callBar; }

    // Sends the composer's text, or again the text of a failed bubble.
    QCoro::Task<void> send(std::optional<quint64> retryKey = std::nullopt);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<FamilyGroup> group() const;
    bool mine(const GroupMessage &message) const;
    QCoro::Task<void> loadHistory();
    void addMessage(const GroupMessage &message, bool scroll);
    void draw();
    void drawHeader();
    void drawBubbles();
    void scrollToEnd();
    void openCall(bool video, std::optional<QString> callId);
    void openEditor();

    FamilyStore &m_store;
    QString m_groupId;
    GroupChatItems m_items;
    Subscription m_subscription;
    bool m_loading = true;
    AppBar *m_appBar = nullptr;
    Label *m_title = nullptr;
    Label *m_subtitle = nullptr;
    IconButton *m_videoAction = nullptr;
    IconButton *m_voiceAction = nullptr;
    IconButton *m_editAction = nullptr;
    QWidget *m_callBar = nullptr;
    Label *m_callText = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_bubbles = nullptr;
    QWidget *m_composerRow = nullptr;
    QPlainTextEdit *m_composer = nullptr;
    GroupRoundButton *m_send = nullptr;
};

} // namespace hvt
