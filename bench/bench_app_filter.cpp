// The app filter's list under typing, on the offscreen platform.
//
// A Windows device reports 2,000 installed apps (a tenth of them runtimes and
// drivers, hidden until asked for) and the app filter screen is shown in a
// 1100 × 900 window. Each keystroke in the search field is timed twice: until
// the field's handler returned (the list searched and the model reset), and
// until the event loop is idle again, which includes the layout and the paint
// of the window's changed part into its backing store. The keys type a few
// words and take them back, letter by letter, so the lists range from all
// 1,800 shown apps to none. The goal: well under one 16 ms frame per key.
//
// No network: the screen reads only the device it was given. Not a test:
//   QT_QPA_PLATFORM=offscreen bench_app_filter [--apps 2000] [--rounds 5]

#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/family_store.h"
#include "rules/app_filter_screen.h"
#include "rules/app_list_view.h"

#include "i18n.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

#include <algorithm>

using namespace hvt;

namespace {

QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

Device bigDevice(int apps)
{
    static const char *words[] = { "Studio", "Racer", "Paint", "Chess", "Minecraft", "Notes", "Music", "Photo",
        "Math", "Story", "Puzzle", "Sky", "Ocean", "Pixel", "Code", "Word" };
    Device d;
    d.id = QStringLiteral("big");
    d.name = QStringLiteral("Big laptop");
    d.childName = QStringLiteral("An");
    d.platform = DevicePlatform::windows;
    for (int i = 0; i < apps; ++i) {
        RunningApp a;
        if (i % 10 == 9) {
            a.id = QStringLiteral("rt%1").arg(i);
            a.name = QStringLiteral("Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.%1").arg(i);
            a.process = QStringLiteral("VC_redist.x64.exe");
        } else {
            a.id = QStringLiteral("app%1.exe").arg(i);
            a.name = QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(words[i % 16]),
                QString::fromLatin1(words[(i / 16) % 16]), QString::number(i));
            a.process = a.id;
        }
        d.status.installedApps.append(a);
    }
    d.policy.apps.enabled = true;
    for (int i = 0; i < apps; i += 37)
        d.policy.apps.blockedApps.insert(QStringLiteral("app%1.exe").arg(i));
    return d;
}

struct Summary {
    double median = 0, p95 = 0, max = 0;
};

Summary summarize(std::vector<double> v)
{
    Summary s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    s.max = v.back();
    return s;
}

void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("apps"), QStringLiteral("Installed apps the device reports."),
        QStringLiteral("n"), QStringLiteral("2000") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("How often the words are typed."), QStringLiteral("n"),
        QStringLiteral("5") });
    parser.process(app);
    const int apps = parser.value(QStringLiteral("apps")).toInt();
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();

    setAnimationsEnabled(false);
    l10n::setCurrentLanguage(QStringLiteral("en"));
    setCoreLanguage(QStringLiteral("en"));
    Api api(QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return noToken(); });
    FamilyStore store(api);
    Navigator nav;
    nav.resize(1100, 900);
    nav.setRootPage(new QWidget);
    nav.show();

    QElapsedTimer opening;
    opening.start();
    auto *screen = new AppFilterScreen(store, bigDevice(apps));
    nav.pushPage(screen);
    drain();
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    QLineEdit *field = screen->searchField();
    field->setFocus();

    std::vector<double> handler, idle;
    std::vector<int> rows;
    const QString words[] = { QStringLiteral("studio"), QStringLiteral("chess 1"), QStringLiteral("zzz") };
    for (int round = 0; round < rounds; ++round) {
        for (const QString &word : words) {
            auto key = [&](Qt::Key k, QChar c) {
                QElapsedTimer t;
                t.start();
                QTest::keyClick(field, k, Qt::NoModifier);
                handler.push_back(double(t.nsecsElapsed()) / 1e6);
                drain();
                idle.push_back(double(t.nsecsElapsed()) / 1e6);
                rows.push_back(screen->listView()->model()->rowCount());
                (void)c;
            };
            for (QChar c : word)
                key(c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), c);
            for (qsizetype i = 0; i < word.size(); ++i)
                key(Qt::Key_Backspace, QChar());
        }
    }
    QElapsedTimer full;
    full.start();
    (void)nav.grab();
    const double grabMs = double(full.nsecsElapsed()) / 1e6;

    const Summary h = summarize(handler);
    const Summary i = summarize(idle);
    QTextStream out(stdout);
    out << "apps reported: " << apps << ", rows at most " << *std::max_element(rows.begin(), rows.end())
        << ", at least " << *std::min_element(rows.begin(), rows.end()) << ", keystrokes " << handler.size() << '\n';
    out << "screen opened and drawn: " << QString::number(openMs, 'f', 1) << " ms\n";
    out << "keystroke to list searched (ms):        median " << QString::number(h.median, 'f', 2) << ", p95 "
        << QString::number(h.p95, 'f', 2) << ", max " << QString::number(h.max, 'f', 2) << '\n';
    out << "keystroke to repainted, loop idle (ms): median " << QString::number(i.median, 'f', 2) << ", p95 "
        << QString::number(i.p95, 'f', 2) << ", max " << QString::number(i.max, 'f', 2) << '\n';
    out << "whole window grabbed once (ms): " << QString::number(grabMs, 'f', 2) << '\n';
    return 0;
}
