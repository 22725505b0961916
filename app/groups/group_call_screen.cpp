/*
 * Shows one group call as a page: a title bar with status, a grid of participant tiles, a row of
 * round buttons and passing notices. The page builds the controller's configuration, then draws
 * once and starts the call. After that, data flows one way: buttons call the controller, its
 * changed signal runs draw(), and draw() reads the whole state again to set texts, tiles and
 * buttons. Only the speaker choice is kept by the page itself. Leaving by the back button or the
 * red button goes through hangUp(), which ends the call before the route is removed.
 */
#include "groups/group_call_screen.h"

#include "groups/group_widgets.h"
#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/group_texts.h"
#include "media/call_icons.h"
#include "media/call_parts.h"
#include "media/call_tiles.h"
#include "media/ring.h"
#include "media/round_button.h"
#include "media/sound_player.h"
#include "media/video_frames.h"
#include "net/family_store.h"
#include "net/group_call_socket.h"

#include "feature_tables.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace hvt {

namespace {

constexpr int tileGap = 6;

} // namespace

// --- tiles -------------------------------------------------------------------------

class GroupTileGrid : public QWidget {
public:
    using QWidget::QWidget;

    // One entry per tile, in order.
    struct Entry {
        QString name;
        bool mic;
        media::VideoFrames *video;
        bool mirrored;
    };

    // Tiles belong to positions, not to participants. When someone in the middle leaves, the last
    // tile is deleted and the remaining ones are filled again with the shifted entries, so no
    // state tied to a person may be kept in a tile.
    void setEntries(const QList<Entry> &entries)
    {
        while (m_tiles.size() > entries.size())
            delete m_tiles.takeLast();
        while (m_tiles.size() < entries.size()) {
            auto *tile = new CallTile(this);
            // CallTile has a show() with arguments that hides the one of QWidget, so the base has
            // to be named. A child added to a parent that is already visible stays hidden until
            // shown.
            tile->QWidget::show();
            m_tiles.append(tile);
        }
        for (int i = 0; i < entries.size(); ++i)
            m_tiles[i]->show(entries[i].name, entries[i].mic, entries[i].video, entries[i].mirrored);
        place();
    }

    int count() const { return int(m_tiles.size()); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // Lays the tiles out in rows, centring a last row that isn't full. Five tiles in 606 by 400
    // give 3 columns and 2 rows, each tile 198 by 197. The second row holds 2 tiles, is 402 wide
    // and starts at 102, so its tiles stand at 102 and 306.
    void place()
    {
        const int n = int(m_tiles.size());
        if (n == 0)
            return;
        const int w = width();
        const int h = height();
        const int columns = groupGridColumns(n, w, h);
        // Rounds up, so a partly filled row counts: 5 tiles in 3 columns give (5 + 2) / 3 = 2. The
        // column count is at least 1, which keeps the divisions here valid.
        const int rows = (n + columns - 1) / columns;
        const int tileW = (w - tileGap * (columns - 1)) / columns;
        const int tileH = (h - tileGap * (rows - 1)) / rows;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < n; ++i) {
            const int row = i / columns;
            const int inRow = std::min(columns, n - row * columns);
            const int rowWidth = inRow * tileW + (inRow - 1) * tileGap;
            const int left = (w - rowWidth) / 2;
            const int col = i % columns;
            int x = left + col * (tileW + tileGap);
            // Mirrors the position within the full width. In the 606 wide example the tile at 102
            // moves to 606 - 102 - 198 = 306 and its neighbour takes 102, so the first entry
            // starts on the right.
            if (rtl)
                x = w - x - tileW;
            m_tiles[i]->setGeometry(x, row * (tileH + tileGap), tileW, tileH);
        }
    }

    QList<CallTile *> m_tiles;
};

// --- hooks and helpers -------------------------------------------------------------

QString groupCallClock(qint64 seconds)
{
    // A negative duration, as when the start time lies ahead of this computer's clock, shows as
    // 00:00. Otherwise 65 gives 01:05 and 3725 gives 1:02:05; the hours appear only from 3600
    // seconds on and aren't padded.
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    const QString ms = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms;
}

