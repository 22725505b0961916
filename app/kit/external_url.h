#pragma once

// The one place that opens outside addresses in the user's browser.

#include <QUrl>

#include <functional>

namespace hvt {

// Opens an http or https address in the external browser; any other scheme is
// refused (false), as is a failure of the browser.
bool openExternalUrl(const QUrl &url);

// Tests play the browser: the opener sees every address that would be opened.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener); // empty: the system's browser

} // namespace hvt
