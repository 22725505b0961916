#pragma once

// The looks a gallery takes its pictures in: light and dark, English,
// Vietnamese and Arabic, narrow and wide, as QtTest rows named
// "<width>_<shade>_<language>" with the columns brightness, language, width.

#include "kit/label.h"
#include "kit/theme.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <QString>
#include <QTest>

namespace hvt::testing {

inline void addGalleryLooks()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    for (int b : { int(Brightness::light), int(Brightness::dark) })
        for (const char *language : { "en", "vi", "ar" })
            for (int width : { 420, 1100 })
                QTest::newRow(qPrintable(QStringLiteral("%1_%2_%3")
                                  .arg(width)
                                  .arg(b == int(Brightness::dark) ? "dark" : "light")
                                  .arg(QString::fromLatin1(language))))
                    << b << QString::fromLatin1(language) << width;
}

// Labels on one line whose text needs more room than they were given.
inline QStringList clippedTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(root) || l->wordWrap() || l->text().isEmpty())
            continue;
        if (auto *label = qobject_cast<Label *>(l); label && label->isElided())
            continue;
        if (l->sizeHint().width() > l->width() + 1)
            out.append(l->text());
    }
    return out;
}

} // namespace hvt::testing
