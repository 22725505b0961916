#pragma once

// Pieces the filter screens share: a switch row with a title and a subtitle,
// a muted note with an icon, and a removable chip for an entry of a list.

#include "kit/icons.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace hvt {

class IconButton;
class IconView;
class Label;
class Switch;

// Title (semi-bold), subtitle (muted) and a switch at the end. `changed`
// runs only for the user's own toggles, never for setChecked.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(
        const QString &title, const QString &subtitle, std::function<void(bool)> changed, QWidget *parent = nullptr);

    Switch *toggle() const { return m_switch; }
    Label *title() const { return m_title; }
    Label *subtitle() const { return m_subtitle; }
    void setChecked(bool on);
    bool isChecked() const;
    // An icon before the texts.
    void setLeading(Glyph icon, ThemeColor color);

private:
    Switch *m_switch;
    Label *m_title;
    Label *m_subtitle;
    IconView *m_leading = nullptr;
};

// An icon and wrapped text in `color` (muted by default).
QWidget *noteRow(Glyph icon, const QString &text, ThemeColor color = {}, qreal textSize = 0);

// A rounded chip with the entry's text and a close button that removes it.
class RemovableChip : public QWidget {
    Q_OBJECT
public:
    RemovableChip(const QString &text, std::function<void()> onRemove, QWidget *parent = nullptr);

    QString text() const;
    IconButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_label;
    IconButton *m_remove;
};

// Lets a tappable row narrow below its one-line width so that its wrapped
// texts wrap (buttons otherwise keep their size hint as a minimum).
void shrinkable(QWidget *row);

// A tonal button that shows only an icon; the tool tip and accessible name say what it does.
QPushButton *tonalIconButton(Glyph icon, const QString &tooltip);

} // namespace hvt
