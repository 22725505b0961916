/*
 * Shows one device's chat together with its voice talk. History, live messages and sends change
 * m_log first, and rebuildBubbles then draws the list anew from it; in the same way refreshTalk
 * rebuilds the talk panel whenever the TalkSession reports a change. No row or panel widget is
 * updated in place, so what is shown follows from the log, the talk and the loading flags. Reading
 * and sending are coroutines that may finish after the page has closed, so they check a QPointer
 * to the page before touching it again.
 */
#include "talk/chat_screen.h"

#include "kit/buttons.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/talk_texts.h"
#include "media/call_icons.h"
#include "net/family_store.h"
#include "rtc/talk_session.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace hvt::talk {

namespace {

const QColor ChatParentGreen(0x0E, 0x6B, 0x5C);
const QColor TalkOrange(0xD9, 0x65, 0x3B);
constexpr int ChatBubbleMaxWidth = 340;

// Formats the time as it is given: the caller converts it to local time first.
QString chatClock(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

// The round talk button: a tap turns the parent's voice on or off.
class TalkHoldButton : public QAbstractButton {
public:
    explicit TalkHoldButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(104, 104);
        m_anim = new QVariantAnimation(this);
        // The animation only moves m_diameter; each step repaints the button, and paintEvent reads
        // the value.
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_diameter = v.toReal();
            update();
        });
    }
    // A new button starts at 84 and not speaking. As refreshTalk makes a new one at each change, a
    // first call with `speaking` true grows it from 84 to 96 within 150 ms, and one with false
    // starts no animation.
    void setState(bool connected, bool speaking)
    {
        const bool changed = speaking != m_speaking;
        m_connected = connected;
        m_speaking = speaking;
        setEnabled(connected);
        setAccessibleName(pk(speaking ? QStringLiteral("talk.tapOff") : QStringLiteral("talk.hold")));
        if (changed) {
            m_anim->stop();
            m_anim->setDuration(150);
            // Starts from the size reached so far, so a change in the middle of an animation does
            // not make the circle jump.
            m_anim->setStartValue(m_diameter);
            m_anim->setEndValue(speaking ? 96.0 : 84.0);
            m_anim->start();
        }
        update();
    }
    qreal diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = rect().center() + QPointF(0.5, 0.5);
        const QColor fill = m_speaking ? TalkOrange : m_connected ? ChatParentGreen : QColor(0x9E, 0x9E, 0x9E);
        if (m_speaking) {
            QColor glow = TalkOrange;
            glow.setAlpha(70);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(c, m_diameter / 2 + 6, m_diameter / 2 + 6);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(c, m_diameter / 2, m_diameter / 2);
        if (!m_connected) {
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // A quarter of the milliseconds, modulo 360, gives one turn in 1440 ms, or 10 degrees
            // for each 40 ms step. drawArc counts in sixteenths of a degree, hence the factor 16;
            // the arc covers 270 degrees.
            const int angle = int((QDateTime::currentMSecsSinceEpoch() / 4) % 360);
            p.drawArc(QRectF(c.x() - 14, c.y() - 14, 28, 28), angle * 16, 270 * 16);
            // Each paint orders the next one, which keeps the arc turning without a lasting timer.
            // Once connected, paintEvent no longer comes through here and the chain ends.
            QTimer::singleShot(40, this, qOverload<>(&QWidget::update));
            return;
        }
        const qreal icon = 36;
        paintIcon(p, glyph(m_speaking ? CallIcon::graphicEq : CallIcon::mic),
            QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon), Qt::white);
    }

private:
    QVariantAnimation *m_anim;
    qreal m_diameter = 84;
    bool m_connected = false;
    bool m_speaking = false;
};

// The null talk makes the other constructor create a TalkSession of its own.
ChatScreen::ChatScreen(FamilyStore &store, Device device, QWidget *parent)
    : ChatScreen(store, std::move(device), nullptr, parent)
{
}

