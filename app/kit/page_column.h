#pragma once

// A page whose content is one column, centred in the window, at most
// `maxWidth` wide with `padding` inside, scrolling when it is taller than the
// window.

#include <QScrollArea>

class QVBoxLayout;

namespace hvt {

class PageColumn : public QScrollArea {
    Q_OBJECT
public:
    PageColumn(int maxWidth, int padding, QWidget *parent = nullptr);

    // Add the column's children here, top to bottom.
    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_maxWidth;
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
};

} // namespace hvt
