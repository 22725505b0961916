#pragma once

// The one place that opens outside addresses in the user's browser.

#include "kit/pending.h"

#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace hvt {

// Opens an http or https address in the external browser; any other scheme is
// refused (false), as is a failure of the browser.
bool openExternalUrl(const QUrl &url);

// Tests play the browser: the opener sees every address that would be opened.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener); // empty: the system's browser

// Opens a web address; when no browser opens, a dialog over `context` says so
// and offers to copy the address. True only when a browser opened; an address
// that is not a web address is refused without a word.
bool openUrlOrOfferCopy(QWidget *context, const QUrl &url);

// The dialog alone: the browser could not be opened, the address, and "Copy
// address" (to the clipboard, then a snack bar says so). Ends when it closes.
Pending<QVariant> offerToCopyUrl(QWidget *context, const QUrl &url);

} // namespace hvt