// A talk that is handed in becomes a child of the page, just like one made here, so in both cases
// it goes with the page at the latest. The caller must not delete it afterwards.
ChatScreen::ChatScreen(FamilyStore &store, Device device, TalkSession *talk, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_talk(talk)
{
    setObjectName(QStringLiteral("chatScreen"));
    // Marks this chat as the open one in the store; the destructor takes the mark back.
    store.setOpenChatDeviceId(m_device.id);
    store.markChatRead(m_device.id);
    if (!m_talk)
        m_talk = new TalkSession(rtc::SessionContext::of(store), m_device, this);
    else
        m_talk->setParent(this);
    connect(m_talk, &TalkSession::changed, this, &ChatScreen::refreshTalk);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 6, 12, 6);
    // The word comes from Qt's own translations, under the context QShortcut, not from the talk
    // texts.
    auto *back = new IconButton(Icon::arrowBack, QCoreApplication::translate("QShortcut", "Back"), bar);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            if (Route *route = nav->routeOf(this))
                nav->maybePop(route);
    });
    barRow->addWidget(back);
    auto *title = new Label(
        QString(), currentTheme().appBarTitle, [](const Theme &t) { return t.scheme.onSurface; }, bar);
    title->setElided(true);
    m_title = title;
    m_title->setObjectName(QStringLiteral("chatTitle"));
    m_title->setMinimumWidth(40);
    barRow->addWidget(m_title, 1);
    m_talkButton = makeButton(ButtonKind::tonal, pk(QStringLiteral("talk.button")), bar);
    m_talkButton->setObjectName(QStringLiteral("talkButton"));
    setButtonIcon(m_talkButton, glyph(CallIcon::campaign));
    connect(m_talkButton, &QPushButton::clicked, this, [this] {
        if (m_talk)
            m_talk->start(true);
    });
    barRow->addWidget(m_talkButton);
    column->addWidget(bar);

    m_talkPanel = new QWidget(this);
    m_talkPanel->setObjectName(QStringLiteral("talkPanel"));
    // Without this the Window colour that refreshTalk puts into the panel's palette would not be
    // painted.
    m_talkPanel->setAutoFillBackground(true);
    column->addWidget(m_talkPanel);

    m_scroll = new QScrollArea(this);
    // The list must fill the viewport: the stretches in rebuildBubbles need the spare height to
    // centre the spinner and to push a short chat down to the input.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 12, 16, 12);
    m_listLayout->setSpacing(8);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    auto *inputRow = new QWidget(this);
    auto *inputLayout = new QHBoxLayout(inputRow);
    inputLayout->setContentsMargins(12, 8, 12, 12);
    m_input = new QPlainTextEdit(inputRow);
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setPlaceholderText(pk(QStringLiteral("chat.hint")));
    m_input->setAccessibleName(pk(QStringLiteral("chat.hint")));
    // Tab moves on to the send button instead of typing a tab character.
    m_input->setTabChangesFocus(true);
    // Lets eventFilter see the Return key before the editor turns it into a new line.
    m_input->installEventFilter(this);
    const int line = m_input->fontMetrics().lineSpacing();
    m_input->setFixedHeight(line + 18);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this, line] {
        QString text = m_input->toPlainText();
        if (text.size() > MaxMessageLength) {
            // setPlainText would emit textChanged and enter this handler again. It also puts the
            // cursor at the start, so the cursor is moved back to the end afterwards.
            QSignalBlocker block(m_input);
            text.truncate(MaxMessageLength);
            m_input->setPlainText(text);
            m_input->moveCursor(QTextCursor::End);
        }
        // A plain text document gives its height in lines, not pixels, and counts wrapped lines
        // too. The field grows with them up to five and scrolls beyond: with a line of 20 pixels,
        // seven lines give 5 * 20 + 18 = 118.
        const int lines = std::clamp(int(m_input->document()->size().height()), 1, 5);
        m_input->setFixedHeight(lines * line + 18);
    });
    inputLayout->addWidget(m_input, 1);
    auto *sendButton = new IconButton(glyph(CallIcon::send), pk(QStringLiteral("chat.send")), inputRow);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setIconColor([](const Theme &t) { return t.scheme.primary; });
    // The lambda drops the bool of clicked(). Passed on, it would convert to a key, and send would
    // look for a bubble to retry instead of reading the input.
    connect(sendButton, &QAbstractButton::clicked, this, [this] { send(); });
    m_sendButton = sendButton;
    inputLayout->addWidget(sendButton, 0, Qt::AlignBottom);
    column->addWidget(inputRow);

    // Listening starts before load(), so a message that arrives while the history is being read is
    // not missed. When the history brings it as well, add() refuses the second copy and nothing is
    // drawn twice.
    m_chat = store.chatEvents().listen(this, [this](const ChatMessage &message) {
        if (message.deviceId != m_device.id)
            return;
        if (m_log.add(message)) {
            rebuildBubbles();
            scrollToBottom();
        }
    });
    m_title->setText(pk(QStringLiteral("chat.title"), { { QStringLiteral("child"), displayName() } }));
    rebuildBubbles();
    refreshTalk();
    // The task runs at once up to its first wait and carries on although the returned Task is
    // dropped. It comes last because it may reach widgets and members set up above.
    load();
}

