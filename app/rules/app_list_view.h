#pragma once

// The rows of the app filter: one model row per app, drawn by a delegate
// (icon, name, rule line, the timer button and the Block/Allow chip), so a
// device with thousands of installed apps costs one list view, not a widget
// per row. The view is as tall as its rows and scrolls with the page around it.

#include "rules/app_list.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

namespace hvt {

class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AppIdRole = Qt::UserRole + 1, BlockedRole, RuledRole, GameRole, SummaryRole };

    explicit AppListModel(QObject *parent = nullptr);

    // The rows to show (they must outlive the next call) and the rules they are
    // drawn with. The same apps in the same order change in place, each row
    // whose look changed told apart, so the view keeps its current row; other
    // rows reset the model.
    void setRows(QList<const AppListEntry *> rows, const AppRules &rules);
    const AppListEntry *entry(int row) const;
    int rowOf(const QString &appId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool sameApps(const QList<const AppListEntry *> &rows) const;

    QList<const AppListEntry *> m_rows;
    AppRules m_rules;
};

class AppRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;

    explicit AppRowDelegate(QObject *parent = nullptr);

    enum class Part { row, timer, chip };
    // Where a point of a row falls, in the row's own direction.
    static Part partAt(const QRect &row, const QPoint &pos, Qt::LayoutDirection direction, const QString &chipText);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void activated(const QModelIndex &index, hvt::AppRowDelegate::Part part);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};

// The list as tall as its rows: the page scrolls, the view does not. A row
// reached by the keyboard is scrolled into the page's view; a reset of the
// model keeps the current app (or its place) without moving the page.
class AppListView : public QListView {
    Q_OBJECT
public:
    explicit AppListView(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void fitRows();
    void setModel(QAbstractItemModel *model) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showInPage(const QModelIndex &index);

    QString m_currentApp; // across a reset of the model
    int m_currentRow = -1;
};

} // namespace hvt
