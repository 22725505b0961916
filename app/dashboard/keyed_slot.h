#pragma once

// A place in the dashboard that holds one widget made from values, and makes
// it again only when those values (their key) or the interface language change. Live status arrives many
// times a minute; rebuilding on every copy would drop focus and open popups
// and let the widget count grow. When a rebuild is needed, keyboard focus moves
// to the same control of the new widget.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace hvt {

class KeyedSlot : public QWidget {
    Q_OBJECT
public:
    explicit KeyedSlot(QWidget *parent = nullptr);

    // Holds build() unless the key equals the shown one; true when it rebuilt.
    bool setContent(const QString &key, const std::function<QWidget *()> &build);
    // Removes the content (the next setContent() builds).
    void clear();
    QWidget *content() const { return m_content; }
    const QString &key() const { return m_key; }

private:
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QString m_key;
    QString m_language; // the catalogue's, when the content was made
};

// Takes a widget out of the tree at once and deletes it on a later turn: it
// may be the sender whose handler led here.
void retireWidget(QWidget *widget);
// Lets a button-like surface (a Tappable) narrow below its one-line width so
// that its wrapped texts wrap: buttons keep their size hint as a minimum.
void letShrink(QWidget *widget);
// The position of the focused widget among the focusable widgets under
// `root`, or -1; and the reverse, giving focus to that position.
int focusIndexIn(const QWidget *root);
void focusIndexOf(QWidget *root, int index);

} // namespace hvt
