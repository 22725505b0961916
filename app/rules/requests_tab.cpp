/*
 * Draws a card for each request the store holds as pending and turns a click into an answer sent
 * through the store's policyOps. A card keeps only the request's id, as a property and in its
 * buttons' handlers; allow and decline look the request up again, because a list held still under
 * the pointer can lag behind the store. Both end in answer, a coroutine that may outlive the tab.
 * refresh replaces the whole list; between two redraws setAnswering changes a drawn card, and only
 * its buttons.
 */
#include "rules/requests_tab.h"

#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/adaptive.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include "usage_day.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The pointer leads into the list devices() gives, so callers read from it at once and do not keep
// it across a wait. Null when no device has the id.
const Device *deviceOf(const FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return &d;
    return nullptr;
}

// Gives a copy, so allow can hold the request while the minutes dialog is open, whatever happens
// to the store's list meanwhile. None means it is no longer pending.
std::optional<PendingRequest> requestOf(const FamilyStore &store, const QString &id)
{
    for (const PendingRequest &r : store.pendingRequests())
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Whether the member may answer: the rights on the request's own device; for
// a device the store does not hold, the member's role in the own family.
bool mayAnswer(const FamilyStore &store, const PendingRequest &request)
{
    if (const Device *device = deviceOf(store, request.deviceId))
        return store.canEditDevice(*device);
    return store.role() != MemberRole::view;
}

// The fallback stands in only for a device the store does not hold; a held one gives its own name,
// trimmed.
QString childOf(const FamilyStore &store, const PendingRequest &request)
{
    const Device *device = deviceOf(store, request.deviceId);
    return device ? device->childName.trimmed() : l10n::texts().childFallback();
}

// A light amber bubble with a sharper top corner on the start side.
class Bubble : public QWidget {
public:
    explicit Bubble(const QString &text)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *label = new Label(text, currentTheme().bodyMedium, role::onSurface);
        label->setWordWrap(true);
        // The text is a request's message: shown as typed, not read as rich text.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor fill = currentTheme().isDark() ? QColor(0x5A, 0x46, 0x14) : QColor(0xFF, 0xF3, 0xD6);
        QPainterPath path;
        const QRectF r(rect());
        const qreal big = 14, small = 4;
        path.addRoundedRect(r, big, big);
        // The 14 by 14 square at the start corner is cut out and refilled with the same square of
        // a shape of radius 4. That shape is 28 wide and high so that its other three rounded
        // corners lie outside the square; at 14 they would leave notches in the bubble.
        QPainterPath corner;
        corner.addRect(rtl ? QRectF(r.right() - big, r.top(), big, big) : QRectF(r.left(), r.top(), big, big));
        QPainterPath sharp;
        sharp.addRoundedRect(
            rtl ? QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big) : QRectF(r.left(), r.top(), 2 * big, 2 * big),
            small, small);
        p.fillPath(path.subtracted(corner).united(sharp.intersected(corner)), fill);
    }
};

} // namespace

RequestsTab::RequestsTab(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("requestsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(16, 8, 16, 24);
    m_list->setSpacing(12);
    // The stretch stays the last item and pushes the cards up; refresh inserts before it.
    m_list->addStretch(1);
    scroll->setWidget(new MaxWidth(980, body));
    outer->addWidget(scroll);
    m_follow = new ChangeCoalescer(&store, this);
    m_follow->follow(
        ChangeArea::requests | ChangeArea::deviceList | ChangeArea::device | ChangeArea::members | ChangeArea::policy);
    // New requests arrive while the parent reads: the cards hold still under
    // the pointer, so a click never lands on a card that slid into its place.
    m_hold = new HoldStill(this);
    connect(m_follow, &ChangeCoalescer::refresh, this, [this] { m_hold->run([this] { refresh(); }); });
    // Drawn directly, not through m_hold: the tab starts filled instead of waiting for the store's
    // next change.
    refresh();
}

// Does nothing when the request has no card, as after a redraw that dropped it.
void RequestsTab::setAnswering(const QString &requestId, bool answering)
{
    if (QWidget *c = card(requestId))
        for (QPushButton *b : c->findChildren<QPushButton *>())
            b->setEnabled(!answering);
}

// Searches only what is still in the layout, so a card that clearLayout took out but has yet to
// delete is not found. The closing stretch has no widget and is passed over.
QWidget *RequestsTab::card(const QString &requestId) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (QWidget *w = m_list->itemAt(i)->widget(); w && w->property("requestId").toString() == requestId)
            return w;
    return nullptr;
}

