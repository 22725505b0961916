#include "dashboard/card_parts.h"

#include "kit/buttons.h"
#include "kit/theme.h"

#include <QPushButton>

namespace hvt {

namespace {

QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

} // namespace

QPushButton *makeErrorTextButton(const QString &text, QWidget *parent)
{
    QPushButton *button = makeButton(ButtonKind::text, text, parent);
    auto tint = [button] {
        const QColor error = currentTheme().scheme.error;
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:hover { background: %2; } "
                                             "QPushButton:pressed { background: %3; }")
                                  .arg(css(error), css(withOpacity(error, 0.08)), css(withOpacity(error, 0.12))));
    };
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, button, tint);
    tint();
    return button;
}

} // namespace hvt
