// Pictures of the family-group screens on the stand-in's demo family, saved as
// PNG under the build folder: the groups list with its pending card and a
// badge, a chat with a waiting and a failed bubble, the editor, a live call
// with three participants and the incoming call; wide and narrow, light and
// dark, English, Vietnamese and Arabic; no text cut by its box or drawn over
// another.
#include "test_fake_engine.h"
#include "test_gallery_support.h"
#include "test_groups_support.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "group_calls.h"
#include "groups/group_call_screen.h"
#include "groups/group_chat_screen.h"
#include "groups/group_edit_screen.h"
#include "groups/group_rings.h"
#include "groups/groups_screen.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

// Each data row of screens() walks one look through the whole flow, from the list to the incoming
// call, on a single navigator. The later pictures depend on the server state and pages left by the
// earlier steps, so the order can't be changed freely.
class TestGroupsGallery : public QObject {
    Q_OBJECT

private:
    QDir m_dir;

    // The picture is written before the checks, so a look that fails can still be opened. A failed
    // check returns from save() alone: screens() carries on with the next picture, and the row is
    // still reported as failed.
    void save(QWidget *widget, const QString &name)
    {
        settle();
        const QImage image = widget->grab().toImage();
        QVERIFY(image.save(m_dir.filePath(name + QStringLiteral(".png"))));
        // A picture of a single colour means that nothing was drawn. Every seventh pixel both ways
        // is compared with the top left one, so 760 rows need 109 steps at most, and the search
        // stops at the first difference.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        QVERIFY(varied);
        HVT_VERIFY_WHOLE(widget, name);
        const QStringList captions = roundButtonProblems(widget);
        QVERIFY2(captions.isEmpty(), qPrintable(name + QStringLiteral(": ") + captions.join(QStringLiteral(" | "))));
    }
    // All of these settings hold for the whole process, which is why cleanup() puts them back.
    // Arabic is the one language here that turns the layout right to left.
    static void apply(Brightness brightness, const QString &language)
    {
        ThemeController::instance().setBrightness(brightness);
        l10n::setCurrentLanguage(language);
        setCoreLanguage(language);
        QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // Runs on real time with a limit of five seconds. The condition is asked again after settling,
    // so a state that was reached and then lost counts as a failure.
    template <class F> static bool waitFor(F done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
        return done();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so that the user's own settings and caches
        // stay untouched.
        QStandardPaths::setTestModeEnabled(true);
        // With animations on, a grab could catch a page halfway through its transition.
        setAnimationsEnabled(false);
        m_dir = QDir(QStringLiteral(HVT_GROUPS_GALLERY_DIR));
        QVERIFY(m_dir.mkpath(QStringLiteral(".")));
    }
    // Runs after each row, also a failed one, so a dark or right-to-left look doesn't leak into
    // the next.
    void cleanup() { apply(Brightness::light, QStringLiteral("en")); }

    void screens_data() { addGalleryLooks(); }
    void screens()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        // The row's tag ends each file name, so tags must differ, or one look would overwrite
        // another's pictures.
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        OpsHarness h;
        apply(Brightness(brightness), language);
        // Added before loadDemo() so that the first load already brings it. The long name tests
        // how the narrow looks fit their text.
        h.ops().groups({}).push_back(Json { { "id", "g-parents" }, { "name", "Bố mẹ và ông bà nội ngoại hai bên" },
            { "parents",
                Json::array({ Json { { "uid", "uid-demo" }, { "name", "Demo parent" } },
                    Json { { "uid", "uid-lan" }, { "name", "Lan" } } }) } });
        h.loadDemo();
        // Declared after the harness, so the pages it still holds are destroyed before the store
        // they use.
        Navigator nav;
        nav.resize(width, 760);
        nav.setRootPage(new QWidget);
        nav.show();

        auto *list = new GroupsScreen(*h.store);
        nav.pushPage(list);
        QVERIFY(waitFor([&] { return h.store->groups().loaded(); }));
        // The message is for a group whose chat is not open, which is what gives the list its
        // badge.
        h.live(Json { { "t", "gchat" },
            { "message",
                Json { { "id", 990 }, { "groupId", "g-parents" }, { "text", "Dinner at 7" }, { "by", "Lan" } } } });
        settle();
        save(&nav, QStringLiteral("list_") + look);
        // Add pressed: the pending card waits for the answer.
        const QString groupPath = QStringLiteral("/v1/groups/g-family");
        // The hold must be in place before the click, or the answer could arrive before the
        // picture is taken.
        h.control().hold(groupPath, "PUT");
        list->findChild<QPushButton *>(QStringLiteral("pendingAdd"))->click();
        QVERIFY(waitFor([&] { return h.control().held(groupPath) == 1; }));
        save(&nav, QStringLiteral("listadding_") + look);
        h.control().release(groupPath);
        // Waits for the released answer to be handled, so the chat opens on a group that is no
        // longer being updated.
        QVERIFY(waitFor([&] { return !h.store->groups().isUpdating(QStringLiteral("g-family")); }));

        auto *chat = new GroupChatScreen(*h.store, QStringLiteral("g-family"));
        nav.pushPage(chat);
        QVERIFY(waitFor([&] { return !chat->isLoading(); }));
        h.live(Json { { "t", "gchat" },
            { "message",
                Json { { "id", 991 }, { "groupId", "g-family" }, { "from", "parent" }, { "uid", "uid-lan" },
                    { "by", "Lan" }, { "text", "Everyone home by six, please. Grandma is coming for dinner." } } } });
        settle();
        chat->composer()->setPlainText(QStringLiteral("OK, see you then"));
        run(chat->send());
        // A copy, put back after the failed send: loading the groups for the call further down
        // needs g-family to exist again.
        const Json kept = h.ops().groups({});
        h.ops().groups({}) = Json::array(); // the next send fails: the group is gone on the server
        chat->composer()->setPlainText(QStringLiteral("Bringing dessert"));
        run(chat->send());
        h.ops().groups({}) = kept;
        save(&nav, QStringLiteral("chat_") + look);

        auto *editor = new GroupEditScreen(*h.store, h.store->groups().byId(QStringLiteral("g-family")));
        nav.pushPage(editor);
        save(&nav, QStringLiteral("editor_") + look);
        // One pop each for the editor, the chat and the list.
        nav.pop();
        nav.pop();
        nav.pop();
        settle();

        // A live video call with three participants on fake media.
        FakeEngine engine;
        // Has to come before the call screen is made; the links that screen builds are then found
        // in engine.peers.
        EngineInPlace inPlace(engine);
        GroupCallParts parts;
        QPointer<FakeGroupSocket> socket;
        // The screen's controller owns the socket, and the test keeps a guarded pointer for
        // delivering frames. It turns non-null once the call gets as far as opening its socket,
        // which the wait below relies on.
        parts.openSocket = [&socket](GroupStore &, const QString &) {
            auto s = std::make_unique<FakeGroupSocket>(std::make_shared<SocketRecord>());
            socket = s.get();
            return std::unique_ptr<GroupCallSocket>(std::move(s));
        };
        // Keeps the test silent.
        parts.ringback = [](bool) {};
        run(h.store->groups().load());
        // Dereferenced without a check, so g-family must be among the groups just loaded.
        const FamilyGroup group = *h.store->groups().byId(QStringLiteral("g-family"));
        auto *call = new GroupCallScreen(*h.store, group, true, std::nullopt, nullptr, parts);
        nav.pushPage(call);
        QVERIFY(waitFor([&] { return socket != nullptr; }));
        save(&nav, QStringLiteral("calling_") + look);
        socket->deliver(QStringLiteral(R"({"op":"joined","peer":"p1","name":"Minh An"})"));
        socket->deliver(QStringLiteral(R"({"op":"joined","peer":"p2","name":"Bảo Ngọc"})"));
        socket->deliver(QStringLiteral(R"({"op":"joined","peer":"p3","name":"Lan"})"));
        // The third one has neither camera nor microphone on, so the picture also shows a tile
        // without video.
        socket->deliver(QStringLiteral(R"({"op":"media","peer":"p3","video":false,"mic":false})"));
        settle();
        // Pictures for two of them, as their first frames.
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x3D, 0x7E, 0xAA));
        {
            QPainter p(&picture);
            p.setBrush(QColor(0xF2, 0xC1, 0x4E));
            p.drawEllipse(QPoint(160, 120), 60, 60);
        }
        // Peers are in the order they joined, so 0 and 1 are Minh An and Bảo Ngọc; Lan stays
        // without a picture.
        for (int i = 0; i < 2; ++i) {
            FakePeer *peer = engine.peers.at(size_t(i));
            peer->sendChildVideo()->present(picture);
            peer->setState(media::PeerState::Connected);
        }
        settle();
        QCOMPARE(call->call()->phase(), GroupCallPhase::live);
        // The toast may already have gone by now, so the last text is shown again, or a fixed one
        // if there is none. Each look then has a toast in its picture.
        call->showToast(call->toastText().isEmpty() ? QStringLiteral("Lan joined") : call->toastText());
        save(&nav, QStringLiteral("call_") + look);
        // The captions a tap turns to ("Unmute", "Camera on").
        call->findChild<RoundButton *>(QStringLiteral("groupCallMic"))->click();
        settle();
        call->findChild<RoundButton *>(QStringLiteral("groupCallCam"))->click();
        save(&nav, QStringLiteral("callmuted_") + look);
        // Ending the call with the reason "full" shows the failure screen without a server that
        // refuses.
        call->call()->leave(rtc::EndReason::full);
        settle();
        save(&nav, QStringLiteral("callfailed_") + look);
        nav.pop();
        settle();

        // The incoming screen rings through its own callback, which has to be silenced as well.
        parts.incomingRing = [](bool) {};
        auto *incoming = new GroupIncomingScreen(
            *h.store, group, QStringLiteral("c1"), true, QStringLiteral("Minh An"), nullptr, parts);
        nav.pushPage(incoming);
        save(&nav, QStringLiteral("incoming_") + look);
    }
};

// The moc output goes after the class, as the Q_OBJECT class is defined in this .cpp.
HVT_TEST_MAIN(TestGroupsGallery)
#include "test_groups_gallery.moc"
