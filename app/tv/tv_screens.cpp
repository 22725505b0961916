/*
 * Builds the TV pages: linking the cloud account and picking a TV, a setup guide by brand, and the
 * dashboard of one managed TV. A page keeps its state in fields, and its draw() empties the column
 * and builds the widgets again from them, so handlers change the fields first and draw afterwards.
 * The add page and the dashboard learn of store changes through a ChangeCoalescer; the guide
 * depends on its brand and the language. The add page's requests are coroutines that check a
 * QPointer to the page after waiting, since it may be gone by then. makeTvPages() hands the pages
 * out behind the TvPages interface.
 */
#include "tv/tv_screens.h"
#include "tv/tv_pages.h"

#include "devices/screen_time.h"
#include "devices/tv_texts.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/clear_layout.h"
#include "kit/error_boundary.h"
#include "kit/external_url.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "rules/rule_pages.h"
#include "usage_day.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Translated texts differ much in length, so word wrap is on for whatever is built through here.
// The label has no parent yet; the layout it is added to gives it one.
Label *wrapped(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *label = new Label(text, style, color);
    label->setWordWrap(true);
    return label;
}

// Gives two results: the card, for the caller to name and place, and through inner the layout to
// fill. The layout is built on the card and belongs to it, so inner must not be used once the card
// is gone.
Card *paddedCard(QVBoxLayout *&inner)
{
    auto *card = new Card;
    card->setRadius(16);
    inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(8);
    return card;
}

// The scrolling page frame the TV pages share: a title bar and a column.
QVBoxLayout *pageColumn(QWidget *page, Scaffold *&scaffold, int maxWidth = 760)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold = new Scaffold;
    layout->addWidget(scaffold);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The column belongs to body, which goes into the scaffold here. The returned pointer is
    // therefore good for as long as that body lives, and the pages keep it in m_column to refill
    // it.
    scaffold->setScrollingBody(new MaxWidth(maxWidth, body));
    return column;
}

// Finds the TV by id in the store's present list and returns a copy, so the result does not depend
// on the list staying as it is. A TV that is no longer listed gives nothing, which follow() takes
// as the sign to leave the page alone.
std::optional<Device> currentCopy(const FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return d;
    return std::nullopt;
}

} // namespace

// The lost link goes before the TV's own code: with linkLost true and an error of "x" the answer
// is "stAuth", with linkLost false it is "x". The dashboard appends the code to "err." to find the
// text, and compares it with "stAuth" to decide on the relink button.
std::optional<QString> tvErrorCode(bool linkLost, const DeviceStatus &status)
{
    if (linkLost)
        return QStringLiteral("stAuth");
    return status.error;
}

// --- adding a TV ------------------------------------------------------------------

TvAddScreen::TvAddScreen(FamilyStore &store, QString childName, Policy policy, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_child(std::move(childName))
    , m_policy(std::move(policy))
{
    setObjectName(QStringLiteral("tvAdd"));
    // Sets m_scaffold through the reference as well, so this has to come before the first draw(),
    // which uses both.
    m_column = pageColumn(this, m_scaffold);
    // The parent comes back from the browser: look whether the link now works.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Without m_opened every switch back to the application would reload the store, even when
        // the parent never went to the browser. Once the link works there is nothing left to look
        // for.
        if (state == Qt::ApplicationActive && m_opened && !linkWorks())
            check();
    });
    // The service says so as soon as the link is made or lost: the page does
    // not wait for "I've allowed it".
    auto *coalescer = new ChangeCoalescer(&m_store, this);
    coalescer->follow(ChangeArea::smartThings | ChangeArea::loading);
    connect(coalescer, &ChangeCoalescer::refresh, this, &TvAddScreen::followLink);
    // A link that works already may bring no change to react to, so the list is asked for here.
    // The coroutine runs up to its first wait inside startList(), so m_listing is set when draw()
    // looks at it and the spinner shows.
    if (linkWorks())
        startList();
    draw();
}

// Texts are looked up while drawing and stored in the widgets, so a new language needs a whole new
// draw.
void TvAddScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        draw();
}

