#include "call/call_screen.h"

#include "call/call_texts.h"
#include "kit/buttons.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "media/call_icons.h"
#include "media/call_parts.h"
#include "media/call_tiles.h"
#include "media/round_button.h"
#include "net/family_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt::call {

namespace {

constexpr int CallBarHeight = 56;
constexpr int CallPreviewWidth = 110;
constexpr int CallPreviewHeight = 150;
constexpr int CallPreviewMargin = 12;
constexpr int CallButtonSize = 60;

} // namespace

CallScreen::CallScreen(rtc::SessionContext context, Device device, bool video, bool answering,
    std::optional<QString> answerId, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_device(std::move(device))
    , m_video(video)
    , m_answering(answering)
    , m_answerId(std::move(answerId))
    , m_speaker(video)
{
    makeCallPage(this, QStringLiteral("callScreen"));
    markCallSessionPage(this);

    m_remote = new VideoFill(this);
    m_remote->setObjectName(QStringLiteral("remoteVideo"));

    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 0, 16, 0);
    m_back = new IconButton(Icon::arrowBack, QCoreApplication::translate("QShortcut", "Back"), m_bar);
    m_back->setIconColor([](const Theme &) { return QColor(Qt::white); });
    connect(m_back, &QAbstractButton::clicked, this, &CallScreen::closePage);
    bar->addWidget(m_back);
    m_title = callLabel(QString(), 1.15, true, m_bar);
    m_title->setObjectName(QStringLiteral("callTitle"));
    m_title->setWordWrap(false);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    bar->addWidget(m_title, 1);

    m_center = new QWidget(this);
    auto *center = new QVBoxLayout(m_center);
    center->setSpacing(10);
    center->addStretch();
    auto *avatar = new CallAvatar(48, m_center);
    avatar->setName(displayName());
    m_avatar = nullptr;
    center->addWidget(avatar, 0, Qt::AlignHCenter);
    m_name = callLabel(displayName(), 1.8, true, m_center);
    center->addWidget(m_name);
    m_status = callLabel(QString(), 1.05, false, m_center);
    m_status->setObjectName(QStringLiteral("callStatus"));
    center->addWidget(m_status);
    m_note = callLabel(tc(QStringLiteral("ringingNote")), 0.9, false, m_center);
    m_note->setObjectName(QStringLiteral("ringingNote"));
    QPalette notePal = m_note->palette();
    notePal.setColor(QPalette::WindowText, QColor(255, 255, 255, 190));
    m_note->setPalette(notePal);
    center->addWidget(m_note);
    m_again = makeButton(ButtonKind::filled, callText(QStringLiteral("again")), m_center);
    m_again->setObjectName(QStringLiteral("callAgain"));
    setButtonIcon(m_again, glyph(m_video ? CallIcon::videocam : CallIcon::call));
    connect(m_again, &QPushButton::clicked, this, &CallScreen::callAgain);
    center->addSpacing(8);
    center->addWidget(m_again, 0, Qt::AlignHCenter);
    center->addStretch();

    m_clockLabel = callLabel(QString(), 1.2, true, this);
    m_clockLabel->setObjectName(QStringLiteral("callClock"));
    m_clockLabel->setWordWrap(false);
    auto *shadow = new QGraphicsDropShadowEffect(m_clockLabel);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 200));
    m_clockLabel->setGraphicsEffect(shadow);

    m_preview = new VideoFill(this);
    m_preview->setObjectName(QStringLiteral("ownPreview"));
    m_preview->setRadius(12);

    m_banner = callLabel(callText(QStringLiteral("noCamera")), 0.95, false, this);
    m_banner->setObjectName(QStringLiteral("noCameraBanner"));
    m_banner->setAutoFillBackground(true);
    m_banner->setMargin(10);
    QPalette bannerPal = m_banner->palette();
    bannerPal.setColor(QPalette::Window, QColor(0, 0, 0, 170));
    m_banner->setPalette(bannerPal);

    m_controls = new RoundButtonRow(8, this);
    m_micButton = new RoundButton(glyph(CallIcon::mic), callText(QStringLiteral("mute")), CallButtonSize, m_controls);
    m_micButton->setObjectName(QStringLiteral("micButton"));
    connect(m_micButton, &QAbstractButton::clicked, this, [this] {
        if (m_call)
            m_call->setMic(!m_call->mic());
    });
    m_controls->addButton(m_micButton);
    if (m_video) {
        m_camButton = new RoundButton(
            glyph(CallIcon::videocam), callText(QStringLiteral("camOff")), CallButtonSize, m_controls);
        m_camButton->setObjectName(QStringLiteral("camButton"));
        connect(m_camButton, &QAbstractButton::clicked, this, [this] {
            if (m_call)
                m_call->setCam(!m_call->camera());
        });
        m_controls->addButton(m_camButton);
        m_flipButton = new RoundButton(
            glyph(CallIcon::flipCamera), callText(QStringLiteral("flip")), CallButtonSize, m_controls);
        m_flipButton->setObjectName(QStringLiteral("flipButton"));
        connect(m_flipButton, &QAbstractButton::clicked, this, [this] {
            if (m_call)
                m_call->switchCamera();
        });
        m_controls->addButton(m_flipButton);
    }
    m_speakerButton
        = new RoundButton(glyph(CallIcon::volumeUp), callText(QStringLiteral("speaker")), CallButtonSize, m_controls);
    m_speakerButton->setObjectName(QStringLiteral("speakerButton"));
    connect(m_speakerButton, &QAbstractButton::clicked, this, [this] {
        m_speaker = !m_speaker;
        refresh();
        if (m_call)
            m_call->setSpeaker(m_speaker);
    });
    m_controls->addButton(m_speakerButton);
    m_endButton
        = new RoundButton(glyph(CallIcon::callEnd), callText(QStringLiteral("end")), CallButtonSize, m_controls);
    m_endButton->setObjectName(QStringLiteral("endButton"));
    m_endButton->setColors(RoundButton::endRed(), Qt::white);
    connect(m_endButton, &QAbstractButton::clicked, this, [this] {
        if (m_call)
            m_call->end();
    });
    m_controls->addButton(m_endButton);
    // A caption names what a tap does ("Выключить камеру"), which takes two
    // lines in some languages when the window is narrow.
    for (RoundButton *button : m_controls->buttons())
        button->setCaptionLines(2);

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (m_call && m_call->phase() == CallPhase::connected)
            refresh();
    });
    m_tick->start();
    startCall();
}

