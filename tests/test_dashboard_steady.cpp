// The dashboard holds still and tells the truth: the rule tiles and the quick
// modes do not move under the pointer, the time ring's centre makes room for
// what it shows, states read as last known while the app is offline, texts are
// not cut where a column less would show them, the page ends at its last card,
// the focus and Tab follow what is drawn, and notes keep 4.5:1.
#include "test_main.h"
#include "test_dashboard_view_support.h"

#include "dashboard/device_alerts.h"
#include "dashboard/quick_modes.h"
#include "dashboard/rule_grid.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/time_ring.h"
#include "kit/ui_kit.h"
#include "kit/widgets.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace hvt;
using namespace hvt::testing;

namespace {

// A dashboard of one Windows computer that reports now, changed first by `tweak`.
struct Shown {
    explicit Shown(const std::function<void(Device &, const Instant &)> &tweak = {}, int width = 1000,
        const std::optional<Instant> &at = std::nullopt)
        : w(width, 900)
    {
        if (at)
            h.clock.jump(at->msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        Device pc = liveDevice("d1", DevicePlatform::windows, h.clock.now());
        if (tweak)
            tweak(pc, h.clock.now());
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        dash = showDashboard(w, h, QStringLiteral("d1"));
    }
    Device device() const { return *h.current(QStringLiteral("d1")); }

    DashHarness h;
    DashWindow w;
    Dashboard *dash = nullptr;
};

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast of a label's colour against what is drawn beside its
// text, just outside its two ends where no letters are, on the picture of `root`.
double lowestContrastAround(QWidget *root, Label *label)
{
    const QImage picture = root->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRect r(label->mapTo(root, QPoint(0, 0)), label->size());
    double lowest = 100;
    auto sample = [&](int x, int y) {
        const QPoint p(qRound(x * ratio), qRound(y * ratio));
        if (picture.rect().contains(p))
            lowest = std::min(lowest, contrast(label->color(), picture.pixelColor(p)));
    };
    for (int y = r.top() + 2; y <= r.bottom() - 2; y += 2) {
        sample(r.left() - 3, y);
        sample(r.right() + 3, y);
    }
    return lowest;
}

QList<QWidget *> tabChainFrom(QWidget *first, int steps)
{
    QList<QWidget *> out { first };
    QWidget *w = first;
    while (out.size() < steps) {
        w = w->nextInFocusChain();
        if (w == first)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            out.append(w);
    }
    return out;
}

} // namespace

class TestDashboardSteady : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAnimationsEnabled(false); }
    void init() { useLanguage(QStringLiteral("en")); }
    void cleanup()
    {
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        settle();
    }

    // ---- holding still under the pointer ----

    // A save that relabels a tile rebuilds it and moves the tiles after it:
    // while the pointer is over the grid, the tiles stay as drawn.
    void ruleTilesHoldStillUnderThePointer()
    {
        Shown s;
        Dashboard *dash = s.dash;
        RuleGrid *grid = bodyOf<RuleGrid>(dash, DashCard::rules);
        FeatureCard *web = grid->tile(RuleTileKind::webFilter);
        QVERIFY(!web->toggle()->isChecked());
        const QRect drawn = web->geometry();

        pointerOver(grid, true);
        Device next = s.device();
        next.policy.web.enabled = true;
        next.policy.dailyLimitMin = 45;
        dash->setDevice(next);
        settle();
        QCOMPARE(grid->tile(RuleTileKind::webFilter), web);
        QCOMPARE(web->geometry(), drawn);

        pointerOver(grid, false);
        settle();
        QVERIFY(grid->tile(RuleTileKind::webFilter) != web);
        QVERIFY(grid->tile(RuleTileKind::webFilter)->toggle()->isChecked());
    }

    // Starting a quick mode puts "Locked until" in front, under the pointer: a
    // second click at the same place locks again instead of unlocking.
    void aSecondClickOnAQuickModeDoesNotUndoIt()
    {
        Shown s({}, 1000, localAt(2026, 1, 5, 15, 0));
        DashHarness &h = s.h;
        auto *modes = bodyOf<QuickModes>(s.dash, DashCard::quickModes);
        QCOMPARE(modes->modes().first().kind, QuickModeKind::eyeBreak);
        ModeCard *card = modes->card(QuickModeKind::eyeBreak);
        const QRect drawn = card->geometry();

        pointerOver(modes, true);
        card->surface()->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        QVERIFY(h.saved("d1").last().lockedUntil);
        settle();
        QCOMPARE(modes->card(QuickModeKind::eyeBreak), card);
        QCOMPARE(card->geometry(), drawn);
        card->surface()->click();
        QTRY_COMPARE(h.saved("d1").size(), 2);
        QVERIFY(h.saved("d1").last().lockedUntil);

        pointerOver(modes, false);
        settle();
        QCOMPARE(modes->modes().first().kind, QuickModeKind::lockedUntil);
    }

    // ---- the time ring ----

    // After "Unlock all" the lock glyph gives way to the time: the centre
    // grows to hold it instead of cutting it in the glyph's box.
    void theRingsCentreMakesRoomForTheTime()
    {
        Shown s([](Device &d, const Instant &) { d.policy.lockedNow = true; });
        Dashboard *dash = s.dash;
        TimeRing *ring = heroOf(dash)->ring();
        QVERIFY(heroOf(dash)->centreText().isEmpty());

        Device next = s.device();
        next.policy.lockedNow = false;
        next.status.remainingMin = 95;
        dash->setDevice(next);
        settle();
        QCOMPARE(heroOf(dash)->centreText(), QStringLiteral("1:35\nleft"));
        QWidget *centre = ring->child();
        const QRect inside = ring->rect();
        QVERIFY(inside.contains(centre->geometry()));
        for (QLabel *label : centre->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(centre))
                continue;
            const QRect at(label->mapTo(centre, QPoint(0, 0)), label->size());
            QVERIFY2(centre->rect().contains(at), qPrintable(label->text()));
            QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height(),
                qPrintable(label->text()));
        }
        // Centred in the ring, both ways.
        QVERIFY(std::abs(centre->geometry().center().x() - inside.center().x()) <= 1);
        QVERIFY(std::abs(centre->geometry().center().y() - inside.center().y()) <= 1);
    }

    // ---- offline ----

    void statesReadAsLastKnownWhileOffline()
    {
        Shown s;
        DashHarness &h = s.h;
        Dashboard *dash = s.dash;
        Hero *hero = heroOf(dash);
        QCOMPARE(hero->pill()->text(), QStringLiteral("Active"));

        h.mainSocket()->end();
        QVERIFY(h.store->offline());
        settle();
        QCOMPARE(hero->pill()->text(), QStringLiteral("Last known · 1 min ago"));
        h.sockets.mode = FakeSockets::Mode::fail; // still cut off three hours on
        h.clock.advance(3 * 3600'000);
        settle();
        QVERIFY(h.store->offline());
        dash->setDevice(*h.current("d1"));
        settle();
        QCOMPARE(hero->pill()->text(), QStringLiteral("Last known · 3 h ago"));
        useLanguage(QStringLiteral("vi"));
        dash->setDevice(*h.current("d1"));
        settle();
        QCOMPARE(hero->pill()->text(), QStringLiteral("Đã biết gần nhất · 3 giờ trước"));
    }

    // ---- room for texts ----

    void ruleTileTitlesAreNotCutWhereFewerColumnsShowThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : { "en", "vi", "ar", "ja", "th" })
            for (int width : { 420, 1000, 1300 })
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
    }

    void ruleTileTitlesAreNotCutWhereFewerColumnsShowThem()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        Shown s([&language](Device &, const Instant &) { useLanguage(language); }, width);
        Dashboard *dash = s.dash;
        RuleGrid *grid = bodyOf<RuleGrid>(dash, DashCard::rules);
        int need = 0;
        for (FeatureCard *tile : grid->findChildren<FeatureCard *>())
            for (Label *label : tile->findChildren<Label *>())
                if (label->text() == tile->surface()->accessibleName())
                    need = std::max(need, tile->sizeHint().width() + label->sizeHint().width());
        const int columns = ruleGridColumns(grid->width(), need);
        const int most = ruleGridColumns(grid->width());
        QCOMPARE(most > columns, ruleTileWidth(grid->width(), most) < need);
        QStringList cut;
        for (FeatureCard *tile : grid->findChildren<FeatureCard *>())
            for (Label *label : tile->findChildren<Label *>())
                if (label->text() == tile->surface()->accessibleName() && label->width() + 1 < label->sizeHint().width())
                    cut.append(label->text());
        // One column is all a narrow window has: only there may a title be cut.
        if (columns > 1)
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));

        QuickModes *modes = bodyOf<QuickModes>(dash, DashCard::quickModes);
        for (const QuickMode &mode : modes->modes())
            for (Label *label : modes->card(mode.kind)->findChildren<Label *>())
                QVERIFY2(label->width() + 1 >= label->sizeHint().width(), qPrintable(label->text()));
    }

    // The page ends at its last card: no blank screen below it.
    void thePageEndsAtItsLastCard_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1300;
    }

    void thePageEndsAtItsLastCard()
    {
        QFETCH(int, width);
        Shown s({}, width);
        s.w.nav.resize(width, 500);
        settle();
        QWidget *column = s.dash->scrollArea()->widget();
        int bottom = 0;
        for (QWidget *card : column->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (card->isVisible())
                bottom = std::max(bottom, card->geometry().bottom());
        QVERIFY(bottom > 500);
        const QMargins m = column->layout()->contentsMargins();
        QVERIFY2(column->height() <= bottom + 1 + m.bottom() + 2,
            qPrintable(QStringLiteral("%1 below the last card").arg(column->height() - bottom)));
    }

    // ---- focus ----

    // The resume button goes once management is back; the focus it had
    // lights no ring on the next button.
    void resumingLeavesNoRingOnTheLockButton()
    {
        Shown s([](Device &d, const Instant &now) { d.status.pausedUntil = now.addSecs(1800); });
        Dashboard *dash = s.dash;
        auto *resume = heroOf(dash)->findChild<QPushButton *>(QStringLiteral("resumeManagement"));
        QVERIFY(resume && resume->isVisible());
        QApplication::setActiveWindow(&s.w.nav);
        resume->setFocus(Qt::TabFocusReason);
        QVERIFY(resume->hasFocus());

        Device next = s.device();
        next.status.pausedUntil.reset();
        dash->setDevice(next);
        settle();
        QVERIFY(resume->isHidden());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(!qobject_cast<RoundAction *>(focus));
        QVERIFY(focus == heroOf(dash) || !focus || !(focus->focusPolicy() & Qt::TabFocus));
    }

    // Cards made again for a changed list take their drawn place in the Tab order.
    void tabFollowsTheDrawnOrderAfterAListChanges()
    {
        Shown s({}, 1000, localAt(2026, 1, 5, 15, 0));
        Dashboard *dash = s.dash;
        Device next = s.device();
        next.policy.lockedUntil = s.h.clock.now().addSecs(3600);
        dash->setDevice(next);
        settle();
        auto *modes = bodyOf<QuickModes>(dash, DashCard::quickModes);
        QCOMPARE(modes->modes().first().kind, QuickModeKind::lockedUntil);
        QList<QWidget *> cards;
        for (const QuickMode &mode : modes->modes())
            cards.append(modes->card(mode.kind)->surface());
        const QList<QWidget *> chain = tabChainFrom(cards.first(), int(cards.size()));
        QCOMPARE(chain, cards);
        // After the strip Tab goes on down the page, not back to the top.
        const QList<QWidget *> onward = tabChainFrom(cards.last(), 2);
        QCOMPARE(onward.size(), 2);
        QWidget *column = dash->scrollArea()->widget();
        QVERIFY(column->isAncestorOf(onward.last()));
        QVERIFY(onward.last()->mapTo(column, QPoint(0, 0)).y() >= modes->mapTo(column, QPoint(0, modes->height())).y());
    }

    // ---- contrast ----

    void theHeaderCardsNotesKeepTheirContrast_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("green") << false;
        QTest::newRow("locked") << true;
    }

    void theHeaderCardsNotesKeepTheirContrast()
    {
        QFETCH(bool, locked);
        Shown s([locked](Device &d, const Instant &now) {
            d.status.pausedUntil = now.addSecs(1800);
            d.policy.lockedNow = locked;
        });
        Hero *hero = heroOf(s.dash);
        Label *pause = nullptr;
        for (Label *label : hero->findChildren<Label *>())
            if (label->isVisibleTo(hero) && label->text().startsWith(QStringLiteral("Management paused")))
                pause = label;
        QVERIFY(pause);
        const double ratio = lowestContrastAround(hero, pause);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio, 'f', 2)));
    }

    void theProtectionChipKeepsItsContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ok");
        for (bool dark : { false, true })
            for (bool ok : { false, true })
                QTest::addRow("%s-%s", dark ? "dark" : "light", ok ? "ok" : "bad") << dark << ok;
    }

    void theProtectionChipKeepsItsContrast()
    {
        QFETCH(bool, dark);
        QFETCH(bool, ok);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        IosProtection p;
        p.screenTime = ok;
        p.removalBlocked = ok;
        p.passcodeDone = ok;
        p.auth = QStringLiteral("child");
        DashWindow w(600, 300);
        auto *layout = new QVBoxLayout(w.root);
        auto *chip = new IosProtectionChip(p);
        layout->addWidget(chip);
        layout->addStretch(1);
        settle();
        QCOMPARE(chip->isOk(), ok);
        // The page's surface shows through the chip's tint.
        w.root->setAutoFillBackground(true);
        QPalette palette = w.root->palette();
        palette.setColor(QPalette::Window, currentTheme().scheme.surface);
        w.root->setPalette(palette);
        settle();
        Label *text = nullptr;
        for (Label *label : chip->findChildren<Label *>())
            if (!text)
                text = label;
        QVERIFY(text);
        const double ratio = lowestContrastAround(w.root, text);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio, 'f', 2)));
    }
};

HVT_TEST_MAIN(TestDashboardSteady)
#include "test_dashboard_steady.moc"