// Runs on store changes and acts when the link goes from not working to working, not for as long
// as it works. m_listedForLink remembers the earlier side; without it each change in the store
// would ask for the list again.
void TvAddScreen::followLink()
{
    // A link that starts working (again) lists the account's TVs anew; what
    // went wrong on the way there (no browser opened) no longer matters.
    if (linkWorks() && !m_listedForLink) {
        m_error.reset();
        startList();
    }
    // Falls back to false while the link is down, so its return counts as new: lost gives false,
    // working again gives a new list and true.
    m_listedForLink = linkWorks();
    draw();
}

// Both are needed, because an account can be linked and its link lost all the same. draw() tells
// the two failing cases apart by asking for lost again.
bool TvAddScreen::linkWorks() const
{
    return m_store.smartThings().linked && !m_store.smartThings().lost;
}

// The flag is set before the request, so store changes that come during it do not start another.
// Raising the serial makes the replies to earlier requests stale, and draw() reads a serial above
// 0 as "a list was asked for". Callers draw afterwards.
void TvAddScreen::startList()
{
    m_listedForLink = true;
    list(++m_listSerial);
}

// Fetches the account's TVs and keeps either the list or an error text. Both fields are
// overwritten together, so an old list never stands beside a newer error. If requests 1 and 2 are
// under way, m_listSerial is 2 and the reply to 1 is dropped, whichever comes in first. The page
// pointer has to be tested before the serial, which is a member.
QCoro::Task<void> TvAddScreen::list(int serial)
{
    QPointer<TvAddScreen> self(this);
    // The former list stays in m_tvs during a repeated request, so the parent goes on seeing it
    // instead of a spinner.
    m_listing = true;
    std::optional<QList<SmartTv>> tvs;
    std::optional<QString> failure;
    try {
        tvs = co_await m_store.tvOps().smartThingsTvs();
    } catch (...) {
        if (failureKind(std::current_exception()) == FailureKind::cancelled)
            co_return;
        failure = noteFailure(std::current_exception());
    }
    // The request started last is the one shown.
    if (!self || serial != m_listSerial)
        co_return;
    m_listing = false;
    m_tvs = std::move(tvs);
    m_listError = std::move(failure);
    draw();
}

// Asks the service for the address where the account is linked and hands it to the browser. m_busy
// turns a second call away and, through draw(), disables the buttons until the answer is in. The
// link itself is noticed later, by followLink() or check().
QCoro::Task<void> TvAddScreen::openLink()
{
    if (m_busy)
        co_return;
    QPointer<TvAddScreen> self(this);
    m_busy = true;
    m_error.reset();
    draw();
    std::optional<QString> url;
    std::optional<QString> failure;
    try {
        url = co_await m_store.tvOps().smartThingsStart();
    } catch (const ApiException &e) {
        // A 503 has a text of its own and does not go through noteFailure(); other status codes
        // get the general failure text.
        failure = e.statusCode() == 503 ? tvk(QStringLiteral("notConfigured")) : noteFailure(std::current_exception());
    } catch (...) {
        if (failureKind(std::current_exception()) == FailureKind::cancelled)
            co_return;
        failure = noteFailure(std::current_exception());
    }
    if (url) {
        // Only a web address goes to the browser; anything else the server
        // sends is refused there and reported as a failure here.
        if (!openExternalUrl(QUrl(*url)))
            failure = l10n::texts().daCoLoiXayRa();
        // From here on draw() offers the check button, and coming back to the application starts a
        // check.
        if (self)
            self->m_opened = true;
    }
    // Opening the browser needs nothing from the page, so the test for a page that has gone stands
    // here, before its fields are written.
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    draw();
}

// Reloads the store and looks at the link again, for the check button and for the return from the
// browser. The reload may already have led followLink() to ask for the list, so m_listedForLink is
// tested first; otherwise one new link would be listed twice.
QCoro::Task<void> TvAddScreen::check()
{
    QPointer<TvAddScreen> self(this);
    co_await m_store.load();
    if (!self)
        co_return;
    if (linkWorks() && !m_listedForLink)
        startList();
    draw();
}

