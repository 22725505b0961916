#pragma once

// The geometry of the child's picture in the remote-control view: where a
// fitted picture lies, a pointer position as a fraction of the child's screen,
// the local zoom and pan, and the modifiers that go with a click.

#include "json_support.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace hvt::remote {

inline constexpr double MinZoom = 1.0;
inline constexpr double MaxZoom = 5.0;

// The rectangle a picture of size `video` fills when fitted whole and centred
// into `view`; the whole view while either size is empty.
QRectF videoRect(QSizeF view, QSizeF video);
// `point` as fractions of the picture (left and top edges inside, right and
// bottom outside); none outside the picture.
std::optional<QPointF> normalizePoint(QPointF point, QSizeF view, QSizeF video);
// The modifiers of a click: a Command-click on a Mac reaches a PC as a Ctrl-click.
TextSet clickMods(TextSet mods, bool childIsMac, bool parentIsMac);

struct ZoomPan {
    double zoom = 1;
    QPointF pan;
};
// Keeps the magnified picture over the whole view.
QPointF clampPan(QPointF pan, double zoom, QSizeF view);
// Zooms to `zoom` (held in 1..5) keeping the content under `focal` in place.
ZoomPan zoomAbout(const ZoomPan &now, double zoom, QPointF focal, QSizeF view);
// A view position with the local zoom undone, normalised to the child's screen.
std::optional<QPointF> viewToChild(QPointF position, const ZoomPan &zp, QSizeF view, QSizeF video);

// What the typing row sends for one change of its text.
struct TypeDiff {
    int backspaces = 0;
    QString typed; // at most 500 characters
};
TypeDiff typeDiff(const QString &before, const QString &after);

} // namespace hvt::remote
