// Theme, brand graphics, page routing and the overlay kit.
#include "kit/adaptive.h"
#include "kit/bamboo_pattern.h"
#include "kit/brand_mark.h"
#include "kit/nav_bar.h"
#include "kit/theme.h"
#include "kit/time_ring.h"
#include "kit/ui_kit.h"
#include "test_main.h"

#include "i18n.h"
#include "l10n/catalogue.h"
#include "test_gallery_support.h"

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;

namespace {

// A navigator as the whole window, with a plain first page.
struct FoundationWindow {
    explicit FoundationWindow(int width, int height = 700)
    {
        nav.resize(width, height);
        root = new QWidget;
        new QLineEdit(root);
        nav.setRootPage(root);
        nav.show();
    }
    Navigator nav;
    QWidget *root;
};

// The widget's own drawing on a transparent image (grab() would add the
// window background under a top-level widget).
QImage drawn(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestUiFoundation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    void cleanup()
    {
        setAnimationsEnabled(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // ---- theme ----

    void themeRoles()
    {
        const Theme light = hvtTheme(Brightness::light);
        const Theme dark = hvtTheme(Brightness::dark);
        QCOMPARE(light.scheme.primary.rgba(), 0xFF0E6B5Cu);
        QCOMPARE(dark.scheme.primary.rgba(), 0xFF6FD3BCu);
        // The floating button keeps the brand teal in the dark theme.
        QCOMPARE(dark.fabBackground.rgba(), 0xFF0E6B5Cu);
        QCOMPARE(light.fabBackground.rgba(), 0xFF0E6B5Cu);
        QCOMPARE(light.scheme.surface.rgba(), 0xFFFAF6EFu);
        QCOMPARE(dark.scheme.surface.rgba(), 0xFF0F1A18u);
        QCOMPARE(dark.scheme.outlineVariant.rgba(), 0xFF3B4D48u);
        // Roles the brand leaves alone stay as generated from the seed.
        QCOMPARE(light.scheme.error.rgba(), 0xFFBA1A1Au);
        QCOMPARE(dark.scheme.error.rgba(), 0xFFFFB4ABu);
        QVERIFY(light.scheme.primaryContainer != dark.scheme.primaryContainer);
        QCOMPARE(light.cardFill, QColor(Qt::white));
        QCOMPARE(dark.cardFill.rgba(), 0xFF172522u);
        QCOMPARE(dark.chipDisabledFill.rgba(), 0xFF16211Fu);
        QCOMPARE(light.headlineSmall.weight, 700);
        QCOMPARE(light.titleLarge.letterSpacing, -0.2);
        QVERIFY(Hvt::fallback().isEmpty());
    }

    void themeReachesQtWidgets()
    {
        ThemeController::instance().setBrightness(Brightness::dark);
        QCOMPARE(qApp->palette().color(QPalette::Window), hvtTheme(Brightness::dark).scheme.surface);
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("arrow_drop_down_dark")));
        QCOMPARE(currentTheme().brightness, Brightness::dark);
        QSignalSpy changed(&ThemeController::instance(), &ThemeController::changed);
        ThemeController::instance().setBrightness(Brightness::light);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(qApp->palette().color(QPalette::Window), hvtTheme(Brightness::light).scheme.surface);
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("arrow_drop_down_light")));
    }

    // ---- brand graphics ----

    void brandMarkScales()
    {
        BrandMark big(60);
        BrandMark small(30);
        const QImage a = drawn(&big);
        const QImage b = drawn(&small);
        const QColor yellow = QColor::fromRgba(0xFFFFCD00);
        // The star's centre, the white dot and the gradient, at full and half size.
        QVERIFY(near(a.pixelColor(30, 16), yellow));
        QVERIFY(near(b.pixelColor(15, 8), yellow));
        QVERIFY(near(a.pixelColor(30, 40), Qt::white));
        QVERIFY(near(b.pixelColor(15, 20), Qt::white));
        QVERIFY(near(a.pixelColor(5, 30), QColor::fromRgba(0xFF0F785F), 30));
        // A 5.2-wide stroke is about 2.6 wide at half size: a point 2 px off the
        // left leg's middle is white at 60 and background at 30 (scaled).
        QVERIFY(near(a.pixelColor(22, 39), Qt::white, 40));
        QCOMPARE(a.pixelColor(0, 0).alpha(), 0); // rounded corner
    }

    void timeRing_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("hasFraction");
        QTest::addColumn<bool>("amber");
        QTest::addColumn<double>("share");
        QTest::newRow("0.15 white") << 0.15 << true << false << 0.15;
        QTest::newRow("0.149 amber") << 0.149 << true << true << 0.149;
        QTest::newRow("1.7 full white") << 1.7 << true << false << 1.0;
        QTest::newRow("-0.2 track only") << -0.2 << true << true << 0.0;
        QTest::newRow("none full white") << 0.0 << false << false << 1.0;
    }

    void timeRing()
    {
        QFETCH(double, fraction);
        QFETCH(bool, hasFraction);
        QFETCH(bool, amber);
        QFETCH(double, share);
        TimeRing ring;
        ring.setFraction(hasFraction ? std::optional<qreal>(fraction) : std::nullopt);
        QCOMPARE(ring.currentArcColor(), amber ? QColor::fromRgba(0xFFE3A93C) : QColor(Qt::white));
        QCOMPARE(ring.drawnShare(), share);
        // A point 6° clockwise from the top lies on the arc whenever it is drawn.
        const QImage image = drawn(&ring);
        const qreal r = 56 - 0.09 * 112 / 2;
        const QPoint onArc(qRound(56 + r * std::sin(0.1)), qRound(56 - r * std::cos(0.1)));
        const QColor seen = image.pixelColor(onArc);
        if (share > 0.02) {
            QCOMPARE(seen.alpha(), 255);
            QVERIFY(near(seen, ring.currentArcColor()));
        } else {
            QVERIFY(seen.alpha() < 0x50); // the 20% track alone
        }
    }

    void bambooPatternIsFixedAndMirrors()
    {
        for (const auto &leaf : BambooPattern::leaves()) {
            QVERIFY(leaf.x >= 0.45 && leaf.x < 1.05);
            QVERIFY(leaf.y >= -0.1 && leaf.y < 1.0);
            QVERIFY(leaf.length >= 40 && leaf.length < 90);
            QVERIFY(leaf.angle >= -0.9 && leaf.angle < -0.2);
        }
        auto render = [](QSize size, bool mirrored) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            BambooPattern(QColor(255, 255, 255, 31)).paint(p, QRectF(QPointF(0, 0), size), mirrored);
            return image;
        };
        const QImage first = render({ 320, 160 }, false);
        QCOMPARE(render({ 320, 160 }, false), first);
        // Mirrored drawing equals the mirrored picture, up to anti-aliasing.
        const QImage mirrored = render({ 320, 160 }, true);
        const QImage flipped = first.mirrored(true, false);
        int differing = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                differing += std::abs(qRed(mirrored.pixel(x, y)) - qRed(flipped.pixel(x, y))) > 6;
        QVERIFY(differing < first.width() * first.height() / 200);
        // The leaves gather in the right half.
        auto brightness = [&first](int x0, int x1) {
            qint64 sum = 0;
            for (int y = 0; y < first.height(); ++y)
                for (int x = x0; x < x1; ++x)
                    sum += qRed(first.pixel(x, y));
            return sum;
        };
        QVERIFY(brightness(160, 320) > 4 * brightness(0, 160));
        QVERIFY(BambooPattern(Qt::white).shouldRepaint(BambooPattern(Qt::red)));
        QVERIFY(!BambooPattern(Qt::white).shouldRepaint(BambooPattern(Qt::white)));
    }

    void navBarBadgesAndTaps()
    {
        QList<int> taps;
        HvtNavBar bar(0, [&taps](int i) { taps.append(i); },
            { { 0, Icon::home, QStringLiteral("Home") }, { 3, Icon::chat, QStringLiteral("Chat") } });
        bar.resize(360, bar.sizeHint().height());
        QVERIFY(!bar.cell(0)->showsBadge());
        QVERIFY(bar.cell(1)->showsBadge());
        QVERIFY(bar.cell(0)->isChecked());
        QVERIFY(!bar.cell(1)->isChecked());
        QCOMPARE(bar.cell(1)->accessibleName(), QStringLiteral("Chat"));
        // The badge is orange on the icon of the second cell only.
        auto orangePixels = [](QWidget *w) {
            const QImage img = w->grab().toImage();
            int n = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += near(img.pixelColor(x, y), QColor::fromRgba(Hvt::orange), 20) ? 1 : 0;
            return n;
        };
        QVERIFY(orangePixels(bar.cell(1)) > 20);
        QCOMPARE(orangePixels(bar.cell(0)), 0);
        QTest::mouseClick(bar.cell(1), Qt::LeftButton);
        QTest::mouseClick(bar.cell(0), Qt::LeftButton);
        QCOMPARE(taps, (QList<int> { 1, 0 }));
        // The bar decides the selection, not the click.
        QVERIFY(bar.cell(0)->isChecked());
        bar.setSelected(1);
        QVERIFY(bar.cell(1)->isChecked());
        QVERIFY(!bar.cell(0)->isChecked());
    }

    // ---- routing ----

    void routeKindByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("899 full page") << 899 << false;
        QTest::newRow("900 side sheet") << 900 << true;
    }

    void routeKindByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        FoundationWindow w(width);
        QCOMPARE(isWide(w.root), sheet);
        openPage(w.root, new QWidget);
        QCOMPARE(w.nav.depth(), 2);
        QCOMPARE(bool(qobject_cast<SideSheetRoute *>(w.nav.topRoute())), sheet);
        QCOMPARE(bool(qobject_cast<PageRoute *>(w.nav.topRoute())), !sheet);
        // A full page hides the page below; a sheet leaves it in view, dimmed.
        QCOMPARE(w.nav.routes().first()->isVisible(), sheet);
    }

    void sideSheetFollowsTheWindowWidth()
    {
        FoundationWindow w(1000);
        openPage(w.root, new QWidget);
        auto *sheet = qobject_cast<SideSheetRoute *>(w.nav.topRoute());
        QVERIFY(sheet);
        QCOMPARE(sheet->surfaceRect(), QRect(440, 0, 560, 700));
        w.nav.resize(700, 700);
        QCOMPARE(sheet->surfaceRect(), QRect(140, 0, 560, 700));
        w.nav.resize(600, 500);
        QCOMPARE(sheet->surfaceRect(), QRect(0, 0, 600, 500));
        // Still a sheet after narrowing, over a page that stays shown.
        QVERIFY(w.nav.routes().first()->isVisible());
    }

    void sideSheetMirrorsInRightToLeft_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left-to-right") << false;
        QTest::newRow("right-to-left") << true;
    }

    void sideSheetMirrorsInRightToLeft()
    {
        QFETCH(bool, rtl);
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        FoundationWindow w(1000);
        setAnimationsEnabled(true);
        openPage(w.root, new QWidget);
        auto *sheet = qobject_cast<SideSheetRoute *>(w.nav.topRoute());
        // It starts one sheet width beyond the end edge…
        QCOMPARE(sheet->surfaceRect().x(), rtl ? -560 : 1000);
        QTRY_COMPARE(sheet->progress(), 1.0);
        // …and rests against it, its rounded corners facing the window.
        QCOMPARE(sheet->surfaceRect().x(), rtl ? 0 : 440);
        const QPainterPath shape = sheet->surface()->shape();
        const QPointF startTop = rtl ? QPointF(559.5, 0.5) : QPointF(0.5, 0.5);
        const QPointF endTop = rtl ? QPointF(0.5, 0.5) : QPointF(559.5, 0.5);
        QVERIFY(!shape.contains(startTop));
        QVERIFY(shape.contains(endTop));
    }

    void pageResultsReachTheOpener()
    {
        FoundationWindow w(1000);
        auto *page = new QWidget;
        Pending<QVariant> result = openPage(w.root, page);
        closePageWith(page, QStringLiteral("done"));
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.result()->toString(), QStringLiteral("done"));
        QCOMPARE(w.nav.depth(), 1);

        auto *plain = new QWidget;
        Pending<QVariant> none = openPage(w.root, plain);
        closePage(plain);
        QTRY_VERIFY(none.isDone());
        QVERIFY(!none.result()->isValid());
    }

    void pendingCanBeAwaited()
    {
        FoundationWindow w(600);
        auto *page = new QWidget;
        auto task = [](Navigator *nav, QWidget *page) -> QCoro::Task<QString> {
            const QVariant v = co_await nav->pushPage(page);
            co_return v.toString();
        }(&w.nav, page);
        QTimer::singleShot(0, page, [page] { closePageWith(page, QStringLiteral("awaited")); });
        QCOMPARE(QCoro::waitFor(task), QStringLiteral("awaited"));
    }

    void closePageOnlyClosesTheTopPage()
    {
        FoundationWindow w(1000);
        closePage(w.root); // the first page never closes
        QCOMPARE(w.nav.depth(), 1);
        auto *page = new QWidget;
        openPage(w.root, page);
        auto *box = new DialogBox(QStringLiteral("Above"));
        showDialog(page, box);
        QCOMPARE(w.nav.depth(), 3);
        closePage(page); // a dialog is above it
        QCOMPARE(w.nav.depth(), 3);
        popRoute(box);
        closePage(page);
        QCOMPARE(w.nav.depth(), 1);
    }

    // A route is about what its page is marked with, else about what is
    // marked around where it was opened; closing a subject closes every route
    // about it, leave guards or not, and nothing else.
    void closingASubjectClosesWhatIsAboutIt()
    {
        FoundationWindow w(1000);
        auto *card = new QWidget(w.root); // a device's card on the first page
        setRouteSubject(card, QStringLiteral("d1"));
        auto *sheet = new DialogBox(QStringLiteral("From the card"));
        showDialog(card, sheet);
        auto *rulePage = new QWidget;
        setRouteSubject(rulePage, QStringLiteral("d1"));
        openPage(w.root, rulePage);
        setLeaveGuard(rulePage, [] { return false; }); // unsaved changes
        auto *field = new QLineEdit(rulePage);
        auto *dialog = new DialogBox(QStringLiteral("Over the rule page"));
        showDialog(field, dialog);
        auto *editor = new QWidget;
        openPage(rulePage, editor);
        auto *childPage = new QWidget; // about the child, wherever it opens from
        setRouteSubject(childPage, QString());
        openPage(rulePage, childPage);
        auto *other = new QWidget;
        setRouteSubject(other, QStringLiteral("d2"));
        openPage(w.root, other);
        auto *unrelated = new QWidget; // pushed by itself, like a ringing call
        w.nav.pushPage(unrelated);
        auto *its = new DialogBox(QStringLiteral("Over the unrelated page"));
        showDialog(unrelated, its);
        QCOMPARE(w.nav.depth(), 9);

        QCOMPARE(w.nav.closeSubject(QString()), 0);
        QCOMPARE(w.nav.closeSubject(QStringLiteral("d1")), 4);
        QList<QWidget *> left;
        for (Route *route : w.nav.routes())
            left.append(route->page());
        QCOMPARE(left, (QList<QWidget *> { w.root, childPage, other, unrelated, its }));
        QCOMPARE(w.nav.closeSubject(QStringLiteral("d1")), 0);
    }

    // A page closes after what it was opened from went away (its device's
    // dashboard made again): the focus lands where the page below says, not
    // handed on as Tab would, which would light a focus ring untouched.
    void aClosedPageGivesTheFocusBackWithoutTab()
    {
        FoundationWindow w(1000);
        QVERIFY(QTest::qWaitForWindowActive(&w.nav));
        auto *opener = new QPushButton(QStringLiteral("Open"), w.root);
        auto *next = new QPushButton(QStringLiteral("Next"), w.root);
        next->move(0, 60);
        opener->show();
        next->show();
        opener->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(opener->hasFocus());
        auto *page = new QWidget;
        new QPushButton(QStringLiteral("On the page"), page);
        openPage(opener, page);
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || w.nav.topRoute()->hasFocus());
        opener->hide();
        struct Reasons : QObject {
            QList<Qt::FocusReason> seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::FocusIn)
                    seen.append(static_cast<QFocusEvent *>(event)->reason());
                return false;
            }
        } reasons;
        qApp->installEventFilter(&reasons);
        w.nav.removeRoute(w.nav.topRoute());
        settle();
        qApp->removeEventFilter(&reasons);
        QVERIFY(!next->hasFocus());
        QVERIFY2(!reasons.seen.contains(Qt::TabFocusReason), "the focus was handed on as Tab does");
    }

    void barrierAsksTheLeaveGuard()
    {
        FoundationWindow w(1000);
        auto *page = new QWidget;
        int asked = 0;
        bool allow = false;
        setLeaveGuard(page, [&] {
            ++asked;
            return allow;
        });
        Pending<QVariant> result = openPage(w.root, page);
        Route *sheet = w.nav.topRoute();
        // A tap on the dimmed barrier (left of the sheet) is a request, not an order.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(100, 300));
        QCOMPARE(asked, 1);
        QCOMPARE(w.nav.depth(), 2);
        // A tap inside the sheet is the page's own.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(700, 300));
        QCOMPARE(asked, 1);
        allow = true;
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(asked, 2);
        QCOMPARE(w.nav.depth(), 1);
        QTRY_VERIFY(result.isDone());
        QVERIFY(!result.result()->isValid());
        // Closing from the page itself (after its own save) is not a request.
        auto *saved = new QWidget;
        setLeaveGuard(saved, [] { return false; });
        openPage(w.root, saved);
        closePage(saved);
        QCOMPARE(w.nav.depth(), 1);
    }

    // Escape goes back from a full-window page as its back arrow does; a page
    // with a back of its own (a call) keeps it; the first page never goes.
    void escapeClosesFullWindowPages()
    {
        FoundationWindow w(1000);
        Pending<QVariant> result = w.nav.pushPage(new Scaffold(QStringLiteral("How to use")));
        QCOMPARE(w.nav.depth(), 2);
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QCOMPARE(w.nav.depth(), 1);
        QTRY_VERIFY(result.isDone());
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QCOMPARE(w.nav.depth(), 1);
        w.nav.pushPage(new QWidget);
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QCOMPARE(w.nav.depth(), 2);
    }

    // Enter presses a dialog's filled action, also while another of its
    // buttons has the focus; in a text field Enter is the field's.
    void enterPressesTheDialogsFilledAction()
    {
        FoundationWindow w(1000);
        QVERIFY(QTest::qWaitForWindowActive(&w.nav));
        auto *box = new DialogBox(QStringLiteral("Remove?"));
        QPushButton *cancel = box->addAction(QStringLiteral("Cancel"), false);
        QPushButton *ok = box->addAction(QStringLiteral("Remove"), true);
        QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("cancel")); });
        QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("ok")); });
        Pending<QVariant> answer = showDialog(w.root, box);
        QTRY_COMPARE(w.nav.topRoute()->progress(), 1.0);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        QTRY_VERIFY(answer.isDone());
        QCOMPARE(answer.result()->toString(), QStringLiteral("ok"));

        auto *named = new DialogBox(QStringLiteral("Name"));
        auto *field = new QLineEdit;
        named->addContent(field);
        int pressed = 0;
        QObject::connect(
            named->addAction(QStringLiteral("Save"), true), &QPushButton::clicked, named, [&] { ++pressed; });
        showDialog(w.root, named);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(pressed, 0);
        popRoute(named);
    }

    // A click or an action leaves no focus ring on a push button; Tab does.
    void pushButtonsRingOnlyKeyboardFocus()
    {
        FoundationWindow w(1000);
        QVERIFY(QTest::qWaitForWindowActive(&w.nav));
        auto *first = new QPushButton(QStringLiteral("Locate now"), w.root);
        auto *second = new QPushButton(QStringLiteral("Open map"), w.root);
        first->show();
        second->show();
        first->setFocus(Qt::MouseFocusReason);
        QVERIFY(!first->property("hvtFocusVisible").toBool());
        // The action disables its button: the focus moves on, and shows no ring there.
        first->setEnabled(false);
        QTRY_VERIFY(second->hasFocus());
        QVERIFY(!second->property("hvtFocusVisible").toBool());
        // Tab, pressed by the parent, rings the button it reaches.
        first->setEnabled(true);
        first->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(second->hasFocus());
        QVERIFY(second->property("hvtFocusVisible").toBool());
        second->clearFocus();
        QVERIFY(!second->property("hvtFocusVisible").toBool());
    }

    void openRoutesAnswerWhenTheWindowGoes()
    {
        auto *w = new FoundationWindow(1000);
        Pending<QVariant> result = openPage(w->root, new QWidget);
        delete w;
        QTRY_VERIFY(result.isDone());
        QVERIFY(!result.result()->isValid());
    }

    void focusStaysInTheTopPopup()
    {
        FoundationWindow w(1000);
        QVERIFY(QTest::qWaitForWindowActive(&w.nav));
        auto *below = w.root->findChild<QLineEdit *>();
        auto *box = new DialogBox(QStringLiteral("Name"));
        auto *field = new QLineEdit;
        box->addContent(field);
        showDialog(w.root, box);
        QTRY_VERIFY(field->hasFocus());
        below->setFocus();
        QTRY_VERIFY(field->hasFocus());
        popRoute(box);
        QTRY_VERIFY(!w.nav.topRoute()->isAncestorOf(field));
    }

    void maxWidthCentresItsChild()
    {
        auto *child = new QWidget;
        MaxWidth box(980, child);
        box.resize(1200, 400);
        box.show();
        QCOMPARE(child->geometry(), QRect(110, 0, 980, 400));
        box.resize(700, 400);
        QCOMPARE(child->geometry(), QRect(0, 0, 700, 400));
    }

    // A label on a tappable row takes the row's text role from its parent
    // button: the colour it asks for must survive that, and a disabled row
    // still greys it.
    void aLabelOnARowDrawsItsOwnColour_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("light") << int(Brightness::light) << true;
        QTest::newRow("dark") << int(Brightness::dark) << true;
        QTest::newRow("disabled") << int(Brightness::light) << false;
    }
    void aLabelOnARowDrawsItsOwnColour()
    {
        QFETCH(int, brightness);
        QFETCH(bool, enabled);
        ThemeController::instance().setBrightness(Brightness(brightness));
        Tappable row;
        row.setOnTap([] {});
        auto *label = new Label(QStringLiteral("Delete account"), currentTheme().bodyLarge, role::error);
        (new QVBoxLayout(&row))->addWidget(label);
        row.setEnabled(enabled);
        row.resize(300, 60);
        row.show();
        QTRY_VERIFY_WITH_TIMEOUT(label->width() > 0, 2000);
        const QColor expected = enabled ? currentTheme().scheme.error
                                        : currentTheme().palette().color(QPalette::Disabled, QPalette::ButtonText);
        const QColor ink = inkColour(label);
        ThemeController::instance().setBrightness(Brightness::light);
        QVERIFY2(near(ink, expected, 2) && std::abs(ink.alpha() - expected.alpha()) <= 2,
            qPrintable(ink.name(QColor::HexArgb) + QStringLiteral(" for ") + expected.name(QColor::HexArgb)));
    }

    // Arabic wrapped in a label stays inside its box at every width, also
    // where a line's end comes within a space of the box's edge (Qt's own
    // drawing sets such a line one space further out: "DNS" read "ONS").
    // The label's margins are room to draw into, so that what its box would
    // cut shows; a plain QLabel at the same widths shows the gallery check
    // sees what this is about.
    void wrappedArabicStaysInsideItsBox()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        const QString text = QStringLiteral("استخدم قفل التطبيقات المدمج في التلفاز ومرشّح DNS عائليًا.");
        constexpr int room = 24;
        Label label(text, currentTheme().bodySmall, role::onSurfaceVariant);
        label.setWordWrap(true);
        label.setContentsMargins(room, 0, room, 0);
        QLabel plain(text);
        plain.setFont(label.font());
        plain.setWordWrap(true);
        plain.setAlignment(label.alignment());
        int qtPast = 0;
        for (int width = 120; width <= 360; ++width) {
            label.setFixedSize(width + 2 * room, label.heightForWidth(width + 2 * room));
            plain.setFixedSize(width, plain.heightForWidth(width));
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int past = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        past = std::max({ past, room - x, x - (room + width - 1) });
            QVERIFY2(past <= 1, qPrintable(QStringLiteral("%1 px past a box %2 wide").arg(past).arg(width)));
            qtPast = std::max(qtPast, hvt::testing::inkPastSides(&plain));
        }
        QVERIFY(qtPast > 1);
    }

    // ---- overlay kit ----

    void snackBarSitsWithItsPageAndReplacesTheLast()
    {
        FoundationWindow w(1000);
        showSnackBar(w.root, QStringLiteral("first"));
        SnackBar *first = currentSnackBar(w.root);
        QVERIFY(first);
        QVERIFY(first->geometry().center().x() > 400 && first->geometry().center().x() < 600);
        auto *page = new QWidget;
        openPage(w.root, page);
        showSnackBar(page, QStringLiteral("<b>second</b>"));
        SnackBar *second = currentSnackBar(w.root);
        QVERIFY(second && second != first);
        QCOMPARE(second->text(), QStringLiteral("<b>second</b>"));
        QVERIFY(first->isDismissed());
        // Over the side sheet, inside its 560 on the end side.
        QVERIFY(second->geometry().left() >= 440);
        auto *label = second->findChild<QLabel *>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void switchAndChipsToggle()
    {
        Switch toggle;
        QSignalSpy toggled(&toggle, &Switch::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggled.size(), 1);
        QVERIFY(toggle.isChecked());
        Chip choice(QStringLiteral("Mon"));
        const int narrow = choice.sizeHint().width();
        QTest::mouseClick(&choice, Qt::LeftButton);
        QVERIFY(choice.isChecked());
        QVERIFY(choice.sizeHint().width() > narrow); // the check mark joins the label
        Chip action(QStringLiteral("Custom…"), Chip::Kind::action);
        QTest::mouseClick(&action, Qt::LeftButton);
        QVERIFY(!action.isChecked());
    }

    // Rows from the start edge, mirrored right to left, or centred (the
    // sign-in page's links): three 80-px boxes in 200 px take two rows.
    void flowLayoutWrapsRows_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("ltr") << false << false << QList<int> { 0, 88, 0 };
        QTest::newRow("rtl") << true << false << QList<int> { 120, 32, 120 };
        QTest::newRow("ltr centred") << false << true << QList<int> { 16, 104, 60 };
        QTest::newRow("rtl centred") << true << true << QList<int> { 104, 16, 60 };
    }

    void flowLayoutWrapsRows()
    {
        QFETCH(bool, rtl);
        QFETCH(bool, centred);
        QFETCH(QList<int>, lefts);
        QWidget holder;
        holder.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto *flow = new FlowLayout(&holder, 8, 8);
        flow->setCentred(centred);
        QList<QWidget *> boxes;
        for (int i = 0; i < 3; ++i) {
            auto *box = new QWidget;
            box->setFixedSize(80, 30);
            flow->addWidget(box);
            boxes.append(box);
        }
        QCOMPARE(flow->heightForWidth(200), 30 + 8 + 30);
        holder.resize(200, 68);
        flow->setGeometry(QRect(0, 0, 200, 68));
        QCOMPARE((QList<int> { boxes[0]->x(), boxes[1]->x(), boxes[2]->x() }), lefts);
        QCOMPARE((QList<int> { boxes[0]->y(), boxes[1]->y(), boxes[2]->y() }), (QList<int> { 0, 0, 38 }));
    }

    void collapsibleCardOpensOnTap()
    {
        CollapsibleCard card(Icon::iphone, QStringLiteral("Title"), QStringLiteral("Sub"));
        card.body()->addWidget(new QLabel(QStringLiteral("inside")));
        card.show();
        QVERIFY(!card.isExpanded());
        QVERIFY(!card.bodyWidget()->isVisible());
        QTest::mouseClick(card.header(), Qt::LeftButton);
        QVERIFY(card.isExpanded());
        QVERIFY(card.bodyWidget()->isVisible());
    }
};

HVT_TEST_MAIN(TestUiFoundation)
#include "test_ui_foundation.moc"
