#pragma once

// The few icons of the lock, PIN and update views that the shared set lacks,
// drawn as strokes on a 24×24 grid and tinted at paint time.

#include "kit/icons.h"

#include <QIcon>
#include <QWidget>

namespace hvt {

enum class LockIcon { pin, fingerprint, face, devices, update };

void paintLockIcon(QPainter &painter, LockIcon icon, const QRectF &rect, const QColor &color);
QIcon makeLockIcon(LockIcon icon, const QColor &color, int size = 24);

class LockIconView : public QWidget {
    Q_OBJECT
public:
    LockIconView(LockIcon icon, int size, ThemeColor color, QWidget *parent = nullptr);
    void setIcon(LockIcon icon);
    LockIcon icon() const { return m_icon; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LockIcon m_icon;
    int m_size;
    ThemeColor m_color;
};

} // namespace hvt