// Chooses columns from the count and the shape of the area. Two tiles stand side by side in a wide
// area and one above the other in a tall one; three or four always take two columns; five or more
// take three when wide, else two. A square area counts as tall.
int groupGridColumns(int n, int w, int h)
{
    if (n <= 1)
        return 1;
    if (n == 2)
        return w > h ? 2 : 1;
    if (n <= 4)
        return 2;
    return w > h ? 3 : 2;
}

// --- the page ---------------------------------------------------------------------

GroupCallScreen::GroupCallScreen(FamilyStore &store, FamilyGroup group, bool video, std::optional<QString> callId,
    QWidget *parent, GroupCallParts parts)
    : QWidget(parent)
    , m_store(store)
    , m_group(std::move(group))
    , m_video(video)
    , m_callId(std::move(callId))
    , m_parts(std::move(parts))
    , m_speaker(video)
{
    makeCallPage(this, QStringLiteral("groupCallScreen"));
    markCallSessionPage(this);

    GroupCallConfig config;
    config.videoCall = video;
    // The presence of a call id decides the whole role: without one this page starts a new call,
    // with one it joins that call. The same test picks the request below and the "calling" or
    // "connecting" status.
    config.starting = !m_callId;
    config.fallbackStun = groupCallFallbackStun();
    config.label = gk(video ? QStringLiteral("gcall.incomingVideo") : QStringLiteral("gcall.incomingAudio"))
        + QStringLiteral(" · ") + m_group.name;
    // The request and socket callbacks capture this pointer and copies of the group and id, not
    // the page, so they don't depend on the page being alive. The store does have to outlive them.
    GroupStore *groups = &m_store.groups();
    const FamilyGroup g = m_group;
    if (m_callId) {
        const QString id = *m_callId;
        config.requestCall = [groups, g, id] { return groups->joinCall(g, id); };
    } else {
        config.requestCall = [groups, g, video] { return groups->startCall(g, video); };
    }
    auto open = m_parts.openSocket;
    config.openSocket = [groups, open](const QString &token) {
        return open ? open(*groups, token) : openGroupCallSocket(*groups, token);
    };
    // The ringback callback and the leave guard may be called when the page is gone, so both check
    // this pointer before touching a member.
    QPointer<GroupCallScreen> self(this);
    // A ringback function given in the parts replaces the built-in sound entirely. It is copied
    // into the callback and called before the check for the page, so it is told of changes even
    // after the page has gone.
    config.ringback = [self, ring = m_parts.ringback](bool on) {
        if (ring)
            return ring(on);
        if (!self)
            return;
        if (!on) {
            if (self->m_ringback)
                self->m_ringback->stop();
            return;
        }
        // The player is made at the first "on" and used again later. An "off" that comes before it
        // finds no player and does nothing, so joining without a ringback creates none.
        if (!self->m_ringback) {
            self->m_ringback = std::make_unique<media::SoundPlayer>();
            self->m_ringback->setLoop(true);
        }
        self->m_ringback->play(media::ringbackResource);
    };
    m_call = std::make_unique<GroupCallController>(rtc::SessionContext::of(m_store), std::move(config));
    connect(m_call.get(), &GroupCallController::changed, this, &GroupCallScreen::draw);
    // The text key is built from the signal's kind, for example "gcall.joined", so a new kind in
    // the controller needs a text with the matching key.
    connect(m_call.get(), &GroupCallController::toast, this, [this](const QString &kind, const QString &name) {
        showToast(gk(QStringLiteral("gcall.") + kind, { { QStringLiteral("name"), name } }));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    barRow->setSpacing(8);
    auto *back = new IconButton(Icon::arrowBack, QCoreApplication::translate("QShortcut", "Back"));
    back->setObjectName(QStringLiteral("groupCallBack"));
    back->setIconColor([](const Theme &) { return QColor(Qt::white); });
    // This only asks to leave. The navigator consults the leave guard set below, which decides
    // whether the page simply closes or the call is hung up first.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->maybePop(nav->routeOf(this));
    });
    barRow->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new Label(m_group.name, currentTheme().titleLarge, QColor(Qt::white));
    m_title->setElided(true);
    m_status = new Label({}, currentTheme().bodyMedium, QColor(255, 255, 255, 170));
    m_status->setObjectName(QStringLiteral("groupCallStatus"));
    m_status->setElided(true);
    titles->addWidget(m_title);
    titles->addWidget(m_status);
    barRow->addLayout(titles, 1);
    layout->addWidget(bar);

    m_area = new QWidget;
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(8, 8, 8, 8);
    // The grid and the outcome label share the area with equal stretch. draw() shows one and hides
    // the other, so the visible one gets all the space.
    m_grid = new GroupTileGrid;
    m_grid->setObjectName(QStringLiteral("groupCallGrid"));
    areaLayout->addWidget(m_grid, 1);
    m_bigStatus = new Label({}, currentTheme().headlineSmall, QColor(Qt::white));
    m_bigStatus->setObjectName(QStringLiteral("groupCallOutcome"));
    m_bigStatus->setWordWrap(true);
    m_bigStatus->setAlignment(Qt::AlignCenter);
    areaLayout->addWidget(m_bigStatus, 1);
    // Made a child of the area but left out of its layout, so it can float over the tiles;
    // showToast() has to give it its geometry.
    m_toastLabel = new Label({}, currentTheme().bodyMedium, QColor(Qt::white), m_area);
    m_toastLabel->setObjectName(QStringLiteral("groupCallToast"));
    m_toastLabel->setAlignment(Qt::AlignCenter);
    m_toastLabel->setStyleSheet(
        QStringLiteral("background: rgba(32,33,36,220); border-radius: 12px; padding: 8px 16px;"));
    m_toastLabel->hide();
    layout->addWidget(m_area, 1);

    m_buttons = new RoundButtonRow(8);
    layout->addWidget(m_buttons);
    layout->addSpacing(12);

    m_toastTimer.setSingleShot(true);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.clear();
        m_toastLabel->hide();
    });
    // The running time is the one text that changes without a signal from the controller. The tick
    // therefore rewrites just the status, and only while live, leaving tiles and buttons alone.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        if (m_call->phase() == GroupCallPhase::live)
            m_status->setText(statusText());
    });
    m_clock.start();

    // During an active call the guard hangs up and refuses the pop, because hangUp() removes the
    // route itself; accepting it as well would ask for the same page to be removed twice. Once the
    // call is over, the pop goes ahead.
    setLeaveGuard(this, [self] {
        if (!self || !self->m_call->isActive())
            return true;
        self->hangUp();
        return false;
    });
    // Drawing comes first so that the page has its tiles and buttons in the idle phase, before
    // start() begins to change the state.
    draw();
    begin();
}

