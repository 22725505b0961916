#pragma once

// A 112×112 ring around a centred child: the share of today's time that is
// left, white, turning amber below 15%. No fraction draws a full ring.

#include <QColor>
#include <QWidget>

#include <optional>

namespace hvt {

class TimeRing : public QWidget {
    Q_OBJECT
public:
    explicit TimeRing(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setFraction(std::optional<qreal> fraction);
    std::optional<qreal> fraction() const { return m_fraction; }
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    void setTrackColor(const QColor &color);
    void setArcColor(const QColor &color);
    void setLowColor(const QColor &color);

    // What the ring draws now: the arc's colour and its clamped share (0..1).
    QColor currentArcColor() const;
    qreal drawnShare() const;

    static constexpr int boxSize = 112;
    QSize sizeHint() const override { return { boxSize, boxSize }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChild();

    std::optional<qreal> m_fraction;
    QWidget *m_child = nullptr;
    QColor m_track = QColor::fromRgba(0x33FFFFFF);
    QColor m_arc = Qt::white;
    QColor m_low = QColor::fromRgba(0xFFE3A93C);
};

} // namespace hvt
