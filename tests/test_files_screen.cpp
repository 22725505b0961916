// The file browser's page against the stand-in's child on 127.0.0.1: going into
// folders and back up, Up while a listing is on its way, a download shown in
// the transfers panel, the failure panel; and pictures of the page, light and
// dark, English, Vietnamese and Arabic, narrow and wide (HVT_FILES_GALLERY_DIR).

#include "test_files_support.h"
#include "test_language.h"
#include "test_main.h"

#include "files/files_screen.h"
#include "files/name_label.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "l10n/catalogue.h"
#include "l10n/rc_texts.h"
#include "lock/app_lock.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace hvt;
using namespace hvt::files;
using namespace hvt::testing;

namespace {

// Puts a FilesScreen on a blank root page in a real Navigator, so that the tests work it as a user
// does: find a row by its path, click it, wait for the listing, read the labels. Nothing here
// starts the session by hand; it runs once the page is made, so a test sets the child's files or a
// refusal at the relay before it builds a Page. connected() comes first, then listed() after each
// change of folder, and only then are row() and texts() worth reading. Each test declares its Live
// before its Page, so the page goes before the store it uses.
struct Page {
    // The default size is the wide window; the narrow tests pass a width of 420.
    Page(Live &live, int width = 1000, int height = 760)
    {
        // Sized before it is shown, so that the page is laid out at this width from the start.
        nav.resize(width, height);
        // The blank root makes the depth 2 with the screen on top, so going back from the screen
        // has somewhere to go and shows as a depth of 1.
        nav.setRootPage(new QWidget);
        nav.show();
        // The screen gets the address of the lifecycle member, so it must not outlive this Page.
        screen = new FilesScreen(rtc::SessionContext::of(*live.store), live.device, &lifecycle);
        nav.pushPage(screen);
    }
    // Waits for the session to leave Starting whichever way it goes, so a refused session gives
    // false as soon as it fails and not after the full 30 seconds. The second test of the phase
    // tells the two outcomes apart.
    bool connected()
    {
        return waitUntil([&] { return screen->controller()->phase() != FilesPhase::Starting; }, 30000)
            && screen->controller()->phase() == FilesPhase::Connected;
    }
    // Waits for the listing of the folder shown, then for the page to draw it.
    bool listed()
    {
        // The result is kept while the fixed wait runs: the end of loading does not yet mean that
        // the rows are in place, and callers look for rows right after this.
        const bool ok = waitUntil([&] { return !screen->isLoading(); }, 30000);
        QTest::qWait(150);
        return ok;
    }
    // Only labels visible within the screen count, so a text in a hidden panel does not satisfy a
    // test. The check is relative to the screen and does not depend on the window itself.
    QStringList texts() const
    {
        QStringList out;
        for (QLabel *l : screen->findChildren<QLabel *>())
            if (l->isVisibleTo(screen))
                out << l->text();
        return out;
    }
    // Finds a row by the child's full path, not by the text shown, which may be shortened or
    // broken into lines. Gives null when the folder shown has no such visible row.
    Tappable *row(const QString &path) const
    {
        for (Tappable *t : screen->findChildren<Tappable *>(QStringLiteral("filesEntry")))
            if (t->property("entryPath").toString() == path && t->isVisibleTo(screen))
                return t;
        return nullptr;
    }

    // Declared before the navigator: members are destroyed in reverse order, so the navigator goes
    // first and the lifecycle is still there for the screen until then.
    AppLifecycle lifecycle;
    Navigator nav;
    // Never deleted here, since the navigator has been handed the page. After the last pop in
    // foldersAndBack the test reads only the navigator, not this pointer.
    FilesScreen *screen = nullptr;
};

} // namespace

