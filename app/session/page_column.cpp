#include "session/page_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

PageColumn::PageColumn(int maxWidth, int padding, QWidget *parent)
    : QScrollArea(parent)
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
    auto *row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(m_columnWidget, 1);
    row->addStretch(0);
    rows->addLayout(row);
    rows->addStretch(1);
    // Centred: the stretches share the room on either side once the column is at its widest.
    row->setAlignment(m_columnWidget, Qt::AlignHCenter);
    setWidget(inner);
}

} // namespace hvt
