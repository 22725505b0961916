#include "account.h"

#include "router.h"

namespace hvt::fake {

AccountArea::AccountArea(QObject *parent)
    : QObject(parent)
{
}

AccountArea::~AccountArea() = default;

void AccountArea::registerRoutes(Router &router)
{
    Q_UNUSED(router);
}

} // namespace hvt::fake
