#include "kit/page_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

PageColumn::PageColumn(int maxWidth, int padding, QWidget *parent)
    : QScrollArea(parent)
    , m_maxWidth(maxWidth)
    , m_columnWidget(new QWidget)
    , m_column(new QVBoxLayout(m_columnWidget))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnWidget->setMaximumWidth(maxWidth);
    // A long word (an e-mail address beside Arabic text) must not widen the
    // column past a narrow window: it would push the page off its edge.
    m_columnWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(0);

    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
    // The column takes the whole width up to its maximum; the stretches share
    // what is left, which centres it.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_columnWidget, 1000);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);
    setWidget(inner);
}

void PageColumn::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Wrapped texts need more height on a narrow window than the layout's own
    // minimum says; without it the rows are squeezed over one another.
    const int width = std::min(m_maxWidth, viewport()->width());
    m_columnWidget->setMinimumHeight(m_column->totalHeightForWidth(width));
}

} // namespace hvt
