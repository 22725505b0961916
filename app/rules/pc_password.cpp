/*
 * Lays out the password page and runs its three actions, save, remove and uninstallCode, as
 * coroutines started by button clicks. Each one waits for m_confirm before it reaches the store,
 * and a QPointer tells after a wait whether the page still exists. save and remove change the
 * policy and share m_busy, which locks their buttons and silences the discard question;
 * uninstallCode fetches a code and shows it in a dialog. The texts come from retranslate, which
 * runs near the end of the build and again on a language change.
 */
#include "rules/pc_password.h"

#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "lock/security.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include "password.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The hints ask an on-screen keyboard not to suggest, remember or capitalise what is typed; behind
// the dots the parent would not notice such a change.
QLineEdit *secretField()
{
    auto *field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return field;
}

// The default for m_confirm: hands the request to the app lock. setConfirm can put another
// function of the same signature in its place.
QCoro::Task<bool> appLockConfirm(QString reason, QWidget *context)
{
    return Security::instance().confirm(std::move(reason), context);
}

// A hairline in the theme's outline colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().scheme.outlineVariant); }
};

// "ABCD EFGH": the first four characters, a space, the rest, as pairing codes show.
QString codeDisplay(const QString &code)
{
    // A code of four characters or fewer would end in the space, as mid(4) is then empty.
    return code.left(4) + u' ' + code.mid(4);
}

void showCode(QWidget *context, const UninstallCode &code)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.maGoCaiDat());
    auto *value = new Label(codeDisplay(code.code), TextStyle { 30, 800, 4 }, role::onSurface);
    // Shown literally, so a character such as < is not read as markup. The text can be selected,
    // so the parent can copy the code.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setAlignment(Qt::AlignHCenter);
    value->setObjectName(QStringLiteral("uninstallCode"));
    box->addContent(value);
    box->addMessage(txt.maGoHetHan(hhmm(code.validUntil)));
    // Borrows the word from Qt's own translations; with none loaded, translate returns "OK"
    // itself.
    QPushButton *ok = box->addAction(QCoreApplication::translate("QPlatformTheme", "OK"), true);
    QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box); });
    showDialog(context, box);
}

} // namespace

