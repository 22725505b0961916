/*
 * Pairs a new device with a child. A form picks a known child or takes a new name and age,
 * create() asks the store for a code, and a code page counts down while onStore() waits for the
 * device to appear. m_code decides which of the two pages draw() builds, and changes of state are
 * shown by rebuilding the page from the members. The free functions at the end let the user choose
 * between adding another device and replacing the present one; replacing has its own code dialog,
 * behind a question and a security check.
 */
#include "members/add_device.h"

#include "devices/tv_texts.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/clear_layout.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "lock/security.h"
#include "members/choice_card.h"
#include "members/members_icons.h"
#include "members/pairing_model.h"
#include "net/family_store.h"
#include "presets.h"
#include "tv/tv_pages.h"
#include "usage_day.h"

#include "feature_tables.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr int maxChildNameLength = 60;

// The pairing screens' own few texts.
QString pt(const QString &key, const FeatureArgs &args = {})
{
    return l10n::featureText(feature_text::pairingTable(), key, args);
}

Label *wrapped(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *label = new Label(text, style, color);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The store and tv are borrowed, not owned, so both have to outlive the screen. tv may be null,
// which leaves the TV rows out of the form.
AddDeviceScreen::AddDeviceScreen(
    FamilyStore &store, std::optional<QString> childName, const TvPages *tv, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_tv(tv)
{
    setObjectName(QStringLiteral("addDevice"));
    // About a child, not the device whose page opened it: it stays open when
    // that device leaves the family.
    setRouteSubject(this, QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    layout->addWidget(m_scaffold);
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_scaffold->setScrollingBody(new MaxWidth(720, m_body));

    m_children = pairingChildren(m_store.devices());
    const QString wanted = childName.value_or(QString()).trimmed();
    // A name the store knows is selected, after trimming. Any other name falls back to the first
    // known child, and with no children m_chosen stays empty, so the form asks for a name.
    if (m_children.contains(wanted))
        m_chosen = wanted;
    else if (!m_children.isEmpty())
        m_chosen = m_children.first();
    // A code made earlier for this child and still valid comes back.
    const QString key = m_chosen.value_or(QString());
    const auto pending = m_store.pairingCodes().constFind(key);
    // A code that expires at this very millisecond counts as expired, the same boundary
    // codeExpired() uses.
    if (pending != m_store.pairingCodes().constEnd()
        && pending->expiresAt.msecsSinceEpoch() > m_store.clock().now().msecsSinceEpoch()) {
        m_code = *pending;
        m_codeChild = key;
        // The code outlives the screen in the store, but m_known does not, so a restored code
        // needs a fresh baseline for onStore() to compare against.
        m_known = deviceIds(m_store.devices());
    }
    // Only the interval is set here; draw() starts and stops the ticker according to the page it
    // shows.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &AddDeviceScreen::tick);
    connect(&m_store, &FamilyStore::changed, this, &AddDeviceScreen::onStore);
    draw();
    // m_name is set by draw(), so this has to follow it. The focus waits for the event loop, and
    // the QPointer covers a redraw that replaces the field before then.
    if (m_children.isEmpty() && m_name)
        QTimer::singleShot(0, m_name, [field = QPointer<QLineEdit>(m_name)] {
            if (field)
                field->setFocus();
        });
}

QString AddDeviceScreen::requestChild() const
{
    // A chosen child wins over text left in the name field. An empty result means that no name was
    // given yet, which create() and the Samsung row turn into an error message.
    return m_chosen ? *m_chosen : m_nameText.trimmed();
}

void AddDeviceScreen::chooseChild(std::optional<QString> child)
{
    // An empty child stands for a new one, which makes the form show the name field and the age
    // slider. Text typed earlier stays in m_nameText and comes back with the field.
    m_chosen = std::move(child);
    m_error.reset();
    draw();
}

void AddDeviceScreen::setAge(int age)
{
    // The same limits as the slider's range: 2 becomes 3 and 20 becomes 17.
    m_age = std::clamp(age, 3, 17);
    draw();
}

qint64 AddDeviceScreen::secondsLeft() const
{
    if (!m_code)
        return 0;
    return (m_code->expiresAt.msecsSinceEpoch() - m_store.clock().now().msecsSinceEpoch()) / 1000;
}

bool AddDeviceScreen::codeExpired() const
{
    // Also false when there is no code at all, so a caller that wants to know whether a valid code
    // is showing has to test m_code too, as draw() does.
    return m_code && m_code->expiresAt.msecsSinceEpoch() <= m_store.clock().now().msecsSinceEpoch();
}

QString AddDeviceScreen::countdownLine() const
{
    // Read from the label itself, so it is empty on the form and on the expired page, where no
    // countdown label is built.
    return m_countdown ? m_countdown->text() : QString();
}

// Requests a code and moves to the code page. m_busy lets one request run at a time; the redraw
// after setting it also disables the buttons that would start another.
QCoro::Task<void> AddDeviceScreen::create()
{
    if (m_busy)
        co_return;
    const QString child = requestChild();
    if (child.isEmpty()) {
        m_error = l10n::texts().nhapTenCuaCon();
        draw();
        co_return;
    }
    // The screen can be destroyed during the await, and then no member may be touched. self tells
    // the code after it whether the screen is still there.
    QPointer<AddDeviceScreen> self(this);
    m_busy = true;
    m_error.reset();
    draw();
    // child and policy are local values fixed before the await, so tapping another child's row
    // meanwhile does not change whom the code is for.
    const Policy policy = pairingPolicy(m_store.devices(), m_chosen, m_age);
    // Taken before the request: a device that arrives while it runs is new.
    m_known = deviceIds(m_store.devices());
    FamilyStore *store = &m_store;
    std::optional<PairingCode> code;
    std::optional<QString> failure;
    try {
        code = co_await store->deviceOps().createPairing(child, policy);
    } catch (...) {
        if (failureKind(std::current_exception()) == FailureKind::cancelled)
            co_return;
        failure = noteFailure(std::current_exception());
    }
    if (!self)
        co_return;
    if (code) {
        m_code = code;
        m_codeChild = child;
        // Stored under the child's name, where the constructor finds it when the screen is opened
        // again for that child before the code expires.
        m_store.pairingCodes().insert(child, *code);
    } else {
        // A renewal starts from the code page, so a failure has to drop the old code: without that
        // draw() would stay on that page, while m_error is shown only on the form.
        m_code.reset();
        m_error = failure;
    }
    m_busy = false;
    draw();
    // The device may have come while the code was on its way.
    onStore();
}

void AddDeviceScreen::onStore()
{
    // Store changes matter only while a code is out and the screen is showing. create() calls this
    // as well, after its redraw.
    if (!m_code || !isVisible())
        return;
    const std::optional<Device> device = newDeviceOf(m_store.devices(), m_known, m_codeChild);
    if (!device)
        return;
    m_store.pairingCodes().remove(m_codeChild);
    // Cleared before select(), so if that call makes the store signal a change, the nested
    // onStore() stops at its first test and the arrival is handled once.
    m_code.reset();
    m_ticker.stop();
    m_store.select(device->id);
    // Built while the screen surely exists, since m_codeChild belongs to it and the routes are
    // removed below.
    const QString text = pt(QStringLiteral("linked"),
        { { QStringLiteral("device"), device->name }, { QStringLiteral("child"), m_codeChild } });
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // Leaves just the first route: a depth of 3 loses two. This screen may go with its route, so
    // from here on only the locals nav and text are used.
    while (nav->depth() > 1)
        nav->removeRoute(nav->routes().last());
    showSnackBar(nav, text);
}

void AddDeviceScreen::tick()
{
    // The label exists only on the page of a code that has not expired; without it there is
    // nothing to update.
    if (!m_code || !m_countdown) {
        m_ticker.stop();
        return;
    }
    const qint64 left = secondsLeft();
    if (left <= 0) {
        draw(); // the expired look
        return;
    }
    const S &txt = l10n::texts();
    m_urgent = countdownUrgent(left);
    m_countdown->setText(txt.maConLai(countdownText(left), hhmm(m_code->expiresAt)));
    m_countdown->setColor(m_urgent ? ThemeColor(role::error) : ThemeColor(role::onSurfaceVariant));
    m_countdown->setStyle(currentTheme().bodyMedium.withWeight(m_urgent ? 600 : 400));
}

void AddDeviceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts are looked up while the widgets are built, so a new language needs a rebuild. The
    // typed name, the age and the code are members and survive it.
    if (event->type() == QEvent::LanguageChange)
        draw();
}

void AddDeviceScreen::draw()
{
    m_scaffold->appBar()->setTitle(l10n::texts().themThietBi());
    // Both pointers name widgets that are about to be removed. They are cleared first, and the
    // view built below sets them again if it has such a widget.
    m_name = nullptr;
    m_countdown = nullptr;
    // draw() is often reached from a tap or click on a widget inside this column, so the old
    // widgets must not be destroyed while their own handler is still running.
    clearLayoutLater(m_column);
    m_column->addWidget(m_code ? codeView() : formView());
    m_column->addStretch(1);
    if (m_code && !codeExpired()) {
        tick();
        if (!m_ticker.isActive())
            m_ticker.start();
    } else {
        m_ticker.stop();
    }
}

// Builds the form from m_children, m_chosen, m_nameText, m_age, m_error and m_busy. What the user
// enters is kept in those members and not just in the widgets, so a redraw does not lose it.
QWidget *AddDeviceScreen::formView()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_children.isEmpty()) {
        column->addWidget(new SectionHeader(txt.themMayChoConNao()));
        auto *card = new Card;
        card->setRadius(16);
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(8, 6, 8, 6);
        rows->setSpacing(0);
        auto addRow = [&](const QString &label, Glyph icon, std::optional<QString> value) {
            auto *row = new Tappable;
            row->setRadius(10);
            row->setObjectName(value ? QStringLiteral("child:") + *value : QStringLiteral("newChild"));
            row->setAccessibleName(label);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(8, 10, 8, 10);
            line->setSpacing(12);
            auto *radio = new QRadioButton;
            // Two empty optionals compare equal, so the new-child row is the checked one when no
            // child is chosen.
            radio->setChecked(m_chosen == value);
            // The radio button is only an indicator. Mouse events pass through it to the row,
            // whose tap handler makes the choice.
            radio->setAttribute(Qt::WA_TransparentForMouseEvents);
            radio->setFocusPolicy(Qt::NoFocus);
            line->addWidget(radio);
            line->addWidget(new IconView(icon, 22, role::primary));
            auto *name = new Label(label, t.bodyLarge.withWeight(700), role::onSurface);
            name->setElided(true);
            line->addWidget(name, 1);
            QPointer<AddDeviceScreen> self(this);
            row->setOnTap([self, value] {
                if (self)
                    self->chooseChild(value);
            });
            rows->addWidget(row);
        };
        for (const QString &child : m_children)
            addRow(child, Icon::person, child);
        addRow(txt.themConMoi(), MembersIcon::personAdd, std::nullopt);
        column->addWidget(card);
    }
    if (m_chosen) {
        column->addWidget(wrapped(txt.mayMoiDungChungQuyTac(*m_chosen), t.bodyMedium, role::onSurfaceVariant));
    } else {
        column->addWidget(new Label(txt.tenCuaCon(), t.labelMedium, role::onSurfaceVariant));
        m_name = new QLineEdit(m_nameText);
        m_name->setObjectName(QStringLiteral("childName"));
        m_name->setAccessibleName(txt.tenCuaCon());
        // Typing only stores the text and does not redraw, since a redraw would replace the field
        // the user is typing in.
        connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) { m_nameText = text; });
        // Enter still works while the create button is disabled; the m_busy test in create() stops
        // a second request.
        connect(m_name, &QLineEdit::returnPressed, this, [this] { create(); });
        column->addWidget(m_name);
        column->addWidget(limitNameField(m_name, maxChildNameLength));
        column->addWidget(new Label(txt.tuoiCuaCon(m_age), t.bodyMedium, role::onSurface));
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("ageSlider"));
        slider->setRange(3, 17);
        // Range and value are set before the signal is connected. Otherwise building the slider
        // could itself schedule a redraw, which would build another slider.
        slider->setValue(m_age);
        slider->setAccessibleName(txt.tuoiCuaCon(m_age));
        connect(slider, &QSlider::valueChanged, this, [this](int age) {
            // Redrawn after the slider's own event ends: it is rebuilt.
            QTimer::singleShot(0, this, [this, age] { setAge(age); });
        });
        column->addWidget(slider);
        const Policy preset = presetForAge(m_age);
        auto *card = new Card;
        card->setObjectName(QStringLiteral("presetCard"));
        card->setRadius(16);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 12, 16, 12);
        lines->setSpacing(4);
        lines->addWidget(wrapped(txt.quyTacGoiYSua(), t.bodyMedium.withWeight(700), role::onSurface));
        // The weekend figure is taken from the first weekly entry alone; with no entries the
        // weekday line gets an empty text in its place.
        const QString weekend = preset.weeklyLimitsMin.isEmpty()
            ? QString()
            : txt.cuoiTuan(formatMinutes(preset.weeklyLimitsMin.begin()->second));
        lines->addWidget(wrapped(
            txt.ngayThuong(formatMinutes(preset.dailyLimitMin.value_or(0)), weekend), t.bodyMedium, role::onSurface));
        lines->addWidget(wrapped(txt.locWeb(webLevelName(preset.web.level)), t.bodyMedium, role::onSurface));
        for (const Schedule &s : preset.schedules)
            lines->addWidget(wrapped(QStringLiteral("• ") + s.label + QStringLiteral(": ") + s.start.toString()
                    + QStringLiteral(" - ") + s.end.toString(),
                t.bodyMedium, role::onSurface));
        // Ages 14 to 17 get one more line of advice below the preset.
        if (m_age >= 14)
            lines->addWidget(wrapped(txt.voiTuoiTeenNenTrao(), t.bodyMedium, role::onSurfaceVariant));
        column->addWidget(card);
    }
    if (m_error) {
        auto *error = wrapped(*m_error, t.bodyMedium, role::error);
        error->setObjectName(QStringLiteral("addDeviceError"));
        column->addWidget(error);
    }
    QPushButton *create = makeButton(ButtonKind::filled, txt.taoMaLienKet());
    create->setObjectName(QStringLiteral("createCode"));
    create->setMinimumHeight(52);
    create->setEnabled(!m_busy);
    connect(create, &QPushButton::clicked, this, [this] { this->create(); });
    column->addWidget(create);
    column->addWidget(tvCard());
    return view;
}

