/*
 * Shows who manages the family and lets the user rename, restrict, remove, invite or leave. The
 * member list is loaded by a coroutine into m_members or m_error, and draw rebuilds the whole
 * column from that and from what the store holds. Row buttons start coroutines that ask the user
 * first where a choice or consent is needed, then send one store operation. Most of these go
 * through run, which reloads the list afterwards. Since the screen can be closed or hidden during
 * an await, they check a QPointer to it before going on.
 */
#include "members/members_screen.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/clear_layout.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "lock/security.h"
#include "members/invite_sheets.h"
#include "members/members_icons.h"
#include "members/members_model.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "net/perms.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// An invitation's outcome stays longer: it names the person and the next step.
constexpr int invitationSnackMs = 6000;

QColor roleColor(MemberRole role, const Theme &t)
{
    switch (role) {
    case MemberRole::owner:
        return QColor::fromRgb(Hvt::orange);
    case MemberRole::full:
        return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
    case MemberRole::view:
        // Leaves the switch so that view, like a value outside the enum, gets the muted colour
        // below.
        break;
    }
    return t.scheme.onSurfaceVariant;
}

QColor brand(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

// Tested after an await and before another dialog, message or request. The pointer turns null when
// the screen is destroyed, and a screen that still exists but is hidden counts as gone too.
bool shown(const QPointer<MembersScreen> &screen)
{
    return screen && screen->isVisible();
}

// The line count only chooses between two modes: 1 gives a single line cut with an ellipsis, and a
// greater number gives wrapped text without a limit, so 2 and 3 look the same.
Label *smallMuted(const QString &text, int lines = 2)
{
    auto *label = new Label(text, currentTheme().bodySmall, role::onSurfaceVariant);
    label->setWordWrap(lines > 1);
    if (lines == 1)
        label->setElided(true);
    return label;
}

Card *rowCard()
{
    auto *card = new Card;
    card->setRadius(16);
    return card;
}

// A line with a small icon in front of wrapped muted text.
QWidget *iconLine(Glyph icon, const QString &text)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconView(icon, 14, role::onSurfaceVariant), 0, Qt::AlignTop);
    row->addWidget(smallMuted(text), 1);
    return line;
}

// Falls back to a catalogue text when the member has no label, and adds the catalogue's marker to
// the user's own row.
QString memberTitle(const FamilyMember &member)
{
    const std::optional<QString> label = member.label();
    QString title = label ? *label : l10n::texts().taiKhoanAnEmail();
    if (member.me)
        title += l10n::texts().ban();
    return title;
}

} // namespace

// --- role chip ---------------------------------------------------------------

RoleChip::RoleChip(MemberRole role, QWidget *parent)
    : QWidget(parent)
    , m_role(role)
{
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString RoleChip::text() const
{
    return roleLabel(m_role);
}

QSize RoleChip::sizeHint() const
{
    const QFontMetrics fm(currentTheme().labelSmall.withWeight(700).font());
    // Leaves 8 pixels at each side and 3 above and below: a text 40 wide and 14 high gives a chip
    // of 56 by 20. paintEvent has to use the same font and weight, or the text no longer fits.
    return { fm.horizontalAdvance(text()) + 16, fm.height() + 6 };
}

void RoleChip::paintEvent(QPaintEvent *)
{
    // The theme is read at each paint, so a repaint after a theme change picks up the new colours
    // without making a new chip.
    const Theme &t = currentTheme();
    const QColor color = roleColor(m_role, t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.13));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(color);
    p.setFont(t.labelSmall.withWeight(700).font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- display names -------------------------------------------------------------

QWidget *nameSuggestionChips(std::function<void(const QString &)> onPick)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 6, 2);
    for (const QString &name : nameSuggestions()) {
        auto *chip = new Chip(name, Chip::Kind::action);
        chip->setCompact(true);
        chip->setObjectName(QStringLiteral("nameSuggestion"));
        // The callback and the name are captured by value because the clicks come long after this
        // function has returned.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [onPick, name] { onPick(name); });
        flow->addWidget(chip);
    }
    return box;
}