// Adds the TV for the child, with the policy the page was opened with. Success closes the page
// with true; a failure leaves it open with the error text and enabled buttons. tv is taken by
// value because the coroutine goes on after the click that started it, and the draw() below
// replaces the button that held the original.
QCoro::Task<void> TvAddScreen::add(SmartTv tv)
{
    if (m_busy)
        co_return;
    QPointer<TvAddScreen> self(this);
    m_busy = true;
    m_error.reset();
    draw();
    bool added = false;
    std::optional<QString> failure;
    try {
        co_await m_store.tvOps().addTv(tv, m_child, m_policy);
        added = true;
    } catch (...) {
        if (failureKind(std::current_exception()) == FailureKind::cancelled)
            co_return;
        failure = noteFailure(std::current_exception());
    }
    if (!self)
        co_return;
    if (added) {
        // m_busy stays set here, so no second add can start while the page is closing.
        closePageWith(this, true);
        co_return;
    }
    m_busy = false;
    m_error = failure;
    draw();
}

// Shows the link card while the link does not work and the list of TVs once it does, then the last
// error below either of them.
void TvAddScreen::draw()
{
    // openLink() and add() draw before their first wait, still inside the click of a button in
    // this column. The old widgets therefore have to outlive the running handler and must not be
    // deleted on the spot.
    clearLayoutLater(m_column);
    m_scaffold->appBar()->setTitle(tvk(QStringLiteral("addSamsung")));
    const Theme &t = currentTheme();
    if (!linkWorks()) {
        // The same card serves a first link and a lost one; lost changes the title and the body
        // text.
        const bool lost = m_store.smartThings().lost;
        QVBoxLayout *inner = nullptr;
        Card *card = paddedCard(inner);
        card->setObjectName(QStringLiteral("linkCard"));
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        head->addWidget(new IconView(Icon::tv, 24, brandGreen));
        head->addWidget(wrapped(tvk(lost ? QStringLiteral("relink") : QStringLiteral("linkTitle")),
                            t.titleSmall.withWeight(700), role::onSurface),
            1);
        inner->addLayout(head);
        inner->addWidget(wrapped(
            tvk(lost ? QStringLiteral("relinkBody") : QStringLiteral("linkBody")), t.bodyMedium, role::onSurface));
        inner->addWidget(wrapped(tvk(QStringLiteral("linkNeedTv")), t.bodySmall, role::onSurfaceVariant));
        m_column->addWidget(card);
        QPushButton *open = makeButton(ButtonKind::filled, tvk(QStringLiteral("linkButton")));
        open->setObjectName(QStringLiteral("linkOpen"));
        open->setMinimumHeight(52);
        open->setEnabled(!m_busy);
        connect(open, &QPushButton::clicked, this, [this] { openLink(); });
        m_column->addWidget(open);
        // The way to go on by hand, for when neither the return to the application nor a store
        // change has shown the link as working.
        if (m_opened) {
            QPushButton *checkButton = makeButton(ButtonKind::outlined, tvk(QStringLiteral("linkCheck")));
            checkButton->setObjectName(QStringLiteral("linkCheck"));
            checkButton->setEnabled(!m_busy);
            connect(checkButton, &QPushButton::clicked, this, [this] { check(); });
            m_column->addWidget(checkButton);
            auto *waiting = wrapped(tvk(QStringLiteral("linkWaiting")), t.bodySmall, role::onSurfaceVariant);
            waiting->setAlignment(Qt::AlignCenter);
            m_column->addWidget(waiting);
        }
    } else if (m_listSerial > 0) {
        m_column->addWidget(new SectionHeader(tvk(QStringLiteral("pickTv"), { { QStringLiteral("child"), m_child } })));
        QVBoxLayout *inner = nullptr;
        Card *card = paddedCard(inner);
        card->setObjectName(QStringLiteral("tvList"));
        // The order of the cases matters. The spinner stands for the first load, when there is
        // neither a list nor an error. An error comes next, and the noTvs text covers a missing
        // list as well as an empty one. The loop can then dereference m_tvs without a further
        // test.
        if (m_listing && !m_tvs && !m_listError)
            inner->addWidget(new Spinner, 0, Qt::AlignHCenter);
        else if (m_listError)
            inner->addWidget(wrapped(*m_listError, t.bodyMedium, role::error));
        else if (!m_tvs || m_tvs->isEmpty())
            inner->addWidget(wrapped(tvk(QStringLiteral("noTvs")), t.bodyMedium, role::onSurfaceVariant));
        else
            for (const SmartTv &tv : *m_tvs) {
                auto *row = new QHBoxLayout;
                row->setSpacing(12);
                row->addWidget(new IconView(Icon::tv, 24, role::primary));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(0);
                texts->addWidget(wrapped(tv.label, t.bodyLarge.withWeight(600), role::onSurface));
                if (tv.model)
                    texts->addWidget(wrapped(*tv.model, t.bodySmall, role::onSurfaceVariant));
                row->addLayout(texts, 1);
                // A TV that carries a device id is taken as already added: it stays in the list
                // with a disabled chip, so the parent sees why it cannot be picked.
                if (tv.deviceId) {
                    auto *chip = new Chip(tvk(QStringLiteral("alreadyAdded")));
                    chip->setEnabled(false);
                    row->addWidget(chip);
                } else {
                    QPushButton *addButton = makeButton(ButtonKind::filled, tvk(QStringLiteral("addThis")));
                    // The TV's id in the name tells the buttons of the rows apart.
                    addButton->setObjectName(QStringLiteral("addTv:") + tv.id);
                    addButton->setEnabled(!m_busy);
                    // tv is captured by value, because the loop variable refers into m_tvs, which
                    // a later reply replaces.
                    connect(addButton, &QPushButton::clicked, this, [this, tv] { add(tv); });
                    row->addWidget(addButton);
                }
                inner->addLayout(row);
            }
        m_column->addWidget(card);
    }
    // Holds what went wrong with opening the link or adding a TV; a failed list has its own text
    // inside the card. It stays until the next attempt or until the link starts working.
    if (m_error) {
        auto *error = wrapped(*m_error, t.bodyMedium, role::error);
        error->setObjectName(QStringLiteral("tvAddError"));
        m_column->addWidget(error);
    }
    // Takes up the spare height, so the content stays at the top of a tall window.
    m_column->addStretch(1);
}

