#pragma once

// The full-window page of one group call: one tile per participant (the
// parent's own first), the call's state with a running clock, short notices
// and the call's buttons. Without a call id it starts a call of the group,
// with one it joins that running call. The page owns the call's controller.

#include "groups/group_call.h"
#include "net/group_store.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hvt::media {
class SoundPlayer;
}

namespace hvt {

class FamilyStore;
class GroupTileGrid;
class Label;
class RoundButtonRow;

// Where a call's socket and rings come from, handed to the pages that make or
// answer a call; each one left empty is the real one: the server's call
// socket, the page's own ringback tone and the process-wide ring. (The media
// come from the session's engine, which tests replace with a fake one.)
struct GroupCallParts {
    std::function<std::unique_ptr<GroupCallSocket>(GroupStore &, const QString &token)> openSocket;
    std::function<void(bool)> ringback;
    // The ring of incoming calls: true starts it, false stops it.
    std::function<void(bool)> incomingRing;
};

// The STUN server a call's peers use when the server names none (a build setting).
QString groupCallFallbackStun();

// mm:ss, or h:mm:ss from one hour on.
QString groupCallClock(qint64 seconds);
// Columns of the tile grid for n tiles in an area w × h.
int groupGridColumns(int n, int w, int h);

class GroupCallScreen : public QWidget {
    Q_OBJECT
public:
    GroupCallScreen(FamilyStore &store, FamilyGroup group, bool video, std::optional<QString> callId,
        QWidget *parent = nullptr, GroupCallParts parts = {});
    ~GroupCallScreen() override;

    GroupCallController *call() const { return m_call.get(); }
    bool speaker() const { return m_speaker; }
    QString statusText() const;
    QString toastText() const;
    void showToast(const QString &text);
    void toggleSpeaker();
    QCoro::Task<void> hangUp();

protected:
    void changeEvent(QEvent *event) override;

private:
    void draw();
    void drawButtons();
    QCoro::Task<void> begin();

    FamilyStore &m_store;
    FamilyGroup m_group;
    bool m_video;
    std::optional<QString> m_callId;
    GroupCallParts m_parts;
    std::unique_ptr<GroupCallController> m_call;
    std::unique_ptr<media::SoundPlayer> m_ringback; // made on first use
    bool m_speaker;
    QTimer m_clock;
    QTimer m_toastTimer;
    QString m_toast;
    Label *m_title = nullptr;
    Label *m_status = nullptr;
    Label *m_bigStatus = nullptr;
    Label *m_toastLabel = nullptr;
    GroupTileGrid *m_grid = nullptr;
    QWidget *m_area = nullptr;
    RoundButtonRow *m_buttons = nullptr;
};

} // namespace hvt
