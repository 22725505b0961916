#pragma once

// Shared by the home screen's tests: family documents built per case, the
// pages of later features as small stand-ins, and a home screen inside a
// navigator on a store that talks to the stand-in service.

#include "account.h"
#include "dashboard/dashboard.h"
#include "home/home.h"
#include "kit/animation.h"
#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "pages/feature_pages.h"
#include "test_ops_support.h"
#include "updates/app_updates.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

namespace hvt::testing {

// One device of a family document.
inline QByteArray deviceJson(const char *id, const char *name, const char *child, const char *platform,
    const char *familyId = "fam-own", const QByteArray &extra = {})
{
    QByteArray out = QByteArray(R"({"id":")") + id + R"(","name":")" + name + R"(","childName":")" + child
        + R"(","platform":")" + platform + R"(","familyId":")" + familyId + '"';
    if (!extra.isEmpty())
        out += ',' + extra;
    if (!extra.contains(R"("policy")"))
        out += R"(,"policy":{})"; // the service always sends the rules; without them none may be saved
    return out + '}';
}

inline QByteArray sharedJson(const char *familyId, const char *role, const char *perms = "null")
{
    return QByteArray(R"({"familyId":")") + familyId + R"(","role":")" + role + R"(","ownerName":"Lan","perms":)"
        + perms + '}';
}

// A family document of the own family "fam-own".
inline QByteArray familyJson(const char *role, const char *perms, const QList<QByteArray> &devices,
    const QList<QByteArray> &shared = {}, const QByteArray &pending = "[]")
{
    return QByteArray(R"({"role":")") + role + R"(","perms":)" + perms + R"(,"familyId":"fam-own","shared":[)"
        + shared.join(',') + R"(],"devices":[)" + devices.join(',') + R"(],"pendingRequests":)" + pending + '}';
}

// A status seen `minutesAgo` before the fake clock's start (2026-01-01T00:00Z).
inline QByteArray seenStatus(int minutesAgo, const QByteArray &more = {})
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600000LL - qint64(minutesAgo) * 60000, Qt::UTC);
    QByteArray out = R"("status":{"connected":true,"lastSeen":")" + at.toString(Qt::ISODate).toLatin1() + '"';
    if (!more.isEmpty())
        out += ',' + more;
    return out + '}';
}

// Sets the makers of later features to labelled stand-ins for one test.
struct StandInPages {
    StandInPages()
    {
        FeaturePages &p = FeaturePages::instance();
        saved = p;
        p.reportTab = [](FamilyStore &, const Device &d) { return named("reportTab", d.id); };
        p.screenshotsTab = [](FamilyStore &, const Device &d) { return named("screenshotsTab", d.id); };
        p.requestsTab = [](FamilyStore &) { return named("requestsTab"); };
        p.invitationBanner = [](FamilyStore &) { return named("invitationBanner"); };
        p.addDevice
            = [](FamilyStore &, std::optional<QString> child) { return named("addDevice", child.value_or(QString())); };
        p.joinFamily = [](FamilyStore &) { return named("joinFamily"); };
        p.groups = [](FamilyStore &) { return named("groups"); };
        p.members = [](FamilyStore &) { return named("members"); };
        p.chat = [](FamilyStore &, const Device &d) { return named("chat", d.id); };
        p.groupChat = [](FamilyStore &, QString id) { return named("groupChat", id); };
        p.help = [] { return named("help"); };
        p.pcPassword = [](FamilyStore &, const Device &d) { return named("pcPassword", d.id); };
        p.remoteHistory = [](FamilyStore &, const Device &d) { return named("remoteHistory", d.id); };
        p.addOrReplace = [this](QWidget *, FamilyStore &, Device d) -> QCoro::Task<void> {
            addOrReplaceFor.append(d.id);
            co_return;
        };
    }
    ~StandInPages() { FeaturePages::instance() = saved; }

    static QWidget *named(const char *name, const QString &detail = {})
    {
        auto *label = new QLabel(QString::fromLatin1(name) + QLatin1Char(':') + detail);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    }

    FeaturePages saved;
    QStringList addOrReplaceFor;
};

// A home screen inside a navigator; the store on the stand-in service.
struct HomeRig {
    explicit HomeRig(int width = 1100, int height = 760)
    {
        setAnimationsEnabled(false);
        registerDashboardPages(nullptr, nullptr, nullptr);
        // The update check at start reads the stand-in's manifest, never the network's.
        AppUpdates::instance().setManifestUrl(
            QUrl(h.service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath)));
        nav.resize(width, height);
    }

    void serve(const QByteArray &document)
    {
        h.serveBody(document);
        h.load();
    }
    void demo() { h.loadDemo(); }
    HomeScreen *open()
    {
        home = new HomeScreen(*h.store);
        nav.setRootPage(home);
        nav.show();
        settle();
        return home;
    }
    // The page on top of the navigator.
    QWidget *top() const { return nav.topRoute() ? nav.topRoute()->page() : nullptr; }
    QString snackText() const
    {
        SnackBar *bar = currentSnackBar(&nav);
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }

    OpsHarness h;
    Navigator nav;
    QPointer<HomeScreen> home;
};

} // namespace hvt::testing
