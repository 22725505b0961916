/*
 * Opens web addresses outside the app and, when that fails, offers the address for copying in a
 * dialog. Every way in that opens an address first checks that it is http or https with a host,
 * then uses the installed opener or else the desktop's.
 */
#include "kit/external_url.h"

#include "kit/dialog.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace hvt {

namespace {

// Empty until setUrlOpener stores a function. Returning a reference lets the setter replace the
// value in place, and storing an empty function brings back QDesktopServices.
UrlOpener &opener()
{
    static UrlOpener value;
    return value;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

bool openExternalUrl(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    if (const UrlOpener &open = opener())
        return open(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener value)
{
    opener() = std::move(value);
}

// False has two meanings: the address was rejected and nothing is shown, or opening failed and the
// copy dialog is now up.
bool openUrlOrOfferCopy(QWidget *context, const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    if (openExternalUrl(url))
        return true;
    offerToCopyUrl(context, url);
    return false;
}

Pending<QVariant> offerToCopyUrl(QWidget *context, const QUrl &url)
{
    const auto &txt = l10n::texts();
    auto *box = new DialogBox(txt.khongMoDuocTrinhDuyet());
    box->addMessage(txt.chepDiaChiDeMo());
    // One line that scrolls: a long address cannot be wrapped at its words.
    // It reads left to right in every language and can be selected by hand.
    const QString address = url.toString(QUrl::FullyEncoded);
    auto *shown = new QLineEdit(address);
    shown->setObjectName(QStringLiteral("urlAddress"));
    shown->setReadOnly(true);
    shown->setLayoutDirection(Qt::LeftToRight);
    shown->setCursorPosition(0);
    box->addContent(shown);
    QPushButton *close = box->addAction(txt.dong(), false);
    QPushButton *copy = box->addAction(txt.saoChepDiaChi(), true);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    // The page may be gone by the time Copy is pressed, so it is tracked and the snack bar is
    // skipped then.
    QPointer<QWidget> where(context);
    QObject::connect(close, &QPushButton::clicked, box, [box] { popRoute(box); });
    QObject::connect(copy, &QPushButton::clicked, box, [box, where, address] {
        QGuiApplication::clipboard()->setText(address);
        popRoute(box);
        if (where)
            showSnackBar(where, l10n::texts().daSaoChepDiaChi());
    });
    return showDialog(context, box);
}

} // namespace hvt