QWidget *RequestsTab::emptyView()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("requestsEmpty"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(10);
    column->addWidget(new IconView(RulesIcon::chatRead, 56, role::primary), 0, Qt::AlignHCenter);
    auto *title = new Label(txt.khongCoYeuCauNao(), t.titleMedium.withWeight(700), role::onSurface);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *hint = new Label(txt.khiConBamXinThem(), t.bodyMedium, role::onSurfaceVariant);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    return view;
}

// Reads the store as it is now. Names and rights on a card are not updated afterwards, so a change
// to them shows at the next refresh.
QWidget *RequestsTab::makeCard(const PendingRequest &request)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const Device *device = deviceOf(m_store, request.deviceId);
    const QString child = childOf(m_store, request);
    const QString amount = formatMinutes(request.minutes);
    auto *card = new Card;
    // card() finds the widget by this property; without it setAnswering could not reach the
    // buttons.
    card->setProperty("requestId", request.id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new ChildAvatar(child, 36), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = request.isInternet()
        ? pk(QStringLiteral("qb.req"), { { QStringLiteral("child"), child }, { QStringLiteral("minutes"), amount } })
        : txt.xinThem(child, amount);
    auto *titleLabel = new Label(title, TextStyle { 16, 700 }, role::onSurface);
    titleLabel->setWordWrap(true);
    titleLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(titleLabel);
    auto *when = new Label(txt.luc(device ? device->name : QString(), hhmm(request.createdAt)), TextStyle { 12.5 },
        role::onSurfaceVariant);
    when->setTextFormat(Qt::PlainText);
    texts->addWidget(when);
    head->addLayout(texts, 1);
    column->addLayout(head);
    if (!request.message.isEmpty())
        column->addWidget(new Bubble(request.message));
    // Without the right to answer, the card ends here with a note, and no button exists that
    // setAnswering could enable later.
    if (!mayAnswer(m_store, request)) {
        auto *note = new Label(txt.banChiCoQuyenXem2(), TextStyle { 13 }, role::onSurfaceVariant);
        note->setWordWrap(true);
        column->addWidget(note);
        return card;
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The handlers capture a copy of the id, because `request` is a reference that may not outlast
    // this call.
    const QString id = request.id;
    auto *allow = makeButton(ButtonKind::filled, txt.dongY(amount));
    allow->setObjectName(QStringLiteral("allow"));
    allow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *other = makeButton(ButtonKind::outlined, txt.soKhac());
    other->setObjectName(QStringLiteral("otherAmount"));
    auto *decline = makeButton(ButtonKind::text, txt.tuChoi());
    decline->setObjectName(QStringLiteral("decline"));
    // Only while it can be pressed: a waiting card greys all three alike.
    decline->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(t.scheme.error.name()));
    // `this->` is needed: the local buttons `allow` and `decline` hide the methods of the same
    // names.
    connect(allow, &QPushButton::clicked, this, [this, id] { this->allow(id, false); });
    connect(other, &QPushButton::clicked, this, [this, id] { this->allow(id, true); });
    connect(decline, &QPushButton::clicked, this, [this, id] { this->decline(id); });
    // An answer on its way cannot be given again.
    const bool busy = m_store.isAnswering(id);
    // setAnswering reaches only the card that exists at the time, so a card redrawn while its
    // answer travels takes its state from the store here.
    for (QPushButton *b : { allow, other, decline }) {
        b->setEnabled(!busy);
        buttons->addWidget(b, b == allow ? 1 : 0);
    }
    column->addLayout(buttons);
    return card;
}

