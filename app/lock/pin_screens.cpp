/*
 * Builds the PIN widgets and passes what is typed to Security, which does the checking and counts
 * the misses. The two screens create their widgets without texts and fill them in retranslate(),
 * which runs again on a language change; a shown error is therefore kept as a function that builds
 * its text, not as a string. The lock screen and the dialog both call checkPin() first and word
 * the error afterwards, because the check changes the count that the text reports. The setup
 * screen saves in a coroutine and has to expect being destroyed while it waits.
 */
#include "lock/pin_screens.h"

#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "language/language.h"
#include "lock/lock_icons.h"
#include "lock/security.h"
#include "usage_day.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr int columnWidth = 420;
constexpr int mainButtonHeight = 52;

// A column at most 420 wide, centred both ways, scrolling when the window is
// short. Wrapped texts need more height on a narrow window than the layout's
// own minimum says, so the column's height is worked out for its real width.
class CentredScroll : public QScrollArea {
public:
    CentredScroll(QWidget *inner, QWidget *column)
        : m_inner(inner)
        , m_column(column)
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // A viewport 360 wide gives 360, one 1000 wide gives 420, the same limit the column itself
        // has. Measuring at any other width would wrap the texts differently and give the wrong
        // height.
        const int width = std::min(columnWidth, viewport()->width());
        if (QLayout *layout = m_column->layout()) {
            m_column->setMinimumHeight(layout->totalHeightForWidth(width));
        }
    }

private:
    QWidget *m_inner;
    QWidget *m_column;
};

// Returns the scroll area, and through `column` the layout that the caller fills. Nothing has a
// parent outside the scroll area yet, so the caller must put the result into a layout, which then
// owns the whole tree.
QScrollArea *centredColumn(QVBoxLayout *&column)
{
    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(columnWidth);
    column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(0);

    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
    // The column takes the whole width up to its maximum; the stretches share
    // what is left, which centres it.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The weight of 1000 against 1 and 1 leaves a narrow window almost wholly to the column; at
    // 1000 pixels it stops at 420 and each side gets about 290.
    row->addWidget(columnWidget, 1000);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);

    auto *scroll = new CentredScroll(inner, columnWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    // The page's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return scroll;
}

QHBoxLayout *languageRow()
{
    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 8, 0);
    top->addStretch(1);
    top->addWidget(new LanguageButton);
    return top;
}

// The label starts empty because the screens set their texts in retranslate(); word wrap is what
// makes the column's height depend on its width.
Label *centredLabel(const TextStyle &style, ThemeColor color)
{
    auto *label = new Label({}, style, std::move(color));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton *mainButton(ButtonKind kind)
{
    QPushButton *button = makeButton(kind, {});
    button->setMinimumHeight(mainButtonHeight);
    return button;
}

} // namespace

// PinField --------------------------------------------------------------------

PinField::PinField(QWidget *parent)
    : QWidget(parent)
    , m_label(new Label({}, currentTheme().labelLarge, role::onSurfaceVariant))
    , m_edit(new QLineEdit)
    , m_error(new Label({}, currentTheme().bodySmall, role::error))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_label->hide();
    layout->addWidget(m_label);
    m_edit->setObjectName(QStringLiteral("pinEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setMaxLength(maxDigits);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // A fixed height: the style sheet's font size is applied only when the field is
    // polished, after the layout has taken its size.
    m_edit->setFixedHeight(60);
    QFont font = m_edit->font();
    font.setPixelSize(24);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    m_edit->setFont(font);
    // Obscured with "•"; an outlined border in the theme's outline colour.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; font-size: 24px; }"));
    m_label->setBuddy(m_edit);
    layout->addWidget(m_edit);
    m_error->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("pinError"));
    m_error->hide();
    layout->addWidget(m_error);

    // Typing "12a" puts "12" back. Signals are blocked for the correction because setText() would
    // otherwise emit textChanged again from inside this handler.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString kept = filter(text);
        if (kept != text) {
            const QSignalBlocker block(m_edit);
            m_edit->setText(kept);
        }
    });
    // The callback is looked up at the key press, so setOnSubmit() may be called at any time after
    // construction.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmit)
            m_onSubmit();
    });
}

// Keeps the ASCII digits in their order and stops at six: "12-34 5678" becomes "123456". The
// comparison is by range because QChar::isDigit() also accepts digits of other scripts, which
// Security::validPin() refuses.
QString PinField::filter(const QString &text)
{
    QString kept;
    for (QChar c : text) {
        if (kept.size() == maxDigits)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            kept.append(c);
    }
    return kept;
}

