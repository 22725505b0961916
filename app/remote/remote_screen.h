#pragma once

// The full-window page on which the parent controls one child device: the
// session's progress while it is not connected, then the child's screen with
// the display and quality menus, the command menu, full-screen mode, the
// history and the end button around it, the key bar under it, and notices and
// transfers over it.

#include "device.h"
#include "rtc/session_context.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace hvt {
class AppBar;
class FamilyStore;
class IconButton;
} // namespace hvt

namespace hvt::remote {

class RemoteController;
class RemoteNotice;
class RemoteVideo;
class StatusPanel;
class TransfersPanel;

// The command menu's items for a device: "send", "get", "paste", "sas", "restart".
QStringList remoteMenuItems(const Device &device);

class RemoteScreen : public QWidget {
    Q_OBJECT
public:
    RemoteScreen(rtc::SessionContext context, Device device, QWidget *parent = nullptr);
    ~RemoteScreen() override;

    RemoteController *controller() const;
    bool isFull() const { return m_full; }
    void setFull(bool full);
    void setKeysInFull(bool shown);
    void retry();
    // Refreshes at once instead of on the next loop turn (tests, pictures).
    void refreshNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openSession();
    void scheduleRefresh();
    void refresh();
    void refreshBar(bool connected);
    bool compact() const;
    void placeOverlays();
    void showScreenMenu();
    void showQualityMenu();
    void showMoreMenu();
    void pickAndSend();
    void pasteToChild();
    void askRestart();

    rtc::SessionContext m_context;
    FamilyStore &m_store;
    Device m_device;
    QPointer<RemoteController> m_rc;
    bool m_full = false;
    bool m_keysInFull = false;
    bool m_refreshQueued = false;

    AppBar *m_bar = nullptr;
    IconButton *m_screenButton = nullptr;
    IconButton *m_qualityButton = nullptr;
    IconButton *m_moreButton = nullptr;
    IconButton *m_fullButton = nullptr;
    IconButton *m_historyButton = nullptr;
    QPushButton *m_endButton = nullptr;
    QWidget *m_body = nullptr;
    QPointer<RemoteVideo> m_video;
    QPointer<StatusPanel> m_status;
    QPointer<RemoteNotice> m_notice;
    QPointer<TransfersPanel> m_transfers;
    QPointer<QWidget> m_fullPanel;
    QPointer<QWidget> m_keys;
    QVBoxLayout *m_layout = nullptr;
    int m_keysKind = 0; // 0 none, 1 desktop bar, 2 Android keys
};

} // namespace hvt::remote
