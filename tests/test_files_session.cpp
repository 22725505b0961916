// The file browser's session end to end: the stand-in relays "rc" messages
// and runs the child's webrtcbin peer on 127.0.0.1; files come over the file
// link into a temporary save folder. Also a hostile child, relay refusals and
// listing time-outs on a fake clock.

#include "test_files_support.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::files;
using namespace hvt::testing;

// Drives FilesController without a page. live.connect() gives a controller whose session has
// already connected or failed; listings are then awaited with run(), while downloads are started
// with get() or getFolder() and followed through transfers() or folderResult(). What counts in the
// end is on disk: the names under the save folder and the hashes of the contents. The tests of
// time limits pass a FakeClock, on which time moves only through advance(), and let the event loop
// run between steps so that network messages can arrive.
class TestFilesSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A 3 MiB file and an empty one arrive whole, under free names, with no
    // temporary file left; "View" goes to the preview folder once a day.
    void downloadsOverLoopback()
    {
        Live live;
        // 3 MiB and 123 bytes, 3,145,851 in all: the size is no multiple of a block, so the last
        // piece is a short one.
        const QByteArray report = randomBytes(3 * 1024 * 1024 + 123, 7);
        writeFile(live.childRoot.filePath(QStringLiteral("Docs/report.pdf")), report);
        writeFile(live.childRoot.filePath(QStringLiteral("Docs/empty.txt")), {});
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));

        FilesController &c = live.connect();
        QCOMPARE(c.phase(), FilesPhase::Connected);
        QCOMPARE(c.access(), std::optional<QString>(QStringLiteral("full")));
        // Docs is the only folder at the child's root, hence one root.
        QCOMPARE(c.roots().size(), size_t(1));
        // An empty path asks for the places, the level above all folders.
        const FsListing places = run(c.list(QString()));
        QCOMPARE(places.entries().front().name(), QStringLiteral("Docs"));
        const FsListing docs = run(c.list(QStringLiteral("/Docs")));
        QVERIFY(!docs.error());
        QCOMPARE(docs.entries().size(), size_t(2));

        const FsEntry pdf = entryIn(docs, QStringLiteral("report.pdf"));
        // The same file twice: the first round gets the plain name, the second finds it taken.
        for (int round = 0; round < 2; ++round) {
            c.get(pdf);
            // Finished transfers stay in the list, so round 0 waits for a size of 1 and round 1
            // for a size of 2; the size tells the new transfer from the one before.
            QVERIFY(
                waitUntil([&] { return c.transfers().size() == round + 1 && finished(c.transfers().last()); }, 20000));
            QCOMPARE(c.transfers().last()->state(), TransferState::Done);
        }
        const QString first = live.saveFolder() + QStringLiteral("/report.pdf");
        const QString second = live.saveFolder() + QStringLiteral("/report (2).pdf");
        QCOMPARE(*c.transfers().at(0)->path(), first);
        QCOMPARE(*c.transfers().at(1)->path(), second);
        // The first copy is checked against the bytes in memory, the second against the first, so
        // both are whole.
        QCOMPARE(sha256(first), QCryptographicHash::hash(report, QCryptographicHash::Sha256));
        QCOMPARE(sha256(second), sha256(first));

        c.get(entryIn(docs, QStringLiteral("empty.txt")));
        QVERIFY(waitUntil([&] { return c.transfers().size() == 3 && finished(c.transfers().last()); }));
        QCOMPARE(c.transfers().last()->state(), TransferState::Done);
        // QFileInfo gives 0 for a missing file too; the list of names below is what proves that
        // empty.txt is there.
        QCOMPARE(QFileInfo(live.saveFolder() + QStringLiteral("/empty.txt")).size(), 0);
        // The whole content of the save folder, so a temporary file left behind would show up as
        // an extra name.
        QCOMPARE(filesUnder(live.saveFolder()),
            (QStringList {
                QStringLiteral("empty.txt"), QStringLiteral("report (2).pdf"), QStringLiteral("report.pdf") }));

        // View: into the preview folder, opened with the system's application;
        // a second View of the unchanged file opens that copy without asking.
        c.get(pdf, true);
        // A view that has to fetch the file is a transfer like the others, the fourth.
        QVERIFY(waitUntil([&] { return c.transfers().size() == 4 && finished(c.transfers().last()); }, 20000));
        QCOMPARE(live.opened.size(), 1);
        QCOMPARE(live.opened.first().first, ReceivedFilesEnvironment::Open::File);
        // The copy lies below the cache folder, so viewing adds nothing to the save folder.
        QVERIFY(live.opened.first().second.startsWith(live.cache.path() + QStringLiteral("/hvt-xem/")));
        // Looks at the folder holding the copy: neither the group nor others may read it. The mask
        // leaves the remaining permission bits out of the comparison.
        QCOMPARE(QFile(QFileInfo(live.opened.first().second).absolutePath()).permissions()
                & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        c.get(pdf, true);
        // Checked right after get() with no wait: the copy is already there, so it is opened
        // within the call.
        QCOMPARE(live.opened.size(), 2);
        QCOMPARE(live.opened.last().second, live.opened.first().second);
        // Gives a needless fourth request to the child time to appear in the list before the count
        // is read.
        QTest::qWait(200);
        QCOMPARE(c.transfers().size(), 4);
    }

    // A second copy is named "stem (n).ext" with the child's name kept as it
    // is, whatever it holds: "%1" and its kind are text, not placeholders.
    void secondCopyNames_data()
    {
        // The child's name, the files already in the folder, and the name that must be chosen.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("free") << "a.txt" << QStringList {} << "a.txt";
        QTest::newRow("plain") << "report.pdf" << QStringList { "report.pdf" } << "report (2).pdf";
        // The number is the first free one from 2 up: "report (2).pdf" is taken as well, so 3 is
        // next.
        QTest::newRow("third") << "report.pdf" << QStringList { "report.pdf", "report (2).pdf" } << "report (3).pdf";
        QTest::newRow("%1 in the stem") << "a%1b.txt" << QStringList { "a%1b.txt" } << "a%1b (2).txt";
        QTest::newRow("%2 in the stem") << "%2.txt" << QStringList { "%2.txt" } << "%2 (2).txt";
        // With no extension the number goes to the very end.
        QTest::newRow("%3 without extension") << "x%3" << QStringList { "x%3" } << "x%3 (2)";
        QTest::newRow("%1 in the extension") << "a.%1" << QStringList { "a.%1" } << "a (2).%1";
        QTest::newRow("percent sign") << "50% off.pdf" << QStringList { "50% off.pdf" } << "50% off (2).pdf";
        // A leading dot does not start an extension: the whole of ".%2" is the stem, so the number
        // follows it.
        QTest::newRow("dot file") << ".%2" << QStringList { ".%2" } << ".%2 (2)";
    }

    void secondCopyNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, there);
        QFETCH(QString, chosen);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString &taken : there)
            writeFile(folder.filePath(taken), "x");
        // Both sides are full paths, so the folder is checked along with the name.
        QCOMPARE(uniquePath(folder.path(), name), folder.filePath(chosen));
    }

    // The stand-in's child refuses a file above the file link's limit with
    // "tooLarge" (the demo child offers one, so the run command shows "File
    // too large"); a file of exactly the limit is sent.
    void aFileAboveTheLimitIsRefusedAsTooLarge()
    {
        Live live;
        const QString exact = live.childRoot.filePath(QStringLiteral("Movies/exact.mp4"));
        // QFile creates a file but not the folder above it.
        QDir(live.childRoot.path()).mkpath(QStringLiteral("Movies"));
        QFile hollow(exact);
        // resize() sets the length without writing any contents, which spares the test from
        // producing a file of the full limit.
        QVERIFY(hollow.open(QIODevice::WriteOnly) && hollow.resize(FileLink::MaxSize));
        hollow.close();
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        FilesController &c = live.connect();
        QCOMPARE(c.phase(), FilesPhase::Connected);
        c.get(entryIn(run(c.list(QStringLiteral("/Movies"))), QStringLiteral("exact.mp4")));
        // A transfer in the list means that the child agreed to send. That is all this half asks,
        // so the test does not wait for the bytes.
        QVERIFY(waitUntil([&] { return !c.transfers().isEmpty(); }, 20000));
        QCOMPARE(c.transfers().first()->size(), FileLink::MaxSize);
        QVERIFY(!c.fileError());
        // Cancelled and waited for, so the huge transfer is over before the second session begins.
        c.cancel(c.transfers().first());
        QVERIFY(waitUntil([&] { return finished(c.transfers().first()); }, 20000));

        live.service->relay().setFiles(PhoneId, {}); // the demo child's own files
        FilesController &demo = live.connect();
        QCOMPARE(demo.phase(), FilesPhase::Connected);
        const FsListing movies = run(demo.list(QStringLiteral("/Movies")));
        // Found by its size and not by its name, so the demo files may be renamed as long as one
        // stays above the limit.
        const auto big = std::find_if(movies.entries().begin(), movies.entries().end(),
            [](const FsEntry &e) { return !e.isDir() && e.size() > FileLink::MaxSize; });
        // Also keeps the next line from dereferencing the end of the list.
        QVERIFY2(big != movies.entries().end(), "the demo child offers a file above the limit");
        demo.get(*big);
        QVERIFY(waitUntil([&] { return demo.fileError().has_value(); }, 20000));
        QCOMPARE(*demo.fileError(), QStringLiteral("tooLarge"));
        // A refused file leaves only the error; it never becomes a transfer.
        QVERIFY(demo.transfers().isEmpty());
    }

    // A whole folder arrives below a folder of its name, file by file.
    void folderDownload()
    {
        Live live;
        writeFile(live.childRoot.filePath(QStringLiteral("Photos/a.jpg")), randomBytes(40'000, 1));
        writeFile(live.childRoot.filePath(QStringLiteral("Photos/2020/b.jpg")), randomBytes(300'000, 2));
        writeFile(live.childRoot.filePath(QStringLiteral("Photos/2020/c.jpg")), randomBytes(10, 3));
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        FilesController &c = live.connect();
        // Photos is the only folder at the child's root.
        const FsEntry photos = c.roots().front();
        const FolderSize size = run(c.folderSize(photos));
        QCOMPARE(size.files, 3);
        // 40,000 + 300,000 + 10 bytes, so the folder below Photos is counted as well.
        QCOMPARE(size.bytes, qint64(340'010));
        QVERIFY(!size.partial);
        c.getFolder(photos);
        // The download counts as running as soon as getFolder() returns, before any file has come.
        QVERIFY(c.folderRunning());
        QVERIFY(waitUntil([&] { return c.folderResult().has_value(); }, 20000));
        QCOMPARE(c.folderResult()->saved, 3);
        QCOMPARE(c.folderResult()->skipped, 0);
        // The progress is gone once the result is there; the two do not stand side by side.
        QVERIFY(!c.folderProgress());
        // The child's tree is kept: 2020 lies below Photos, and nothing lands directly in the save
        // folder.
        QCOMPARE(filesUnder(live.saveFolder()),
            (QStringList { QStringLiteral("Photos/2020/b.jpg"), QStringLiteral("Photos/2020/c.jpg"),
                QStringLiteral("Photos/a.jpg") }));
        QCOMPARE(sha256(live.saveFolder() + QStringLiteral("/Photos/2020/b.jpg")),
            sha256(live.childRoot.filePath(QStringLiteral("Photos/2020/b.jpg"))));
    }

    // Names from a hostile child never leave the save folder; its folder
    // cycle ends; every file is saved or counted as skipped.
    void hostileChild()
    {
        Live live;
        auto script = std::make_shared<ScriptedFiles>();
        // Each of these characters takes three bytes in UTF-8, so the name is 900 bytes long
        // before its extension.
        const QString cjk = QString(300, QChar(0x6587));
        // The first folder leads back to /evil itself. The others bring names with path steps in
        // them, a reserved device name, an overlong name, a file the child cannot deliver and one
        // a single byte above the limit.
        script->listings.insert(QStringLiteral("/evil"),
            Json::array({ dir(QStringLiteral(".."), QStringLiteral("/evil")),
                dir(QStringLiteral("a/../b"), QStringLiteral("/evil/sub")),
                dir(QStringLiteral(".."), QStringLiteral("/evil/up")),
                file(QStringLiteral("../../escape.txt"), QStringLiteral("/f/escape"), 5),
                file(QStringLiteral("CON"), QStringLiteral("/f/con"), 3),
                file(cjk + QStringLiteral(".txt"), QStringLiteral("/f/cjk"), 4),
                file(QStringLiteral("missing.txt"), QStringLiteral("/f/missing"), 4),
                file(QStringLiteral("huge.bin"), QStringLiteral("/f/huge"), FileLink::MaxSize + 1) }));
        // Leads back to /evil once more, and has a file whose name uses backslashes as separators.
        script->listings.insert(QStringLiteral("/evil/sub"),
            Json::array({ dir(QStringLiteral(".."), QStringLiteral("/evil")),
                file(QStringLiteral("..\\..\\x.txt"), QStringLiteral("/f/x"), 2) }));
        // A second way into /evil/sub, which is also listed directly under /evil; following it
        // again would save x.txt twice.
        script->listings.insert(
            QStringLiteral("/evil/up"), Json::array({ dir(QStringLiteral("/"), QStringLiteral("/evil/sub")) }));
        // The names sent with the files are as bad as those in the listings. /f/missing and
        // /f/huge have no contents here, so they can only be skipped.
        script->files.insert(QStringLiteral("/f/escape"), { QStringLiteral("../../escape.txt"), "12345" });
        script->files.insert(QStringLiteral("/f/con"), { QStringLiteral("CON"), "abc" });
        script->files.insert(QStringLiteral("/f/cjk"), { cjk + QStringLiteral(".txt"), "wxyz" });
        script->files.insert(QStringLiteral("/f/x"), { QStringLiteral("..\\..\\x.txt"), "xy" });
        live.service->relay().setFiles(PhoneId, script);

        FilesController &c = live.connect();
        QCOMPARE(c.phase(), FilesPhase::Connected);
        c.getFolder(c.roots().front());
        QVERIFY(waitUntil([&] { return c.folderResult().has_value(); }, 30000));
        // escape, CON, the long name and x.txt are saved; with the two skipped that makes all six
        // files of the three listings.
        QCOMPARE(c.folderResult()->saved, 4);
        QCOMPARE(c.folderResult()->skipped, 2); // not found, too large
        // Three folders, each listed once, although /evil and /evil/sub can be reached by more
        // than one way.
        QCOMPARE(script->lists, 3);

        // The long name keeps its extension within 200 bytes of UTF-8.
        const QString cut = cjk.left(65) + QStringLiteral(".txt");
        // Only the last part of a name with separators is kept, so "../../escape.txt" becomes
        // escape.txt and "a/../b" becomes b. CON gets an underscore in front, as Windows reserves
        // that name.
        QStringList expected { QStringLiteral("Evil/") + cut, QStringLiteral("Evil/_CON"),
            QStringLiteral("Evil/b/x.txt"), QStringLiteral("Evil/escape.txt") };
        // Sorted here because filesUnder() gives its names in order and the place of the long name
        // is not obvious.
        expected.sort();
        QCOMPARE(filesUnder(live.saveFolder()), expected);
        QCOMPARE(sha256(live.saveFolder() + QStringLiteral("/Evil/escape.txt")),
            QCryptographicHash::hash("12345", QCryptographicHash::Sha256));
        // Nothing beside the save folder: the downloads folder holds it alone.
        QCOMPARE(QDir(live.downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("Halvren Tavilo") });
    }

    void relayRefusals_data()
    {
        // The relay's code and the reason it must turn into. 502 has no reason of its own here and
        // comes out as the general "failed".
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("offline") << 409 << "offline";
        QTest::newRow("forbidden") << 403 << "forbidden";
        QTest::newRow("unsupported") << 400 << "unsupported";
        QTest::newRow("other") << 502 << "failed";
    }

    void relayRefusals()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        Live live;
        // The refusal must be in place before connect(), which asks the relay for the session.
        live.service->relay().refuse(PhoneId, code);
        FilesController &c = live.connect();
        QCOMPARE(c.phase(), FilesPhase::Failed);
        QCOMPARE(rtc::reasonKey(c.reason()), QString(reason));
    }

    // Time-outs on a fake clock: a listing the child never answers, and a
    // child that never joins.
    void timeouts()
    {
        Live live;
        live.service->relay().setFiles(PhoneId, std::make_shared<ScriptedFiles>());
        // Declared before the controller is made on it; the limits below pass only when advance()
        // is called, however long the test really takes.
        FakeClock clock;
        FilesController &c = live.connect(&clock);
        QCOMPARE(c.phase(), FilesPhase::Connected);
        // Two requests for the same folder at once: both callers must get an answer when the time
        // is up.
        auto slow = start(c.list(QStringLiteral("/slow")));
        auto other = start(c.list(QStringLiteral("/slow")));
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 1; }));
        // Real time for the messages to travel; on the fake clock nothing passes meanwhile, so the
        // limit is still whole.
        QTest::qWait(300);
        // One millisecond short of the limit nothing may happen yet; the single one added after
        // the check completes it.
        clock.advance(FilesController::ListTimeoutMs - 1);
        settle();
        QVERIFY(!slow->done);
        clock.advance(1);
        QVERIFY(waitUntil([&] { return slow->done && other->done; }));
        QCOMPARE(slow->value->error(), std::optional<QString>(QStringLiteral("timeout")));
        QCOMPARE(slow->value->path(), QStringLiteral("/slow"));
        // A listing that timed out fails alone, and the session stays usable.
        QCOMPARE(c.phase(), FilesPhase::Connected);

        // Ending with a listing pending gives it "closed".
        auto pending = start(c.list(QStringLiteral("/slow")));
        // Lets the request go out, so that the end really meets a pending listing.
        settle();
        run(c.end());
        QVERIFY(waitUntil([&] { return pending->done; }));
        QCOMPARE(pending->value->error(), std::optional<QString>(QStringLiteral("closed")));
        QCOMPARE(c.phase(), FilesPhase::Ended);
        // "parent" stands for an end from this side; the child's own end gives "device", as
        // endings() shows.
        QCOMPARE(rtc::reasonKey(c.reason()), QString(QStringLiteral("parent")));
        // The relay hears of the end by a message, so its count falls a little later.
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }));

        // The relay now accepts the session but the child never joins it, so only the start guard
        // can finish the attempt.
        live.service->relay().setChildJoins(false);
        FakeClock guard;
        // Built directly and started by hand, so that the test can move the clock between start()
        // and the outcome. Declared after its clock, it is destroyed before it.
        FilesController lonely(rtc::SessionContext { *live.store, guard, media::RtcEngine::system() }, live.device);
        lonely.start();
        // The relay has the session before the clock moves, so the final count of 0 shows an end
        // and not a session that never began.
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 1; }));
        guard.advance(FilesController::StartGuardMs);
        // No wait is needed: the guard's time-out is handled inside advance().
        QCOMPARE(lonely.phase(), FilesPhase::Failed);
        QCOMPARE(rtc::reasonKey(lonely.reason()), QString(QStringLiteral("noAnswer")));
        // Failing ends the session at the relay.
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }));
    }

    // A download whose bytes stop while the link stays up: the session is
    // lost at the stall limit (not before), the transfer fails and its
    // partial file goes.
    void stalledDownload()
    {
        Live live;
        auto child = std::make_shared<ScriptedFiles>();
        child->listings.insert(QStringLiteral("/evil"),
            Json::array({ file(QStringLiteral("big.bin"), QStringLiteral("/evil/big.bin"), 4 * 1024 * 1024) }));
        // For this path the child sends one block of 64 KiB of the 4 MiB and then falls silent,
        // with the link still open.
        child->stalling.insert(QStringLiteral("/evil/big.bin"), QStringLiteral("big.bin"));
        live.service->relay().setFiles(PhoneId, child);
        FakeClock clock;
        FilesController &c = live.connect(&clock);
        QCOMPARE(c.phase(), FilesPhase::Connected);
        const FsListing evil = run(c.list(QStringLiteral("/evil")));
        c.get(entryIn(evil, QStringLiteral("big.bin")));
        // The child's one block, whole, before the clock moves.
        QVERIFY(waitUntil(
            [&] { return !c.transfers().isEmpty() && c.transfers().first()->bytes() == 64 * 1024; }, 30000));
        // Holds the transfer itself, so that its state can be read after the session has failed.
        const TransferPtr transfer = c.transfers().first();
        // The partial file is there now; otherwise finding the folder empty at the end would prove
        // nothing.
        QVERIFY(!filesUnder(live.saveFolder()).isEmpty());

        // Goes in steps of one check and stops one step short of the limit. With a limit of 30 s
        // and a check every 5 s, for example, t runs over 0, 5, 10, 15 and 20, so the clock moves
        // 25 s.
        for (qint64 t = 0; t < FilesController::StallLimitMs - FilesController::StallCheckMs;
             t += FilesController::StallCheckMs) {
            clock.advance(FilesController::StallCheckMs);
            // The loop runs between the steps, so that whatever is queued is handled as it would
            // be in real time.
            settle();
        }
        QCOMPARE(c.phase(), FilesPhase::Connected);
        QVERIFY(transfer->isRunning());
        // The first step reaches the limit and the second leaves room for one more check, as the
        // last byte need not have come exactly on a check. In the example these are 30 s and 35 s.
        clock.advance(FilesController::StallCheckMs);
        clock.advance(FilesController::StallCheckMs);
        QCOMPARE(c.phase(), FilesPhase::Failed);
        QCOMPARE(rtc::reasonKey(c.reason()), QStringLiteral("network")); // cut off, not "could not connect"
        QCOMPARE(transfer->state(), TransferState::Failed);
        settle();
        // The file is removed after the failure and not necessarily within it, so its going is
        // waited for.
        QVERIFY(waitUntil([&] { return filesUnder(live.saveFolder()).isEmpty(); }, 5000));
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }, 30000));
    }

    // The child ending the session, and the parent leaving during a download:
    // the running transfer ends as "closed" and leaves no partial file.
    void endings()
    {
        Live live;
        // 48 MiB is large enough for the transfer to be still running when the session is closed
        // right after its first bytes.
        writeFile(live.childRoot.filePath(QStringLiteral("Movies/long.mp4")), randomBytes(48 * 1024 * 1024, 9));
        live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
        FilesController &c = live.connect();
        const FsListing movies = run(c.list(QStringLiteral("/Movies")));
        c.get(entryIn(movies, QStringLiteral("long.mp4")));
        QVERIFY(waitUntil([&] { return !c.transfers().isEmpty() && c.transfers().first()->bytes() > 0; }));
        // Keeps the transfer alive beyond dispose(), for the checks of its state and error.
        const TransferPtr transfer = c.transfers().first();
        // dispose() takes effect at once: the three checks after it read the outcome without
        // letting the event loop run.
        c.dispose();
        QCOMPARE(transfer->state(), TransferState::Failed);
        QCOMPARE(transfer->error(), std::optional<QString>(QStringLiteral("closed")));
        QCOMPARE(c.phase(), FilesPhase::Ended);
        settle();
        QVERIFY(filesUnder(live.saveFolder()).isEmpty());
        // The first session must be gone from the relay before the second starts, so that the
        // first id taken below is the new one's.
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }));

        // The same Live serves a second session, now ended by the child.
        FilesController &again = live.connect();
        QCOMPARE(again.phase(), FilesPhase::Connected);
        // Only one session is left at the relay, so the id at 0 is that of the new one.
        live.service->relay().endFromChild(live.service->relay().sessionIds().value(0));
        QVERIFY(waitUntil([&] { return again.phase() == FilesPhase::Ended; }));
        // "device" tells an end by the child from "parent", the end from this side.
        QCOMPARE(rtc::reasonKey(again.reason()), QString(QStringLiteral("device")));
    }
};

// As Q_OBJECT stands in this .cpp file, the moc output has to come after the class it describes.
HVT_TEST_MAIN(TestFilesSession)
#include "test_files_session.moc"
