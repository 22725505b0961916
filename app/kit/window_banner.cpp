/*
 * Shows one message with an optional action button, and keeps a pointer to the banner registered
 * for the application. showMessage() replaces text, button and callback together, and
 * clearMessage() drops them and hides the strip. The colours come from a style sheet rebuilt on
 * each theme change.
 */
#include "kit/window_banner.h"

#include "kit/buttons.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace hvt {

namespace {

// A QPointer turns null when the banner is destroyed, so appBanner() then returns null, not a
// dangling pointer.
QPointer<WindowBanner> &registered()
{
    static QPointer<WindowBanner> banner;
    return banner;
}

} // namespace

WindowBanner::WindowBanner(QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel)
    , m_action(makeButton(ButtonKind::text, QString()))
{
    // The style sheet in applyTheme() selects by this name and the label's, so they must change
    // together.
    setObjectName(QStringLiteral("windowBanner"));
    setAttribute(Qt::WA_StyledBackground);
    // Message text is shown literally, even if it contains markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("windowBannerText"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_onAction) {
            auto action = m_onAction; // the action may clear this banner
            action();
        }
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &WindowBanner::applyTheme);
    applyTheme();
    // Stays hidden until the first showMessage().
    hide();
}

void WindowBanner::showMessage(const QString &text, const QString &action, std::function<void()> onAction)
{
    m_text->setText(text);
    m_action->setText(action);
    // An empty action text leaves a message without a button.
    m_action->setVisible(!action.isEmpty());
    m_onAction = std::move(onAction);
    setAccessibleName(text);
    show();
}

void WindowBanner::clearMessage()
{
    // Releases whatever the callback captured.
    m_onAction = {};
    m_text->clear();
    hide();
}

QString WindowBanner::text() const
{
    return m_text->text();
}

void WindowBanner::applyTheme()
{
    const Theme &t = currentTheme();
    m_text->setFont(t.bodyMedium.font());
    // Inverse surface, as a snack bar: the primary of the other brightness reads on it.
    setStyleSheet(
        QStringLiteral("#windowBanner { background: %1; } #windowBannerText { color: %2; }"
                       " QPushButton { color: %3; }")
            .arg(t.scheme.inverseSurface.name(), t.scheme.onInverseSurface.name(), t.scheme.inversePrimary.name()));
}

void setAppBanner(WindowBanner *banner)
{
    registered() = banner;
}

WindowBanner *appBanner()
{
    return registered();
}

} // namespace hvt
