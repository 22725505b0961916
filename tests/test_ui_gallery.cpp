// Renders the shared views in light and dark, left-to-right and Arabic, narrow
// and wide, and saves each picture as PNG under the build folder (ui_gallery/)
// for a person to look at. The checks are the ones a picture can answer, the
// galleries' check of cut and overlapping texts among them (and that check
// itself, on faults made on purpose).
#include "dashboard/device_alerts.h"
#include "dashboard/ios_info.h"
#include "kit/adaptive.h"
#include "kit/bamboo_pattern.h"
#include "kit/brand_mark.h"
#include "kit/dialogs.h"
#include "kit/formatters.h"
#include "kit/nav_bar.h"
#include "kit/theme.h"
#include "kit/time_ring.h"
#include "kit/ui_kit.h"
#include "kit/widgets.h"
#include "test_gallery_support.h"
#include "test_main.h"

#include "i18n.h"
#include "l10n/catalogue.h"
#include "usage_day.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// The dashboard's device header, as the home screen will draw it.
class HeaderCard : public Card {
public:
    // Only the ring goes into the row on the right. Its time label is handed to TimeRing and is
    // not added to a layout here.
    HeaderCard()
    {
        // The fill ignores the theme it is given, so the card keeps one colour in light and dark.
        // That is why its texts can use fixed white tones instead of theme roles.
        setFill([](const Theme &) { return QColor::fromRgba(Hvt::brandTeal); });
        setRadius(24);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 16, 20, 16);
        auto *texts = new QVBoxLayout;
        texts->addWidget(new Label(QStringLiteral("Minh · PC"), TextStyle { 20, 700 }, QColor(Qt::white)));
        texts->addWidget(new Label(l10n::texts().tatPhutTruoc(5), TextStyle { 13 }, QColor(255, 255, 255, 200)));
        row->addLayout(texts, 1);
        auto *left = new Label(QStringLiteral("1:25"), TextStyle { 22, 700 }, QColor(Qt::white));
        auto *ring = new TimeRing(left);
        ring->setFraction(0.4);
        row->addWidget(ring);
    }

protected:
    // The pattern goes on after the base card has painted its fill, and before the child widgets,
    // which Qt paints after their parent. Texts and ring therefore stay on top of it.
    void paintEvent(QPaintEvent *event) override
    {
        Card::paintEvent(event);
        QPainter p(this);
        // The clip radius has to equal the one given to setRadius(), 24 here, or the pattern would
        // spill past the rounded corners or stop short of them.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 24, 24);
        p.setClipPath(clip);
        // Alpha 31 of 255 leaves the white pattern at about 12 percent. The last argument tells it
        // the reading direction in force when painting.
        BambooPattern(QColor(255, 255, 255, 31)).paint(p, QRectF(rect()), layoutDirection() == Qt::RightToLeft);
    }
};

// Times are set relative to the current moment, not as fixed dates, so on any day the device was
// last seen three hours ago and has 30 minutes of pause left.
Device sampleDevice()
{
    Device d;
    d.id = QStringLiteral("d1");
    d.name = QStringLiteral("Minh · PC");
    d.childName = QStringLiteral("Minh");
    d.platform = DevicePlatform::windows;
    d.status.warnings = { QStringLiteral("adminOff"), QStringLiteral("childIsAdmin") };
    // One reading of the clock serves both offsets, so they stay exactly three and a half hours
    // apart.
    const Instant now = Clock::system().now();
    d.status.lastSeen = now.addSecs(-3 * 3600);
    d.status.pausedUntil = now.addSecs(1800);
    d.status.lockReason = QStringLiteral("dailyLimit");
    return d;
}

