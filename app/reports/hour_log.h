#pragma once

// One day of activity by hour for the day log: 24 bars with hour labels and a
// caption, a row of hour chips, and the day's hour groups, each a header with
// its rows. A bar or a chip selects its hour and scrolls its group into view.

#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;

namespace hvt {

class Chip;

struct HourGroup {
    int hour = 0; // 0 … 23, or -1 for visits whose time is unknown
    QString title;
    QList<QWidget *> rows; // taken over by the view
};

// An app row: the apps icon, the name and value, and a bar filled to the
// fraction (shown within 2 % … 100 %).
class UsageRow : public QWidget {
    Q_OBJECT
public:
    UsageRow(const QString &name, const QString &valueText, double fraction, QWidget *parent = nullptr);
    double shownFraction() const { return m_fraction; }

private:
    double m_fraction;
};

// The 24 bars; hours whose group exists can be tapped.
class HourBars : public QWidget {
    Q_OBJECT
public:
    HourBars(QList<int> counts, QList<int> tappable, QWidget *parent = nullptr);

    void setSelected(std::optional<int> hour);
    // The bar's height in pixels (2 for an empty hour; the tallest is 72).
    qreal barHeight(int hour) const;
    QRectF barRect(int hour) const;
    QSize sizeHint() const override { return { 360, 72 }; }

Q_SIGNALS:
    void tapped(int hour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int hourAt(const QPointF &pos) const;

    QList<int> m_counts;
    QList<int> m_tappable;
    std::optional<int> m_selected;
};

class HourLog : public QWidget {
    Q_OBJECT
public:
    HourLog(
        QList<int> counts, const QString &caption, QList<HourGroup> groups, bool embedded, QWidget *parent = nullptr);

    std::optional<int> selectedHour() const { return m_selected; }
    // Selects the hour and scrolls its header into view.
    void jump(int hour);
    HourBars *bars() const { return m_bars; }
    QList<Chip *> chips() const { return m_chips; }
    QWidget *header(int hour) const { return m_headers.value(hour); }

private:
    QAbstractScrollArea *scroller() const;

    bool m_embedded;
    HourBars *m_bars;
    QList<Chip *> m_chips;
    QHash<int, QWidget *> m_headers;
    QScrollArea *m_ownScroll = nullptr;
    std::optional<int> m_selected;
};

} // namespace hvt
