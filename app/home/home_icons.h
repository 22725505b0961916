#pragma once

// The few icons of the home screen that the shared set lacks, in the shape of
// the Material icons (Apache 2.0) on a 24×24 grid, tinted at paint time.

#include "kit/icons.h"

#include <QIcon>
#include <QWidget>

namespace hvt {

enum class HomeIcon { translate, update, groupAdd, key, help, childFace };

void paintHomeIcon(QPainter &painter, HomeIcon icon, const QRectF &rect, const QColor &color);
QIcon makeHomeIcon(HomeIcon icon, const QColor &color, int size = 24);

class HomeIconView : public QWidget {
    Q_OBJECT
public:
    HomeIconView(HomeIcon icon, int size, ThemeColor color, QWidget *parent = nullptr);
    void setColor(ThemeColor color);
    HomeIcon icon() const { return m_icon; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HomeIcon m_icon;
    int m_size;
    ThemeColor m_color;
};

} // namespace hvt
