#include "files/files_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt::files {

namespace {

void folderShape(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3, 7);
    path.lineTo(3, 5.5);
    path.quadTo(3, 4.5, 4, 4.5);
    path.lineTo(9, 4.5);
    path.lineTo(11, 6.5);
    path.lineTo(20, 6.5);
    path.quadTo(21, 6.5, 21, 7.5);
    path.lineTo(21, 18.5);
    path.quadTo(21, 19.5, 20, 19.5);
    path.lineTo(4, 19.5);
    path.quadTo(3, 19.5, 3, 18.5);
    path.closeSubpath();
    p.drawPath(path);
}

void paintFolder(QPainter &p)
{
    folderShape(p);
}

void paintFolderOpen(QPainter &p)
{
    folderShape(p);
    p.drawLine(QPointF(3, 10), QPointF(21, 10));
}

void paintFolderOff(QPainter &p)
{
    folderShape(p);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void paintSpecialFolder(QPainter &p)
{
    folderShape(p);
    // A star in the folder: a place the device names itself.
    QPainterPath star;
    star.moveTo(12, 9.5);
    star.lineTo(13.1, 12);
    star.lineTo(15.5, 12.3);
    star.lineTo(13.7, 13.9);
    star.lineTo(14.2, 16.5);
    star.lineTo(12, 15.2);
    star.lineTo(9.8, 16.5);
    star.lineTo(10.3, 13.9);
    star.lineTo(8.5, 12.3);
    star.lineTo(10.9, 12);
    star.closeSubpath();
    p.save();
    QPen pen = p.pen();
    pen.setWidthF(1.2);
    p.setPen(pen);
    p.drawPath(star);
    p.restore();
}

void paintDevices(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 5, 13, 9), 1.5, 1.5);
    p.drawLine(QPointF(6, 17.5), QPointF(12, 17.5));
    p.drawRoundedRect(QRectF(16, 8, 5.5, 11), 1.5, 1.5);
}

void paintLockedClock(QPainter &p)
{
    p.drawRoundedRect(QRectF(4, 10, 12, 10), 2, 2);
    p.drawArc(QRectF(6.5, 4, 7, 9), 0, 180 * 16);
    p.drawEllipse(QPointF(18, 7), 3.5, 3.5);
    p.drawLine(QPointF(18, 5.5), QPointF(18, 7));
    p.drawLine(QPointF(18, 7), QPointF(19.3, 7.8));
}

void paintNoConnection(QPainter &p)
{
    p.drawArc(QRectF(2, 6, 20, 16), 35 * 16, 110 * 16);
    p.drawArc(QRectF(6, 10, 12, 10), 35 * 16, 110 * 16);
    p.drawPoint(QPointF(12, 18));
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void paperShape(QPainter &p)
{
    QPainterPath path;
    path.moveTo(6, 3);
    path.lineTo(14, 3);
    path.lineTo(19, 8);
    path.lineTo(19, 21);
    path.lineTo(6, 21);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(14, 3), QPointF(14, 8));
    p.drawLine(QPointF(14, 8), QPointF(19, 8));
}

void paintFile(QPainter &p)
{
    paperShape(p);
}

void paintImage(QPainter &p)
{
    p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
    p.drawEllipse(QPointF(9, 9.5), 1.6, 1.6);
    QPainterPath hills;
    hills.moveTo(4, 17.5);
    hills.lineTo(9.5, 12.5);
    hills.lineTo(13, 15.5);
    hills.lineTo(15.5, 13);
    hills.lineTo(20, 17.5);
    p.drawPath(hills);
}

void paintVideo(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 6, 13, 12), 2, 2);
    QPainterPath lens;
    lens.moveTo(16, 10.5);
    lens.lineTo(21, 7.5);
    lens.lineTo(21, 16.5);
    lens.lineTo(16, 13.5);
    p.drawPath(lens);
}

void paintAudio(QPainter &p)
{
    p.drawEllipse(QPointF(7.5, 17), 2.5, 2.5);
    p.drawEllipse(QPointF(17, 15), 2.5, 2.5);
    p.drawLine(QPointF(10, 17), QPointF(10, 6));
    p.drawLine(QPointF(19.5, 15), QPointF(19.5, 4));
    p.drawLine(QPointF(10, 6), QPointF(19.5, 4));
}

void paperWithLines(QPainter &p, int lines)
{
    paperShape(p);
    for (int i = 0; i < lines; ++i)
        p.drawLine(QPointF(9, 12 + i * 3), QPointF(16, 12 + i * 3));
}

void paintPdf(QPainter &p)
{
    paperShape(p);
    p.save();
    QFont font = p.font();
    font.setPixelSize(6);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(6, 11, 13, 8), Qt::AlignCenter, QStringLiteral("PDF"));
    p.restore();
}

