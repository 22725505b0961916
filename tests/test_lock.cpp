// The app lock's settings and PIN: valid PINs, the lockout ladder, the stored
// preferences and their file rights, the PIN record with its lockout in the
// secret store (out of reach of an edited settings file), and keeping the PIN
// record in step with the stand-in service (newer, equal, missing time, no
// answer at all), where the record set later wins on either side.

#include "account.h"
#include "auth/secret_store.h"
#include "lock/biometric_gate.h"
#include "lock/lock_record.h"
#include "lock/security.h"
#include "test_family_store_support.h"
#include "test_lock_support.h"
#include "test_main.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

class FakeGate final : public DeviceBiometricGate {
public:
    QCoro::Task<bool> available() override { co_return isAvailable; }
    QCoro::Task<QString> label() override { co_return name; }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        // The reason is noted before the result is given, so a refused prompt shows up in the list
        // as well. An empty list therefore means that nobody was asked, not that the prompt
        // failed.
        reasons.append(reason);
        co_return passes;
    }

    bool isAvailable = true;
    QString name = QStringLiteral("fingerprint");
    bool passes = true;
    QStringList reasons;
};

// The 64-bit type matters for the products made from it: 100000 * minute is 6,000,000,000 ms,
// which does not fit in 32 bits.
constexpr qint64 minute = 60 * 1000;