// --- the setup guide ----------------------------------------------------------------

TvGuideScreen::TvGuideScreen(QString brand, QWidget *parent)
    : QWidget(parent)
    , m_brand(std::move(brand))
{
    setObjectName(QStringLiteral("tvGuide"));
    m_column = pageColumn(this, m_scaffold);
    draw();
}

void TvGuideScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        draw();
}

// The brand is not checked. It becomes the end of several text keys, so "lg" turns "g.pin." into
// "g.pin.lg", and a value other than the two offered by the chips would ask for keys these chips
// never use.
void TvGuideScreen::setBrand(const QString &brand)
{
    m_brand = brand;
    draw();
}

// Builds the guide from the top: the brand chips, the intro, the PIN, lock and DNS steps and a
// closing note. The step titles and the DNS body are common to the brands; the other instructions
// are picked by m_brand.
void TvGuideScreen::draw()
{
    clearLayoutLater(m_column);
    m_scaffold->appBar()->setTitle(tvk(QStringLiteral("guideTitle")));
    const Theme &t = currentTheme();
    auto *segments = new QHBoxLayout;
    segments->setSpacing(8);
    for (const QString &brand : { QStringLiteral("samsung"), QStringLiteral("lg") }) {
        auto *chip = new Chip(tvk(brand));
        chip->setObjectName(QStringLiteral("brand:") + brand);
        chip->setCheckable(true);
        // The mark comes from m_brand and not from the chip's own toggling. A click on the chosen
        // chip unchecks it, and the redraw, which setBrand() makes for an unchanged brand too,
        // puts the mark back.
        chip->setChecked(brand == m_brand);
        // The redraw replaces the very chip that is being clicked, so it waits for the next turn
        // of the event loop, when the click has been dealt with. With this as the timer's context,
        // nothing runs if the page is gone by then.
        connect(chip, &QAbstractButton::clicked, this, [this, brand] {
            // Exactly one brand stays chosen.
            QTimer::singleShot(0, this, [this, brand] { setBrand(brand); });
        });
        segments->addWidget(chip);
    }
    segments->addStretch(1);
    m_column->addLayout(segments);
    m_column->addWidget(wrapped(tvk(QStringLiteral("g.intro")), t.bodyMedium, role::onSurface));
    // Adds a titled card and returns its inner layout, so a caller can put more below the text.
    // The DNS step does so; the other two ignore the result. Capturing by reference is fine
    // because the lambda is not used after draw() returns.
    const auto step = [&](const QString &title, const QString &text) {
        QVBoxLayout *inner = nullptr;
        Card *card = paddedCard(inner);
        inner->addWidget(wrapped(title, t.titleSmall.withWeight(700), role::onSurface));
        inner->addWidget(wrapped(text, t.bodyMedium, role::onSurface));
        m_column->addWidget(card);
        return inner;
    };
    step(tvk(QStringLiteral("g.pin")), tvk(QStringLiteral("g.pin.") + m_brand));
    step(tvk(QStringLiteral("g.lock")), tvk(QStringLiteral("g.lock.") + m_brand));
    QVBoxLayout *dns = step(tvk(QStringLiteral("g.dns")), tvk(QStringLiteral("g.dns.body")));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const char *address : { familyDns1, familyDns2 }) {
        const QString text = QString::fromLatin1(address);
        auto *chip = new Chip(text, Chip::Kind::action);
        chip->setObjectName(QStringLiteral("dns"));
        // Copies the address and names it in the message, so the parent can tell which of the two
        // is on the clipboard.
        connect(chip, &QAbstractButton::clicked, this, [this, text] {
            QGuiApplication::clipboard()->setText(text);
            showSnackBar(this, l10n::texts().nhanVaNoiDung(tvk(QStringLiteral("copied")), text));
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    dns->addLayout(chips);
    // The way to enter the addresses differs by brand, so this part follows the chips, below the
    // body that both brands share.
    dns->addWidget(wrapped(tvk(QStringLiteral("g.dns.") + m_brand), t.bodyMedium, role::onSurface));
    dns->addWidget(wrapped(tvk(QStringLiteral("g.router")), t.bodyMedium.withWeight(600), role::onSurface));
    m_column->addWidget(wrapped(tvk(QStringLiteral("g.note")), t.bodySmall, role::onSurfaceVariant));
    m_column->addStretch(1);
}

// --- the TV's overview ------------------------------------------------------------------

TvDashboard::TvDashboard(FamilyStore &store, Device device, const RulePages *rules, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_rules(rules)
{
    // Unlike the other two pages this one has no scaffold, so it brings neither a title bar nor
    // scrolling of its own.
    setObjectName(QStringLiteral("tvDashboard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The desktop's pull to refresh.
    for (const QKeySequence &keys : { QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) }) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the focus is on the dashboard or on a widget inside it, which leaves
        // them free for other parts of the window. The result of load() is not awaited; what it
        // changes arrives through the coalescer below.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { m_store.load(); });
    }
    // Live status comes many times a second: one redraw per turn of the loop,
    // and none for the other devices' reports.
    auto *coalescer = new ChangeCoalescer(&m_store, this);
    // draw() reads the link state, the right to edit, the clock and the TV itself, hence the many
    // areas. The id is that of the TV the page was opened for and does not change later.
    coalescer->follow(change_area::ofDevice | ChangeArea::smartThings | ChangeArea::members | ChangeArea::deviceList
            | ChangeArea::loading | ChangeArea::clock,
        m_device.id);
    connect(coalescer, &ChangeCoalescer::refresh, this, &TvDashboard::follow);
    draw();
}

void TvDashboard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        draw();
}

// The coalescer has already sorted the changes, so the argument is not looked at. The fresh copy
// has to be stored before drawing, since draw() shows m_device and does not look the TV up itself.
void TvDashboard::follow(const StoreChanges &)
{
    // A TV that left the family keeps its last look until the page goes.
    if (const std::optional<Device> copy = currentCopy(m_store, m_device.id)) {
        m_device = *copy;
        draw();
    }
}

// The page is handed on as a QPointer, which turns null if the page is destroyed while the action
// is still running.
void TvDashboard::run(std::function<QCoro::Task<void>()> action)
{
    runAction(QPointer<QWidget>(this), std::move(action));
}

// Puts together the error card if there is an error, the state card with its buttons, the two rule
// tiles and the card that leads to the guide. It runs on every followed change, so nothing may be
// kept in the widgets that cannot be rebuilt from m_device and the store.
void TvDashboard::draw()
{
    clearLayoutLater(m_column);
    const Theme &t = currentTheme();
    const S &txt = l10n::texts();
    const DeviceStatus &status = m_device.status;
    // A missing report becomes an empty string, which leaves both on and off false. The chip then
    // says unknown, and the power button offers to turn the TV off, as it does for a TV that is
    // on.
    const QString power = status.power.value_or(QString());
    const bool on = power == QLatin1String("on");
    const bool off = power == QLatin1String("off");
    const bool canEdit = m_store.canEditDevice(m_device);
    const QDateTime now = m_store.clock().now().toLocal();

    if (const std::optional<QString> code = tvErrorCode(m_store.smartThings().lost, status)) {
        auto *card = new Card;
        card->setObjectName(QStringLiteral("tvError"));
        card->setRadius(16);
        card->setFill([](const Theme &th) { return th.scheme.errorContainer; });
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(new IconView(Icon::warning, 22, [](const Theme &th) { return th.scheme.onErrorContainer; }));
        row->addWidget(wrapped(tvk(QStringLiteral("err.") + *code), t.bodyMedium,
                           [](const Theme &th) { return th.scheme.onErrorContainer; }),
            1);
        // A lost link can be mended from here by someone who may edit the TV. The add page does
        // the relinking as well, so it is given this TV's child and policy.
        if (*code == QLatin1String("stAuth") && canEdit) {
            QPushButton *relink = makeButton(ButtonKind::text, tvk(QStringLiteral("relink")));
            relink->setObjectName(QStringLiteral("tvRelink"));
            connect(relink, &QPushButton::clicked, this,
                [this] { openPage(this, new TvAddScreen(m_store, m_device.childName, m_device.policy)); });
            row->addWidget(relink);
        }
        m_column->addWidget(card);
    }

    QVBoxLayout *state = nullptr;
    Card *stateCard = paddedCard(state);
    stateCard->setObjectName(QStringLiteral("tvState"));
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    // The explicit ThemeColor gives both branches of the conditional the same type.
    head->addWidget(new IconView(Icon::tv, 40, on ? ThemeColor(brandGreen) : ThemeColor(role::onSurfaceVariant)));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(wrapped(m_device.name, t.titleMedium, role::onSurface));
    names->addWidget(
        wrapped(tvk(QStringLiteral("samsung")) + (status.model ? QStringLiteral(" · ") + *status.model : QString()),
            t.bodySmall, role::onSurfaceVariant));
    head->addLayout(names, 1);
    // Shows the state and nothing more, so the chip is disabled; the switch is the button further
    // down.
    auto *powerChip = new Chip(tvk(on ? QStringLiteral("on")
            : off                     ? QStringLiteral("off")
                                      : QStringLiteral("unknown")));
    powerChip->setObjectName(QStringLiteral("tvPower"));
    powerChip->setLeadingIcon(Icon::schedule);
    powerChip->setEnabled(false);
    head->addWidget(powerChip);
    state->addLayout(head);
    const QString watched = tvk(
        QStringLiteral("watchedToday"), { { QStringLiteral("time"), formatMinutes(status.todayMin.value_or(0)) } });
    // A limit holds whether or not the TV reports what is left of it: the card
    // says the limit, never "no limit" beside a rule tile that shows one.
    const Instant at = m_store.clock().now();
    const std::optional<int> allowed = todaysAllowed(m_device.policy, at);
    const int bonus = todaysBonus(m_device.policy, at);
    // What the TV reports as remaining comes first, then the limit from the policy, then "no
    // limit". Without a report, an allowed time of 120 and a bonus of 30 give duoc() the formatted
    // 120 and the coThem() text for 30; a bonus of 0 leaves the second part empty.
    QString left;
    if (status.remainingMin)
        left = tvk(QStringLiteral("remaining"), { { QStringLiteral("time"), formatMinutes(*status.remainingMin) } });
    else if (allowed)
        left = txt.duoc(formatMinutes(*allowed), bonus >= 1 ? txt.coThem(formatMinutes(bonus)) : QString());
    else
        left = tvk(QStringLiteral("noLimit"));
    state->addWidget(wrapped(watched + QStringLiteral(" · ") + left, t.bodyMedium, role::onSurface));
    // Tells the parent that the line above is the limit and not the time left, which the TV has
    // not reported.
    if (!status.remainingMin && allowed)
        state->addWidget(wrapped(txt.chuaBaoThoiGianCon(), t.bodySmall, role::onSurfaceVariant));
    // The reason becomes the end of a text key, so just the three values listed below are let
    // through. Another value, or none at all, draws no lock row.
    const QString reason = status.lockReason.value_or(QString());
    if (reason == QLatin1String("parent") || reason == QLatin1String("schedule")
        || reason == QLatin1String("dailyLimit")) {
        auto *row = new QHBoxLayout;
        row->addWidget(new IconView(Icon::lock, 18, [](const Theme &) { return QColor::fromRgb(Hvt::orange); }));
        row->addWidget(wrapped(tvk(QStringLiteral("locked.") + reason), t.bodyMedium, role::onSurface), 1);
        state->addLayout(row);
    }
    if (status.lastAutoOffAt)
        state->addWidget(
            wrapped(tvk(QStringLiteral("autoOff"), { { QStringLiteral("time"), hhmm(*status.lastAutoOffAt) } }),
                t.bodySmall, role::onSurfaceVariant));
    if (canEdit) {
        // The two buttons go onto two rows where one is too narrow for them
        // (a narrow window in Russian or German).
        auto *buttonRow = new QWidget;
        auto *buttons = new FlowLayout(buttonRow, 8, 8);
        FamilyStore *store = &m_store;
        // The actions can still be running after a redraw or after the page has gone. They
        // therefore hold the store's address and a copy of the TV, not the page's fields, and the
        // store has to outlive them.
        const Device device = m_device;
        QPushButton *powerButton = makeButton(off ? ButtonKind::outlined : ButtonKind::filled,
            tvk(off ? QStringLiteral("turnOn") : QStringLiteral("turnOff")));
        powerButton->setObjectName(QStringLiteral("tvPowerButton"));
        // A TV that is off and locked cannot be turned on from here; it has to be unlocked first.
        // Turning off stays possible while it is locked.
        powerButton->setEnabled(!(off && status.locked));
        // off doubles as the wanted state: true asks a TV that is off to turn on, false asks one
        // that is on or unknown to turn off. The inner lambda is a coroutine whose captures live
        // in the lambda object, so that object has to be kept until the task ends.
        connect(powerButton, &QPushButton::clicked, this, [this, store, device, off] {
            run([store, device, off]() -> QCoro::Task<void> { co_await store->tvOps().tvPower(device, off); });
        });
        buttons->addWidget(powerButton);
        // Label and click share this one value, so the button does what it says even if the lock
        // has changed since it was drawn.
        const bool parentLock = m_device.policy.parentLockAt(Instant(now));
        QPushButton *lockButton
            = makeButton(ButtonKind::outlined, tvk(parentLock ? QStringLiteral("unlock") : QStringLiteral("lockNow")));
        lockButton->setObjectName(QStringLiteral("tvLockButton"));
        setButtonIcon(lockButton, Icon::lock);
        connect(lockButton, &QPushButton::clicked, this, [this, store, device, parentLock] {
            // The policy is saved as a whole, so the change is made to a copy and the other rules
            // go along unchanged. Both end times are cleared in either direction, so none from an
            // earlier lock or unlock is left beside the new lockedNow.
            Policy policy = device.policy;
            policy.lockedNow = !parentLock;
            policy.lockedUntil.reset();
            policy.unlockUntil.reset();
            run([store, device, policy] { return store->policyOps().savePolicy(device, policy); });
        });
        buttons->addWidget(lockButton);
        state->addWidget(buttonRow);
        if (off)
            state->addWidget(wrapped(tvk(QStringLiteral("turnOnNote")), t.bodySmall, role::onSurfaceVariant));
    }
    m_column->addWidget(stateCard);

    m_column->addWidget(new SectionHeader(txt.quyTac()));
    auto *rules = new QHBoxLayout;
    rules->setSpacing(12);
    const Policy &policy = m_device.policy;
    // A limit for some weekday is enough to light the tile, even if today has none.
    const bool limited = policy.dailyLimitMin.has_value() || !policy.weeklyLimitsMin.isEmpty();
    // Schedules that are switched off stay in the policy but do not count: three schedules with
    // one switched off give 2.
    int enabled = 0;
    for (const Schedule &s : policy.schedules)
        enabled += s.enabled ? 1 : 0;
    using RuleScreen = QWidget *(RulePages::*)(FamilyStore &, const Device &) const;
    // Shared by both tiles; the member pointer says which page RulePages is to make. The right to
    // edit is asked for again at the click, because it may have changed since the drawing. Just
    // this is captured, as the tiles keep copies of the lambda after draw() has returned.
    const auto open = [this](RuleScreen screen) {
        if (!m_store.canEditDevice(m_device)) {
            showSnackBar(this, l10n::texts().banChiCoQuyenXem());
            return;
        }
        if (m_rules)
            openPage(this, (m_rules->*screen)(m_store, m_device));
    };
    rules->addWidget(new FeatureCard(Icon::hourglassEmpty, QColor::fromRgb(Hvt::amber), txt.thoiGianDungMay(),
        limitSummary(policy, now), limited, [open] { open(&RulePages::timeLimit); }));
    rules->addWidget(new FeatureCard(Icon::schedule, QColor::fromRgb(Hvt::green), txt.lichNghi(),
        txt.khungGioNguHocAn(enabled), enabled > 0, [open] { open(&RulePages::schedules); }));
    m_column->addLayout(rules);

    m_column->addWidget(new SectionHeader(tvk(QStringLiteral("appsTitle"))));
    QVBoxLayout *apps = nullptr;
    Card *appsCard = paddedCard(apps);
    apps->addWidget(wrapped(tvk(QStringLiteral("appsBody")), t.bodyMedium, role::onSurface));
    QPushButton *guide = makeButton(ButtonKind::text, tvk(QStringLiteral("guide")));
    guide->setObjectName(QStringLiteral("tvGuideButton"));
    // The dashboard names its TV as a Samsung, so the guide opens on that brand; the chips there
    // lead to the other.
    connect(
        guide, &QPushButton::clicked, this, [this] { openPage(this, new TvGuideScreen(QStringLiteral("samsung"))); });
    apps->addWidget(guide, 0, Qt::AlignLeading);
    m_column->addWidget(appsCard);
}

namespace {

// Makes the pages behind the TvPages interface. It keeps no page: each call returns a new widget
// without a parent, which the caller has to place or delete. The rules pointer is not owned, is
// passed on to the dashboards and has to outlive them.
class TvScreens final : public TvPages {
public:
    explicit TvScreens(const RulePages *rules)
        : m_rules(rules)
    {
    }

    QWidget *overview(FamilyStore &store, const Device &device) const override
    {
        return new TvDashboard(store, device, m_rules);
    }
    QWidget *add(FamilyStore &store, QString childName, Policy policy) const override
    {
        return new TvAddScreen(store, std::move(childName), std::move(policy));
    }
    QWidget *guide(bool lg) const override
    {
        return new TvGuideScreen(lg ? QStringLiteral("lg") : QStringLiteral("samsung"));
    }

private:
    const RulePages *m_rules;
};

} // namespace

// rules may be null; the dashboards then still show their rule tiles, but a click opens no page.
std::unique_ptr<TvPages> makeTvPages(const RulePages *rules)
{
    return std::make_unique<TvScreens>(rules);
}

} // namespace hvt
