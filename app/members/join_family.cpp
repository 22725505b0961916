/*
 * Lets a user join a family, either by typing an invite code on a page or by answering an
 * invitation shown in a banner. Both send their request through runAction and wait for it in a
 * coroutine, during which the widget may be deleted; after the wait each checks a guarded pointer
 * before it touches a member. A busy flag admits one request at a time. The banner keeps no copy
 * of the invitations: it draws the first one in the store, redraws when the store reports a
 * change, and answers whichever is first at that moment.
 */
#include "members/join_family.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "members/choice_card.h"
#include "members/members_icons.h"
#include "members/members_model.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The code field: centred, and its hint stays while it has the focus (a
// centred QLineEdit hides its placeholder then, and the join page opens with
// the focus in the field).
class JoinCodeField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        // The base class has already drawn the field. The hint is added only for an empty field
        // with the focus, because without the focus the base class draws it itself and it would
        // appear twice.
        if (!text().isEmpty() || !hasFocus() || placeholderText().isEmpty())
            return;
        QPainter p(this);
        QStyleOptionFrame option;
        initStyleOption(&option);
        // The style's own text area, without the frame, so the hint sits where the typed text will
        // be centred.
        const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignCenter, placeholderText());
    }
};

} // namespace

// --- joining by code -------------------------------------------------------------

