/*
 * Builds the app's push buttons and paints its round icon buttons. A push button carries its kind
 * as a dynamic property, and the same property later decides the colour of its icon, so the two
 * functions work as a pair: makeButton first, then setButtonIcon. The icon is kept current by a
 * helper object that lives as a child of the button. The round button needs no helper, since it
 * looks up its colours each time it paints.
 */
#include "kit/buttons.h"

#include "kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace hvt {

namespace {

const char *roleName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::text:
        return "text";
    case ButtonKind::filled:
        return "filled";
    case ButtonKind::tonal:
        return "tonal";
    case ButtonKind::outlined:
        return "outlined";
    case ButtonKind::danger:
        return "danger";
    case ButtonKind::fab:
        return "fab";
    }
    return "text";
}

QColor labelColor(const QPushButton *button)
{
    const Theme &t = currentTheme();
    const QByteArray role = button->property("hvtRole").toByteArray();
    // Tested before the role, so a disabled button fades alike whatever its kind.
    if (!button->isEnabled())
        return withOpacity(t.scheme.onSurface, 0.38);
    if (role == "filled")
        return t.scheme.onPrimary;
    if (role == "danger")
        return t.scheme.onError;
    if (role == "tonal")
        return t.scheme.onSecondaryContainer;
    if (role == "fab")
        return t.fabForeground;
    // Text and outlined buttons end here, as does a button without the property.
    return t.scheme.primary;
}

// Re-tints a button's icon when the theme or its enabled state changes.
class IconTinter : public QObject {
public:
    IconTinter(QPushButton *button, Icon icon, int size)
        : QObject(button)
        , m_button(button)
        , m_icon(icon)
        , m_size(size)
    {
        // The tinter is both filter and child of the button, so it goes when the button goes, and
        // its theme connection with it.
        button->installEventFilter(this);
        connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { apply(); });
        apply();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // These events change the two inputs of apply(): the label colour and the mirroring.
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        const bool mirrored = isDirectional(m_icon) && m_button->layoutDirection() == Qt::RightToLeft;
        // The colour is fixed when the icon is made, so a new state needs a new icon rather than a
        // repaint.
        m_button->setIcon(makeIcon(m_icon, labelColor(m_button), m_size, mirrored));
        m_button->setIconSize(QSize(m_size, m_size));
    }

    QPushButton *m_button;
    Icon m_icon;
    int m_size;
};

} // namespace

QPushButton *makeButton(ButtonKind kind, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Stored as a byte array because labelColor reads it back as one. A role set after the icon
    // would not re-tint it by itself.
    button->setProperty("hvtRole", QByteArray(roleName(kind)));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // A click does not take the focus, so the style sheet's focus border shows
    // only for the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void setButtonIcon(QPushButton *button, Icon icon, int size)
{
    // An earlier tinter left in place would put its old icon back at the next theme change. The
    // class has no Q_OBJECT macro, hence dynamic_cast; the list is a snapshot, so deleting inside
    // the loop does not disturb it.
    for (auto *old : button->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly))
        if (dynamic_cast<IconTinter *>(old))
            delete old;
    new IconTinter(button, icon, size);
}

IconButton::IconButton(Glyph icon, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 40);
}

void IconButton::setIconId(Glyph icon)
{
    m_icon = icon;
    update();
}

void IconButton::setIconColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is a function of the theme, asked at paint time; with none set, the theme's
    // neutral icon colour serves.
    QColor color = m_color ? m_color(t) : t.scheme.onSurfaceVariant;
    if (!isEnabled())
        color = withOpacity(t.scheme.onSurface, 0.38);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isEnabled() && (m_hover || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color, isDown() ? 0.12 : 0.08));
        p.drawEllipse(circle);
    }
    if (m_ring.visible(this)) {
        p.setPen(QPen(t.scheme.secondary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    // Centres the 24 icon: in the 40 box it starts at 8.
    const QRectF iconRect(QPointF(width() / 2.0 - 12, height() / 2.0 - 12), QSizeF(24, 24));
    paintIcon(p, m_icon, iconRect, color, isDirectional(m_icon) && layoutDirection() == Qt::RightToLeft);
}

} // namespace hvt
