/*
 * Builds the sign-in screen and runs its requests as coroutines: password sign-in or sign-up, the
 * reset e-mail, and the sign-in with a provider. The constructor lays out the widgets;
 * refreshIcons and retranslate then fill in icons, colours and texts, and run again when the theme
 * or the language changes. An error is kept as a function that returns its sentence, so setError
 * can both show it and say it again in another language. The requests hold guarded pointers,
 * because the screen or the client can be gone when they resume after a wait.
 */
#include "auth/login.h"

#include "auth/apple_sign_in.h"
#include "auth/auth_error.h"
#include "auth/auth_icons.h"
#include "kit/brand_mark.h"
#include "kit/buttons.h"
#include "kit/error_boundary.h"
#include "kit/external_url.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/page_column.h"
#include "kit/snack_bar.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "language/language.h"
#include "legal/legal.h"

#include <QAction>
#include <QConicalGradient>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The Google mark: a bold "G" painted with a sweep through Google's colours.
QIcon googleMark(int size)
{
    return paintedIcon(size, [size](QPainter &painter, const QRectF &) {
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(Hvt::fontFamily());
        font.setPixelSize(size);
        font.setWeight(QFont::Bold);
        QPainterPath glyph;
        glyph.addText(0, 0, font, QStringLiteral("G"));
        // Centring uses the box of the drawn outline, not the font's metrics, so the letter sits
        // in the middle whatever its side bearings: at size 22 the centre of the box moves to (11,
        // 11).
        const QRectF box = glyph.boundingRect();
        glyph.translate(QPointF(size / 2.0, size / 2.0) - box.center());
        // Qt sweeps counter-clockwise: the clockwise order is laid out backwards.
        QConicalGradient sweep(QPointF(size / 2.0, size / 2.0), 0);
        // Position 0 is at three o'clock and 0.25 at the top, so red lies right, blue on top,
        // green left and yellow at the bottom. Red stands at both 0 and 1 so that the sweep closes
        // without a seam.
        sweep.setColorAt(0.0, QColor::fromRgba(0xFFEA4335));
        sweep.setColorAt(0.25, QColor::fromRgba(0xFF4285F4));
        sweep.setColorAt(0.5, QColor::fromRgba(0xFF34A853));
        sweep.setColorAt(0.75, QColor::fromRgba(0xFFFBBC05));
        sweep.setColorAt(1.0, QColor::fromRgba(0xFFEA4335));
        painter.fillPath(glyph, sweep);
    });
}

// An outlined, full-width provider button: light (surface colours) or dark (black).
// The mark and the label sit in a row of their own, centred together: the
// button's own icon and text did not mirror as one right to left (the text
// kept to the left edge while the mark stayed centred).
QPushButton *socialButton(bool dark)
{
    auto *button = new QPushButton;
    // styleSocialButton reads this property back to choose the colours, so one function can
    // restyle both kinds after a change of theme.
    button->setProperty("hvtSocialDark", dark);
    button->setMinimumHeight(52);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = currentTheme().buttonLabel.withWeight(600).font();
    button->setFont(font);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    // Equal stretches on both sides keep the mark and the text centred as one group, in either
    // reading direction.
    row->addStretch(1);
    auto *mark = new QLabel;
    mark->setObjectName(QStringLiteral("socialMark"));
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("socialText"));
    text->setFont(font);
    for (QLabel *part : { mark, text }) {
        // The labels cover part of the button; without this they would take the mouse events
        // there, and clicks on the mark or the text could miss the button.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(part, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return button;
}

// Expects a button made by socialButton: the label is found by its object name and used without a
// null check. The size is in logical pixels; the device pixel ratio lets the icon deliver a
// sharper pixmap on a dense screen.
void setSocialMark(QPushButton *button, const QIcon &icon, int size)
{
    auto *mark = button->findChild<QLabel *>(QStringLiteral("socialMark"));
    mark->setPixmap(icon.pixmap(QSize(size, size), button->devicePixelRatioF()));
}