GroupCallScreen::~GroupCallScreen()
{
    m_clock.stop();
    m_toastTimer.stop();
    // Disconnecting comes before dispose(), since ending the call may emit signals that would
    // otherwise run draw() on a page being destroyed.
    m_call->disconnect(this);
    m_call->dispose();
    // The tone is switched off whether or not it was playing, so a replacement function must
    // accept an "off" without an earlier "on".
    if (m_parts.ringback)
        m_parts.ringback(false);
    if (m_ringback)
        m_ringback->stop();
}

QCoro::Task<void> GroupCallScreen::begin()
{
    // The page can be closed while the start is still waiting, and the coroutine then resumes
    // without it. The speaker choice is read after the wait, so a press made in the meantime is
    // the one applied.
    QPointer<GroupCallScreen> self(this);
    auto task = m_call->start();
    co_await std::move(task);
    if (self)
        self->m_call->setSpeaker(self->m_speaker);
}

QString GroupCallScreen::statusText() const
{
    switch (m_call->phase()) {
    case GroupCallPhase::idle:
    case GroupCallPhase::calling:
        return gk(m_callId ? QStringLiteral("gcall.connecting") : QStringLiteral("gcall.calling"));
    case GroupCallPhase::live: {
        const auto &at = m_call->connectedAt();
        const QDateTime now = m_store.clock().now().dateTime().toLocalTime();
        const QString clock = at ? groupCallClock(at->secsTo(now)) : QString();
        // The user isn't in peers(), hence the added one: two other participants give a count of
        // 3.
        return clock + QStringLiteral(" · ")
            + gk(QStringLiteral("gcall.people"),
                { { QStringLiteral("n"), QString::number(m_call->peers().size() + 1) } });
    }
    case GroupCallPhase::ended:
    case GroupCallPhase::failed:
        break;
    }
    using rtc::EndReason;
    // Turns the end reason into a sentence, starting from the general failure text. That text
    // remains for a missing reason, for those not listed here and for a network end whose socket
    // closed; only a network end with the socket still open gets the sentence about lost links.
    const EndReason why = m_call->why().value_or(EndReason::failed);
    QString own = gk(QStringLiteral("gcall.failed"));
    if (why == EndReason::noAnswer)
        own = gk(QStringLiteral("gcall.noAnswer"));
    else if (why == EndReason::declined)
        own = gk(QStringLiteral("gcall.allDeclined"));
    else if (why == EndReason::full || why == EndReason::gone || why == EndReason::noMedia)
        own = gk(QStringLiteral("gcall.") + rtc::reasonKey(why));
    else if (why == EndReason::ended || why == EndReason::left)
        own = gk(QStringLiteral("gcall.ended"));
    else if (why == EndReason::network && !m_call->socketLost())
        own = feature_text::call::network(); // the links to everyone lost, as a 1:1 call says it
    return m_call->ending() ? rtc::endSentence(*m_call->ending(), own) : own;
}

