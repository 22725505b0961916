/*
 * Shows content as a centred, fading surface on a navigator and returns its result later.
 * showDialog wraps the content in a route and pushes it; popRoute finds that route again from a
 * widget inside it and removes it with a result. The route sizes the surface from the content's
 * hints and repeats this when the content asks for a new layout. The box supplies the usual
 * content: heading, body and a row of actions, one of which the route can press on Enter.
 */
#include "kit/dialog.h"

#include "kit/buttons.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/shadow.h"
#include "kit/surface.h"
#include "kit/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace hvt {

DialogRoute::DialogRoute(QWidget *content, QWidget *parent)
    : Route(content, parent)
    , m_surface(new Surface(this))
{
    // The corner radius of 24 is repeated in paintEvent, where the shadow has to follow the same
    // outline.
    m_surface->setRadii({ 24, 24, 24, 24 });
    m_surface->setFill([](const Theme &t) { return t.scheme.surfaceContainerHigh; });
    auto *layout = new QVBoxLayout(m_surface);
    // layoutContent counts on these margins: 48 is left plus right, 44 is top plus bottom. Change
    // them together.
    layout->setContentsMargins(24, 24, 24, 20);
    layout->addWidget(content);
    setBarrierDismissible(true);
    // Content that grows while shown (an error line under a field) gets a
    // taller surface instead of being squeezed over itself.
    class Regrow : public QObject {
    public:
        Regrow(QObject *parent, std::function<void()> relayout)
            : QObject(parent)
            , m_relayout(std::move(relayout))
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt sends this event when something in the surface's layout changes its size needs.
            // The filter returns false, so the surface still handles it.
            if (event->type() == QEvent::LayoutRequest)
                m_relayout();
            return false;
        }

    private:
        std::function<void()> m_relayout;
    };
    m_surface->installEventFilter(new Regrow(this, [this] {
        if (width() > 0)
            layoutContent();
    }));
}

void DialogRoute::layoutContent()
{
    QWidget *content = page();
    // Leaves 40 at either side, between the limits of 280 and 560: a route 1000 wide allows 560,
    // one 500 wide allows 420, and one 300 wide still gets 280.
    const int maxW = std::min(560, std::max(280, width() - 80));
    const int hintW = content ? content->sizeHint().width() + 48 : 280;
    // A DialogBox hints 400, so it asks for 448 with the margins and gets that on a route 1000
    // wide, but 420 on one 500 wide.
    const int w = std::clamp(hintW, std::min(280, maxW), maxW);
    int h = 200;
    if (content) {
        const int inner = w - 48;
        // Wrapped text gets taller as it gets narrower, so the height can be asked for only after
        // the width is settled.
        h = (content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height()) + 44;
    }
    // Keeps 24 free above and below, but does not shrink the limit under 120: a route 600 high
    // allows 552.
    h = std::min(h, std::max(120, height() - 48));
    m_surface->setGeometry(QRect((width() - w) / 2, (height() - h) / 2, w, h));
}

void DialogRoute::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the dialog's filled action; in a text field Enter is the
    // field's own (its dialog says what it does).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    const bool typing = qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus)
        || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    // Enter on the number pad carries the keypad modifier, so that one is let through; with any
    // other modifier the key goes to the base class.
    if (enter && !typing && !(event->modifiers() & ~Qt::KeypadModifier)) {
        auto *box = qobject_cast<DialogBox *>(page());
        QPushButton *action = box ? box->defaultAction() : nullptr;
        // Requiring full progress keeps a second Enter, pressed during the fade, from running the
        // action again.
        if (action && action->isVisible() && action->isEnabled() && progress() >= 1) {
            event->accept();
            action->click();
            return;
        }
    }
    Route::keyPressEvent(event);
}

QRect DialogRoute::surfaceRect() const
{
    return m_surface->geometry();
}

void DialogRoute::progressChanged()
{
    // Fade in and out; the effect is dropped once the dialog stands still.
    if (progress() >= 1) {
        // Removing the effect also deletes it, so the next fade has to create a new one.
        m_surface->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_surface->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_surface);
        m_surface->setGraphicsEffect(effect);
    }
    effect->setOpacity(progress());
}

void DialogRoute::paintEvent(QPaintEvent *event)
{
    Route::paintEvent(event);
    QPainter p(this);
    // The shadow is painted by the route, outside the surface and its opacity effect, so it needs
    // the same opacity applied here to fade in step.
    p.setOpacity(progress());
    paintElevation(p, QRectF(m_surface->geometry()), 24, 6);
}

namespace {

// A dialog's actions: one row at the end side while they fit, else one under
// another, the last added (the confirming one) on top, each at the end side.
class ActionsLayout : public PlacingLayout {
public:
    static constexpr int spacing = 8;

