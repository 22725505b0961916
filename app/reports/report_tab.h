#pragma once

// The report tab of one device: the last seven days against the seven before,
// a seven-bar chart of minutes against each day's limit, the most used apps
// and most visited sites, and the way into the day log. All figures come from
// one load of fourteen calendar days; a newer policy of the device redraws
// the limits and blocked marks from the same reply.

#include "device.h"
#include "kit/latest_load.h"
#include "usage_day.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace hvt {

class FamilyStore;

// The seven bars with their axis, limit markers and captions; a tap on a
// column calls onTap with its day.
class WeekChart : public QWidget {
    Q_OBJECT
public:
    WeekChart(QList<QDate> days, QList<int> minutes, QList<std::optional<int>> limits, QDate today,
        std::function<void(const QDate &)> onTap, QWidget *parent = nullptr);

    int scale() const { return m_scale; }
    // The column of a day, in widget coordinates.
    QRect columnRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { 240, 196 + 6 + 34 }; }
    // The weekday caption under a column and the font it is drawn in: the
    // short names where the widest fits a column, else the narrow ones.
    QString dayCaption(int index) const;
    QFont dayFont(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect barsRect() const;
    int columnAt(const QPoint &pos) const;

    QList<QDate> m_days;
    QList<int> m_minutes;
    QList<std::optional<int>> m_limits;
    QDate m_today;
    std::function<void(const QDate &)> m_onTap;
    int m_scale = 60;
    int m_hover = -1;
    int m_focus = 6;
};

class ReportTab : public QWidget {
    Q_OBJECT
public:
    ReportTab(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const QDate &today() const { return m_today; }
    void setDevice(const Device &device);
    // Starts the load again for the same fourteen days.
    void reload();
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // The body was drawn anew (tests wait for it).
    void drawn();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> load();
    void draw();
    QWidget *summaryCard(const QHash<QString, UsageDay> &usage);
    void openLog(std::optional<QDate> day);

    FamilyStore &m_store;
    Device m_device;
    QDate m_today;
    LatestLoad m_latest;
    bool m_loading = false;
    std::optional<QList<UsageDay>> m_days;
    std::optional<QString> m_error;
    QScrollArea *m_scroll;
};

} // namespace hvt
