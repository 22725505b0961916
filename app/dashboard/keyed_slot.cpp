/*
 * Swaps the one widget of a slot when its key or language changes, carrying focus across by
 * position among the focusable children. Focus is read before the swap and given back after the
 * new widget is shown.
 */
#include "dashboard/keyed_slot.h"

#include "l10n/catalogue.h"

#include <QApplication>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Includes hidden and nested children, in tree order. A position means the same control only if
// both widgets create their focusable children alike.
QList<QWidget *> focusables(const QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            out.append(w);
    return out;
}

} // namespace

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void letShrink(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    widget->setSizePolicy(policy);
}

int focusIndexIn(const QWidget *root)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !root->isAncestorOf(focus))
        return -1;
    return int(focusables(root).indexOf(focus));
}

void focusIndexOf(QWidget *root, int index)
{
    if (index < 0)
        return;
    const QList<QWidget *> candidates = focusables(root);
    // If the new widget has fewer controls, focus is left alone: position 3 of 2 candidates does
    // nothing.
    if (index < candidates.size())
        candidates.at(index)->setFocus(Qt::OtherFocusReason);
}

KeyedSlot::KeyedSlot(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

bool KeyedSlot::setContent(const QString &key, const std::function<QWidget *()> &build)
{
    // The words a widget shows are values of it too: a new language makes it again.
    const QString language = l10n::texts().localeName();
    if (m_content && key == m_key && language == m_language)
        return false;
    const int focus = m_content ? focusIndexIn(m_content) : -1;
    QWidget *next = build();
    m_layout->addWidget(next);
    if (m_content) {
        m_layout->removeWidget(m_content);
        retireWidget(m_content);
    }
    m_content = next;
    m_key = key;
    m_language = language;
    // Shown at once instead of by the layout's deferred show, so it is visible when focus arrives.
    if (!isHidden())
        next->show();
    focusIndexOf(next, focus);
    return true;
}

void KeyedSlot::clear()
{
    if (!m_content)
        return;
    m_layout->removeWidget(m_content);
    retireWidget(m_content);
    // The null content alone forces the next build, whatever the key or language.
    m_content = nullptr;
    m_key.clear();
}

} // namespace hvt
