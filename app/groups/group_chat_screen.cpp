#include "groups/group_chat_screen.h"

#include "groups/group_call_screen.h"
#include "groups/group_edit_screen.h"
#include "groups/group_widgets.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/spinner.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/group_texts.h"
#include "media/call_parts.h"
#include "net/family_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr int bubbleMaxWidth = 340;

QString clockText(const Instant &at)
{
    return at.toLocal().toString(QStringLiteral("HH:mm"));
}

QWidget *chatBubble(const GroupChatItem &item, bool mine, std::function<void()> retry)
{
    const Theme &t = currentTheme();
    // Only a failed bubble reacts to a tap.
    Tappable *tappable = item.failed && retry ? new Tappable : nullptr;
    Card *card = tappable ? nullptr : new Card;
    QWidget *bubble = tappable ? static_cast<QWidget *>(tappable) : card;
    bubble->setObjectName(QStringLiteral("groupBubble"));
    bubble->setMaximumWidth(bubbleMaxWidth);
    const bool child = item.message && item.message->fromChild;
    QColor fill;
    QColor ink;
    if (item.failed) {
        fill = t.scheme.errorContainer;
        ink = t.scheme.onErrorContainer;
    } else if (mine) {
        fill = QColor::fromRgb(Hvt::brandTeal);
        ink = Qt::white;
    } else if (child) {
        fill = t.scheme.tertiaryContainer;
        ink = t.scheme.onTertiaryContainer;
    } else {
        fill = t.scheme.surfaceContainerHighest;
        ink = t.scheme.onSurface;
    }
    if (tappable) {
        tappable->setRadius(16);
        tappable->setFill([fill](const Theme &) { return fill; });
        tappable->setOnTap(std::move(retry));
    } else {
        card->setRadius(16);
        card->setFill([fill](const Theme &) { return fill; });
    }
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 8, 12, 6);
    column->setSpacing(2);
    if (!mine && item.message && !item.message->by.isEmpty()) {
        const QColor nameInk = child ? ink : t.scheme.primary;
        column->addWidget(new Label(item.message->by, t.labelMedium.withWeight(700), nameInk));
    }
    auto *text = new Label(item.text, t.bodyLarge, ink);
    text->setObjectName(QStringLiteral("bubbleText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapped label asks for little width: give it what its longest line needs.
    const QFontMetrics fm(t.bodyLarge.font());
    int natural = 0;
    for (const QString &line : item.text.split(u'\n'))
        natural = std::max(natural, fm.horizontalAdvance(line) + 2);
    text->setMinimumWidth(std::min(natural, bubbleMaxWidth - 24));
    column->addWidget(text);
    QString footer
        = item.message ? clockText(item.message->at) : QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
    if (item.failed)
        footer = gk(QStringLiteral("grp.failed"));
    else if (!item.message)
        footer += QStringLiteral(" · …");
    auto *foot = new Label(footer, t.labelSmall, withOpacity(ink, 0.75));
    foot->setObjectName(QStringLiteral("bubbleFooter"));
    foot->setWordWrap(true);
    column->addWidget(foot, 0, mine ? Qt::AlignTrailing : Qt::AlignLeading);
    return bubble;
}

} // namespace

