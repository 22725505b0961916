#pragma once

// The looks a gallery takes its pictures in: light and dark, English,
// Vietnamese and Arabic, narrow and wide, and German, Japanese and Russian in
// the light shade, as QtTest rows named "<width>_<shade>_<language>" with the
// columns brightness, language, width; and the check every gallery makes of
// each picture: no text or icon cut by its own box or drawn past it, no page
// wider than its window, no text drawn over another (HVT_VERIFY_WHOLE). Also
// whether a round button's caption shows whole, the colour a text is drawn
// in, and one row per interface language.

#include "kit/floating_layer.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/text_lines.h"
#include "kit/theme.h"
#include "l10n/locale_rules.h"
#include "media/round_button.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

#include <QString>
#include <QTest>

namespace hvt::testing {

struct GalleryLook {
    QString language;
    bool dark;
    int width;
};

// English, Vietnamese and Arabic in both shades at every width; German,
// Japanese and Russian, whose words run longest or break in their own places,
// light, at the narrowest and the widest.
inline QList<GalleryLook> galleryLooks(const QList<int> &widths)
{
    QList<GalleryLook> looks;
    for (bool dark : { false, true })
        for (const char *language : { "en", "vi", "ar" })
            for (int width : widths)
                looks.append({ QString::fromLatin1(language), dark, width });
    for (const char *language : { "de", "ja", "ru" })
        for (int width : { widths.front(), widths.back() })
            looks.append({ QString::fromLatin1(language), false, width });
    return looks;
}

inline void addGalleryLooks()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    for (const GalleryLook &look : galleryLooks({ 420, 1280 }))
        QTest::newRow(
            qPrintable(QStringLiteral("%1_%2_%3").arg(look.width).arg(look.dark ? "dark" : "light").arg(look.language)))
            << int(look.dark ? Brightness::dark : Brightness::light) << look.language << look.width;
}

// Labels on one line whose text needs more room than they were given.
inline QStringList clippedTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (l->window() != root->window() || !l->isVisibleTo(root) || l->wordWrap() || l->text().isEmpty())
            continue;
        if (auto *label = qobject_cast<Label *>(l); label && label->isElided())
            continue;
        if (l->sizeHint().width() > l->width() + 1)
            out.append(l->text());
    }
    return out;
}

// A round button's caption when it does not show whole where the button
// draws it (a word wider than the button or broken inside, as Qt breaks a
// Japanese word when it must; a line cut at the foot, a script's fallback font
// included), else an empty text. No slack: the button clips what passes its
// caption's box.
inline QString cutCaption(const RoundButton *button)
{
    if (button->caption().isEmpty())
        return {};
    const QFontMetrics fm(button->captionFont());
    const QRect room = button->captionRect();
    const QRect needed = fm.boundingRect(
        QRect(0, 0, room.width(), 100000), int(Qt::AlignHCenter | Qt::TextWordWrap), button->captionAsDrawn());
    const bool cut = widestUnbreakable(button->caption(), button->captionFont()) > room.width()
        || needed.width() > room.width() || needed.height() > room.height();
    return cut ? button->caption() : QString();
}

// The caption of the round button `name` under `page` as a test compares it:
// prefixed with "cut: " when it does not show whole, "<none>" without the button.
inline QString shownCaption(QWidget *page, const char *name)
{
    auto *button = page->findChild<RoundButton *>(QString::fromLatin1(name));
    if (!button)
        return QStringLiteral("<none>");
    const QString cut = cutCaption(button);
    return cut.isEmpty() ? button->caption() : QStringLiteral("cut: ") + cut;
}

// The colour `w` draws its text in: the commonest of its own pixels at full
// cover (the strokes' insides, where the edges' smoothing leaves the pen's
// colour alone), drawn on a transparent picture. Invalid when it draws nothing.
inline QColor inkColour(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int cover = 0;
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            cover = std::max(cover, qAlpha(image.pixel(x, y)));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (cover > 0 && qAlpha(image.pixel(x, y)) == cover)
                ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    return most > 0 ? QColor::fromRgba(qUnpremultiply(commonest)) : QColor();
}

// One row per interface language, in the column "language".
inline void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    for (const QString &code : l10n::languageListOrder())
        QTest::newRow(qPrintable(code)) << code;
}

