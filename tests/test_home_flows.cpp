// The device-management flows of the home screen against the stand-in's demo
// family: renaming a device or a child (and saving nothing when nothing
// changed), moving a device with its three questions, removing a device with
// the typed word and the rollback on a server refusal.
#include "test_main.h"
#include "home/home_sidebar.h"
#include "kit/dialog.h"
#include "kit/length_limit.h"
#include "test_home_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Device id that most tests act on. In the demo family it is "An's laptop", belongs to Minh An,
// and is already the selected device once the home screen opens.
const QString laptop = QStringLiteral("dev-an-pc");

// Searches the whole subtree for a button by its exact label. The isVisible test also rules out
// buttons inside hidden parents. Gives null when nothing matches, so call settle() first when the
// dialog has only just been asked for.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// The body of the first request about a device.
QString deviceBody(HomeRig &rig)
{
    // Only the first match is returned, so the tests pair this with a comparison of the full
    // request list when they must know that nothing else was sent. No match gives an empty string.
    for (const auto &sent : rig.h.sent())
        if (sent.path.startsWith(QLatin1String("/v1/devices/")))
            return sent.body;
    return {};
}

// Types as the keyboard does, one character at a time (any script).
void typeText(QWidget *field, const QString &text)
{
    // QTest::keyClicks passes characters through Latin-1 and would lose letters such as ớ. Here
    // the key code stays unknown and the event's text carries the character. Each character is its
    // own key click, so per-keystroke handling in the field runs as it does for a user.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Texts of all labels below root, hidden ones included. A null root gives an empty list, which
// lets a polling check call this while no dialog is on top.
QStringList labelTexts(QWidget *root)
{
    QStringList out;
    if (root)
        for (auto *label : root->findChildren<QLabel *>())
            out.append(label->text());
    return out;
}

// The rename dialog on top, with its field.
QLineEdit *renameField(HomeRig &rig)
{
    QWidget *top = rig.top();
    // The object name is checked first, so another dialog on top, or none, gives null instead of
    // some unrelated field.
    if (!top || top->objectName() != QLatin1String("renameDialog"))
        return nullptr;
    return top->findChild<QLineEdit *>(QStringLiteral("renameField"));
}

} // namespace