CallScreen::~CallScreen()
{
    if (m_call) {
        disconnect(m_call, nullptr, this, nullptr);
        m_call->dispose();
    }
}

QString CallScreen::displayName() const
{
    return childDisplayName(m_device.childName, m_device.name);
}

QString CallScreen::tc(const QString &key) const
{
    return callText(key).replace(QStringLiteral("{child}"), displayName());
}

void CallScreen::startCall()
{
    // The controller belongs to this page: it goes with it.
    m_call = new CallController(m_context, m_device, m_answerId, m_answering, m_video, this);
    connect(m_call, &CallController::changed, this, &CallScreen::refresh);
    QPointer<CallScreen> self(this);
    QPointer<CallController> call = m_call;
    auto starting = m_call->start();
    starting.then([self, call] {
        if (self && call && self->m_call == call)
            call->setSpeaker(self->m_speaker);
    });
    refresh();
}

void CallScreen::callAgain()
{
    if (CallController *old = m_call) {
        disconnect(old, nullptr, this, nullptr);
        old->dispose();
        old->deleteLater();
    }
    startCall();
}

QString CallScreen::clockText() const
{
    if (!m_call || !m_call->connectedAt())
        return {};
    const qint64 now = m_context.clock.now().msecsSinceEpoch();
    const qint64 seconds = std::max<qint64>(0, (now - m_call->connectedAt()->msecsSinceEpoch()) / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CallScreen::status() const
{
    if (!m_call)
        return {};
    using rtc::EndReason;
    switch (m_call->phase()) {
    case CallPhase::ended:
    case CallPhase::failed: {
        const EndReason why = m_call->why().value_or(EndReason::failed);
        QString own = tc(QStringLiteral("failed"));
        switch (why) {
        case EndReason::declined:
        case EndReason::noAnswer:
        case EndReason::missed:
        case EndReason::network:
        case EndReason::unsupported:
        case EndReason::forbidden:
        case EndReason::noMedia:
            own = tc(rtc::reasonKey(why));
            break;
        case EndReason::parent:
            own = tc(QStringLiteral("ended"));
            break;
        default:
            break;
        }
        return m_call->ending() ? rtc::endSentence(*m_call->ending(), own) : own;
    }
    case CallPhase::idle:
    case CallPhase::ringing:
        if (m_answering || (m_call->phase() == CallPhase::ringing && m_call->accepted()))
            return tc(QStringLiteral("connecting"));
        return tc(QStringLiteral("ringing"));
    case CallPhase::connected:
        if (m_video && !m_call->peerVideo())
            return tc(QStringLiteral("camOffChild")) + QStringLiteral(" · ") + clockText();
        return clockText();
    }
    return {};
}

bool CallScreen::showsRemoteVideo() const
{
    return m_call && m_video && m_call->phase() == CallPhase::connected && m_call->remoteShown() && m_call->peerVideo();
}

bool CallScreen::showsPreview() const
{
    return m_call && m_video && m_call->isActive() && m_call->camera();
}

void CallScreen::refresh()
{
    if (!m_call)
        return;
    CallController &c = *m_call;
    m_title->setText(
        callText(m_video ? QStringLiteral("video") : QStringLiteral("audio")) + QStringLiteral(" · ") + displayName());
    // The page's direction, not the text's: an English title still starts
    // beside the back arrow on a right-to-left page.
    m_title->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    const bool remote = showsRemoteVideo();
    m_remote->setSource(c.remoteVideo());
    m_remote->setVisible(remote);
    m_center->setVisible(!remote);
    m_clockLabel->setVisible(remote);
    m_clockLabel->setText(clockText());
    m_status->setText(status());
    m_note->setVisible(c.phase() == CallPhase::ringing && !c.accepted() && !m_answering);
    m_again->setVisible(!c.isActive());
    const bool preview = showsPreview();
    m_preview->setSource(c.localPreview());
    m_preview->setMirrored(c.frontCamera());
    m_preview->setVisible(preview);
    m_banner->setVisible(c.isActive() && c.cameraFailed());
    m_controls->setVisible(c.isActive());
    m_micButton->setIconGlyph(glyph(c.mic() ? CallIcon::mic : CallIcon::micOff));
    m_micButton->setCaption(callText(c.mic() ? QStringLiteral("mute") : QStringLiteral("unmute")));
    m_micButton->setOff(!c.mic());
    if (m_camButton) {
        m_camButton->setIconGlyph(glyph(c.camera() ? CallIcon::videocam : CallIcon::videocamOff));
        m_camButton->setCaption(callText(c.camera() ? QStringLiteral("camOff") : QStringLiteral("camOn")));
        m_camButton->setOff(!c.camera());
    }
    m_speakerButton->setIconGlyph(glyph(m_speaker ? CallIcon::volumeUp : CallIcon::hearing));
    m_speakerButton->setOff(!m_speaker);
    relayout();
}

void CallScreen::relayout()
{
    const QRect all = rect();
    m_bar->setGeometry(0, 0, all.width(), CallBarHeight);
    const QRect body(0, CallBarHeight, all.width(), all.height() - CallBarHeight);
    m_remote->setGeometry(body);
    const int controlsHeight = m_controls->heightForWidth(all.width());
    m_controls->setGeometry(0, all.height() - controlsHeight - 16, all.width(), controlsHeight);
    const int centerWidth = std::min(all.width() - 48, 520);
    const int bottom = m_controls->isVisible() ? m_controls->y() - 8 : all.height() - 24;
    m_center->setGeometry((all.width() - centerWidth) / 2, body.top(), centerWidth, bottom - body.top());
    m_clockLabel->setGeometry(0, body.top() + 12, all.width(), m_clockLabel->sizeHint().height());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int previewX = rtl ? CallPreviewMargin : all.width() - CallPreviewWidth - CallPreviewMargin;
    m_preview->setGeometry(previewX, body.top() + CallPreviewMargin, CallPreviewWidth, CallPreviewHeight);
    const int bannerWidth = std::min(all.width() - 2 * CallPreviewWidth - 48, 560);
    const int bannerW = std::max(bannerWidth, std::min(all.width() - 24, 320));
    m_banner->setFixedWidth(bannerW);
    const int bannerH = m_banner->heightForWidth(bannerW);
    const int bannerTop
        = m_preview->isVisible() && bannerWidth < 200 ? m_preview->geometry().bottom() + 8 : body.top() + 8;
    m_banner->setGeometry((all.width() - bannerW) / 2, bannerTop, bannerW, bannerH);
    m_preview->raise();
    m_banner->raise();
    m_bar->raise();
}

void CallScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CallScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        m_note->setText(tc(QStringLiteral("ringingNote")));
        m_again->setText(callText(QStringLiteral("again")));
        m_banner->setText(callText(QStringLiteral("noCamera")));
        m_speakerButton->setCaption(callText(QStringLiteral("speaker")));
        m_endButton->setCaption(callText(QStringLiteral("end")));
        if (m_flipButton)
            m_flipButton->setCaption(callText(QStringLiteral("flip")));
        refresh();
    }
}

void CallScreen::closePage()
{
    if (Navigator *nav = Navigator::of(this))
        if (Route *route = nav->routeOf(this))
            nav->removeRoute(route);
}

} // namespace hvt::call