// The button's own text stays empty because the wording sits in a child label, so the accessible
// name is set by hand; otherwise a screen reader would find no name on the button.
void setSocialText(QPushButton *button, const QString &text)
{
    button->findChild<QLabel *>(QStringLiteral("socialText"))->setText(text);
    button->setAccessibleName(text);
}

// Works out the whole style sheet from the current theme and the button's dark flag. It replaces
// the previous sheet, so it can be run again after each change of theme.
void styleSocialButton(QPushButton *button)
{
    const Theme &t = currentTheme();
    const bool dark = button->property("hvtSocialDark").toBool();
    const QColor background = dark ? QColor(Qt::black) : t.scheme.surface;
    const QColor foreground = dark ? QColor(Qt::white) : t.scheme.onSurface;
    // The dark button gets a border of its own background colour. The light one takes
    // outlineVariant, or outline in a scheme that leaves the variant unset.
    const QColor border
        = dark ? QColor(Qt::black) : (t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.outline);
    const QColor hover = blend(background, foreground, 0.08);
    // The placeholders are filled by position: %1 background, %2 foreground, %3 border, %4 hover,
    // %5 focus, %6 and %7 the disabled pair. The QLabel rules are needed because the visible text
    // is a child label, and a sheet set on the button also reaches its children. Colours are
    // written with alpha, which the disabled ones need.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 16px; padding: 0 16px; min-height: 52px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:focus { border: 2px solid %5; }"
                       "QPushButton:disabled { background: %6; color: %7; }"
                       "QLabel { color: %2; background: transparent; border: none; padding: 0; }"
                       "QLabel:disabled { color: %7; }")
            .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb), border.name(QColor::HexArgb),
                hover.name(QColor::HexArgb), t.scheme.primary.name(QColor::HexArgb),
                withOpacity(background, dark ? 0.6 : 1.0).name(QColor::HexArgb),
                withOpacity(foreground, 0.45).name(QColor::HexArgb)));
}

// The line has no colour yet: refreshIcons finds it by this object name and paints it from the
// theme, so the name must match there.
QFrame *rule()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("loginRule"));
    return line;
}

// A provider's sign-in that failed outside the identity service's codes: the
// sentence of the failure's kind, or the sign-in's own when the kind says nothing.
std::optional<QString> providerFailureText(std::exception_ptr error)
{
    // An empty sentence means that there is nothing to tell the user, and the result is then none,
    // as for a cancelled sign-in.
    const QString sentence = noteFailure(error);
    if (sentence.isEmpty())
        return std::nullopt;
    // With no code, socialErrorText returns its general sentence for a failed sign-in, which
    // replaces the vaguer one of an unclassified failure.
    if (failureKind(error) == FailureKind::other)
        return socialErrorText(std::nullopt);
    return sentence;
}

// Expects the bare language code: "ar" matches, "ar_EG" does not. desktopSignInTexts cuts the
// region off first.
bool isRtlLanguage(const QString &lang)
{
    return lang == QLatin1String("ar") || lang == QLatin1String("fa") || lang == QLatin1String("he")
        || lang == QLatin1String("ur");
}

} // namespace

// Maps a code to a sentence; the first match wins. The codes for an unknown user and a wrong
// password share one sentence, so the message does not tell which of the two was wrong.
QString loginErrorText(const QString &code, bool creating)
{
    const S &txt = l10n::texts();
    if (code == QLatin1String("invalid-credential") || code == QLatin1String("wrong-password")
        || code == QLatin1String("user-not-found") || code == QLatin1String("invalid-login-credentials"))
        return txt.emailHoacMatKhauKhong();
    // These vague codes are read as wrong credentials only when signing in. With creating set,
    // "internal-error" passes this test and the ones below and ends in the last sentence, which
    // carries the code itself.
    if (!creating && (code == QLatin1String("unknown-error") || code == QLatin1String("internal-error")))
        return txt.emailHoacMatKhauKhong();
    if (code == QLatin1String("email-already-in-use"))
        return txt.emailNayDaCoTai();
    if (code == QLatin1String("weak-password"))
        return txt.matKhauCanItNhat();
    if (code == QLatin1String("invalid-email"))
        return txt.emailKhongHopLe();
    return txt.khongDangNhapDuoc(code);
}