QWidget *AddDeviceScreen::tvCard()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("tvCard"));
    card->setRadius(16);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(0);
    // Either being ready for SmartThings or having it linked is enough to offer the Samsung row,
    // and it also changes the title of the row after it.
    const bool cloud = m_store.smartThingsReady() || m_store.smartThings().linked;
    auto row = [&](const QString &name, const QString &title, const QString &subtitle, std::function<void()> tap) {
        auto *r = new Tappable;
        r->setObjectName(name);
        r->setRadius(12);
        r->setAccessibleName(title);
        auto *line = new QHBoxLayout(r);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(12);
        line->addWidget(new IconView(Icon::tv, 24, role::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(wrapped(title, currentTheme().bodyLarge.withWeight(700), role::onSurface));
        texts->addWidget(wrapped(subtitle, currentTheme().bodySmall, role::onSurfaceVariant));
        line->addLayout(texts, 1);
        line->addWidget(new IconView(Icon::chevronEnd, 20, role::onSurfaceVariant));
        r->setOnTap(std::move(tap));
        rows->addWidget(r);
        return r;
    };
    // The TV rows speak the smart-TV texts every device feature shares.
    const auto tvText = [](const char *key) { return tvk(QString::fromLatin1(key)); };
    QPointer<AddDeviceScreen> self(this);
    if (cloud && m_tv) {
        Tappable *samsung = row(QStringLiteral("addSamsung"), tvText("addSamsung"), tvText("addSamsungSub"), [self] {
            if (!self)
                return;
            // This path needs the same name and policy as create(), but hands them to the TV page
            // and requests no pairing code here.
            const QString child = self->requestChild();
            if (child.isEmpty()) {
                self->m_error = l10n::texts().nhapTenCuaCon();
                self->draw();
                return;
            }
            const Policy policy = pairingPolicy(self->m_store.devices(), self->m_chosen, self->m_age);
            // The page answers with a QVariant. True closes this screen too; false, or no value
            // when the page was simply left, keeps the form open for another try.
            openPage(self, self->m_tv->add(self->m_store, child, policy)).then(self, [self](const QVariant &added) {
                if (self && added.toBool())
                    closePage(self);
            });
        });
        samsung->setEnabled(!m_busy);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        rows->addWidget(divider);
    }
    // After the Samsung row this one is titled as the other TVs; without cloud it is the only row
    // and is titled as the guide.
    if (m_tv)
        row(QStringLiteral("otherTv"), tvText(cloud ? "otherTv" : "guideTitle"), tvText("otherTvSub"), [self, cloud] {
            if (self)
                openPage(self, self->m_tv->guide(cloud));
        });
    // Without TvPages neither row was added, and an empty card would show as a blank box.
    if (rows->isEmpty())
        card->hide();
    return card;
}

// Builds the page for m_code, which must be set; draw() checks that. A valid code can be tapped to
// copy and has a countdown with copy and send buttons. An expired one is faded and struck out, has
// no tap handler, and offers a renewal.
QWidget *AddDeviceScreen::codeView()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("codeView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    auto *title = wrapped(txt.maLienKetCho(m_codeChild), t.titleMedium, role::onSurface);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    const bool expired = codeExpired();
    auto *code = new Tappable;
    code->setObjectName(QStringLiteral("codeText"));
    code->setRadius(12);
    auto *codeLine = new QHBoxLayout(code);
    TextStyle big = t.headlineSmall.withWeight(700).withSize(34);
    big.letterSpacing = 4;
    auto *digits = new Label(spacedCode(m_code->code), big,
        expired ? ThemeColor([](const Theme &th) { return withOpacity(th.scheme.onSurface, 0.38); })
                : ThemeColor(role::onSurface));
    QFont font = digits->font();
    font.setStrikeOut(expired);
    digits->setFont(font);
    digits->setAlignment(Qt::AlignCenter);
    codeLine->addWidget(digits);
    if (!expired) {
        code->setAccessibleName(spacedCode(m_code->code));
        code->setOnTap([this] { copyCode(); });
    }
    column->addWidget(code, 0, Qt::AlignHCenter);
    if (!expired) {
        // Created empty: draw() calls tick() once the page is built, and that fills in the text,
        // colour and weight.
        m_countdown = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
        m_countdown->setObjectName(QStringLiteral("countdown"));
        m_countdown->setAlignment(Qt::AlignCenter);
        column->addWidget(m_countdown);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *copy = makeButton(ButtonKind::tonal, pt(QStringLiteral("copy")));
        copy->setObjectName(QStringLiteral("copyCode"));
        setButtonIcon(copy, MembersIcon::copy);
        connect(copy, &QPushButton::clicked, this, &AddDeviceScreen::copyCode);
        QPushButton *send = makeButton(ButtonKind::tonal, txt.guiMa());
        send->setObjectName(QStringLiteral("sendCode"));
        setButtonIcon(send, MembersIcon::send);
        connect(send, &QPushButton::clicked, this, &AddDeviceScreen::sendCode);
        buttons->addWidget(copy);
        buttons->addWidget(send);
        buttons->addStretch(1);
        column->addLayout(buttons);
    } else {
        auto *gone = wrapped(txt.maDaHetHan(), t.bodyMedium.withWeight(600), role::error);
        gone->setObjectName(QStringLiteral("codeExpired"));
        gone->setAlignment(Qt::AlignCenter);
        column->addWidget(gone);
        QPushButton *again = makeButton(ButtonKind::filled, txt.taoMaMoi());
        again->setObjectName(QStringLiteral("renewCode"));
        setButtonIcon(again, Icon::schedule);
        again->setEnabled(!m_busy);
        connect(again, &QPushButton::clicked, this, [this] {
            // create() takes the child from m_chosen or the name field, so the child of the
            // expired code is put back there first. A name listed in m_children is chosen again;
            // one that was typed as new returns to m_nameText with m_chosen empty, as it was when
            // first requested.
            m_chosen = m_codeChild.isEmpty() ? std::nullopt : std::optional<QString>(m_codeChild);
            if (!m_children.contains(m_codeChild)) {
                m_chosen.reset();
                m_nameText = m_codeChild;
            }
            create();
        });
        column->addWidget(again, 0, Qt::AlignHCenter);
    }
    // Added for valid and expired codes alike, so the steps for each kind of device stay readable
    // while a code is renewed.
    const std::pair<QString, QString> help[] = {
        { txt.mayTinhWindows(), txt.n1TrenMayCuaCon() },
        { txt.mayMac(), txt.n1TrenMayMacCua() },
        { QStringLiteral("iPhone, iPad"), txt.n1MayCanDangNhap() },
        { txt.dienThoaiMayTinhBang(), txt.n1CaiAppHalvrenTavilo() },
    };
    for (const auto &[heading, steps] : help) {
        column->addWidget(new SectionHeader(heading));
        auto *card = new Card;
        card->setRadius(16);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(16, 12, 16, 12);
        auto *text = wrapped(steps, t.bodyMedium, role::onSurface);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(text);
        column->addWidget(card);
    }
    QPushButton *done = makeButton(ButtonKind::filled, txt.xong());
    done->setObjectName(QStringLiteral("pairingDone"));
    done->setMinimumHeight(50);
    // Closing does not withdraw the code. It stays in the store's pairingCodes(), and the
    // constructor brings it back for the same child while it is valid.
    connect(done, &QPushButton::clicked, this, [this] { closePage(this); });
    column->addWidget(done);
    return view;
}

void AddDeviceScreen::copyCode()
{
    if (!m_code)
        return;
    // The bare code, ready to paste into an input field; sendCode() instead puts the spaced form
    // and the expiry time into a whole message.
    QGuiApplication::clipboard()->setText(m_code->code);
    // The clipboard is filled even when the screen is hidden; only the notice is left out.
    if (!isVisible())
        return;
    hideSnackBar(this);
    showSnackBar(this, l10n::texts().daSaoChepMa());
}

void AddDeviceScreen::sendCode()
{
    if (!m_code)
        return;
    // No share sheet on this desktop: the message goes to the clipboard.
    QGuiApplication::clipboard()->setText(
        l10n::texts().loiNhanMaLienKet(spacedCode(m_code->code), hhmm(m_code->expiresAt)));
    if (!isVisible())
        return;
    hideSnackBar(this);
    showSnackBar(this, l10n::texts().daSaoChepMa());
}

// --- adding or replacing ------------------------------------------------------------

QCoro::Task<std::optional<bool>> pickAddOrReplace(QWidget *context, Device device)
{
    // A blank child name, or one of spaces only, is replaced by the device's name so that the
    // row's title still names something.
    const QString child = device.childName.trimmed().isEmpty() ? device.name : device.childName.trimmed();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("addOrReplace"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);
    // Each card closes the sheet with its own value: false adds another device, true replaces this
    // one.
    const auto row = [&](const char *name, Glyph icon, const QString &title, const QString &subtitle, bool value) {
        Tappable *card = choiceCard(icon, title, subtitle, false);
        card->setObjectName(QString::fromLatin1(name));
        QPointer<QWidget> guard(content);
        card->setOnTap([guard, value] {
            if (guard)
                popRoute(guard, value);
        });
        column->addWidget(card);
    };
    row("addAnother", Icon::add, pt(QStringLiteral("add"), { { QStringLiteral("child"), child } }),
        pt(QStringLiteral("addSub")), false);
    row("replaceThis", Icon::edit, pt(QStringLiteral("swap"), { { QStringLiteral("device"), device.name } }),
        pt(QStringLiteral("swapSub")), true);
    Navigator *nav = Navigator::of(context);
    // The sheet's route takes the content over. Without a navigator no route is made, so the
    // content has to be deleted here.
    if (!nav) {
        delete content;
        co_return std::nullopt;
    }
    const QVariant answer = co_await nav->push(new BottomSheetRoute(content));
    // A sheet dismissed without a choice gives no bool. toBool() alone would read that as false,
    // which means adding another device.
    if (answer.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

// Rethrows the exception to sort it by type: a server that does not know the function gets a text
// of its own, and other failures get the general one. error must not be null, so the caller comes
// here only after a failure.
QString replaceFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.unknownFunction())
            return pt(QStringLiteral("noSwitch"));
    } catch (...) {
        // Every other failure reads as the boundary says, below.
    }
    return noteFailure(error);
}

