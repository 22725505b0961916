// Shared dialogs and inputs, formatters, shared views and the iOS information. Runs once per time zone as well
// (formatters read local time).
#include "dashboard/ios_info.h"
#include "kit/adaptive.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/latest_load.h"
#include "kit/length_limit.h"
#include "kit/text_lines.h"
#include "kit/ui_kit.h"
#include "kit/widgets.h"
#include "test_core_support.h"
#include "test_main.h"

#include "errors.h"
#include "i18n.h"
#include "l10n/catalogue.h"
#include "l10n/locale_rules.h"
#include "usage_day.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QCoroTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace hvt;
using hvt::testing::at;

namespace {

// Switches both language settings, the one in l10n and the core one, because the expected texts
// come from either. Tests that call setCoreLanguage alone change just the second and leave the
// l10n texts in the language init() chose.
void setLanguage(const QString &code)
{
    l10n::setCurrentLanguage(code);
    setCoreLanguage(code);
}

// A shown 1000 by 700 window whose Navigator holds one root page. With nothing opened its depth is
// 1, and a dialog or sheet on top makes it 2. The fixed size matters, since some tests click at
// fixed points to hit the area outside a dialog or sheet.
struct SharedWindow {
    SharedWindow()
    {
        nav.resize(1000, 700);
        root = new QWidget;
        nav.setRootPage(root);
        nav.show();
    }
    Navigator nav;
    // Handed to nav in the constructor and not deleted here. Tests pass it as the context from
    // which dialogs and snack bars are opened.
    QWidget *root;
};

// Runs the event loop until the dialog's answer arrives, for at most 2 seconds, then returns a
// copy of it. A missing answer ends the whole run through qFatal: QVERIFY returns without a value,
// so it cannot be used in a function that returns T, and reading an absent result would be worse.
template <class T> T answerOf(const Pending<T> &pending)
{
    if (!QTest::qWaitFor([&] { return pending.isDone(); }, 2000))
        qFatal("no answer");
    return *pending.result();
}

// Finds a button by its exact caption, so the text must be in the language set at that moment.
// Hidden buttons are passed over, which also means the window has to be shown first. Returns null
// when nothing matches.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// A device with fixed names, where only the platform and the last contact vary. Without lastSeen
// the status keeps its default, and a test can set an instant of its own afterwards.
Device device(DevicePlatform platform, std::optional<QString> lastSeen = std::nullopt)
{
    Device d;
    d.id = QStringLiteral("d1");
    d.name = QStringLiteral("Minh's PC");
    d.childName = QStringLiteral("Minh");
    d.platform = platform;
    if (lastSeen)
        d.status.lastSeen = at(*lastSeen);
    return d;
}

// Lets a coroutine pause without blocking the event loop. The QTimer would repeat, but the task
// goes on at its first timeout, and leaving the coroutine destroys the timer.
QCoro::Task<void> after(int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

// Wraps a Pending in the QCoro::Task that LatestLoad::run is given below. The parameter is taken
// by value so that it lives in the coroutine's own frame while the answer is outstanding.
QCoro::Task<QString> awaited(Pending<QString> answer)
{
    co_return co_await answer;
}

// A view's load as the report tabs write it: the answer is shown only while
// it is the latest load of a view that still exists.
QCoro::Task<void> showLatestAnswer(LatestLoad &loads, Pending<QString> answer, QStringList &shown)
{
    // The result has two layers: no outcome at all means the load was overtaken or its LatestLoad
    // is gone, while an outcome without a value means there is no answer to show. After this await
    // nothing may touch loads, since one test destroys it in between; shown must outlive the task.
    const std::optional<LatestLoad::Outcome<QString>> outcome = co_await loads.run(awaited(std::move(answer)));
    if (outcome && outcome->value)
        shown.append(*outcome->value);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for its namesake. Several slots carry the name of the function they test and
// hide it inside the class, so those calls must be written with hvt:: or they would call the slot
// itself.
class TestUiShared : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. Switching animations off keeps transitions out of the
    // checks that read the top route or the depth right after a click, and a fixed brightness
    // keeps theme colours the same for the whole run.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
    }

    // Runs before each test and before each data row, so a test may end in another language
    // without affecting the next one.
    void init() { setLanguage(QStringLiteral("en")); }

    // ---- typed confirmation ----

    // A name field stops at its limit, counted as a reader counts characters,
    // and says so under the field instead of cutting the name without a word.
    void nameFieldsSayTheirLimit_data()
    {
        QTest::addColumn<QString>("typed");
        // Chooses between setText, which delivers the whole text at once, and key clicks that
        // arrive one after another. The limit has to hold on both ways in.
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("kept");
        // Whether the note shows. It already does when the text reaches the limit exactly, as in
        // "Minh" with its four letters, and not just when something was cut.
        QTest::addColumn<bool>("said");
        // One visible character made of three emoji and two joiners, 8 UTF-16 units in all. Four
        // of them are 32 units and still fit a limit of 4, so a count by QString::size() would
        // fail this row.
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // A plain e followed by a combining acute accent: two units, one character. Three of them
        // are 6 units but only 3 characters, so nothing is cut and no note appears.
        const QString accented = QStringLiteral("e\u0301");
        QTest::newRow("below") << "Mai" << false << "Mai" << false;
        QTest::newRow("typed to the limit") << "Minh" << false << "Minh" << true;
        QTest::newRow("typed beyond") << "Minh Anh" << false << "Minh" << true;
        QTest::newRow("pasted beyond") << "Minh Anh" << true << "Minh" << true;
        QTest::newRow("an emoji is one") << family.repeated(5) << true << family.repeated(4) << true;
        QTest::newRow("marks stay with their letter") << accented.repeated(3) << true << accented.repeated(3) << false;
    }
    void nameFieldsSayTheirLimit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, kept);
        QFETCH(bool, said);
        QLineEdit field;
        // The test owns the note. It is declared after the field and therefore destroyed before
        // it.
        std::unique_ptr<LengthLimitNote> note(limitNameField(&field, 4));
        if (paste)
            field.setText(typed);
        else
            QTest::keyClicks(&field, typed);
        QCOMPARE(field.text(), kept);
        QCOMPARE(note->text(), said ? QStringLiteral("4 characters at most") : QString());
        setLanguage(QStringLiteral("vi"));
        QEvent change(QEvent::LanguageChange); // what the language controller posts
        // sendEvent delivers at once, so the note must have changed its language by the next line.
        // A note that was empty has to stay empty instead of gaining a text through the language
        // change.
        QCoreApplication::sendEvent(note.get(), &change);
        QCOMPARE(note->text(), said ? QStringLiteral("Tối đa 4 ký tự") : QString());
        // Emptying the field takes it below the limit again, which must remove the note in the
        // rows where it was showing.
        field.clear();
        QCOMPARE(note->text(), QString());
    }

    // The folded column is what remains of the typed text: upper-case letters and digits, with
    // marks, spaces, punctuation and emoji gone. The accepted column is a separate question, since
    // some folded forms other than the two plain words also count.
    void normalizeConfirmWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("delete") << "delete"
                                << "DELETE" << true;
        QTest::newRow("spaces and punctuation") << "  Delete! "
                                                << "DELETE" << true;
        QTest::newRow("xoa") << "xoa"
                             << "XOA" << true;
        // The next four rows spell one word with the accent on the o or on the a, precomposed or
        // as a separate combining mark. All of them must fold to the same XOA.
        QTest::newRow("xóa composed") << QString::fromUtf8("xóa") << "XOA" << true;
        QTest::newRow("XÓA upper") << QString::fromUtf8("XÓA") << "XOA" << true;
        QTest::newRow("xoá other mark place") << QString::fromUtf8("xoá") << "XOA" << true;
        QTest::newRow("decomposed acute") << QString::fromUtf8("xo\u0301a") << "XOA" << true;
        // In the Telex and VNI ways of typing Vietnamese, a trailing s or 1 stands for the acute
        // accent. With no input method active the key stays in the text, so XOAS and XOA1 are
        // accepted although the extra character is not folded away.
        QTest::newRow("telex") << "xoas"
                               << "XOAS" << true;
        QTest::newRow("vni") << "xoa1"
                             << "XOA1" << true;
        // These capitals look like X, O and A but are Cyrillic here and Greek in the next row.
        // Folding maps them to the Latin letters, where a plain comparison would refuse a word
        // that looks right on screen.
        QTest::newRow("cyrillic look-alikes") << QString::fromUtf8("ХОА") << "XOA" << true;
        QTest::newRow("greek look-alikes") << QString::fromUtf8("ΧΟΑ") << "XOA" << true;
        QTest::newRow("spaced letters") << "X O A"
                                        << "XOA" << true;
        QTest::newRow("emoji dropped") << QString::fromUtf8("🗑 delete") << "DELETE" << true;
        QTest::newRow("near miss") << "DELET"
                                   << "DELET" << false;
        // Only the keys for the acute accent are tolerated at the end. A 2 is another tone in VNI,
        // so this one is refused.
        QTest::newRow("extra digit") << "xoa2"
                                     << "XOA2" << false;
        // Upper-casing turns ß into SS. The expected result is DELETE and not SSDELETE, so the
        // letter has to be dropped without its two-letter form slipping in.
        QTest::newRow("sharp s upper-cases to two") << QString::fromUtf8("ßdelete") << "DELETE" << true;
        // Nothing is left after folding. An empty result must count as a refusal, or any text in
        // another script would confirm a deletion.
        QTest::newRow("other script") << QString::fromUtf8("削除") << "" << false;
    }

    void normalizeConfirmWord()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folded);
        QFETCH(bool, accepted);
        QCOMPARE(hvt::normalizeConfirmWord(typed), folded);
        QCOMPARE(isConfirmWord(typed), accepted);
    }

    // Follows one dialog from a refused word to an accepted one. The button and the Return key
    // must agree: while the word does not match, OK is disabled and Return leaves the dialog open.
    void confirmTypedInEnglish()
    {
        SharedWindow w;
        // The dialog is already the top route when confirmTyped returns, so its parts can be
        // looked up at once. The answer is collected at the end.
        Pending<bool> answer = confirmTyped(w.root, QStringLiteral("Remove device?"), QStringLiteral("Gone for good."));
        auto *field = w.nav.topRoute()->findChild<QLineEdit *>(QStringLiteral("confirmWord"));
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QStringLiteral("DELETE"));
        QVERIFY(w.nav.topRoute()->findChild<QLabel *>() != nullptr);
        QPushButton *ok = buttonWithText(w.nav.topRoute(), QStringLiteral("OK"));
        QVERIFY(ok && !ok->isEnabled());
        QTest::keyClicks(field, QStringLiteral("DELET"));
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(field, Qt::Key_Return); // not a match: nothing happens
        QCOMPARE(w.nav.depth(), 2);
        // The Vietnamese word enables the button in the English interface too; the placeholder
        // only suggests one of the accepted words.
        field->setText(QString::fromUtf8("xóa"));
        QVERIFY(ok->isEnabled());
        field->setText(QStringLiteral("delete"));
        QVERIFY(ok->isEnabled());
        // With a matching word Return does what OK does, and the dialog answers true.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(answerOf(answer), true);
    }

    void confirmTypedInVietnamese()
    {
        setLanguage(QStringLiteral("vi"));
        SharedWindow w;
        Pending<bool> answer = confirmTyped(w.root, QStringLiteral("Xoá máy?"), QStringLiteral("…"));
        auto *field = w.nav.topRoute()->findChild<QLineEdit *>(QStringLiteral("confirmWord"));
        QCOMPARE(field->placeholderText(), QStringLiteral("XOA"));
        // The dialog has several labels, so they are all searched. The instruction must name the
        // same unaccented word as the placeholder, which is the word the reader is asked to type.
        bool instructionNamesTheWord = false;
        for (auto *label : w.nav.topRoute()->findChildren<QLabel *>())
            instructionNamesTheWord |= label->text().contains(QStringLiteral("Gõ chữ XOA"));
        QVERIFY(instructionNamesTheWord);
        field->setText(QStringLiteral("delete")); // accepted in every language
        // The caption is taken from the catalogue and not written out, so the lookup follows the
        // language set above.
        QTest::mouseClick(buttonWithText(w.nav.topRoute(), l10n::texts().dongY2()), Qt::LeftButton);
        QCOMPARE(answerOf(answer), true);
    }

    void confirmationsClosedOtherwiseAreNo_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("confirm, barrier") << false << false;
        QTest::newRow("confirm, escape") << false << true;
        QTest::newRow("typed, barrier") << true << false;
        QTest::newRow("typed, escape") << true << true;
    }

    // Leaving a dialog without pressing its button must give a definite false. An answer that
    // never came would leave the waiting caller hanging, which answerOf would turn into a fatal
    // error after 2 seconds.
    void confirmationsClosedOtherwiseAreNo()
    {
        QFETCH(bool, typed);
        QFETCH(bool, byEscape);
        SharedWindow w;
        Pending<bool> answer = typed ? confirmTyped(w.root, QStringLiteral("T"), QStringLiteral("M"))
                                     : confirm(w.root, QStringLiteral("T"), QStringLiteral("M"));
        // The plain confirmation has no text field, so this applies to the typed rows alone.
        if (auto *field = w.nav.topRoute()->findChild<QLineEdit *>())
            field->setText(QStringLiteral("DELETE")); // even a matching word is no answer
        // Both events go to the route itself. The point (5, 5) is in the corner of the 1000 by 700
        // window, away from the dialog's box, so the click lands on the barrier.
        if (byEscape)
            QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        else
            QTest::mouseClick(w.nav.topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(answerOf(answer), false);
        // The dialog must be gone as well as answered, leaving the root page alone.
        QCOMPARE(w.nav.depth(), 1);
    }

    void confirmGivesTrueForOk()
    {
        SharedWindow w;
        Pending<bool> answer = confirm(w.root, QStringLiteral("<b>Lock?</b>"), QStringLiteral("Now"));
        // The title has to appear letter for letter, tags included. Both the text and the format
        // are checked, because a label left on automatic detection would hold the same string and
        // yet draw it in bold.
        bool plain = false;
        for (auto *label : w.nav.topRoute()->findChildren<QLabel *>())
            plain |= label->text() == QStringLiteral("<b>Lock?</b>") && label->textFormat() == Qt::PlainText;
        QVERIFY(plain);
        QTest::mouseClick(buttonWithText(w.nav.topRoute(), QStringLiteral("OK")), Qt::LeftButton);
        QCOMPARE(answerOf(answer), true);
    }

    // ---- saving ----

    void saveButtonRunsOnceWhileBusy()
    {
        // Counts how often the action starts. It is declared before the button because the lambda
        // keeps a reference to it.
        int runs = 0;
        SaveButton save([&runs]() -> QCoro::Task<void> {
            ++runs;
            // Keeps the first save running long enough for the two further presses below to arrive
            // while it is busy.
            co_await after(50);
        });
        save.show();
        QCOMPARE(save.button()->text(), QStringLiteral("Save"));
        QTest::mouseClick(save.button(), Qt::LeftButton);
        QVERIFY(save.isBusy());
        // Presses during a save are dropped, not queued: the count is still 1 once the button is
        // free. The press after that starts a second run, so being busy does not stick.
        save.press();
        save.press();
        QTRY_VERIFY(!save.isBusy());
        QCOMPARE(runs, 1);
        save.press();
        QTRY_VERIFY(!save.isBusy());
        QCOMPARE(runs, 2);
    }

    void saveButtonHandsAFailureToTheScreen()
    {
        SaveButton save([]() -> QCoro::Task<void> {
            // The pause makes the exception come from a resumed coroutine and not from the press
            // itself, so the button has to catch it across the await.
            co_await after(1);
            throw ApiException(409, QStringLiteral("server said no"));
        });
        // The spy is a listener on saveFailed. With one connected, the message goes out through
        // the signal; the next test has none and expects a snack bar instead.
        QSignalSpy failed(&save, &SaveButton::saveFailed);
        save.press();
        QTRY_COMPARE(failed.size(), 1);
        // The signal carries the bare message, without the "Could not save" opening that the snack
        // bar adds.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("server said no"));
        QVERIFY(!save.isBusy());
    }

    void saveButtonWithoutListenerStillReports()
    {
        SharedWindow w;
        // Parented to the root page, so that the button sits inside a window in which a snack bar
        // can appear. The parent also deletes it.
        auto *save = new SaveButton([]() -> QCoro::Task<void> {
            throw NetworkError(3, QStringLiteral("Host 127.0.0.1 not found"));
            // Not reached, but needed: a lambda without any co_ keyword is no coroutine, and the
            // exception would then leave the call itself instead of being held in the returned
            // task.
            co_return;
        });
        save->setParent(w.root);
        save->press();
        QTRY_VERIFY(currentSnackBar(w.root));
        // The host and address from the exception must not appear. A NetworkError is shown as the
        // general sentence about the connection.
        QCOMPARE(currentSnackBar(w.root)->text(),
            QStringLiteral("Could not save: No internet connection. Please try again later."));
        QVERIFY(!save->isBusy());
    }

    void aSaveReportsItsOutcome_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<QString>("snack");
        // The snack column holds the full text of the message, and an empty one means that no
        // snack bar may appear.
        QTest::newRow("success") << false << false << "Saved. Your child's device updates right away.";
        QTest::newRow("failure") << true << false << "Could not save: boom";
        // The action fails and its page is already gone. The failure still counts in the result,
        // but there is no screen left to report it on.
        QTest::newRow("screen gone") << true << true << "";
    }

    void aSaveReportsItsOutcome()
    {
        QFETCH(bool, fails);
        QFETCH(bool, closeFirst);
        QFETCH(QString, snack);
        SharedWindow w;
        auto *page = new QWidget;
        openPage(w.root, page);
        // Lets the action delete the page in the middle of the save. The pointer clears itself at
        // that moment, while page would be left dangling.
        QPointer<QWidget> screen(page);
        auto task = runAction(
            page,
            [&, fails, closeFirst]() -> QCoro::Task<void> {
                co_await after(10);
                if (closeFirst)
                    delete screen.data();
                if (fails)
                    throw ApiException(409, QStringLiteral("boom"));
            },
            saveReport());
        // Runs a nested event loop until the action has ended, so the timer inside it can fire.
        const bool ok = QCoro::waitFor(task);
        QCOMPARE(ok, !fails);
        SnackBar *bar = currentSnackBar(w.root);
        // No bar is read as a null QString, which compares equal to the empty text of the last
        // row. The bar is looked up from the root page, since the opened page may no longer exist.
        QCOMPARE(bar ? bar->text() : QString(), snack);
    }

    // ---- minutes ----

    void pickMinutesChipAndDismiss()
    {
        SharedWindow w;
        Pending<std::optional<int>> chosen = pickMinutes(w.root, QStringLiteral("Add time"));
        auto *sheet = qobject_cast<BottomSheetRoute *>(w.nav.topRoute());
        QVERIFY(sheet);
        const auto chips = sheet->findChildren<Chip *>();
        // Eleven fixed lengths, starting at 15 minutes, and the custom chip at the end.
        QCOMPARE(chips.size(), 12);
        QCOMPARE(chips.first()->text(), formatMinutes(15));
        QCOMPARE(chips.last()->text(), QStringLiteral("Custom…"));
        // Despite its name this is the chip for 90 minutes, found by its "minutes" property so
        // that the search does not depend on the caption's language.
        Chip *hour = nullptr;
        for (Chip *chip : chips)
            if (chip->property("minutes").toInt() == 90)
                hour = chip;
        QTest::mouseClick(hour, Qt::LeftButton);
        QCOMPARE(answerOf(chosen), std::optional<int>(90));

        Pending<std::optional<int>> dismissed = pickMinutes(w.root, QStringLiteral("Add time"));
        // A click at the top edge of the window, above the sheet, closes it. The answer is then an
        // empty optional, which a caller can tell apart from a chosen length.
        QTest::mouseClick(w.nav.topRoute(), Qt::LeftButton, {}, QPoint(500, 5));
        QCOMPARE(answerOf(dismissed), std::optional<int>());
    }

    // The custom dialog opens on top of the sheet, making two routes above the page. Cancel goes
    // back by one step with the question still open, while Done answers it and closes both.
    void pickMinutesCustom()
    {
        SharedWindow w;
        Pending<std::optional<int>> chosen = pickMinutes(w.root, QStringLiteral("Add time"));
        Route *sheet = w.nav.topRoute();
        auto *custom = sheet->findChild<Chip *>(QStringLiteral("customMinutes"));
        QTest::mouseClick(custom, Qt::LeftButton);
        Route *dialog = w.nav.topRoute();
        QVERIFY(dialog != sheet);
        // Starts at 1 h 0 min; cancelling leaves the sheet open.
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("hours"))->currentText(), QStringLiteral("1"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_COMPARE(w.nav.topRoute(), sheet);
        QVERIFY(!chosen.isDone());
        QTest::mouseClick(custom, Qt::LeftButton);
        dialog = w.nav.topRoute();
        // The hours list starts at 0, so index 2 is 2 hours. Minutes come in steps of five, so
        // index 3 is 15, and 2 * 60 + 15 gives the 135 expected below.
        dialog->findChild<QComboBox *>(QStringLiteral("hours"))->setCurrentIndex(2);
        dialog->findChild<QComboBox *>(QStringLiteral("minutes"))->setCurrentIndex(3);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("done")), Qt::LeftButton);
        QCOMPARE(answerOf(chosen), std::optional<int>(135));
        QTRY_COMPARE(w.nav.depth(), 1);
    }

    // The start value is split into an hours and a minutes list, so it has to be brought to an
    // entry that exists in each.
    void pickCustomMinutesStart_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        // A negative number here means that pickCustomMinutes is called without a start value,
        // which gives 1 hour.
        QTest::newRow("default") << -1 << 1 << 0;
        QTest::newRow("zero") << 0 << 0 << 0;
        QTest::newRow("150") << 150 << 2 << 30;
        // 61 is 1 hour and 1 minute, and the minutes list has no entry between 0 and 5, so the
        // dialog starts at 1:00.
        QTest::newRow("61 rounds down") << 61 << 1 << 0;
        // 1500 minutes are 25 hours. The hours stop at 23 and the minutes part, 1500 mod 60 = 0,
        // is kept.
        QTest::newRow("a day or more holds at 23") << 1500 << 23 << 0;
        // 1439 is 23 hours and 59 minutes, rounded down to 55: the longest time the two lists can
        // express.
        QTest::newRow("largest") << 1439 << 23 << 55;
    }

    void pickCustomMinutesStart()
    {
        QFETCH(int, initial);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        SharedWindow w;
        Pending<std::optional<int>> chosen
            = initial < 0 ? pickCustomMinutes(w.root) : pickCustomMinutes(w.root, initial);
        Route *dialog = w.nav.topRoute();
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("hours"))->currentData().toInt(), hours);
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("minutes"))->currentData().toInt(), minutes);
        auto *done = dialog->findChild<QPushButton *>(QStringLiteral("done"));
        // A length of zero cannot be confirmed. For that row the click below meets a disabled
        // button, so the dialog stays open and no answer arrives.
        QCOMPARE(done->isEnabled(), hours * 60 + minutes > 0);
        QTest::mouseClick(done, Qt::LeftButton);
        if (hours * 60 + minutes > 0)
            QCOMPARE(answerOf(chosen), std::optional<int>(hours * 60 + minutes));
        else
            QVERIFY(!chosen.isDone() && w.nav.depth() == 2);
    }

    // ---- formatters ----

    // A caption breaks where its language does: German and Korean at spaces,
    // Japanese after a phrase's particle, never inside a Japanese word that
    // Qt would break after any letter ("シャットダウ" over "ン").
    void captionsBreakBetweenWords_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("katakana word") << "シャットダウン" << QStringList { "シャットダウン" };
        QTest::newRow("after the particle")
            << "インターネットをブロック" << QStringList { "インターネットを", "ブロック" };
        QTest::newRow("Korean at the space") << "다시 시작하기" << QStringList { "다시", "시작하기" };
        QTest::newRow("German at the space") << "Jetzt sperren" << QStringList { "Jetzt", "sperren" };
    }
    void captionsBreakBetweenWords()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, lines);
        const QFont font = TextStyle { 12, 600 }.font();
        // The box as wide as the caption's widest unbreakable run: the rest goes below.
        QCOMPARE(twoLines(caption, font, widestUnbreakable(caption, font)), lines);
        // A run within the caption cannot be wider than the caption. The one pixel allows for
        // rounding when widths are measured.
        QVERIFY(widestUnbreakable(caption, font) <= QFontMetrics(font).horizontalAdvance(caption) + 1);
    }

    // An app's name without a space (a process name) wider than its row is
    // broken inside rather than drawn past the row's end.
    void aWordWiderThanTheBoxIsBroken()
    {
        const QFont font = TextStyle { 15, 500 }.font();
        const QString name = QStringLiteral("SuperLongProcessNameWithoutSpaces.exe");
        // Half the name's width rules out a single line, and the name has no space to break at, so
        // the break has to fall inside the word.
        const int width = QFontMetrics(font).horizontalAdvance(name) / 2;
        const QStringList lines = twoLines(name, font, width);
        QCOMPARE(lines.size(), 2);
        // The first line must be an unchanged start of the name. For the second only the width is
        // checked, in the loop below.
        QVERIFY(!lines.first().isEmpty() && name.startsWith(lines.first()));
        for (const QString &line : lines)
            QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
    }

    void hhmmInLocalTime()
    {
        // The same instant, read in the zone the test runs in.
        const QDateTime local(QDate(2026, 3, 5), QTime(9, 5));
        QCOMPARE(hhmm(local), QStringLiteral("09:05"));
        QCOMPARE(hhmm(Instant(local.toUTC())), QStringLiteral("09:05"));
        QCOMPARE(hhmm(QDateTime(QDate(2026, 3, 5), QTime(23, 40))), QStringLiteral("23:40"));
        // Fixed instants can only be checked in a known zone. 02:05 UTC is 09:05 in Vietnam at
        // UTC+7, and 21:05 of the evening before in New York, which is still at UTC-5 on 5 March.
        // In other zones the comparisons above have to do.
        const QByteArray tz = qgetenv("TZ");
        const Instant utc = at(QStringLiteral("2026-03-05T02:05:00Z"));
        if (tz == "Asia/Ho_Chi_Minh")
            QCOMPARE(hhmm(utc), QStringLiteral("09:05"));
        else if (tz == "America/New_York")
            QCOMPARE(hhmm(utc), QStringLiteral("21:05"));
    }

    // English keeps hours and two-digit minutes throughout. Vietnamese drops the part that is
    // zero, so 45 has no hours and 60 no minutes, but pads what follows an hour: 125 is "2g05",
    // not "2g5".
    void shortMinutes_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("vi");
        QTest::newRow("0") << 0 << "0:00"
                           << "0p";
        QTest::newRow("45") << 45 << "0:45"
                            << "45p";
        QTest::newRow("60") << 60 << "1:00"
                            << "1g";
        QTest::newRow("90") << 90 << "1:30"
                            << "1g30";
        QTest::newRow("125") << 125 << "2:05"
                             << "2g05";
        QTest::newRow("720") << 720 << "12:00"
                             << "12g";
    }

    void shortMinutes()
    {
        QFETCH(int, minutes);
        QFETCH(QString, en);
        QFETCH(QString, vi);
        QCOMPARE(hvt::shortMinutes(minutes), en);
        setLanguage(QStringLiteral("vi"));
        QCOMPARE(hvt::shortMinutes(minutes), vi);
    }

    // The map is keyed 1 for Monday to 7 for Sunday, as Qt numbers the days. The German name is
    // compared with what QLocale gives, since its exact form belongs to the locale data and not to
    // this program.
    void weekdayShort()
    {
        const auto en = hvt::weekdayShort();
        QCOMPARE(en.value(1), QStringLiteral("Mon"));
        QCOMPARE(en.value(7), QStringLiteral("Sun"));
        setLanguage(QStringLiteral("vi"));
        const auto vi = hvt::weekdayShort();
        QCOMPARE(vi.value(1), QStringLiteral("T2"));
        QCOMPARE(vi.value(7), QStringLiteral("CN"));
        setLanguage(QStringLiteral("de"));
        QCOMPARE(hvt::weekdayShort().value(7), QLocale(QStringLiteral("de")).dayName(7, QLocale::ShortFormat));
    }

    // One choice for every row of weekday captions: the short names while the
    // widest fits, else the narrow ones (Arabic's short names are full words).
    void weekdayNamesFitTheirRoom_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mondayShort");
        QTest::addColumn<QString>("mondayNarrow");
        QTest::newRow("en") << "en"
                            << "Mon"
                            << "M";
        QTest::newRow("vi: already narrow") << "vi"
                                            << "T2"
                                            << "T2";
        QTest::newRow("ar") << "ar" << QStringLiteral("الاثنين") << QStringLiteral("ن");
    }
    void weekdayNamesFitTheirRoom()
    {
        QFETCH(QString, language);
        QFETCH(QString, mondayShort);
        QFETCH(QString, mondayNarrow);
        setLanguage(language);
        const QFont font = TextStyle { 12, 700 }.font();
        const QFontMetrics metrics(font);
        // The widest short name is the exact edge: at this width the short names must fit, and one
        // pixel less must switch all seven to the narrow ones. Measuring it here keeps the test
        // independent of the installed fonts.
        int widest = 0;
        for (const QString &name : hvt::weekdayShort())
            widest = std::max(widest, metrics.horizontalAdvance(name));
        QVERIFY(hvt::weekdayShortFits(font, widest));
        QCOMPARE(hvt::weekdayNames(font, widest).value(1), mondayShort);
        QVERIFY(!hvt::weekdayShortFits(font, widest - 1));
        const QMap<int, QString> narrow = hvt::weekdayNames(font, widest - 1);
        QCOMPARE(narrow.value(1), mondayNarrow);
        QCOMPARE(narrow.size(), 7);
        // Compared with widest and not with the smaller width that was asked for: the Vietnamese
        // narrow names are the same as the short ones, so one of them is still that wide.
        for (const QString &name : narrow)
            QVERIFY2(!name.isEmpty() && metrics.horizontalAdvance(name) <= widest, qPrintable(name));
    }

    // A day and month without the year, as each language writes them.
    void dayMonth_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("twoDigits");
        QTest::newRow("en") << "en"
                            << "5/12"
                            << "05/12";
        QTest::newRow("vi") << "vi"
                            << "5/12"
                            << "05/12";
        QTest::newRow("fr") << "fr"
                            << "5/12"
                            << "05/12";
        QTest::newRow("ja") << "ja"
                            << "12/5"
                            << "12/05";
        QTest::newRow("zh") << "zh"
                            << "12/5"
                            << "12/05";
        QTest::newRow("ko") << "ko"
                            << "12. 5."
                            << "12. 05.";
        QTest::newRow("de") << "de"
                            << "5.12."
                            << "05.12.";
        // "5.12" would read as a number.
        QTest::newRow("ru") << "ru"
                            << "05.12"
                            << "05.12";
        QTest::newRow("ar") << "ar"
                            << "5\u200F/12"
                            << "05\u200F/12";
    }

    // 5 December has a one-digit day and a two-digit month, so the two forms differ only in the
    // padding of the day. Russian pads in both, and the Arabic texts carry a right-to-left mark
    // before the slash.
    void dayMonth()
    {
        QFETCH(QString, language);
        QFETCH(QString, written);
        QFETCH(QString, twoDigits);
        setLanguage(language);
        const QDate date(2026, 12, 5);
        QCOMPARE(hvt::dayMonth(date), written);
        QCOMPARE(hvt::dayMonth(date, DayDigits::twoDigits), twoDigits);
    }

    // One screen never shows two orders: a day and month without the year
    // come in the order of the same language's short date, in all thirteen.
    void dayMonthInTheShortDatesOrder()
    {
        // Day 5 and month 12 share no digit, and neither "5" nor "12" occurs in 2026, so the
        // position of each in the full date can be found by a plain search.
        const QDate date(2026, 12, 5);
        // Takes the short form apart into first number, separator and second number. For "12/5"
        // these are 12, "/" and 5.
        const QRegularExpression parts(QStringLiteral("^(\\d+)(\\D+)(\\d+)"));
        for (const QString &language : l10n::supportedLanguages()) {
            setLanguage(language);
            const QString full = shortDate(date);
            const QString part = hvt::dayMonth(date);
            // Shown when a check fails, so that the message names the language and both texts.
            const QString seen = language + QStringLiteral(": ") + full + QStringLiteral(" / ") + part;
            const QRegularExpressionMatch m = parts.match(part);
            QVERIFY2(m.hasMatch(), qPrintable(seen));
            const bool dayFirst = full.indexOf(QLatin1Char('5')) < full.indexOf(QStringLiteral("12"));
            // The first number must be 5 exactly when the full date puts the day first. For
            // Japanese the short form starts with 12, so the full date has to have the month
            // before the day.
            QVERIFY2((m.captured(1).toInt() == 5) == dayFirst, qPrintable(seen));
            // The same mark between them (Arabic's right-to-left one with it).
            QVERIFY2(full.contains(m.captured(2)), qPrintable(seen));
        }
    }

    // Ages are cut down to the largest whole unit and not rounded: 23 h 59 min is still 23 h, and
    // 3 days and 5 minutes is 3 days. The rows sit on both sides of each change of unit.
    void lastSeenText_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 min") << 59 << "Off · 59 min ago";
        QTest::newRow("60 min") << 60 << "Off · 1 h ago";
        QTest::newRow("23 h 59") << 23 * 60 + 59 << "Off · 23 h ago";
        QTest::newRow("24 h") << 24 * 60 << "Off · 1 day ago";
        QTest::newRow("3 days") << 3 * 24 * 60 + 5 << "Off · 3 days ago";
        // A clock ahead of ours must not read as a negative age.
        QTest::newRow("in the future") << -3 << "Off · 0 min ago";
    }

    void lastSeenText()
    {
        QFETCH(int, minutesAgo);
        QFETCH(QString, expected);
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        // A positive minutesAgo moves the instant into the past; the row with -3 puts it three
        // minutes after now.
        QCOMPARE(hvt::lastSeenText(now.addSecs(-60LL * minutesAgo), now), expected);
        QCOMPARE(hvt::lastSeenText(std::nullopt, now), QStringLiteral("Not connected"));
    }

    // iPhones say when they were last updated, while the Windows row keeps the "Off" wording. The
    // same truncation applies: 150 minutes are 2 h, and 3000 minutes are 50 hours and so 2 days.
    void deviceSeenTextForIphones_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ios en minutes") << int(DevicePlatform::ios) << "en" << 5 << "Updated 5 min ago";
        QTest::newRow("ios en hours") << int(DevicePlatform::ios) << "en" << 150 << "Updated 2 h ago";
        QTest::newRow("ios en days") << int(DevicePlatform::ios) << "en" << 3000 << "Updated 2 d ago";
        QTest::newRow("ios vi hours") << int(DevicePlatform::ios) << "vi" << 120
                                      << QString::fromUtf8("Cập nhật 2 giờ trước");
        QTest::newRow("ios fr") << int(DevicePlatform::ios) << "fr" << 5
                                << QString::fromUtf8("Mis à jour il y a 5 min");
        // Russian has several plural forms, and 2 takes "дня", so this row fails if the day count
        // uses a single form.
        QTest::newRow("ios ru days") << int(DevicePlatform::ios) << "ru" << 3000
                                     << QString::fromUtf8("Обновлено 2 дня назад");
        QTest::newRow("ios future") << int(DevicePlatform::ios) << "en" << -10 << "Updated 0 min ago";
        QTest::newRow("windows") << int(DevicePlatform::windows) << "en" << 5 << "Off · 5 min ago";
    }

    void deviceSeenTextForIphones()
    {
        QFETCH(int, platform);
        QFETCH(QString, language);
        QFETCH(int, minutesAgo);
        QFETCH(QString, expected);
        // Only the core language changes here. The l10n side stays English, which shows that this
        // text follows the core setting.
        setCoreLanguage(language);
        const Instant now = at(QStringLiteral("2026-03-05T12:00:00Z"));
        // The platform travels through the data table as an int and is turned back here.
        Device d = device(DevicePlatform(platform));
        d.status.lastSeen = now.addSecs(-60LL * minutesAgo);
        QCOMPARE(deviceSeenText(d, now), expected);
    }

    // A value of -1 leaves that limit unset. The "Today" part uses the limit set for that weekday
    // if there is one and the daily limit otherwise, while "weekdays" names the daily limit: on
    // Saturday that gives 3 h and 2 h.
    void limitSummary_data()
    {
        QTest::addColumn<int>("daily");
        QTest::addColumn<int>("saturday");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        const QDate saturday(2026, 3, 7);
        const QDate monday(2026, 3, 9);
        QTest::newRow("saturday limit") << 120 << 180 << saturday << "Today 3 h · weekdays 2 h";
        QTest::newRow("monday daily") << 120 << 180 << monday << "Today 2 h · weekdays 2 h";
        QTest::newRow("neither") << -1 << -1 << monday << "No limit";
        QTest::newRow("daily only") << 90 << -1 << monday << "1 h 30 min per day";
        // Only Saturday has a limit and the day is a Monday. The long form appears because a
        // weekday limit exists, even though neither of its two parts has a value.
        QTest::newRow("weekday only") << -1 << 180 << monday << "Today no limit · weekdays no limit";
    }

    void limitSummary()
    {
        QFETCH(int, daily);
        QFETCH(int, saturday);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        Policy policy;
        if (daily >= 0)
            policy.dailyLimitMin = daily;
        // Weekday limits are keyed by Qt's day number, where 6 is Saturday.
        if (saturday >= 0)
            policy.weeklyLimitsMin.insert(6, saturday);
        QCOMPARE(hvt::limitSummary(policy, QDateTime(day, QTime(15, 0))), expected);
    }

    void levelsAndIcons()
    {
        QCOMPARE(webLevelShort(WebFilterLevel::moderate), QStringLiteral("Moderate"));
        QCOMPARE(webLevelName(WebFilterLevel::strict), QStringLiteral("Strict: also blocks social networks and video"));
        QCOMPARE(webLevelName(WebFilterLevel::custom), QStringLiteral("Custom"));
        QCOMPARE(platformIcon(DevicePlatform::macos), std::optional<Icon>(Icon::computer));
        QCOMPARE(platformIcon(DevicePlatform::ios), std::optional<Icon>(Icon::smartphone));
        QCOMPARE(platformIcon(DevicePlatform::samsungTv), std::optional<Icon>(Icon::tv));
    }

    // ---- shared views ----

    void childAvatar_data()
    {
        // The letter is the first visible character in upper case, and the colour is picked by the
        // first UTF-16 unit of the name as written, modulo 5. "A" is 65 and gives 0, "B" is 66 and
        // gives 1.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<uint>("color");
        QTest::newRow("An") << "An"
                            << "A" << uint(Hvt::orange);
        QTest::newRow("Anh") << "Anh"
                             << "A" << uint(Hvt::orange);
        QTest::newRow("Bao") << "Bao"
                             << "B" << uint(Hvt::tealAccent);
        // An empty name has no first unit to count from, so it gets a question mark and the first
        // colour.
        QTest::newRow("empty") << ""
                               << "?" << uint(Hvt::orange);
        // The precomposed á is 225, and 225 mod 5 = 0. The next row looks the same on screen but
        // starts with a plain "a", so its colour differs: the name is not normalized before the
        // colour is chosen.
        QTest::newRow("lower case accent") << QString::fromUtf8("ánh") << QString::fromUtf8("Á") << uint(Hvt::orange);
        // "a" is 97: 97 mod 5 = 2.
        QTest::newRow("decomposed accent")
            << QString::fromUtf8("a\u0301nh") << QString::fromUtf8("A\u0301") << uint(Hvt::purple);
        // A family emoji is one character made of several code points; the colour
        // comes from its first UTF-16 unit (0xD83D % 5 = 2).
        QTest::newRow("emoji") << QString::fromUtf8("👨‍👩‍👧 Kids")
                               << QString::fromUtf8("👨‍👩‍👧") << uint(Hvt::purple);
    }

    void childAvatar()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QFETCH(uint, color);
        QCOMPARE(ChildAvatar::avatarLetter(name), letter);
        QCOMPARE(ChildAvatar::avatarColor(name).rgba(), QRgb(color));
    }

    void usageBarsShowTheLargest()
    {
        QList<UsageBars::Entry> entries;
        // Seven values in no particular order, so the bars have to sort them before keeping five.
        // What remains is 9, 8, 5, 4 and 2; the 1 and the 0 drop out.
        for (int i = 0; i < 7; ++i)
            entries.append({ QStringLiteral("app%1").arg(i), (i * 37) % 11 });
        UsageBars bars(entries, formatMinutes, 5);
        QCOMPARE(bars.shown().size(), 5);
        for (int i = 1; i < 5; ++i)
            QVERIFY(bars.shown()[i - 1].second >= bars.shown()[i].second);
        QCOMPARE(bars.shown().first().second, 9); // values 0 4 8 1 5 9 2

        // Entries of zero minutes are still listed, and their label says "under 1 min" instead of
        // the text formatMinutes would give.
        UsageBars zeros({ { QStringLiteral("a"), 0 }, { QStringLiteral("b"), 0 } }, formatMinutes, 5);
        int under = 0;
        for (auto *label : zeros.findChildren<QLabel *>())
            under += label->text() == QStringLiteral("under 1 min");
        QCOMPARE(under, 2);

        QStringList tapped;
        // Only Game is in the blocked list, so exactly one block icon in the theme's error colour
        // is expected. The last argument is called with the name of the row that was tapped.
        UsageBars blocked({ { QStringLiteral("Game"), 30 }, { QStringLiteral("Maths"), 20 } }, formatMinutes, 5,
            { QStringLiteral("Game") }, [&tapped](const QString &name) { tapped.append(name); });
        int blockIcons = 0;
        for (auto *icon : blocked.findChildren<IconView *>())
            blockIcons += icon->icon() == Icon::block && icon->color() == currentTheme().scheme.error;
        QCOMPARE(blockIcons, 1);
        const auto rows = blocked.findChildren<Tappable *>();
        // Rows follow the sorted order, Game with 30 before Maths with 20, so index 1 is Maths.
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        QCOMPARE(tapped, QStringList { QStringLiteral("Maths") });
    }

    // A card shows its state in one of two ways. Without a toggle callback it has a badge reading
    // On or Off; with one it has a switch and no badge.
    void featureCardStateControl()
    {
        int taps = 0;
        QList<bool> toggles;
        FeatureCard badge(Icon::lock, QColor::fromRgba(Hvt::blue), QStringLiteral("Web"), QStringLiteral("Moderate"),
            true, [&taps] { ++taps; });
        QVERIFY(!badge.toggle());
        QCOMPARE(badge.badge()->text(), QStringLiteral("On"));
        FeatureCard off(Icon::lock, QColor::fromRgba(Hvt::blue), QStringLiteral("Web"), QString(), false);
        QCOMPARE(off.badge()->text(), QStringLiteral("Off"));

        FeatureCard toggle(
            Icon::lock, QColor::fromRgba(Hvt::blue), QStringLiteral("Apps"), QStringLiteral("Sub"), false,
            [&taps] { ++taps; }, [&toggles](bool on) { toggles.append(on); });
        // The clicks below go to real positions, so the card needs a size and has to be shown.
        toggle.resize(300, 60);
        toggle.show();
        QVERIFY(toggle.toggle() && !toggle.badge());
        // A click on the switch must reach the toggle callback alone. If it also went through to
        // the card, flipping the switch would open the feature's page as well, and taps would not
        // be 0.
        QTest::mouseClick(toggle.toggle(), Qt::LeftButton);
        QCOMPARE(toggles, QList<bool> { true });
        QCOMPARE(taps, 0);
        // A point on the card's surface beside the switch, which counts as a tap and leaves the
        // list of toggles alone.
        QTest::mouseClick(toggle.surface(), Qt::LeftButton, {}, QPoint(60, 20));
        QCOMPARE(taps, 1);
    }

    // The button has to stay enabled after a press, since a retry can fail again; two presses give
    // two calls.
    void errorViewRetriesEachPress()
    {
        int retries = 0;
        ErrorView view(QStringLiteral("<i>failed</i>"), [&retries] { ++retries; });
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        QCOMPARE(retries, 2);
        QVERIFY(view.retryButton()->isEnabled());
        QCOMPARE(view.retryButton()->text(), QStringLiteral("Try again"));
    }

    // ---- iOS information ----

    void iosTexts()
    {
        QCOMPARE(iosTextKeys().size(), 23);
        setCoreLanguage(QStringLiteral("vi"));
        QCOMPARE(ik(QStringLiteral("title")), QString::fromUtf8("Trên iPhone/iPad: Apple cho làm gì"));
        setCoreLanguage(QStringLiteral("fr"));
        QCOMPARE(ik(QStringLiteral("title")), QStringLiteral("Sur iPhone/iPad\u00A0: ce qu’Apple permet"));
        // An unknown key comes back as itself, so a mistyped key shows up on screen instead of an
        // empty text.
        QCOMPARE(ik(QStringLiteral("nowhere")), QStringLiteral("nowhere"));
        QVERIFY(ik(QStringLiteral("pathNote"))
                    .contains(QStringLiteral("ajoutez youtube.com / facebook.com à la liste de blocage")));
    }

    void iosWarningText_data()
    {
        QTest::addColumn<QString>("code");
        // The dash is needed because a missing warning differs from an empty one: iosWarningText
        // returns an optional, and an unknown code such as "adminOff" must give none.
        QTest::addColumn<QString>("expected"); // "-" for no value
        QTest::newRow("limit apps") << "limitAppsNotChosen"
                                    << "no apps chosen for the time limit (choose on the child's device)";
        QTest::newRow("site") << "siteApp:youtube.com"
                              << "youtube.com is blocked but its app still opens: on the child's device go to Parent "
                                 "area › \"Apps of blocked websites\" and choose the app once";
        // The part after "siteApp:" is put in front of the sentence as it is. With nothing there
        // the text begins with the space that would follow the name.
        QTest::newRow("site, empty name") << "siteApp:"
                                          << " is blocked but its app still opens: on the child's device go to Parent "
                                             "area › \"Apps of blocked websites\" and choose the app once";
        QTest::newRow("other") << "adminOff"
                               << "-";
    }

    void iosWarningText()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const auto text = hvt::iosWarningText(code);
        if (expected == QLatin1String("-"))
            QVERIFY(!text);
        else
            QCOMPARE(*text, expected);
    }

    // The card starts folded and a click on its header opens it. The contents are counted by their
    // marks: five step numbers, three green ticks and four red block signs. Adding or removing an
    // entry in the card means changing these counts.
    void iosLimitsCard()
    {
        IosLimitsCard card;
        card.show();
        QVERIFY(!card.card()->isExpanded());
        QCOMPARE(card.card()->titleLabel()->text(), QStringLiteral("On iPhone/iPad: what Apple allows"));
        QTest::mouseClick(card.card()->header(), Qt::LeftButton);
        QVERIFY(card.card()->bodyWidget()->isVisible());
        int numbers = 0;
        // Matches labels that consist of nothing but a number from 1 to 5 and a dot, so numbers
        // inside running text are not counted.
        for (auto *label : card.card()->bodyWidget()->findChildren<QLabel *>())
            numbers += QRegularExpression(QStringLiteral("^[1-5]\\.$")).match(label->text()).hasMatch();
        int green = 0, red = 0;
        for (auto *icon : card.card()->bodyWidget()->findChildren<IconView *>()) {
            green += icon->icon() == Icon::checkCircle && icon->color().rgba() == Hvt::green;
            red += icon->icon() == Icon::block && icon->color().rgba() == Hvt::red;
        }
        QCOMPARE(numbers, 5);
        QCOMPARE(green, 3);
        QCOMPARE(red, 4);
    }

    // ---- overlapping loads ----

    // Answers that come back out of order: the older one, arriving last, is
    // dropped; answers in order show only the newest as well.
    void onlyTheLatestLoadIsShown_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers last") << true;
        QTest::newRow("older answers first") << false;
    }
    void onlyTheLatestLoadIsShown()
    {
        QFETCH(bool, olderAnswersLast);
        // Both loads share this one object, which is what lets it tell the later from the earlier.
        LatestLoad loads;
        QStringList shown;
        Completer<QString> older;
        Completer<QString> newer;
        // Each task runs until it waits for its Completer. Starting the second already makes the
        // first outdated, before either has an answer, so "Monday" is dropped even when it comes
        // in first.
        QCoro::Task<void> first = showLatestAnswer(loads, older.pending(), shown);
        QCoro::Task<void> second = showLatestAnswer(loads, newer.pending(), shown);
        if (olderAnswersLast) {
            newer.complete(QStringLiteral("Tuesday"));
            older.complete(QStringLiteral("Monday"));
        } else {
            older.complete(QStringLiteral("Monday"));
            newer.complete(QStringLiteral("Tuesday"));
        }
        // Both tasks must finish, including the one whose answer is not shown; an overtaken load
        // ends with no outcome instead of waiting on.
        QTRY_VERIFY_WITH_TIMEOUT(first.isReady() && second.isReady(), 2000);
        QCOMPARE(shown, QStringList { QStringLiteral("Tuesday") });

        // A load started after both is the latest again, and shows.
        QCoro::Task<void> third = showLatestAnswer(loads, resolved(QStringLiteral("Wednesday")), shown);
        QTRY_VERIFY_WITH_TIMEOUT(third.isReady(), 2000);
        QCOMPARE(shown, (QStringList { QStringLiteral("Tuesday"), QStringLiteral("Wednesday") }));
    }

    // A view that went while its load was in flight: the answer finds no
    // numbering and is not shown (the view would be touched after its end).
    void aLoadOfAViewThatWentIsDropped()
    {
        // Held by pointer so that it can be destroyed while the load is still waiting, as a view's
        // member would be.
        auto loads = std::make_unique<LatestLoad>();
        QStringList shown;
        Completer<QString> answer;
        QCoro::Task<void> load = showLatestAnswer(*loads, answer.pending(), shown);
        // The order matters: the numbering goes first and the answer comes afterwards. The load
        // must then end normally and leave the list empty.
        loads.reset();
        answer.complete(QStringLiteral("Monday"));
        QTRY_VERIFY_WITH_TIMEOUT(load.isReady(), 2000);
        QVERIFY(shown.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class.
HVT_TEST_MAIN(TestUiShared)
#include "test_ui_shared.moc"