GroupChatScreen::GroupChatScreen(FamilyStore &store, QString groupId, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_groupId(std::move(groupId))
    , m_items([this](const GroupMessage &m) { return mine(m); })
{
    setObjectName(QStringLiteral("groupChatScreen"));
    const Theme &t = currentTheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scaffold = new Scaffold;
    layout->addWidget(scaffold, 1);
    m_appBar = scaffold->appBar();
    // Two lines in the bar: the name and, smaller, who is in the group.
    auto *titles = new QWidget;
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    m_title = new Label({}, t.appBarTitle, role::onSurface);
    m_title->setObjectName(QStringLiteral("groupChatTitle"));
    m_title->setElided(true);
    m_subtitle = new Label({}, t.bodySmall, role::onSurfaceVariant);
    m_subtitle->setObjectName(QStringLiteral("groupChatMembers"));
    m_subtitle->setElided(true);
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_subtitle);
    if (auto *row = qobject_cast<QHBoxLayout *>(m_appBar->layout())) {
        const int at = row->indexOf(m_appBar->titleLabel());
        m_appBar->titleLabel()->hide();
        row->insertWidget(at, titles, 1);
    }
    m_videoAction = new IconButton(GroupIcon::videocam, gk(QStringLiteral("gcall.video")));
    m_videoAction->setObjectName(QStringLiteral("groupVideoCall"));
    connect(m_videoAction, &QAbstractButton::clicked, this, [this] { openCall(true, std::nullopt); });
    m_voiceAction = new IconButton(GroupIcon::call, gk(QStringLiteral("gcall.audio")));
    m_voiceAction->setObjectName(QStringLiteral("groupVoiceCall"));
    connect(m_voiceAction, &QAbstractButton::clicked, this, [this] { openCall(false, std::nullopt); });
    m_editAction = new IconButton(Icon::edit, gk(QStringLiteral("grp.edit")));
    m_editAction->setObjectName(QStringLiteral("groupEdit"));
    connect(m_editAction, &QAbstractButton::clicked, this, &GroupChatScreen::openEditor);
    m_appBar->addAction(m_videoAction);
    m_appBar->addAction(m_voiceAction);
    m_appBar->addAction(m_editAction);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    m_callBar = new QWidget;
    m_callBar->setObjectName(QStringLiteral("groupCallBar"));
    m_callBar->setAutoFillBackground(true);
    {
        QPalette pal = m_callBar->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(Hvt::brandTeal));
        m_callBar->setPalette(pal);
    }
    auto *callRow = new QHBoxLayout(m_callBar);
    callRow->setContentsMargins(16, 8, 12, 8);
    callRow->setSpacing(10);
    m_callText = new Label({}, t.bodyMedium.withWeight(600), QColor(Qt::white));
    m_callText->setWordWrap(true);
    callRow->addWidget(m_callText, 1);
    auto *join = makeButton(ButtonKind::tonal, gk(QStringLiteral("gcall.joinNow")));
    join->setObjectName(QStringLiteral("groupJoinCall"));
    connect(join, &QPushButton::clicked, this, [this] {
        const auto g = group();
        if (!g)
            return;
        const auto call = m_store.groups().activeCalls().value(g->id);
        if (!call.callId.isEmpty())
            openCall(call.video, call.callId);
    });
    callRow->addWidget(join);
    bodyColumn->addWidget(m_callBar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("groupChatScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    m_bubbles = new QVBoxLayout(list);
    m_bubbles->setContentsMargins(16, 12, 16, 12);
    m_bubbles->setSpacing(6);
    m_scroll->setWidget(list);
    bodyColumn->addWidget(m_scroll, 1);

    m_composerRow = new QWidget;
    m_composerRow->setObjectName(QStringLiteral("groupComposer"));
    auto *composerLine = new QHBoxLayout(m_composerRow);
    composerLine->setContentsMargins(12, 8, 12, 12);
    composerLine->setSpacing(8);
    m_composer = new QPlainTextEdit;
    m_composer->setObjectName(QStringLiteral("groupComposerField"));
    m_composer->setPlaceholderText(gk(QStringLiteral("grp.hint")));
    m_composer->setAccessibleName(gk(QStringLiteral("grp.hint")));
    m_composer->setTabChangesFocus(true);
    m_composer->installEventFilter(this);
    m_composer->setStyleSheet(QStringLiteral("QPlainTextEdit { border-radius: 20px; padding: 6px 10px; }"));
    const int line = QFontMetrics(m_composer->font()).lineSpacing();
    auto fit = [this, line] {
        const int lines = std::clamp(int(m_composer->document()->size().height()), 1, 5);
        m_composer->setFixedHeight(lines * line + 24);
    };
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this, fit] {
        const QString text = m_composer->toPlainText();
        if (text.size() > groupMessageMax) {
            QSignalBlocker block(m_composer);
            m_composer->setPlainText(text.left(groupMessageMax));
            m_composer->moveCursor(QTextCursor::End);
        }
        fit();
    });
    fit();
    composerLine->addWidget(m_composer, 1);
    m_send = new GroupRoundButton(44);
    m_send->setObjectName(QStringLiteral("groupSend"));
    m_send->setLook(GroupRoundButton::Look::brand, GroupIcon::send, QString());
    m_send->setToolTip(gk(QStringLiteral("grp.send")));
    m_send->setAccessibleName(gk(QStringLiteral("grp.send")));
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    composerLine->addWidget(m_send, 0, Qt::AlignBottom);
    bodyColumn->addWidget(m_composerRow);
    scaffold->setBody(body);

    GroupStore &groups = m_store.groups();
    groups.setOpenGroupId(m_groupId);
    groups.markRead(m_groupId);
    m_subscription = groups.messages().listen(this, [this](const GroupMessage &m) {
        if (m.groupId == m_groupId)
            addMessage(m, true);
    });
    connect(&groups, &GroupStore::changed, this, &GroupChatScreen::drawHeader);
    draw();
    loadHistory();
}

GroupChatScreen::~GroupChatScreen()
{
    GroupStore &groups = m_store.groups();
    if (!groups.isDisposed() && groups.openGroupId() == m_groupId)
        groups.setOpenGroupId(std::nullopt);
}

std::optional<FamilyGroup> GroupChatScreen::group() const
{
    return m_store.groups().byId(m_groupId);
}

bool GroupChatScreen::userInGroup() const
{
    const auto g = group();
    if (!g)
        return false;
    const auto &me = m_store.groups().me();
    return g->joined || (me && std::any_of(g->parents.cbegin(), g->parents.cend(), [&](const GroupParent &p) {
        return p.uid == *me;
    }));
}

