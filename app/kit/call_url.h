#pragma once

// Call addresses (FaceTime video and audio, phone) handed to the computer's
// own applications. Only these three schemes pass. A computer without an
// application for the scheme opens nothing: on Linux the desktop's scheme
// handler table is asked first (xdg-mime), so no browser or error page opens
// in its place; elsewhere the system's answer decides.

#include "kit/pending.h"

#include <QUrl>

#include <functional>

class QObject;

namespace hvt {

// "facetime:" and so on with the target as the path; an empty URL for any other scheme.
QUrl callUrl(const QString &scheme, const QString &target);

// Opens the address when an application handles its scheme; false when none
// does, when the scheme is not a call scheme, or when opening failed.
Pending<bool> openCallUrl(QObject *context, const QUrl &url);

// Tests play the computer: the opener answers for every call address.
using CallOpener = std::function<bool(const QUrl &)>;
void setCallOpener(CallOpener opener); // empty: the system

} // namespace hvt
