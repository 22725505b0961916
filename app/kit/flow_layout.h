#pragma once

// A layout that places items in rows and wraps to the next row when the width
// runs out (chips, day pickers). Rows start at the start edge (mirrored in
// right-to-left layouts), or stand centred (links under a centred text).

#include <QLayout>

namespace hvt {

// A layout that keeps a plain list of items and places them itself: `place`
// gives the height the items take at a width and, with `apply`, moves them.
class PlacingLayout : public QLayout {
public:
    explicit PlacingLayout(QWidget *parent = nullptr);
    ~PlacingLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

protected:
    virtual int place(const QRect &rect, bool apply) const = 0;

    QList<QLayoutItem *> m_items;
};

class FlowLayout : public PlacingLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);

    Qt::Orientations expandingDirections() const override { return {}; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;

    int horizontalSpacing() const { return m_hSpace; }
    int verticalSpacing() const { return m_vSpace; }
    // Each row in the middle of the width instead of at the start edge.
    void setCentred(bool centred) { m_centred = centred; }

protected:
    int place(const QRect &rect, bool apply) const override;

private:
    void placeRow(const QList<QLayoutItem *> &row, const QRect &area, int y) const;

    int m_hSpace;
    int m_vSpace;
    bool m_centred = false;
};

} // namespace hvt
