#include "account/delete_account.h"

#include "auth/auth_error.h"
#include "auth/auth_icons.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "legal/legal.h"
#include "lock/security.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

DeleteAccountScreen::DeleteAccountScreen(Deletion deletion, bool isOwner, Confirmations confirmations, QWidget *parent)
    : QWidget(parent)
    , m_deletion(std::move(deletion))
    , m_isOwner(isOwner)
    , m_confirm(std::move(confirmations))
{
    setObjectName(QStringLiteral("deleteAccountScreen"));
    const Theme &t = currentTheme();
    auto *scaffold = new Scaffold;
    m_scaffold = scaffold;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("deleteWarning"));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    auto onContainer = [](const Theme &th) {
        return th.scheme.onErrorContainer.isValid() ? th.scheme.onErrorContainer : th.scheme.onError;
    };
    cardRow->addWidget(new IconView(Icon::warning, 24, onContainer), 0, Qt::AlignTop);
    m_consequence = new Label({}, t.bodyMedium, onContainer);
    m_consequence->setWordWrap(true);
    cardRow->addWidget(m_consequence, 1);
    list->addWidget(card);
    list->addSpacing(8);

    m_privacy = makeButton(ButtonKind::text, {});
    connect(m_privacy, &QPushButton::clicked, this, [this] { openLegal(this, QStringLiteral("privacy")); });
    list->addWidget(m_privacy, 0, Qt::AlignLeading);
    list->addSpacing(8);

    m_box = new QCheckBox;
    m_box->setObjectName(QStringLiteral("understoodBox"));
    connect(m_box, &QCheckBox::toggled, this, [this](bool checked) {
        m_understood = checked;
        refresh();
    });
    list->addWidget(m_box);
    list->addSpacing(12);

    m_errorLabel = new Label({}, t.bodyMedium, role::error);
    m_errorLabel->setObjectName(QStringLiteral("deleteError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    list->addWidget(m_errorLabel);
    list->addSpacing(12);

    m_delete = makeButton(ButtonKind::danger, {});
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setMinimumHeight(52);
    m_delete->setIconSize(QSize(18, 18));
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteAccount(); });
    list->addWidget(m_delete);
    m_spinner = new Spinner(18, 2, m_delete);
    m_spinner->setColor([](const Theme &th) { return th.scheme.onError; });
    m_spinner->hide();
    list->addStretch(1);
    scaffold->setScrollingBody(body, 16);

    auto applyTheme = [this, card] {
        const Theme &th = currentTheme();
        const QColor fill = th.scheme.errorContainer.isValid() ? th.scheme.errorContainer : th.scheme.error;
        card->setStyleSheet(QStringLiteral("QFrame#deleteWarning { background: %1; border-radius: 16px; }")
                                .arg(fill.name(QColor::HexArgb)));
        refresh();
    };
    connect(&ThemeController::instance(), &ThemeController::changed, this, applyTheme);
    applyTheme();
    retranslate();
}

QString DeleteAccountScreen::consequence() const
{
    return m_isOwner ? l10n::texts().xoaTaiKhoanChuGiaDinh() : l10n::texts().xoaTaiKhoanThanhVien();
}

void DeleteAccountScreen::retranslate()
{
    const S &txt = l10n::texts();
    static_cast<Scaffold *>(m_scaffold)->appBar()->setTitle(txt.xoaTaiKhoan());
    m_consequence->setText(consequence());
    m_privacy->setText(txt.chinhSachBaoMat());
    m_box->setText(txt.toiHieuKhongHoanTac());
    m_delete->setText(txt.xoaVinhVien());
    placeSpinner();
}

void DeleteAccountScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DeleteAccountScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void DeleteAccountScreen::refresh()
{
    m_box->setEnabled(!m_busy);
    m_delete->setEnabled(m_understood && !m_busy);
    // While busy the icon's place holds the spinner.
    m_delete->setIcon(m_busy ? QIcon() : makeIcon(AuthIcon::deleteForever, currentTheme().scheme.onError, 18));
    m_spinner->setVisible(m_busy);
    placeSpinner();
}

void DeleteAccountScreen::placeSpinner()
{
    // Where the button would draw its icon: just before the centred label.
    const int label = m_delete->fontMetrics().horizontalAdvance(m_delete->text());
    const int total = 18 + 8 + label;
    int x = (m_delete->width() - total) / 2;
    if (layoutDirection() == Qt::RightToLeft)
        x = m_delete->width() - x - 18;
    m_spinner->move(x, (m_delete->height() - 18) / 2);
}

void DeleteAccountScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

QCoro::Task<void> DeleteAccountScreen::deleteAccount()
{
    QPointer<DeleteAccountScreen> self(this);
    const S &txt = l10n::texts();
    // Awaited from locals: GCC 12 mishandles co_await inside a conditional expression.
    auto typedAnswer = m_confirm.typed ? m_confirm.typed(this, txt.xoaTaiKhoan(), consequence())
                                       : confirmTyped(this, txt.xoaTaiKhoan(), consequence());
    const bool typed = co_await std::move(typedAnswer);
    if (!typed || !self)
        co_return;
    // The app lock asks for the PIN (or passes when the parent turned the question off).
    bool unlocked = false;
    if (m_confirm.appLock) {
        auto asked = m_confirm.appLock(this, l10n::texts().xoaTaiKhoan());
        unlocked = co_await std::move(asked);
    } else {
        auto asked = Security::instance().confirm(l10n::texts().xoaTaiKhoan(), this);
        unlocked = co_await std::move(asked);
    }
    if (!unlocked || !self)
        co_return;

    m_busy = true;
    setError(std::nullopt);
    refresh();
    std::optional<QString> failure;
    try {
        co_await m_deletion();
        if (!self)
            co_return;
        // The window goes back to its first page; the snack bar shows over it.
        if (Navigator *navigator = Navigator::of(self)) {
            while (navigator->canPop())
                navigator->removeRoute(navigator->topRoute());
            SnackBarOptions options;
            options.durationMs = 4000;
            showSnackBar(navigator, l10n::texts().daXoaTaiKhoan(), options);
        }
        co_return;
    } catch (const AuthException &error) {
        failure = error.code() == QLatin1String("requires-recent-login")
            ? l10n::texts().dangNhapLaiDeXoa()
            : (error.message().isEmpty() ? error.code() : error.message());
    } catch (...) {
        if (const QString sentence = noteFailure(std::current_exception()); !sentence.isEmpty())
            failure = sentence;
    }
    if (!self)
        co_return;
    m_busy = false;
    setError(failure);
    refresh();
}

} // namespace hvt
