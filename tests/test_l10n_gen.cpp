// The build-time check of the message tables: the generator must refuse a table
// that does not match English, naming the problem, and accept a good one. The
// shipped tables are also read for a grammar fault no build check can see.

#include "test_main.h"
#include "test_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runGenerator(const QString &tablesDir, const QString &outDir)
{
    QProcess process;
    process.start(QStringLiteral(HVT_L10N_GEN), { tablesDir, outDir, QStringLiteral("videoSite=youtube.com") });
    if (!process.waitForFinished(30000))
        return {};
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString fixture(const QString &name)
{
    return hvt::testing::fixturesDir() + QStringLiteral("/l10n/") + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keys whose Arabic text puts a value straight before a counted noun. Arabic
// makes the noun agree with its number (the singular fits 1 and 11 up, the dual
// 2, the plural 3 to 10), and the tables have no plural forms, so such a text is
// wrong for some numbers; "الأيام: {1}" is right for all of them.
QStringList countsBeforeNouns(const QString &table)
{
    static const QRegularExpression vowelMarks(QStringLiteral("[\\x{064B}-\\x{0652}\\x{0670}\\x{0640}]"));
    static const QRegularExpression count(QStringLiteral("\\{\\d(?::00)?\\}[\\s\\x{200E}\\x{200F}]*"
                                                         "(?:دقيقة|ساعة|يوم|جهاز|مرة|محاولة|"
                                                         "دقائق|ساعات|أيام|أجهزة|مرات|محاولات)ا?(?!\\p{L})"));
    const QJsonObject texts
        = QJsonDocument::fromJson(readAll(table)).object().value(QStringLiteral("texts")).toObject();
    QStringList keys;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        QString text = it.value().toString();
        text.remove(vowelMarks);
        if (text.contains(count))
            keys.append(it.key());
    }
    keys.sort();
    return keys;
}

} // namespace

class TestL10nGen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsGoodTables();
    void refusesBrokenTables_data();
    void refusesBrokenTables();
    void arabicCountsFitAnyNumber_data();
    void arabicCountsFitAnyNumber();
};

void TestL10nGen::acceptsGoodTables()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run run = runGenerator(fixture(QStringLiteral("good")), out.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    const QByteArray header = readAll(out.filePath(QStringLiteral("messages.h")));
    QVERIFY(header.contains("QString noShots(qint64 day, qint64 month) const;"));
    QVERIFY(header.contains("QString welcome(const QString &name) const;"));
    QVERIFY(header.contains("class SJa final : public S"));
    const QByteArray source = readAll(out.filePath(QStringLiteral("messages.cpp")));
    // Japanese puts the month first; the build value is written in; braces that
    // are no placeholder stay as they are.
    QVERIFY(source.contains("u\"\\002/\\001 "));
    QVERIFY(source.contains("u\"e.g. youtube.com\"sv"));
    QVERIFY(source.contains("u\"Hello {not a slot}\"sv"));
    QVERIFY(source.contains("// ja: 1 of 4 texts still in English"));
    // Russian writes the date as 07.03: both numbers padded to two digits.
    QVERIFY(source.contains("\\005.\\006\"sv"));
    QVERIFY(header.contains("class SRu final : public S"));
}

void TestL10nGen::refusesBrokenTables_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing key") << "missing_key"
                                 << "vi.json: key \"site\" is missing";
    QTest::newRow("extra key") << "extra_key"
                               << "vi.json: key \"goodbye\" is not in the schema";
    QTest::newRow("placeholders differ") << "placeholder_differs"
                                         << "vi.json: key \"noShots\": placeholders differ from English";
    QTest::newRow("English drops a value") << "english_drops_value"
                                           << "en.json: key \"welcome\" never shows value {1}";
    QTest::newRow("stale untranslated mark") << "stale_untranslated"
                                             << "vi.json: key \"welcome\" is listed as untranslated but differs";
    QTest::newRow("key written twice") << "duplicate_key"
                                       << "vi.json: key \"welcome\" is written twice";
    QTest::newRow("unknown build value") << "unknown_build_value"
                                         << "{downloadPage} is not a build value";
    QTest::newRow("no English table") << "no_english"
                                      << "there is no English table";
    QTest::newRow("not JSON") << "bad_json"
                              << "vi.json: not valid JSON";
    QTest::newRow("unknown value kind") << "unknown_kind"
                                        << "value \"name\" must be of kind text, int or time";
    QTest::newRow("padded text") << "padded_text"
                                 << "vi.json: key \"welcome\": {1:00} pads with zeros, but value {1} is no number";
}

void TestL10nGen::refusesBrokenTables()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run run = runGenerator(::fixture(fixture), out.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    // A refused table leaves no catalogue behind for the build to pick up.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("messages.cpp"))));
}

void TestL10nGen::arabicCountsFitAnyNumber_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("faulty texts") << fixture(QStringLiteral("arabic_counts/ar.json"))
                                  << QStringList { "everyMinutes", "hoursAgo", "validDays" };
    QTest::newRow("shipped table") << QStringLiteral(HVT_L10N_TABLES_DIR "/ar.json") << QStringList();
}

void TestL10nGen::arabicCountsFitAnyNumber()
{
    QFETCH(QString, table);
    QFETCH(QStringList, faults);
    QVERIFY2(QFile::exists(table), qPrintable(table));
    QCOMPARE(countsBeforeNouns(table), faults);
}

HVT_TEST_GUILESS_MAIN(TestL10nGen)
#include "test_l10n_gen.moc"