// Builds the page from whatever theme and language are current, so apply() has to run first. The
// result has no parent yet: the caller hands it to a Navigator. views() later finds the protection
// chips in this tree by type, so both kinds must stay in it.
QWidget *showcase(bool wide)
{
    auto *page = new Scaffold(QStringLiteral("Minh"));
    // The save action is a coroutine that returns at once. The button needs a task to call, but
    // these tests have nothing to save.
    page->appBar()->addAction(new SaveButton([]() -> QCoro::Task<void> { co_return; }));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(8);

    auto *brand = new QHBoxLayout;
    // Marks and avatars of different heights share one row, so all are aligned at the bottom to
    // stand on a common line.
    for (int size : { 32, 48, 88 })
        brand->addWidget(new BrandMark(size), 0, Qt::AlignBottom);
    // The last name is empty on purpose, to show the avatar of a child without a name.
    for (const QString &name : { QStringLiteral("An"), QStringLiteral("Bảo"), QStringLiteral("Chi"), QString() })
        brand->addWidget(new ChildAvatar(name, 36), 0, Qt::AlignBottom);
    brand->addStretch(1);
    column->addLayout(brand);
    column->addWidget(new HeaderCard);

    const Device device = sampleDevice();
    // The request list passed in is empty, which is why the request card further down is made by
    // hand.
    const auto alerts = deviceAlerts(QList<PendingRequest> {}, device, Clock::system().now());
    QList<DeviceAlert> protection;
    // Alerts are split by kind: those about protection are gathered into a single chip, and the
    // rest get a card each in the loop below.
    for (const auto &alert : alerts)
        if (alert.kind == AlertKind::protection)
            protection.append(alert);
    column->addWidget(new ProtectionChip(protection));
    // Only screenTime is set; the other fields keep their defaults. views() opens the details of a
    // different state later.
    IosProtection bad;
    bad.screenTime = true;
    column->addWidget(new IosProtectionChip(bad));
    for (const auto &alert : alerts)
        if (alert.kind != AlertKind::protection)
            column->addWidget(new AlertCard(alert));
    column->addWidget(
        new AlertCard({ AlertKind::request, l10n::texts().dangXinThem(QStringLiteral("Minh"), formatMinutes(30)),
                          l10n::texts().chamDeTraLoi() },
            [] {}));

    column->addWidget(new SectionHeader(l10n::texts().luu()));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const int columns = wide ? 3 : 2;
    // The two flags are the on state and whether the tile gets a toggle handler. The four tiles
    // cover each combination of them once.
    const QList<std::tuple<Icon, QRgb, QString, bool, bool>> tiles = {
        { Icon::lock, Hvt::blue, QStringLiteral("Web"), true, false },
        { Icon::schedule, Hvt::amber, QStringLiteral("Giới hạn"), false, false },
        { Icon::block, Hvt::red, QStringLiteral("Apps"), true, true },
        { Icon::place, Hvt::purple, QStringLiteral("Vị trí"), false, true },
    };
    // Tiles fill the grid row by row. The fourth one (i = 3) lands in row 1, column 0 with three
    // columns, and in row 1, column 1 with two.
    for (int i = 0; i < tiles.size(); ++i) {
        const auto &[icon, accent, title, on, toggle] = tiles[i];
        // An empty std::function stands for a tile without a toggle. Both arms name the type
        // outright because a bare lambda and an empty function would not give auto the same type.
        auto onToggle = toggle ? std::function<void(bool)>([](bool) {}) : std::function<void(bool)>();
        grid->addWidget(
            new FeatureCard(
                icon, QColor::fromRgba(accent), title, webLevelName(WebFilterLevel::moderate), on, [] {}, onToggle),
            i / columns, i % columns);
    }
    column->addLayout(grid);

    // The values run from 95 down to 0, so the picture also shows a row with nothing to draw a bar
    // for. One app is named in the separate list to show that state beside the plain ones.
    column->addWidget(new UsageBars({ { QStringLiteral("YouTube"), 95 }, { QStringLiteral("Minecraft"), 62 },
                                        { QStringLiteral("Zalo"), 14 }, { QStringLiteral("Calculator"), 0 } },
        formatMinutes, 5, { QStringLiteral("Minecraft") }, [](const QString &) {}));

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips);
    auto *selected = new Chip(formatMinutes(60));
    selected->setChecked(true);
    flow->addWidget(selected);
    flow->addWidget(new Chip(formatMinutes(90)));
    auto *custom = new Chip(l10n::texts().tuChon(), Chip::Kind::action);
    custom->setLeadingIcon(Icon::edit);
    flow->addWidget(custom);
    // Disabled, selected, plain and action chips stand side by side with a switch in each
    // position, so one picture compares their states.
    auto *disabled = new Chip(QStringLiteral("T7"));
    disabled->setEnabled(false);
    flow->addWidget(disabled);
    auto *on = new Switch;
    on->setChecked(true);
    flow->addWidget(on);
    flow->addWidget(new Switch);
    column->addWidget(chips);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(makeButton(ButtonKind::filled, l10n::texts().luu()));
    buttons->addWidget(makeButton(ButtonKind::outlined, l10n::texts().huy()));
    buttons->addWidget(makeButton(ButtonKind::text, l10n::texts().dong()));
    buttons->addWidget(makeButton(ButtonKind::danger, l10n::texts().dongY2()));
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("youtube.com"));
    column->addWidget(field);
    auto *combo = new QComboBox;
    combo->addItems({ QStringLiteral("1"), QStringLiteral("2") });
    column->addWidget(combo);

    auto *ios = new IosLimitsCard;
    // Opened before the picture is taken, so that the card's inner rows are drawn and checked too.
    ios->card()->setExpanded(true);
    column->addWidget(ios);
    // 980 lies between the two tested widths, 420 and 1100, so the limit can only matter in the
    // wide variant.
    page->setScrollingBody(new MaxWidth(980, body));
    auto *fab = makeButton(ButtonKind::fab, QStringLiteral("+"));
    page->setFloatingButton(fab);
    // The narrow variant puts a navigation bar under the page, so the widget returned is a holder
    // and not the Scaffold itself. Callers must treat the result as a plain QWidget.
    if (!wide) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        // Without margins the page reaches the window's edge. views() relies on it: it reads the
        // surface colour at y = 2 and looks for the title in a fixed band below.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Stretch 1 gives the page all the height the navigation bar leaves.
        layout->addWidget(page, 1);
        layout->addWidget(new HvtNavBar(0, [](int) {},
            { { 0, Icon::home, l10n::texts().luu() }, { 3, Icon::chat, l10n::texts().dong() },
                { 0, Icon::group, l10n::texts().huy() } }));
        return holder;
    }
    return page;
}

