#include "call/call_widgets.h"

#include "kit/theme.h"
#include "media/video_frames.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt::call {

QString avatarInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A whole character, even one outside the basic plane.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

QString childDisplayName(const QString &childName, const QString &deviceName)
{
    return childName.trimmed().isEmpty() ? deviceName : childName;
}

CallVideoFill::CallVideoFill(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CallVideoFill::setSource(media::VideoFrames *frames)
{
    if (frames == m_source)
        return;
    disconnect(m_frames);
    m_source = frames;
    if (frames)
        m_frames = connect(frames, &media::VideoFrames::frameReady, this, qOverload<>(&QWidget::update));
    update();
}

void CallVideoFill::setMirrored(bool mirrored)
{
    if (m_mirrored != mirrored) {
        m_mirrored = mirrored;
        update();
    }
}

void CallVideoFill::setRadius(int radius)
{
    m_radius = radius;
    setAttribute(Qt::WA_OpaquePaintEvent, radius == 0);
    update();
}

void CallVideoFill::paintEvent(QPaintEvent *)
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
    if (!m_source || m_source->frame().isNull())
        return;
    const QImage &frame = m_source->frame();
    // Cropped to fill: the frame's centre part with the area's proportions.
    const QSizeF area = size();
    const qreal scale = std::max(area.width() / frame.width(), area.height() / frame.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    const QRectF source((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(),
        shown.height());
    if (m_mirrored) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(QRectF(QPointF(0, 0), area), frame, source);
}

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

} // namespace hvt::call
