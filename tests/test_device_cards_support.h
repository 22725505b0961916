#pragma once

// Shared by the device cards' tests: a window with a navigator to hold a card
// (dialogs and snack bars need one), and finding what a card shows.

#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace hvt::testing {

struct CardWindow {
    explicit CardWindow(int width = 600)
    {
        nav.resize(width, 900);
        root = new QWidget;
        column = new QVBoxLayout(root);
        column->setContentsMargins(16, 16, 16, 16);
        column->addStretch(1);
        nav.setRootPage(root);
        nav.show();
    }
    // Places the card at the top of the page (the page owns it).
    template <class Card> Card *hold(Card *card)
    {
        column->insertWidget(column->count() - 1, card);
        return card;
    }
    QString snack() const
    {
        SnackBar *bar = currentSnackBar(root);
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }
    void dropSnack() { hideSnackBar(root); }

    Navigator nav;
    QWidget *root;
    QVBoxLayout *column;
};

// The widgets named `name` under `root` that would show with it.
template <class W> QList<W *> shown(const QWidget *root, const QString &name)
{
    QList<W *> out;
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

inline QStringList shownTexts(const QWidget *root, const QString &name)
{
    QStringList out;
    for (const QLabel *l : shown<QLabel>(root, name))
        out.append(l->text());
    return out;
}

inline QPushButton *shownButton(const QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// Every label text a widget shows, in tree order.
inline QStringList allTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            out.append(l->text());
    return out;
}

// Presses a button of the dialog on top of the navigator.
inline bool answerDialog(Navigator &nav, const QString &buttonText)
{
    if (nav.depth() < 2)
        return false;
    QPushButton *button = shownButton(nav.topRoute(), buttonText);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace hvt::testing
