#pragma once

// A strip across the top of the window, above every page, sheet and dialog:
// what holds for the whole window (the app is offline) with one action. The
// window makes it and registers it; a session writes to it.

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace hvt {

class WindowBanner : public QFrame {
    Q_OBJECT
public:
    explicit WindowBanner(QWidget *parent = nullptr);

    // Shows `text` with a button `action` that runs `onAction`.
    void showMessage(const QString &text, const QString &action, std::function<void()> onAction);
    void clearMessage();
    QString text() const;
    QPushButton *actionButton() const { return m_action; }

private:
    void applyTheme();

    QLabel *m_text;
    QPushButton *m_action;
    std::function<void()> m_onAction;
};

// The banner of the application's window; none before the window made one.
void setAppBanner(WindowBanner *banner);
WindowBanner *appBanner();

} // namespace hvt
