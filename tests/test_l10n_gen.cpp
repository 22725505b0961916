// The build-time check of the message tables: the generator must refuse a table
// that does not match English (a key, a language, a plural form or a
// placeholder), a word its language's glossary rejects, and a key the sources
// pass to a feature table that the table lacks, naming the problem; and accept
// a good one. The shipped tables are also read for a grammar fault no build
// check can see.

#include "test_fixtures.h"
#include "test_main.h"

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

// The generator run with `arguments`: its exit code (-1 when it crashed or
// did not end within 30 s) and what it wrote to its error output.
Run runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(hvt::testing::builtProgram("HVT_L10N_GEN"), arguments);
    if (!process.waitForFinished(30000))
        return {};
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run runGenerator(const QString &tablesDir, const QString &outDir)
{
    return runTool({ tablesDir, outDir, QStringLiteral("videoSite=youtube.com") });
}

QString fixture(const QString &name)
{
    return hvt::testing::fixturesDir() + QStringLiteral("/l10n/") + name;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

Run runCore(const QString &tablesDir, const QString &outDir)
{
    return runTool({ QStringLiteral("--core"), tablesDir, outDir });
}

Run runKeyCheck(const QString &tablesDir, const QString &appDir)
{
    return runTool({ QStringLiteral("--check-keys"), tablesDir, appDir });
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
    void refusesBrokenCopies_data();
    void refusesBrokenCopies();
    void keysInSources();
    void coreTexts();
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
    QVERIFY(source.contains("// ja: 1 of 5 texts still in English"));
    // Russian writes the date as 07.03: both numbers padded to two digits.
    QVERIFY(source.contains("\\005.\\006\"sv"));
    QVERIFY(header.contains("class SRu final : public S"));
    // A count is a number that also picks the form; the forms follow the general text.
    QVERIFY(header.contains("QString tries(qint64 left) const;"));
    QVERIFY(source.contains("u\"One try left\"sv,\n    u\"\\001 tries left\"sv,"));

    // The feature table: its data, a typed accessor per key (values by name,
    // in alphabetical order, the count as a number) and the build value written in.
    const QByteArray features = readAll(out.filePath(QStringLiteral("feature_tables.h")));
    QVERIFY(features.contains("const l10n::FeatureTableData &doorTable();"));
    QVERIFY(features.contains("QString doorHello(const QString &place, const QString &who);"));
    QVERIFY(features.contains("QString doorGuests(qint64 n, const QString &place);"));
    const QByteArray featureSource = readAll(out.filePath(QStringLiteral("feature_tables.cpp")));
    QVERIFY(featureSource.contains("u\"See youtube.com\"sv"));
    QVERIFY(featureSource.contains("u\"{n} гостей в {place}\"sv"));
    // The plural rules go into the code once, for every table and the catalogue.
    QVERIFY(featureSource.contains("int pluralForm(int language, qint64 count)"));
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
                                        << "value \"name\" must be of kind text, int, count or time";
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

// A good table set with one text of one file replaced (a file without a
// replacement is removed): the generator names what is wrong.
void TestL10nGen::refusesBrokenCopies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    const QByteArray ruTries = "{ \"one\": \"Осталась {1} попытка\", \"few\": \"Осталось {1} попытки\", "
                               "\"many\": \"Осталось {1} попыток\", \"other\": \"Осталось {1} попытки\" }";
    QTest::newRow("a plural form missing")
        << "ru.json" << QByteArray("\"many\": \"Осталось {1} попыток\", ") << QByteArray()
        << "ru.json: key \"tries\" lacks the plural form \"many\" that ru needs";
    QTest::newRow("a counted text as one string")
        << "ru.json" << ruTries << QByteArray("\"Осталось попыток: {1}\"")
        << "ru.json: key \"tries\" is counted: give an object with the forms one, few, many, other";
    QTest::newRow("a form the language lacks")
        << "vi.json" << QByteArray("\"Còn {1} lần\"")
        << QByteArray("{ \"one\": \"Còn 1 lần\", \"other\": \"Còn {1} lần\" }") << "vi has no plural form \"one\"";
    // Russian "one" is 1, 21, 31…: it must show the number.
    QTest::newRow("a form of many numbers drops the count")
        << "ru.json" << QByteArray("Осталась {1} попытка") << QByteArray("Осталась одна попытка")
        << "ru.json: key \"tries\" (one): placeholders differ from English";
    // Arabic that begins with a number or a Latin word would be laid out left to right.
    QTest::newRow("a right-to-left text without its mark")
        << "ar.json" << QByteArray("\u200F\u2068{1}\u2069 محاولات") << QByteArray("\u2068{1}\u2069 محاولات")
        << "ar.json: key \"tries\" (few) begins left to right: start it with a right-to-left mark (U+200F)";
    // A number and its percent sign apart from each other read "57 البطارية%".
    QTest::newRow("a percent sign split from its number")
        << "ar.json" << QByteArray("\"مرحبًا \u2068{1}\u2069!\"") << QByteArray("\"مرحبًا \u2068{1}\u2069%!\"")
        << "ar.json: key \"welcome\" splits a number from its percent sign";
    QTest::newRow("a percent sign isolated on one side only")
        << "features/door.json" << QByteArray("\"‏\u2068{n}\u2069 ضيوف في")
        << QByteArray("\"‏\u2068{n}% ضيوف في")
        << "door.json: key \"door.guests\" (ar) splits a number from its percent sign";
    // A Latin name next to a number reads as one left-to-right run ("has 3 Lan
    // devices"); an isolate shared with Arabic words keeps them in that run.
    QTest::newRow("a value among Arabic words")
        << "ar.json" << QByteArray("\"مرحبًا \u2068{1}\u2069!\"") << QByteArray("\"مرحبًا {1}!\"")
        << "ar.json: key \"welcome\" puts {1} among Arabic words without an isolate of its own";
    QTest::newRow("a value isolated with Arabic words")
        << "features/door.json" << QByteArray("\u2068{who}\u2069، هذا") << QByteArray("\u2068{who}، هذا\u2069")
        << "door.json: key \"door.hello\" (ar) puts {who} among Arabic words without an isolate of its own";
    QTest::newRow("a build value among Arabic words")
        << "features/door.json" << QByteArray("شاهد \u2068{videoSite}\u2069") << QByteArray("شاهد {videoSite}")
        << "door.json: key \"door.site\" (ar) puts {videoSite} among Arabic words";
    QTest::newRow("an isolate left open")
        << "ar.json" << QByteArray("\u2068{1}/{2}\u2069") << QByteArray("\u2068{1}/{2}")
        << "ar.json: key \"noShots\" puts {1} among Arabic words";
    QTest::newRow("two counts") << "schema.json" << QByteArray("{\"left\": \"count\"}")
                                << QByteArray("{\"left\": \"count\", \"right\": \"count\"}")
                                << "key \"tries\" has more than one count";
    QTest::newRow("a feature text without a language")
        << "features/door.json" << QByteArray("      \"ja\": \"{who}さん、ここは{place}です\",\n") << QByteArray()
        << "door.json: key \"door.hello\" has no ja text";
    QTest::newRow("a feature placeholder renamed")
        << "features/door.json" << QByteArray("{who}さん") << QByteArray("{name}さん")
        << "door.json: key \"door.hello\" (ja): placeholders differ from English";
    QTest::newRow("counted by a value English lacks")
        << "features/door.json" << QByteArray("\"count\": \"n\"") << QByteArray("\"count\": \"x\"")
        << "is counted by {x}, which its English text never shows";
    QTest::newRow("a rejected variant")
        << "glossary/en.json" << QByteArray("\"thou\"") << QByteArray("\"screenshots\"")
        << "en.json: key \"noShots\": \"screenshots\" is a rejected variant for register";
    QTest::newRow("a stale exception")
        << "glossary/en.json" << QByteArray("door:door.guests") << QByteArray("door:door.site")
        << "term \"child\" excepts door:door.site, but that text holds none of its rejected variants";
    // Japanese and Chinese write full-width marks in a sentence; a time, an
    // address, a number and a key keep theirs (the good tables hold each).
    QTest::newRow("an ASCII colon in a Japanese sentence") << "ja.json" << QByteArray("例：") << QByteArray("例: ")
                                                           << "ja.json: key \"site\": an ASCII \":\" in \"例: youtube";
    QTest::newRow("an ASCII bracket in a Japanese sentence")
        << "features/door.json" << QByteArray("（Ctrl+, で設定）") << QByteArray("(Ctrl+, で設定)")
        << "door.json: key \"door.site\" (ja): an ASCII \"(\" in";
    QTest::newRow("an ASCII comma in a Japanese sentence")
        << "features/door.json" << QByteArray("{who}さん、") << QByteArray("{who}さん,")
        << "door.json: key \"door.hello\" (ja): an ASCII \",\" in";
    // French keeps ":", ";", "?", "!" and "»" on the line of the word before
    // with one kind of no-break space, U+00A0.
    QTest::newRow("an ordinary space before a French exclamation mark")
        << "fr.json" << QByteArray("{1}\u00A0!") << QByteArray("{1} !")
        << "fr.json: key \"welcome\": no no-break space (U+00A0) before \"!\"";
    QTest::newRow("no space before a French exclamation mark")
        << "fr.json" << QByteArray("{1}\u00A0!") << QByteArray("{1}!")
        << "fr.json: key \"welcome\": no no-break space (U+00A0) before \"!\"";
    QTest::newRow("a narrow no-break space before a French colon")
        << "fr.json" << QByteArray("exemple\u00A0:") << QByteArray("exemple\u202F:")
        << "fr.json: key \"site\": no no-break space (U+00A0) before \":\"";
    QTest::newRow("an ordinary space inside French guillemets")
        << "fr.json" << QByteArray("«\u00A0{videoSite}") << QByteArray("« {videoSite}")
        << "fr.json: key \"site\": no no-break space (U+00A0) after \"«\"";
    QTest::newRow("a rejected word after a no-break space")
        << "fr.json" << QByteArray("Bonjour {not") << QByteArray("Bonjour\u00A0tu {not")
        << "fr.json: key \"hello\": \" tu \" is a rejected variant for register";
    QTest::newRow("an unknown punctuation rule")
        << "glossary/ja.json" << QByteArray("\"full-width punctuation\"") << QByteArray("\"full width\"")
        << "ja.json: term \"punctuation\": \"rule\" names none of the rules";
    QTest::newRow("a term not settled") << "glossary/en.json" << QByteArray("\"speaker\"")
                                        << QByteArray("\"loudspeaker\"") << "the term \"speaker\" is not settled";
    QTest::newRow("a language without a glossary")
        << "glossary/ru.json" << QByteArray() << QByteArray() << "every language has a glossary; ru has none";
}

void TestL10nGen::refusesBrokenCopies()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tables = dir.filePath(QStringLiteral("tables"));
    QVERIFY(copyTree(fixture(QStringLiteral("good")), tables));
    const QString target = tables + u'/' + file;
    if (from.isEmpty()) {
        QVERIFY(QFile::remove(target));
    } else {
        QByteArray content = readAll(target);
        QVERIFY2(content.contains(from), from.constData());
        QVERIFY(writeFile(target, content.replace(from, to)));
    }
    const Run run = runGenerator(tables, dir.filePath(QStringLiteral("out")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out/feature_tables.cpp"))));
}

// Keys written as literals in calls of a table's lookups must be keys of the
// table; a literal joined to a computed part must fit the start or end of one.
void TestL10nGen::keysInSources()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("screens")));
    const QByteArray good
        = "QString a() { return dk(QStringLiteral(\"door.hello\"), {}); }\n"
          "QString b(bool x) { return dk(x ? QStringLiteral(\"door.site\") : QStringLiteral(\"door.guests\")); }\n"
          "QString c(const QString &k) { return dk(QStringLiteral(\"door.\") + k); }\n"
          "// dk(\"door.comment\") in a comment is no call\n"
          "QString e() { return fold(\"door.other\"); }\n";
    QVERIFY(writeFile(dir.filePath(QStringLiteral("screens/good.cpp")), good));
    // d() is the table's lookup in screens/door.cpp only.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("screens/door.cpp")), "QString f() { return d(\"door.hello\"); }\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("screens/other.cpp")), "int g() { return d(\"not a key\"); }\n"));
    Run run = runKeyCheck(fixture(QStringLiteral("good")), dir.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QVERIFY(writeFile(dir.filePath(QStringLiteral("screens/bad.cpp")),
        "\nQString h() { return dk(QStringLiteral(\"door.helo\")) + dk(\"door.\" + x) + dk(QStringLiteral(\"dor.\") + "
        "y); }\n"
        "QString i() { return d(\"door.guest\"); }\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("screens/door.cpp")), "QString f() { return d(\"door.guest\"); }\n"));
    run = runKeyCheck(fixture(QStringLiteral("good")), dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral(
                 "app/screens/bad.cpp:2: dk(\"door.helo\"): the table door (door.json) has no such key")),
        qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("dk(\"dor.\")")), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("app/screens/door.cpp:1: d(\"door.guest\")")), qPrintable(run.errors));
    // Only the three wrong literals are named.
    QCOMPARE(run.errors.count(QStringLiteral("has no such key")), 3);
}

