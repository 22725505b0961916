#pragma once

// The home screen's drop-down lists (the menu and the child picker): a popup
// under its button with rows that carry a text value, headers that cannot be
// chosen and dividers. The rows are buttons (one accessible node each); the
// arrow keys move between them, Enter or Space chooses, Escape closes.
// Choosing closes the list, then reports the row's value.

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace hvt {

class Tappable;

class PopupList : public QWidget {
    Q_OBJECT
public:
    explicit PopupList(QWidget *parent = nullptr);

    // A row whose face is `content`; the list owns it.
    Tappable *addRow(const QString &value, QWidget *content);
    // A row whose face `content` makes only once the row comes into view, so
    // that a long list builds what is seen. Every such row of a list is as tall
    // as the first one's face; `name` is its accessible name until then.
    Tappable *addLazyRow(const QString &value, const QString &name, std::function<QWidget *()> content);
    // The lazy rows whose face is made.
    int madeRows() const;
    // Gives the row with this value a new face; false when there is none.
    bool replaceRow(const QString &value, const std::function<QWidget *()> &content);
    void addHeader(QWidget *content);
    void addDivider();

    // Shows the list just under `anchor`, its end edges aligned when `alignEnd`
    // (start edges otherwise), kept on the anchor's screen.
    void popUnder(QWidget *anchor, bool alignEnd);

    // The values of the rows, in order, and "divider" for each divider.
    QStringList entries() const { return m_entries; }
    // Chooses a row as a tap does; false when no row has the value.
    bool choose(const QString &value);

Q_SIGNALS:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct LazyRow {
        QString value;
        QPointer<Tappable> row;
        std::function<QWidget *()> content; // empty once made
    };
    Tappable *makeRow(const QString &value);
    void makeRowsInView();

    QScrollArea *m_scroll;
    QList<LazyRow> m_lazy;
    int m_lazyHeight = 0;
    QVBoxLayout *m_rows;
    QWidget *m_column;
    QStringList m_entries;
    QList<QPair<QString, QPointer<Tappable>>> m_tappables;
};

} // namespace hvt
