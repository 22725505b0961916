#pragma once

// The side bar of the wide home layout: the brand row, one row per tab of the
// selected device, the children with their devices (SideChildList: rows made
// only where they are in view), "Add device" and the version footer. It is
// drawn again from the store on a change of the family, updating its rows in
// place; the list keeps its scroll position and focus. A change of one
// device's own updates that device's row alone.

#include "device.h"
#include "kit/tappable.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class IconButton;
class IconView;
class Label;
class SideChildList;
class Spinner;

// One row of the side bar: icon, label, a count badge and (device rows) a status dot.
class SideTile : public Tappable {
    Q_OBJECT
public:
    SideTile(Icon icon, bool compact, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setLabel(const QString &text);
    // The device's state line, as a tool tip and for screen readers.
    void setStatus(const QString &text);
    QString label() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setBadge(int count);
    int badge() const { return m_badge; }
    // A status dot in this colour; none hides it.
    void setDot(std::optional<QColor> color);
    std::optional<QColor> dot() const { return m_dot; }
    // A long press or a secondary click runs this; empty: nothing.
    void setOnSecondary(std::function<void()> action);
    bool hasSecondary() const { return bool(m_secondary); }
    // As a long press or a right click does.
    void runSecondary();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The side bar decides what is selected; a tap only reports itself.
    void nextCheckState() override { }

private:
    void restyle();

    bool m_compact;
    Icon m_iconShown;
    bool m_selected = false;
    int m_badge = 0;
    std::optional<QColor> m_dot;
    IconView *m_icon;
    Label *m_label;
    Label *m_badgeLabel;
    QWidget *m_dotView;
    std::function<void()> m_secondary;
    QTimer m_longPress;
    bool m_longPressed = false;
};

// The update button, the version and "Check for updates"; follows AppUpdates.
class VersionFooter : public QWidget {
    Q_OBJECT
public:
    explicit VersionFooter(QWidget *parent = nullptr);
    QPushButton *updateButton() const { return m_update; }
    QPushButton *checkButton() const { return m_check; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    QCoro::Task<void> install();

    QPushButton *m_update;
    Label *m_version;
    QPushButton *m_check;
};

class HomeSideBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int position)> chooseTab;
        std::function<void(const QString &deviceId)> select;
        std::function<void(const QString &childName)> renameChild;
        std::function<void(const QString &deviceId)> renameDevice;
        std::function<void()> addDevice; // empty: no "Add device" button
    };
    struct Tab {
        Icon icon;
        QString label;
        int badge = 0;
        bool operator==(const Tab &) const = default;
    };

    HomeSideBar(FamilyStore &store, Actions actions, QWidget *parent = nullptr);

    // Everything but the store's devices comes from the caller.
    void draw(const QList<Tab> &tabs, int position, const std::optional<QString> &selectedId, const Instant &now,
        bool canAdd);

    // The row of one device as the device is now; nothing when it has none.
    void drawDevice(const Device &device, const std::optional<QString> &selectedId, const Instant &now);

    // For tests.
    QList<SideTile *> tabTiles() const { return m_tabTiles; }
    SideTile *deviceTile(const QString &deviceId) const;
    IconButton *childRenameButton(const QString &childName) const;
    QStringList childNames() const;
    QPushButton *addButton() const { return m_add; }
    QAbstractScrollArea *list() const;
    VersionFooter *footer() const { return m_footer; }

private:
    void drawTabs(const QList<Tab> &tabs, int position);
    void drawChildren();
    void drawTile(SideTile *tile, const Device &device);

    FamilyStore &m_store;
    Actions m_actions;
    QVBoxLayout *m_tabRows;
    QList<SideTile *> m_tabTiles;
    Label *m_header;
    SideChildList *m_list;
    // What the rows are drawn for: a row that comes into view later is drawn alike.
    std::optional<QString> m_selectedId;
    Instant m_now;
    QPushButton *m_add;
    VersionFooter *m_footer;
};

} // namespace hvt