// Each test, and each data row, builds its own HomeRig, so requests, selection and scripted
// answers do not carry over. The usual order is demo(), open(), an action, settle(), then a look
// at rig.top().
class TestHomeFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the tests. Test mode points QStandardPaths at separate locations, so a
        // run does not touch the user's real settings or data.
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
    }

    void renameDevice()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        settle();
        home->runMenuAction(QStringLiteral("renameDevice"));
        settle();
        QLineEdit *field = renameField(rig);
        QVERIFY(field);
        QCOMPARE(field->text(), "An's laptop");
        // The old name comes up fully selected and focused, so the first key typed replaces it.
        QCOMPARE(field->selectedText(), "An's laptop");
        QVERIFY(field->hasFocus());
        // A name at the limit says so under the field; more is not taken.
        auto *note = rig.top()->findChild<LengthLimitNote *>();
        QVERIFY(note);
        QCOMPARE(note->text(), QString());
        // 61 characters go in and 60 stay: the limit also holds for text set from code, and the
        // note is already shown at exactly 60.
        field->setText(QString(61, QLatin1Char('x')));
        QCOMPARE(field->text(), QString(60, QLatin1Char('x')));
        QCOMPARE(note->text(), "60 characters at most");
        field->clear();
        QCOMPARE(note->text(), QString());
        // The trailing space is deliberate: the field keeps it while typing, but the saved name
        // and the request body below must come without it.
        typeText(field, QStringLiteral("laptop mới "));
        // A letter typed at a word's start is capitalised.
        QCOMPARE(field->text(), "Laptop Mới ");
        buttonWithText(rig.top(), QStringLiteral("Save"))->click();
        // The answer arrives through the event loop, so this polls instead of comparing once.
        QTRY_COMPARE(rig.h.device(laptop)->name, "Laptop Mới");
        // Comparing the whole list also catches a repeated request or one to another device path.
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList { "POST /v1/devices/dev-an-pc/name" });
        QCOMPARE(deviceBody(rig), R"({"name":"Laptop Mới"})");
        QTRY_COMPARE(rig.snackText(), "Renamed to Laptop Mới");
        QCOMPARE(home->sideBar()->deviceTile(laptop)->label(), "Laptop Mới");
    }

    // Each row gives the text put in the field and whether the dialog is left by Cancel or by
    // Enter.
    void renameSendsNothingWhenNothingChanged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("unchanged") << "An's laptop" << false;
        // Surrounding spaces are dropped before the comparison with the old name, so this row
        // counts as unchanged.
        QTest::newRow("unchanged within spaces") << "  An's laptop " << false;
        // The text differs here, so only the Cancel button keeps it from being sent.
        QTest::newRow("cancelled") << "Other" << true;
    }
    void renameSendsNothingWhenNothingChanged()
    {
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(QStringLiteral("renameDevice"));
        settle();
        QLineEdit *field = renameField(rig);
        QVERIFY(field);
        field->setText(typed);
        if (cancel)
            buttonWithText(rig.top(), QStringLiteral("Cancel"))->click();
        else
            QTest::keyClick(field, Qt::Key_Return);
        settle();
        // Depth 1 is the home screen alone; an open dialog makes it 2. The dialog must close even
        // though there was nothing to save.
        QCOMPARE(rig.nav.depth(), 1);
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList());
        QCOMPARE(rig.snackText(), QString());
    }

    // An empty name cannot be saved: Save stands disabled, Enter does nothing,
    // and the dialog stays open instead of closing without a word.
    void emptyNamesAreNotTaken_data()
    {
        // The rename and move dialogs obey the same rule, so one test body serves both; the rows
        // supply the menu action and the object names to look up.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::newRow("rename, empty") << "renameDevice"
                                       << "renameDialog"
                                       << "renameField"
                                       << "renameSave";
        QTest::newRow("move, nothing chosen") << "move"
                                              << "moveDialog"
                                              << "moveField"
                                              << "moveOk";
    }
    void emptyNamesAreNotTaken()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, button);
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(action);
        settle();
        QCOMPARE(rig.top()->objectName(), dialog);
        auto *edit = rig.top()->findChild<QLineEdit *>(field);
        auto *answer = rig.top()->findChild<QPushButton *>(button);
        QVERIFY(edit && answer);
        // Three spaces count as empty, because the name is judged after trimming.
        edit->setText(QStringLiteral("   "));
        QVERIFY(!answer->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        QCOMPARE(rig.nav.depth(), 2);
        QCOMPARE(rig.top()->objectName(), dialog);
        // A real name enables the button again, which shows that the earlier disabled state came
        // from the empty text. It is not pressed, so there is still no request.
        edit->setText(QStringLiteral("Bình"));
        QVERIFY(answer->isEnabled());
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList());
    }

    void renameFailureShowsTheServersText()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        // The refusal has to be set up before Enter sends the request. It applies to POST on this
        // one path.
        rig.h.control().answer("/v1/devices/dev-an-pc/name", 403, R"({"error":"Only the owner renames"})", "POST");
        home->runMenuAction(QStringLiteral("renameDevice"));
        settle();
        renameField(rig)->setText(QStringLiteral("New"));
        QTest::keyClick(renameField(rig), Qt::Key_Return);
        QTRY_COMPARE(rig.snackText(), "Only the owner renames");
        // After a refusal the store still holds the old name.
        QCOMPARE(rig.h.device(laptop)->name, "An's laptop");
    }

    void renameChildFromTheSideBar()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        IconButton *edit = home->sideBar()->childRenameButton(QStringLiteral("Minh An"));
        QVERIFY(edit);
        edit->click();
        settle();
        QLineEdit *field = renameField(rig);
        QVERIFY(field);
        // Child names have a shorter limit than device names: 41 characters go in and 40 stay.
        field->setText(QString(41, QLatin1Char('x')));
        QCOMPARE(field->text(), QString(40, QLatin1Char('x')));
        QCOMPARE(rig.top()->findChild<LengthLimitNote *>()->text(), "40 characters at most");
        // Only the start of the sentence is compared, so the rest of its wording may change
        // freely.
        bool noted = false;
        for (auto *label : rig.top()->findChildren<QLabel *>())
            noted = noted || label->text().startsWith(QLatin1String("The new name shows on all"));
        QVERIFY(noted);
        field->setText(QStringLiteral(" Minh Anh "));
        QTest::keyClick(field, Qt::Key_Return);
        // One request, addressed to the laptop, renames the child on the phone as well, since both
        // devices belong to the same child.
        QTRY_COMPARE(rig.h.device(laptop)->childName, "Minh Anh");
        QCOMPARE(rig.h.device(QStringLiteral("dev-an-phone"))->childName, "Minh Anh");
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList { "POST /v1/devices/dev-an-pc/child-name" });
        QCOMPARE(deviceBody(rig), R"({"name":"Minh Anh"})");
        settle();
        QVERIFY(home->sideBar()->childNames().contains("Minh Anh"));
    }

    void sideBarDeviceRowRenamesOnRightClick()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        SideTile *tile = home->sideBar()->deviceTile(QStringLiteral("dev-an-phone"));
        QVERIFY(tile);
        QVERIFY(tile->hasSecondary());
        // sendEvent delivers the event directly and returns once it is handled. It does not take
        // ownership, so the event can live on the stack.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        QApplication::sendEvent(tile, &click);
        settle();
        QLineEdit *field = renameField(rig);
        QVERIFY(field);
        QCOMPARE(field->text(), "An's phone");
        // The row was not selected by the right click.
        QCOMPARE(rig.h.store->selected()->id, laptop);
    }

    void moveToAListedChild()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(QStringLiteral("move"));
        settle();
        QCOMPARE(rig.top()->objectName(), "moveDialog");
        // The list offers the other child only. Minh An, who already has the laptop, must not
        // appear as a target.
        QStringList names;
        Tappable *ngoc = nullptr;
        for (auto *row : rig.top()->findChildren<Tappable *>(QStringLiteral("moveCandidate"))) {
            names.append(row->accessibleName());
            if (row->accessibleName() == QStringLiteral("Bảo Ngọc"))
                ngoc = row;
        }
        QCOMPARE(names, QStringList { "Bảo Ngọc" });
        // With a child to pick from the list, the text field does not take the focus by itself.
        QVERIFY(!rig.top()->findChild<QLineEdit *>(QStringLiteral("moveField"))->hasFocus());
        // Picking a row does not move the device yet; it leads to the yes/no question, which is
        // the next dialog on top.
        ngoc->click();
        settle();
        // The yes/no question names the device and the child.
        bool asked = false;
        for (auto *label : rig.top()->findChildren<QLabel *>())
            asked = asked
                || label->text() == QStringLiteral("Move An's laptop to Bảo Ngọc? The device keeps its own rules.");
        QVERIFY(asked);
        buttonWithText(rig.top(), QStringLiteral("OK"))->click();
        QTRY_COMPARE(rig.h.device(laptop)->childName, "Bảo Ngọc");
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList { "POST /v1/devices/dev-an-pc/move" });
        QCOMPARE(deviceBody(rig), R"({"childName":"Bảo Ngọc"})");
        QTRY_COMPARE(rig.snackText(), "Moved An's laptop to Bảo Ngọc");
    }

    void moveToATypedChild()
    {
        HomeRig rig(400);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(QStringLiteral("move"));
        settle();
        auto *field = rig.top()->findChild<QLineEdit *>(QStringLiteral("moveField"));
        QVERIFY(field);
        field->setFocus();
        // "cô út " is capitalised while typing and trimmed on sending, so the body carries "Cô
        // Út". This name matches no listed child, and the move still goes through.
        typeText(field, QStringLiteral("cô út "));
        QTest::keyClick(field, Qt::Key_Return);
        // The question must be on top before OK is looked up, because buttonWithText searches
        // whatever rig.top() is at that moment.
        settle();
        buttonWithText(rig.top(), QStringLiteral("OK"))->click();
        QTRY_COMPARE(rig.h.device(laptop)->childName, "Cô Út");
        QCOMPARE(deviceBody(rig), R"({"childName":"Cô Út"})");
    }

    void moveStopsWhenNotConfirmed()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(QStringLiteral("move"));
        settle();
        rig.top()->findChild<Tappable *>(QStringLiteral("moveCandidate"))->click();
        settle();
        // Cancelling the question ends the whole flow: it does not return to the list of children,
        // hence depth 1 below.
        buttonWithText(rig.top(), QStringLiteral("Cancel"))->click();
        settle();
        QCOMPARE(rig.nav.depth(), 1);
        QCOMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList());
        QCOMPARE(rig.h.device(laptop)->childName, "Minh An");
    }

    void removeNeedsTheTypedWord()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        home->runMenuAction(QStringLiteral("remove"));
        settle();
        auto *word = rig.top()->findChild<QLineEdit *>(QStringLiteral("confirmWord"));
        QVERIFY(word);
        QPushButton *ok = buttonWithText(rig.top(), QStringLiteral("OK"));
        // Five of the six letters leave OK disabled; the sixth enables the same button, so the
        // pointer fetched above stays usable.
        QTest::keyClicks(word, QStringLiteral("DELET"));
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(word, QStringLiteral("E"));
        QVERIFY(ok->isEnabled());
        ok->click();
        QTRY_VERIFY(!rig.h.device(laptop));
        // The device leaves at once; the request reaches the stand-in a few turns later.
        QTRY_COMPARE(rig.h.lines(QStringLiteral("/v1/devices/")), QStringList { "DELETE /v1/devices/dev-an-pc" });
        settle();
        QVERIFY(!home->sideBar()->deviceTile(laptop));
        QCOMPARE(rig.nav.depth(), 1);
    }

    void removeRefusedPutsTheDeviceBack()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        rig.h.store->select(laptop);
        // Scripted before the removal starts, so the DELETE is refused and the rollback has
        // something to react to.
        rig.h.control().answer("/v1/devices/dev-an-pc", 403, R"({"error":"Only the owner removes devices"})", "DELETE");
        int removedSeen = 0;
        // The device may be gone only briefly before the refusal restores it. Counting inside the
        // changed signal catches that moment, which a check made after the wait would miss.
        QObject::connect(rig.h.store.get(), &FamilyStore::changed, home, [&] {
            if (!rig.h.device(laptop))
                ++removedSeen;
        });
        home->runMenuAction(QStringLiteral("remove"));
        settle();
        QTest::keyClicks(rig.top()->findChild<QLineEdit *>(QStringLiteral("confirmWord")), QStringLiteral("DELETE"));
        buttonWithText(rig.top(), QStringLiteral("OK"))->click();
        // The dialog closes and another opens in between, so this polls the labels of whatever is
        // on top until the server's text appears.
        QTRY_VERIFY(labelTexts(rig.top()).contains("Only the owner removes devices"));
        // Proves that the device really left the store before the answer came; without this, a
        // removal that simply waited for the server would pass too.
        QVERIFY(removedSeen >= 1);
        QVERIFY(rig.h.device(laptop));
        // The rollback restores the selection along with the device.
        QCOMPARE(rig.h.store->selected()->id, laptop);
        const QStringList texts = labelTexts(rig.top());
        QVERIFY(texts.contains("Remove An's laptop?"));
        QVERIFY(texts.contains("Only the owner removes devices"));
        settle();
        QVERIFY(home->sideBar()->deviceTile(laptop));
        // This OK only dismisses the refusal; no word is typed, and the home screen is left alone
        // at depth 1.
        buttonWithText(rig.top(), QStringLiteral("OK"))->click();
        settle();
        QCOMPARE(rig.nav.depth(), 1);
    }
};

// The moc include has to follow the class, because the Q_OBJECT class is defined in this source
// file and the generated code needs its full definition.
HVT_TEST_MAIN(TestHomeFlows)
#include "test_home_flows.moc"
