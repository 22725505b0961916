// The build-time check of the message tables: the generator must refuse a table
// that does not match English, naming the problem, and accept a good one.

#include <QDir>
#include <QFile>
#include <QProcess>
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
    return QStringLiteral(HVT_FIXTURES_DIR "/l10n/") + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestL10nGen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsGoodTables();
    void refusesBrokenTables_data();
    void refusesBrokenTables();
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

QTEST_GUILESS_MAIN(TestL10nGen)
#include "test_l10n_gen.moc"
