#include "remote/remote_screen.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/snack_bar_clear.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/rc_texts.h"
#include "remote/remote_controller.h"
#include "remote/remote_history.h"
#include "remote/remote_icons.h"
#include "remote/remote_keys.h"
#include "remote/remote_status.h"
#include "remote/remote_texts.h"
#include "remote/remote_video.h"
#include "transfer_sink.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt::remote {

namespace {

bool deviceIsLite(const Device &device)
{
    return device.status.isLite() || device.platform == DevicePlatform::android;
}

// The height an overlay needs at a width, with the widgets it was just given.
constexpr int CompactWidth = 600;
constexpr int PastedExcerptChars = 40;

int overlayHeight(QWidget *overlay, int width)
{
    QLayout *layout = overlay->layout();
    if (!layout)
        return overlay->sizeHint().height();
    layout->activate();
    const int forWidth = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : -1;
    return forWidth > 0 ? forWidth : layout->totalSizeHint().height();
}

} // namespace

QStringList remoteMenuItems(const Device &device)
{
    const bool lite = deviceIsLite(device);
    const bool android = device.platform == DevicePlatform::android;
    QStringList items;
    if (!lite)
        items << QStringLiteral("send") << QStringLiteral("get");
    if (!android)
        items << QStringLiteral("paste");
    if (!lite)
        items << QStringLiteral("sas");
    if (!android)
        items << QStringLiteral("restart");
    return items;
}

RemoteScreen::RemoteScreen(rtc::SessionContext context, Device device, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_store(context.store)
    , m_device(std::move(device))
{
    setObjectName(QStringLiteral("remoteScreen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_bar = new AppBar(l10n::texts().rcTitle(m_device.name));
    m_bar->titleLabel()->setElided(true);
    m_screenButton = new IconButton(RemoteIcon::monitor, rk("screen"));
    m_screenButton->setObjectName(QStringLiteral("rcScreenMenu"));
    connect(m_screenButton, &QAbstractButton::clicked, this, &RemoteScreen::showScreenMenu);
    m_qualityButton = new IconButton(RemoteIcon::hd, rk("quality"));
    m_qualityButton->setObjectName(QStringLiteral("rcQualityMenu"));
    connect(m_qualityButton, &QAbstractButton::clicked, this, &RemoteScreen::showQualityMenu);
    m_moreButton = new IconButton(Icon::moreVert, rk("more"));
    m_moreButton->setObjectName(QStringLiteral("rcMoreMenu"));
    connect(m_moreButton, &QAbstractButton::clicked, this, &RemoteScreen::showMoreMenu);
    m_fullButton = new IconButton(RemoteIcon::fullscreen, rk("full"));
    m_fullButton->setObjectName(QStringLiteral("rcFull"));
    connect(m_fullButton, &QAbstractButton::clicked, this, [this] { setFull(true); });
    m_historyButton = new IconButton(RemoteIcon::history, l10n::texts().rcHistory());
    m_historyButton->setObjectName(QStringLiteral("rcHistoryButton"));
    connect(m_historyButton, &QAbstractButton::clicked, this,
        [this] { openPage(this, new RemoteHistoryScreen(m_store, m_device)); });
    m_endButton = makeButton(ButtonKind::filled, l10n::texts().rcEnd());
    m_endButton->setObjectName(QStringLiteral("rcEnd"));
    setButtonIcon(m_endButton, RemoteIcon::stop);
    m_endButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; }").arg(QColor(Hvt::orange).name()));
    connect(m_endButton, &QPushButton::clicked, this, [this] {
        if (m_rc)
            m_rc->end();
    });
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_screenButton, m_qualityButton, m_moreButton, m_fullButton, m_historyButton, m_endButton })
        m_bar->addAction(w);
    m_layout->addWidget(m_bar);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("rcBody"));
    m_body->installEventFilter(this);
    m_layout->addWidget(m_body, 1);

    openSession();
}

RemoteScreen::~RemoteScreen()
{
    if (m_rc) {
        disconnect(m_rc, nullptr, this, nullptr);
        m_rc->dispose();
        m_rc->deleteLater();
    }
}

RemoteController *RemoteScreen::controller() const
{
    return m_rc;
}

void RemoteScreen::openSession()
{
    m_rc = new RemoteController(m_context, m_device, RemoteEnvironment::system(), this);
    connect(m_rc, &RemoteController::changed, this, &RemoteScreen::scheduleRefresh);
    m_rc->start();
    refresh();
}