// The core package's texts: generated apart, with no plural forms, and held
// to the glossaries by the application's run.
void TestL10nGen::coreTexts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tables = dir.filePath(QStringLiteral("tables"));
    QVERIFY(copyTree(fixture(QStringLiteral("good")), tables));
    QVERIFY(QDir(tables).mkpath(QStringLiteral("core")));
    const QString core = tables + QStringLiteral("/core/core.json");
    const QByteArray good = R"({ "texts": { "cat.online_games": {
        "en": "Games on the web", "vi": "Game trên web", "ja": "ブラウザゲーム", "ru": "Онлайн-игры", "ar": "ألعاب الويب",
        "fr": "Jeux en ligne" },
        "min": { "en": "{n} min", "vi": "{n} phút", "ja": "{n}分", "ru": "{n} мин", "ar": "\u200f\u2068{n}\u2069 د",
        "fr": "{n} min" } } })";
    QVERIFY(writeFile(core, good));
    const QString out = dir.filePath(QStringLiteral("out"));
    Run run = runCore(tables, out);
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    const QByteArray source = readAll(out + QStringLiteral("/core_texts.cpp"));
    QVERIFY(source.contains("u\"cat.online_games\"sv"));
    QVERIFY(source.contains("u\"{n} мин\"sv"));
    // Nothing of the application: only Qt's own headers.
    QVERIFY(!readAll(out + QStringLiteral("/core_texts.h")).contains("#include \"l10n/"));
    QVERIFY(!source.contains("#include \"l10n/"));

    QVERIFY(writeFile(core, QByteArray(good).replace("Games on the web", "Games thou plays")));
    run = runGenerator(tables, dir.filePath(QStringLiteral("app")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("\"thou\" is a rejected variant")), qPrintable(run.errors));

    const QByteArray counted = R"({ "texts": { "min": { "count": "n",
        "en": { "one": "{n} min", "other": "{n} min" }, "vi": "{n} phút", "ja": "{n}分",
        "ru": { "one": "{n} мин", "few": "{n} мин", "many": "{n} мин", "other": "{n} мин" },
        "fr": { "one": "{n} min", "many": "{n} min", "other": "{n} min" },
        "ar": { "zero": "\u200f\u2068{n}\u2069 د", "one": "\u200f\u2068{n}\u2069 د", "two": "\u200f\u2068{n}\u2069 د",
                "few": "\u200f\u2068{n}\u2069 د", "many": "\u200f\u2068{n}\u2069 د", "other": "\u200f\u2068{n}\u2069 د" } } } })";
    QVERIFY(writeFile(core, counted));
    run = runCore(tables, dir.filePath(QStringLiteral("again")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("key \"min\" is counted")), qPrintable(run.errors));
}

void TestL10nGen::arabicCountsFitAnyNumber_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("faulty texts") << fixture(QStringLiteral("arabic_counts/ar.json"))
                                  << QStringList { "everyMinutes", "hoursAgo", "validDays" };
    QTest::newRow("shipped table") << QDir::cleanPath(
        hvt::testing::fixturesDir() + QStringLiteral("/../../app/l10n/tables/ar.json"))
                                   << QStringList();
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
