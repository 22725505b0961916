#include "auth/auth_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt {

namespace {

// Material icon shapes (Apache 2.0) on a 24×24 grid.
const char *pathData(AuthIcon icon)
{
    switch (icon) {
    case AuthIcon::mail:
        return "M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 14H4V8l8 5 "
               "8-5v10zm-8-7"
               "L4 6h16l-8 5z";
    case AuthIcon::unreadMail:
        return "M22 8.98V18c0 1.1-.9 2-2 2H4c-1.1 0-2-.9-2-2V6c0-1.1.9-2 2-2h10.1c-.06.32-.1.66-.1 1 0 1.48.65 2.79 "
               "1.67 "
               "3.71L12 11 4 6v2l8 5 5.3-3.32c.54.2 1.1.32 1.7.32 1.13 0 2.16-.39 3-1.02zM16 5c0 1.66 1.34 3 3 "
               "3s3-1.34 3-3-"
               "1.34-3-3-3-3 1.34-3 3z";
    case AuthIcon::visibility:
        return "M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 "
               "17c-2.76 "
               "0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 "
               "3-3-1.34-3-3-3z";
    case AuthIcon::visibilityOff:
        return "M12 7c2.76 0 5 2.24 5 5 0 .65-.13 1.26-.36 1.83l2.92 2.92c1.51-1.26 2.7-2.89 "
               "3.43-4.75-1.73-4.39-6-7.5-11-"
               "7.5-1.4 0-2.74.25-3.98.7l2.16 2.16C10.74 7.13 11.35 7 12 7zM2 4.27l2.28 2.28.46.46C3.08 8.3 1.78 10.02 "
               "1 12c1.73 "
               "4.39 6 7.5 11 7.5 1.55 0 3.03-.3 4.38-.84l.42.42L19.73 22 21 20.73 3.27 3 2 4.27zM7.53 9.8l1.55 "
               "1.55c-.05.21-"
               ".08.43-.08.65 0 1.66 1.34 3 3 3 .22 0 .44-.03.65-.08l1.55 1.55c-.67.33-1.41.53-2.2.53-2.76 "
               "0-5-2.24-5-5 0-.79"
               ".2-1.53.53-2.2zm4.31-.78l3.15 3.15.02-.16c0-1.66-1.34-3-3-3l-.17.01z";
    case AuthIcon::send:
        return "M2.01 21L23 12 2.01 3 2 10l15 2-15 2z";
    case AuthIcon::deleteForever:
        return "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zm2.46-7.12l1.41-1.41L12 12.59l2.12-2.12 1.41 1.41L13.41 "
               "14l2.12 "
               "2.12-1.41 1.41L12 15.41l-2.12 2.12-1.41-1.41L10.59 14l-2.13-2.12zM15.5 4l-1-1h-5l-1 1H5v2h14V4z";
    case AuthIcon::logout:
        return "M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5zM4 5h8V3H4c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 "
               "2h8v-2H4V5z";
    case AuthIcon::apple:
        return nullptr;
    }
    return nullptr;
}

// An apple with a bite and a leaf, drawn from circles.
QPainterPath applePath()
{
    QPainterPath body;
    body.addEllipse(QRectF(3.2, 7.2, 10.6, 14.6));
    QPainterPath right;
    right.addEllipse(QRectF(10.2, 7.2, 10.6, 14.6));
    QPainterPath shape = body.united(right);
    QPainterPath notch;
    notch.addEllipse(QRectF(10.3, 5.4, 3.4, 3.0));
    shape = shape.subtracted(notch);
    QPainterPath bite;
    bite.addEllipse(QRectF(17.4, 10.2, 5.6, 6.2));
    shape = shape.subtracted(bite);
    QPainterPath leaf;
    leaf.moveTo(12.2, 6.6);
    leaf.cubicTo(12.0, 4.2, 13.6, 2.2, 16.0, 1.8);
    leaf.cubicTo(16.2, 4.2, 14.6, 6.2, 12.2, 6.6);
    return shape.united(leaf);
}

void drawApple(QPainter &painter)
{
    painter.fillPath(applePath(), painter.pen().color());
}

} // namespace

Glyph glyph(AuthIcon icon)
{
    if (icon == AuthIcon::apple)
        return Glyph(drawApple);
    return { pathData(icon), true };
}

} // namespace hvt
