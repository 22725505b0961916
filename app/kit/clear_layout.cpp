#include "kit/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace hvt {

void clearLayoutLater(QLayout *layout, int keep)
{
    while (layout->count() > keep) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
            delete item;
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own item: deleted once, after its contents.
            clearLayoutLater(inner);
            delete inner;
        } else {
            delete item;
        }
    }
}

} // namespace hvt
