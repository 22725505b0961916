/*
 * Shows one short message at a time above the content that asked for it. A request climbs from its
 * context widget to a host, dismisses the bar already there, parents a new one to the host and
 * lets it follow the host and, if there is one, the enclosing side sheet. From then on the bar
 * computes its own geometry again whenever the host resizes or its own layout changes. The timer,
 * a click, Escape, the buttons and a replacement all end in the same dismissal, which hides the
 * bar at once and deletes it later.
 */
#include "kit/snack_bar.h"
#include "kit/floating_layer.h"
#include "kit/snack_bar_clear.h"

#include "kit/animation.h"
#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/shadow.h"
#include "kit/side_sheet.h"
#include "kit/surface.h"
#include "kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace hvt {

namespace {

// Room on all four sides of the painted body for its shadow. It is part of the widget, so place()
// adds it to the size and paintEvent() takes it off again.
constexpr int shadowPad = 6;
// Limit for the painted body, without the shadow's room.
constexpr int maxWidth = 600;
const char *const avoidProperty = "hvtSnackBarAvoids";

// The outermost navigator of the window: snack bars float above all its routes.
QWidget *hostFor(const QWidget *context)
{
    // Each navigator met on the way up overwrites the last, so the outermost one wins. The window
    // itself serves when there is none.
    QWidget *host = nullptr;
    for (QWidget *w = const_cast<QWidget *>(context); w; w = w->parentWidget()) {
        if (qobject_cast<Navigator *>(w))
            host = w;
        if (w->isWindow())
            return host ? host : w;
    }
    return host;
}

// Over a side sheet the snack bar belongs to the sheet; elsewhere to the window.
SideSheetRoute *sheetFor(const QWidget *context, QWidget *host)
{
    // The nearest sheet around the context wins. The walk stops at the host, so a sheet that
    // encloses the host is not considered.
    for (QWidget *w = const_cast<QWidget *>(context); w && w != host; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<SideSheetRoute *>(w))
            return sheet;
    }
    return nullptr;
}

// The host's area without the visible panes that run along its sides or its
// bottom edge.
QRect clearOfEdges(QWidget *host, QRect area)
{
    // The area shrinks as the loop runs, so each pane is compared with what the earlier ones left.
    for (QWidget *pane : host->findChildren<QWidget *>()) {
        if (!pane->property(avoidProperty).toBool() || !pane->isVisibleTo(host))
            continue;
        // QRect's right() and bottom() are inclusive: a side bar at x 0 and 200 wide has right()
        // 199, and the area then starts at 200.
        const QRect r(pane->mapTo(host, QPoint(0, 0)), pane->size());
        // A bar along the bottom (the remote screen's keys and typing row),
        // else a pane down one side (the side bar).
        if (r.bottom() >= area.bottom() && r.top() > area.top() && r.width() * 2 > area.width())
            area.setBottom(r.top() - 1);
        else if (r.left() <= area.left() && r.right() > area.left())
            area.setLeft(r.right() + 1);
        else if (r.right() >= area.right() && r.left() < area.right())
            area.setRight(r.left() - 1);
    }
    return area;
}

} // namespace

