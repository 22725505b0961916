/*
 * Draws a day by hour: a strip of 24 bars, a chip for each hour that has a group, and the groups
 * with their headers and rows. HourBars knows only counts and tappable hours and reports a tap by
 * signal. HourLog answers taps on bars and chips alike with jump(), which marks the hour in both
 * and scrolls to its header. The scroll area is either its own or, when embedded, the nearest one
 * among its parents. UsageRow is a single row with a name, a value and a bar, usable inside a
 * group or in a plain list.
 */
#include "reports/hour_log.h"

#include "reports/report_model.h"
#include "reports/report_texts.h"
#include "reports/reports_icons.h"

#include "kit/animation.h"
#include "kit/chip.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

using namespace reports;

namespace {

constexpr qreal stripHeight = 72;

// Paints the fraction as given and does not limit it, so the caller must pass a value from 0 to 1,
// as UsageRow does by clamping.
class Track : public QWidget {
public:
    explicit Track(double fraction)
        : m_fraction(fraction)
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        const qreal w = width() * m_fraction;
        // The fill starts at the side where reading starts. With a width of 200 and a fraction of
        // 0.25 it is 50 wide and begins at 0, or at 150 in a right-to-left layout.
        const QRectF fill
            = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height()) : QRectF(0, 0, w, height());
        p.setBrush(s.primary);
        p.drawRoundedRect(fill, 3, 3);
    }

private:
    double m_fraction;
};

class Line : public QWidget {
public:
    Line() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().scheme.primary); }
};

QWidget *groupHeader(const HourGroup &group)
{
    const Theme &t = currentTheme();
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("hourHeader%1").arg(group.hour));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconView(Icon::schedule, 18, role::primary));
    // The noTime text is passed along for a group whose hour is -1, which has no hour to name.
    auto *label
        = new Label(hourLabel(group.hour, reports::lt(QStringLiteral("noTime"))), TextStyle { 15, 700 }, role::primary);
    QFont f = label->font();
    label->setFont(f);
    row->addWidget(label);
    auto *title = new Label(group.title, t.bodySmall, role::onSurfaceVariant);
    title->setObjectName(QStringLiteral("groupTitle"));
    // The title gives way first: it takes the remaining width and is cut short when that is too
    // little, while the hour keeps its place.
    title->setElided(true);
    title->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    row->addWidget(title, 1);
    column->addLayout(row);
    column->addWidget(new Line);
    return header;
}

} // namespace

// ---- UsageRow ----

