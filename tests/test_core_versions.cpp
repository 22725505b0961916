// Password records and their key derivation; version arithmetic and the update manifest.
#include "test_main.h"
#include "app_update.h"
#include "build_config.h"
#include "password.h"

#include <QTest>
#include <QUrlQuery>

using namespace hvt;

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one named without it. The class holds no state, so each test can run alone.
class TestCoreVersions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pbkdf2KnownAnswers_data();
    void pbkdf2KnownAnswers();
    void createdRecordsAreFreshAndDerivedFromRawSalt();
    void passwordHashFromJson_data();
    void passwordHashFromJson();
    void passwordHashRejectsMissingTexts_data();
    void passwordHashRejectsMissingTexts();

    void versionParts_data();
    void versionParts();
    void compareVersions_data();
    void compareVersions();
    void displayVersion_data();
    void displayVersion();
    void manifestEntries_data();
    void manifestEntries();
    void newerThan_data();
    void newerThan();
    void freshManifestUri();
};

// ---- passwords ----

void TestCoreVersions::pbkdf2KnownAnswers_data()
{
    // Derived independently (OpenSSL's PKCS5_PBKDF2_HMAC through Python's hashlib) at 60000 iterations.
    QTest::addColumn<QByteArray>("password");
    // Password and salt are raw bytes, not Base64; only the expected key is written as hex.
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("keyHex");
    QTest::newRow("ascii") << QByteArray("password") << QByteArray("salt")
                           << QByteArray("0605614aeafbd8cd0f7456c18a2d3d4dfaddec9ed1395f1566b11b5afc42bc87");
    // An empty password is valid input and still gives a full key of 32 bytes, 64 hex digits.
    QTest::newRow("empty password") << QByteArray() << QByteArray("0123456789abcdef")
                                    << QByteArray("374f2c135c77fc7438fc3ceb539d9b48f83a691dc6b0a9ebae3972b9d7a4afcd");
    // The salt holds bytes 0 to 15. It starts with a zero byte, so code that took it for a C
    // string would see an empty salt.
    QByteArray binarySalt(16, 0);
    for (int i = 0; i < 16; ++i)
        binarySalt[i] = char(i);
    QTest::newRow("utf-8, binary salt") << QString::fromUtf8("mật khẩu").toUtf8() << binarySalt
                                        << QByteArray(
                                               "21e86553aa281f3192a33be47c18afd1bfcf76ba9e1b6517de40fdeff3ae3bbc");
}

void TestCoreVersions::pbkdf2KnownAnswers()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, keyHex);
    // No iteration count is passed, so the function's default has to stay at the 60000 the known
    // answers were made with.
    QCOMPARE(pbkdf2Sha256(password, salt).toHex(), keyHex);
}

void TestCoreVersions::createdRecordsAreFreshAndDerivedFromRawSalt()
{
    const QString password = QString::fromUtf8("Mật khẩu 🔒");
    const PasswordHash a = PasswordHash::create(password);
    const PasswordHash b = PasswordHash::create(password);
    // Base64 writes 4 characters for each group of 3 bytes, the last one padded: 16 salt bytes
    // make 6 groups or 24 characters, and 32 key bytes make 11 groups or 44.
    QCOMPARE(a.salt.size(), 24);
    QCOMPARE(a.hash.size(), 44);
    QCOMPARE(a.iterations, 60000);
    // Each record draws its own salt, so one password gives two different hashes. A check
    // therefore has to derive again with the stored salt, not compare two new records.
    QVERIFY(a.salt != b.salt);
    QVERIFY(a.hash != b.hash);
    // The key is derived from the 16 decoded bytes, not from the 24 characters of salt text.
    // Mixing the two up would give a different hash for the same password.
    const QByteArray rawSalt = QByteArray::fromBase64(a.salt.toLatin1());
    QCOMPARE(rawSalt.size(), 16);
    QCOMPARE(a.hash, QString::fromLatin1(pbkdf2Sha256(password.toUtf8(), rawSalt).toBase64()));

    // A null string is accepted like any other password, and its record is derived from zero
    // password bytes.
    const PasswordHash empty = PasswordHash::create(QString());
    QCOMPARE(empty.hash.size(), 44);
    QCOMPARE(
        empty.hash, QString::fromLatin1(pbkdf2Sha256({}, QByteArray::fromBase64(empty.salt.toLatin1())).toBase64()));
}