// Read and write for the owner, nothing for the group or others.
bool ownerOnly(const QString &path)
{
    // For a file that does not exist Qt reports no permissions at all, so the owner checks below
    // fail and a missing file does not pass as a private one.
    const QFileDevice::Permissions p = QFile::permissions(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Qt can also report the rights of the current user as separate User flags. They are not in
    // the mask, so they do not upset the result; the owner's execute right is not looked at
    // either.
    return (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner) && !(p & others);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another with _data at the end
// supplies its rows, the test being run once per row. One object serves the whole run, so the
// folder and the serial number are shared by all tests, while each test builds its own clock and
// Security.
class TestLock : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Goes up before use, so the first path is prefs1.conf. It is not reset between tests or data
    // rows, which keeps one row from finding the files of another.
    int m_serial = 0;

    // Only makes up a name; no file is created. A test that needs a file to be there beforehand
    // has to write it itself.
    QString freshPath() { return m_dir.filePath(QStringLiteral("prefs%1.conf").arg(++m_serial)); }

    // The secret store that goes with a preferences file: a folder beside it,
    // so that a second Security on the same file is the program started again.
    static std::shared_ptr<SecretStore> secretsFor(const QString &path)
    {
        // For prefs1.conf the folder is prefs1.conf.secrets. Each call makes a new store object,
        // so two of them share what is on disk and nothing in memory; that is what lets a test
        // check what was really written.
        return std::make_shared<FileSecretStore>(path + QStringLiteral(".secrets"));
    }

    // Reads the record past Security, straight from the store. A record that is absent and one
    // that cannot be decoded both give nullopt, so callers check the result before they look into
    // it.
    static std::optional<LockRecord> storedRecord(const QString &path, const QString &uid)
    {
        const auto bytes = run(secretsFor(path)->read(LockRecord::keyFor(uid)));
        return bytes ? LockRecord::decode(*bytes) : std::nullopt;
    }

    // Builds a Security on the given file with a fake gate and the matching secret store. The
    // clock is passed as a plain pointer and must outlive the result, which is why the tests
    // declare it first. The pointer handed out through gate is only borrowed: the gate itself is
    // moved into the options.
    std::unique_ptr<Security> makeSecurity(FakeClock &clock, const QString &path, FakeGate **gate = nullptr)
    {
        auto fake = std::make_unique<FakeGate>();
        // Has to happen before the move into the options, after which fake is empty.
        if (gate)
            *gate = fake.get();
        Security::Options options;
        options.preferencesPath = path;
        options.clock = &clock;
        options.biometrics = std::move(fake);
        options.secrets = secretsFor(path);
        return std::make_unique<Security>(std::move(options));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One test compares the text of the biometric prompt with its English wording, so the
        // language must not depend on the machine.
        l10n::setCurrentLanguage(QStringLiteral("en"));
    }

    // The rule the rows spell out is four to six digits from 0 to 9 and nothing else. Spaces
    // around the digits are not trimmed away, and leading zeros count as digits because a PIN is
    // text, not a number.
    void validPin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four") << "1234" << true;
        QTest::newRow("five") << "12345" << true;
        QTest::newRow("six") << "123456" << true;
        QTest::newRow("leading zeros") << "0000" << true;
        QTest::newRow("three") << "123" << false;
        QTest::newRow("seven") << "1234567" << false;
        QTest::newRow("letter inside") << "12a4" << false;
        QTest::newRow("space before") << " 1234" << false;
        QTest::newRow("space after") << "1234 " << false;
        QTest::newRow("sign") << "-1234" << false;
        // Unicode counts these characters as digits, so a check built on QChar::isDigit would let
        // them through. Only the ASCII digits may pass.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("empty") << "" << false;
    }

    void validPin()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Security::validPin(text), valid);
    }

    // Entries during a lockout are refused, even the right PIN, and not
    // counted; the count carries on after it, so the tenth starts 10 minutes.
    void lockoutRefusesAndCarriesOn()
    {
        FakeClock clock;
        auto security = makeSecurity(clock, freshPath());
        // No user has been loaded at this point; the PIN and the count work without one.
        run(security->setPin(QStringLiteral("2468")));
        // Four wrong entries are still answered with "wrong". The fifth is the one that starts the
        // lockout, and it already reports "locked" itself.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(security->checkPin(QStringLiteral("1111")), PinCheck::wrong);
        QCOMPARE(security->checkPin(QStringLiteral("1111")), PinCheck::locked);
        QCOMPARE(security->checkPin(QStringLiteral("2468")), PinCheck::locked);
        // Six entries were made by now, but the right PIN entered during the lockout was not
        // counted, so the count stays at 5.
        QCOMPARE(security->pinFails(), 5);
        // Checks the exact edge: after 299,999 ms the right PIN is still refused, and one
        // millisecond later, at 300,000, the lockout is over.
        clock.advance(5 * minute - 1);
        QCOMPARE(security->checkPin(QStringLiteral("2468")), PinCheck::locked);
        clock.advance(1);
        QVERIFY(!security->lockRemainingMs());
        // The end of a lockout does not set the count back to zero. Entries 6 to 9 are plain wrong
        // ones, and the tenth locks again, this time for longer.
        for (int i = 6; i <= 9; ++i)
            QCOMPARE(security->checkPin(QStringLiteral("1111")), PinCheck::wrong);
        QCOMPARE(security->checkPin(QStringLiteral("1111")), PinCheck::locked);
        QCOMPARE(security->lockRemainingMs(), std::optional<qint64>(10 * minute));
    }

    // Each row gives the number of wrong entries, the answer to the last one and the length of the
    // lockout it leaves, with 0 for none. Lockouts come at multiples of five, and the rows for 25
    // and 30 show the length staying at 60 minutes.
    void lockoutTable_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("lockMinutes");
        QTest::newRow("1st") << 1 << int(PinCheck::wrong) << 0;
        QTest::newRow("4th") << 4 << int(PinCheck::wrong) << 0;
        QTest::newRow("5th") << 5 << int(PinCheck::locked) << 5;
        QTest::newRow("9th") << 9 << int(PinCheck::wrong) << 0;
        QTest::newRow("10th") << 10 << int(PinCheck::locked) << 10;
        QTest::newRow("20th") << 20 << int(PinCheck::locked) << 40;
        QTest::newRow("25th") << 25 << int(PinCheck::locked) << 60;
        QTest::newRow("30th") << 30 << int(PinCheck::locked) << 60;
    }

    // The n-th wrong entry, each earlier lockout waited out.
    void lockoutTable()
    {
        QFETCH(int, wrong);
        QFETCH(int, result);
        QFETCH(int, lockMinutes);
        FakeClock clock;
        auto security = makeSecurity(clock, freshPath());
        run(security->setPin(QStringLiteral("2468")));
        PinCheck last = PinCheck::ok;
        for (int i = 1; i <= wrong; ++i) {
            // The wait comes before an entry, never after the last one, so the lockout under test
            // is still whole when the loop ends. With wrong = 10 only the pass for i = 6 waits,
            // for the 5 minutes started by the fifth entry, and the 10 minutes of the tenth are
            // left for the check below.
            if (auto left = security->lockRemainingMs())
                clock.advance(*left);
            last = security->checkPin(QStringLiteral("1357"));
        }
        QCOMPARE(int(last), result);
        QCOMPARE(security->pinFails(), wrong);
        if (lockMinutes)
            QCOMPARE(security->lockRemainingMs(), std::optional<qint64>(lockMinutes * minute));
        else
            QVERIFY(!security->lockRemainingMs());
        // The lockout and the count survive a restart of the program.
        Security::Options again;
        again.preferencesPath = security->preferencesPath();
        again.clock = &clock;
        again.secrets = secretsFor(security->preferencesPath());
        Security reread(std::move(again));
        // The first Security is still alive here, so the count and the lockout must have been
        // written when the entries were made and not when the object is destroyed. The empty user
        // id names the same record as a Security that never loaded a user.
        run(reread.load(QString()));
        QCOMPARE(reread.pinFails(), wrong);
        QCOMPARE(reread.lockRemainingMs().has_value(), lockMinutes > 0);
    }

    void correctPinResetsCount()
    {
        FakeClock clock;
        auto security = makeSecurity(clock, freshPath());
        QCOMPARE(security->checkPin(QStringLiteral("anything")), PinCheck::ok); // no PIN set
        run(security->setPin(QStringLiteral("024680")));
        // This entry is the right PIN without its last digit and would be a valid PIN by itself.
        // It must still be wrong: the whole text has to match.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(security->checkPin(QStringLiteral("02468")), PinCheck::wrong);
        QCOMPARE(security->checkPin(QStringLiteral("024680")), PinCheck::ok);
        // Only the right PIN clears the count. Without the reset, the first of the four wrong
        // entries that follow would be the fifth and would lock.
        QCOMPARE(security->pinFails(), 0);
        // Four more wrong entries are not a lockout: the count started again.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(security->checkPin(QStringLiteral("x")), PinCheck::wrong);
    }

    // A remainder of -1 stands for "no lockout", since a column of plain numbers cannot hold an
    // empty optional. Even then the answer is 1 minute, the smallest there is.
    void waitMinutes_data()
    {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<int>("minutes");
        QTest::newRow("none") << qint64(-1) << 1;
        QTest::newRow("10 s") << qint64(10000) << 1;
        // This row and the next fix the rounding: the time is cut to whole seconds first and then
        // rounded up to minutes. 60.9 s becomes 60 s and so 1 minute, while 61 s is already 2.
        // Rounding up straight from milliseconds would give 2 for both.
        QTest::newRow("60.9 s") << qint64(60900) << 1;
        QTest::newRow("61 s") << qint64(61000) << 2;
        QTest::newRow("5 min") << qint64(5 * minute) << 5;
        // The answer is capped at 600 minutes, however long the remainder is.
        QTest::newRow("huge") << qint64(100000 * minute) << 600;
    }

    void waitMinutes()
    {
        QFETCH(qint64, remainingMs);
        QFETCH(int, minutes);
        QCOMPARE(Security::waitMinutes(remainingMs < 0 ? std::nullopt : std::optional<qint64>(remainingMs)), minutes);
    }

    void setPinSaltsAndStorage()
    {
        FakeClock clock;
        const QString path = freshPath();
        auto security = makeSecurity(clock, path);
        run(security->load(QStringLiteral("u1")));
        // A PIN of the wrong form is refused with an exception, and the check after it makes sure
        // that nothing was set on the way.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, run(security->setPin(QStringLiteral("12a4"))));
        QVERIFY(!security->hasPin());

        run(security->setPin(QStringLiteral("1234")));
        // The salt and hash are kept as copies, because the second setPin below replaces both.
        const QString firstSalt = *security->pinSalt();
        const QString firstHash = *security->pinHash();
        // 24 characters ending in two equals signs is the Base64 form of 16 bytes: five groups of
        // three bytes, one byte over, and two signs of padding.
        QCOMPARE(firstSalt.size(), 24);
        QVERIFY(firstSalt.endsWith(QLatin1String("==")));
        // 64 characters in lower case, the length of 32 bytes written in hex. The case matters
        // because hashes are compared as text, also with those from the server.
        QCOMPARE(firstHash.size(), 64);
        QCOMPARE(firstHash, firstHash.toLower());
        QCOMPARE(firstHash, Security::pinHashOf(firstSalt, QStringLiteral("1234")));
        // Setting the same PIN again must draw a new salt, and with it the hash changes too. Equal
        // PINs can therefore not be told from equal hashes.
        run(security->setPin(QStringLiteral("1234")));
        QVERIFY(*security->pinSalt() != firstSalt);
        QVERIFY(*security->pinHash() != firstHash);
        QCOMPARE(security->checkPin(QStringLiteral("1234")), PinCheck::ok);

        // The file holds the PIN hash: only its owner may read it.
        QVERIFY(ownerOnly(path));
        // The idle time is held between 0 and 600 minutes: values outside are moved to the nearer
        // end, not refused, so -5 becomes 0 and 1000 becomes 600.
        security->setIdleMinutes(-5);
        QCOMPARE(security->idleMinutes(), 0);
        security->setIdleMinutes(1000);
        QCOMPARE(security->idleMinutes(), 600);
        QVERIFY(ownerOnly(path));

        // The switches are preferences; the PIN record is the secret store's.
        QSettings prefs(path, QSettings::IniFormat);
        // The keys are written out here instead of being built with preferenceKey, so a change to
        // the format, which would orphan the settings of existing users, fails this test. What is
        // stored is the limited value 600, not the 1000 passed in.
        QCOMPARE(prefs.value(QStringLiteral("hvt.idleMin.u1")).toInt(), 600);
        QVERIFY(!prefs.contains(QStringLiteral("hvt.pinHash.u1")));
        QVERIFY(!prefs.contains(QStringLiteral("hvt.pinFails.u1")));
        const std::optional<LockRecord> record = storedRecord(path, QStringLiteral("u1"));
        QVERIFY(record);
        QCOMPARE(record->pinHash, *security->pinHash());
        QCOMPARE(record->pinSalt, *security->pinSalt());
        // Can be compared exactly because the fake clock stands still unless a test advances it.
        QCOMPARE(record->pinAt, std::optional<Instant>(clock.now()));
        QCOMPARE(record->pinFails, 0);
        QVERIFY(!record->pinLockedUntil);
    }

    // Neither the PIN nor the count of wrong entries lives in the settings
    // file: editing it changes nothing at the next start. A file written by
    // an older version is taken over once.
    void settingsFileEditsLiftNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("count lines removed") << QStringLiteral("dropCount");
        QTest::newRow("count set to 0") << QStringLiteral("zeroCount");
        QTest::newRow("PIN lines removed") << QStringLiteral("dropPin");
        QTest::newRow("another PIN written") << QStringLiteral("otherPin");
    }

    // Makes a lockout, closes the program, edits the settings file and starts again. Each row must
    // end the same way: the old PIN, five wrong entries and the lockout still running.
    void settingsFileEditsLiftNothing()
    {
        QFETCH(QString, edit);
        FakeClock clock;
        const QString path = freshPath();
        const QString uid = QStringLiteral("u1");
        {
            auto first = makeSecurity(clock, path);
            run(first->load(uid));
            run(first->setPin(QStringLiteral("2468")));
            for (int i = 0; i < 5; ++i)
                first->checkPin(QStringLiteral("1111"));
            QVERIFY(first->lockRemainingMs());
        }
        {
            // The inner block matters: QSettings writes its changes at the latest when it is
            // destroyed, so the edit is on disk before the next Security reads the file.
            QSettings prefs(path, QSettings::IniFormat);
            auto key = [&](const char *name) { return Security::preferenceKey(QString::fromLatin1(name), uid); };
            if (edit == QLatin1String("dropCount")) {
                prefs.remove(key("pinFails"));
                prefs.remove(key("pinLockedUntil"));
            } else if (edit == QLatin1String("zeroCount")) {
                prefs.setValue(key("pinFails"), 0);
            } else if (edit == QLatin1String("dropPin")) {
                for (const char *name : { "pinHash", "pinSalt", "pinAt", "pinFails", "pinLockedUntil" })
                    prefs.remove(key(name));
            } else {
                // The planted salt and hash fit together and belong to the PIN 0000. Were they
                // taken from the file, 0000 would open the app below.
                prefs.setValue(key("pinSalt"), QStringLiteral("s"));
                prefs.setValue(key("pinHash"), Security::pinHashOf(QStringLiteral("s"), QStringLiteral("0000")));
                prefs.setValue(key("pinFails"), 0);
            }
        }
        auto again = makeSecurity(clock, path);
        run(again->load(uid));
        QVERIFY(again->hasPin());
        QCOMPARE(again->pinFails(), 5);
        QVERIFY(again->lockRemainingMs());
        QCOMPARE(again->checkPin(QStringLiteral("0000")), PinCheck::locked);
        // Once the lockout is over, 0000 is answered with "wrong", which shows that the lockout
        // alone was not hiding an accepted PIN. It is the sixth wrong entry and starts no new
        // lockout, so the right PIN can be tried straight after it.
        clock.advance(5 * minute);
        QCOMPARE(again->checkPin(QStringLiteral("0000")), PinCheck::wrong);
        QCOMPARE(again->checkPin(QStringLiteral("2468")), PinCheck::ok);
    }

    // Writes the PIN and its lockout under the preference keys and expects load to move them: the
    // PIN record goes to the secret store, its keys leave the file, and the idle time stays where
    // it was.
    void olderSettingsFileTakenOver()
    {
        FakeClock clock;
        const QString path = freshPath();
        const QString uid = QStringLiteral("u1");
        const Instant lockedUntil = clock.now().addMSecs(5 * minute);
        {
            QSettings prefs(path, QSettings::IniFormat);
            auto key = [&](const char *name) { return Security::preferenceKey(QString::fromLatin1(name), uid); };
            prefs.setValue(key("pinSalt"), QStringLiteral("oldsalt"));
            prefs.setValue(key("pinHash"), Security::pinHashOf(QStringLiteral("oldsalt"), QStringLiteral("1357")));
            prefs.setValue(key("pinAt"), clock.now().msecsSinceEpoch());
            prefs.setValue(key("pinFails"), 5);
            prefs.setValue(key("pinLockedUntil"), lockedUntil.msecsSinceEpoch());
            prefs.setValue(key("idleMin"), 10);
        }
        auto security = makeSecurity(clock, path);
        run(security->load(uid));
        // isCurrentPin is used because checkPin would only answer "locked" here. It compares the
        // PIN without regard to the lockout and without touching the count, as the next line
        // confirms.
        QVERIFY(security->isCurrentPin(QStringLiteral("1357")));
        QCOMPARE(security->pinFails(), 5);
        QCOMPARE(security->pinLockedUntil(), std::optional<Instant>(lockedUntil));
        QCOMPARE(security->idleMinutes(), 10);
        const std::optional<LockRecord> record = storedRecord(path, uid);
        QVERIFY(record);
        QCOMPARE(record->pinFails, 5);
        QSettings prefs(path, QSettings::IniFormat);
        QVERIFY(!prefs.contains(Security::preferenceKey(QStringLiteral("pinHash"), uid)));
        QVERIFY(!prefs.contains(Security::preferenceKey(QStringLiteral("pinFails"), uid)));
        QCOMPARE(prefs.value(Security::preferenceKey(QStringLiteral("idleMin"), uid)).toInt(), 10);
    }

    // The hash and salt are required; the time and the count may be missing. A field that is
    // present but has the wrong type or range makes the whole record unreadable and is not
    // replaced by a default.
    void lockRecordReading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("whole") << QByteArray(R"({"pinHash":"h","pinSalt":"s","pinAt":1,"pinFails":7})") << true;
        QTest::newRow("no count") << QByteArray(R"({"pinHash":"h","pinSalt":"s"})") << true;
        QTest::newRow("no salt") << QByteArray(R"({"pinHash":"h","pinFails":7})") << false;
        QTest::newRow("hash not text") << QByteArray(R"({"pinHash":1,"pinSalt":"s"})") << false;
        // Reading this count as 0 would quietly wipe out the wrong entries, so the record is
        // refused instead.
        QTest::newRow("count as text") << QByteArray(R"({"pinHash":"h","pinSalt":"s","pinFails":"0"})") << false;
        QTest::newRow("count below 0") << QByteArray(R"({"pinHash":"h","pinSalt":"s","pinFails":-1})") << false;
        QTest::newRow("time as text") << QByteArray(R"({"pinHash":"h","pinSalt":"s","pinAt":"x"})") << false;
        // A valid JSON number, but far beyond what a 64-bit count of milliseconds can hold, so it
        // must be caught before it is converted.
        QTest::newRow("time out of range")
            << QByteArray(R"({"pinHash":"h","pinSalt":"s","pinLockedUntil":1e300})") << false;
        QTest::newRow("not json") << QByteArray("pinHash=h") << false;
        QTest::newRow("a list") << QByteArray("[]") << false;
        // Valid JSON with both required fields and one unknown one; only its length, a little over
        // 5000 bytes, makes it fail.
        QTest::newRow("too long") << QByteArray(R"({"pinHash":"h","pinSalt":"s","x":")") + QByteArray(5000, 'x')
                + QByteArray(R"("})")
                                  << false;
    }

    void lockRecordReading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        // Whatever can be read must also survive being written and read again unchanged, including
        // the fields that were missing.
        const std::optional<LockRecord> record = LockRecord::decode(bytes);
        QCOMPARE(record.has_value(), read);
        if (record)
            QCOMPARE(LockRecord::decode(record->encode()), record);
    }

    // A file left readable by an older version is narrowed at the next save.
    void existingFileNarrowed()
    {
        FakeClock clock;
        const QString path = freshPath();
        {
            // Creates an empty file; the inner block closes it before its rights are changed.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Starts from a file that ownerOnly would reject. Only the making of a Security and one
        // setPin lie between this and the check, so they have to narrow the rights by themselves.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        auto security = makeSecurity(clock, path);
        run(security->setPin(QStringLiteral("9876")));
        QVERIFY(ownerOnly(path));
    }

    // One Security is switched between users by calling load again. Bob must not inherit Alice's
    // PIN, and when she returns her PIN has to come back from the store.
    void usersKeptApart()
    {
        FakeClock clock;
        const QString path = freshPath();
        auto security = makeSecurity(clock, path);
        run(security->load(QStringLiteral("alice")));
        run(security->setPin(QStringLiteral("1111")));
        security->setIdleMinutes(15);
        run(security->load(QStringLiteral("bob")));
        QVERIFY(!security->hasPin());
        // A missing idle setting keeps the value in force.
        QCOMPARE(security->idleMinutes(), 15);
        run(security->load(QStringLiteral("alice")));
        QCOMPARE(security->checkPin(QStringLiteral("1111")), PinCheck::ok);
    }

    void clearPinKeepsSwitches()
    {
        FakeClock clock;
        FakeGate *gate = nullptr;
        auto security = makeSecurity(clock, freshPath(), &gate);
        run(security->setPin(QStringLiteral("1234")));
        QVERIFY(run(security->setUseBiometric(true)));
        QCOMPARE(gate->reasons, QStringList { QStringLiteral("Confirm to turn on the Halvren Tavilo app lock") });
        security->setLockEnabled(false);
        security->setLockOnLeave(false);
        security->setConfirmSensitive(false);
        security->setIdleMinutes(10);
        // Clearing takes away the PIN, its salt and its time, and turns biometrics off with them.
        // The other switches and the idle time belong to the user's settings and stay.
        run(security->clearPin());
        QVERIFY(!security->hasPin() && !security->pinSalt() && !security->pinAt());
        QVERIFY(!security->useBiometric());
        QVERIFY(!security->lockEnabled() && !security->lockOnLeave() && !security->confirmSensitive());
        QCOMPARE(security->idleMinutes(), 10);

        // A prompt that fails must leave the switch off, and the call reports it with false.
        gate->passes = false;
        QVERIFY(!run(security->setUseBiometric(true)));
        QVERIFY(!security->useBiometric());
    }

    // Follows confirm through its cases in order: no PIN, asking again turned off, biometrics
    // passing, biometrics failing. Each step builds on the settings left by the one before.
    void confirmGate()
    {
        FakeClock clock;
        FakeGate *gate = nullptr;
        auto security = makeSecurity(clock, freshPath(), &gate);
        // Without a navigator there is no view for entering the PIN, so every question that gets
        // past biometrics must end in a refusal.
        setAppNavigator(nullptr);
        // No PIN: nothing to ask.
        QVERIFY(run(security->confirm(QStringLiteral("Remove"))));
        run(security->setPin(QStringLiteral("1234")));
        QVERIFY(run(security->setUseBiometric(true)));
        // Turning biometrics on has itself asked once; the list is emptied so that only the
        // prompts from confirm are left in it.
        gate->reasons.clear();

        security->setConfirmSensitive(false);
        QVERIFY(run(security->confirm(QStringLiteral("Remove"))));
        QVERIFY(gate->reasons.isEmpty());

        security->setConfirmSensitive(true);
        QVERIFY(run(security->confirm(QStringLiteral("Remove"))));
        QCOMPARE(gate->reasons, QStringList { QStringLiteral("Remove") });

        // Biometrics fail, and there is no view to ask the PIN in.
        gate->passes = false;
        QVERIFY(!run(security->confirm(QStringLiteral("Remove"))));
        // requirePin ignores "ask again": with it off the PIN is still needed.
        security->setConfirmSensitive(false);
        // With the same setting confirm lets the action through unasked, as shown above. Here the
        // answer must be no, because the PIN is needed and cannot be entered.
        QVERIFY(!run(security->requirePin(QStringLiteral("Lock"), nullptr)));
    }

    // Tells "the server has no PIN" from "the reply cannot be used". The difference matters for
    // syncing: on no record the local PIN is uploaded, which must not happen because of a garbled
    // reply.
    void serverReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("outcome"); // 0 none, 1 record, 2 failure
        QTest::newRow("record") << QByteArray(R"({"pin":{"hash":"h","salt":"s","at":"2026-01-01T00:00:00.000Z"}})")
                                << 1;
        QTest::newRow("no time") << QByteArray(R"({"pin":{"hash":"h","salt":"s"}})") << 1;
        QTest::newRow("null") << QByteArray(R"({"pin":null})") << 0;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        QTest::newRow("text pin") << QByteArray(R"({"pin":"x"})") << 0;
        QTest::newRow("hash not text") << QByteArray(R"({"pin":{"hash":5,"salt":"s"}})") << 2;
        QTest::newRow("not an object") << QByteArray(R"([1])") << 2;
    }

    void serverReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, outcome);
        try {
            const std::optional<SyncedPin> record = ApiPinSync::readReply(json::parse(reply));
            // Also catches a missing exception: for outcome 2 a normal return compares 0 or 1 with
            // 2 and fails. In the other direction, the handler fails the rows that expect a normal
            // return.
            QCOMPARE(record.has_value() ? 1 : 0, outcome);
            if (record && !reply.contains("\"at\""))
                QCOMPARE(record->at, Instant::epoch());
        } catch (const FormatError &) {
            QCOMPARE(outcome, 2);
        }
    }

    void sync_data()
    {
        QTest::addColumn<int>("localAt"); // minutes after the clock's start; -1 no local PIN, -2 PIN without time
        QTest::addColumn<int>("serverAt"); // -1 no record, -2 record without time
        QTest::addColumn<bool>("sameHash");
        QTest::addColumn<QString>("winner"); // "server", "local", "none"
        QTest::newRow("server newer, other PIN") << 0 << 10 << false << "server";
        QTest::newRow("server newer, same PIN") << 0 << 10 << true << "server";
        QTest::newRow("equal time, same PIN") << 10 << 10 << true << "none";
        QTest::newRow("equal time, other PIN") << 10 << 10 << false << "none";
        // A PIN set here while the server was out of reach is newer: it goes there.
        QTest::newRow("local newer, other PIN") << 10 << 0 << false << "local";
        // A record without a time is read as set at the epoch, so a local PIN with a time is
        // newer.
        QTest::newRow("server without time, other PIN") << 10 << -2 << false << "local";
        // The PIN is the same, but the later time still goes to the server, so that both sides end
        // up with the same record.
        QTest::newRow("local newer, same PIN") << 10 << 0 << true << "local";
        QTest::newRow("no server record") << 10 << -1 << false << "local";
        QTest::newRow("local PIN without time") << -2 << -1 << false << "local";
        QTest::newRow("local PIN without time, server record") << -2 << 0 << false << "server";
        QTest::newRow("only the server") << -1 << 0 << false << "server";
        QTest::newRow("neither") << -1 << -1 << false << "none";
    }

    // Puts a record on either side, runs one load and checks both sides, the number of uploads and
    // the pinReplaced signal against the expected winner.
    void sync()
    {
        QFETCH(int, localAt);
        QFETCH(int, serverAt);
        QFETCH(bool, sameHash);
        QFETCH(QString, winner);

        fake::FakeService::Options serviceOptions;
        serviceOptions.simulate = false;
        fake::FakeService service(serviceOptions);
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock(Instant::fromMsecsSinceEpoch(1767225600000));
        const Instant start = clock.now();

        const QString path = freshPath();
        const QString uid = QStringLiteral("demo");
        // The local record is written straight into the store, since setPin would stamp it with
        // the current time and give no way to choose the count and lockout.
        if (localAt != -1) {
            LockRecord local;
            local.pinSalt = QStringLiteral("localsalt");
            local.pinHash = Security::pinHashOf(QStringLiteral("localsalt"), QStringLiteral("1111"));
            local.pinFails = 5;
            local.pinLockedUntil = start.addMSecs(5 * minute);
            if (localAt >= 0)
                local.pinAt = start.addMSecs(localAt * minute);
            QVERIFY(run(secretsFor(path)->write(LockRecord::keyFor(uid), local.encode())));
        }
        // The same PIN here means the same salt as well; with another salt the hashes would differ
        // and the records would count as different PINs.
        const QString serverSalt = sameHash ? QStringLiteral("localsalt") : QStringLiteral("serversalt");
        const QString serverHash
            = Security::pinHashOf(serverSalt, sameHash ? QStringLiteral("1111") : QStringLiteral("2222"));
        if (serverAt != -1) {
            Json record = Json::object();
            record["hash"] = json::toStd(serverHash);
            record["salt"] = json::toStd(serverSalt);
            if (serverAt >= 0)
                record["at"] = json::toStd(start.addMSecs(serverAt * minute).toIso());
            service.account().setPinRecord(uid, record);
        }
        clock.advance(60 * minute); // "now" is later than every record

        auto security = makeSecurity(clock, path);
        security->setPinSync(std::make_shared<ApiPinSync>(api));
        // Must be in place before load, which is where the signal is sent.
        QSignalSpy replaced(security.get(), &Security::pinReplaced);
        const std::optional<QString> hashBefore = localAt == -1
            ? std::nullopt
            : std::optional<QString>(Security::pinHashOf(QStringLiteral("localsalt"), QStringLiteral("1111")));
        run(security->load(uid));
        QVERIFY(security->loaded());

        // Counts the uploads. When the server wins or nothing is to be done there must be none, so
        // a PIN just fetched is not sent back.
        auto puts = [&] {
            int n = 0;
            for (const auto &r : service.control().requests())
                n += r.method == "PUT" ? 1 : 0;
            return n;
        };
        if (winner == "server") {
            QCOMPARE(*security->pinHash(), serverHash);
            QCOMPARE(*security->pinSalt(), serverSalt);
            QCOMPARE(puts(), 0);
            // A different PIN clears the lockout; the same PIN keeps it.
            QCOMPARE(security->pinFails(), (sameHash && localAt != -1) ? 5 : 0);
            // The lockout ran out 55 minutes before the load, at 5 of 60 minutes, yet its end time
            // is still kept with the same PIN. What is checked is the stored value, not whether
            // entries are refused.
            QCOMPARE(security->pinLockedUntil().has_value(), sameHash && localAt != -1);
            QCOMPARE(replaced.count(), sameHash ? 0 : 1);
            // The server's PIN must reach the local store too, so that it holds at the next start
            // without a connection.
            QCOMPARE(storedRecord(path, uid)->pinHash, serverHash);
        } else if (winner == "local") {
            QCOMPARE(security->pinHash(), hashBefore);
            QCOMPARE(puts(), 1);
            const std::optional<Json> uploaded = service.account().pinRecord(uid);
            QVERIFY(uploaded);
            QCOMPARE(json::toQString((*uploaded)["hash"].get<std::string>()), *hashBefore);
            // A local PIN that has a time keeps it: set at minute 10, it is uploaded with minute
            // 10, not with the time of the sync at minute 60. Only one without a time is stamped
            // with the current time.
            const Instant expectedAt = localAt == -2 ? clock.now() : start.addMSecs(localAt * minute);
            QCOMPARE(security->pinAt(), std::optional<Instant>(expectedAt));
            QCOMPARE(Instant::parse(json::toQString((*uploaded)["at"].get<std::string>())),
                std::optional<Instant>(expectedAt));
            QCOMPARE(security->pinFails(), 5);
            QCOMPARE(replaced.count(), 0);
        } else {
            QCOMPARE(security->pinHash(), hashBefore);
            // Covers equal times with different PINs as well: neither side gives way, and nothing
            // is sent or replaced.
            QCOMPARE(puts(), 0);
            QCOMPARE(replaced.count(), 0);
        }
        QVERIFY(!security->syncPending());
    }

    // A PIN set while the server is out of reach opens the app at once and
    // stays: it is newer than the server's record, which it replaces once the
    // server answers again (or at once, when it answers just before).
    void offlinePinReachesTheServer_data()
    {
        QTest::addColumn<bool>("serverHasPin");
        QTest::addColumn<bool>("backBeforeSetting"); // the server answers again before the PIN is set
        QTest::newRow("server PIN, back later") << true << false;
        QTest::newRow("server PIN, back just before") << true << true;
        QTest::newRow("no server PIN, back later") << false << false;
        QTest::newRow("no server PIN, back just before") << false << true;
    }

    void offlinePinReachesTheServer()
    {
        QFETCH(bool, serverHasPin);
        QFETCH(bool, backBeforeSetting);
        FakeClock clock;
        // The test keeps its own share of the link so that it can switch it off and on and read
        // its counters while Security uses it.
        auto sync = std::make_shared<FakePinSync>();
        if (serverHasPin)
            sync->server = serverPin(QStringLiteral("2468"), clock.now().addMSecs(-60 * minute));
        sync->offline = true;
        auto security = makeSecurity(clock, freshPath());
        security->setPinSync(sync);
        QSignalSpy replaced(security.get(), &Security::pinReplaced);
        // Load ends normally without an answer: no PIN is known, and the sync stays marked as
        // owing.
        run(security->load(QStringLiteral("u1")));
        QVERIFY(!security->hasPin());
        QVERIFY(security->syncPending());

        // Makes the PIN set next later than anything that came before it.
        clock.advance(minute);
        sync->offline = !backBeforeSetting;
        run(security->setPin(QStringLiteral("1111")));
        QVERIFY(security->isCurrentPin(QStringLiteral("1111")));
        if (!backBeforeSetting) {
            QVERIFY(security->syncPending());
            QCOMPARE(sync->saves, 1); // tried, and lost
            sync->offline = false;
            // Returns before the sync is finished, so the next line keeps the event loop running
            // until nothing is owed any more.
            security->syncAgain();
            QTRY_VERIFY(!security->syncPending());
        }
        QVERIFY(!security->syncPending());
        QVERIFY(security->isCurrentPin(QStringLiteral("1111")));
        QVERIFY(sync->server);
        QCOMPARE(sync->server->hash, *security->pinHash());
        QCOMPARE(sync->server->at, *security->pinAt());
        // In the rows with a server PIN, the older 2468 must not take over even for a moment,
        // since that would have sent the signal.
        QCOMPARE(replaced.count(), 0);
        // In step now: the next sync asks nothing.
        const int fetches = sync->fetches;
        security->syncAgain();
        QCOMPARE(sync->fetches, fetches);

        // The program started again finds the same PIN on both sides.
        auto again = makeSecurity(clock, security->preferencesPath());
        again->setPinSync(sync);
        const int saves = sync->saves;
        run(again->load(QStringLiteral("u1")));
        QVERIFY(again->isCurrentPin(QStringLiteral("1111")));
        QCOMPARE(sync->saves, saves);
    }

    // A PIN change that misses the server waits for the next sync and then
    // goes there; one set later on another device wins over it, and the app
    // locks for it.
    void pinChangeThatMissesTheServer()
    {
        FakeClock clock;
        auto sync = std::make_shared<FakePinSync>();
        sync->server = serverPin(QStringLiteral("2468"), clock.now());
        auto security = makeSecurity(clock, freshPath());
        security->setPinSync(sync);
        QSignalSpy replaced(security.get(), &Security::pinReplaced);
        run(security->load(QStringLiteral("u1")));
        QVERIFY(!security->syncPending());
        // Taking over the server's PIN counts as a replacement even though there was no local one
        // before.
        QCOMPARE(replaced.count(), 1);
        clock.advance(minute);
        run(security->setPin(QStringLiteral("1357")));
        QCOMPARE(sync->saves, 1);
        // The only fetch is the one made by load. While both sides are in step, a PIN change is
        // saved without asking the server first.
        QCOMPARE(sync->fetches, 1);
        QCOMPARE(sync->server->hash, *security->pinHash());

        sync->offline = true;
        clock.advance(minute);
        run(security->setPin(QStringLiteral("9999")));
        QVERIFY(security->syncPending());
        sync->offline = false;
        security->syncAgain();
        QTRY_VERIFY(!security->syncPending());
        QVERIFY(security->isCurrentPin(QStringLiteral("9999")));
        // The upload wins because 9999 is one minute later than the 1357 held by the server. The
        // signal count stays at 1, as the PIN in force here did not change.
        QCOMPARE(sync->server->hash, *security->pinHash());
        QCOMPARE(replaced.count(), 1);

        // Changed here out of reach, then later on another device.
        sync->offline = true;
        run(security->setPin(QStringLiteral("1111")));
        QVERIFY(security->syncPending());
        clock.advance(minute);
        sync->offline = false;
        // Dated one minute after the 1111 set here, so this time the server's record is the newer
        // one and the local change gives way.
        sync->server = serverPin(QStringLiteral("8642"), clock.now());
        security->syncAgain();
        QTRY_VERIFY(!security->syncPending());
        QVERIFY(security->isCurrentPin(QStringLiteral("8642")));
        QCOMPARE(replaced.count(), 2);
    }

    // A server that takes the request and never answers: after 6 seconds
    // the load ends with the local PIN and settings untouched.
    void syncServerSilent()
    {
        QTcpServer silent;
        // Port 0 lets the system choose a free port, so test runs do not get in each other's way;
        // serverPort tells which one it was.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> held;
        // Accepted connections are only collected, never read or answered. One signal can stand
        // for several connections, hence the loop.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                held.append(s);
        });
        Api api(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())), tokenProvider(QStringLiteral("t")));
        FakeClock clock;
        const QString path = freshPath();
        {
            // This first Security has no link to a server, so its PIN and idle time are purely
            // local. They are what the stalled load must leave alone.
            auto first = makeSecurity(clock, path);
            run(first->load(QStringLiteral("u")));
            run(first->setPin(QStringLiteral("4321")));
            first->setIdleMinutes(3);
        }
        auto security = makeSecurity(clock, path);
        security->setPinSync(std::make_shared<ApiPinSync>(api));
        // Starts the load without waiting for it; the handle shows later whether it has finished.
        auto done = start(security->load(QStringLiteral("u")));
        // The connection itself needs real time, which the fake clock does not supply, so this
        // waits in steps of 10 ms, for about half a second at most, until the request has arrived.
        for (int i = 0; i < 50 && held.isEmpty(); ++i)
            settle(1), QTest::qWait(10);
        QVERIFY(!held.isEmpty());
        settle();
        QVERIFY(!done->done);
        // One millisecond before the limit the load must still be waiting; the last millisecond
        // ends it.
        clock.advance(Security::serverLimitMs - 1);
        settle();
        QVERIFY(!done->done);
        clock.advance(1);
        QTRY_VERIFY(done->done);
        QVERIFY(security->loaded());
        QCOMPARE(security->checkPin(QStringLiteral("4321")), PinCheck::ok);
        QCOMPARE(security->idleMinutes(), 3);
        // The sockets are children of the server. Deleted here first, they take themselves off its
        // list, so the server does not delete them a second time.
        qDeleteAll(held);
    }

    // setPin and clearPin reach the server; a server error is ignored.
    void setAndClearReachServer()
    {
        fake::FakeService::Options serviceOptions;
        serviceOptions.simulate = false;
        fake::FakeService service(serviceOptions);
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock;
        auto security = makeSecurity(clock, freshPath());
        security->setPinSync(std::make_shared<ApiPinSync>(api));
        run(security->load(QStringLiteral("demo")));
        run(security->setPin(QStringLiteral("55555")));
        // The user id is the one the demo token stands for at the service, so the record can be
        // looked up by it directly.
        const std::optional<Json> record = service.account().pinRecord(QStringLiteral("demo"));
        QVERIFY(record);
        QCOMPARE(json::toQString((*record)["hash"].get<std::string>()), *security->pinHash());
        QCOMPARE(json::toQString((*record)["at"].get<std::string>()), security->pinAt()->toIso());

        run(security->clearPin());
        QVERIFY(!service.account().pinRecord(QStringLiteral("demo")));

        // From here on the PIN address answers with an error. setPin must still end without an
        // exception and leave the new PIN in force locally.
        service.control().answer(QStringLiteral("/v1/me/pin"), 500, R"({"error":"down"})");
        run(security->setPin(QStringLiteral("1212")));
        QVERIFY(security->hasPin());
    }

    // The lock may keep the PIN link past the session's client: it then sends
    // nothing and says so, and a PIN change stays local.
    void aPinLinkOutlivingItsClientCancels()
    {
        fake::FakeService::Options serviceOptions;
        serviceOptions.simulate = false;
        fake::FakeService service(serviceOptions);
        QVERIFY(service.listen());
        // Held by pointer so that it can be destroyed in the middle of the test, before the link
        // that was made from it.
        auto api = std::make_unique<Api>(
            service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        auto sync = std::make_shared<ApiPinSync>(*api);
        api.reset();
        auto fetched = start(sync->fetch());
        QVERIFY(waitFor(fetched));
        // The fetch has to end as cancelled, not as a failed connection, and without reaching for
        // the client that is gone.
        QVERIFY(endedWith<Cancelled>(fetched));
        FakeClock clock;
        auto security = makeSecurity(clock, freshPath());
        security->setPinSync(sync);
        run(security->load(QStringLiteral("demo")));
        run(security->setPin(QStringLiteral("2468")));
        QCOMPARE(security->checkPin(QStringLiteral("2468")), PinCheck::ok);
        // The service was listening the whole time, so an empty list means that neither the fetch,
        // the load nor the setPin sent anything.
        QVERIFY(service.control().requests().empty());
    }
};

// The moc file included after this line is needed because the class with Q_OBJECT is defined in a
// .cpp file. It has to follow the class, whose definition it relies on.
HVT_TEST_MAIN(TestLock)
#include "test_lock.moc"
