#pragma once

// The side bar's list of children and their devices. A family of thousands
// of devices costs the list an entry each, not widgets: it places its rows
// itself, at fixed heights (a shared family's header as tall as the line
// that names who shared it needs), and makes widgets only for the rows in view (and
// a screen's height around them), so the first drawing and a scroll cost the
// same for five devices or two thousand. A row in view stays the same widget
// while its device changes (focus and hover stay); rows that come, go or move
// wait while the pointer is over the list, but the row of a device gone from
// the family is dimmed and takes no click from the moment the list learns it.
// The selected device's row is scrolled into view when it is selected, and
// stays in view while the list's height changes.

#include "home/home_model.h"
#include "kit/label.h"

#include <QAbstractScrollArea>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace hvt {

class HoldStill;
class IconButton;
class SideTile;

class SideChildList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Hooks {
        // Fills a device's row from the store as it is now.
        std::function<void(SideTile *tile, const QString &deviceId)> drawTile;
        std::function<void(const QString &deviceId)> select;
        std::function<void(const QString &childName)> renameChild;
    };

    explicit SideChildList(Hooks hooks, QWidget *parent = nullptr);

    // The children to list; `renameable`: the names whose own-family entry
    // offers renaming.
    void setChildren(const QList<HomeChild> &children, const QSet<QString> &renameable);
    const QList<HomeChild> &children() const { return m_children; }
    // Every row in view drawn again from the store.
    void redrawTiles();
    void redrawTile(const QString &deviceId);
    // The selected device: its row is brought into view when it changes.
    void setCurrent(const std::optional<QString> &deviceId);

    // The widgets of the rows in view; none for a row out of view.
    SideTile *tile(const QString &deviceId) const { return m_tiles.value(deviceId); }
    IconButton *renameButton(const QString &childName) const;
    // The whole list's height, as laid out.
    int contentHeight() const { return m_height; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        int child; // index into m_children
        int device; // index into its deviceIds; -1: the child's header
        int y;
        int height;
    };
    void apply(const QList<HomeChild> &children, const QSet<QString> &renameable);
    void markGone(SideTile *tile, const QString &deviceId, bool gone);
    void placeRows();
    void showRowsInView();
    QWidget *makeHeader(int child);
    SideTile *makeTile(const QString &deviceId);
    QRect rowRect(const Row &row) const;
    int headerHeight(const HomeChild &child) const;
    QString headerKey(int child) const;
    // The current device's row, or none.
    const Row *currentRow() const;
    bool currentInView(int viewHeight) const;
    // Scrolls as little as brings the current row into view.
    void reveal();

    Hooks m_hooks;
    HoldStill *m_hold;
    QList<HomeChild> m_children; // as shown
    QSet<QString> m_renameable;
    // The latest children asked for, shown or waiting for the pointer to leave.
    QList<HomeChild> m_wanted;
    QSet<QString> m_wantedRenameable;
    // Devices shown that the children asked for no longer hold.
    QSet<QString> m_gone;
    QList<Row> m_rows;
    int m_height = 0;
    int m_headerHeight = 0;
    int m_tileHeight = 0;
    // Measures a shared family's wrapped line; made when first needed.
    mutable std::unique_ptr<Label> m_sharedProbe;
    QHash<QString, SideTile *> m_tiles; // by device id
    QHash<QString, QWidget *> m_headers; // by headerKey
    std::optional<QString> m_current;
    // The current row still to be brought into view: it was selected while
    // its row waited for the pointer to leave.
    bool m_revealPending = false;
    int m_viewHeight = 0; // the viewport's height the rows were last shown for
};

} // namespace hvt