JoinFamilyScreen::JoinFamilyScreen(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("joinFamily"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    layout->addWidget(m_scaffold);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(14);
    column->addWidget(new IconView(MembersIcon::family, 64, [](const Theme &t) { return brandGreen(t); }), 0,
        Qt::AlignHCenter);
    m_title = new Label(QString(), TextStyle { 20, 700 }, role::onSurface);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_hint = new Label(QString(), currentTheme().bodyMedium, role::onSurfaceVariant);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_code = new JoinCodeField;
    m_code->setObjectName(QStringLiteral("joinCode"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setPlaceholderText(QStringLiteral("ABCD-2345"));
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    QFont font = TextStyle { 24, 700, 4 }.font();
    m_code->setFont(font);
    m_code->setMinimumHeight(56);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(m_code);
    m_error = new Label(QString(), currentTheme().bodyMedium, role::error);
    m_error->setObjectName(QStringLiteral("joinError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_join = makeButton(ButtonKind::filled, {});
    m_join->setObjectName(QStringLiteral("joinButton"));
    m_join->setMinimumHeight(52);
    connect(m_join, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_join);
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(520, body));
    // The labels and the button were made without text. This comes last because it writes to
    // widgets created throughout the constructor.
    retranslate();
}

void JoinFamilyScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_scaffold->appBar()->setTitle(txt.nhapMaMoi());
    m_title->setText(txt.thamGiaCungQuanLy());
    m_hint->setText(txt.nhapMa8KyTu());
    m_code->setAccessibleName(txt.nhapMaMoi());
    m_join->setText(txt.thamGia());
}

void JoinFamilyScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QString JoinFamilyScreen::errorText() const
{
    // isHidden looks at the label's own flag, so the error is reported even while the page itself
    // is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void JoinFamilyScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_join->setEnabled(!busy);
}

QCoro::Task<void> JoinFamilyScreen::submit()
{
    // The disabled button does not stop the Return key in the code field, which also leads here,
    // so the flag has to be checked as well.
    if (m_busy)
        co_return;
    QPointer<JoinFamilyScreen> self(this);
    setBusy(true);
    // An error from the previous attempt would otherwise stay up during the new one.
    m_error->hide();
    // The code goes as typed: the server knows how it matches codes.
    const QString code = m_code->text();
    // Taken out of the page so that the lambda below needs no `this`. The store itself must
    // outlive the request.
    FamilyStore *store = &m_store;
    ActionReport report;
    // Sends the message to the label under the field. It can arrive after the page has gone, hence
    // the check.
    report.show = [self](const QString &text) {
        if (!self)
            return;
        self->m_error->setText(text);
        self->m_error->show();
    };
    // Made before it is awaited: GCC 12 destroys a lambda that is a temporary
    // of an awaited call twice.
    // Held before the join: the message outlives the page that closes on success.
    const QPointer<Navigator> nav = Navigator::of(this);
    auto joining = runAction(
        QPointer<QWidget>(this), [store, code] { return store->memberOps().join(code); }, report);
    const bool joined = co_await std::move(joining);
    // Comes before the check of the page on purpose: the join succeeded even if the page was
    // closed meanwhile, and the message needs only the navigator.
    if (joined && nav)
        showSnackBar(nav, l10n::texts().daThamGiaGiaDinh());
    if (!self)
        co_return;
    // Also reached after a failure, where it enables the button for another try with the code
    // still in the field.
    setBusy(false);
    // A page that is no longer visible is left alone. Closing comes last, as nothing may use the
    // page afterwards.
    if (joined && isVisible())
        closePage(this);
}

// --- the invitation banner -----------------------------------------------------------

InvitationBanner::InvitationBanner(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("invitationBanner"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    card->setRadius(16);
    card->setFill([](const Theme &t) { return withOpacity(brandGreen(t), 0.10); });
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(4);
    m_head = new Tappable;
    m_head->setObjectName(QStringLiteral("invitationHead"));
    auto *header = new QHBoxLayout(m_head);
    header->setContentsMargins(8, 8, 8, 4);
    header->setSpacing(10);
    header->addWidget(new IconView(MembersIcon::mail, 22, [](const Theme &t) { return brandGreen(t); }));
    m_title = new Label(QString(), TextStyle { 15.5, 700 }, role::onSurface);
    m_title->setElided(true);
    header->addWidget(m_title, 1);
    m_more = new Label(QString(), currentTheme().bodyMedium, role::onSurfaceVariant);
    m_more->setObjectName(QStringLiteral("invitationMore"));
    header->addWidget(m_more);
    m_chevron = new IconView(Icon::chevronEnd, 22, role::onSurfaceVariant);
    header->addWidget(m_chevron);
    column->addWidget(m_head);
    m_details = new QWidget;
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(8, 0, 8, 6);
    details->setSpacing(10);
    m_body = new Label(QString(), currentTheme().bodyMedium, role::onSurface);
    m_body->setObjectName(QStringLiteral("invitationBody"));
    m_body->setWordWrap(true);
    details->addWidget(m_body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_decline = makeButton(ButtonKind::outlined, {});
    m_decline->setObjectName(QStringLiteral("invitationDecline"));
    m_accept = makeButton(ButtonKind::filled, {});
    m_accept->setObjectName(QStringLiteral("invitationAccept"));
    buttons->addWidget(m_decline, 1);
    buttons->addWidget(m_accept, 1);
    details->addLayout(buttons);
    column->addWidget(m_details);
    connect(m_decline, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_accept, &QPushButton::clicked, this, [this] { answer(true); });
    auto *follow = new ChangeCoalescer(&m_store, this);
    // Besides the invitations the text depends on the device list, since draw() adds a sentence
    // when the store has devices.
    follow->follow(ChangeArea::invitations | ChangeArea::deviceList | ChangeArea::loading);
    connect(follow, &ChangeCoalescer::refresh, this, &InvitationBanner::draw);
    // Starts in the wide form; resizeEvent picks the real one from the width. It needs the head,
    // the details and the chevron, so it must follow their creation.
    setCompact(false);
    draw();
}

QWidget *InvitationBanner::head() const
{
    return m_head;
}

void InvitationBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width equal to compactBelow still counts as wide. This runs at every resize, and repeating
    // the same mode only sets the same state again.
    setCompact(width() < compactBelow);
}

// On a narrow window the banner is one line over the page it would otherwise
// push down: its text and answers open in a dialog.
void InvitationBanner::setCompact(bool compact)
{
    m_compact = compact;
    m_details->setVisible(!compact);
    m_chevron->setVisible(compact);
    // In the wide form the head gets an empty function, so a tap does nothing: the answers are
    // already below it. Both branches are spelled out as std::function because a lambda and an
    // empty function have no common type.
    m_head->setOnTap(compact ? std::function<void()>([this] { openDetails(); }) : std::function<void()>());
}

void InvitationBanner::openDetails()
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(m_title->text());
    box->setObjectName(QStringLiteral("invitationDialog"));
    box->addMessage(m_body->text());
    QPushButton *decline = box->addAction(txt.tuChoi(), false);
    decline->setObjectName(QStringLiteral("invitationDecline"));
    QPushButton *accept = box->addAction(txt.chapNhan(), true);
    accept->setObjectName(QStringLiteral("invitationAccept"));
    // The buttons only close the dialog with their answer; the request starts in the continuation
    // below.
    connect(decline, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    connect(accept, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    QPointer<InvitationBanner> self(this);
    showDialog(this, box).then(this, [self](const QVariant &answer) {
        // Dismissing the dialog gives an invalid value, which toBool would turn into false, the
        // same as declining. Without the isValid check, closing the dialog would refuse the
        // invitation.
        if (self && answer.isValid())
            self->answer(answer.toBool());
    });
}

QString InvitationBanner::bodyText() const
{
    return m_body->text();
}

QString InvitationBanner::moreText() const
{
    return m_more->isHidden() ? QString() : m_more->text();
}

// Brings the banner in line with the store, the language and m_busy, and is called after a change
// to any of them. Without invitations it hides the banner and returns, as the rest reads the first
// entry.
void InvitationBanner::draw()
{
    const QList<FamilyInvitation> &invitations = m_store.invitations();
    setVisible(!invitations.isEmpty());
    if (invitations.isEmpty())
        return;
    const S &txt = l10n::texts();
    m_title->setText(txt.loiMoiCungQuanLy());
    m_decline->setText(txt.tuChoi());
    m_accept->setText(txt.chapNhan());
    const FamilyInvitation &first = invitations.first();
    QString body = txt.moiBanCungQuanLyTu(first.from(), roleLabel(first.role).toLower());
    if (first.partial)
        body += u' ' + txt.loiMoiMotSoMay();
    if (!m_store.devices().isEmpty())
        body += u' ' + txt.mayCuaBanGiuNguyen();
    m_body->setText(body);
    // Counts the invitations behind the one shown: three give "+2". A single one would give "+0",
    // which the next line hides.
    m_more->setText(QStringLiteral("+%1").arg(invitations.size() - 1));
    m_more->setVisible(invitations.size() >= 2);
    // Taken from the flag at every redraw, so a change in the store during a request cannot enable
    // the buttons early.
    m_decline->setEnabled(!m_busy);
    m_accept->setEnabled(!m_busy);
}

void InvitationBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        draw();
}

QCoro::Task<void> InvitationBanner::answer(bool accept)
{
    // The list can have become empty while the dialog was open, and first() needs at least one
    // entry.
    if (m_busy || m_store.invitations().isEmpty())
        co_return;
    QPointer<InvitationBanner> self(this);
    // The banner usually goes before the answer comes: its messages show over the window.
    QPointer<QWidget> host = Navigator::of(this) ? static_cast<QWidget *>(Navigator::of(this)) : window();
    // A copy, because the store's list may change while the request runs, and both the request and
    // the success text need this invitation.
    const FamilyInvitation invitation = m_store.invitations().first();
    m_busy = true;
    // Redrawn at once to disable the buttons before the wait begins.
    draw();
    FamilyStore *store = &m_store;
    ActionReport report;
    // Only accepting sets a success text; after declining the banner just follows the store.
    if (accept)
        report.success = l10n::texts().daChapNhanLoiMoi(invitation.from());
    auto answering = runAction(
        host, [store, invitation, accept] { return store->memberOps().answerInvitation(invitation, accept); }, report);
    co_await std::move(answering);
    if (!self)
        co_return;
    m_busy = false;
    // Enables the buttons again. If an invitation is left, be it the next one or the same after a
    // failure, it can be answered now; if none is left, this hides the banner.
    draw();
}

} // namespace hvt
