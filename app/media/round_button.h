#pragma once

// The round buttons of the call, incoming-call and camera pages: a filled
// circle with an icon and a small caption beneath, on a dark page.

#include "kit/icons.h"

#include <QAbstractButton>

namespace hvt {

class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundButton(Glyph icon, const QString &caption, int diameter, QWidget *parent = nullptr);

    void setIconGlyph(Glyph icon);
    void setCaption(const QString &caption);
    // The circle's fill and the icon's ink.
    void setColors(const QColor &fill, const QColor &ink);
    // The fills of the buttons that end a call and answer one.
    static QColor endRed() { return QColor(0xE5, 0x39, 0x35); }
    static QColor answerGreen() { return QColor(0x2E, 0x9E, 0x5B); }
    // "Off" look: a white circle with a black icon.
    void setOff(bool off);
    // Up to this many lines of caption.
    void setCaptionLines(int lines)
    {
        m_lines = lines;
        updateGeometry();
    }
    const QString &caption() const { return m_caption; }
    int diameter() const { return m_diameter; }
    // The caption's font, and its text as drawn: a Chinese, Japanese or
    // Korean word kept whole on its line while it fits the button.
    QFont captionFont() const;
    QString captionAsDrawn() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    QString m_caption;
    int m_diameter;
    int m_lines = 1;
    QColor m_fill = QColor(255, 255, 255, 56);
    QColor m_ink = Qt::white;
    bool m_off = false;
};

} // namespace hvt