// One combination of settings. The name becomes the start of the picture files' names; apply()
// reads only brightness and rtl, while the width is left to whoever sizes the window.
struct Variant {
    QString name;
    Brightness brightness;
    bool rtl;
    int width;
};

} // namespace

class TestUiGallery : public QObject {
    Q_OBJECT

private:
    // Set in initTestCase(), which Qt Test runs before the other slots; save() and icons() write
    // into it.
    QDir m_dir;

    // Takes the picture and runs the layout check on the same widget in the same state, so a
    // reported problem can be looked up in the PNG of that name.
    QImage save(QWidget *widget, const QString &name)
    {
        // Lets pending layout and paint events run first; a grab straight after opening a page
        // could show it half arranged.
        QCoreApplication::processEvents();
        const QImage image = widget->grab().toImage();
        image.save(m_dir.filePath(name + QStringLiteral(".png")));
        m_problems[name] = layoutProblems(widget);
        return image;
    }
    // Layout problems by picture name. They are collected here and judged at the end of views(),
    // so one faulty layout does not keep the later pictures of that row from being saved.
    QHash<QString, QStringList> m_problems;

    // Changes settings of the whole process, which outlast the test that made them. Call it before
    // building widgets: showcase() reads its texts while constructing them, so a later change of
    // language would not reach those strings.
    void apply(const Variant &v)
    {
        ThemeController::instance().setBrightness(v.brightness);
        const QString language = v.rtl ? QStringLiteral("ar") : QStringLiteral("vi");
        l10n::setCurrentLanguage(language);
        setCoreLanguage(language);
        QApplication::setLayoutDirection(v.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With animations off, dialogs and switches are caught in their final state and not
        // somewhere on the way.
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
        m_dir = QDir(QStringLiteral(HVT_GALLERY_DIR));
        // mkpath(".") creates the folder itself with any missing parents, and also succeeds when
        // it is already there.
        QVERIFY(m_dir.mkpath(QStringLiteral(".")));
    }

    // Two brightnesses, two directions and two widths make eight rows, with names such as
    // "dark-rtl-narrow". Brightness travels as an int and is cast back in views().
    void views_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("width");
        for (int b : { int(Brightness::light), int(Brightness::dark) })
            for (bool rtl : { false, true })
                for (int width : { 420, 1100 }) {
                    const QString name = QStringLiteral("%1-%2-%3")
                                             .arg(b == int(Brightness::light) ? "light" : "dark")
                                             .arg(rtl ? "rtl" : "ltr")
                                             .arg(width > 900 ? "wide" : "narrow");
                    QTest::newRow(qPrintable(name)) << b << rtl << width;
                }
    }