void RemoteScreen::retry()
{
    if (m_rc) {
        disconnect(m_rc, nullptr, this, nullptr);
        m_rc->dispose();
        m_rc->deleteLater();
    }
    delete m_video;
    delete m_status;
    delete m_notice;
    delete m_transfers;
    delete m_keys;
    m_keysKind = 0;
    openSession();
}

void RemoteScreen::setFull(bool full)
{
    if (full == m_full)
        return;
    m_full = full;
    m_keysInFull = false;
    refresh();
}

void RemoteScreen::setKeysInFull(bool shown)
{
    m_keysInFull = shown;
    refresh();
}

void RemoteScreen::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void RemoteScreen::refreshNow()
{
    m_refreshQueued = false;
    refresh();
}

bool RemoteScreen::compact() const
{
    return width() < CompactWidth;
}

void RemoteScreen::refreshBar(bool connected)
{
    m_bar->setVisible(!(m_full && connected));
    m_screenButton->setVisible(connected && m_rc->screens().size() > 1);
    m_qualityButton->setVisible(connected);
    // On a narrow window full screen and the history move into the menu, so
    // the title keeps its room.
    m_moreButton->setVisible(connected && (compact() || !remoteMenuItems(m_device).isEmpty()));
    m_fullButton->setVisible(connected && !compact());
    m_historyButton->setVisible(!compact() || !connected);
    m_endButton->setVisible(m_rc->isActive());
}

void RemoteScreen::refresh()
{
    if (!m_rc)
        return;
    const bool connected = m_rc->phase() == RcPhase::Connected;
    if (m_full && !connected) {
        m_full = false;
        m_keysInFull = false;
    }
    refreshBar(connected);

    if (connected && hasRemotePicture(*m_rc)) {
        delete m_status;
        if (!m_video) {
            m_video = new RemoteVideo(*m_rc, m_body);
            m_video->show();
        }
        m_video->update();
    } else {
        delete m_video;
        if (!m_status) {
            m_status = new StatusPanel(
                *m_rc, m_device.childName, [this] { QTimer::singleShot(0, this, &RemoteScreen::retry); }, m_body);
            m_status->show();
        } else {
            m_status->refresh();
        }
    }

    // One notice at a time, the most pressing first: a Mac that cannot be
    // seen or steered, then a secure desktop, then a phone's screen.
    QString noticeText;
    QList<QWidget *> noticeButtons;
    if (connected && !m_rc->missingPerms().empty()) {
        noticeText = macPermLines(*m_rc).join(QLatin1Char('\n'));
        if (!m_rc->relaunchSent()) {
            QPointer<RemoteController> rc = m_rc;
            if (m_rc->missingPerms().count(QStringLiteral("screen"))) {
                auto *b = new QPushButton(rk("mac.relaunch"));
                b->setObjectName(QStringLiteral("rcMacRelaunch"));
                connect(b, &QPushButton::clicked, this, [rc] {
                    if (rc)
                        rc->macPermRelaunch();
                });
                noticeButtons << b;
            }
            const QString reset = m_rc->permReset().value_or(QString());
            if (reset.isEmpty() || reset == QLatin1String("fail")) {
                auto *b = new QPushButton(rk("mac.reset"));
                b->setObjectName(QStringLiteral("rcMacReset"));
                connect(b, &QPushButton::clicked, this, [rc] {
                    if (rc)
                        rc->macPermReset();
                });
                noticeButtons << b;
            }
            for (QWidget *b : noticeButtons)
                b->setStyleSheet(QStringLiteral(
                    "QPushButton { color: white; background: transparent; border: 1px solid "
                    "rgba(255,255,255,0.7); border-radius: 12px; padding: 4px 10px; font-size: 12px; }"));
        }
    } else if (connected && m_rc->secureDesk()) {
        noticeText = deskNotice(*m_rc->deskName());
    } else if (connected && m_rc->childIsAndroid() && (m_rc->screenOff() || m_rc->screenLocked())) {
        noticeText = m_rc->screenOff() ? rk("a.screenOff") : rk("a.locked");
    }
    if (noticeText.isEmpty()) {
        delete m_notice;
    } else {
        if (!m_notice)
            m_notice = new RemoteNotice(m_body);
        m_notice->setContent(noticeText, noticeButtons);
        m_notice->show();
        m_notice->raise();
    }

    if (!m_transfers)
        m_transfers = new TransfersPanel(*m_rc, m_body);
    m_transfers->refresh();
    m_transfers->raise();

    const bool fullPanel = connected && m_full;
    if (fullPanel) {
        delete m_fullPanel;
        auto *panel = new QWidget(m_body);
        panel->setObjectName(QStringLiteral("rcFullPanel"));
        panel->setStyleSheet(QStringLiteral("#rcFullPanel { background: rgba(0,0,0,0.55); border-radius: 20px; }"));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 2, 4, 2);
        auto white = [](const Theme &) { return QColor(Qt::white); };
        auto *keys = new IconButton(m_keysInFull ? RemoteIcon::keyboardHide : RemoteIcon::keyboard, rk("keys"));
        keys->setObjectName(QStringLiteral("rcKeysToggle"));
        keys->setIconColor(white);
        keys->setFocusPolicy(Qt::NoFocus);
        connect(keys, &QAbstractButton::clicked, this, [this] { setKeysInFull(!m_keysInFull); });
        auto *exit = new IconButton(RemoteIcon::fullscreenExit, rk("fullExit"));
        exit->setObjectName(QStringLiteral("rcFullExit"));
        exit->setIconColor(white);
        exit->setFocusPolicy(Qt::NoFocus);
        connect(exit, &QAbstractButton::clicked, this, [this] { setFull(false); });
        row->addWidget(keys);
        row->addWidget(exit);
        m_fullPanel = panel;
        panel->show();
        panel->raise();
    } else {
        delete m_fullPanel;
    }

    const int wantKeys = connected && (!m_full || m_keysInFull) ? (m_rc->childIsAndroid() ? 2 : 1) : 0;
    if (wantKeys != m_keysKind) {
        delete m_keys;
        m_keysKind = wantKeys;
        if (wantKeys == 1)
            m_keys = new KeyBar(*m_rc);
        else if (wantKeys == 2)
            m_keys = new AndroidKeys(*m_rc);
        if (m_keys) {
            m_layout->addWidget(m_keys);
            keepSnackBarsClear(m_keys); // "Sent" must not cover the typing row
        }
    }
    placeOverlays();
}

void RemoteScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_rc)
        refreshBar(m_rc->phase() == RcPhase::Connected);
}

bool RemoteScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void RemoteScreen::placeOverlays()
{
    const QRect area = m_body->rect();
    if (m_video)
        m_video->setGeometry(area);
    if (m_status)
        m_status->setGeometry(area);
    const int inner = std::max(0, area.width() - 24);
    if (m_notice) {
        const int w = std::min(inner, 640);
        const int h = overlayHeight(m_notice, w);
        m_notice->setGeometry((area.width() - w) / 2, 8, w, h);
    }
    int transfersHeight = 0;
    if (m_transfers && m_transfers->isVisible()) {
        const int w = std::min(inner, 560);
        const int h = overlayHeight(m_transfers, w);
        const int x = layoutDirection() == Qt::RightToLeft ? area.width() - 12 - w : 12;
        m_transfers->setGeometry(x, area.height() - 12 - h, w, h);
        // The zoom buttons stay reachable above tiles that reach their corner.
        if (w + 12 + 150 > area.width())
            transfersHeight = h + 8;
    }
    if (m_video)
        m_video->setBottomInset(transfersHeight);
    if (m_fullPanel) {
        const QSize s = m_fullPanel->sizeHint();
        const int x = layoutDirection() == Qt::RightToLeft ? 12 : area.width() - 12 - s.width();
        m_fullPanel->setGeometry(x, 12, s.width(), s.height());
    }
}

// ------------------------------------------------------------------ menus

void RemoteScreen::showScreenMenu()
{
    if (!m_rc)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RcScreen &screen : m_rc->screens()) {
        QAction *action = menu->addAction(screen.name.isEmpty() ? screen.id : screen.name);
        action->setCheckable(true);
        action->setChecked(m_rc->currentScreen() == screen.id);
        const QString id = screen.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_rc)
                m_rc->selectScreen(id);
        });
    }
    menu->popup(m_screenButton->mapToGlobal(QPoint(0, m_screenButton->height())));
}