UsageRow::UsageRow(const QString &name, const QString &valueText, double fraction, QWidget *parent)
    : QWidget(parent)
    , m_fraction(std::clamp(fraction, 0.02, 1.0))
{
    setObjectName(QStringLiteral("usageRow"));
    const Theme &t = currentTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(12);
    row->addWidget(new IconView(ReportsIcon::apps, 20, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    auto *nameLabel = new Label(name, t.bodyMedium.withWeight(500), role::onSurface);
    nameLabel->setObjectName(QStringLiteral("name"));
    nameLabel->setElided(true);
    line->addWidget(nameLabel, 1);
    auto *value = new Label(valueText, t.bodySmall, role::onSurfaceVariant);
    value->setObjectName(QStringLiteral("value"));
    line->addWidget(value);
    column->addLayout(line);
    // The fraction was clamped to 0.02 to 1.0 above, so an app with 0 minutes still shows a
    // sliver: 4 pixels on a track 200 wide.
    column->addWidget(new Track(m_fraction));
    row->addLayout(column, 1);
}

// ---- HourBars ----

HourBars::HourBars(QList<int> counts, QList<int> tappable, QWidget *parent)
    : QWidget(parent)
    , m_counts(std::move(counts))
    , m_tappable(std::move(tappable))
{
    setObjectName(QStringLiteral("hourBars"));
    setFixedHeight(int(stripHeight));
    // Without tracking, Qt sends mouse moves only while a button is held, and event() could not
    // change the cursor on hovering.
    setMouseTracking(true);
    // Fills the list up to 24 hours. barHeight() relies on this, as it dereferences the largest
    // element, which an empty list does not have.
    while (m_counts.size() < 24)
        m_counts.append(0);
}

void HourBars::setSelected(std::optional<int> hour)
{
    m_selected = hour;
    update();
}

// Scales to the busiest hour and keeps used hours clearly taller than empty ones. With a maximum
// of 10, a count of 5 gives 5 * 66 / 10 + 6 = 39 and a count of 10 the full 72, while an empty
// hour gets a stub of 2.
qreal HourBars::barHeight(int hour) const
{
    const int max = std::max(1, *std::max_element(m_counts.begin(), m_counts.end()));
    const int count = m_counts.value(hour);
    if (count <= 0)
        return 2;
    return qreal(count) * (stripHeight - 6) / max + 6;
}

// Each hour owns a slot of a 24th of the width, with a gap of 1.5 on both sides. At a width of 480
// the slot is 20, so hour 3 starts at 61.5 and is 17 wide; in a right-to-left layout it takes slot
// 20 and starts at 401.5.
QRectF HourBars::barRect(int hour) const
{
    const qreal slot = qreal(width()) / 24;
    const int index = layoutDirection() == Qt::RightToLeft ? 23 - hour : hour;
    const qreal h = barHeight(hour);
    return QRectF(index * slot + 1.5, stripHeight - h, std::max(0.0, slot - 3), h);
}

int HourBars::hourAt(const QPointF &pos) const
{
    const qreal slot = qreal(width()) / 24;
    if (slot <= 0)
        return -1;
    // The clamp covers positions on or past the edges: at a width of 480, x = 480 would give slot
    // 24 and becomes 23. The mirroring must match barRect(), or taps would hit the wrong hour.
    const int index = std::clamp(int(pos.x() / slot), 0, 23);
    return layoutDirection() == Qt::RightToLeft ? 23 - index : index;
}

void HourBars::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int h = 0; h < 24; ++h) {
        QColor colour = s.primary;
        // Tested before the selection, so an hour without a count keeps the pale colour even when
        // selected.
        if (m_counts.value(h) <= 0)
            colour = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
        else if (m_selected == h)
            colour = s.tertiary.isValid() ? s.tertiary : s.secondary;
        p.setBrush(colour);
        p.drawRoundedRect(barRect(h), 3, 3);
    }
}

void HourBars::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the x position counts, so a tap in the empty space above a short bar works as well. An
    // hour without a group is ignored.
    const int hour = hourAt(event->position());
    if (event->button() == Qt::LeftButton && m_tappable.contains(hour))
        Q_EMIT tapped(hour);
}