void TestCoreVersions::passwordHashFromJson_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("written");
    const QByteArray sh = R"("salt":"c2FsdHNhbHRzYWx0c2FsdA==","hash":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")";
    // Output has a fixed key order: salt, hash, iterations. The count is written even when the
    // input had none.
    const QByteArray out = "{" + sh + R"(,"iterations":)";
    QTest::newRow("absent") << "{" + sh + "}" << 60000 << out + "60000}";
    // An explicit null counts as absent and gets the default of 60000.
    QTest::newRow("null") << "{" + sh + R"(,"iterations":null})" << 60000 << out + "60000}";
    QTest::newRow("float") << "{" + sh + R"(,"iterations":60000.0})" << 60000 << out + "60000}";
    // A fraction is cut, not rounded: 1000.9 reads as 1000 and is written back as an integer.
    QTest::newRow("truncated") << "{" + sh + R"(,"iterations":1000.9})" << 1000 << out + "1000}";
    QTest::newRow("order of input ignored")
        << QByteArray(R"({"iterations":5,"hash":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",)"
                      R"("salt":"c2FsdHNhbHRzYWx0c2FsdA=="})")
        << 5 << out + "5}";
}

void TestCoreVersions::passwordHashFromJson()
{
    QFETCH(QByteArray, input);
    QFETCH(int, iterations);
    QFETCH(QByteArray, written);
    const PasswordHash record = PasswordHash::fromJson(json::parse(input));
    QCOMPARE(record.iterations, iterations);
    QCOMPARE(json::dump(record.toJson()), written);
}

void TestCoreVersions::passwordHashRejectsMissingTexts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("no salt") << QByteArray(R"({"hash":"h"})");
    QTest::newRow("null hash") << QByteArray(R"({"salt":"s","hash":null})");
    QTest::newRow("number salt") << QByteArray(R"({"salt":5,"hash":"h"})");
    // A count may be missing or null, but text is refused even when it spells a number.
    QTest::newRow("iterations text") << QByteArray(R"({"salt":"s","hash":"h","iterations":"60000"})");
    QTest::newRow("not an object") << QByteArray(R"(["s","h"])");
}

void TestCoreVersions::passwordHashRejectsMissingTexts()
{
    QFETCH(QByteArray, input);
    // Each bad record has to throw TypeError; none may come back as a half-filled PasswordHash.
    QVERIFY_THROWS_EXCEPTION(TypeError, PasswordHash::fromJson(json::parse(input)));
}

// ---- versions ----

void TestCoreVersions::versionParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("parts");
    QTest::addColumn<bool>("release");
    QTest::newRow("build metadata") << "1.2.3+45" << QList<qint64> { 1, 2, 3 } << true;
    // Outer white space is trimmed and everything from the "-" on is dropped. The version still
    // counts as a release, since only the numeric parts are looked at.
    QTest::newRow("pre-release, spaces") << "  2.0-beta \n" << QList<qint64> { 2, 0 } << true;
    QTest::newRow("space cuts") << "3.1 final" << QList<qint64> { 3, 1 } << true;
    // One bad group empties the whole list: nothing is kept of the valid part, here or in the rows
    // with a double dot, an inner letter or a trailing dot.
    QTest::newRow("leading v") << "v1.2" << QList<qint64> {} << false;
    QTest::newRow("double dot") << "1..2" << QList<qint64> {} << false;
    QTest::newRow("letter inside") << "1.2a" << QList<qint64> {} << false;
    QTest::newRow("trailing dot") << "1.2." << QList<qint64> {} << false;
    QTest::newRow("empty") << "" << QList<qint64> {} << false;
    // A version parses but is no release when all its parts are zero; one part above zero is
    // enough, as in 0.0.1.
    QTest::newRow("zero") << "0" << QList<qint64> { 0 } << false;
    QTest::newRow("zeros") << "0.0.0" << QList<qint64> { 0, 0, 0 } << false;
    QTest::newRow("patch only") << "0.0.1" << QList<qint64> { 0, 0, 1 } << true;
    QTest::newRow("largest group") << "9223372036854775807" << QList<qint64> { 9223372036854775807LL } << true;
    // One more than the largest qint64. The overflow voids the whole version, the valid leading 1
    // included.
    QTest::newRow("group too large") << "1.9223372036854775808" << QList<qint64> {} << false;
    // Only ASCII digits count. These are Arabic-Indic digits, which QChar::isDigit would accept.
    QTest::newRow("other digits") << QString::fromUtf8("١.٢") << QList<qint64> {} << false;
    // The cut at white space covers Unicode spaces too, not just the ASCII blank.
    QTest::newRow("no-break space cuts") << QString::fromUtf8("1.2\u00A0beta") << QList<qint64> { 1, 2 } << true;
    QTest::newRow("ideographic space cuts") << QString::fromUtf8("4.0\u3000rc") << QList<qint64> { 4, 0 } << true;
}