// Asks a question, then for the security confirmation, and only then requests the code; a refusal
// at either step ends the task without a message. device is a copy that lasts across the awaits,
// while store is a reference and has to outlive the task.
QCoro::Task<void> showReplaceDevice(QWidget *context, FamilyStore &store, Device device)
{
    QPointer<QWidget> self(context);
    const QString menu = pt(QStringLiteral("menu"));
    // Built before the await: GCC 12 mishandles a braced list inside one.
    const FeatureArgs args { { QStringLiteral("device"), device.name } };
    const QString question = pt(QStringLiteral("ask"), args);
    const bool yes = co_await confirm(context, menu, question);
    // The page may have been closed or hidden while the question was open, and then the request is
    // dropped like a refusal.
    if (!yes || !self || !self->isVisible())
        co_return;
    const bool allowed = co_await Security::instance().confirm(menu, self);
    if (!allowed || !self)
        co_return;
    std::optional<QString> code;
    std::exception_ptr failure;
    try {
        code = co_await store.deviceOps().replaceDeviceCode(device);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled request ends quietly, as does one whose page was closed or hidden meanwhile, so
    // no dialog appears over an unrelated page.
    if (!self || !self->isVisible() || failureKind(failure) == FailureKind::cancelled)
        co_return;
    // One dialog serves both outcomes: after a failure it has the menu title and the error text,
    // otherwise the digits, the instructions and a copy button.
    auto *box = new DialogBox(failure ? menu : pt(QStringLiteral("title")));
    box->setObjectName(failure ? QStringLiteral("replaceError") : QStringLiteral("replaceCode"));
    if (failure) {
        box->addMessage(replaceFailureText(failure));
    } else {
        TextStyle style { 36, 700, 4 };
        auto *digits = new Label(spacedCode(*code), style, role::onSurface);
        digits->setObjectName(QStringLiteral("replaceDigits"));
        digits->setAlignment(Qt::AlignCenter);
        digits->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addContent(digits);
        auto *how = wrapped(pt(QStringLiteral("how")), currentTheme().bodyMedium, role::onSurfaceVariant);
        how->setAlignment(Qt::AlignCenter);
        box->addContent(how);
        auto *copy = makeButton(ButtonKind::text, QString());
        copy->setObjectName(QStringLiteral("replaceCopy"));
        copy->setAccessibleName(pt(QStringLiteral("copy")));
        setButtonIcon(copy, MembersIcon::copy, 20);
        const QString plain = *code;
        // The handler owns its copy of the unspaced code. The button is the connection's context,
        // so the handler goes away with it, and the notice is skipped if the page below has
        // closed.
        QObject::connect(copy, &QPushButton::clicked, copy, [self, plain] {
            QGuiApplication::clipboard()->setText(plain);
            if (self)
                showSnackBar(self, pt(QStringLiteral("copied")));
        });
        box->addAction(copy);
    }
    QPushButton *close = box->addAction(pt(QStringLiteral("close")), true);
    QObject::connect(close, &QPushButton::clicked, box, [box] { popRoute(box); });
    co_await showDialog(self, box);
}

QCoro::Task<void> addOrReplaceDevice(QWidget *context, FamilyStore &store, Device device, const TvPages *tv)
{
    QPointer<QWidget> self(context);
    const std::optional<bool> replace = co_await pickAddOrReplace(context, device);
    // No answer differs from false: a dismissed sheet does nothing, and neither does an answer
    // that arrives after the page has closed.
    if (!replace || !self)
        co_return;
    if (*replace) {
        co_await showReplaceDevice(self, store, device);
        co_return;
    }
    // The new screen selects this device's child if the store lists that name; otherwise its
    // constructor falls back to the first child, or to the name field when there are none.
    openPage(self, new AddDeviceScreen(store, device.childName.trimmed(), tv));
}

} // namespace hvt