// The text also becomes the edit's accessible name, so a screen reader announces it; an empty
// label takes no room in the layout.
void PinField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
    m_edit->setAccessibleName(label);
}

// None hides the line, while an empty string would still show an empty one; error() relies on this
// difference.
void PinField::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

std::optional<QString> PinField::error() const
{
    // isHidden() reports the explicit hide() alone. isVisible() would also be false while the
    // window is not shown yet, and an error set by then would seem to be missing.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

// Call it after checkPin(), with `locked` taken from that result, since both texts are worked out
// from the state that the check leaves behind.
QString pinErrorText(const Security &security, bool locked)
{
    const S &txt = l10n::texts();
    if (locked)
        return txt.pinLocked(formatMinutes(Security::waitMinutes(security.lockRemainingMs())));
    // Tries are counted in rounds of five: after 7 misses 7 % 5 is 2, so 3 are left before the
    // next lockout.
    return txt.pinWrong(5 - security.pinFails() % 5);
}

// PinLockScreen ---------------------------------------------------------------

PinLockScreen::PinLockScreen(Security &security, std::function<void()> onUnlocked, std::optional<QString> bioLabel,
    std::function<void()> onBiometric, std::function<void()> onForgot, QWidget *parent)
    : QWidget(parent)
    , m_security(security)
    , m_onUnlocked(std::move(onUnlocked))
    , m_bioLabel(std::move(bioLabel))
    , m_onBiometric(std::move(onBiometric))
    , m_onForgot(std::move(onForgot))
{
    setObjectName(QStringLiteral("pinLockScreen"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(languageRow());
    QVBoxLayout *column = nullptr;
    outer->addWidget(centredColumn(column), 1);

    column->addWidget(new IconView(Icon::lock, 72, role::primary), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title = centredLabel(t.headlineSmall.withWeight(700), role::onSurface);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_subtitle = centredLabel(t.bodyLarge, role::onSurface);
    column->addWidget(m_subtitle);
    column->addSpacing(12);
    m_why = centredLabel(t.bodyMedium.withSize(13), role::onSurfaceVariant);
    column->addWidget(m_why);
    column->addSpacing(24);

    m_field = new PinField;
    m_field->setOnSubmit([this] { submit(); });
    column->addWidget(m_field);
    column->addSpacing(16);

    m_unlock = mainButton(ButtonKind::filled);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    connect(m_unlock, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_unlock);

    // Without a method name there is no button and m_bio stays null, which retranslate() and
    // offerPinOnly() test for. A button thus implies that m_bioLabel holds a value.
    if (m_bioLabel) {
        column->addSpacing(10);
        m_bio = mainButton(ButtonKind::outlined);
        m_bio->setObjectName(QStringLiteral("biometricButton"));
        m_bio->setIcon(makeIcon(LockIcon::fingerprint, currentTheme().scheme.primary, 20));
        connect(m_bio, &QPushButton::clicked, this, [this] {
            if (m_onBiometric)
                m_onBiometric();
        });
        column->addWidget(m_bio);
    }
    column->addSpacing(8);
    m_forgot = makeButton(ButtonKind::text, {});
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    connect(m_forgot, &QPushButton::clicked, this, [this] {
        if (m_onForgot)
            m_onForgot();
    });
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);

    // Opened during a running lockout: say so at once.
    if (m_security.lockRemainingMs())
        m_errorText = [this] { return pinErrorText(m_security, true); };
    // Comes last because it writes to every label and button made above and shows the lockout text
    // if one was just set.
    retranslate();
}

// Sets all texts anew, the error included. Calling m_errorText again gives the message in the new
// language and, during a lockout, with the wait that is left now.
void PinLockScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_title->setText(txt.halvrenTaviloDangKhoa());
    m_subtitle->setText(txt.chiBoMeMoiMo());
    m_why->setText(txt.pinLockWhy());
    m_field->setLabel(txt.pinEnter());
    m_field->setError(m_errorText ? std::optional<QString>(m_errorText()) : std::nullopt);
    m_unlock->setText(txt.moKhoa());
    if (m_bio)
        m_bio->setText(txt.moBang(*m_bioLabel));
    m_forgot->setText(txt.pinForgot());
}

void PinLockScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PinLockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<QLineEdit> edit = m_field->lineEdit();
    // The focus is set from the event loop, once the show event has been dealt with. The edit is
    // the timer's context object, so the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

void PinLockScreen::submit()
{
    // This call both checks and counts: a miss raises the stored count and may start a lockout.
    // When no PIN is set it answers ok, and the screen opens.
    const PinCheck result = m_security.checkPin(m_field->text());
    if (result == PinCheck::ok) {
        // The callback may take this screen down, so the function returns right after it without
        // touching a member.
        if (m_onUnlocked)
            m_onUnlocked();
        return;
    }
    m_field->clear();
    if (result == PinCheck::locked) {
        // The wait is read afresh whenever the text is built.
        m_errorText = [this] { return pinErrorText(m_security, true); };
    } else {
        // The number is copied into the function. A later change of the count, such as a PIN
        // arriving from another device, then does not alter a message that is already shown.
        const int left = 5 - m_security.pinFails() % 5;
        m_errorText = [left] { return l10n::texts().pinWrong(left); };
    }
    m_field->setError(m_errorText());
}

void PinLockScreen::offerPinOnly()
{
    // The button is hidden at once and deleted later, because this may be running as a consequence
    // of its own click. Clearing the pointer keeps retranslate() away from it and lets a second
    // call pass.
    if (m_bio) {
        m_bio->hide();
        m_bio->deleteLater();
        m_bio = nullptr;
    }
    m_errorText = [] { return l10n::texts().pinNoAgent(); };
    m_field->setError(m_errorText());
    m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// PinSetupScreen --------------------------------------------------------------

PinSetupScreen::PinSetupScreen(Security &security, std::function<void()> onDone, bool isChange, QWidget *parent)
    : QWidget(parent)
    , m_security(security)
    , m_onDone(std::move(onDone))
    , m_isChange(isChange)
{
    setObjectName(QStringLiteral("pinSetupScreen"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = centredColumn(column);
    // A change opens as a page with an app bar, whose title retranslate() sets. The first PIN has
    // no app bar and offers the language choice at the top; there m_scaffold stays null.
    if (m_isChange) {
        m_scaffold = new Scaffold;
        m_scaffold->setBody(scroll);
        outer->addWidget(m_scaffold);
    } else {
        outer->addLayout(languageRow());
        outer->addWidget(scroll, 1);
    }

    column->addWidget(new IconView(LockIcon::pin, 72, role::primary), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title = centredLabel(t.headlineSmall.withWeight(700), role::onSurface);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_body = centredLabel(t.bodyMedium, role::onSurfaceVariant);
    column->addWidget(m_body);
    column->addSpacing(24);

    m_first = new PinField;
    m_first->setObjectName(QStringLiteral("pinNewField"));
    column->addWidget(m_first);
    column->addSpacing(16);
    m_repeat = new PinField;
    m_repeat->setObjectName(QStringLiteral("pinRepeatField"));
    // Enter saves from the second field; the first has no callback, so Enter does nothing there.
    m_repeat->setOnSubmit([this] { save(); });
    column->addWidget(m_repeat);
    column->addSpacing(20);

    m_save = mainButton(ButtonKind::filled);
    m_save->setObjectName(QStringLiteral("savePinButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);
    retranslate();
}

void PinSetupScreen::retranslate()
{
    const S &txt = l10n::texts();
    if (m_scaffold)
        m_scaffold->appBar()->setTitle(txt.pinChange());
    m_title->setText(txt.pinSetTitle());
    m_body->setText(txt.pinSetBody());
    m_first->setLabel(txt.pinNew());
    m_repeat->setLabel(txt.pinRepeat());
    // Both kinds of error appear under the second field, also when the first one is too short.
    m_repeat->setError(m_errorText ? std::optional<QString>(m_errorText()) : std::nullopt);
    m_save->setText(txt.pinSave());
}

void PinSetupScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PinSetupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<QLineEdit> edit = m_first->lineEdit();
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

// Checks the two entries, sets the PIN and reports through m_onDone. The button and Enter start it
// without awaiting it, so no exception of setPin() may leave it.
QCoro::Task<void> PinSetupScreen::save()
{
    // setPin() may wait for the server, and a second click or Enter during that time must not set
    // the PIN again with a new salt.
    if (m_saving)
        co_return;
    const QString pin = m_first->text();
    // The length is checked before the repetition, so "123" and "124" give the message about
    // length. An entry that passes here also passes the check in setPin().
    if (!Security::validPin(pin))
        m_errorText = [] { return l10n::texts().pinTooShort(); };
    else if (m_repeat->text() != pin)
        m_errorText = [] { return l10n::texts().haiLanNhapKhongKhop(); };
    else
        m_errorText = nullptr;
    m_repeat->setError(m_errorText ? std::optional<QString>(m_errorText()) : std::nullopt);
    if (m_errorText)
        co_return;
    // The screen can be closed while setPin() waits, so its members are read again only after
    // `self` has been tested. The callback is copied into the coroutine and stays valid even if
    // running it destroys the screen.
    QPointer<PinSetupScreen> self(this);
    std::function<void()> onDone = m_onDone;
    m_saving = true;
    try {
        auto awaited1 = m_security.setPin(pin);
        co_await awaited1;
    } catch (const std::exception &) {
        // Checked above; nothing was changed.
    }
    if (!self)
        co_return;
    m_saving = false;
    // A sync that ran meanwhile may have brought a PIN set later on another
    // device: then the lock asks for that one.
    if (onDone && m_security.isCurrentPin(pin))
        onDone();
}

// Dialogs ---------------------------------------------------------------------

namespace {

// The dialog that asks for the PIN. It stays open after a wrong entry and ends through finish(),
// which delivers the answer by way of m_done; the copy held by showPinDialog() shares the same
// answer.
class PinDialogBox : public DialogBox {
public:
    PinDialogBox(Security &security, const QString &reason, Completer<bool> done)
        : DialogBox(l10n::texts().pinEnter())
        , m_security(security)
        , m_done(std::move(done))
    {
        setObjectName(QStringLiteral("pinDialog"));
        addMessage(reason);
        m_field = new PinField;
        m_field->setOnSubmit([this] { submit(); });
        addContent(m_field);
        QPushButton *cancel = addAction(l10n::texts().huy(), false);
        cancel->setObjectName(QStringLiteral("pinDialogCancel"));
        QPushButton *unlock = addAction(l10n::texts().moKhoa(), true);
        unlock->setObjectName(QStringLiteral("pinDialogUnlock"));
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(unlock, &QPushButton::clicked, this, [this] { submit(); });
        if (m_security.lockRemainingMs())
            m_field->setError(pinErrorText(m_security, true));
        QPointer<QLineEdit> edit = m_field->lineEdit();
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    }

    void submit()
    {
        const PinCheck result = m_security.checkPin(m_field->text());
        if (result == PinCheck::ok) {
            finish(true);
            return;
        }
        // The field is emptied before the error is worded. checkPin() has already counted this
        // miss, so the second one in a round says that 3 tries are left.
        m_field->clear();
        m_field->setError(pinErrorText(m_security, result == PinCheck::locked));
    }

private:
    void finish(bool result)
    {
        // The answer has to be given before the dialog is closed. Closing runs the handler in
        // showPinDialog(), which completes with false; the first answer counts, so a correct PIN
        // would be lost in the reverse order.
        m_done.complete(result);
        popRoute(this, result);
    }

    Security &m_security;
    Completer<bool> m_done;
    PinField *m_field;
};

} // namespace

Pending<bool> showPinDialog(QWidget *context, Security &security, const QString &reason)
{
    // One copy goes into the dialog and one into the handler for its closing, so exactly one of
    // the two ways decides the answer that is returned.
    Completer<bool> done;
    auto *box = new PinDialogBox(security, reason, done);
    // A close by any other way (barrier, Escape, the lock) answers false.
    showDialog(context, box, true).then(context, [done](const QVariant &) { done.complete(false); });
    return done.pending();
}

Pending<bool> showForgotPinDialog(QWidget *context)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.pinForgot());
    box->setObjectName(QStringLiteral("forgotPinDialog"));
    box->addMessage(txt.pinForgotBody());
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *signOut = box->addAction(txt.dangXuat(), true);
    signOut->setObjectName(QStringLiteral("forgotSignOut"));
    // Unlike the PIN dialog, this one carries its answer in the route's result, so one handler
    // covers the buttons and every other way of closing.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    QObject::connect(signOut, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    Completer<bool> done;
    // A close without a result arrives as an invalid QVariant, which toBool() turns into false:
    // the parent stays signed in.
    showDialog(context, box, true).then(context, [done](const QVariant &result) { done.complete(result.toBool()); });
    return done.pending();
}

} // namespace hvt
