/*
 * Holds the one shared registry, whose makers all start empty.
 */
#include "pages/feature_pages.h"

namespace hvt {

FeaturePages &FeaturePages::instance()
{
    static FeaturePages pages;
    return pages;
}

} // namespace hvt
