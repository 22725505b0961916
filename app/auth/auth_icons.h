#pragma once

// The few icons of the sign-in, verification and deletion pages that the
// shared set lacks, drawn the same way (24×24 shapes tinted at paint time).

#include "kit/icons.h"

#include <QIcon>
#include <QWidget>

namespace hvt {

enum class AuthIcon { mail, unreadMail, visibility, visibilityOff, send, deleteForever, apple, logout };

void paintAuthIcon(QPainter &painter, AuthIcon icon, const QRectF &rect, const QColor &color);
QIcon makeAuthIcon(AuthIcon icon, const QColor &color, int size = 24);

// A fixed-size icon in a theme colour.
class AuthIconView : public QWidget {
    Q_OBJECT
public:
    AuthIconView(AuthIcon icon, int size, ThemeColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthIcon m_icon;
    int m_size;
    ThemeColor m_color;
};

} // namespace hvt
