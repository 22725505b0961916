/*
 * Builds a page frame: a 64-high bar stacked over a replaceable body, with an optional floating
 * button placed by hand above them. The bar looks up its navigator and route again whenever it is
 * shown or reparented, so its leading button follows wherever the page was put. The scaffold holds
 * one body at a time; swapping it raises the floating button again, and resizing the frame moves
 * the button back to its corner.
 */
#include "kit/app_bar.h"

#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/floating_layer.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/side_sheet.h"
#include "kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt {

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_leading = new IconButton(Icon::arrowBack, QString(), this);
    // Hidden until a Show or ParentChange event runs updateLeading(), as the route can't be known
    // while the bar is being built.
    m_leading->setVisible(false);
    // The navigator is looked up at the click, since the page may have moved since construction.
    // The bar's own route is passed, which need not be the top one.
    connect(m_leading, &IconButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->maybePop(nav->routeOf(this));
    });
    row->addWidget(m_leading);
    m_title = new Label(title, currentTheme().appBarTitle, role::onSurface);
    m_title->setElided(true);
    m_title->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    row->addSpacing(8);
    row->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(4);
    row->addLayout(m_actions);
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void AppBar::addAction(QWidget *action)
{
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

void AppBar::setLeadingVisible(bool visible)
{
    m_forcedLeading = visible ? 1 : 0;
    updateLeading();
}

bool AppBar::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        updateLeading();
    return QWidget::event(event);
}

void AppBar::updateLeading()
{
    Navigator *nav = Navigator::of(this);
    Route *route = nav ? nav->routeOf(this) : nullptr;
    // Index 0 is the bottom route with nothing beneath it, so only a route at 1 or above can go
    // back. A bar outside any route gives false.
    const bool canGoBack = route && nav->routes().indexOf(route) > 0;
    // m_forcedLeading is -1 until setLeadingVisible() is called; from then on 0 or 1 overrides the
    // route.
    const bool show = m_forcedLeading >= 0 ? m_forcedLeading == 1 : canGoBack;
    // A sheet closes; a page goes back.
    const bool sheet = qobject_cast<SideSheetRoute *>(route) || qobject_cast<BottomSheetRoute *>(route);
    m_leading->setIconId(sheet ? Icon::close : Icon::arrowBack);
    // Qt's own translations carry both words.
    const QString label = sheet ? QCoreApplication::translate("QPlatformTheme", "Close")
                                : QCoreApplication::translate("QShortcut", "Back");
    m_leading->setToolTip(label);
    m_leading->setAccessibleName(label);
    m_leading->setVisible(show);
}

Scaffold::Scaffold(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_appBar = new AppBar(title, this);
    m_layout->addWidget(m_appBar);
}

void Scaffold::setBody(QWidget *body)
{
    if (m_body) {
        // The old body goes at once from sight and layout; deleted later, as
        // one of its buttons may have asked for the new one.
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_layout->addWidget(body, 1);
    // A newly added body is stacked above its older siblings and would cover the button.
    if (m_fab)
        m_fab->raise();
}

QScrollArea *Scaffold::setScrollingBody(QWidget *body, int margin)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(margin, 0, margin, margin);
    column->addWidget(body);
    // The stretch takes the spare height, so a short body stays at the top with its own height.
    column->addStretch(1);
    scroll->setWidget(holder);
    // A body made again (in another language, say) opens where the old one was scrolled to.
    if (auto *old = qobject_cast<QScrollArea *>(m_body); old && old->verticalScrollBar()->value() > 0) {
        const int scrolled = old->verticalScrollBar()->value();
        // The new scroll area has no range before it is laid out, and a value set now would be
        // clamped to 0, so this waits for the event loop. With `scroll` as the context object, the
        // call is dropped if the area is deleted first.
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    setBody(scroll);
    return scroll;
}

void Scaffold::setFloatingButton(QPushButton *button)
{
    m_fab = button;
    button->setParent(this);
    button->setProperty(floatingLayer, true);
    button->show();
    button->raise();
    placeFloating();
}

void Scaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

void Scaffold::placeFloating()
{
    if (!m_fab)
        return;
    const QSize size = m_fab->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A 120-wide button in a 400-wide page starts at 400 - 16 - 120 = 264, or at 16 in a
    // right-to-left layout.
    const int x = rtl ? 16 : width() - 16 - size.width();
    m_fab->setGeometry(x, height() - 16 - size.height(), size.width(), size.height());
}

} // namespace hvt
