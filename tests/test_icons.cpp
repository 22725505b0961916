// The icon system: every glyph of every table drawn by the one painter and the
// one view, at both pixel densities and in both text directions.
#include "test_main.h"
#include "auth/auth_icons.h"
#include "dashboard/dashboard_icons.h"
#include "home/home_icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "lock/lock_icons.h"
#include "updates/update_icons.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace hvt;

Q_DECLARE_METATYPE(hvt::Glyph)

namespace {

struct Table {
    const char *name;
    int count;
    Glyph (*at)(int index);
};

const Table tables[] = {
    { "kit", int(Icon::schedule) + 1, [](int i) { return glyph(Icon(i)); } },
    { "auth", int(AuthIcon::logout) + 1, [](int i) { return glyph(AuthIcon(i)); } },
    { "home", int(HomeIcon::childFace) + 1, [](int i) { return glyph(HomeIcon(i)); } },
    { "lock", int(LockIcon::devices) + 1, [](int i) { return glyph(LockIcon(i)); } },
    { "dashboard", int(DashIcon::error) + 1, [](int i) { return glyph(DashIcon(i)); } },
    { "updates", int(UpdateIcon::install) + 1, [](int i) { return glyph(UpdateIcon(i)); } },
};

void addEveryGlyph()
{
    QTest::addColumn<Glyph>("glyph");
    for (const Table &table : tables)
        for (int i = 0; i < table.count; ++i)
            QTest::addRow("%s %d", table.name, i) << table.at(i);
}

// The widget's own drawing on a transparent image.
QImage iconDrawn(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour of the most opaque pixel: where a glyph is solid, its ink.
QColor solidInk(const QImage &image)
{
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
    return QColor::fromRgba(best);
}

// The largest difference of one channel between two images of one size.
int difference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({ most, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
        }
    return most;
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::instance().setBrightness(Brightness::light); }

    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void paintsInsideItsBoxInTheInk_data() { addEveryGlyph(); }
    void paintsInsideItsBoxInTheInk()
    {
        QFETCH(Glyph, glyph);
        const QColor ink(0xC0, 0x30, 0x20);
        for (qreal dpr : { 1.0, 2.0 }) {
            // A 24 box in the middle of a 48 image: nothing may reach the margin.
            QImage image(QSize(48, 48) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paintIcon(painter, glyph, QRectF(12, 12, 24, 24), ink);
            painter.end();
            const QRect box = QRect(QPoint(12, 12) * dpr, QSize(24, 24) * dpr).adjusted(-1, -1, 1, 1);
            int solid = 0;
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    solid += alpha > 128;
                    outside += alpha > 0 && !box.contains(x, y);
                }
            QVERIFY2(solid >= 12 * dpr * dpr, qPrintable(QString::number(solid)));
            QCOMPARE(outside, 0);
            QCOMPARE(solidInk(image), ink);
        }
    }

    // Only directional glyphs turn round in a right-to-left layout, and the
    // factory's mirrored icon is the view's.
    void viewMirrorsDirectionalGlyphs_data() { addEveryGlyph(); }
    void viewMirrorsDirectionalGlyphs()
    {
        QFETCH(Glyph, glyph);
        IconView view(glyph, 24, role::primary);
        const QImage ltr = iconDrawn(&view);
        view.setLayoutDirection(Qt::RightToLeft);
        const QImage rtl = iconDrawn(&view);
        if (glyph.directional) {
            // The same drawing turned round, up to the rounding of the edges.
            QVERIFY(difference(rtl, ltr.mirrored(true, false)) <= 4);
            QVERIFY(difference(rtl, ltr) > 128);
        } else {
            QCOMPARE(rtl, ltr);
        }
        const QImage made = makeIcon(glyph, currentTheme().scheme.primary, 24, glyph.directional)
                                .pixmap(QSize(24, 24), 1.0)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(made, rtl);
    }

    void directionalGlyphsAreTheArrows()
    {
        QList<Glyph> directional;
        for (const Table &table : tables)
            for (int i = 0; i < table.count; ++i)
                if (table.at(i).directional)
                    directional << table.at(i);
        QVERIFY(directional == (QList<Glyph> { Icon::arrowBack, Icon::chevronEnd }));
    }

    // A view in a theme role takes the new colour when the theme changes, and a
    // new glyph or colour shows at once.
    void viewFollowsTheThemeAndItsSetters()
    {
        QWidget window;
        auto *view = new IconView(Icon::lock, 24, role::primary, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor light = currentTheme().scheme.primary;
        QCOMPARE(solidInk(iconDrawn(view)), light);

        int paints = 0;
        struct Counter : QObject {
            int *paints;
            bool eventFilter(QObject *, QEvent *event) override
            {
                *paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        counter.paints = &paints;
        view->installEventFilter(&counter);
        QCoreApplication::processEvents();
        paints = 0;

        ThemeController::instance().setBrightness(Brightness::dark);
        QTRY_VERIFY(paints > 0);
        QVERIFY(currentTheme().scheme.primary != light);
        QCOMPARE(solidInk(iconDrawn(view)), currentTheme().scheme.primary);
        ThemeController::instance().setBrightness(Brightness::light);

        paints = 0;
        view->setIcon(AuthIcon::mail);
        QTRY_VERIFY(paints > 0);
        QCOMPARE(view->icon(), Glyph(AuthIcon::mail));
        const QColor fixed(0x12, 0x34, 0x56);
        paints = 0;
        view->setColor([fixed](const Theme &) { return fixed; });
        QTRY_VERIFY(paints > 0);
        QCOMPARE(solidInk(iconDrawn(view)), fixed);
    }
};

HVT_TEST_MAIN(TestIcons)
#include "test_icons.moc"
