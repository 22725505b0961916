/*
 * Keeps the fixed size, stroke and colour source together with the start time from which each
 * frame is computed.
 */
#pragma once

// An indeterminate circular progress indicator. It animates only while shown.

#include "kit/icons.h"

#include <QTimer>
#include <QWidget>

namespace hvt {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 36, qreal stroke = 4, QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    int diameter() const { return m_size; }
    qreal stroke() const { return m_stroke; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    qreal m_stroke;
    // While empty, painting falls back to the theme's primary colour.
    ThemeColor m_color;
    QTimer m_timer;
    // Reset at each show event, so the motion starts over.
    qint64 m_startMs = 0;
};

} // namespace hvt