void RemoteScreen::showQualityMenu()
{
    if (!m_rc)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const char *level : { "low", "auto", "high" }) {
        const QString name = QString::fromLatin1(level);
        QAction *action = menu->addAction(rck(QStringLiteral("q.") + name));
        action->setCheckable(true);
        action->setChecked(m_rc->quality() == name);
        connect(action, &QAction::triggered, this, [this, name] {
            if (m_rc)
                m_rc->setQuality(name);
        });
    }
    menu->popup(m_qualityButton->mapToGlobal(QPoint(0, m_qualityButton->height())));
}

void RemoteScreen::showMoreMenu()
{
    if (!m_rc)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor ink = currentTheme().scheme.onSurface;
    for (const QString &item : remoteMenuItems(m_device)) {
        QAction *action = nullptr;
        if (item == QLatin1String("send")) {
            action = menu->addAction(makeIcon(RemoteIcon::upload, ink), rk("sendFile"));
            connect(action, &QAction::triggered, this, &RemoteScreen::pickAndSend);
        } else if (item == QLatin1String("get")) {
            action = menu->addAction(makeIcon(RemoteIcon::download, ink), rk("getFile"));
            connect(action, &QAction::triggered, this, [this] {
                if (m_rc)
                    m_rc->requestChildFile();
            });
        } else if (item == QLatin1String("paste")) {
            action = menu->addAction(makeIcon(RemoteIcon::paste, ink), rk("clipToChild"));
            connect(action, &QAction::triggered, this, [this] {
                if (m_rc)
                    pasteToChild();
            });
        } else if (item == QLatin1String("sas")) {
            action = menu->addAction(makeIcon(RemoteIcon::sas, ink), QStringLiteral("Ctrl+Alt+Del"));
            connect(action, &QAction::triggered, this, [this] {
                if (m_rc)
                    m_rc->sendSas();
            });
        } else if (item == QLatin1String("restart")) {
            action = menu->addAction(makeIcon(RemoteIcon::restart, ink), rk("restart"));
            connect(action, &QAction::triggered, this, &RemoteScreen::askRestart);
        }
        if (action)
            action->setObjectName(QStringLiteral("rcMenu_") + item);
    }
    if (compact()) {
        menu->addSeparator();
        QAction *full = menu->addAction(makeIcon(RemoteIcon::fullscreen, ink), rk("full"));
        full->setObjectName(QStringLiteral("rcMenu_full"));
        connect(full, &QAction::triggered, this, [this] { setFull(true); });
        QAction *history = menu->addAction(makeIcon(RemoteIcon::history, ink), l10n::texts().rcHistory());
        history->setObjectName(QStringLiteral("rcMenu_history"));
        connect(
            history, &QAction::triggered, this, [this] { openPage(this, new RemoteHistoryScreen(m_store, m_device)); });
    }
    menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
}

// The parent sees what went: the start of the text, as a sent file's name.
void RemoteScreen::pasteToChild()
{
    const std::optional<QString> pasted = m_rc->pasteToChild();
    if (!pasted)
        return;
    QString excerpt = pasted->simplified();
    if (excerpt.size() > PastedExcerptChars)
        excerpt = excerpt.left(PastedExcerptChars) + QStringLiteral("…");
    showSnackBar(this, rk("sent", { { QStringLiteral("name"), QStringLiteral("“%1”").arg(excerpt) } }));
}

void RemoteScreen::pickAndSend()
{
    auto *picker = new QFileDialog(window(), rk("sendFile"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFile);
    QPointer<RemoteScreen> self(this);
    connect(picker, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (!self || !self->m_rc || path.isEmpty())
            return;
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return;
        const qint64 size = file->size();
        if (size < 0)
            return;
        const QString name = QFileInfo(path).fileName();
        self->m_rc->sendFile(name, size, ByteStream::fromDevice(std::move(file)));
    });
    picker->open();
}

void RemoteScreen::askRestart()
{
    auto *box = new DialogBox(rk("restartAsk"));
    box->addMessage(rk("restartNote"));
    auto *no = box->addAction(l10n::texts().huy(), false);
    connect(no, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    auto *yes = box->addAction(rk("restart"), true);
    yes->setObjectName(QStringLiteral("rcRestartYes"));
    connect(yes, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    showDialog(this, box).then(this, [this](const QVariant &answer) {
        if (answer.isValid() && answer.toBool() && m_rc)
            m_rc->restart();
    });
}

} // namespace hvt::remote