// The part of `w` that shows under `root`: its rectangle in root's
// coordinates, cut by every widget between them (a scroll area's view).
inline QRect shownRect(QWidget *w, QWidget *root)
{
    QRect shown(w->mapTo(root, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return shown & root->rect();
}

// Whether `area` has no way to show what lies past its view's sides.
inline bool scrollsDownOnly(const QAbstractScrollArea *area)
{
    return area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

// The widget that cuts `w` off: one of its holders that `w` reaches out of;
// none when it fits. A scroll area's view scrolls by design, down and up
// always, sideways only where it has a scroll bar for it.
inline QWidget *cutBy(QWidget *w, QWidget *root)
{
    const QRect own(w->mapTo(root, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect holder(p->mapTo(root, QPoint(0, 0)), p->size());
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p) {
            const bool pastSides = own.left() < holder.left() || own.right() > holder.right();
            return pastSides && scrollsDownOnly(area) ? area : nullptr;
        }
        if (!holder.contains(own))
            return p;
        if (p == root)
            break;
    }
    return nullptr;
}

// The round buttons under `root` whose caption does not show whole
// (cutCaption) or that reach out of their holders.
inline QStringList roundButtonProblems(QWidget *root)
{
    QStringList out;
    for (RoundButton *b : root->findChildren<RoundButton *>()) {
        if (b->window() != root->window() || !b->isVisibleTo(root))
            continue;
        if (const QString cut = cutCaption(b); !cut.isEmpty())
            out.append(QStringLiteral("cut caption (%1 px wide): ").arg(b->width()) + cut);
        else if (cutBy(b, root))
            out.append(QStringLiteral("out of its box: ") + b->caption());
    }
    return out;
}

// Where a text widget's text stands, under `root`: a label's text where its
// alignment puts it in its box (a wide box with a short centred text covers
// little), a button's whole face.
inline QRect textRect(QWidget *w, QWidget *root)
{
    QRect drawn = w->rect();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        const QRect box = l->contentsRect();
        QSize text = l->sizeHint().boundedTo(box.size());
        if (l->wordWrap())
            text = QSize(
                std::min(box.width(), l->sizeHint().width()), std::min(box.height(), l->heightForWidth(box.width())));
        drawn = QStyle::alignedRect(l->layoutDirection(), l->alignment(), text, box);
    }
    return QRect(w->mapTo(root, drawn.topLeft()), drawn.size()) & shownRect(w, root);
}

// What `w` is drawn in: the widget that floats over others by design (a
// route, a snack bar, a floating button) nearest to it, else `root`.
inline QWidget *layerOf(QWidget *w, QWidget *root)
{
    for (QWidget *p = w; p && p != root; p = p->parentWidget())
        if (p->property(floatingLayer).toBool())
            return p;
    return root;
}

// How far the text of `l`, drawn as the label draws it, reaches past the
// sides of its box, in pixels (a pixel of a letter's smoothing aside): the
// sizes a label is laid out by are measured, and a line can still be drawn
// wider than it measured. Only a plain text the label draws itself (not one
// it lays out as a document, to select or as markup).
inline int inkPastSides(QLabel *l)
{
    const bool document = l->textFormat() == Qt::RichText
        || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))
        || (l->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    auto *label = qobject_cast<Label *>(l);
    if (document || l->text().isEmpty() || (label && label->isElided()))
        return 0;
    const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (box.isEmpty())
        return 0;
    const Qt::LayoutDirection direction = l->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, l->alignment())) | Qt::TextExpandTabs
        | (l->wordWrap() ? Qt::TextWordWrap : 0)
        | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    constexpr int room = 48;
    QImage image(box.width() + 2 * room, box.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(l->font());
        painter.setLayoutDirection(l->layoutDirection());
        painter.setPen(Qt::black);
        const QRect drawn(room, 0, box.width(), box.height());
        // What the kit's label draws, and what Qt's own draws.
        if (label)
            drawLabelText(painter, drawn, flags | Qt::TextDontClip, l->text());
        else
            painter.drawText(drawn, flags | Qt::TextDontClip, l->text());
    }
    int past = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                past = std::max({ past, room - x, x - (room + box.width() - 1) });
    return past > 1 ? past : 0;
}

