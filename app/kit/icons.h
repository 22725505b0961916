#pragma once

// The one icon system: a glyph is a small drawing on a 24×24 grid, tinted at
// paint time; one painter, one factory and one view draw every glyph. Each
// feature keeps a table of its own glyphs beside its code (an enum with a
// `glyph()` lookup); the shared ones, in the shape of the Material icons
// (Apache 2.0), are the kit's `Icon`.

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

class QPainter;

namespace hvt {

struct Theme;
struct Glyph;

// An icon enum of some table: the `glyph()` lookup declared beside it lets its
// values stand wherever a Glyph is asked for.
template <class E>
concept IconEnum = std::is_enum_v<E> && std::same_as<decltype(glyph(std::declval<E>())), Glyph>;

// One icon's drawing: path data (a constant string: its address keys the render
// cache) filled with the ink, or, for the few drawn as lines, pen strokes on the
// 24×24 grid with a round 2-unit pen of the ink and no brush.
struct Glyph {
    using Strokes = void (*)(QPainter &painter);

    const char *path = nullptr;
    bool evenOdd = false; // even-odd filling cuts the inner shapes out
    bool directional = false; // drawn mirrored in right-to-left layouts
    bool struck = false; // crossed out by a diagonal line: the thing is off
    Strokes draw = nullptr;

    constexpr Glyph() = default;
    constexpr Glyph(const char *path, bool evenOdd, bool directional = false)
        : path(path)
        , evenOdd(evenOdd)
        , directional(directional)
    {
    }
    constexpr explicit Glyph(Strokes draw)
        : draw(draw)
    {
    }
    template <IconEnum E>
    Glyph(E icon)
        : Glyph(glyph(icon))
    {
    }

    bool operator==(const Glyph &) const = default;
};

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

Glyph glyph(Icon icon);

inline bool isDirectional(const Glyph &glyph)
{
    return glyph.directional;
}

// Draws the glyph into `rect`; `mirrored` flips it horizontally.
void paintIcon(QPainter &painter, const Glyph &glyph, const QRectF &rect, const QColor &color, bool mirrored = false);

// An icon for Qt's own widgets at 1× and 2× pixel density, drawn by `paint`
// into a `size`-square rect on a transparent ground.
QIcon paintedIcon(int size, const std::function<void(QPainter &painter, const QRectF &rect)> &paint);
QIcon makeIcon(const Glyph &glyph, const QColor &color, int size = 24, bool mirrored = false);

using ThemeColor = std::function<QColor(const Theme &)>;

// A fixed-size icon that follows the theme (its colour comes from a theme role
// or is fixed) and mirrors by itself when the glyph is directional.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Glyph icon, int size, ThemeColor color, QWidget *parent = nullptr);
    IconView(Glyph icon, int size, const QColor &color, QWidget *parent = nullptr);

    void setIcon(Glyph icon);
    void setColor(ThemeColor color);
    Glyph icon() const { return m_icon; }
    QColor color() const;

    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    int m_size;
    ThemeColor m_color;
};

} // namespace hvt