ChatScreen::~ChatScreen()
{
    // Another chat may have been opened since, and its mark must stay: only this device's own is
    // cleared.
    if (m_store.openChatDeviceId() == m_device.id)
        m_store.setOpenChatDeviceId(std::nullopt);
    m_chat.cancel();
    if (m_talk) {
        // Cut off before dispose(), so that a change reported while the talk shuts down cannot
        // call refreshTalk on a page that is being destroyed.
        disconnect(m_talk, nullptr, this, nullptr);
        m_talk->dispose();
    }
}

// Needs the right to edit, a Windows or macOS device, and a status that is not lite. refreshTalk
// asks again at each call and hides both the talk button and the panel when the answer is no.
bool ChatScreen::canTalk(const FamilyStore &store, const Device &device)
{
    return store.canEdit() && (device.platform == DevicePlatform::windows || device.platform == DevicePlatform::macos)
        && !device.status.isLite();
}

// A child name of nothing but spaces counts as none, and the device's name stands in. The trimming
// is only for this test; the name itself is returned as stored.
QString ChatScreen::displayName() const
{
    return m_device.childName.trimmed().isEmpty() ? m_device.name : m_device.childName;
}

// Merges the stored messages into the log rather than replacing it, since live messages and typed
// ones may have come in during the wait. A failure takes the same way out as a success, so the
// spinner goes in either case.
QCoro::Task<void> ChatScreen::load()
{
    QPointer<ChatScreen> self(this);
    try {
        auto loading = m_store.historyOps().chatHistory(m_device);
        const QList<ChatMessage> history = co_await loading;
        if (!self)
            co_return;
        for (const ChatMessage &m : history)
            m_log.add(m);
    } catch (...) {
        // An empty page would read as "no messages yet": the page says the
        // history could not be read, until a message arrives.
        if (self)
            m_loadFailure = noteFailure(std::current_exception());
    }
    if (!self)
        co_return;
    // Must come before the rebuild, which draws nothing but the spinner while this is set.
    m_loading = false;
    rebuildBubbles();
    scrollToBottom();
}

// Without a key it sends what is in the input; with a key it sends the text of that bubble again
// and leaves the input alone, so a half-typed message survives a retry.
void ChatScreen::send(std::optional<quint64> key)
{
    QString text;
    if (key) {
        const ChatItem *item = m_log.item(*key);
        // The bubble may have gone since the click was set up: resolve() removes it when the live
        // copy has one of its own.
        if (!item)
            return;
        text = item->text;
    } else {
        text = m_input->toPlainText().trimmed();
    }
    if (text.isEmpty())
        return;
    if (!key) {
        key = m_log.addPending(text);
        // Clearing emits textChanged, which also brings the field back to the height of one line.
        m_input->clear();
    }
    // Makes a retried bubble pending again. Only a pending item can be matched with its live copy
    // in add(), and the retry button goes with the failed state.
    m_log.setFailed(*key, false);
    rebuildBubbles();
    scrollToBottom();
    deliver(*key, text);
}

// Both parameters are passed by value: the coroutine keeps its own copies, because send() returns,
// and its local text ends, while the reply is still awaited.
QCoro::Task<void> ChatScreen::deliver(quint64 key, QString text)
{
    QPointer<ChatScreen> self(this);
    std::optional<ChatMessage> sent;
    try {
        auto sending = m_store.historyOps().sendChat(m_device, text);
        sent = co_await sending;
    } catch (...) {
        // Shown on the message itself: it turns failed, with its retry.
        noteFailure(std::current_exception());
    }
    // The page may have closed during the wait. The message may still have been sent; there is
    // just no bubble left to update.
    if (!self)
        co_return;
    if (sent)
        m_log.resolve(key, *sent);
    else
        m_log.setFailed(key, true);
    rebuildBubbles();
}