bool HourBars::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int hour = hourAt(help->pos());
        if (hour >= 0)
            QToolTip::showText(help->globalPos(),
                hourLabel(hour, QString()) + QStringLiteral(": ") + QString::number(m_counts.value(hour)), this);
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        // Shows the hand only over hours that react to a tap. The event still goes on to QWidget
        // below, so normal mouse handling is kept.
        setCursor(m_tappable.contains(hourAt(move->position())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::event(event);
}

// ---- HourLog ----

HourLog::HourLog(QList<int> counts, const QString &caption, QList<HourGroup> groups, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("hourLog"));
    const Theme &t = currentTheme();
    // The hours that can be jumped to, in the order of the groups and without repeats. A negative
    // hour, as used for entries without a time, is left out. Both the bars and the chips work from
    // this list.
    QList<int> hours;
    for (const HourGroup &g : groups)
        if (g.hour >= 0 && !hours.contains(g.hour))
            hours.append(g.hour);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // An embedded log leaves the side margins to the layout around it; otherwise the two would add
    // up.
    column->setContentsMargins(embedded ? 0 : 16, 8, embedded ? 0 : 16, 16);
    column->setSpacing(4);
    m_bars = new HourBars(counts, hours);
    connect(m_bars, &HourBars::tapped, this, &HourLog::jump);
    column->addWidget(m_bars);
    auto *axis = new QHBoxLayout;
    axis->setSpacing(0);
    // Four labels of equal stretch take a quarter of the width each, which is six slots of the
    // bars, so each label begins under the bar of its hour.
    for (int h : { 0, 6, 12, 18 }) {
        auto *label = new Label(QString::number(h) + u'h', TextStyle { 11 }, role::onSurfaceVariant);
        axis->addWidget(label, 1);
    }
    column->addLayout(axis);
    auto *captionLabel = new Label(caption, TextStyle { 12 }, role::onSurfaceVariant);
    captionLabel->setWordWrap(true);
    column->addWidget(captionLabel);

    // With a single hour there is nowhere else to jump, so the chips are left out.
    if (hours.size() >= 2) {
        // Every hour's chip in sight: a row that ran past the window's edge
        // would hide the last ones from a mouse, which scrolls it no way.
        auto *chipRow = new QWidget;
        chipRow->setObjectName(QStringLiteral("hourChips"));
        auto *chipLayout = new FlowLayout(chipRow, 6, 6);
        chipLayout->setContentsMargins(0, 4, 0, 4);
        for (int h : std::as_const(hours)) {
            auto *chip = new Chip(l10n::texts().gioTron(twoDigits(h)));
            chip->setCheckable(true);
            chip->setShowCheckmark(false);
            chip->setProperty("hour", h);
            connect(chip, &QAbstractButton::clicked, this, [this, h] { jump(h); });
            chipLayout->addWidget(chip);
            m_chips.append(chip);
        }
        column->addWidget(chipRow);
    }

    for (const HourGroup &g : groups) {
        QWidget *header = groupHeader(g);
        // If two groups share an hour, the first header is kept and jump() goes to that one.
        if (!m_headers.contains(g.hour))
            m_headers.insert(g.hour, header);
        column->addWidget(header);
        // Adding the rows to the layout makes them children of content, so from here on they are
        // deleted with the log.
        for (QWidget *row : g.rows)
            column->addWidget(row);
    }
    column->addStretch(1);
    Q_UNUSED(t);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (embedded) {
        outer->addWidget(content);
    } else {
        m_ownScroll = new QScrollArea;
        m_ownScroll->setFrameShape(QFrame::NoFrame);
        m_ownScroll->setWidgetResizable(true);
        m_ownScroll->setWidget(content);
        outer->addWidget(m_ownScroll);
    }
}

QAbstractScrollArea *HourLog::scroller() const
{
    if (m_ownScroll)
        return m_ownScroll;
    // Looked up at each call and not in the constructor, because an embedded log is put into its
    // scroll area only after it has been built.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    return nullptr;
}

void HourLog::jump(int hour)
{
    m_selected = hour;
    m_bars->setSelected(hour);
    // Clicking the chip that is already chosen unchecks it, and this loop checks it again. The
    // chips are in no button group, so it also has to uncheck the others.
    for (Chip *chip : std::as_const(m_chips))
        chip->setChecked(chip->property("hour").toInt() == hour);
    QWidget *header = m_headers.value(hour);
    auto *area = qobject_cast<QScrollArea *>(scroller());
    // The marks above are set first, so the hour still shows as selected when there is no header
    // or no area to scroll.
    if (!header || !area || !area->widget())
        return;
    // The header's position in the content is the scroll value that brings it to the top, limited
    // to what the bar can reach: with a maximum of 600, a header at 850 gives 600.
    const int target = std::min(header->mapTo(area->widget(), QPoint(0, 0)).y(), area->verticalScrollBar()->maximum());
    auto *anim = new QPropertyAnimation(area->verticalScrollBar(), "value", area);
    anim->setDuration(scaledDuration(300));
    anim->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the movement begins at the current scroll position. The animation
    // deletes itself when it stops, and belongs to the area in case that goes first.
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace hvt
