#pragma once

// The brand mark: a teal rounded square with a white figure under a yellow
// star, drawn on a 60×60 design grid and scaled to any size.

#include <QWidget>

class QPainter;

namespace hvt {

// Draws the mark into the square `rect` (its side is the mark's size).
void paintBrandMark(QPainter &painter, const QRectF &rect);

class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size = 48, QWidget *parent = nullptr);

    int markSize() const { return m_size; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace hvt
