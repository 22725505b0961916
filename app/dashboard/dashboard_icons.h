#pragma once

// Material icon shapes (Apache 2.0) that only the dashboard draws: the header
// card's buttons, the quick modes and the small notes.

#include "kit/icons.h"

#include <QWidget>

namespace hvt {

enum class DashIcon {
    lockOpen,
    moreTime,
    power,
    mobileOff,
    screenShare,
    folderOpen,
    videocam,
    ringPhone,
    forum,
    play,
    share,
    visibility,
    timer,
    bedtime,
    restaurant,
    powerOff,
};

void paintDashIcon(QPainter &painter, DashIcon icon, const QRectF &rect, const QColor &color);
QIcon makeDashIcon(DashIcon icon, const QColor &color, int size = 24);

// A fixed-size icon of either set, in a theme colour or a fixed one.
class GlyphIcon : public QWidget {
    Q_OBJECT
public:
    GlyphIcon(DashIcon icon, int size, ThemeColor color, QWidget *parent = nullptr);
    GlyphIcon(Icon icon, int size, ThemeColor color, QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_kit;
    DashIcon m_dash = DashIcon::lockOpen;
    Icon m_icon = Icon::lock;
    int m_size;
    ThemeColor m_color;
};

// A theme colour that does not change.
ThemeColor fixedColor(const QColor &color);

} // namespace hvt