// Three outcomes: no code gives the general sentence, a cancellation gives none so that nothing is
// shown, and any other code gives a sentence. A code without a case of its own appears inside the
// last sentence.
std::optional<QString> socialErrorText(const std::optional<QString> &code)
{
    const S &txt = l10n::texts();
    if (!code)
        return txt.khongDangNhapDuocThu();
    if (*code == QLatin1String("canceled") || *code == QLatin1String("web-context-canceled")
        || *code == QLatin1String("popup-closed-by-user") || *code == QLatin1String("cancelled-popup-request"))
        return std::nullopt;
    if (*code == QLatin1String("account-exists-with-different-credential"))
        return txt.emailNayDaDangKy();
    if (*code == QLatin1String("network-request-failed"))
        return txt.khongCoMangThuLai();
    return txt.khongDangNhapDuoc(*code);
}

QString signInEndedText(const QString &code)
{
    const S &txt = l10n::texts();
    // Signing in again cannot bring back an account that was deleted or disabled.
    if (code == QLatin1String("user-not-found") || code == QLatin1String("user-disabled"))
        return txt.taiKhoanKhongConDung();
    // Whatever else ended the session, "invalid-refresh-token" for example, can be mended by
    // signing in again, so the text speaks of a sign-in that has run out.
    return txt.phienDangNhapDaHet();
}

// Collects the sentences in the language of the moment of the call. social calls it as the sign-in
// starts, so a later switch of language does not reach a flow already running.
DesktopSignInTexts desktopSignInTexts()
{
    const S &txt = l10n::texts();
    DesktopSignInTexts texts;
    // Keeps the part before the underscore: "pt_BR" gives "pt", and a name without an underscore
    // stays whole.
    texts.lang = txt.localeName().section(QLatin1Char('_'), 0, 0);
    texts.rtl = isRtlLanguage(texts.lang);
    texts.okTitle = txt.dangNhapThanhCong();
    texts.okBody = txt.dangQuayLaiUngDung();
    texts.failTitle = txt.chuaDangNhapDuoc();
    texts.failBody = txt.daHuyDangNhapGoogle();
    texts.hint = txt.coTheDongTheNay();
    return texts;
}

namespace {

// A sentence that may be none (a sign-in the user cancelled says nothing),
// kept as its source so that a switch of language says it again.
template <class Source> LoginScreen::ErrorText errorTextOf(Source source)
{
    // This first call only decides whether there is anything to show. For the code "canceled" the
    // source gives none, and the empty function returned here is what setError takes as no error.
    if (!source())
        return {};
    return [source = std::move(source)] { return source().value_or(QString()); };
}

} // namespace