// Builds the whole row from the item's present state. It is returned without a parent; the list's
// layout takes it over in rebuildBubbles.
QWidget *ChatScreen::bubble(const ChatItem &item)
{
    const Theme &theme = currentTheme();
    const bool child = item.message && item.message->fromChild;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget(row);
    // The name also serves as the selector in the style sheet below, so the background and the
    // round corners apply to the box and not to the widgets within it.
    box->setObjectName(item.failed ? QStringLiteral("failedBubble")
            : item.pending()       ? QStringLiteral("pendingBubble")
            : child                ? QStringLiteral("childBubble")
                                   : QStringLiteral("parentBubble"));
    box->setMaximumWidth(ChatBubbleMaxWidth);
    box->setAutoFillBackground(true);
    QColor fill = child ? theme.scheme.surfaceContainerHigh : ChatParentGreen;
    QColor ink = child ? theme.scheme.onSurface : QColor(Qt::white);
    if (item.failed) {
        fill = theme.scheme.errorContainer;
        ink = theme.scheme.onErrorContainer;
    }
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 14px; } QLabel { color: %3; background: transparent; }")
            .arg(box->objectName(), fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 8, 12, 8);
    inner->setSpacing(2);
    QString sender;
    // Another parent's message has the same side and colour as one's own, so this name is what
    // tells them apart. It is the part of `by` before the @, or all of it when there is none.
    if (child)
        sender = displayName();
    else if (item.message && item.message->by && !item.message->by->isEmpty())
        sender = item.message->by->section(QLatin1Char('@'), 0, 0);
    else
        sender = pk(QStringLiteral("chat.you"));
    auto *who = new QLabel(sender, box);
    who->setTextFormat(Qt::PlainText);
    QFont whoFont = who->font();
    whoFont.setBold(true);
    whoFont.setPointSizeF(whoFont.pointSizeF() * 0.85);
    who->setFont(whoFont);
    inner->addWidget(who);
    auto *text = new QLabel(item.text, box);
    // By default a label shows text that looks like HTML as formatted text; a message must appear
    // exactly as it was typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // As wide as the words need, up to the bubble's limit, before wrapping.
    int natural = 0;
    for (const QString &line : item.text.split(QLatin1Char('\n')))
        natural = std::max(natural, text->fontMetrics().horizontalAdvance(line) + 2);
    // The 24 is the box's left and right margin of 12 each. A longest line of 120 pixels gives a
    // width of 122; one of 500 is held at 340 - 24 = 316 and wraps.
    text->setMinimumWidth(std::min(natural, ChatBubbleMaxWidth - 24));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(text);
    // An item without a message has no time of its own yet: it shows the current time, taken
    // afresh at each rebuild.
    const QString time = chatClock(item.message ? item.message->at.toLocal() : QDateTime::currentDateTime());
    QString footerText = time;
    if (item.failed)
        footerText = time + QStringLiteral(" · ") + pk(QStringLiteral("chat.failed"));
    else if (item.pending())
        footerText = time + QStringLiteral(" · …");
    auto *footer = new QLabel(footerText, box);
    footer->setTextFormat(Qt::PlainText);
    QFont small = footer->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    footer->setFont(small);
    // Trailing, not right: the footer changes sides in a right-to-left language.
    footer->setAlignment(Qt::AlignTrailing);
    inner->addWidget(footer);
    if (item.failed) {
        // Stays out of the layout so that it can lie over the labels. The box clips it to its own
        // edges, so a size far beyond any bubble covers the whole of it without following its real
        // size.
        auto *retry = new QPushButton(box);
        retry->setFlat(true);
        retry->setObjectName(QStringLiteral("retryBubble"));
        retry->setCursor(Qt::PointingHandCursor);
        retry->setAccessibleName(pk(QStringLiteral("chat.failed")));
        retry->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        // Copied, because `item` refers into the log's vector, which may have moved or dropped it
        // by the time of the click.
        const quint64 key = item.key;
        connect(retry, &QPushButton::clicked, this, [this, key] { send(key); });
        // The whole bubble reacts to the tap.
        retry->setGeometry(0, 0, 2000, 2000);
        retry->raise();
    }
    if (child) {
        rowLayout->addWidget(box);
        rowLayout->addStretch();
    } else {
        rowLayout->addStretch();
        rowLayout->addWidget(box);
    }
    return row;
}

