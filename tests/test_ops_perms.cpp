// Member permissions: the summaries and titles in each table language, the
// family store's has/can over roles, permission sets and shared families, and
// the permissions picker (with pictures of it in both themes and directions).
#include "test_main.h"
#include "test_ops_support.h"

#include "i18n.h"
#include "kit/animation.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/locale_rules.h"
#include "members/perms_picker.h"
#include "net/perms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// What the picker's callback received, and how often.
struct Changes {
    // Needed beside the value: a default Perms means every feature, so `last` alone cannot show
    // whether the callback ran.
    int count = 0;
    Perms last;
    // The returned function holds `this`. Each test therefore declares its Changes before the
    // picker, so that it is destroyed after it.
    PermsPicker::OnChange callback()
    {
        return [this](Perms value) {
            ++count;
            last = std::move(value);
        };
    }
};

// A set, so the order written here means nothing; the order shown to the user comes from
// permKeys().
const TextSet allNine { "lock", "rules", "location", "chat", "call", "remote", "shots", "power", "devices" };

} // namespace

class TestOpsPerms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before every test function and every data row, so a language or direction
    // set by an earlier one does not carry over, even if that one ended early on a failed check.
    void init()
    {
        setCoreLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("summary");
        // The keys are given as rules, then lock, but the summary names lock first: the order is
        // that of the table, not of the caller.
        QTest::newRow("fixed order, cut before the bracket")
            << "en" << QStringList { "rules", "lock" } << "Only: Lock / unlock, give more time; Change rules";
        // An unknown key is left out without a trace, which gives the same text as an empty set.
        QTest::newRow("a key outside the nine") << "en" << QStringList { "teleport" } << "Only: ";
        QTest::newRow("empty") << "en" << QStringList {} << "Only: ";
        QTest::newRow("Vietnamese") << "vi" << QStringList { "shots", "rules" }
                                    << "Chỉ: Đổi quy tắc; Ảnh chụp màn hình";
        QTest::newRow("Chinese") << "zh" << QStringList { "chat" } << "仅可使用：消息";
        // Each language's own separator, and the examples cut before its own
        // opening bracket: full width in Japanese and Chinese, no space in Korean.
        QTest::newRow("Japanese") << "ja" << QStringList { "rules", "shots" }
                                  << "使える機能：ルールの変更；スクリーンショット";
        QTest::newRow("Chinese list") << "zh" << QStringList { "rules", "chat" } << "仅可使用：更改规则；消息";
        QTest::newRow("Korean") << "ko" << QStringList { "rules", "chat" } << "허용된 기능: 규칙 변경; 메시지";
        // The list stands between U+2068 and U+2069, which isolate its direction from the words
        // around it. The test checks these invisible characters too.
        QTest::newRow("Arabic") << "ar" << QStringList { "chat", "shots" } << "فقط: \u2068الرسائل؛ لقطات الشاشة\u2069";
    }
    void summaries()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, keys);
        QFETCH(QString, summary);
        setCoreLanguage(language);
        // The two language settings are separate: the labels follow the core language, while the
        // catalogue has a current language of its own. Both must match for a summary in one
        // language.
        l10n::setCurrentLanguage(language);
        const QString shown = permsSummary(TextSet(keys.begin(), keys.end()));
        // Put back before the comparison, because a failing QCOMPARE returns at once, and init()
        // resets the core language but not this one.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(shown, summary);
    }

    // The labels hold the list separator and "/" themselves ("Lock / unlock,
    // give more time"): in every language the summary of all nine must still
    // split back into the nine labels.
    void everyLabelStandsApart_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : l10n::supportedLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void everyLabelStandsApart()
    {
        QFETCH(QString, language);
        setCoreLanguage(language);
        l10n::setCurrentLanguage(language);
        const QString only = permText(QStringLiteral("only"));
        QString shown = permsSummary(allNine);
        // Read while the language is still set, like the labels below, because the separator
        // differs between languages.
        const QString separator = l10n::texts().phanCachNhom();
        QStringList labels;
        for (const QString &key : permKeys())
            labels.append(permText(key));
        l10n::setCurrentLanguage(QStringLiteral("en"));

        // The sentence has a placeholder where the list goes. The 6 used below is the length of
        // "{list}".
        const qsizetype at = only.indexOf(QLatin1String("{list}"));
        QVERIFY(at >= 0);
        QVERIFY(shown.startsWith(only.left(at)));
        QVERIFY(shown.endsWith(only.mid(at + 6)));
        // Cuts the list out of the sentence. With "Only: {list}" the sentence has 12 characters
        // and the placeholder starts at 6, so a summary of S characters keeps S - 12 + 6 from
        // position 6, which is all after "Only: ".
        shown = shown.mid(at, shown.size() - only.size() + 6);
        const QStringList parts = shown.split(separator);
        // A label that contained the separator would split in two and make this count too high.
        QCOMPARE(parts.size(), labels.size());
        // The part may be shorter than its label, since the summary drops the examples in
        // brackets, so the label has to start with the part and need not equal it.
        for (qsizetype i = 0; i < parts.size(); ++i)
            QVERIFY2(labels[i].startsWith(parts[i]), qPrintable(parts[i] + QStringLiteral(" | ") + labels[i]));
    }

    void titles()
    {
        setCoreLanguage("vi");
        QCOMPARE(permsTitle(), QStringLiteral("Được dùng chức năng nào"));
        QCOMPARE(permDenied(), QStringLiteral("Người tạo gia đình chưa cho bạn dùng chức năng này."));
        setCoreLanguage("zh");
        QCOMPARE(permsTitle(), QStringLiteral("可以使用哪些功能"));
        // A key without a text comes back unchanged, so a missing entry shows its name, not an
        // empty label.
        QCOMPARE(permText("nothing-here"), QStringLiteral("nothing-here"));
        QCOMPARE(permKeys().size(), 9);
    }

    void hasAndCan_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("has");
        QTest::addColumn<bool>("can");
        // The part common to all four documents: one own device, one in a family that grants just
        // chat, and one in a view-only family. The documents differ in the user's role and
        // permissions in the own family.
        const QByteArray devices = R"("familyId":"own","devices":[{"id":"mine","familyId":"own"},
            {"id":"theirs","familyId":"fam-a"},{"id":"looked","familyId":"fam-b","access":"view"}],"pendingRequests":[],
            "shared":[{"familyId":"fam-a","role":"full","perms":["chat"]},{"familyId":"fam-b","role":"view"}])";
        // This document has no perms field, which means no limit. The one named `none` has an
        // empty list, which grants nothing.
        const QByteArray owner = "{\"role\":\"owner\"," + devices + "}";
        const QByteArray limited = "{\"role\":\"full\",\"perms\":[\"lock\"]," + devices + "}";
        const QByteArray none = "{\"role\":\"full\",\"perms\":[]," + devices + "}";
        const QByteArray viewer = "{\"role\":\"view\"," + devices + "}";
        QTest::newRow("owner, own device") << owner << "mine"
                                           << "power" << true << true;
        QTest::newRow("limited, granted key") << limited << "mine"
                                              << "lock" << true << true;
        QTest::newRow("limited, other key") << limited << "mine"
                                            << "rules" << false << false;
        QTest::newRow("empty set grants nothing") << none << "mine"
                                                  << "lock" << false << false;
        // has() looks at the permission set and can() at the role as well: a viewer without a set
        // has every feature but may act on none.
        QTest::newRow("viewer may see, not act") << viewer << "mine"
                                                 << "lock" << true << false;
        // A shared device is judged by the set of its own family. The user's set at home holds
        // lock only, yet chat is granted here; the next row shows that lock does not carry over.
        QTest::newRow("shared family's own perms") << limited << "theirs"
                                                   << "chat" << true << true;
        QTest::newRow("shared family's perms, not mine") << limited << "theirs"
                                                         << "lock" << false << false;
        // Being an owner at home does not help with a device of a family where the role is view.
        QTest::newRow("view-only shared device") << owner << "looked"
                                                 << "lock" << true << false;
    }
    void hasAndCan()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, device);
        QFETCH(QString, key);
        QFETCH(bool, has);
        QFETCH(bool, can);
        OpsHarness h;
        h.serveBody(document);
        h.load();
        // Makes sure the document was read; otherwise the checks below would say nothing about
        // permissions.
        QVERIFY(!h.store->loadError());
        const Device *d = h.device(device);
        QVERIFY(d);
        QCOMPARE(h.store->has(*d, key), has);
        QCOMPARE(h.store->can(*d, key), can);
    }

    void pickerWithEveryFeatureShowsOnlyTheCards()
    {
        Changes changes;
        // No value means every feature, so the picker builds neither the rows nor the note, and
        // the lookups below return null.
        PermsPicker picker(std::nullopt, changes.callback());
        QVERIFY(picker.allCard()->isChecked());
        QVERIFY(!picker.someCard()->isChecked());
        QVERIFY(!picker.checkBox("lock"));
        QVERIFY(!picker.noteLabel());
        // Switching to chosen features starts from all nine ticked.
        picker.someCard()->click();
        QCOMPARE(changes.count, 1);
        // Compared with the full set and not with a default Perms: all nine ticked is a choice of
        // features and differs from having no limit.
        QCOMPARE(changes.last, Perms(allNine));
    }

    void pickerRowsAddAndRemoveKeys()
    {
        Changes changes;
        PermsPicker picker(TextSet { "lock" }, changes.callback());
        QVERIFY(picker.someCard()->isChecked());
        QVERIFY(picker.checkBox("lock")->isChecked());
        QVERIFY(!picker.checkBox("rules")->isChecked());
        QCOMPARE(picker.noteLabel()->text(), permText("note"));
        QVERIFY(!picker.errorLabel());
        picker.checkBox("rules")->click();
        // The callback receives the whole new set, not just the key that changed.
        QCOMPARE(changes.last, Perms(TextSet { "lock", "rules" }));
        // Unticking the last one gives an empty set, still in the chosen mode.
        PermsPicker single(TextSet { "lock" }, changes.callback());
        single.checkBox("lock")->click();
        // An empty set is a different value from none at all. If the two were mixed up, unticking
        // the last feature would grant every one.
        QCOMPARE(changes.last, Perms(TextSet {}));
        // The last argument asks for the error text; the picker above, built without it, has no
        // error label.
        PermsPicker empty(TextSet {}, changes.callback(), true);
        QVERIFY(empty.someCard()->isChecked());
        QVERIFY(empty.checkBox("devices"));
        QCOMPARE(empty.errorLabel()->text(), QStringLiteral("Choose at least one feature"));
        // The chosen-features card keeps the set; the all card clears it.
        empty.someCard()->click();
        QCOMPARE(changes.last, Perms(TextSet {}));
        empty.allCard()->click();
        // The default value stands for every feature, so a later reader must not take it for an
        // empty choice.
        QCOMPARE(changes.last, Perms());
    }

    void pickerPictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("rtl");
        // Gives four rows, from light-en to dark-ar. The right-to-left layout is paired with
        // Arabic and the left-to-right one with English.
        for (bool dark : { false, true })
            for (bool rtl : { false, true })
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(dark ? "dark" : "light", rtl ? "ar" : "en")))
                    << dark << rtl;
    }
    void pickerPictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, rtl);
        // A picture taken in the middle of an animation would differ from run to run.
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        setCoreLanguage(rtl ? "ar" : "en");
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QDir dir(QStringLiteral(HVT_OPS_GALLERY_DIR));
        // Creates the folder itself, with its parents, and also succeeds when it exists; saving
        // the image would not create it.
        QVERIFY(dir.mkpath("."));
        // The three states a picker can open in: no limit, a chosen set, and an empty set with its
        // error shown.
        for (const auto &[name, value, error] : { std::tuple { "all", Perms(), false },
                 std::tuple { "some", Perms(TextSet { "lock", "chat", "shots" }), false },
                 std::tuple { "none", Perms(TextSet {}), true } }) {
            Changes changes;
            // Lives on the stack and owns the layout and the picker through Qt's parent relation,
            // so both go with it at the end of each turn, while `changes` still exists.
            QWidget page;
            page.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&page);
            layout->addWidget(new PermsPicker(value, changes.callback(), error));
            // The width is fixed and the height follows the content, so the picture with the error
            // text has room for it.
            page.resize(420, page.sizeHint().height());
            page.show();
            // Lets the pending layout and show events run before the page is grabbed.
            QCoreApplication::processEvents();
            const QImage image = page.grab().toImage();
            // The pictures are saved for people to look at and are not compared with anything. The
            // Arabic dark one with three features is perms_some_dark_ar.png.
            QVERIFY(image.save(dir.filePath(
                QStringLiteral("perms_%1_%2_%3.png").arg(name, dark ? "dark" : "light", rtl ? "ar" : "en"))));
        }
        // The theme belongs to the whole process and init() does not reset it, unlike the language
        // and the direction.
        ThemeController::instance().setBrightness(Brightness::light);
    }
};

HVT_TEST_MAIN(TestOpsPerms)
#include "test_ops_perms.moc"