QString GroupCallScreen::toastText() const
{
    return m_toast;
}

void GroupCallScreen::showToast(const QString &text)
{
    m_toast = text;
    m_toastLabel->setText(text);
    m_toastLabel->adjustSize();
    // The size is limited to the area's width less 32 and a height of 200, then centred 48 above
    // the bottom. In an area of 400 by 600, a label of 200 by 40 lands at x 100 and y 512.
    const QSize s = m_toastLabel->sizeHint().boundedTo(QSize(m_area->width() - 32, 200));
    m_toastLabel->setGeometry(
        (m_area->width() - s.width()) / 2, m_area->height() - s.height() - 48, s.width(), s.height());
    m_toastLabel->show();
    // Tiles may have been stacked or redrawn since the last notice, so the label is brought to the
    // front each time.
    m_toastLabel->raise();
    // Starting a running timer begins it anew: a second notice replaces the first and gets its own
    // full three seconds.
    m_toastTimer.start(3000);
}

void GroupCallScreen::toggleSpeaker()
{
    m_speaker = !m_speaker;
    m_call->setSpeaker(m_speaker);
    drawButtons();
}

QCoro::Task<void> GroupCallScreen::hangUp()
{
    // leave() can emit signals, and a handler may close this page. The pointer is checked
    // afterwards, before the navigator is looked up through `this`.
    QPointer<GroupCallScreen> self(this);
    m_call->leave();
    if (!self)
        co_return;
    if (Navigator *nav = Navigator::of(this))
        if (Route *route = nav->routeOf(this))
            nav->removeRoute(route);
}

void GroupCallScreen::draw()
{
    const GroupCallPhase phase = m_call->phase();
    // Idle counts as showing because the first draw happens before the start; without it the page
    // would open on an outcome text for a call that hasn't begun.
    const bool showing = phase == GroupCallPhase::idle || m_call->isActive();
    m_status->setText(statusText());
    m_grid->setVisible(showing);
    m_bigStatus->setVisible(!showing);
    m_bigStatus->setText(showing ? QString() : statusText());
    if (showing) {
        QList<GroupTileGrid::Entry> entries;
        // The user's own picture needs an active call, a video call, the camera switched on and a
        // camera present. If one is missing, the tile gets no source and shows the name and
        // microphone state alone.
        const bool ownVideo = m_call->isActive() && m_video && m_call->camOn() && m_call->hasCamera();
        // The user always takes the first tile. The front camera's picture is mirrored, as people
        // expect of themselves; the tiles of others never are.
        entries.append({ gk(QStringLiteral("gcall.you")), m_call->micOn(), ownVideo ? m_call->localPreview() : nullptr,
            m_call->frontCamera() });
        for (const auto &p : m_call->peers()) {
            QString name = p->name;
            if (!p->connected)
                name += QStringLiteral(" · ") + gk(QStringLiteral("gcall.connecting"));
            // A participant's picture waits for its first frame and goes away when their camera is
            // reported off. The source is a guarded pointer, so one that was destroyed reads as
            // null.
            const bool video = m_video && p->videoOn && p->hasVideo;
            entries.append({ name, p->mic, video ? p->video.data() : nullptr, false });
        }
        m_grid->setEntries(entries);
    }
    drawButtons();
}

