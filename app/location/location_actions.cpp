/*
 * Turns a position into actions: a page push, a share, a clipboard copy or a browser address.
 * Sharing tries one process-wide sheet callback first and falls back to the clipboard helper that
 * also copies the bare link. The two buttons take callbacks in place of values, so a press works
 * with the device and position of that moment.
 */
#include "location/location_actions.h"

#include "location/location_format.h"
#include "location/location_icons.h"
#include "location/location_screen.h"
#include "location/location_texts.h"

#include "kit/buttons.h"
#include "kit/external_url.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"

#include "clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>

namespace hvt {

namespace {

ShareSheet &shareSheet()
{
    // Built on the first call, so setting a sheet early does not depend on the order in which
    // other static objects are made.
    static ShareSheet sheet;
    return sheet;
}

void copyText(QWidget *context, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    hideSnackBar(context);
    showSnackBar(context, lk(QStringLiteral("copied")));
}

} // namespace

void setShareSheet(ShareSheet sheet)
{
    shareSheet() = std::move(sheet);
}

void openLocation(QWidget *context, FamilyStore &store, const Device &device)
{
    if (Navigator *navigator = Navigator::of(context))
        navigator->pushPage(new LocationScreen(store, device));
}

void shareLocation(QWidget *context, const Device &device, const DeviceLocation &location)
{
    const QString child = childOf(device);
    const QString text = locationShareText(child, location, Clock::system().now());
    const QString subject = lk(QStringLiteral("titleOf"), { { QStringLiteral("child"), child } });
    // The sheet is outside code and may let the context widget be destroyed before it returns; the
    // guard is then null and the fallback is skipped.
    QPointer<QWidget> guard(context);
    bool shared = false;
    try {
        // An empty std::function throws when called, hence the test first. No sheet, a false
        // result and an exception lead to the same clipboard copy.
        shared = shareSheet() && shareSheet()(text, subject);
    } catch (...) {
        shared = false;
    }
    if (!shared && guard)
        copyText(guard, text);
}

void copyLocationLink(QWidget *context, const DeviceLocation &location)
{
    copyText(context, locationLink(location).toString(QUrl::FullyEncoded));
}

void openDirections(const DeviceLocation &location, const std::optional<LatLon> &me)
{
    openExternalUrl(directionsUrl(location, me));
}

QList<QPushButton *> shareLocationButtons(QWidget *context, std::function<Device()> device,
    std::function<std::optional<DeviceLocation>()> location)
{
    QPointer<QWidget> guard(context);
    QPushButton *share = makeButton(ButtonKind::outlined, lk(QStringLiteral("share")));
    share->setObjectName(QStringLiteral("shareLocation"));
    setButtonIcon(share, LocationIcon::share);
    // The position is fetched once and held, so the test and the use see the same value.
    QObject::connect(share, &QPushButton::clicked, share, [guard, device, location] {
        if (const auto at = location(); at && guard)
            shareLocation(guard, device(), *at);
    });
    QPushButton *copy = makeButton(ButtonKind::outlined, lk(QStringLiteral("copyLink")));
    copy->setObjectName(QStringLiteral("copyLocationLink"));
    setButtonIcon(copy, LocationIcon::link);
    QObject::connect(copy, &QPushButton::clicked, copy, [guard, location] {
        if (const auto at = location(); at && guard)
            copyLocationLink(guard, *at);
    });
    return { share, copy };
}

} // namespace hvt
