#include "media/call_tiles.h"

#include "kit/theme.h"
#include "media/call_icons.h"
#include "media/video_frames.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt {

namespace {

// The frame's centre part with the area's proportions, filling the area;
// mirrored for the parent's own camera that faces them.
void paintFilled(QPainter &p, const QRectF &area, const QImage &frame, bool mirrored)
{
    const qreal scale = std::max(area.width() / frame.width(), area.height() / frame.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    const QRectF source(
        (frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(), shown.height());
    p.save();
    if (mirrored) {
        p.translate(area.left() + area.right(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(area, frame, source);
    p.restore();
}

// Repaints `view` with every new frame of `frames`, and no longer with the
// frames it followed before.
void follow(QWidget *view, QPointer<media::VideoFrames> &followed, QMetaObject::Connection &connection,
    media::VideoFrames *frames)
{
    if (frames == followed)
        return;
    QObject::disconnect(connection);
    followed = frames;
    if (frames)
        connection = QObject::connect(frames, &media::VideoFrames::frameReady, view, qOverload<>(&QWidget::update));
    view->update();
}

} // namespace

QString avatarInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A whole character, even one outside the basic plane.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

// ------------------------------------------------------------------ VideoFill

VideoFill::VideoFill(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoFill::setSource(media::VideoFrames *frames)
{
    follow(this, m_source, m_frames, frames);
}

void VideoFill::setMirrored(bool mirrored)
{
    if (m_mirrored != mirrored) {
        m_mirrored = mirrored;
        update();
    }
}

void VideoFill::setRadius(int radius)
{
    m_radius = radius;
    setAttribute(Qt::WA_OpaquePaintEvent, radius == 0);
    update();
}

void VideoFill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.setClipPath(clip);
    }
    p.fillRect(rect(), QColor(24, 24, 24));
    if (m_source && !m_source->frame().isNull())
        paintFilled(p, QRectF(rect()), m_source->frame(), m_mirrored);
}

// ------------------------------------------------------------------ CallAvatar

CallAvatar::CallAvatar(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setFixedSize(2 * radius, 2 * radius);
}

void CallAvatar::setName(const QString &name)
{
    m_initial = avatarInitial(name);
    update();
}

void CallAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.scheme.primary);
    p.drawEllipse(rect());
    QFont f = font();
    f.setPixelSize(int(m_radius * 0.9));
    f.setBold(true);
    p.setFont(f);
    p.setPen(theme.scheme.onPrimary);
    p.drawText(rect(), Qt::AlignCenter, m_initial);
}

// ------------------------------------------------------------------ CallTile

CallTile::CallTile(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CallTile::show(const QString &name, bool mic, media::VideoFrames *video, bool mirrored)
{
    follow(this, m_video, m_frames, video);
    m_name = name;
    m_mic = mic;
    m_mirrored = mirrored;
    setAccessibleName(name);
    update();
}

void CallTile::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 12, 12);
    p.save();
    p.setClipPath(shape);
    p.fillRect(rect(), QColor(0x26, 0x2A, 0x2E));
    const QImage frame = m_video ? m_video->frame() : QImage();
    if (!frame.isNull()) {
        paintFilled(p, QRectF(rect()), frame, m_mirrored);
    } else {
        const qreal d = std::min<qreal>(std::min(width(), height()) * 0.42, 96);
        const QRectF circle((width() - d) / 2, (height() - d) / 2 - 8, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(Hvt::tealAccent));
        p.drawEllipse(circle);
        QFont f = t.titleLarge.withWeight(700).font();
        f.setPixelSize(std::max(12, int(d * 0.42)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, avatarInitial(m_name));
    }
    // The bottom edge: microphone off, then the name.
    const int h = 28;
    QRect band(0, height() - h, width(), h);
    p.fillRect(band, QColor(0, 0, 0, 110));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 10;
    if (!m_mic) {
        const QRectF icon(rtl ? width() - x - 18 : x, band.top() + 5, 18, 18);
        paintIcon(p, glyph(CallIcon::micOff), icon, QColor(0xFF, 0x8A, 0x80));
        x += 24;
    }
    p.setPen(Qt::white);
    p.setFont(t.labelLarge.font());
    const QRect textRect = rtl ? QRect(10, band.top(), width() - x - 10, h) : QRect(x, band.top(), width() - x - 10, h);
    const QString shown = p.fontMetrics().elidedText(m_name, Qt::ElideRight, textRect.width());
    // Leading: the painter mirrors it in right-to-left text.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    p.restore();
    // An edge of its own: a picture as dark as the page still reads as a tile.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace hvt
