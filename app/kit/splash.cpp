/*
 * Centres one brand mark in a single-cell grid, which keeps it centred at any size.
 */
#include "kit/splash.h"

#include "kit/brand_mark.h"

#include <QGridLayout>

namespace hvt {

Splash::Splash(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new BrandMark(72), 0, 0, Qt::AlignCenter);
}

} // namespace hvt
