/*
 * Turns ring events from the group store's call stream into a full-screen page and carries out the
 * parent's choice. GroupRings checks an event's shape and age, finds its group, loading the groups
 * if it is not known, and pushes a GroupIncomingScreen on the navigator. That page starts the ring
 * and listens to the same stream for the end of its own call. Timeout, end, decline and answer all
 * test m_done, so the first to come settles the page and later ones do nothing.
 */
#include "groups/group_rings.h"

#include "groups/group_call_screen.h"
#include "groups/group_widgets.h"
#include "instant.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/group_texts.h"
#include "media/call_icons.h"
#include "media/call_parts.h"
#include "media/ring.h"
#include "media/round_button.h"
#include "net/family_store.h"
#include "rtc/call_slot.h"

#include <QPointer>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The one ring of the process, shared with one-to-one calls, unless the call's
// parts bring their own.
void ringIncoming(const GroupCallParts &parts, bool on)
{
    if (parts.incomingRing)
        return parts.incomingRing(on);
    if (on)
        media::playIncomingRing();
    else
        media::stopRing();
}

QString ringText(const Json &message, const char *key)
{
    const Json *v = json::member(message, key);
    return v ? json::textForm(*v) : QString();
}

} // namespace

GroupRings::GroupRings(
    FamilyStore &store, std::function<Navigator *()> navigator, QObject *parent, GroupCallParts parts)
    : QObject(parent)
    , m_store(store)
    , m_navigator(std::move(navigator))
    , m_parts(std::move(parts))
{
}

GroupRings::~GroupRings() = default;

void GroupRings::start()
{
    // A second listener would handle each ring twice. dispose() empties the subscription, so
    // start() can listen again afterwards.
    if (m_subscription)
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    m_subscription = m_store.groups().callEvents().listen(this, [this](const Json &message) { on(message); });
}

void GroupRings::dispose()
{
    m_subscription.reset();
}

// The message is taken by value because the coroutine can suspend in load() and still reads
// `video` and `by` afterwards, when a caller's object may be gone.
QCoro::Task<void> GroupRings::on(Json message)
{
    if (!message.is_object())
        co_return;
    const Json *op = json::member(message, "op");
    const Json *callValue = json::member(message, "callId");
    if (!op || *op != "ring" || !callValue || !callValue->is_string())
        co_return;
    const QString callId = json::toQString(callValue->get<std::string>());
    const Json *atValue = json::member(message, "at");
    const std::optional<Instant> at = atValue ? Instant::parse(json::textForm(*atValue)) : std::nullopt;
    // m_onScreen holds the id of the call whose page is up, so a repeated ring of that call adds
    // no second page.
    if (m_onScreen == callId)
        co_return;
    // A ring exactly 60 seconds old still shows, one of 61 is dropped. Without a readable `at` the
    // age is unknown and the ring goes through.
    if (at && m_now().toMSecsSinceEpoch() - at->msecsSinceEpoch() > groupRingMaxAgeSeconds * 1000)
        co_return;
    const QString groupId = ringText(message, "groupId");
    QPointer<GroupRings> self(this);
    std::optional<FamilyGroup> group = m_store.groups().byId(groupId);
    // The group may be missing from what is loaded, so one load is tried before the ring is given
    // up. This object can be destroyed during that wait, hence the check of `self` before a member
    // is touched again.
    if (!group) {
        auto task = m_store.groups().load();
        co_await std::move(task);
        if (!self)
            co_return;
        group = m_store.groups().byId(groupId);
        if (!group)
            co_return;
    }
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        co_return;
    const Json *videoValue = json::member(message, "video");
    // Only an explicit boolean false makes this an audio call; a missing or non-boolean `video`
    // counts as video.
    const bool video = !(videoValue && videoValue->is_boolean() && !videoValue->get<bool>());
    m_onScreen = callId;
    auto *page = new GroupIncomingScreen(m_store, *group, callId, video, ringText(message, "by"), nullptr, m_parts);
    // Another call's ring may have replaced m_onScreen while this page was open; clearing it
    // without the comparison would forget the newer call.
    nav->pushPage(page).then(this, [this, callId](const QVariant &) {
        if (m_onScreen == callId)
            m_onScreen.reset();
    });
}

// --- the incoming page ---------------------------------------------------------------

