#pragma once

// The icons the shared views draw, as small 24×24 vector drawings in the shape
// of the Material icons (Apache 2.0), tinted at paint time.

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>

class QPainter;

namespace hvt {

struct Theme;

enum class Icon {
    arrowBack,
    close,
    chevronEnd, // points to the end side: right in left-to-right text
    expandMore,
    expandLess,
    check,
    checkCircle,
    cancel, // a cross in a filled circle
    block,
    shieldWarning,
    shieldVerified,
    wifiOff,
    hourglassEmpty,
    pauseCircle,
    chatUnread,
    cloudOff,
    edit,
    add,
    iphone,
    smartphone,
    computer,
    tv,
    warning,
    home,
    person,
    group,
    place,
    barChart,
    chat,
    lock,
    menu,
    moreVert,
    search,
    remove, // a bin
    info,
    schedule,
};

// Draws a 24×24 drawing given as path data (a constant string: its address keys
// the cache), tinted with `color`. Every icon set of the application paints
// through it.
void renderIconPath(QPainter &painter, const char *path, const QRectF &rect, const QColor &color, bool evenOdd = false);

// Directional icons are drawn mirrored in right-to-left layouts.
bool isDirectional(Icon icon);

// Draws the icon into `rect`; `mirrored` flips it horizontally.
void paintIcon(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color, bool mirrored = false);

// An icon for Qt's own widgets at 1× and 2× pixel density, drawn by `paint`
// into a `size`-square rect on a transparent ground.
QIcon paintedIcon(int size, const std::function<void(QPainter &painter, const QRectF &rect)> &paint);
QIcon makeIcon(Icon icon, const QColor &color, int size = 24, bool mirrored = false);

using ThemeColor = std::function<QColor(const Theme &)>;

// A fixed-size icon that follows the theme (its colour comes from a theme role
// or is fixed) and mirrors by itself when the icon is directional.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int size, ThemeColor color, QWidget *parent = nullptr);
    IconView(Icon icon, int size, const QColor &color, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setColor(ThemeColor color);
    Icon icon() const { return m_icon; }
    QColor color() const;

    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    int m_size;
    ThemeColor m_color;
};

} // namespace hvt