// Card texts are fixed when a card is made, so a new language needs a full redraw. It happens at
// once, even under the pointer.
void RequestsTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

// Cards follow the store's order, ahead of the stretch: three requests take places 0 to 2 and the
// stretch moves to 3. The old widgets are deleted later, so a redraw set off by a button's own
// click does not destroy that button while it handles the click.
void RequestsTab::refresh()
{
    clearLayout(m_list, 1); // the stretch stays
    const QList<PendingRequest> &requests = m_store.pendingRequests();
    if (requests.isEmpty()) {
        m_list->insertWidget(0, emptyView());
        return;
    }
    for (int i = 0; i < requests.size(); ++i)
        m_list->insertWidget(i, makeCard(requests.at(i)));
}

// `other` asks for the minutes first; otherwise the answer goes out at once with no amount, which
// stands for the amount asked.
void RequestsTab::allow(const QString &requestId, bool other)
{
    const std::optional<PendingRequest> request = requestOf(m_store, requestId);
    // The card may be older than the store: the request may be gone, its answer under way, or the
    // member's right withdrawn. In each case the click ends silently.
    if (!request || m_store.isAnswering(requestId) || !mayAnswer(m_store, *request))
        return;
    if (!other) {
        answer(*request, true, std::nullopt);
        return;
    }
    // The tab may be gone by the time the dialog closes. The handler works on the copied request
    // and sends nothing if the tab is gone, no minutes were picked, or an answer to this request
    // started in the meantime.
    QPointer<RequestsTab> self(this);
    pickMinutes(this, l10n::texts().choThemBaoLau(childOf(m_store, *request)))
        .then(this, [self, r = *request](const std::optional<int> &minutes) {
            if (self && minutes && !self->m_store.isAnswering(r.id))
                self->answer(r, true, minutes);
        });
}

// The parameters are taken by value because a coroutine runs on after its caller has returned.
// `minutes` is none both for the asked amount and for a refusal.
QCoro::Task<void> RequestsTab::answer(PendingRequest request, bool approve, std::optional<int> minutes)
{
    // After the wait `this` may be deleted, so the store is reached through this pointer and the
    // tab only through self.
    FamilyStore *store = &m_store;
    QPointer<RequestsTab> self(this);
    // A QCoro task starts running when it is made, not when it is awaited; keeping it in a
    // variable lets the buttons be greyed before the wait begins.
    auto task = runAction(
        this, [store, request, approve, minutes] { return store->policyOps().answer(request, approve, minutes); });
    // The card's buttons wait for the answer in place; the list itself follows
    // the store once the pointer leaves.
    setAnswering(request.id, true);
    const std::optional<EarlierGrant> answered = co_await std::move(task);
    // Time given for an earlier answer could no longer be taken back: it stays, and the parent is told.
    if (self && answered && answered->fate == EarlierGrant::Fate::kept)
        showSnackBar(self, l10n::texts().earlierTimeKept(formatMinutes(answered->minutes)));
    // A failed answer leaves the request pending: its buttons come back. An
    // answered card keeps them off until the next drawing takes it away.
    if (self && !store->isAnswering(request.id) && requestOf(*store, request.id))
        self->setAnswering(request.id, false);
}

// Makes the same checks as allow, then sends the refusal without asking for confirmation.
void RequestsTab::decline(const QString &requestId)
{
    const std::optional<PendingRequest> request = requestOf(m_store, requestId);
    if (!request || m_store.isAnswering(requestId) || !mayAnswer(m_store, *request))
        return;
    answer(*request, false, std::nullopt);
}

} // namespace hvt