// The result tells a dismissed dialog from an emptied name: cancelling gives none, while saving an
// empty field gives an empty string. Save and Enter both return the text as typed, untrimmed.
Pending<std::optional<QString>> showNameDialog(QWidget *context, const QString &initial)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.doiTenGoi());
    box->setObjectName(QStringLiteral("nameDialog"));
    // As wide as the dialog: a narrow window gets a narrower one, not a cut one.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(txt.tenGoi(), currentTheme().labelMedium, role::onSurfaceVariant));
    auto *field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("nameField"));
    field->setPlaceholderText(txt.tenGoiViDu());
    field->setAccessibleName(txt.tenGoi());
    column->addWidget(field);
    LengthLimitNote *limit = limitNameField(field, maxNameLength);
    auto *counter = smallMuted(QString(), 1);
    counter->setElided(false); // beside the limit's line: as wide as its count
    counter->setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
    auto count = [field, counter] {
        // QString::size would count UTF-16 units, so an emoji outside the basic plane would count
        // as two.
        counter->setText(QStringLiteral("%1/%2").arg(graphemeCount(field->text())).arg(maxNameLength));
    };
    // Called once by hand, since the initial text was set before textChanged was connected.
    count();
    QObject::connect(field, &QLineEdit::textChanged, counter, count);
    // The limit's word and the count share one line: the word on the start side.
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    under->addWidget(limit, 1);
    under->addWidget(counter);
    column->addLayout(under);
    // setText emits textChanged, so the count follows a picked suggestion as it follows typing.
    column->addWidget(nameSuggestionChips([field](const QString &name) { field->setText(name); }));
    column->addWidget(smallMuted(txt.tenGoiHienThayEmail(), 3));
    box->addContent(content);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *save = box->addAction(txt.luu(), true);
    save->setObjectName(QStringLiteral("nameSave"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    QObject::connect(save, &QPushButton::clicked, box, [box, field] { popRoute(box, field->text()); });
    QObject::connect(field, &QLineEdit::returnPressed, box, [box, field] { popRoute(box, field->text()); });
    // Waits for the next turn of the event loop, when the dialog has been put on screen. With the
    // field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    Completer<std::optional<QString>> completer;
    // The application is the context here, not the dialog or the calling widget, so the waiting
    // coroutine still gets its answer when those are destroyed. A close without a value arrives as
    // a variant that holds no string and becomes none.
    showDialog(context, box).then(QCoreApplication::instance(), [completer](const QVariant &v) {
        completer.complete(v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    return completer.pending();
}

// --- the screen ------------------------------------------------------------------

MembersScreen::MembersScreen(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("membersScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    layout->addWidget(m_scaffold);
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_scaffold->setScrollingBody(new MaxWidth(980, m_list));
    // Only the owner gets the floating button. The other methods test m_invite before using it.
    if (m_store.role() == MemberRole::owner) {
        m_invite = makeButton(ButtonKind::fab, {});
        m_invite->setObjectName(QStringLiteral("inviteButton"));
        setButtonIcon(m_invite, MembersIcon::personAdd, 20);
        connect(m_invite, &QPushButton::clicked, this, [this] { invite(); });
        m_scaffold->setFloatingButton(m_invite);
    }
    // Noted before the first load, so that a store change that leaves the version alone does not
    // load the list a second time.
    m_version = m_store.membersVersion();
    // Redrawn once per turn of the loop, and not for the devices' live reports.
    auto *coalescer = new ChangeCoalescer(&m_store, this);
    coalescer->follow(ChangeArea::members | ChangeArea::deviceList | ChangeArea::device | ChangeArea::loading);
    connect(coalescer, &ChangeCoalescer::refresh, this, &MembersScreen::onStoreChanged);
    // Draws the spinner, as nothing is loaded yet; the answer to the request below then replaces
    // it.
    retranslate();
    reload();
}

void MembersScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_scaffold->appBar()->setTitle(txt.nguoiCungQuanLy());
    if (m_invite)
        m_invite->setText(txt.moiNguoiThan());
    // The rows hold finished strings, so a new language needs the whole column rebuilt and not
    // just the title and the button.
    draw();
}

void MembersScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

MembersScreen::~MembersScreen() = default;

std::optional<QString> MembersScreen::errorText() const
{
    if (!m_error)
        return std::nullopt;
    return failureSentence(m_error);
}

// A new members version means the list held here is out of date and has to be fetched again. The
// redraw happens either way, because invitations, shared families and device names are read from
// the store while drawing.
void MembersScreen::onStoreChanged()
{
    if (m_store.membersVersion() != m_version) {
        m_version = m_store.membersVersion();
        reload();
    }
    draw();
}

void MembersScreen::reload()
{
    // Gives each request its own number. If request 4 is still running when request 5 starts,
    // m_latest is 5 and the answer to 4 is dropped whenever it comes.
    load(++m_latest);
}

// Fetches the members and stores either the list or the failure, then redraws. Until the answer is
// in, the previous list or error stays on screen; the spinner shows only before the first answer.
QCoro::Task<void> MembersScreen::load(int serial)
{
    // The coroutine can outlive the screen, so no member may be touched after the await until this
    // pointer has been tested.
    QPointer<MembersScreen> self(this);
    std::optional<QList<FamilyMember>> members;
    std::exception_ptr error;
    try {
        members = co_await m_store.memberOps().members();
    } catch (...) {
        // A cancelled request is no answer: it leaves the list, the error and the loaded flag as
        // they were.
        if (failureKind(std::current_exception()) == FailureKind::cancelled)
            co_return;
        error = std::current_exception();
        noteFailure(error);
    }
    // A slower earlier request never replaces a later one's answer.
    if (!self || serial != m_latest)
        co_return;
    // Set after a failure too, so that draw moves on from the spinner to the error.
    m_loaded = true;
    // After a failure this empties m_members. Once loaded, exactly one of m_members and m_error is
    // set, and draw relies on that.
    m_members = std::move(members);
    m_error = std::move(error);
    draw();
}

// Callers hand over the store's task itself and await run's task from a local:
// GCC 12 destroyed a captured member twice when it travelled in a
// std::function or a temporary of the awaited call.
QCoro::Task<void> MembersScreen::run(QCoro::Task<void> action)
{
    QPointer<MembersScreen> self(this);
    QCoro::Task<bool> task = runAction(QPointer<QWidget>(this), std::move(action));
    co_await std::move(task);
    // The action's result is not looked at: the list is fetched again after a failure as well, so
    // the rows show what the server holds.
    if (shown(self))
        reload();
}

// Rebuilds the column from nothing in one of three states: spinner, error or full list. The order
// of the checks matters, as m_members may be dereferenced only once loading and failure are ruled
// out. Since widgets are replaced on each call, no other method may keep a pointer to a row.
void MembersScreen::draw()
{
    clearLayoutLater(m_column);
    const S &txt = l10n::texts();
    if (!m_loaded) {
        m_column->addSpacing(80);
        m_column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        m_column->addStretch(1);
        return;
    }
    if (m_error) {
        // Takes its own copy of the exception pointer, so the view still has its failure after a
        // retry has cleared m_error. Passing a function instead of a finished sentence lets the
        // text be asked for again.
        auto *error = new ErrorView([failure = m_error] { return failureSentence(failure); }, [this] { reload(); });
        error->setObjectName(QStringLiteral("membersError"));
        m_column->addWidget(error);
        m_column->addStretch(1);
        return;
    }
    const bool owner = m_store.role() == MemberRole::owner;

    auto *intro = new Card;
    intro->setObjectName(QStringLiteral("membersIntro"));
    intro->setRadius(16);
    intro->setFill([](const Theme &t) { return withOpacity(brand(t), 0.10); });
    auto *introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(16, 14, 16, 14);
    introRow->setSpacing(12);
    introRow->addWidget(new IconView(Icon::group, 24, [](const Theme &t) { return brand(t); }), 0, Qt::AlignTop);
    auto *introText = new Label(owner ? txt.moiBoMeOngBa() : txt.banDangCungQuanLy(roleLabel(m_store.role()).toLower()),
        currentTheme().bodyMedium, role::onSurface);
    introText->setWordWrap(true);
    introRow->addWidget(introText, 1);
    m_column->addWidget(intro);

    for (const FamilyMember &member : *m_members)
        m_column->addWidget(memberCard(member));

    // Sent invitations are shown to the owner alone, and the heading is left out when there are
    // none.
    if (owner && !m_store.sentInvites().isEmpty()) {
        m_column->addSpacing(6);
        m_column->addWidget(new SectionHeader(txt.dangChoChapNhan()));
        for (const FamilyInvitation &invitation : m_store.sentInvites())
            m_column->addWidget(inviteCard(invitation));
    }
    if (!m_store.sharedListed().isEmpty()) {
        m_column->addSpacing(6);
        m_column->addWidget(new SectionHeader(txt.dangCungQuanLyGiup()));
        for (const SharedFamily &family : m_store.sharedListed())
            m_column->addWidget(sharedCard(family));
    }
    const auto me = std::find_if(m_members->begin(), m_members->end(), [](const FamilyMember &m) { return m.me; });
    // The owner cannot leave their own family, so the button needs a row that is the user's and
    // has another role. A list without the user's row shows no button either.
    if (me != m_members->end() && me->role != MemberRole::owner) {
        m_column->addSpacing(10);
        auto *leave = makeButton(ButtonKind::danger, txt.roiGiaDinh());
        leave->setObjectName(QStringLiteral("leaveFamily"));
        setButtonIcon(leave, MembersIcon::logout);
        connect(leave, &QPushButton::clicked, this, [this] { leaveFamily(); });
        m_column->addWidget(leave);
    }
    // Room under the last row so the floating button never covers it.
    m_column->addSpacing(m_invite ? 88 : 16);
    m_column->addStretch(1);
}

// The entries are fixed keys, not texts. Each click builds a new menu and looks up the labels
// then, and the chosen key is what reaches onChoose. A key with no label here would be shown as it
// stands.
QWidget *MembersScreen::menuButton(const QStringList &entries, std::function<void(const QString &)> onChoose)
{
    const S &txt = l10n::texts();
    auto *button = new IconButton(Icon::moreVert, txt.nguoiCungQuanLy());
    button->setObjectName(QStringLiteral("rowMenu"));
    // Makes the keys readable from outside without opening the menu.
    button->setProperty("entries", entries);
    connect(button, &QAbstractButton::clicked, button, [button, entries, onChoose] {
        auto *menu = new QMenu(button);
        // A menu is made per click, so it has to delete itself on closing or they would pile up
        // under the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const QString &value : entries) {
            QString label = value;
            if (value == QLatin1String("name"))
                label = l10n::texts().doiTenGoi();
            else if (value == QLatin1String("scope"))
                label = l10n::texts().chonMayDuocQuanLy();
            else if (value == QLatin1String("perms"))
                label = permsTitle();
            else if (value == QLatin1String("full"))
                label = l10n::texts().doiSangToanQuyen();
            else if (value == QLatin1String("view"))
                label = l10n::texts().doiSangChiXem();
            else if (value == QLatin1String("remove"))
                label = l10n::texts().xoaKhoiGiaDinh();
            else if (value == QLatin1String("leave"))
                label = l10n::texts().thoiCungQuanLy();
            QAction *action = menu->addAction(label);
            QObject::connect(action, &QAction::triggered, button, [onChoose, value] { onChoose(value); });
        }
        // popup returns at once, unlike exec, so no nested event loop runs while the menu is open.
        // The point is the button's lower left corner.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

QWidget *MembersScreen::memberCard(const FamilyMember &member)
{
    auto *card = rowCard();
    card->setObjectName(QStringLiteral("member:") + member.uid);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new ChildAvatar(member.label().value_or(QString()), 40), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new Label(memberTitle(member), currentTheme().titleSmall.withWeight(600), role::onSurface);
    title->setElided(true);
    title->setObjectName(QStringLiteral("memberTitle"));
    column->addWidget(title);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    chipRow->addWidget(new RoleChip(member.role));
    // The address gets its own line only beside a name. Otherwise the stretch takes its place and
    // keeps the chip at the start of the row.
    if (member.name && member.email) {
        auto *email = smallMuted(*member.email, 1);
        email->setObjectName(QStringLiteral("memberEmail"));
        chipRow->addWidget(email, 1);
    } else {
        chipRow->addStretch(1);
    }
    column->addLayout(chipRow);
    // A member without a scope gets no line, and an owner's scope is ignored. A scope that matches
    // none of the current devices shows a dash, so the restriction stays visible.
    if (member.scope && member.role != MemberRole::owner) {
        const QStringList entries = scopeEntries(*member.scope, m_store.ownDevices());
        auto *line = iconLine(
            Icon::computer, l10n::texts().chiQuanLy(entries.isEmpty() ? QStringLiteral("—") : l10n::joinList(entries)));
        line->setObjectName(QStringLiteral("scopeLine"));
        column->addWidget(line);
    }
    if (member.role == MemberRole::full && member.perms) {
        auto *summary = smallMuted(permsSummary(*member.perms));
        summary->setObjectName(QStringLiteral("permsSummary"));
        column->addWidget(summary);
    }
    row->addLayout(column, 1);
    const QStringList entries = memberMenuEntries(m_store.role(), member);
    if (!entries.isEmpty()) {
        // The menu can be used long after this call, so it keeps a copy of the uid and runMenu
        // looks the member up again.
        const QString uid = member.uid;
        row->addWidget(
            menuButton(entries, [this, uid](const QString &value) { runMenu(uid, value); }), 0, Qt::AlignTop);
    }
    return card;
}

// Built like a member's card, but with a cancel button in place of the menu. The title is the
// name, else the address, else a text made from the role; the address is repeated next to the chip
// only when the name took the title.
QWidget *MembersScreen::inviteCard(const FamilyInvitation &invitation)
{
    auto *card = rowCard();
    card->setObjectName(QStringLiteral("sentInvite:") + invitation.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    auto *avatar = new IconView(MembersIcon::mail, 22, [](const Theme &t) { return brand(t); });
    avatar->setFixedSize(40, 40);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // An invitation asked for as a code has neither name nor address: it says what it is.
    const QString titleText = invitation.name ? *invitation.name
        : invitation.email                    ? *invitation.email
                                              : l10n::texts().maMoi(roleLabel(invitation.role).toLower());
    auto *title = new Label(titleText, currentTheme().titleSmall.withWeight(600), role::onSurface);
    title->setObjectName(QStringLiteral("inviteTitle"));
    title->setElided(true);
    column->addWidget(title);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    chipRow->addWidget(new RoleChip(invitation.role));
    if (invitation.name && invitation.email)
        chipRow->addWidget(smallMuted(*invitation.email, 1), 1);
    else
        chipRow->addStretch(1);
    column->addLayout(chipRow);
    if (invitation.scope) {
        const QStringList entries = scopeEntries(*invitation.scope, m_store.ownDevices());
        column->addWidget(iconLine(Icon::computer,
            l10n::texts().chiQuanLy(entries.isEmpty() ? QStringLiteral("—") : l10n::joinList(entries))));
    }
    row->addLayout(column, 1);
    auto *cancel = new IconButton(Icon::close, l10n::texts().huyLoiMoi());
    cancel->setObjectName(QStringLiteral("cancelInvite"));
    // Captures a copy, since the store's list may have changed by the time of the click.
    connect(cancel, &QAbstractButton::clicked, this, [this, invitation] { cancelInvite(invitation); });
    row->addWidget(cancel, 0, Qt::AlignTop);
    return card;
}

QWidget *MembersScreen::sharedCard(const SharedFamily &family)
{
    auto *card = rowCard();
    card->setObjectName(QStringLiteral("shared:") + family.familyId);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new ChildAvatar(family.ownerLabel(), 40), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new Label(family.ownerLabel(), currentTheme().titleSmall.withWeight(600), role::onSurface);
    title->setElided(true);
    column->addWidget(title);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(new RoleChip(family.role));
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    // Filters the store's full device list by family id; ownDevices, used for the scope lines
    // above, serves the user's own family. With no device to name, the line is left out.
    const QStringList labels = sharedDeviceLabels(family.familyId, m_store.devices());
    if (!labels.isEmpty()) {
        auto *line = smallMuted(l10n::joinList(labels));
        line->setObjectName(QStringLiteral("sharedDevices"));
        column->addWidget(line);
    }
    row->addLayout(column, 1);
    // The menu has a single entry, so the chosen key is not looked at.
    row->addWidget(menuButton({ QStringLiteral("leave") }, [this, family](const QString &) { leaveShared(family); }), 0,
        Qt::AlignTop);
    return card;
}

// Carries out a choice from a member's menu. The list may have been reloaded while the menu was
// open, so the member is looked up by uid and the choice is checked against the menu they would
// get now. If a full member has become view only in the meantime, the stale "view" choice does
// nothing.
void MembersScreen::runMenu(const QString &uid, const QString &value)
{
    if (!m_members)
        return;
    const auto it
        = std::find_if(m_members->begin(), m_members->end(), [&](const FamilyMember &m) { return m.uid == uid; });
    if (it == m_members->end() || !memberMenuEntries(m_store.role(), *it).contains(value))
        return;
    // A copy, because a reload replaces m_members and would leave a reference into it dangling.
    const FamilyMember member = *it;
    FamilyStore *store = &m_store;
    if (value == QLatin1String("name"))
        rename(member);
    else if (value == QLatin1String("scope"))
        editScope(member);
    else if (value == QLatin1String("perms"))
        editPerms(member);
    else if (value == QLatin1String("full") || value == QLatin1String("view")) {
        const MemberRole role = value == QLatin1String("full") ? MemberRole::full : MemberRole::view;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
        // without its handle.
        run(store->memberOps().setMemberRole(member, role));
    } else if (value == QLatin1String("remove"))
        remove(member);
}

// Takes the member by value, as the coroutines below do: the copy lives in the coroutine's frame
// and survives each await, whatever happens to the list.
QCoro::Task<void> MembersScreen::rename(FamilyMember member)
{
    QPointer<MembersScreen> self(this);
    const QString current = member.name.value_or(QString());
    const std::optional<QString> typed = co_await showNameDialog(this, current);
    // An unchanged name sends nothing: with the current name "Ba", typing " Ba " ends here. An
    // emptied field differs from an existing name and goes on to the store.
    if (!self || !typed || typed->trimmed() == current)
        co_return;
    FamilyStore *store = &m_store;
    const QString name = *typed;
    QCoro::Task<void> task = run(store->memberOps().setMemberName(member, name));
    co_await std::move(task);
}

QCoro::Task<void> MembersScreen::editScope(FamilyMember member)
{
    QPointer<MembersScreen> self(this);
    const QString label = member.label().value_or(QString());
    // Opens with the member's present scope. Closing the sheet without a result leaves it as it
    // is, and no request is sent.
    const auto result = co_await showScopeSheet(this, m_store.ownDevices(), member.scope, label);
    if (!self || !result)
        co_return;
    FamilyStore *store = &m_store;
    const std::optional<MemberScope> scope = *result;
    QCoro::Task<void> task = run(store->memberOps().setMemberScope(member, scope));
    co_await std::move(task);
}

QCoro::Task<void> MembersScreen::editPerms(FamilyMember member)
{
    QPointer<MembersScreen> self(this);
    const QString label = member.label().value_or(QString());
    // Works like editScope, but for the permissions of a full member; runMenu lets this through
    // only while the member has that role.
    const auto result = co_await showPermsSheet(this, member.perms, label);
    if (!self || !result)
        co_return;
    FamilyStore *store = &m_store;
    const Perms perms = *result;
    QCoro::Task<void> task = run(store->memberOps().setMemberPerms(member, perms));
    co_await std::move(task);
}

// Two questions stand before the request: the plain confirmation, then the one from Security. A no
// to either, or a screen hidden in the meantime, ends it with nothing sent.
QCoro::Task<void> MembersScreen::remove(FamilyMember member)
{
    QPointer<MembersScreen> self(this);
    const S &txt = l10n::texts();
    const QString label = member.label().value_or(txt.nguoiNay());
    const bool yes = co_await confirm(this, txt.xoa(label), txt.nguoiNaySeKhongCon());
    if (!shown(self) || !yes)
        co_return;
    const bool allowed = co_await Security::instance().confirm(txt.xacNhanXoaNguoiCung(), QPointer<QWidget>(this));
    if (!shown(self) || !allowed)
        co_return;
    FamilyStore *store = &m_store;
    QCoro::Task<void> task = run(store->memberOps().removeMember(member));
    co_await std::move(task);
}

// Asks no question first. The reload in run then redraws the column.
QCoro::Task<void> MembersScreen::cancelInvite(FamilyInvitation invitation)
{
    FamilyStore *store = &m_store;
    QCoro::Task<void> task = run(store->memberOps().cancelInvite(invitation));
    co_await std::move(task);
}

// Runs from the form through the request to one of two endings: a short message for an invitation
// by email, or a sheet with the code for one without an address. It calls runAction directly
// instead of run because it needs the code that the request returns.
QCoro::Task<void> MembersScreen::invite()
{
    QPointer<MembersScreen> self(this);
    const std::optional<InviteRequest> request = co_await showInviteForm(this, m_store.ownDevices());
    if (!shown(self) || !request)
        co_return;
    FamilyStore *store = &m_store;
    // The action keeps its own copy of the request, so it does not depend on the form's result
    // staying alive.
    const InviteRequest r = *request;
    // Made before it is awaited: GCC 12 destroys a lambda that is a temporary
    // of an awaited call twice.
    auto inviting = runAction(
        QPointer<QWidget>(this),
        [store, r] { return store->memberOps().invite(r.role, r.email, r.name, r.perms, r.scope); }, ActionReport());
    const std::optional<InviteCode> code = co_await std::move(inviting);
    if (!shown(self) || !code)
        co_return;
    const S &txt = l10n::texts();
    if (r.email) {
        // Which message appears depends on whether the server knows an account for the address.
        const QString text = code->hasAccount ? txt.daGuiLoiMoiToi(*r.email) : txt.daGuiChuaCoTaiKhoan(*r.email);
        showSnackBar(this, text, SnackBarOptions { invitationSnackMs });
        reload();
        co_return;
    }
    showInviteCodeSheet(this, code->code, r.role, code->expiresAt.dateTime());
}

QCoro::Task<void> MembersScreen::leaveShared(SharedFamily family)
{
    QPointer<MembersScreen> self(this);
    const S &txt = l10n::texts();
    // Leaves someone else's family, so this screen stays open and run reloads it. leaveFamily
    // below ends by closing the page instead.
    const bool yes = co_await confirm(this, txt.thoiCungQuanLyHoi(family.ownerLabel()), txt.thoiCungQuanLyGiaiThich());
    if (!shown(self) || !yes)
        co_return;
    FamilyStore *store = &m_store;
    QCoro::Task<void> task = run(store->memberOps().leaveShared(family));
    co_await std::move(task);
}

QCoro::Task<void> MembersScreen::leaveFamily()
{
    QPointer<MembersScreen> self(this);
    if (!m_members)
        co_return;
    const auto me = std::find_if(m_members->begin(), m_members->end(), [](const FamilyMember &m) { return m.me; });
    if (me == m_members->end())
        co_return;
    // Copied before the question is asked: a reload while the dialog is open would invalidate the
    // iterator.
    const FamilyMember member = *me;
    const S &txt = l10n::texts();
    const bool yes = co_await confirm(this, txt.roiGiaDinhNay(), txt.banSeKhongConThay());
    if (!shown(self) || !yes)
        co_return;
    FamilyStore *store = &m_store;
    // Not passed to run, which would hide the result and reload the list of a family the user has
    // just left.
    auto leaving = runAction(
        QPointer<QWidget>(this), [store, member] { return store->memberOps().leave(member); }, ActionReport());
    const bool left = co_await std::move(leaving);
    // Closes only after a successful leave; after a failure the page stays open and the user can
    // try again.
    if (shown(self) && left)
        closePage(this);
}

} // namespace hvt