void TestCoreVersions::versionParts()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, parts);
    QFETCH(bool, release);
    QCOMPARE(hvt::versionParts(text), parts);
    QCOMPARE(isReleaseVersion(text), release);
}

void TestCoreVersions::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qint64>("result");
    // The shorter version is padded with zeros before comparing.
    QTest::newRow("missing part is zero") << "1.2"
                                          << "1.2.0" << qint64(0);
    QTest::newRow("numeric, not text") << "1.10"
                                       << "1.9" << qint64(1);
    // The result is the difference of the first parts that differ, here 3 - 1 = 2, so callers
    // should test its sign and not compare with 1 or -1.
    QTest::newRow("difference kept") << "3.0"
                                     << "1.5" << qint64(2);
    QTest::newRow("older") << "1.2.3"
                           << "1.2.10" << qint64(-7);
    QTest::newRow("pre-release ignored") << "2.0.0-beta"
                                         << "2.0.0" << qint64(0);
    // Text without any parts ranks below even "0"; zero padding does not make the two equal.
    QTest::newRow("no parts is lower") << ""
                                       << "0" << qint64(-1);
    QTest::newRow("other side") << "0"
                                << "junk" << qint64(1);
    QTest::newRow("both without parts") << "abc"
                                        << "" << qint64(0);
    // Parts carry no sign, so a difference of two of them always fits in qint64.
    QTest::newRow("extremes") << "9223372036854775807"
                              << "0" << qint64(9223372036854775807LL);
}

void TestCoreVersions::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qint64, result);
    QCOMPARE(hvt::compareVersions(a, b), result);
}

void TestCoreVersions::displayVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("shown");
    // The build text is trimmed before it is put in brackets.
    QTest::newRow("build") << "1.4.0"
                           << " 27 "
                           << "1.4.0 (27)";
    QTest::newRow("empty build") << "1.4.0"
                                 << "  "
                                 << "1.4.0";
    // A build of "0" counts as no build, just like blank text, and a build that repeats the
    // version is not shown twice.
    QTest::newRow("zero build") << "1.4.0"
                                << "0"
                                << "1.4.0";
    QTest::newRow("same as version") << "1.4.0"
                                     << "1.4.0"
                                     << "1.4.0";
}

void TestCoreVersions::displayVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, shown);
    QCOMPARE(hvt::displayVersion(version, build), shown);
}

void TestCoreVersions::manifestEntries_data()
{
    // Taken from the configured hosts so that the rows follow the build settings. With an empty
    // list value(0) gives an empty string, and the rows that expect entries would fail.
    const QString host = downloadHosts().value(0);
    const QString good = "https://" + host + "/tai-ve/kids/app.exe";
    // The extra text goes in right after the closing quote of the URL, so it has to start with its
    // own comma. The three-argument arg() fills all places in one pass, so a "%" inside a URL is
    // not replaced again.
    const auto entry = [](const QString &version, const QString &url, const QString &extra = {}) {
        return QString(R"({"version":"%1","url":"%2"%3})").arg(version, url, extra);
    };
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    // The keys are expected in the order of the manifest; sorted by name, child-lite would come
    // first.
    QTest::newRow("all good") << "{\"child-windows\":" + entry("1.2.0", good) + ",\"child-lite\":" + entry("3.0", good)
            + "}" << QStringList { "child-windows", "child-lite" };
    QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "{\"child-windows\":" + entry("1.2.0", good) + "}"
                                     << QStringList { "child-windows" };
    // A refused entry takes only itself out, and its neighbours stay.
    QTest::newRow("http dropped, other kept")
        << "{\"a\":" + entry("1.0", "http://" + host + "/x") + ",\"b\":" + entry("1.0", good) + "}"
        << QStringList { "b" };
    // The allowed name is only the beginning of this host, so the comparison has to cover the
    // whole host name.
    QTest::newRow("foreign host dropped")
        << "{\"a\":" + entry("1.0", "https://" + host + ".evil.example/x") + ",\"b\":" + entry("1.0", good) + "}"
        << QStringList { "b" };
    // Host names ignore case, so capitals must not cost an entry its place.
    QTest::newRow("host in capitals") << "{\"a\":" + entry("1.0", "https://" + host.toUpper() + "/x") + "}"
                                      << QStringList { "a" };
    QTest::newRow("placeholder version dropped") << "{\"a\":" + entry("0.0.0", good) + "}" << QStringList {};
    // Only version and URL decide whether an entry stays. This row checks the key alone, not what
    // becomes of the malformed digest.
    QTest::newRow("malformed digest kept")
        << "{\"a\":" + entry("1.0", good, R"(,"sha256":"not hex","notes":5)") + "}" << QStringList { "a" };
    // In turn: text instead of an object, a numeric version, a missing URL, and null.
    QTest::newRow("wrong kinds dropped") << R"({"a":"1.0","b":{"version":1,"url":"x"},"c":{"version":"1.0"},"d":null})"
                                         << QStringList {};
    QTest::newRow("array") << "[" + entry("1.0", good) + "]" << QStringList {};
    QTest::newRow("no-break space after the version")
        << "{\"a\":" + entry(QString::fromUtf8("1.2\u00A0beta"), good) + "}" << QStringList { "a" };
    // 1e400 is beyond the range of a double (about 1.8e308). It costs the entry its place even
    // though the number sits in a field unrelated to version and URL.
    QTest::newRow("number beyond a double")
        << "{\"a\":" + entry("1.0", good, R"(,"size":1e400)") + "}" << QStringList {};
    // Text that is not JSON, such as an error page from a server, gives an empty manifest and no
    // exception.
    QTest::newRow("not json") << "<html>504</html>" << QStringList {};
    QTest::newRow("empty") << "" << QStringList {};
}