// Each test that opens a page has a Live of its own, so no session or folder carries over. What
// the tests do share is process-wide: the language, the layout direction and the theme. The texts
// compared are mostly English, so a test that changes one of these sets it back.
class TestFilesScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. Without animations, positions and pictures are
    // those of the finished layout and not of a moment on the way.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        useLanguage(QStringLiteral("en"));
    }

    // German leaves the save-location texts to English; an unknown key shows
    // itself; a placeholder without a value stays as it is.
    void textsFallBack()
    {
        useLanguage(QStringLiteral("de"));
        QCOMPARE(rck(QStringLiteral("f.saveTo")), QStringLiteral("Speicherort"));
        QCOMPARE(rck(QStringLiteral("f.end")), QStringLiteral("Beenden"));
        QCOMPARE(rck(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        // Only name has a value, so {name} becomes DCIM while {size} and {n} come out as written.
        QCOMPARE(rck(QStringLiteral("f.sizeOf"), { { QStringLiteral("name"), QStringLiteral("DCIM") } }),
            QStringLiteral("DCIM: {size} · {n} Dateien"));
        useLanguage(QStringLiteral("en"));
        // Looks into the tables themselves, because the fallback to English would hide a language
        // that has none.
        for (const QString &language : coreLanguages())
            QVERIFY2(rcTexts().contains(language), qPrintable(language));
    }

    // Into a folder three levels deep row by row; back goes up one level each
    // time, and at the places back closes the page.
    void foldersAndBack()
    {
        Live live;
        // One file is enough: its path brings the three folders Docs, a and b with it.
        writeFile(live.childRoot.filePath(QStringLiteral("Docs/a/b/deep.txt")), "deep");
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        Page page(live);
        QVERIFY(page.connected());
        // connected() watches only the phase; the places still have to be drawn before their
        // labels are read.
        QTest::qWait(150);
        QVERIFY(page.texts().contains(rck(QStringLiteral("f.places"))));
        // The places are the top, with an empty path, so there is nothing to go up to.
        QVERIFY(!page.screen->canGoUp());
        for (const QString path : { QStringLiteral("/Docs"), QStringLiteral("/Docs/a"), QStringLiteral("/Docs/a/b") }) {
            Tappable *row = page.row(path);
            QVERIFY2(row, qPrintable(path));
            row->click();
            // Checked before listed(): the path changes with the click itself, not when the
            // listing arrives.
            QCOMPARE(page.screen->path(), path);
            QVERIFY(page.listed());
        }
        QVERIFY(page.row(QStringLiteral("/Docs/a/b/deep.txt")));
        // Three folders down the depth is still 2: the folders are states of one page, not pages
        // of their own.
        QCOMPARE(page.nav.depth(), 2);
        QStringList visited;
        // From /Docs/a/b the three steps back give /Docs/a, /Docs and the empty path of the
        // places.
        for (int i = 0; i < 3; ++i) {
            // The pop is only a request here: while there is a folder to leave, the page uses it
            // to go up and stays open.
            page.nav.maybePop(page.nav.topRoute());
            QVERIFY(page.listed());
            visited << page.screen->path();
        }
        QCOMPARE(visited, (QStringList { QStringLiteral("/Docs/a"), QStringLiteral("/Docs"), QString() }));
        QCOMPARE(page.nav.depth(), 2);
        // The fourth step back finds the page at the places, so this time it closes and the depth
        // goes from 2 to 1.
        page.nav.maybePop(page.nav.topRoute());
        QVERIFY(waitUntil([&] { return page.nav.depth() == 1; }));
    }

    // A file's time is written as the session history writes dates, in the
    // interface language's order, and follows a change of language.
    void fileTimesFollowTheLanguage()
    {
        // One moment, 5 December 2026 at 09:07, in four orders. Day and month differ, so a swapped
        // order would show; the Arabic text also has a right-to-left mark (U+200F) after the day
        // and after the month.
        const struct {
            const char *language;
            const char *shown;
        } rows[] = {
            { "ja", "2026/12/05 09:07" },
            { "ar", "5\u200F/12\u200F/2026 09:07" },
            { "de", "05.12.26 09:07" },
            { "en", "05/12/2026 09:07" },
        };
        Live live;
        const QString path = live.childRoot.filePath(QStringLiteral("Docs/report.txt"));
        writeFile(path, "four");
        {
            // The time is set after the contents are written, since writing would move it again.
            // The block closes the file before the child serves it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
        }
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        Page page(live);
        // A failed check returns from the test at once, so the guard is what brings English back
        // for the tests after it.
        const auto restore = qScopeGuard([] { useLanguage(QStringLiteral("en")); });
        QVERIFY(page.connected());
        QVERIFY(waitUntil([&] { return page.row(QStringLiteral("/Docs")); }));
        page.row(QStringLiteral("/Docs"))->click();
        QVERIFY(page.listed());
        for (const auto &row : rows) {
            useLanguage(QString::fromLatin1(row.language));
            // The event goes straight to the page and is handled before sendEvent returns, so the
            // wait below is only for the row to show the new text.
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(page.screen, &change);
            const QString shown = QString::fromUtf8(row.shown);
            QStringList texts;
            // The row is looked up again on each try, because a page that redraws itself for a new
            // language may replace its rows and leave an older pointer dangling.
            const bool found = waitUntil([&] {
                Tappable *file = page.row(QStringLiteral("/Docs/report.txt"));
                // Emptied on each try; otherwise lines gathered by earlier tries would add up and
                // the count of one below could not hold.
                texts.clear();
                // The lines as the row shows them.
                if (file)
                    for (NameLabel *label : file->findChildren<NameLabel *>())
                        texts << label->linesAt(label->width()).join(QString());
                // Exactly one line of the row carries the time. The pieces of a broken line were
                // joined first, so a break inside the date does no harm.
                return texts.filter(shown).size() == 1;
            });
            QVERIFY2(found, qPrintable(row.language + QStringLiteral(": ") + texts.join(QStringLiteral(" | "))));
        }
    }

    // Up while the listing is still on its way shows the places; the listing
    // of the folder left behind never replaces them.
    void upWhileLoading()
    {
        Live live;
        // This scripted child leaves a listing of /slow unanswered and offers /evil as a place,
        // which the test needs for both halves.
        auto child = std::make_shared<ScriptedFiles>();
        live.service->relay().setFiles(PhoneId, child);
        Page page(live);
        QVERIFY(page.connected());
        page.screen->goTo(QStringLiteral("/slow"));
        // Waits until the child has the request, so that Up overtakes a listing really on its way
        // and not one still waiting to be sent.
        QVERIFY(waitUntil([&] { return child->lists == 1; }, 30000));
        QVERIFY(page.screen->isLoading());
        page.screen->goUp();
        // The path is that of the places at once, with no wait for the pending listing.
        QCOMPARE(page.screen->path(), QString());
        QVERIFY(page.listed());
        // The row /evil belongs to the places, so its presence shows that they were drawn and not
        // the folder left behind.
        QVERIFY(waitUntil([&] { return page.row(QStringLiteral("/evil")) != nullptr; }, 30000));
        // A listing that failed shows its sentence in place of the folder.
        page.screen->goTo(QStringLiteral("/nowhere"));
        // Ends the session while the listing of /nowhere has had no time to come back. The call is
        // not waited for, hence the wait for the phase on the next line.
        page.screen->controller()->end();
        QVERIFY(waitUntil([&] { return page.screen->controller()->phase() == FilesPhase::Ended; }, 30000));
        QVERIFY(waitUntil([&] { return page.texts().contains(rck(QStringLiteral("f.ended"))); }, 30000));
        // A session that has ended still offers to start again.
        QVERIFY(page.screen->findChild<QPushButton *>(QStringLiteral("filesRetry")));
    }

    // The download button saves the file; the panel then says so with Open
    // folder, by the name the file got (a second copy is "report (2).pdf"); a
    // file opened with View was not saved, and the panel does not say it was.
    // Sizes use the interface language's decimal mark.
    void downloadShownInPanel()
    {
        Live live;
        // 1,572,864 bytes are 1.5 times 1024 times 1024, which the row must show as "1.5 MB" with
        // the English decimal point.
        writeFile(live.childRoot.filePath(QStringLiteral("Docs/report.pdf")), randomBytes(1'572'864, 3));
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        Page page(live);
        QVERIFY(page.connected());
        page.screen->goTo(QStringLiteral("/Docs"));
        QVERIFY(page.listed());
        Tappable *row = page.row(QStringLiteral("/Docs/report.pdf"));
        QVERIFY(row);
        auto *get = row->findChild<QAbstractButton *>(QStringLiteral("filesGet"));
        QVERIFY(get);
        get->click();
        FilesController *c = page.screen->controller();
        // The list is empty until the transfer begins, so that is tested before last() is called.
        // A finished transfer stays in the list.
        QVERIFY(waitUntil([&] { return !c->transfers().isEmpty() && !c->transfers().last()->isRunning(); }, 20000));
        QTest::qWait(200);
        QVERIFY(page.texts().contains(
            rck(QStringLiteral("f.saved"), { { QStringLiteral("name"), QStringLiteral("report.pdf") } })));
        bool openFolder = false;
        // Looks for a button that is visible and has the text, since a hidden one would be of no
        // use to the user.
        for (QPushButton *b : page.screen->findChildren<QPushButton *>())
            openFolder
                = openFolder || (b->isVisibleTo(page.screen) && b->text() == rck(QStringLiteral("f.openFolder")));
        QVERIFY(openFolder);
        QCOMPARE(sha256(live.saveFolder() + QStringLiteral("/report.pdf")),
            sha256(live.childRoot.filePath(QStringLiteral("Docs/report.pdf"))));
        QStringList lines;
        for (NameLabel *l : row->findChildren<NameLabel *>())
            lines << l->name();
        // The row has two labels of this kind, the file's name and then its details, and the
        // details begin with the size.
        QVERIFY2(
            lines.size() == 2 && lines.last().startsWith(QStringLiteral("1.5 MB ·")), qPrintable(lines.join(u'|')));

        const FsEntry report = entryIn(*page.screen->listing(), QStringLiteral("report.pdf"));
        // Finished transfers stay in the list, so the count must be n as well: without it, the
        // transfer before would pass for the new one.
        auto nthDone = [&](int n) {
            return waitUntil([&] { return c->transfers().size() == n && !c->transfers().last()->isRunning(); }, 20000);
        };
        // The same file again, through the controller this time. report.pdf is taken in the save
        // folder, so the copy becomes "report (2).pdf", and the panel must name that and not the
        // child's name.
        c->get(report);
        QVERIFY(nthDone(2));
        QTest::qWait(200);
        QVERIFY(page.texts().contains(
            rck(QStringLiteral("f.saved"), { { QStringLiteral("name"), QStringLiteral("report (2).pdf") } })));
        // With true the file is fetched for viewing: it is opened, and the panel says "received"
        // where a download says "f.saved".
        c->get(report, true);
        QVERIFY(nthDone(3));
        QTest::qWait(200);
        // One opening after three transfers: the two plain downloads opened nothing.
        QCOMPARE(live.opened.size(), 1);
        QVERIFY(page.texts().contains(
            rck(QStringLiteral("received"), { { QStringLiteral("name"), QStringLiteral("report.pdf") } })));
    }

    // A refused session shows why, with Try again; a forbidden one offers no retry.
    void failurePanel_data()
    {
        // Each row gives the relay's answer, the key of the sentence the page must show and
        // whether Try again is there. The 400 has no sentence of its own and shares the one for no
        // answer.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("retry");
        QTest::newRow("offline") << 409 << "f.offline" << true;
        QTest::newRow("unsupported") << 400 << "f.noAnswer" << true;
        QTest::newRow("forbidden") << 403 << "f.failed" << false;
    }
    void failurePanel()
    {
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(bool, retry);
        Live live;
        // Set before the page is built, because the page asks for the session itself.
        live.service->relay().refuse(PhoneId, code);
        Page page(live);
        // The refusal comes back over the live channel: wait for it, not for a
        // fixed time a loaded machine may need more than.
        QVERIFY(waitUntil([&] { return page.texts().contains(rck(key)); }, 10000));
        // The failure is already on the page, so the phase has left Starting and this returns at
        // once.
        QVERIFY(!page.connected());
        auto *again = page.screen->findChild<QPushButton *>(QStringLiteral("filesRetry"));
        // A missing button is a null pointer and counts as false, so a forbidden session must have
        // no such button at all, not merely a hidden one.
        QCOMPARE(bool(again), retry);
    }

    // A narrow window, left to right and right to left: a long name takes two
    // lines and keeps its end in sight, nothing scrolls sideways, and every
    // row's button (download, or a folder's menu) lies inside the list.
    void narrowListFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void narrowListFits()
    {
        QFETCH(QString, language);
        useLanguage(language);
        // Set before the page is built, so that its first layout already runs in this direction.
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // Too long for two lines in a window 420 wide, so the label has to both break it and cut
        // it.
        const QString longName
            = QStringLiteral("Bài tập toán - một tên rất dài để xem cách xuống dòng và cắt bớt ở giữa.pdf");
        Live live;
        // These three files give Camera three entries: two files and the folder Holidays.
        // beach.png lies one level deeper and has no row of its own.
        writeFile(live.childRoot.filePath(QStringLiteral("Camera/") + longName), "x");
        writeFile(live.childRoot.filePath(QStringLiteral("Camera/Holidays/beach.png")), "x");
        writeFile(live.childRoot.filePath(QStringLiteral("Camera/VID_20250303_120000_and_a_long_tail.mp4")), "x");
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        Page page(live, 420, 760);
        QVERIFY(page.connected());
        page.screen->goTo(QStringLiteral("/Camera"));
        QVERIFY(page.listed());
        auto *scroll = page.screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // The rows and buttons below are mapped into the viewport's coordinates, so they can be
        // compared with this rectangle directly.
        const QRect list = scroll->viewport()->rect();
        int rows = 0;
        for (Tappable *row : page.screen->findChildren<Tappable *>(QStringLiteral("filesEntry"))) {
            ++rows;
            const QRect rowRect(row->mapTo(scroll->viewport(), QPoint()), row->size());
            // Only the left and right edges matter for a row; a list may well be taller than its
            // viewport.
            QVERIFY2(list.left() <= rowRect.left() && rowRect.right() <= list.right(),
                qPrintable(row->property("entryPath").toString()));
            // Taken by type and not by name, since a file has a download button here and a folder
            // a menu button.
            auto *button = row->findChild<QAbstractButton *>();
            QVERIFY(button);
            const QRect b(button->mapTo(scroll->viewport(), QPoint()), button->size());
            QVERIFY2(list.contains(b), qPrintable(button->objectName()));
            auto *name = row->findChild<NameLabel *>();
            QVERIFY(name);
            const QStringList lines = name->linesAt(name->width());
            QVERIFY(lines.size() <= 2);
            // The height it got holds every line it draws.
            QVERIFY(name->height() >= lines.size() * name->fontMetrics().lineSpacing());
            // Only the long name must fill two lines. The ellipsis and ".pdf" together on the last
            // line show that the cut is in the middle and the extension survives.
            if (name->name() == longName) {
                QCOMPARE(lines.size(), 2);
                QVERIFY(lines.last().endsWith(QStringLiteral(".pdf")));
                QVERIFY(lines.last().contains(QStringLiteral("…")));
            }
        }
        // Without this count, a list with no rows would pass, as the loop would check nothing.
        QCOMPARE(rows, 3);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }

    // Three languages, two themes and two widths make twelve runs. The row names, such as
    // "ar-dark-420", match the end of the picture names.
    void gallery_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (const char *language : { "en", "vi", "ar" })
            for (bool dark : { false, true })
                for (int width : { 420, 1000 })
                    QTest::addRow("%s-%s-%d", language, dark ? "dark" : "light", width)
                        << QString::fromLatin1(language) << dark << width;
    }

    // The places, a folder after a download, and a failed session.
    void gallery()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        useLanguage(language);
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        const QString dir = QStringLiteral(HVT_FILES_GALLERY_DIR);
        QDir().mkpath(dir);
        // The first arg() fills %1 and %2 together and the second fills %3, giving for example
        // "vi-dark-420.png".
        const QString suffix = QStringLiteral("%1-%2-%3.png")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width);
        // Waits for the page to settle, then takes the whole navigator, as in
        // "places-vi-dark-420.png". The pictures are for looking at; nothing compares them.
        auto shoot = [&](Page &page, const QString &what) {
            QTest::qWait(200);
            page.nav.grab().save(dir + QLatin1Char('/') + what + QLatin1Char('-') + suffix);
        };
        {
            // The block ends this session and its page before the next one is set up.
            Live live;
            writeFile(
                live.childRoot.filePath(QStringLiteral("Camera/IMG_20250301_091500.jpg")), randomBytes(41'000, 1));
            writeFile(
                live.childRoot.filePath(QStringLiteral("Camera/VID_20250303_120000.mp4")), randomBytes(260'000, 2));
            writeFile(live.childRoot.filePath(QStringLiteral("Camera/Holidays/beach.png")), randomBytes(1'000, 3));
            writeFile(live.childRoot.filePath(
                          QStringLiteral("Camera/Bài tập toán - một tên rất dài để xem cách xuống dòng.pdf")),
                randomBytes(18'000, 4));
            writeFile(live.childRoot.filePath(QStringLiteral("Camera/backup.zip")), randomBytes(9'000, 5));
            writeFile(live.childRoot.filePath(QStringLiteral("Documents/notes.txt")), "notes");
            writeFile(live.childRoot.filePath(QStringLiteral("Music/song.mp3")), randomBytes(30'000, 6));
            live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
            Page page(live, width, 760);
            // Taken before connected() is called, to catch the page while the session is being set
            // up.
            shoot(page, QStringLiteral("starting"));
            QVERIFY(page.connected());
            shoot(page, QStringLiteral("places"));
            page.screen->goTo(QStringLiteral("/Camera"));
            QVERIFY(page.listed());
            FilesController *c = page.screen->controller();
            // An entry made by hand in place of one from the listing; its path and its size of
            // 41,000 bytes match the file written above.
            c->get(FsEntry(QStringLiteral("IMG_20250301_091500.jpg"), QStringLiteral("/Camera/IMG_20250301_091500.jpg"),
                false, 41'000));
            // The download has finished before the picture is taken, so the panel shows its
            // result.
            QVERIFY(waitUntil([&] { return !c->transfers().isEmpty() && !c->transfers().last()->isRunning(); }, 20000));
            shoot(page, QStringLiteral("folder"));
        }
        {
            Live live;
            // 409 is the refusal for a child that is offline, one that offers Try again.
            live.service->relay().refuse(PhoneId, 409);
            Page page(live, width, 760);
            QVERIFY(!page.connected());
            shoot(page, QStringLiteral("failed"));
        }
        // Light, left to right and English again, as the next run and the other tests expect.
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }
};

// The class has Q_OBJECT in a .cpp file, so moc's output is included after it, where the class is
// already complete.
HVT_TEST_MAIN(TestFilesScreen)
#include "test_files_screen.moc"
