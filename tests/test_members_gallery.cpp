// Pictures of the family screens on the stand-in's demo family, saved as PNG
// under the build folder: the co-managers screen, the invitation form and its
// code sheet, the join screen with the invitation banner, the add-device page
// and its code view, and the help page; wide and narrow, light and dark,
// English, Vietnamese and Arabic. Each picture must have its size, show more
// than one colour, and no text cut by its box or drawn over another.
#include "help/help_screen.h"
#include "home/device_management.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "members/add_device.h"
#include "members/invite_sheets.h"
#include "members/join_family.h"
#include "members/members_screen.h"
#include "members/pairing_model.h"
#include "net/family_store.h"
#include "test_gallery_support.h"
#include "test_main.h"
#include "test_ops_support.h"
#include "tv/tv_pages.h"
#include "tv/tv_screens.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

class TestMembersGallery : public QObject {
    Q_OBJECT

private:
    QDir m_dir;
    const std::unique_ptr<TvPages> m_tv = makeTvPages(nullptr);

    void save(QWidget *widget, const QString &name)
    {
        settle();
        const QImage image = widget->grab().toImage();
        QVERIFY(image.save(m_dir.filePath(name + QStringLiteral(".png"))));
        QCOMPARE(image.size() / image.devicePixelRatio(), widget->size());
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        QVERIFY(varied);
        HVT_VERIFY_WHOLE(widget, name);
    }
    static void apply(Brightness brightness, const QString &language)
    {
        ThemeController::instance().setBrightness(brightness);
        l10n::setCurrentLanguage(language);
        setCoreLanguage(language);
        QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }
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
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
        m_dir = QDir(QStringLiteral(HVT_MEMBERS_GALLERY_DIR));
        QVERIFY(m_dir.mkpath(QStringLiteral(".")));
    }
    void cleanup() { apply(Brightness::light, QStringLiteral("en")); }

    void screens_data() { addGalleryLooks(); }
    void screens()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        OpsHarness h;
        h.ops().pairingCompletesAfterMs = -1;
        h.ops().seedInvitations();
        apply(Brightness(brightness), language);
        h.loadDemo();
        Navigator nav;
        nav.resize(width, 820);
        nav.setRootPage(new QWidget);
        nav.show();

        auto *members = new MembersScreen(*h.store);
        nav.pushPage(members);
        QVERIFY(waitFor([&] { return members->members().has_value(); }));
        save(&nav, QStringLiteral("members_") + look);
        // Name fields at their limit say so.
        showNameDialog(members, QString(50, QLatin1Char('M')));
        save(&nav, QStringLiteral("namedialog_") + look);
        nav.pop();
        settle();
        RenameRequest rename;
        rename.title = l10n::texts().doiTenMay();
        rename.label = l10n::texts().tenMayLabel();
        rename.initial = QStringLiteral("Laptop ") + QString(60, QLatin1Char('x'));
        showRenameDialog(members, rename);
        save(&nav, QStringLiteral("renamedialog_") + look);
        nav.pop();
        settle();
        members->inviteButton()->click();
        settle();
        // The form never runs wider than its sheet (a card that cannot shrink pushed it out).
        if (auto *form = nav.findChild<InviteForm *>())
            QVERIFY2(form->width() <= form->parentWidget()->width(),
                qPrintable(QStringLiteral("%1 > %2").arg(form->width()).arg(form->parentWidget()->width())));
        save(&nav, QStringLiteral("invite_") + look);
        nav.pop();
        settle();
        showInviteCodeSheet(members, QStringLiteral("HOAF2345"), MemberRole::full,
            QDateTime::currentDateTime().addDays(7));
        save(&nav, QStringLiteral("invitecode_") + look);
        nav.pop();
        nav.pop();
        settle();

        auto *join = new JoinFamilyScreen(*h.store);
        nav.pushPage(join);
        save(&nav, QStringLiteral("join_") + look);
        nav.pop();
        auto *banner = new InvitationBanner(*h.store);
        banner->setFixedWidth(std::min(width, 720));
        banner->adjustSize();
        save(banner, QStringLiteral("banner_") + look);
        delete banner;

        // The add-device page shows its TV rows only with the TV pages given.
        auto *add = new AddDeviceScreen(*h.store, std::nullopt, m_tv.get());
        nav.pushPage(add);
        save(&nav, QStringLiteral("adddevice_") + look);
        add->chooseChild(std::nullopt);
        if (auto *name = add->findChild<QLineEdit *>(QStringLiteral("childName")))
            name->setText(QString(70, QLatin1Char('A')));
        save(&nav, QStringLiteral("addchild_") + look);
        const QString child = pairingChildren(h.store->devices()).first();
        h.store->pairingCodes().insert(child,
            PairingCode { QStringLiteral("12345678"), h.clock.now().addSecs(14 * 60 + 5) });
        nav.pop();
        auto *code = new AddDeviceScreen(*h.store, child, m_tv.get());
        nav.pushPage(code);
        save(&nav, QStringLiteral("paircode_") + look);
        nav.pop();

        nav.pushPage(new HelpScreen);
        save(&nav, QStringLiteral("help_") + look);
    }
};

HVT_TEST_MAIN(TestMembersGallery)
#include "test_members_gallery.moc"