    // Walks one variant through seven pictures: home, page, minutes, custom, typed, ios and
    // protection. Each step closes what it opened before the next begins, so the order matters and
    // the root page stays at the bottom of the stack.
    void views()
    {
        QFETCH(int, brightness);
        QFETCH(bool, rtl);
        QFETCH(int, width);
        // The row's tag is the prefix of each picture's name, so the variants do not overwrite one
        // another.
        const Variant v { QString::fromLatin1(QTest::currentDataTag()), Brightness(brightness), rtl, width };
        apply(v);
        Navigator nav;
        nav.resize(width, 1500);
        QWidget *root = showcase(width > 900);
        nav.setRootPage(root);
        nav.show();
        const QImage home = save(&nav, v.name + QStringLiteral("-home"));
        // The page background is the theme's surface.
        QCOMPARE(home.pixelColor(width / 2, 2), currentTheme().scheme.surface);
        // The app bar's title (in the on-surface colour) sits at the start edge.
        const QColor ink = currentTheme().scheme.onSurface;
        // Counts pixels close to the ink colour in the band y = 10 to 53, by half. (x < width / 2)
        // != rtl picks the start half: at width 420, x = 300 counts as start in right-to-left and
        // as end in left-to-right.
        int startSide = 0, endSide = 0;
        for (int y = 10; y < 54; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor c = home.pixelColor(x, y);
                // The three channel differences together must stay under 40, which leaves out most
                // of the blended pixels at the edges of letters.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue())
                    < 40)
                    ((x < width / 2) != rtl ? startSide : endSide)++;
            }
        QVERIFY(startSide > 50);
        // Zero is strict: anything drawn in the on-surface colour in the end half of this band
        // fails the test, the save action included.
        QCOMPARE(endSide, 0);