// First lists the buttons the current state calls for, then matches the row to that list. An ended
// call has a single close button; a video call with a camera has five buttons, and a call without
// one has three.
void GroupCallScreen::drawButtons()
{
    enum class Look { normal, off, red };
    struct Wanted {
        const char *name;
        Look look;
        Glyph icon;
        QString caption;
        std::function<void()> act;
    };
    QList<Wanted> wanted;
    if (!m_call->isActive() && m_call->phase() != GroupCallPhase::idle) {
        wanted.append({ "groupCallCancel", Look::normal, Icon::close, gk(QStringLiteral("grp.cancel")), [this] {
                           if (Navigator *nav = Navigator::of(this))
                               if (Route *route = nav->routeOf(this))
                                   nav->removeRoute(route);
                       } });
    } else {
        const bool mic = m_call->micOn();
        wanted.append({ "groupCallMic", mic ? Look::normal : Look::off, glyph(mic ? CallIcon::mic : CallIcon::micOff),
            gk(mic ? QStringLiteral("gcall.mute") : QStringLiteral("gcall.unmute")),
            [this] { m_call->setMic(!m_call->micOn()); } });
        // Whether a camera exists is asked on each draw, so the two camera buttons appear or
        // vanish as the answer changes, and the row is then rebuilt.
        if (m_video && m_call->hasCamera()) {
            const bool cam = m_call->camOn();
            wanted.append({ "groupCallCam", cam ? Look::normal : Look::off,
                glyph(cam ? CallIcon::videocam : CallIcon::videocamOff),
                gk(cam ? QStringLiteral("gcall.camOff") : QStringLiteral("gcall.camOn")),
                [this] { m_call->setCam(!m_call->camOn()); } });
            wanted.append({ "groupCallFlip", Look::normal, glyph(CallIcon::flipCamera),
                gk(QStringLiteral("gcall.flip")), [this] { m_call->switchCamera(); } });
        }
        wanted.append({ "groupCallSpeaker", m_speaker ? Look::normal : Look::off, glyph(CallIcon::volumeUp),
            gk(QStringLiteral("gcall.speaker")), [this] { toggleSpeaker(); } });
        wanted.append({ "groupCallLeave", Look::red, glyph(CallIcon::callEnd), gk(QStringLiteral("gcall.end")),
            [this] { hangUp(); } });
    }
    // The buttons stay while the row holds the same actions, so that one
    // pressed from the keyboard keeps the focus and takes the next press; a
    // row made again gives the focus back to the same action.
    QList<RoundButton *> shown = m_buttons->buttons();
    // Names are compared in order. Muting changes the icon and caption but not the name, so the
    // row is kept; a camera button that comes or goes changes the length and forces a new row.
    bool same = shown.size() == wanted.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = shown.at(i)->objectName() == QLatin1String(wanted.at(i).name);
    if (!same) {
        // The focused name has to be noted before clear() removes the buttons that hold it.
        QString focused;
        for (RoundButton *b : shown)
            if (b->hasFocus())
                focused = b->objectName();
        m_buttons->clear();
        shown.clear();
        for (const Wanted &w : wanted) {
            auto *b = new RoundButton(w.icon, w.caption, 58);
            b->setObjectName(QString::fromLatin1(w.name));
            // A caption names what a tap does ("Выключить камеру"): two lines in some languages.
            b->setCaptionLines(2);
            if (w.look == Look::red)
                b->setColors(RoundButton::endRed(), Qt::white);
            // Actions are connected only when a button is made, and a kept button goes on using
            // its first one. They must therefore read the state at the press, as
            // `!m_call->micOn()` does, and not capture a value from this draw.
            connect(b, &QAbstractButton::clicked, this, w.act);
            m_buttons->addButton(b);
            shown.append(b);
            if (b->objectName() == focused)
                b->setFocus(Qt::OtherFocusReason);
        }
    }
    // Runs for kept and new buttons alike, so icon, caption and off look follow the state and the
    // language without a rebuild. The red colours aren't touched here, since they are set at
    // creation and belong to the leave button alone.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        RoundButton *b = shown.at(i);
        b->setIconGlyph(wanted.at(i).icon);
        b->setCaption(wanted.at(i).caption);
        b->setOff(wanted.at(i).look == Look::off);
    }
}

void GroupCallScreen::changeEvent(QEvent *event)
{
    // Status, tile names and captions are looked up again on each draw, so one draw brings them
    // into the new language.
    if (event->type() == QEvent::LanguageChange)
        draw();
    QWidget::changeEvent(event);
}

} // namespace hvt