// What a picture must not show: a one-line text cut by its box, a wrapped
// text cut at its foot or with a word wider than its box, a label's text
// drawn past its box's sides, a button too narrow for its text (a push
// button's whole text, the longest word of a button that draws its own
// caption, a Chinese, Japanese or Korean word taken whole), a text or icon
// out of its holder, a scroll area's content wider than a view that cannot
// scroll sideways, and texts (labels and buttons) of one layer drawn over one
// another.
inline QStringList layoutProblems(QWidget *root)
{
    QStringList out;
    for (const QString &text : clippedTexts(root))
        out.append(QStringLiteral("cut: ") + text);
    QList<QWidget *> texts;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Another window (a popup) is a picture of its own.
        if (w->window() != root->window() || !w->isVisibleTo(root) || shownRect(w, root).isEmpty())
            continue;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w);
            area && scrollsDownOnly(area) && area->horizontalScrollBar()->maximum() > 0)
            out.append(QStringLiteral("wider than its view (%1 px past %2): ")
                           .arg(area->horizontalScrollBar()->maximum())
                           .arg(area->viewport()->width())
                + area->objectName());
        // An icon (a row's arrow, a state) reads as much as a text.
        const bool text = (qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->text().isEmpty())
            || (qobject_cast<QAbstractButton *>(w) && !static_cast<QAbstractButton *>(w)->text().isEmpty())
            || qobject_cast<QLineEdit *>(w) || qobject_cast<IconView *>(w);
        if (text && cutBy(w, root))
            out.append(QStringLiteral("out of its box (%1): ").arg(cutBy(w, root)->metaObject()->className())
                + w->objectName() + u' '
                + (qobject_cast<QLabel *>(w)                 ? static_cast<QLabel *>(w)->text()
                        : qobject_cast<QAbstractButton *>(w) ? static_cast<QAbstractButton *>(w)->text()
                        : qobject_cast<QLineEdit *>(w)       ? QStringLiteral("(field)")
                                                             : QStringLiteral("(icon)")));
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty())
                continue;
            texts.append(l);
            // A quarter line of slack: a script's fallback font (Arabic in a
            // Latin face) measures a few pixels taller than the lines it draws.
            if (l->wordWrap() && l->heightForWidth(l->width()) > l->height() + l->fontMetrics().lineSpacing() / 4)
                out.append(QStringLiteral("cut at the foot (%1 of %2 px): ")
                               .arg(l->height())
                               .arg(l->heightForWidth(l->width()))
                    + l->text());
            if (l->wordWrap() && l->minimumSizeHint().width() > l->width() + 1)
                out.append(QStringLiteral("a word wider than its box: ") + l->text());
            else if (const int past = inkPastSides(l))
                out.append(QStringLiteral("drawn %1 px past its box: ").arg(past) + l->text());
        } else if (auto *b = qobject_cast<QPushButton *>(w); b && !b->text().isEmpty()) {
            texts.append(b);
            if (b->sizeHint().width() > b->width() + 1)
                out.append(QStringLiteral("cut button: ") + b->text());
        } else if (auto *c = qobject_cast<QAbstractButton *>(w); c && !c->text().isEmpty()) {
            if (widestUnbreakable(c->text(), c->font()) > c->width() - 4)
                out.append(QStringLiteral("cut caption (%1, %2 of %3 px): ")
                               .arg(QString::fromLatin1(c->metaObject()->className()))
                               .arg(c->width())
                               .arg(widestUnbreakable(c->text(), c->font()))
                    + c->text());
        }
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QWidget *a = texts.at(i);
            QWidget *b = texts.at(j);
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || layerOf(a, root) != layerOf(b, root))
                continue;
            const QRect both = textRect(a, root) & textRect(b, root);
            if (both.width() > 2 && both.height() > 2) {
                const auto textOf = [](QWidget *w) {
                    auto *l = qobject_cast<QLabel *>(w);
                    return l ? l->text() : static_cast<QAbstractButton *>(w)->text();
                };
                out.append(QStringLiteral("over one another: ") + textOf(a) + QStringLiteral(" / ") + textOf(b));
            }
        }
    return out;
}

} // namespace hvt::testing

// Fails the test when the picture of `root` shows a cut or overlapping text.
#define HVT_VERIFY_WHOLE(root, what)                                                                                   \
    do {                                                                                                               \
        const QStringList hvtProblems = hvt::testing::layoutProblems(root);                                            \
        QVERIFY2(hvtProblems.isEmpty(),                                                                                \
            qPrintable(QString(what) + QStringLiteral(": ") + hvtProblems.join(QStringLiteral(" | "))));               \
    } while (false)
