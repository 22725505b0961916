#include "media/call_parts.h"

#include "kit/icons.h"
#include "kit/navigator.h"
#include "media/call_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hvt {

namespace {
constexpr char CallSessionProperty[] = "hvtCallSession";
} // namespace

void makeCallPage(QWidget *page, const QString &name)
{
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::black);
    page->setPalette(pal);
}

QWidget *scrollingCallContent(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("callPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

QLabel *callLabel(const QString &text, qreal scale, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    label->setFont(f);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

QWidget *runningCallNote(const QString &label, QWidget *parent)
{
    if (label.isEmpty())
        return nullptr;
    auto *pill = new QWidget(parent);
    pill->setObjectName(QStringLiteral("runningCallNote"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(
        QStringLiteral("#runningCallNote { background: rgba(255,255,255,0.16); border-radius: 16px; }"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(new IconView(glyph(CallIcon::call), 18, QColor(0x7C, 0xD9, 0x92)));
    auto *text = new QLabel(label, pill);
    text->setTextFormat(Qt::PlainText);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(pal);
    row->addWidget(text);
    return pill;
}

void markCallSessionPage(QWidget *page)
{
    page->setProperty(CallSessionProperty, true);
}

Pending<QVariant> openCallPage(Navigator &nav, QWidget *page)
{
    markCallSessionPage(page);
    QList<QPointer<Route>> earlier;
    for (Route *route : nav.routes())
        if (route->page() && route->page()->property(CallSessionProperty).toBool())
            earlier.append(route);
    // On top first: the window never shows what lies under the earlier calls.
    Pending<QVariant> closed = nav.pushPage(page);
    for (const QPointer<Route> &route : earlier)
        if (route)
            nav.removeRoute(route);
    return closed;
}

} // namespace hvt
