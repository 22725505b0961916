#include "rules/pc_password.h"

#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "lock/security.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include "password.h"

#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

QLineEdit *secretField(const QString &label)
{
    auto *field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setInputMethodHints(
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return field;
}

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
    return code.left(4) + u' ' + code.mid(4);
}

void showCode(QWidget *context, const UninstallCode &code)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.maGoCaiDat());
    auto *value = new Label(codeDisplay(code.code), TextStyle { 30, 800, 4 }, role::onSurface);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setAlignment(Qt::AlignHCenter);
    value->setObjectName(QStringLiteral("uninstallCode"));
    box->addContent(value);
    const QString time = QLocale().toString(code.validUntil.toLocal().time(), QLocale::ShortFormat);
    box->addMessage(txt.maGoHetHan(time));
    QPushButton *ok = box->addAction(QCoreApplication::translate("QPlatformTheme", "OK"), true);
    QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box); });
    showDialog(context, box);
}

} // namespace

PcPasswordScreen::PcPasswordScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_confirm(appLockConfirm)
{
    setObjectName(QStringLiteral("pcPasswordScreen"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const bool computer = device.platform == DevicePlatform::windows || device.platform == DevicePlatform::macos;
    const bool has = device.policy.pcPassword.has_value();
    m_title = computer ? txt.matKhauTrenMayTinh() : txt.matKhauTrenThietBi();
    auto *scaffold = pageFrame(this, m_title);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *explain
        = new Label(computer ? txt.dungKhiBoMeNgoi() : txt.dungKhiGoDienThoai(), t.bodyMedium, role::onSurfaceVariant);
    explain->setWordWrap(true);
    column->addWidget(explain);
    m_password = secretField(has ? txt.matKhauMoi() : txt.matKhau());
    m_password->setObjectName(QStringLiteral("password"));
    column->addWidget(m_password);
    m_repeat = secretField(txt.nhapLai());
    m_repeat->setObjectName(QStringLiteral("repeat"));
    column->addWidget(m_repeat);
    m_error = new Label(QString(), t.bodyMedium, role::error);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_save = makeButton(ButtonKind::filled, has ? txt.doiMatKhau() : txt.datMatKhau());
    m_save->setObjectName(QStringLiteral("savePassword"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_repeat, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    column->addWidget(m_save);
    if (has) {
        m_remove = makeButton(ButtonKind::text, txt.boMatKhau2());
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
    infoTexts->addWidget(new Label(txt.maGoCaiDat(), t.bodyLarge.withWeight(600), role::onSurface));
    auto *infoSub = new Label(txt.maGoCaiDatSub(), t.bodyMedium, role::onSurfaceVariant);
    infoSub->setWordWrap(true);
    infoTexts->addWidget(infoSub);
    info->addLayout(infoTexts, 1);
    column->addLayout(info);
    m_code = makeButton(ButtonKind::outlined, txt.layMaGo());
    m_code->setObjectName(QStringLiteral("uninstallCodeButton"));
    setButtonIcon(m_code, RulesIcon::dialpad);
    m_code->setEnabled(store.canEditDevice(device));
    connect(m_code, &QPushButton::clicked, this, [this] { uninstallCode(); });
    column->addWidget(m_code, 0, Qt::AlignLeading);
    column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(640, body), 16);
}

QString PcPasswordScreen::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void PcPasswordScreen::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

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
    if (password.size() < 6) {
        setError(txt.matKhauCanItNhat());
        co_return;
    }
    if (password != m_repeat->text()) {
        setError(txt.haiLanNhapKhongKhop());
        co_return;
    }
    QPointer<PcPasswordScreen> self(this);
    const bool confirmed = co_await m_confirm(txt.xacNhanDoiMatKhau(), this);
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    // Only the salted hash leaves the screen.
    const PasswordHash hash = PasswordHash::create(password);
    std::function<void(Policy &)> edit = [hash](Policy &q) { q.pcPassword = hash; };
    const bool saved = co_await saveAndClose(this, m_store, m_device, std::move(edit));
    if (self && !saved)
        setBusy(false);
}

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
    FamilyStore *store = &m_store;
    const Device device = m_device;
    ActionReport report;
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

QCoro::Task<void> PcPasswordScreen::uninstallCode()
{
    QPointer<PcPasswordScreen> self(this);
    const bool confirmed = co_await m_confirm(l10n::texts().maGoCaiDat(), this);
    if (!self || !confirmed)
        co_return;
    FamilyStore *store = &m_store;
    const Device device = m_device;
    std::function<QCoro::Task<UninstallCode>()> action = [store, device] { return store->uninstallCode(device); };
    const std::optional<UninstallCode> code = co_await runAction(self.data(), std::move(action));
    if (self && code)
        showCode(this, *code);
}

} // namespace hvt