SnackBar::SnackBar(const QString &text, const SnackBarOptions &options, QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    setObjectName(QStringLiteral("hvtSnackBar"));
    setProperty(floatingLayer, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowPad + 16, shadowPad + 6, shadowPad + 8, shadowPad + 6);
    row->setSpacing(8);
    if (options.icon) {
        auto *icon = new IconView(*options.icon, 20, [](const Theme &th) { return th.scheme.onInverseSurface; });
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    m_label = new Label(text, t.bodyMedium, [](const Theme &th) { return th.scheme.onInverseSurface; });
    m_label->setWordWrap(true);
    m_label->setMinimumHeight(36);
    m_label->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    if (options.maxLines > 0)
        m_label->setMaximumHeight(m_label->fontMetrics().lineSpacing() * options.maxLines + 2);
    row->addWidget(m_label, 1);
    if (!options.actionLabel.isEmpty()) {
        auto *action = makeButton(ButtonKind::text, options.actionLabel);
        action->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(t.scheme.inversePrimary.name()));
        // The options are only borrowed for the constructor, so the click handler keeps its own
        // copy of the action. It dismisses first, which merely schedules deletion, so the copy
        // still exists when it is called.
        auto callback = options.action;
        connect(action, &QPushButton::clicked, this, [this, callback] {
            dismiss();
            if (callback)
                callback();
        });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    if (options.showClose) {
        auto *close = new IconButton(Icon::close, QString());
        close->setIconColor([](const Theme &th) { return th.scheme.onInverseSurface; });
        connect(close, &IconButton::clicked, this, &SnackBar::dismiss);
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    // Escape takes the snack bar away before any shortcut of the page under it.
    qApp->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    // With a duration of 0 or less the timer never starts, and the bar stays until something
    // dismisses it.
    if (options.durationMs > 0)
        m_timer.start(options.durationMs);
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::dismiss()
{
    if (m_dismissed)
        return;
    // The object remains a child of the host until deleteLater() takes effect. This flag lets
    // currentSnackBar() pass over it meanwhile and turns repeated calls into no-ops.
    m_dismissed = true;
    m_timer.stop();
    hide();
    deleteLater();
}

void SnackBar::follow(QWidget *host, QWidget *sheet)
{
    m_host = host;
    m_sheet = sheet;
    host->installEventFilter(this);
    place();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    // Qt sends ShortcutOverride before it looks for a matching shortcut, and accepting it keeps
    // Escape from triggering one. Escape with a modifier is left alone.
    if (event->type() == QEvent::ShortcutOverride && !m_dismissed && isVisible()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        const auto *target = qobject_cast<const QWidget *>(watched);
        // The filter sits on the application and sees events of other windows too; Escape there
        // must not close this bar.
        if (target && target->window() == window()) {
            event->accept();
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnackBar::place()
{
    // Parent and layout events can arrive before follow() has set a host.
    if (!m_host)
        return;
    QRect area = m_host->rect();
    // Once the sheet is closing or deleted, the bar is placed in the host's area instead, so it
    // does not slide out with the sheet.
    if (auto *sheet = qobject_cast<SideSheetRoute *>(m_sheet.data()); sheet && !sheet->isClosing()) {
        const QRect r = sheet->surfaceRect();
        area = QRect(sheet->mapTo(m_host, r.topLeft()), r.size());
    } else {
        area = clearOfEdges(m_host, area);
    }
    if (area.width() < 64)
        return;
    // In an area 1000 wide the body gets min(968, 600) = 600 and the widget 612. Its left edge is
    // then at 194 and the body's at 200.
    const int w = std::min(area.width() - 32, maxWidth) + shadowPad * 2;
    // Wrapped text makes the height depend on the width; the size hint is the fallback when the
    // layout reports no such height.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    // The widget reaches lower than the body by the shadow's room, so the 16 gap is measured from
    // the body.
    setGeometry(area.left() + (area.width() - w) / 2, area.bottom() - 16 + shadowPad - h, w, h);
}

bool SnackBar::event(QEvent *event)
{
    // A click on the bar itself (its buttons take their own) puts it away.
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        dismiss();
        return true;
    }
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(shadowPad, shadowPad, -shadowPad, -shadowPad);
    paintShadow(p, body, 14, 6, QPointF(0, 2), QColor(0, 0, 0, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.inverseSurface);
    p.drawRoundedRect(body, 14, 14);
}

void keepSnackBarsClear(QWidget *pane)
{
    // Only sets the mark; a bar already showing takes it into account the next time it is placed.
    pane->setProperty(avoidProperty, true);
}

void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options)
{
    QWidget *host = context ? hostFor(context) : nullptr;
    if (!host)
        return;
    hideSnackBar(context);
    auto *bar = new SnackBar(text, options);
    if (auto *nav = qobject_cast<Navigator *>(host))
        nav->addFloating(bar);
    else
        bar->setParent(host);
    // This comes after parenting, because the geometry is in the parent's coordinates, and before
    // show(), so the bar first appears in its place.
    bar->follow(host, sheetFor(context, host));
    bar->show();
    bar->raise();
}

void hideSnackBar(QWidget *context)
{
    if (SnackBar *bar = currentSnackBar(context))
        bar->dismiss();
}

SnackBar *currentSnackBar(const QWidget *context)
{
    QWidget *host = context ? hostFor(context) : nullptr;
    if (!host)
        return nullptr;
    // Dismissed bars may still be waiting for deletion among the children, so the first one found
    // is not necessarily the live one.
    for (auto *bar : host->findChildren<SnackBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isDismissed())
            return bar;
    }
    return nullptr;
}

} // namespace hvt
