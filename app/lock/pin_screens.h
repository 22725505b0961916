#pragma once

// The PIN views: the digit field they share, the lock screen, the PIN-setting
// screen (first PIN and change), the PIN dialog of the confirmation gate and
// the forgot-PIN question.

#include "kit/pending.h"

#include <QCoroTask>

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace hvt {

class Label;
class Scaffold;
class Security;

// Digits only, at most six, obscured with "•", centred in a large font.
class PinField : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxDigits = 6;

    explicit PinField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    void clear() { m_edit->clear(); }
    void setLabel(const QString &label);
    void setError(const std::optional<QString> &error);
    std::optional<QString> error() const;
    // Enter runs it; without one Enter does nothing.
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

    // What the field keeps of a typed or pasted text.
    static QString filter(const QString &text);

private:
    Label *m_label;
    QLineEdit *m_edit;
    Label *m_error;
    std::function<void()> m_onSubmit;
};

// The text for a failed check: the lockout's wait, or the tries left.
QString pinErrorText(const Security &security, bool locked);

class PinLockScreen : public QWidget {
    Q_OBJECT
public:
    PinLockScreen(Security &security, std::function<void()> onUnlocked, std::optional<QString> bioLabel,
        std::function<void()> onBiometric, std::function<void()> onForgot, QWidget *parent = nullptr);

    PinField *field() const { return m_field; }
    QPushButton *unlockButton() const { return m_unlock; }
    QPushButton *biometricButton() const { return m_bio; }
    QPushButton *forgotButton() const { return m_forgot; }
    void submit();
    // The computer's authentication cannot prompt (no agent runs): says so,
    // takes the button away and leaves the PIN.
    void offerPinOnly();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    Security &m_security;
    std::function<void()> m_onUnlocked;
    std::optional<QString> m_bioLabel;
    std::function<void()> m_onBiometric;
    std::function<void()> m_onForgot;
    std::function<QString()> m_errorText; // none: no error shown
    Label *m_title;
    Label *m_subtitle;
    Label *m_why;
    PinField *m_field;
    QPushButton *m_unlock;
    QPushButton *m_bio = nullptr;
    QPushButton *m_forgot;
};

class PinSetupScreen : public QWidget {
    Q_OBJECT
public:
    PinSetupScreen(Security &security, std::function<void()> onDone, bool isChange, QWidget *parent = nullptr);

    PinField *firstField() const { return m_first; }
    PinField *repeatField() const { return m_repeat; }
    QPushButton *saveButton() const { return m_save; }
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    Security &m_security;
    std::function<void()> m_onDone;
    bool m_isChange;
    bool m_saving = false;
    std::function<QString()> m_errorText;
    Scaffold *m_scaffold = nullptr;
    Label *m_title;
    Label *m_body;
    PinField *m_first;
    PinField *m_repeat;
    QPushButton *m_save;
};

// The modal PIN dialog over `context`: true only for a correct PIN; Cancel,
// Escape, a tap outside or the app lock closing it give false.
Pending<bool> showPinDialog(QWidget *context, Security &security, const QString &reason);

// "Forgot your PIN?": true when the parent chose to sign out.
Pending<bool> showForgotPinDialog(QWidget *context);

} // namespace hvt