void paintDocument(QPainter &p)
{
    paperWithLines(p, 3);
}

void paintSpreadsheet(QPainter &p)
{
    p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 1.5, 1.5);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(3.5, 14.5), QPointF(20.5, 14.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 19.5));
}

void paintPresentation(QPainter &p)
{
    p.drawRect(QRectF(3.5, 4, 17, 11));
    p.drawLine(QPointF(12, 15), QPointF(12, 18));
    p.drawLine(QPointF(8, 21), QPointF(12, 18));
    p.drawLine(QPointF(16, 21), QPointF(12, 18));
}

void paintArchive(QPainter &p)
{
    p.drawRoundedRect(QRectF(4, 4, 16, 17), 1.5, 1.5);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(i % 2 ? 12 : 10, 5 + i * 2.5), QPointF(i % 2 ? 14 : 12, 5 + i * 2.5));
    p.drawRect(QRectF(10, 15, 4, 3));
}

void paintInstaller(QPainter &p)
{
    p.drawRoundedRect(QRectF(4, 9, 16, 11), 2, 2);
    p.drawLine(QPointF(12, 3), QPointF(12, 14));
    p.drawLine(QPointF(8.5, 10.5), QPointF(12, 14));
    p.drawLine(QPointF(15.5, 10.5), QPointF(12, 14));
}

void paintDownload(QPainter &p)
{
    p.drawLine(QPointF(12, 4), QPointF(12, 15));
    p.drawLine(QPointF(7, 10), QPointF(12, 15));
    p.drawLine(QPointF(17, 10), QPointF(12, 15));
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
}

void paintSaveLocation(QPainter &p)
{
    folderShape(p);
    p.drawLine(QPointF(12, 9.5), QPointF(12, 16.5));
    p.drawLine(QPointF(9, 13.5), QPointF(12, 16.5));
    p.drawLine(QPointF(15, 13.5), QPointF(12, 16.5));
}

void paintSort(QPainter &p)
{
    p.drawLine(QPointF(4, 7), QPointF(20, 7));
    p.drawLine(QPointF(4, 12), QPointF(15, 12));
    p.drawLine(QPointF(4, 17), QPointF(10, 17));
}

void paintUp(QPainter &p)
{
    p.drawLine(QPointF(12, 20), QPointF(12, 5));
    p.drawLine(QPointF(6, 11), QPointF(12, 5));
    p.drawLine(QPointF(18, 11), QPointF(12, 5));
}

} // namespace

Glyph glyph(FilesIcon icon)
{
    switch (icon) {
    case FilesIcon::folder: return Glyph(paintFolder);
    case FilesIcon::folderOpen: return Glyph(paintFolderOpen);
    case FilesIcon::folderOff: return Glyph(paintFolderOff);
    case FilesIcon::specialFolder: return Glyph(paintSpecialFolder);
    case FilesIcon::devices: return Glyph(paintDevices);
    case FilesIcon::lockedClock: return Glyph(paintLockedClock);
    case FilesIcon::noConnection: return Glyph(paintNoConnection);
    case FilesIcon::file: return Glyph(paintFile);
    case FilesIcon::image: return Glyph(paintImage);
    case FilesIcon::video: return Glyph(paintVideo);
    case FilesIcon::audio: return Glyph(paintAudio);
    case FilesIcon::pdf: return Glyph(paintPdf);
    case FilesIcon::document: return Glyph(paintDocument);
    case FilesIcon::spreadsheet: return Glyph(paintSpreadsheet);
    case FilesIcon::presentation: return Glyph(paintPresentation);
    case FilesIcon::archive: return Glyph(paintArchive);
    case FilesIcon::installer: return Glyph(paintInstaller);
    case FilesIcon::download: return Glyph(paintDownload);
    case FilesIcon::saveLocation: return Glyph(paintSaveLocation);
    case FilesIcon::sort: return Glyph(paintSort);
    case FilesIcon::up: return Glyph(paintUp);
    }
    return Glyph(paintFile);
}

FilesIcon iconOf(FileGroup group)
{
    switch (group) {
    case FileGroup::Image: return FilesIcon::image;
    case FileGroup::Video: return FilesIcon::video;
    case FileGroup::Audio: return FilesIcon::audio;
    case FileGroup::Pdf: return FilesIcon::pdf;
    case FileGroup::Document: return FilesIcon::document;
    case FileGroup::Spreadsheet: return FilesIcon::spreadsheet;
    case FileGroup::Presentation: return FilesIcon::presentation;
    case FileGroup::Archive: return FilesIcon::archive;
    case FileGroup::Installer: return FilesIcon::installer;
    case FileGroup::Other: return FilesIcon::file;
    }
    return FilesIcon::file;
}

} // namespace hvt::files