void TestCoreVersions::manifestEntries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    const UpdateManifest m = UpdateManifest::parse(text);
    QStringList got;
    for (const auto &[key, info] : m.entries)
        got.append(key);
    QCOMPARE(got, keys);
}

void TestCoreVersions::newerThan_data()
{
    QTest::addColumn<QString>("current");
    // Empty text means that no update is offered; the manifest in the test always carries 1.2.0.
    QTest::addColumn<QString>("offered");
    QTest::newRow("older running") << "1.1.9"
                                   << "1.2.0";
    QTest::newRow("equal") << "1.2.0"
                           << "";
    QTest::newRow("equal with missing part") << "1.2"
                                             << "";
    QTest::newRow("newer running") << "1.3"
                                   << "";
    // 0.0.0 is numerically older than 1.2.0 but gets no offer, because the running version has to
    // be a release itself. The same holds for "dev", which compareVersions would rank lowest.
    QTest::newRow("placeholder running") << "0.0.0"
                                         << "";
    QTest::newRow("unparsable running") << "dev"
                                        << "";
}

void TestCoreVersions::newerThan()
{
    QFETCH(QString, current);
    QFETCH(QString, offered);
    const QString url = "https://" + downloadHosts().value(0) + "/x";
    // The raw string ends just after the opening quote of the URL value, and the last piece closes
    // that quote and both objects.
    const UpdateManifest m = UpdateManifest::parse(R"({"child-windows":{"version":"1.2.0","url":")" + url + "\"}}");
    const auto update = m.newerThan("child-windows", current);
    QCOMPARE(update ? update->version : QString(), offered);
    // A key the manifest does not have gives no update, however old the running version is.
    QVERIFY(!m.newerThan("child-android", "0.1").has_value());
}

void TestCoreVersions::freshManifestUri()
{
    // 1700000059 / 60 is 28333334 with 19 seconds over, which gives the "t" value expected below.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'059, Qt::UTC);
    const QUrl url = hvt::freshManifestUri(at);
    const QUrl base(QString::fromUtf8(config::updateManifestUrl));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    // The manifest's own host has to be among the download hosts as well, so a change to one
    // setting may need the other.
    QVERIFY(downloadHosts().contains(url.host()));
    QCOMPARE(url.path(), QStringLiteral("/tai-ve/kids/latest.json"));
    QCOMPARE(url.host(), base.host());
    QCOMPARE(QUrlQuery(url).queryItemValue("t"), QStringLiteral("28333334"));
    // One second later is second 20 of the same minute, so the address stays the same; it changes
    // only when the minute does.
    QCOMPARE(hvt::freshManifestUri(at.addSecs(1)), url); // same minute, same address
}

HVT_TEST_GUILESS_MAIN(TestCoreVersions)
#include "test_core_versions.moc"