// Empties the list, then draws one of three things: the spinner while loading, a centred sentence
// when the log is empty, or a bubble for each item. While loading, messages gather in the log
// unseen and appear with the first rebuild afterwards.
void ChatScreen::rebuildBubbles()
{
    while (QLayoutItem *old = m_listLayout->takeAt(0)) {
        if (QWidget *w = old->widget()) {
            // A click on a failed bubble leads here through send(), so the button whose signal is
            // still running may be in this very row. Deleting it at once would crash; it is hidden
            // now and deleted by the event loop.
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    // Both pointed to widgets that are now waiting for their deletion.
    m_spinner = nullptr;
    m_empty = nullptr;
    if (m_loading) {
        m_spinner = new Spinner(36, 4);
        m_listLayout->addStretch();
        m_listLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
        m_listLayout->addStretch();
        return;
    }
    if (m_log.isEmpty()) {
        const bool failed = !m_loadFailure.isEmpty();
        m_empty = new QLabel(failed ? m_loadFailure : pk(QStringLiteral("chat.empty")));
        m_empty->setTextFormat(Qt::PlainText);
        m_empty->setObjectName(failed ? QStringLiteral("chatLoadFailed") : QStringLiteral("chatEmpty"));
        m_empty->setWordWrap(true);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setMaximumWidth(420);
        // Centred by stretches, not by an alignment: an aligned item gets its
        // size hint, one line too low for a text that wraps at 420.
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        row->addWidget(m_empty, 1);
        row->addStretch();
        m_listLayout->addStretch();
        m_listLayout->addWidget(holder);
        m_listLayout->addStretch();
        return;
    }
    // Takes up the spare height above the bubbles, so a short chat sits at the bottom, next to the
    // input.
    m_listLayout->addStretch();
    for (const ChatItem &item : m_log.items())
        m_listLayout->addWidget(bubble(item));
}

void ChatScreen::scrollToBottom()
{
    QPointer<QScrollArea> scroll = m_scroll;
    // Waits for the event loop, because the rows were only just added and the scroll bar's maximum
    // does not count them until they are laid out.
    QTimer::singleShot(0, this, [scroll] {
        if (!scroll || !scroll->isVisible())
            return;
        QScrollBar *bar = scroll->verticalScrollBar();
        // With no start value set, the animation begins at the bar's present position.
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(200);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(bar->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Draws the talk part for the phase of the moment: nothing when idle, the controls while the talk
// is active, and the reason once it has ended. In that last case the talk button is visible again
// beside the reason, so a new talk can be started.
void ChatScreen::refreshTalk()
{
    const bool can = canTalk(m_store, m_device);
    TalkSession *t = m_talk;
    const bool active = t && t->isActive();
    m_talkButton->setVisible(can && !active);
    // Nested rows hold widgets of the panel too: take every child away.
    for (QWidget *w : m_talkPanel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The talk's own buttons can lead here while their click is still being handled, so they
        // too are hidden now and deleted later.
        w->hide();
        w->deleteLater();
    }
    // A widget accepts no second layout while it has one, so the old one must go before the new
    // one is made below. This does not delete the widgets it arranged.
    delete m_talkPanel->layout();
    const bool show = can && t && t->phase() != rtc::TalkPhase::idle;
    m_talkPanel->setVisible(show);
    if (!show)
        return;
    const Theme &theme = currentTheme();
    const QString child = displayName();
    auto *panel = new QVBoxLayout(m_talkPanel);
    panel->setContentsMargins(16, 10, 16, 12);
    panel->setSpacing(8);
    QPalette pal = m_talkPanel->palette();
    // The same green as the parent's bubbles, at an alpha of 28 out of 255, so only about a tenth
    // of it shows.
    QColor tint = active ? ChatParentGreen : theme.scheme.surfaceContainer;
    if (active)
        tint.setAlpha(28);
    pal.setColor(QPalette::Window, tint);
    m_talkPanel->setPalette(pal);
    if (active) {
        if (t->childMic()) {
            auto *banner = new QLabel(pk(QStringLiteral("talk.childMic"), { { QStringLiteral("child"), child } }));
            banner->setObjectName(QStringLiteral("childMicBanner"));
            banner->setWordWrap(true);
            banner->setStyleSheet(
                QStringLiteral("background: #C62828; color: white; border-radius: 8px; padding: 6px 10px;"));
            panel->addWidget(banner);
        }
        auto *statusRow = new QHBoxLayout;
        QString status;
        // Tested before the speaking state, so the line says it is connecting for as long as the
        // talk is starting.
        if (t->phase() == rtc::TalkPhase::starting)
            status = pk(QStringLiteral("talk.connecting"), { { QStringLiteral("child"), child } });
        else if (t->speaking())
            status = pk(QStringLiteral("talk.speaking")) + QLatin1Char(' ') + pk(QStringLiteral("talk.tapOff"));
        else
            status = pk(QStringLiteral("talk.hold"));
        auto *statusLabel = new QLabel(status);
        statusLabel->setObjectName(QStringLiteral("talkStatus"));
        statusLabel->setWordWrap(true);
        statusRow->addWidget(statusLabel, 1);
        auto *endButton = makeButton(ButtonKind::text, pk(QStringLiteral("talk.end")));
        endButton->setObjectName(QStringLiteral("talkEnd"));
        setButtonIcon(endButton, glyph(CallIcon::callEnd));
        endButton->setStyleSheet(QStringLiteral("color: #D9653B;"));
        connect(endButton, &QPushButton::clicked, this, [this] {
            if (m_talk)
                m_talk->end();
        });
        statusRow->addWidget(endButton);
        panel->addLayout(statusRow);
        auto *hold = new TalkHoldButton(m_talkPanel);
        hold->setObjectName(QStringLiteral("talkHold"));
        hold->setState(t->phase() == rtc::TalkPhase::connected, t->speaking());
        connect(hold, &QAbstractButton::clicked, this, [this] {
            // Reads the state at the time of the click and asks the talk to turn it round. The
            // button does not change its own look; it gets that from the next refreshTalk.
            if (m_talk)
                m_talk->setSpeaking(!m_talk->speaking());
        });
        panel->addWidget(hold, 0, Qt::AlignHCenter);
        auto *note = new QLabel(pk(QStringLiteral("talk.note")));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        note->setFont(small);
        panel->addWidget(note);
        return;
    }
    using rtc::EndReason;
    // A talk that ended without giving a reason is shown as failed.
    const EndReason why = t->why().value_or(EndReason::failed);
    QString text;
    if (why == EndReason::offline)
        text = pk(QStringLiteral("talk.offline"));
    else if (why == EndReason::forbidden)
        text = pk(QStringLiteral("talk.viewOnly"));
    else if (why == EndReason::noMic)
        text = pk(QStringLiteral("talk.noMic")) + QLatin1Char(' ') + pk(QStringLiteral("talk.parentMicDenied"));
    else if (why == EndReason::parent || why == EndReason::idle || why == EndReason::device)
        text = pk(QStringLiteral("talk.ended"));
    else
        text = pk(QStringLiteral("talk.failed"));
    // When the talk holds details of its ending, the sentence is made from them together with the
    // general text chosen above.
    if (const auto &ending = t->ending())
        text = rtc::endSentence(*ending, text);
    auto *endedLabel = new QLabel(text);
    endedLabel->setObjectName(QStringLiteral("talkEndedText"));
    endedLabel->setWordWrap(true);
    panel->addWidget(endedLabel);
    if (why == EndReason::noMic) {
        auto *settings = makeButton(ButtonKind::tonal, pk(QStringLiteral("talk.openSettings")));
        setButtonIcon(settings, glyph(CallIcon::settings));
        connect(settings, &QPushButton::clicked, this, [] { TalkSession::openMicSettings(); });
        panel->addWidget(settings, 0, Qt::AlignLeading);
    }
}

// Return and the keypad's Enter send the message, and returning true keeps the editor from adding
// a line break as well. With Shift the key goes on to the editor and starts a new line.
bool ChatScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Bubbles and the talk panel look up their texts as they are built, so building them again is
// enough. The title, the talk button and the input's hint live as long as the page and are set
// anew here.
void ChatScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_title->setText(pk(QStringLiteral("chat.title"), { { QStringLiteral("child"), displayName() } }));
        m_talkButton->setText(pk(QStringLiteral("talk.button")));
        m_input->setPlaceholderText(pk(QStringLiteral("chat.hint")));
        rebuildBubbles();
        refreshTalk();
    }
}

} // namespace hvt::talk
