#include "dashboard/dashboard.h"

#include "net/family_store.h"

namespace hvt {

Dashboard::Dashboard(FamilyStore &store, const Device &device, std::function<void()> onOpenRequests, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_onOpenRequests(std::move(onOpenRequests))
{
    setObjectName(QStringLiteral("dashboard"));
}

Dashboard::~Dashboard() = default;

void Dashboard::setDevice(const Device &device)
{
    m_device = device;
}

} // namespace hvt