bool GroupChatScreen::mine(const GroupMessage &message) const
{
    const auto &me = m_store.groups().me();
    return !message.fromChild && me && message.uid == me;
}

QCoro::Task<void> GroupChatScreen::loadHistory()
{
    QPointer<GroupChatScreen> self(this);
    if (const auto g = group()) {
        try {
            auto task = m_store.groups().history(*g);
            const QList<GroupMessage> history = co_await std::move(task);
            if (!self)
                co_return;
            for (const auto &m : history)
                self->m_items.add(m);
        } catch (...) {
            // What has arrived stays; an empty chat says so by itself.
        }
    }
    if (!self)
        co_return;
    m_loading = false;
    drawBubbles();
    scrollToEnd();
}

void GroupChatScreen::addMessage(const GroupMessage &message, bool scroll)
{
    if (!m_items.add(message))
        return;
    drawBubbles();
    if (scroll)
        scrollToEnd();
}

QCoro::Task<void> GroupChatScreen::send(std::optional<quint64> retryKey)
{
    const auto g = group();
    QString text;
    if (retryKey) {
        const GroupChatItem *item = m_items.find(*retryKey);
        text = item ? item->text : QString();
    } else {
        text = m_composer->toPlainText().trimmed();
    }
    if (text.isEmpty() || !g)
        co_return;
    quint64 key = retryKey.value_or(0);
    if (!retryKey) {
        key = m_items.appendWaiting(text);
        m_composer->clear();
    }
    m_items.markSending(key);
    drawBubbles();
    scrollToEnd();
    QPointer<GroupChatScreen> self(this);
    try {
        auto task = m_store.groups().send(*g, text);
        const GroupMessage sent = co_await std::move(task);
        if (!self)
            co_return;
        m_items.confirm(key, sent);
    } catch (...) {
        if (!self)
            co_return;
        m_items.markFailed(key);
    }
    drawBubbles();
}

void GroupChatScreen::draw()
{
    drawHeader();
    drawBubbles();
}

void GroupChatScreen::drawHeader()
{
    const auto g = group();
    const bool in = userInGroup();
    m_title->setText(g ? g->name : gk(QStringLiteral("grp.title")));
    m_subtitle->setText(g ? g->memberLine() : QString());
    m_subtitle->setVisible(g.has_value());
    m_videoAction->setVisible(in);
    m_voiceAction->setVisible(in);
    m_editAction->setVisible(g && g->canEdit);
    const auto &calls = m_store.groups().activeCalls();
    const bool calling = in && calls.contains(m_groupId);
    m_callBar->setVisible(calling);
    if (calling)
        m_callText->setText(gk(QStringLiteral("gcall.ongoing")));
    m_composerRow->setVisible(in);
}

void GroupChatScreen::drawBubbles()
{
    clearGroupLayout(m_bubbles);
    if (m_loading) {
        m_bubbles->addStretch(1);
        m_bubbles->addWidget(new Spinner, 0, Qt::AlignHCenter);
        m_bubbles->addStretch(1);
        return;
    }
    if (m_items.items().isEmpty()) {
        auto *empty = new Label(gk(QStringLiteral("grp.chatEmpty")), currentTheme().bodyMedium, role::onSurfaceVariant);
        empty->setObjectName(QStringLiteral("groupChatEmpty"));
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        m_bubbles->addStretch(1);
        m_bubbles->addWidget(empty);
        m_bubbles->addStretch(1);
        return;
    }
    m_bubbles->addStretch(1);
    for (const GroupChatItem &item : m_items.items()) {
        const bool mine = m_items.isMine(item);
        const quint64 key = item.key;
        QPointer<GroupChatScreen> self(this);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        if (mine)
            row->addStretch(1);
        row->addWidget(chatBubble(item, mine, [self, key] {
            if (self)
                self->send(key);
        }));
        if (!mine)
            row->addStretch(1);
        m_bubbles->addLayout(row);
    }
}

void GroupChatScreen::scrollToEnd()
{
    QPointer<GroupChatScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(200);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(bar->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void GroupChatScreen::openCall(bool video, std::optional<QString> callId)
{
    const auto g = group();
    if (!g)
        return;
    if (Navigator *nav = Navigator::of(this))
        openCallPage(*nav, new GroupCallScreen(m_store, *g, video, std::move(callId)));
}

void GroupChatScreen::openEditor()
{
    const auto g = group();
    if (!g || !g->canEdit)
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->pushPage(new GroupEditScreen(m_store, *g));
}

bool GroupChatScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_composer && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GroupChatScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_composer->setPlaceholderText(gk(QStringLiteral("grp.hint")));
        draw();
    }
    QWidget::changeEvent(event);
}

} // namespace hvt
