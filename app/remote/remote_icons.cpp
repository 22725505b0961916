#include "remote/remote_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt::remote {

namespace {

void rcMonitor(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
    p.drawLine(QPointF(12, 16), QPointF(12, 20));
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
}

void rcHd(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    p.drawLine(QPointF(7, 9), QPointF(7, 15));
    p.drawLine(QPointF(10, 9), QPointF(10, 15));
    p.drawLine(QPointF(7, 12), QPointF(10, 12));
    QPainterPath d;
    d.moveTo(13, 9);
    d.lineTo(15, 9);
    d.quadTo(18, 9, 18, 12);
    d.quadTo(18, 15, 15, 15);
    d.lineTo(13, 15);
    d.closeSubpath();
    p.drawPath(d);
}

void rcCorners(QPainter &p, bool inward)
{
    const double a = inward ? 9 : 4;
    const double b = inward ? 4 : 9;
    // Each corner: two short strokes meeting at the corner (out) or near the centre (in).
    p.drawPolyline(QPolygonF({ QPointF(4, b), QPointF(a, a), QPointF(b, 4) }));
    if (!inward) {
        p.drawPolyline(QPolygonF({ QPointF(4, 9), QPointF(4, 4), QPointF(9, 4) }));
        p.drawPolyline(QPolygonF({ QPointF(15, 4), QPointF(20, 4), QPointF(20, 9) }));
        p.drawPolyline(QPolygonF({ QPointF(20, 15), QPointF(20, 20), QPointF(15, 20) }));
        p.drawPolyline(QPolygonF({ QPointF(9, 20), QPointF(4, 20), QPointF(4, 15) }));
    } else {
        p.drawPolyline(QPolygonF({ QPointF(4, 9), QPointF(9, 9), QPointF(9, 4) }));
        p.drawPolyline(QPolygonF({ QPointF(15, 4), QPointF(15, 9), QPointF(20, 9) }));
        p.drawPolyline(QPolygonF({ QPointF(20, 15), QPointF(15, 15), QPointF(15, 20) }));
        p.drawPolyline(QPolygonF({ QPointF(9, 20), QPointF(9, 15), QPointF(4, 15) }));
    }
}

void rcFullscreen(QPainter &p)
{
    p.drawPolyline(QPolygonF({ QPointF(4, 9), QPointF(4, 4), QPointF(9, 4) }));
    p.drawPolyline(QPolygonF({ QPointF(15, 4), QPointF(20, 4), QPointF(20, 9) }));
    p.drawPolyline(QPolygonF({ QPointF(20, 15), QPointF(20, 20), QPointF(15, 20) }));
    p.drawPolyline(QPolygonF({ QPointF(9, 20), QPointF(4, 20), QPointF(4, 15) }));
}

void rcFullscreenExit(QPainter &p)
{
    rcCorners(p, true);
}

void rcKeyboardBase(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 6, 18, 11), 1.5, 1.5);
    for (double x : { 7.0, 10.5, 14.0, 17.0 })
        p.drawPoint(QPointF(x, 9.5));
    p.drawLine(QPointF(8, 13.5), QPointF(16, 13.5));
}

void rcKeyboard(QPainter &p)
{
    rcKeyboardBase(p);
}

void rcKeyboardHide(QPainter &p)
{
    rcKeyboardBase(p);
    p.drawPolyline(QPolygonF({ QPointF(9, 19.5), QPointF(12, 22), QPointF(15, 19.5) }));
}

void rcStop(QPainter &p)
{
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
}

void rcArrowUp(QPainter &p, bool up)
{
    const double tip = up ? 4 : 16;
    const double tail = up ? 16 : 4;
    p.drawLine(QPointF(12, tip), QPointF(12, tail));
    const double wing = up ? tip + 5 : tip - 5;
    p.drawPolyline(QPolygonF({ QPointF(7, wing), QPointF(12, tip), QPointF(17, wing) }));
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
}

void rcUpload(QPainter &p)
{
    rcArrowUp(p, true);
}

void rcDownload(QPainter &p)
{
    rcArrowUp(p, false);
}

void rcPaste(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 5, 14, 16), 1.5, 1.5);
    p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
    p.drawLine(QPointF(9, 12), QPointF(15, 12));
    p.drawLine(QPointF(9, 16), QPointF(13, 16));
}

void rcRestart(QPainter &p)
{
    p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 300 * 16);
    p.drawPolyline(QPolygonF({ QPointF(10, 3), QPointF(13, 5.2), QPointF(10, 7.5) }));
}

void rcHistory(QPainter &p)
{
    p.drawArc(QRectF(4, 4, 16, 16), -200 * 16, 330 * 16);
    p.drawPolyline(QPolygonF({ QPointF(12, 8), QPointF(12, 12), QPointF(15, 14) }));
    p.drawPolyline(QPolygonF({ QPointF(2.5, 9), QPointF(4.2, 12.5), QPointF(7, 10) }));
}