        nav.resize(width, 760);
        auto *page = new Scaffold(l10n::texts().chonThoiLuong());
        page->appBar()->addAction(new SaveButton([]() -> QCoro::Task<void> { co_return; }));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new SectionHeader(l10n::texts().daLuuMayCuaCon()));
        column->addWidget(new ErrorView(l10n::texts().chuaLuuDuoc(QStringLiteral("HTTP 503")), [] {}));
        page->setScrollingBody(content);
        openPage(root, page);
        // The snack bar is shown while the page is open. After the page is popped, it is taken
        // down through root, so that it does not appear in the dialog pictures.
        showSnackBar(page, l10n::texts().daLuuMayCuaCon());
        save(&nav, v.name + QStringLiteral("-page"));
        popRoute(page);
        hideSnackBar(root);

        // Nothing waits for a choice here; the dialog simply stays open for its picture.
        pickMinutes(root, l10n::texts().chonThoiLuong());
        save(&nav, v.name + QStringLiteral("-minutes"));
        // Opened from the page of the topmost route, so this picker stacks on the first one. The
        // loop below pops until only the root is left, however many there are.
        pickCustomMinutes(nav.topRoute()->page(), 150);
        save(&nav, v.name + QStringLiteral("-custom"));
        while (nav.canPop())
            nav.pop();

        confirmTyped(root, l10n::texts().dong(), l10n::texts().neuMayVanDangDuoc());
        // The field is looked up by type in the top route, so the typed confirmation must be the
        // topmost one at this point.
        nav.topRoute()->findChild<QLineEdit *>()->setText(QStringLiteral("DELETE"));
        save(&nav, v.name + QStringLiteral("-typed"));
        nav.pop();

        // A second state beside the one in showcase(): screenTime is on and auth is "child". The
        // new chip is not put in a layout, as it serves only to open the details.
        IosProtection half;
        half.screenTime = true;
        half.auth = QStringLiteral("child");
        root->findChild<IosProtectionChip *>()->deleteLater();
        auto *chip = new IosProtectionChip(half, root);
        nav.resize(width, 1000);
        chip->openDetails();
        save(&nav, v.name + QStringLiteral("-ios"));
        nav.pop();
        root->findChild<ProtectionChip *>()->openDetails();
        save(&nav, v.name + QStringLiteral("-protection"));
        nav.pop();
        // The message names the picture and lists all its problems. Clearing the map afterwards
        // keeps this row's findings out of the next one.
        for (auto it = m_problems.cbegin(); it != m_problems.cend(); ++it)
            QVERIFY2(it->isEmpty(), qPrintable(it.key() + QStringLiteral(": ") + it->join(QStringLiteral(" | "))));
        m_problems.clear();
    }

    // The galleries' check finds each fault it looks for, and nothing in a sound layout.
    void layoutCheckFindsFaults()
    {
        // The children are placed by hand, without a layout, since a layout would prevent the very
        // faults wanted here.
        QWidget window;
        window.resize(400, 300);
        auto *cut = new QLabel(QStringLiteral("A label far wider than its own box"), &window);
        cut->setGeometry(10, 10, 60, 20);
        auto *wrapped
            = new QLabel(QStringLiteral("Three or four lines of wrapped text in a box one line high"), &window);
        wrapped->setWordWrap(true);
        wrapped->setGeometry(10, 40, 120, 18);
        auto *under = new QLabel(QStringLiteral("Under"), &window);
        // This label covers x 200 to 280 and y 10 to 30, the button x 210 to 290 and y 12 to 42,
        // so they share an area of 70 by 18.
        under->setGeometry(200, 10, 80, 20);
        auto *over = new QPushButton(QStringLiteral("Over"), &window);
        over->setGeometry(210, 12, 80, 30);
        auto *holder = new QWidget(&window);
        // The line edit is 180 wide in a holder of 100, so its last 80 pixels lie outside and are
        // clipped.
        holder->setGeometry(10, 100, 100, 40);
        auto *outside = new QLineEdit(holder);
        outside->setGeometry(0, 0, 180, 30);
        window.show();
        const QStringList found = layoutProblems(&window);
        // Only the start of a message is compared, so details after it may change freely. The
        // wording of the beginnings, and the order "Under / Over", may not.
        const auto has = [&found](const QString &start) {
            return std::any_of(found.cbegin(), found.cend(), [&](const QString &p) { return p.startsWith(start); });
        };
        QVERIFY2(has(QStringLiteral("cut: A label")), qPrintable(found.join(u'|')));
        QVERIFY2(has(QStringLiteral("cut at the foot")), qPrintable(found.join(u'|')));
        QVERIFY2(has(QStringLiteral("over one another: Under / Over")), qPrintable(found.join(u'|')));
        QVERIFY2(has(QStringLiteral("out of its box")), qPrintable(found.join(u'|')));

        // The counterpart: the same kinds of widget in a real layout, with a paragraph that has to
        // wrap at 220 wide. The list must be empty, so a false alarm fails as well.
        QWidget sound;
        auto *column = new QVBoxLayout(&sound);
        column->addWidget(new QLabel(QStringLiteral("A title")));
        auto *text = new QLabel(QStringLiteral("A paragraph that wraps onto a second line in a narrow column."));
        text->setWordWrap(true);
        column->addWidget(text);
        column->addWidget(new QPushButton(QStringLiteral("Save")));
        sound.resize(220, 200);
        sound.show();
        QCOMPARE(layoutProblems(&sound), QStringList());
    }

    // A label stands at the start edge of its layout whatever its text's own
    // direction: a Latin name among Arabic lines (a TV's name over "Samsung ·
    // model") sits on their side, right; an Arabic name in an English page, left.
    void labelsKeepToTheStartEdge_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("Latin in Arabic") << true << "Living room TV" << true;
        QTest::newRow("Latin in Arabic, one line") << true << "Living room TV" << false;
        QTest::newRow("Arabic in English") << false << "تلفاز غرفة المعيشة" << true;
        QTest::newRow("after a switch of direction") << true << "Living room TV" << true;
    }
    void labelsKeepToTheStartEdge()
    {
        QFETCH(bool, rtl);
        QFETCH(QString, text);
        QFETCH(bool, wrapped);
        QWidget page;
        page.resize(400, 60);
        // The row's tag decides this, so a row meant to switch direction must have a name
        // beginning with "after".
        const bool switched = QByteArray(QTest::currentDataTag()).startsWith("after");
        // A switching row starts in the opposite direction: rtl true and switched true give
        // left-to-right here, and the page is turned to right-to-left once the label is in place.
        // The label has to follow that change.
        page.setLayoutDirection(rtl != switched ? Qt::RightToLeft : Qt::LeftToRight);
        auto *column = new QVBoxLayout(&page);
        auto *label = new Label(text, currentTheme().titleMedium, role::onSurface);
        label->setWordWrap(wrapped);
        column->addWidget(label);
        if (switched)
            page.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        page.show();
        QCoreApplication::processEvents();
        const QImage image = label->grab().toImage();
        const QColor ink = currentTheme().scheme.onSurface;
        // Start values that any ink pixel will replace: first can only shrink and last can only
        // grow.
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue())
                    < 60) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        // Must come before the checks on the sides. With no ink found, last = -1 would pass as
        // left and first = width as right.
        QVERIFY(last >= 0);
        // The whole text has to lie in the start half, so a centred label fails in either
        // direction.
        if (rtl)
            QVERIFY2(first > image.width() / 2,
                qPrintable(QStringLiteral("ink from %1 of %2").arg(first).arg(image.width())));
        else
            QVERIFY2(
                last < image.width() / 2, qPrintable(QStringLiteral("ink to %1 of %2").arg(last).arg(image.width())));
    }

    // Runs from 0 to Icon::schedule, which therefore has to be the last value of an enum without
    // gaps. An icon added after it would be neither drawn nor checked.
    void icons()
    {
        // Every icon of the kit at 48, for a look at their shapes.
        const int last = int(Icon::schedule);
        // Eight cells of 64 to a row, with the rows rounded up: last = 7 gives one row, last = 8
        // gives two.
        QImage sheet(8 * 64, ((last + 8) / 8) * 64, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        // A margin of 8 on each side centres the 48 pixel icon in its cell. Icon 10 goes to column
        // 2, row 1, so it starts at x = 136, y = 72.
        for (int i = 0; i <= last; ++i)
            paintIcon(p, Icon(i), QRectF((i % 8) * 64 + 8, (i / 8) * 64 + 8, 48, 48), QColor(0x1B, 0x24, 0x22));
        // The painter has to let go of the image before it is saved and read.
        p.end();
        QVERIFY(sheet.save(m_dir.filePath(QStringLiteral("icons.png"))));
        // Each icon leaves ink in its own cell.
        for (int i = 0; i <= last; ++i) {
            // Each comparison adds 0 or 1, so this counts the pixels darker than mid grey. The
            // sheet starts out white, so a blank icon would count none.
            int ink = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ink += qGray(sheet.pixel((i % 8) * 64 + x, (i / 8) * 64 + y)) < 128;
            QVERIFY2(ink > 60, qPrintable(QString::number(i)));
        }
    }

    void darkIsDarker()
    {
        // Each call applies its own brightness before building a new window, so it makes no
        // difference which operand of the comparison below is evaluated first.
        auto average = [this](Brightness b) {
            apply({ QString(), b, false, 420 });
            Navigator nav;
            nav.resize(420, 800);
            nav.setRootPage(showcase(false));
            nav.show();
            // Shrinking to 40 by 80 distorts the picture, but leaves just 3200 pixels to add up,
            // enough for an average.
            const QImage image = nav.grab().toImage().scaled(40, 80);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qGray(image.pixel(x, y));
            return sum / (image.width() * image.height());
        };
        // Asks for a clear gap on the 0 to 255 grey scale, not just any difference: a dark average
        // of 40 passes only if the light one is at least 121.
        QVERIFY(average(Brightness::dark) + 80 < average(Brightness::light));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below, after the class is complete.
HVT_TEST_MAIN(TestUiGallery)
#include "test_ui_gallery.moc"
