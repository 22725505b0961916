#include "call/incoming_calls.h"
#include "call/call_pages.h"

#include "call/call_screen.h"
#include "call/call_texts.h"
#include "instant.h"
#include "kit/navigator.h"
#include "media/call_icons.h"
#include "media/call_parts.h"
#include "media/call_tiles.h"
#include "media/deferred.h"
#include "media/ring.h"
#include "media/round_button.h"
#include "net/family_store.h"
#include "peer_json.h"
#include "rtc/call_slot.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt::call {

namespace {

std::optional<Device> incomingDevice(FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return d;
    return std::nullopt;
}

} // namespace

// ------------------------------------------------------------ IncomingCalls

IncomingCalls::IncomingCalls(rtc::SessionContext context, NavigatorGetter navigator, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_navigator(std::move(navigator))
{
}

IncomingCalls::~IncomingCalls() = default;

void IncomingCalls::start()
{
    if (!m_events.isActive())
        m_events = m_context.store.dialEvents().listen(this, [this](const Json &dial) { onDial(dial); });
}

void IncomingCalls::dispose()
{
    m_events.cancel();
}

QCoro::Task<void> IncomingCalls::show(Json data)
{
    QPointer<IncomingCalls> self(this);
    const QString deviceId = json::textIfString(data, "deviceId").value_or(QString());
    for (int i = 0; i < DeviceWaitTries && !incomingDevice(m_context.store, deviceId); ++i) {
        media::Deferred<media::Done> wait;
        auto timer = m_context.clock.singleShot(DeviceWaitMs, [wait]() mutable { wait.resolve({}); });
        co_await wait;
        if (!self)
            co_return;
    }
    onDial(data);
}

void IncomingCalls::onDial(const Json &dial)
{
    if (!dial.is_object() || json::textIfString(dial, "op") != QLatin1String("ring"))
        return;
    const auto id = json::textIfString(dial, "id");
    if (!id || id == m_shownId)
        return;
    if (const auto atText = json::textIfString(dial, "at")) {
        if (const auto at = Instant::parse(*atText);
            at && m_context.clock.now().msecsSinceEpoch() - at->msecsSinceEpoch() > StaleDialMs)
            return;
    }
    const auto device = incomingDevice(m_context.store, json::textIfString(dial, "deviceId").value_or(QString()));
    if (!device)
        return;
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        return;
    const Json *videoFlag = json::member(dial, "video");
    const bool video = !(videoFlag && videoFlag->is_boolean() && !videoFlag->get<bool>());
    m_shownId = *id;
    auto *screen = new IncomingCallScreen(m_context, *device, *id, video);
    Pending<QVariant> closed = nav->pushPage(screen);
    QPointer<IncomingCalls> self(this);
    const QString shown = *id;
    closed.then(this, [self, shown](const QVariant &) {
        if (self && self->m_shownId == shown)
            self->m_shownId.reset();
    });
}

// -------------------------------------------------------- IncomingCallScreen

IncomingCallScreen::IncomingCallScreen(
    rtc::SessionContext context, Device device, QString id, bool video, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_device(std::move(device))
    , m_id(std::move(id))
    , m_video(video)
{
    makeCallPage(this, QStringLiteral("incomingCallScreen"));
    // A back attempt declines the call.
    setLeaveGuard(this, [this] {
        decline();
        return false;
    });

    const QString name = childDisplayName(m_device.childName, m_device.name);
    auto *column = new QVBoxLayout(scrollingCallContent(this));
    column->setContentsMargins(24, 24, 24, 48);
    column->addStretch(2);
    auto *avatar = new CallAvatar(56, this);
    avatar->setName(name);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *calling
        = callLabel(incomingText(QStringLiteral("calling")).replace(QStringLiteral("{child}"), name), 1.8, true, this);
    calling->setObjectName(QStringLiteral("callingText"));
    column->addWidget(calling);
    column->addSpacing(6);
    auto *kind
        = callLabel(incomingText(video ? QStringLiteral("video") : QStringLiteral("audio")) + QStringLiteral(" · ")
                + incomingText(QStringLiteral("from")).replace(QStringLiteral("{device}"), m_device.name),
            1.0, false, this);
    kind->setObjectName(QStringLiteral("callKind"));
    QPalette kindPal = kind->palette();
    kindPal.setColor(QPalette::WindowText, QColor(255, 255, 255, 200));
    kind->setPalette(kindPal);
    column->addWidget(kind);
    // A call is running: answering this one ends it.
    if (QWidget *running = runningCallNote(rtc::CallSlot::instance().label(), this)) {
        column->addSpacing(14);
        column->addWidget(running, 0, Qt::AlignHCenter);
    }
    column->addStretch(3);

    auto *row = new RoundButtonRow(28, this);
    row->setObjectName(QStringLiteral("incomingButtons"));
    auto *declineButton = new RoundButton(glyph(CallIcon::callEnd), incomingText(QStringLiteral("decline")), 72, this);
    declineButton->setObjectName(QStringLiteral("declineButton"));
    declineButton->setColors(RoundButton::endRed(), Qt::white);
    connect(declineButton, &QAbstractButton::clicked, this, &IncomingCallScreen::decline);
    row->addButton(declineButton);
    const QColor green = RoundButton::answerGreen();
    if (video) {
        auto *answerVideo
            = new RoundButton(glyph(CallIcon::videocam), incomingText(QStringLiteral("answerVideo")), 72, this);
        answerVideo->setObjectName(QStringLiteral("answerVideoButton"));
        answerVideo->setColors(green, Qt::white);
        connect(answerVideo, &QAbstractButton::clicked, this, [this] { answer(true); });
        row->addButton(answerVideo);
    }
    auto *answerAudio = new RoundButton(glyph(CallIcon::call),
        incomingText(video ? QStringLiteral("answerAudio") : QStringLiteral("answer")), 72, this);
    answerAudio->setObjectName(QStringLiteral("answerAudioButton"));
    answerAudio->setColors(green, Qt::white);
    connect(answerAudio, &QAbstractButton::clicked, this, [this] { answer(false); });
    row->addButton(answerAudio);
    column->addWidget(row);

    media::playIncomingRing();
    m_events = m_context.store.dialEvents().listen(this, [this](const Json &dial) {
        if (json::textIfString(dial, "op") == QLatin1String("end") && json::textIfString(dial, "id") == m_id)
            closePage();
    });
    m_timer = m_context.clock.singleShot(CloseAfterMs, [this] { closePage(); });
}

IncomingCallScreen::~IncomingCallScreen()
{
    m_events.cancel();
    m_timer.reset();
    media::stopRing();
}

void IncomingCallScreen::closePage()
{
    if (m_done)
        return;
    m_done = true;
    m_events.cancel();
    m_timer.reset();
    media::stopRing();
    if (Navigator *nav = Navigator::of(this))
        if (Route *route = nav->routeOf(this))
            nav->removeRoute(route);
}

void IncomingCallScreen::decline()
{
    if (m_done)
        return;
    auto declining = [](FamilyStore &store, QString deviceId, QString id) -> QCoro::Task<void> {
        try {
            co_await store.deviceOps().declineDial(deviceId, id);
        } catch (const std::exception &) {
            // The page is gone and the child's ring gives up on its own when
            // no answer comes: there is nothing left to tell the parent.
        }
    };
    declining(m_context.store, m_device.id, m_id);
    closePage();
}

void IncomingCallScreen::answer(bool video)
{
    if (m_done)
        return;
    Navigator *nav = Navigator::of(this);
    const rtc::SessionContext context = m_context;
    const Device device = m_device;
    const QString id = m_id;
    closePage();
    if (nav)
        openCallPage(*nav, new CallScreen(context, device, video, true, id));
}

} // namespace hvt::call

namespace hvt {

namespace {

class IncomingCallWatch final : public CallPages {
public:
    QObject *watchIncoming(FamilyStore &store, std::function<Navigator *()> navigator, QObject *owner) const override
    {
        auto *calls = new call::IncomingCalls(rtc::SessionContext::of(store), std::move(navigator), owner);
        calls->start();
        return calls;
    }
};

} // namespace

std::unique_ptr<CallPages> makeCallPages()
{
    return std::make_unique<IncomingCallWatch>();
}

} // namespace hvt
