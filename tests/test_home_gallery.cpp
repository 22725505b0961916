// Pictures of the home screen on the stand-in's demo family, saved as PNG under
// the build folder: wide and narrow, light and dark, English, Vietnamese and
// Arabic, with its lists and dialogs open. Each picture must have its size,
// show more than one colour, and no text cut by its box or drawn over another.
#include "help/help_screen.h"
#include "home/home_popup.h"
#include "home/home_title.h"
#include "i18n.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "test_gallery_support.h"
#include "test_home_support.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

using namespace hvt;
using namespace hvt::testing;

namespace {

struct Look {
    Brightness brightness;
    QString language;
    int width;
};

QString lookName(const Look &look)
{
    return QStringLiteral("home_%1_%2_%3")
        .arg(look.width)
        .arg(look.brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(look.language);
}

} // namespace

class TestHomeGallery : public QObject {
    Q_OBJECT

private:
    QDir m_dir;

    void save(QWidget *widget, const QString &name)
    {
        settle();
        const QImage image = widget->grab().toImage();
        QVERIFY(image.save(m_dir.filePath(name + QStringLiteral(".png"))));
        QCOMPARE(image.size() / image.devicePixelRatio(), widget->size());
        // Something was drawn: the first row alone is not the whole picture.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        QVERIFY(varied);
        HVT_VERIFY_WHOLE(widget, name);
    }

    void apply(const Look &look)
    {
        ThemeController::instance().setBrightness(look.brightness);
        l10n::setCurrentLanguage(look.language);
        setCoreLanguage(look.language);
        QApplication::setLayoutDirection(look.language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // The demo family seen at the real time, so that its devices read online.
    static void demoNow(HomeRig &rig)
    {
        rig.demo();
        rig.h.clock.jump(QDateTime::currentMSecsSinceEpoch() - rig.h.clock.now().msecsSinceEpoch());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
        m_dir = QDir(QStringLiteral(HVT_HOME_GALLERY_DIR));
        QVERIFY(m_dir.mkpath(QStringLiteral(".")));
    }
    void cleanup() { apply({ Brightness::light, QStringLiteral("en"), 0 }); }

    void layouts_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const GalleryLook &look : galleryLooks({ 420, 1100, 1280 })) {
            const Brightness b = look.dark ? Brightness::dark : Brightness::light;
            QTest::newRow(qPrintable(lookName({ b, look.language, look.width })))
                << int(b) << look.language << look.width;
        }
    }
    void layouts()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        const Look look { Brightness(brightness), language, width };
        StandInPages pages;
        HomeRig rig(pages, width, 760);
        // After the rig: its store harness starts in English.
        apply(look);
        demoNow(rig);
        HomeScreen *home = rig.open();
        save(&rig.nav, lookName(look));

        home->openMenu();
        QVERIFY(home->menuList());
        save(home->menuList(), lookName(look) + QStringLiteral("_menu"));
        // Every entry reads whole (save() reads every text whole): an entry
        // the menu widened for stands on one line; only one longer than the
        // widest menu takes a second.
        for (Label *entry : home->menuList()->findChildren<Label *>()) {
            const bool givenItsLine = entry->fontMetrics().horizontalAdvance(entry->text()) < entry->minimumWidth();
            QVERIFY2(!entry->isElided()
                    && (!givenItsLine
                        || entry->heightForWidth(entry->width()) < 2 * entry->fontMetrics().lineSpacing()),
                qPrintable(lookName(look) + QStringLiteral(": ") + entry->text()));
        }
        home->menuList()->close();
        if (width < 900) {
            home->picker()->open();
            save(home->picker()->openList(), lookName(look) + QStringLiteral("_picker"));
            home->picker()->openList()->close();
        }
        // Cut off from the service: the states as last known.
        if (rig.h.mainSocket()) {
            rig.h.mainSocket()->end();
            settle();
            save(&rig.nav, lookName(look) + QStringLiteral("_offline"));
            if (width < 900) {
                home->picker()->open();
                save(home->picker()->openList(), lookName(look) + QStringLiteral("_offline_picker"));
                home->picker()->openList()->close();
            }
        }
    }

    void dialogsAndPages()
    {
        for (const char *code : { "en", "vi", "ar", "de", "ja", "ru" }) {
            const QString language = QString::fromLatin1(code);
            StandInPages pages;
            HomeRig rig(pages, 1100, 760);
            apply({ Brightness::light, language, 0 });
            demoNow(rig);
            HomeScreen *home = rig.open();
            home->runMenuAction(QStringLiteral("renameChild"));
            save(&rig.nav, QStringLiteral("home_rename_child_") + language);
            rig.nav.pop();
            home->runMenuAction(QStringLiteral("move"));
            save(&rig.nav, QStringLiteral("home_move_") + language);
            rig.nav.pop();
            home->runMenuAction(QStringLiteral("oss"));
            save(&rig.nav, QStringLiteral("home_licences_") + language);
            rig.nav.pop();
            settle();
            rig.nav.pushPage(new HelpScreen);
            save(&rig.nav, QStringLiteral("home_help_") + language);
            rig.nav.pop();
            settle();
        }
    }

    void emptyFamily()
    {
        for (int width : { 400, 1100 }) {
            StandInPages pages;
            HomeRig rig(pages, width, 700);
            apply({ Brightness::light, QStringLiteral("en"), width });
            rig.serve(familyJson("owner", "null", {}));
            rig.open();
            save(&rig.nav, QStringLiteral("home_empty_%1").arg(width));
        }
    }
};

HVT_TEST_MAIN(TestHomeGallery)
#include "test_home_gallery.moc"