    Qt::Orientations expandingDirections() const override { return {}; }

    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        for (const QLayoutItem *item : shown()) {
            w += item->sizeHint().width() + (w > 0 ? spacing : 0);
            h = std::max(h, item->sizeHint().height());
        }
        return { w, h };
    }

    // The widest single action is enough, because the actions can be stacked; asking for the whole
    // row would keep the dialog from getting narrow.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : shown())
            size = size.expandedTo(item->minimumSize());
        return size;
    }

protected:
    // Returns the height used and moves items only when apply is true, so the same code can
    // measure and place. Buttons 80 and 100 wide need 188 in a row; in a width of 180 they stack,
    // and at 36 high each the result is 36 + 8 + 36 = 80.
    int place(const QRect &rect, bool apply) const override
    {
        const QList<QLayoutItem *> items = shown();
        const bool inRow = sizeHint().width() <= rect.width();
        const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
        // From the end edge towards the start: in a row the last action sits
        // at the end; stacked, it sits on top.
        int end = rect.right() + 1;
        int y = rect.y();
        const int rowHeight = sizeHint().height();
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            // A button wider than the dialog is cut to the available width instead of running out
            // at the start side.
            const QSize hint = items.at(i)->sizeHint().boundedTo(QSize(std::max(rect.width(), 1), QWIDGETSIZE_MAX));
            QRect r(QPoint(end - hint.width(), y), hint);
            if (inRow)
                r.moveTop(y + (rowHeight - hint.height()) / 2);
            // Mirrors the rectangle within the row: in a span of 0 to 199, a button at 120 to 199
            // moves to 0 to 79.
            if (rtl)
                r.moveLeft(rect.left() + rect.right() - r.right());
            if (apply)
                items.at(i)->setGeometry(r);
            if (inRow)
                end -= hint.width() + spacing;
            else
                y += hint.height() + spacing;
        }
        // Stacking adds a gap after the last button too, which is taken off again here.
        const int bottom = inRow ? y + rowHeight : y - (items.isEmpty() ? 0 : spacing);
        return bottom - rect.y();
    }

private:
    QList<QLayoutItem *> shown() const
    {
        QList<QLayoutItem *> out;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                out.append(item);
        return out;
    }
};

} // namespace

DialogBox::DialogBox(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!title.isEmpty()) {
        auto *heading = new Label(title, t.headlineSmall, role::onSurface);
        heading->setWordWrap(true);
        outer->addWidget(heading);
        outer->addSpacing(16);
    }
    // Messages and other content share this layout and appear in the order they were added.
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    outer->addLayout(m_body);
    outer->addSpacing(20);
    m_actions = new ActionsLayout;
    outer->addLayout(m_actions);
}

Label *DialogBox::addMessage(const QString &text)
{
    auto *label = new Label(text, currentTheme().bodyMedium, role::onSurfaceVariant);
    label->setWordWrap(true);
    m_body->addWidget(label);
    return label;
}

void DialogBox::addContent(QWidget *widget)
{
    m_body->addWidget(widget);
}

void DialogBox::addAction(QPushButton *button)
{
    m_actions->addWidget(button);
}

QPushButton *DialogBox::addAction(const QString &text, bool filled)
{
    auto *button = makeButton(filled ? ButtonKind::filled : ButtonKind::text, text);
    addAction(button);
    // The last filled action added becomes the one Enter presses. A button added through the other
    // overload is not registered for it.
    if (filled)
        m_default = button;
    return button;
}

QSize DialogBox::sizeHint() const
{
    // Dialogs read best at a steady width; the text wraps inside it.
    return { 400, QWidget::sizeHint().height() };
}

// Takes over the content in either case: without a navigator it is deleted and the result is an
// empty value at once, so the caller must not touch the content afterwards.
Pending<QVariant> showDialog(QWidget *context, QWidget *content, bool dismissible)
{
    Navigator *nav = Navigator::of(context);
    if (!nav) {
        delete content;
        return resolved(QVariant());
    }
    auto *route = new DialogRoute(content);
    // Replaces the dismissible default set in the route's constructor, so it has to follow
    // construction.
    route->setBarrierDismissible(dismissible);
    return nav->push(route, context);
}

// Can be called with any widget inside the route, such as the pressed button. With no navigator or
// no route around it, nothing happens.
void popRoute(QWidget *inside, const QVariant &result)
{
    Navigator *nav = Navigator::of(inside);
    if (!nav)
        return;
    if (Route *route = nav->routeOf(inside))
        nav->removeRoute(route, result);
}

} // namespace hvt
