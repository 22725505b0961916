#pragma once

// Small views the group screens share: the brand round icon, the unread
// badge, the letter avatar and the groups' own glyphs.

#include "kit/icons.h"

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace hvt {

struct Theme;

enum class GroupIcon { groupAdd, send, videocam, call, callEnd, mic, micOff, videocamOff, flip, speaker, devices, child };
Glyph glyph(GroupIcon icon);

// The brand teal, lighter on dark surfaces.
QColor groupBrand(const Theme &t);

// A circle in a fixed colour holding a glyph.
class RoundIcon : public QWidget {
    Q_OBJECT
public:
    RoundIcon(Glyph icon, int diameter, QColor fill, QColor ink, QWidget *parent = nullptr);
    QSize sizeHint() const override { return { m_diameter, m_diameter }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    int m_diameter;
    QColor m_fill;
    QColor m_ink;
};

// The count of unread messages in a pill.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text() const;
    int m_count;
};

// A round call button with its caption beneath. Normal: translucent white
// with a white icon; off: white with a dark icon; red, green: filled.
class GroupRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { normal, off, red, green, brand };
    explicit GroupRoundButton(int diameter, QWidget *parent = nullptr);
    void setLook(Look look, Glyph icon, const QString &caption);
    Look look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    Glyph m_icon;
    Look m_look = Look::normal;
};

// Removes and deletes every item of the layout (widgets on a later turn).
void clearGroupLayout(QVBoxLayout *layout);

} // namespace hvt