// m_device is a copy taken as the page opens, so the question whether a password exists is
// answered for that moment, here and in retranslate. Most widgets are created without text and
// filled at the end.
PcPasswordScreen::PcPasswordScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_confirm(appLockConfirm)
{
    setObjectName(QStringLiteral("pcPasswordScreen"));
    const Theme &t = currentTheme();
    const bool has = device.policy.pcPassword.has_value();
    m_scaffold = pageFrame(this, QString());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_explain = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_explain->setWordWrap(true);
    column->addWidget(m_explain);
    m_password = secretField();
    m_password->setObjectName(QStringLiteral("password"));
    column->addWidget(m_password);
    m_repeat = secretField();
    m_repeat->setObjectName(QStringLiteral("repeat"));
    column->addWidget(m_repeat);
    // A problem said of what was typed goes as soon as the parent types again.
    for (QLineEdit *field : { m_password, m_repeat })
        connect(field, &QLineEdit::textEdited, this, [this] { setProblem(Problem::none); });
    m_error = new Label(QString(), t.bodyMedium, role::error);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_save = makeButton(ButtonKind::filled, {});
    m_save->setObjectName(QStringLiteral("savePassword"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Return goes through the button's click, which does nothing while the button is disabled, so
    // it cannot start a second save during a running one.
    connect(m_repeat, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    column->addWidget(m_save);
    // Without a password there is nothing to remove: m_remove stays null, and retranslate and
    // setBusy test for that.
    if (has) {
        m_remove = makeButton(ButtonKind::text, {});
        m_remove->setObjectName(QStringLiteral("removePassword"));
        connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
        column->addWidget(m_remove, 0, Qt::AlignLeading);
    }
    column->addSpacing(4);
    column->addWidget(new Divider);
    auto *info = new QHBoxLayout;
    info->setSpacing(14);
    info->addWidget(new IconView(Icon::lock, 24, role::onSurfaceVariant), 0, Qt::AlignTop);
    auto *infoTexts = new QVBoxLayout;
    infoTexts->setSpacing(2);
    m_infoTitle = new Label(QString(), t.bodyLarge.withWeight(600), role::onSurface);
    infoTexts->addWidget(m_infoTitle);
    m_infoSub = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_infoSub->setWordWrap(true);
    infoTexts->addWidget(m_infoSub);
    info->addLayout(infoTexts, 1);
    column->addLayout(info);
    m_code = makeButton(ButtonKind::outlined, {});
    m_code->setObjectName(QStringLiteral("uninstallCodeButton"));
    setButtonIcon(m_code, RulesIcon::dialpad);
    // The right to edit this device is asked once, as the page is built.
    m_code->setEnabled(store.canEditDevice(device));
    connect(m_code, &QPushButton::clicked, this, [this] { uninstallCode(); });
    column->addWidget(m_code, 0, Qt::AlignLeading);
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(640, body), 16);
    // Must come after the widgets above are created, since it sets their texts through the member
    // pointers.
    retranslate();
    // Leaving asks first when the password field holds text. While m_busy is set the answer is no,
    // so the page can close after a save without the question.
    askBeforeDiscarding(
        this, [this] { return !m_busy && !m_password->text().isEmpty(); }, m_save);
}

void PcPasswordScreen::retranslate()
{
    const S &txt = l10n::texts();
    const bool computer = isDesktop(m_device.platform);
    const bool has = m_device.policy.pcPassword.has_value();
    m_title = computer ? txt.matKhauTrenMayTinh() : txt.matKhauTrenThietBi();
    m_scaffold->appBar()->setTitle(m_title);
    m_explain->setText(computer ? txt.dungKhiBoMeNgoi() : txt.dungKhiGoDienThoai());
    // The fields have no label beside them, so the hint is also the name a screen reader gets.
    for (const auto &[field, hint] :
        { std::pair { m_password, has ? txt.matKhauMoi() : txt.matKhau() }, std::pair { m_repeat, txt.nhapLai() } }) {
        field->setPlaceholderText(hint);
        field->setAccessibleName(hint);
    }
    m_save->setText(has ? txt.doiMatKhau() : txt.datMatKhau());
    if (m_remove)
        m_remove->setText(txt.boMatKhau2());
    m_infoTitle->setText(txt.maGoCaiDat());
    m_infoSub->setText(txt.maGoCaiDatSub());
    m_code->setText(txt.layMaGo());
    // Words a problem that is still on show again in the new language.
    setProblem(m_problem);
}

void PcPasswordScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// isHidden looks at the label's own flag, so the answer is also right while the page itself is not
// on screen.
QString PcPasswordScreen::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// Keeps the problem as a value, not as a sentence, so that retranslate can word it anew.
void PcPasswordScreen::setProblem(Problem problem)
{
    m_problem = problem;
    const S &txt = l10n::texts();
    m_error->setText(problem == Problem::tooShort ? txt.matKhauCanItNhat()
            : problem == Problem::mismatch        ? txt.haiLanNhapKhongKhop()
                                                  : QString());
    m_error->setVisible(problem != Problem::none);
}

// Locks the two actions that write the policy. The fields and the code button stay usable.
void PcPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    if (m_remove)
        m_remove->setEnabled(!busy);
}

QCoro::Task<void> PcPasswordScreen::save()
{
    if (m_busy)
        co_return;
    const S &txt = l10n::texts();
    // As typed: blanks count, nothing is trimmed.
    const QString password = m_password->text();
    // size() counts UTF-16 units: "abc12" has 5 and is refused, six blanks pass. Length is tested
    // before the match, so one problem is said at a time.
    if (password.size() < 6) {
        setProblem(Problem::tooShort);
        co_return;
    }
    if (password != m_repeat->text()) {
        setProblem(Problem::mismatch);
        co_return;
    }
    setProblem(Problem::none);
    // The page can be destroyed while the coroutine waits. self is null then, and no member may be
    // touched.
    QPointer<PcPasswordScreen> self(this);
    const bool confirmed = co_await m_confirm(txt.xacNhanDoiMatKhau(), this);
    if (!self || !confirmed)
        co_return;
    // Set after the confirmation, so a declined one leaves the buttons as they were.
    setBusy(true);
    // Only the salted hash leaves the screen.
    const PasswordHash hash = PasswordHash::create(password);
    // The edit captures the finished hash, not the password, and gives the same result however
    // often it is applied.
    std::function<void(Policy &)> edit = [hash](Policy &q) { q.pcPassword = hash; };
    const bool saved = co_await saveAndClose(this, m_store, m_device, std::move(edit));
    // Only a failure unlocks the buttons, for another try with the text still in the fields.
    if (self && !saved)
        setBusy(false);
}

// Asks twice: first whether the parent means it, then for the app lock's confirmation. Declining
// either leaves the policy untouched.
QCoro::Task<void> PcPasswordScreen::remove()
{
    if (m_busy)
        co_return;
    const S &txt = l10n::texts();
    QPointer<PcPasswordScreen> self(this);
    const bool agreed = co_await confirm(this, txt.boMatKhau(), txt.khiDoKhongAiTam());
    if (!self || !agreed)
        co_return;
    const bool confirmed = co_await m_confirm(txt.xacNhanBoMatKhau(), this);
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    // The action gets the store and its own copy of the device, so it does not depend on the page
    // while it runs.
    FamilyStore *store = &m_store;
    const Device device = m_device;
    ActionReport report;
    // Looks the sentence up when the failure happens, so it is in the language of that moment.
    report.failure = [](const QString &sentence) { return l10n::texts().chuaLuuDuoc(sentence); };
    std::function<QCoro::Task<void>()> action
        = [store, device] { return savePart(*store, device, [](Policy &q) { q.pcPassword.reset(); }); };
    const bool removed = co_await runAction(self.data(), std::move(action), report);
    if (!self)
        co_return;
    if (removed) {
        closePage(this);
        co_return;
    }
    // The failure was said; the screen stays for another try.
    setBusy(false);
}

// Leaves the policy and m_busy alone. A declined confirmation ends it before the server is asked.
QCoro::Task<void> PcPasswordScreen::uninstallCode()
{
    QPointer<PcPasswordScreen> self(this);
    const bool confirmed = co_await m_confirm(l10n::texts().maGoCaiDat(), this);
    if (!self || !confirmed)
        co_return;
    FamilyStore *store = &m_store;
    const Device device = m_device;
    std::function<QCoro::Task<UninstallCode>()> action
        = [store, device] { return store->deviceOps().uninstallCode(device); };
    // Empty when the action failed; no dialog opens then.
    const std::optional<UninstallCode> code = co_await runAction(self.data(), std::move(action));
    if (self && code)
        showCode(this, *code);
}

} // namespace hvt