GroupIncomingScreen::GroupIncomingScreen(FamilyStore &store, FamilyGroup group, QString callId, bool video, QString by,
    QWidget *parent, GroupCallParts parts)
    : QWidget(parent)
    , m_store(store)
    , m_group(std::move(group))
    , m_callId(std::move(callId))
    , m_video(video)
    , m_parts(std::move(parts))
{
    makeCallPage(this, QStringLiteral("groupIncomingScreen"));
    const Theme &t = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 40);
    column->setSpacing(14);
    column->addStretch(2);
    column->addWidget(new RoundIcon(Icon::group, 112, t.scheme.primary, Qt::white), 0, Qt::AlignHCenter);
    auto *title = new Label(gk(QStringLiteral("gcall.incoming"),
                                { { QStringLiteral("by"), by }, { QStringLiteral("group"), m_group.name } }),
        t.headlineSmall.withWeight(700), QColor(Qt::white));
    title->setObjectName(QStringLiteral("groupIncomingTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *kind = new Label(gk(video ? QStringLiteral("gcall.incomingVideo") : QStringLiteral("gcall.incomingAudio")),
        t.bodyLarge, QColor(255, 255, 255, 180));
    kind->setAlignment(Qt::AlignCenter);
    column->addWidget(kind);
    // A call is running: answering this one ends it.
    if (QWidget *running = runningCallNote(rtc::CallSlot::instance().label(), this))
        column->addWidget(running, 0, Qt::AlignHCenter);
    column->addStretch(3);
    auto *buttons = new RoundButtonRow(28, this);
    auto add = [this, buttons](
                   const char *name, QColor fill, CallIcon icon, const QString &caption, std::function<void()> act) {
        auto *b = new RoundButton(glyph(icon), caption, 72);
        b->setObjectName(QString::fromLatin1(name));
        b->setColors(fill, Qt::white);
        connect(b, &QAbstractButton::clicked, this, std::move(act));
        buttons->addButton(b);
    };
    const QColor red = RoundButton::endRed();
    const QColor green = RoundButton::answerGreen();
    add("groupDecline", red, CallIcon::callEnd, gk(QStringLiteral("gcall.decline")), [this] { decline(); });
    // A video call offers two ways in, so the audio button below then gets its own caption; an
    // audio call has just the one join button.
    if (video)
        add("groupAnswerVideo", green, CallIcon::videocam, gk(QStringLiteral("gcall.join")), [this] { answer(true); });
    add("groupAnswerAudio", green, CallIcon::call,
        gk(video ? QStringLiteral("gcall.joinAudio") : QStringLiteral("gcall.join")), [this] { answer(false); });
    column->addWidget(buttons);

    ringIncoming(m_parts, true);
    const QString id = m_callId;
    // The stream can carry events of other calls, so `end` and `stop` count only with this page's
    // id.
    m_subscription = m_store.groups().callEvents().listen(this, [this, id](const Json &message) {
        const Json *op = json::member(message, "op");
        const Json *call = json::member(message, "callId");
        if (op && (*op == "end" || *op == "stop") && call && call->is_string()
            && json::toQString(call->get<std::string>()) == id)
            closeScreen();
    });
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &GroupIncomingScreen::closeScreen);
    m_timeout.start(groupRingTimeoutMs);
    // Back declines.
    QPointer<GroupIncomingScreen> self(this);
    // decline() removes the route itself, so the guard returns false instead of letting the page
    // leave a second time.
    setLeaveGuard(this, [self] {
        if (self)
            self->decline();
        return false;
    });
}

GroupIncomingScreen::~GroupIncomingScreen()
{
    // Covers a page destroyed without closeScreen(), for instance together with its parent: the
    // ring is not tied to the widget and would go on sounding.
    m_subscription.cancel();
    m_timeout.stop();
    ringIncoming(m_parts, false);
}

void GroupIncomingScreen::closeScreen()
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    ringIncoming(m_parts, false);
    if (Navigator *nav = Navigator::of(this))
        if (Route *route = nav->routeOf(this))
            nav->removeRoute(route);
}

void GroupIncomingScreen::decline()
{
    if (m_done)
        return;
    // Sent only while the page is unsettled: a ring that timed out, ended or was answered sends no
    // decline.
    m_store.groups().declineCall(m_group, m_callId);
    closeScreen();
}

void GroupIncomingScreen::answer(bool video)
{
    if (m_done)
        return;
    // Set before the route is removed, so that a leave guard or a late event cannot decline or
    // close a call that is being answered.
    m_done = true;
    m_timeout.stop();
    ringIncoming(m_parts, false);
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    if (Route *route = nav->routeOf(this))
        nav->removeRoute(route);
    openCallPage(*nav, new GroupCallScreen(m_store, m_group, video, m_callId, nullptr, m_parts));
}

} // namespace hvt
