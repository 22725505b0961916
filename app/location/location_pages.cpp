/*
 * Implements the dashboard's location interface by passing each request on to the card and
 * find-phone code; it holds no state, as store and device come with each call.
 */
#include "location/location_pages.h"

#include "location/find_phone.h"
#include "location/location_card.h"

#include "build_config.h"
#include "net/tile_fetcher.h"

namespace hvt {

namespace {

class LocationScreens final : public LocationPages {
public:
    QWidget *card(FamilyStore &store, const Device &device) const override { return new LocationCard(store, device); }
    // Takes the device by value, so the coroutine keeps its own copy while the flow is awaited.
    QCoro::Task<void> findPhone(QWidget *context, FamilyStore &store, Device device) const override
    {
        auto flow = showFindPhone(context, store, std::move(device));
        co_await std::move(flow);
    }
};

} // namespace

std::unique_ptr<LocationPages> makeLocationPages()
{
    return std::make_unique<LocationScreens>();
}

void setUpLocation()
{
    // Tile servers ask every client to name itself: the map, then the application.
    TileFetcher::instance().setUserAgent(
        QByteArrayLiteral("HalvrenTaviloMap (") + QByteArray(config::bundleId) + QByteArrayLiteral(")"));
}

} // namespace hvt
