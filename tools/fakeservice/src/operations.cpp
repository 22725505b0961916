#include "operations.h"

#include "family.h"
#include "live_channel.h"
#include "router.h"

namespace hvt::fake {

OperationsArea::OperationsArea(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
}

OperationsArea::~OperationsArea() = default;

void OperationsArea::registerRoutes(Router &router)
{
    Q_UNUSED(router);
}

} // namespace hvt::fake
