#include "location/location_pages.h"

#include "location/find_phone.h"
#include "location/location_card.h"

#include "build_config.h"
#include "net/tile_fetcher.h"
#include "pages/feature_pages.h"

namespace hvt {

void registerLocationPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.locationCard
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new LocationCard(store, device); };
    pages.findPhone = [](QWidget *context, FamilyStore &store, Device device) -> QCoro::Task<void> {
        auto flow = showFindPhone(context, store, std::move(device));
        co_await std::move(flow);
    };
    // Tile servers ask every client to name itself: the map, then the application.
    TileFetcher::instance().setUserAgent(
        QByteArrayLiteral("HalvrenTaviloMap (") + QByteArray(config::bundleId) + QByteArrayLiteral(")"));
}

} // namespace hvt