// Creates every widget and leaves the texts that change with language or mode empty. The widget
// pointers have no initial value in the class, so refreshIcons and retranslate, which use nearly
// all of them, must come after the last widget is made.
LoginScreen::LoginScreen(IdentityClient &identity, GoogleSignInOptions google, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_googleOptions(std::move(google))
{
    // An opener given by the caller is kept; the fallback below is installed only when there is
    // none.
    if (!m_googleOptions.openBrowser) {
        // Without a browser the consent page's address can still be copied
        // into one: the sign-in keeps waiting for its answer meanwhile.
        QPointer<LoginScreen> self(this);
        m_googleOptions.openBrowser = [self](const QUrl &url) {
            if (openExternalUrl(url))
                return true;
            // The sign-in may ask for the page after the screen is gone, hence the guarded
            // pointer. With no browser and no screen to offer the address on, false reports that
            // the page could not be opened.
            if (!self)
                return false;
            offerToCopyUrl(self, url);
            return true;
        };
    }
    setObjectName(QStringLiteral("loginScreen"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);
    outer->setSpacing(0);

    // The language button at the top, on the end side.
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(new LanguageButton);
    outer->addLayout(top);

    auto *page = new PageColumn(420, 24);
    outer->addWidget(page, 1);
    QVBoxLayout *column = page->column();

    column->addWidget(new BrandMark(84), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new Label(QStringLiteral("Halvren Tavilo"), TextStyle { 28, 700, 0 }, role::onSurface);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(2);
    m_byline = new Label({}, TextStyle { 12, 400, 0.5 }, role::onSurfaceVariant);
    m_byline->setAlignment(Qt::AlignCenter);
    column->addWidget(m_byline);
    column->addSpacing(8);
    m_tagline = new Label({}, t.bodyMedium, role::onSurfaceVariant);
    m_tagline->setAlignment(Qt::AlignCenter);
    m_tagline->setWordWrap(true);
    column->addWidget(m_tagline);
    column->addSpacing(28);

    m_google = socialButton(false);
    m_google->setObjectName(QStringLiteral("googleButton"));
    // The mark's colours do not depend on the theme, so it is painted once here and refreshIcons
    // leaves it alone.
    setSocialMark(m_google, googleMark(22), 22);
    connect(m_google, &QPushButton::clicked, this, [this] { social(Provider::google); });
    column->addWidget(m_google);
    m_apple = socialButton(true);
    m_apple->setObjectName(QStringLiteral("appleButton"));
    connect(m_apple, &QPushButton::clicked, this, [this] { social(Provider::apple); });
    // Sign in with Apple needs the platform's own sign-in, which this build does
    // not have: like a missing Google button, the button is left out.
    if (appleSignInAvailable()) {
        column->addSpacing(10);
        column->addWidget(m_apple);
    } else {
        // Outside the layout the button would have no parent and nobody to delete it. It still has
        // to exist, because setBusy, retranslate and refreshIcons use it without asking whether it
        // is shown.
        m_apple->setParent(this);
        m_apple->hide();
    }
    column->addSpacing(20);

    auto *divider = new QHBoxLayout;
    divider->setSpacing(12);
    divider->addWidget(rule(), 1, Qt::AlignVCenter);
    m_or = new Label({}, TextStyle { 13, 400, 0 }, role::onSurfaceVariant);
    divider->addWidget(m_or);
    divider->addWidget(rule(), 1, Qt::AlignVCenter);
    column->addLayout(divider);
    column->addSpacing(20);

    m_emailLabel = new Label({}, t.labelLarge, role::onSurfaceVariant);
    column->addWidget(m_emailLabel);
    column->addSpacing(6);
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // The actions start with an empty icon and get their picture in refreshIcons, which needs the
    // theme's colours.
    m_emailIcon = m_email->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_emailLabel->setBuddy(m_email);
    column->addWidget(m_email);
    column->addSpacing(14);

    m_passwordLabel = new Label({}, t.labelLarge, role::onSurfaceVariant);
    column->addWidget(m_passwordLabel);
    column->addSpacing(6);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_lockIcon = m_password->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    connect(m_eye, &QAction::triggered, this, &LoginScreen::togglePasswordShown);
    // Enter runs submit, also while a request runs.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_passwordLabel->setBuddy(m_password);
    column->addWidget(m_password);

    m_errorLabel = new Label({}, t.bodyMedium, role::error);
    m_errorLabel->setObjectName(QStringLiteral("loginError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    column->addSpacing(10);
    column->addWidget(m_errorLabel);
    column->addSpacing(14);

    m_primary = makeButton(ButtonKind::filled, {});
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setMinimumHeight(52);
    connect(m_primary, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_primary);
    column->addSpacing(6);

    m_forgot = makeButton(ButtonKind::text, {});
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    connect(m_forgot, &QPushButton::clicked, this, [this] { forgot(); });
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    m_mode = makeButton(ButtonKind::text, {});
    m_mode->setObjectName(QStringLiteral("modeButton"));
    // The mode is read at the moment of the click, so the same button switches back and forth
    // between signing in and creating an account.
    connect(m_mode, &QPushButton::clicked, this, [this] { setCreating(!m_creating); });
    column->addWidget(m_mode, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    m_consent = new Label({}, TextStyle { 12, 400, 0 }, role::onSurfaceVariant);
    m_consent->setAlignment(Qt::AlignCenter);
    m_consent->setWordWrap(true);
    column->addWidget(m_consent);
    // The two links share a line where it holds both; a narrow window or a
    // language with long words (German) puts the second under the first.
    auto *legal = new FlowLayout(nullptr, 4, 0);
    legal->setCentred(true);
    m_terms = makeButton(ButtonKind::text, {});
    m_terms->setObjectName(QStringLiteral("termsButton"));
    connect(m_terms, &QPushButton::clicked, this, [this] { openLegal(this, QStringLiteral("terms")); });
    legal->addWidget(m_terms);
    m_privacy = makeButton(ButtonKind::text, {});
    m_privacy->setObjectName(QStringLiteral("privacyButton"));
    connect(m_privacy, &QPushButton::clicked, this, [this] { openLegal(this, QStringLiteral("privacy")); });
    legal->addWidget(m_privacy);
    column->addLayout(legal);

    // Both run once by hand, since no change signal or event has to arrive before the screen is
    // first shown.
    refreshIcons();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &LoginScreen::refreshIcons);
    retranslate();
}

// Redraws whatever is coloured by the theme: field icons, provider buttons and divider lines. It
// keeps no state of its own, so togglePasswordShown also uses it just to swap the eye.
void LoginScreen::refreshIcons()
{
    const Theme &t = currentTheme();
    const QColor muted = t.scheme.onSurfaceVariant;
    m_emailIcon->setIcon(makeIcon(AuthIcon::mail, muted, 20));
    m_lockIcon->setIcon(makeIcon(Icon::lock, muted, 20));
    // The icon shows the present state, not what a click would do: the crossed eye stands while
    // the password is hidden.
    m_eye->setIcon(makeIcon(m_hidePassword ? AuthIcon::visibilityOff : AuthIcon::visibility, muted, 20));
    setSocialMark(m_apple, makeIcon(AuthIcon::apple, Qt::white, 24), 24);
    styleSocialButton(m_google);
    styleSocialButton(m_apple);
    for (QFrame *line : findChildren<QFrame *>(QStringLiteral("loginRule")))
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t.scheme.outlineVariant.name()));
}

// Sets every text that depends on the language or on the mode. It runs at the end of the
// constructor, on a change of language and from setCreating, so a new translated widget needs its
// text set here and not only where it is made.
void LoginScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_byline->setText(txt.boiHalvren());
    m_tagline->setText(txt.dongHanhCungConTren());
    setSocialText(m_google, txt.tiepTucVoiGoogle());
    setSocialText(m_apple, txt.tiepTucVoiApple());
    m_or->setText(txt.hoacDungEmail());
    m_emailLabel->setText(txt.emailLabel());
    m_passwordLabel->setText(txt.matKhau());
    m_email->setAccessibleName(txt.emailLabel());
    m_password->setAccessibleName(txt.matKhau());
    m_primary->setText(m_creating ? txt.taoTaiKhoan() : txt.dangNhap());
    m_forgot->setText(txt.quenMatKhau());
    // A forgotten password makes no sense for an account about to be created, so the link shows
    // only in sign-in mode.
    m_forgot->setVisible(!m_creating);
    m_mode->setText(m_creating ? txt.daCoTaiKhoanDang() : txt.chuaCoTaiKhoanTao());
    m_consent->setText(txt.dongYKhiDangNhap());
    m_terms->setText(txt.dieuKhoanSuDung());
    m_privacy->setText(txt.chinhSachBaoMat());
    // Hands the stored function out and back in: setError calls it again, now in the new language.
    // With no error stored it just keeps the label hidden.
    setError(std::move(m_errorText));
}

void LoginScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Switches off only the buttons that start a sign-in. The fields, the mode switch and the reset
// link stay usable, which is why submit copies its input before it waits.
void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_google->setEnabled(!busy);
    m_apple->setEnabled(!busy);
    m_primary->setEnabled(!busy);
}

// Stores the function and shows what it returns now. An empty function means no error and hides
// the label; the text kept in m_error is the one last shown.
void LoginScreen::setError(ErrorText error)
{
    m_errorText = std::move(error);
    m_error = m_errorText ? std::optional<QString>(m_errorText()) : std::nullopt;
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void LoginScreen::setCreating(bool creating)
{
    // The fields and the error stay as they are.
    m_creating = creating;
    // The flag must be set before this call, which picks the wording of the buttons and the
    // visibility of the reset link from it.
    retranslate();
}

void LoginScreen::togglePasswordShown()
{
    m_hidePassword = !m_hidePassword;
    m_password->setEchoMode(m_hidePassword ? QLineEdit::Password : QLineEdit::Normal);
    refreshIcons();
}

// Signs in or creates an account, depending on the mode at the start. Success shows nothing here.
// After each co_await only locals and the guarded pointers may be used without a check, since the
// screen can be replaced as soon as the user changes.
QCoro::Task<void> LoginScreen::submit()
{
    QPointer<LoginScreen> self(this);
    // A copy in the coroutine's own frame: after a wait the member could not be read if the screen
    // had been deleted.
    QPointer<IdentityClient> identity = m_identity;
    setBusy(true);
    setError({});
    // Spaces around an address are slips of typing or pasting; in a password they may be meant, so
    // it is passed on unchanged.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    // The mode button works during the request, so the mode is fixed here; the error text must fit
    // what was asked, not what the screen shows by then.
    const bool creating = m_creating;
    try {
        if (!identity)
            throw std::runtime_error("no identity client");
        if (creating) {
            co_await identity->createUserWithPassword(email, password);
            // The verification e-mail goes to whoever is the current user, so after the wait both
            // the client and a signed-in user have to be there still.
            if (identity && identity->currentUser())
                co_await identity->sendEmailVerification();
        } else {
            co_await identity->signInWithPassword(email, password);
        }
    } catch (const AuthException &error) {
        // The code is copied into the function, because the exception ends with this block while
        // the text may be asked for again after a switch of language.
        if (self)
            self->setError([code = error.code(), creating] { return loginErrorText(code, creating); });
    } catch (const std::exception &) {
        // Not the identity service's: nothing to tell.
    }
    if (self)
        self->setBusy(false);
}

// Sends the reset e-mail to the address in the field. It does not touch the busy state, so the
// sign-in buttons stay as they are. An empty address is answered on the spot, without a request.
QCoro::Task<void> LoginScreen::forgot()
{
    QPointer<LoginScreen> self(this);
    const QString email = m_email->text().trimmed();
    if (email.isEmpty()) {
        setError([] { return l10n::texts().nhapEmailDeNhanLien(); });
        co_return;
    }
    try {
        if (!m_identity)
            co_return;
        co_await m_identity->sendPasswordResetEmail(email);
        if (self) {
            SnackBarOptions options;
            options.durationMs = 4000;
            // The address shown is the copy taken at the start, so it names the receiver even if
            // the field was edited during the wait.
            showSnackBar(self, l10n::texts().daGuiEmailToi(email), options);
        }
    } catch (const AuthException &) {
        // One sentence serves for every refusal; the code is not told apart.
        if (self)
            self->setError([] { return l10n::texts().khongGuiDuocEmail(); });
    } catch (const std::exception &) {
        // Left as it was.
    }
}

// Runs the sign-in with a provider under the same guards as submit. Unlike submit, it also has a
// text for failures that are not the identity service's, such as those of the browser flow.
QCoro::Task<void> LoginScreen::social(Provider provider)
{
    QPointer<LoginScreen> self(this);
    QPointer<IdentityClient> identity = m_identity;
    setBusy(true);
    setError({});
    try {
        // This ends in the catch-all below and is turned into a sentence by providerFailureText.
        if (!identity)
            throw std::runtime_error("no identity client");
        if (provider == Provider::google)
            co_await desktopGoogleSignIn(*identity, desktopSignInTexts(), m_googleOptions);
        else
            co_await signInWithApple(*identity);
    } catch (const AuthException &error) {
        // A cancellation yields an empty function here, so the screen simply returns to its idle
        // look without a message.
        if (self)
            self->setError(errorTextOf([code = error.code()] { return socialErrorText(code); }));
    } catch (...) {
        // The exception pointer keeps the failure alive for as long as the error is stored, so its
        // sentence can be worked out again in another language.
        if (self)
            self->setError(errorTextOf([failure = std::current_exception()] { return providerFailureText(failure); }));
    }
    if (self)
        self->setBusy(false);
}

} // namespace hvt
