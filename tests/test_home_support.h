#pragma once

// Shared by the home screen's tests: family documents built per case, the
// pages of later features as small stand-ins, and a home screen inside a
// navigator on a store that talks to the stand-in service.

#include "account.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_pages.h"
#include "groups/group_pages.h"
#include "help/help_pages.h"
#include "home/home.h"
#include "home/home_pages.h"
#include "kit/animation.h"
#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "members/member_pages.h"
#include "pages/session_pages.h"
#include "reports/report_pages.h"
#include "rules/rule_pages.h"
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

// The pages of other features as labelled stand-ins for one test: each page is
// a label named after it ("reportTab", text "reportTab:<device id>"); the
// add-or-replace flow writes down its device and ends at once; the help page
// is offered once only through `onShowOnce`. No dashboard, no rings, no calls.
struct StandInPages {
    static QWidget *named(const char *name, const QString &detail = {})
    {
        auto *label = new QLabel(QString::fromLatin1(name) + QLatin1Char(':') + detail);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    }

    class Reports final : public ReportPages {
    public:
        QWidget *reportTab(FamilyStore &, const Device &d) const override { return named("reportTab", d.id); }
        QWidget *screenshotsTab(FamilyStore &, const Device &d) const override { return named("screenshotsTab", d.id); }
        QWidget *screenshotSettings(FamilyStore &, const Device &d) const override
        {
            return named("screenshotSettings", d.id);
        }
    };
    class Rules final : public RulePages {
    public:
        QWidget *timeLimit(FamilyStore &, const Device &d) const override { return named("timeLimit", d.id); }
        QWidget *webFilter(FamilyStore &, const Device &d) const override { return named("webFilter", d.id); }
        QWidget *appFilter(FamilyStore &, const Device &d) const override { return named("appFilter", d.id); }
        QWidget *iosControls(FamilyStore &, const Device &d) const override { return named("iosControls", d.id); }
        QWidget *schedules(FamilyStore &, const Device &d) const override { return named("schedules", d.id); }
        QWidget *pcPassword(FamilyStore &, const Device &d) const override { return named("pcPassword", d.id); }
        QWidget *iosUsageCard(FamilyStore &, const Device &d) const override { return named("iosUsageCard", d.id); }
        QCoro::Task<void> quickBlock(QWidget *, FamilyStore &, Device) const override { co_return; }
        QCoro::Task<void> iosCall(QWidget *, FamilyStore &, Device) const override { co_return; }
        QCoro::Task<void> appCall(QWidget *, FamilyStore &, Device) const override { co_return; }
        QWidget *requestsTab(FamilyStore &) const override { return named("requestsTab"); }
    };
    class Members final : public MemberPages {
    public:
        explicit Members(QStringList &addOrReplaceFor)
            : m_addOrReplaceFor(addOrReplaceFor)
        {
        }
        QWidget *addDevice(FamilyStore &, std::optional<QString> child) const override
        {
            return named("addDevice", child.value_or(QString()));
        }
        QCoro::Task<void> addOrReplace(QWidget *, FamilyStore &, Device d) const override
        {
            m_addOrReplaceFor.append(d.id);
            co_return;
        }
        QWidget *joinFamily(FamilyStore &) const override { return named("joinFamily"); }
        QWidget *members(FamilyStore &) const override { return named("members"); }
        QWidget *invitationBanner(FamilyStore &) const override { return named("invitationBanner"); }

    private:
        QStringList &m_addOrReplaceFor;
    };
    class Groups final : public GroupPages {
    public:
        QWidget *groups(FamilyStore &) const override { return named("groups"); }
        QWidget *groupChat(FamilyStore &, QString id) const override { return named("groupChat", id); }
        QObject *watchRings(FamilyStore &, QWidget *) const override { return nullptr; }
    };
    class Sessions final : public SessionPages {
    public:
        QWidget *chat(FamilyStore &, const Device &d) const override { return named("chat", d.id); }
        QWidget *camera(FamilyStore &, const Device &d) const override { return named("camera", d.id); }
        QWidget *remote(FamilyStore &, const Device &d) const override { return named("remote", d.id); }
        QWidget *files(FamilyStore &, const Device &d) const override { return named("files", d.id); }
        QWidget *call(FamilyStore &, const Device &d, bool) const override { return named("call", d.id); }
        QWidget *remoteHistory(FamilyStore &, const Device &d) const override { return named("remoteHistory", d.id); }
    };
    class Help final : public HelpPages {
    public:
        QWidget *page() const override { return named("help"); }
        void showOnce(QWidget *context) const override
        {
            if (onShowOnce)
                onShowOnce(context);
        }
        std::function<void(QWidget *)> onShowOnce;
    };

    // Every stand-in; the dashboard is the caller's.
    HomePages all() const
    {
        HomePages pages;
        pages.reports = &reports;
        pages.rules = &rules;
        pages.members = &members;
        pages.groups = &groups;
        pages.sessions = &sessions;
        pages.help = &help;
        return pages;
    }

    QStringList addOrReplaceFor;
    Reports reports;
    Rules rules;
    Members members { addOrReplaceFor };
    Groups groups;
    Sessions sessions;
    Help help;
};

// A home screen inside a navigator; the store on the stand-in service.
struct HomeRig {
    // The home screen opens a dashboard without pages of its own and, with
    // `standIns`, their pages.
    explicit HomeRig(int width = 1100, int height = 760, const StandInPages *standIns = nullptr)
        : pages(standIns ? standIns->all() : HomePages {})
    {
        pages.dashboard = dashboard.get();
        setAnimationsEnabled(false);
        // The update check at start reads the stand-in's manifest, never the network's.
        AppUpdates::instance().setManifestUrl(
            QUrl(h.service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath)));
        nav.resize(width, height);
    }

    explicit HomeRig(const StandInPages &standIns, int width = 1100, int height = 760)
        : HomeRig(width, height, &standIns)
    {
    }

    void serve(const QByteArray &document)
    {
        h.serveBody(document);
        h.load();
    }
    void demo() { h.loadDemo(); }
    HomeScreen *open()
    {
        home = new HomeScreen(*h.store, pages);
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

    const std::unique_ptr<DashboardPages> dashboard = makeDashboardPages({});
    HomePages pages;
    OpsHarness h;
    Navigator nav;
    QPointer<HomeScreen> home;
};

} // namespace hvt::testing
