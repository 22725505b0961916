#pragma once

// The round buttons of the call, incoming-call and camera pages: a filled
// circle with an icon and a small caption beneath, on a dark page; and the
// row that holds them over the page's picture.

#include "kit/icons.h"

#include <QAbstractButton>
#include <QPointer>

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
    // The lines of caption the button keeps room for, so that a row does not
    // jump when a caption turns from one line to two; a longer one takes more.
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
    // Where the caption is drawn; nothing outside it shows.
    QRect captionRect() const;
    // The least width that shows the caption without cutting or breaking a
    // word, and the circle with a little room on each side.
    int leastWidth() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString captionAt(int width) const;

    Glyph m_icon;
    QString m_caption;
    int m_diameter;
    int m_lines = 1;
    QColor m_fill = QColor(255, 255, 255, 56);
    QColor m_ink = Qt::white;
    bool m_off = false;
};

// A row of round buttons on a backdrop. Each button is at least as wide as
// its caption's longest word and as tall as its caption drawn at that width
// (a script's fallback font included); buttons that do not fit the width in
// one row go on in a second. The backdrop, a dark rounded panel behind the
// circles and captions, keeps white icons and captions readable over any
// picture under them: a bright video of the child as much as a black page.
class RoundButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit RoundButtonRow(int spacing, QWidget *parent = nullptr);

    // Takes the button in, after the ones there; the row places it.
    void addButton(RoundButton *button);
    // Removes every button (deleted later: one may be sending its click).
    void clear();
    QList<RoundButton *> buttons() const;
    // The backdrop's rectangle: around every button, inside the row.
    QRect backdropRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Each button's place at `width`, and the height they take.
    QList<QRect> place(int width, int *height = nullptr) const;
    void placeButtons();

    QList<QPointer<RoundButton>> m_buttons;
    int m_spacing;
};

} // namespace hvt