void rcMagnifier(QPainter &p)
{
    p.drawEllipse(QRectF(4, 4, 12, 12));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

void rcZoomIn(QPainter &p)
{
    rcMagnifier(p);
    p.drawLine(QPointF(10, 7), QPointF(10, 13));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
}

void rcZoomOut(QPainter &p)
{
    rcMagnifier(p);
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
}

void rcFit(QPainter &p)
{
    rcFullscreen(p);
    p.drawRect(QRectF(8, 8, 8, 8));
}

void rcEnter(QPainter &p)
{
    p.drawPolyline(QPolygonF({ QPointF(19, 5), QPointF(19, 14), QPointF(5, 14) }));
    p.drawPolyline(QPolygonF({ QPointF(9, 10), QPointF(5, 14), QPointF(9, 18) }));
}

void rcBackspace(QPainter &p)
{
    p.drawPolygon(QPolygonF({ QPointF(8, 5), QPointF(21, 5), QPointF(21, 19), QPointF(8, 19), QPointF(2, 12) }));
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
}

void rcWindowKey(QPainter &p)
{
    p.drawRect(QRectF(4, 4, 7, 7));
    p.drawRect(QRectF(13, 4, 7, 7));
    p.drawRect(QRectF(4, 13, 7, 7));
    p.drawRect(QRectF(13, 13, 7, 7));
}

void rcWake(QPainter &p)
{
    p.drawEllipse(QRectF(8, 8, 8, 8));
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(45 * i);
        p.drawLine(QPointF(0, -7), QPointF(0, -9.5));
        p.restore();
    }
}

void rcLockOpen(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7);
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    p.drawPath(shackle);
}

void rcCircle(QPainter &p)
{
    p.drawEllipse(QRectF(5, 5, 14, 14));
}

void rcSquare(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 5, 14, 14), 1.5, 1.5);
}

void rcBell(QPainter &p)
{
    QPainterPath bell;
    bell.moveTo(5, 17);
    bell.lineTo(19, 17);
    bell.lineTo(17.5, 15);
    bell.lineTo(17.5, 10.5);
    bell.quadTo(17.5, 5, 12, 5);
    bell.quadTo(6.5, 5, 6.5, 10.5);
    bell.lineTo(6.5, 15);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
}

void rcScreenShare(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 5, 18, 12), 1.5, 1.5);
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
    p.drawLine(QPointF(12, 14), QPointF(12, 8.5));
    p.drawPolyline(QPolygonF({ QPointF(9.5, 11), QPointF(12, 8.5), QPointF(14.5, 11) }));
}

void rcSpeaker(QPainter &p)
{
    p.drawPolygon(QPolygonF({ QPointF(4, 9), QPointF(8, 9), QPointF(13, 5), QPointF(13, 19), QPointF(8, 15), QPointF(4, 15) }));
    p.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(11, 5, 10, 14), -60 * 16, 120 * 16);
}

void rcCamera(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 7, 13, 10), 1.5, 1.5);
    p.drawPolygon(QPolygonF({ QPointF(16, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(16, 13.5) }));
}

void rcFolderOpen(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3, 18);
    path.lineTo(3, 6);
    path.lineTo(9, 6);
    path.lineTo(11, 8);
    path.lineTo(19, 8);
    path.lineTo(19, 11);
    p.drawPath(path);
    p.drawPolygon(QPolygonF({ QPointF(3, 18), QPointF(6, 11), QPointF(22, 11), QPointF(19, 18) }));
}

void rcRefresh(QPainter &p)
{
    p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
    p.drawPolyline(QPolygonF({ QPointF(19, 4.5), QPointF(19, 9), QPointF(14.5, 9) }));
}

void rcSas(QPainter &p)
{
    rcKeyboardBase(p);
}

} // namespace

Glyph glyph(RemoteIcon icon)
{
    switch (icon) {
    case RemoteIcon::monitor: return Glyph(rcMonitor);
    case RemoteIcon::hd: return Glyph(rcHd);
    case RemoteIcon::fullscreen: return Glyph(rcFullscreen);
    case RemoteIcon::fullscreenExit: return Glyph(rcFullscreenExit);
    case RemoteIcon::keyboard: return Glyph(rcKeyboard);
    case RemoteIcon::keyboardHide: return Glyph(rcKeyboardHide);
    case RemoteIcon::stop: return Glyph(rcStop);
    case RemoteIcon::upload: return Glyph(rcUpload);
    case RemoteIcon::download: return Glyph(rcDownload);
    case RemoteIcon::paste: return Glyph(rcPaste);
    case RemoteIcon::restart: return Glyph(rcRestart);
    case RemoteIcon::history: return Glyph(rcHistory);
    case RemoteIcon::zoomIn: return Glyph(rcZoomIn);
    case RemoteIcon::zoomOut: return Glyph(rcZoomOut);
    case RemoteIcon::fit: return Glyph(rcFit);
    case RemoteIcon::enter: {
        Glyph g(rcEnter);
        g.directional = true;
        return g;
    }
    case RemoteIcon::backspace: {
        Glyph g(rcBackspace);
        g.directional = true;
        return g;
    }
    case RemoteIcon::windowKey: return Glyph(rcWindowKey);
    case RemoteIcon::wake: return Glyph(rcWake);
    case RemoteIcon::lockOpen: return Glyph(rcLockOpen);
    case RemoteIcon::circle: return Glyph(rcCircle);
    case RemoteIcon::square: return Glyph(rcSquare);
    case RemoteIcon::bell: return Glyph(rcBell);
    case RemoteIcon::screenShare: return Glyph(rcScreenShare);
    case RemoteIcon::speaker: return Glyph(rcSpeaker);
    case RemoteIcon::camera: return Glyph(rcCamera);
    case RemoteIcon::folderOpen: return Glyph(rcFolderOpen);
    case RemoteIcon::refresh: return Glyph(rcRefresh);
    case RemoteIcon::sas: return Glyph(rcSas);
    }
    return Glyph(rcMonitor);
}

} // namespace hvt::remote
