#pragma once

// Small pieces the device cards share: the glyphs the icon set lacks and a
// text button in the error colour.

#include "json_support.h"
#include "kit/icons.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace hvt {

// Material shapes (Apache 2.0) that only the device cards draw.
enum class CardGlyph { apps, update, error };

class GlyphView : public QWidget {
    Q_OBJECT
public:
    GlyphView(CardGlyph glyph, int size, ThemeColor color, QWidget *parent = nullptr);

    void setGlyph(CardGlyph glyph);
    CardGlyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardGlyph m_glyph;
    int m_size;
    ThemeColor m_color;
};

// A text button whose label takes the theme's error colour (a destructive choice).
QPushButton *makeErrorTextButton(const QString &text, QWidget *parent = nullptr);

} // namespace hvt
