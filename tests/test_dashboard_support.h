#pragma once

// Shared by the dashboard's tests: devices built in code, the family document
// the stand-in serves for them (role, permissions, shared families, requests),
// and a window with a navigator for the widgets.

#include "test_family_store_support.h"
#include "test_language.h"

#include "dashboard/dashboard_model.h"
#include "i18n.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"
#include "location/location_pages.h"
#include "members/member_pages.h"
#include "pages/session_pages.h"
#include "rules/rule_pages.h"
#include "tv/tv_pages.h"
#include "usage_day.h"

#include <QPushButton>
#include <QTest>

namespace hvt::testing {

inline Instant localAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    return Instant(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime));
}

inline Device makeDevice(const QString &id, DevicePlatform platform, const QString &child = QStringLiteral("An"))
{
    Device d;
    d.id = id;
    d.name = id + QStringLiteral(" device");
    d.childName = child;
    d.platform = platform;
    d.familyId = QStringLiteral("fam-own");
    return d;
}

inline Json deviceJson(const Device &d)
{
    Json j = { { "id", json::str(d.id) }, { "name", json::str(d.name) }, { "childName", json::str(d.childName) },
        { "platform", wireName(d.platform) }, { "policy", d.policy.toJson() }, { "status", d.status.toJson() } };
    if (d.familyId)
        j["familyId"] = json::str(*d.familyId);
    if (d.viewOnly)
        j["access"] = "view";
    if (d.sharedBy)
        j["sharedBy"] = json::str(*d.sharedBy);
    return j;
}

struct SharedEntry {
    QString familyId;
    bool viewOnly = false;
    std::optional<QStringList> perms;
};

struct FamilyDoc {
    QList<Device> devices;
    QString role = QStringLiteral("owner");
    std::optional<QStringList> perms; // none: every permission
    QList<SharedEntry> shared;
    QList<Json> requests;

    QByteArray body() const
    {
        Json list = Json::array();
        for (const Device &d : devices)
            list.push_back(deviceJson(d));
        Json sharedList = Json::array();
        for (const SharedEntry &s : shared) {
            Json entry = { { "familyId", json::str(s.familyId) }, { "role", s.viewOnly ? "view" : "full" },
                { "ownerName", "Lan" } };
            entry["perms"] = s.perms ? Json(json::strings(*s.perms)) : Json(nullptr);
            sharedList.push_back(entry);
        }
        Json doc = { { "role", json::str(role) }, { "familyId", "fam-own" }, { "shared", sharedList },
            { "devices", list }, { "pendingRequests", Json::array() } };
        doc["perms"] = perms ? Json(json::strings(*perms)) : Json(nullptr);
        for (const Json &r : requests)
            doc["pendingRequests"].push_back(r);
        return json::dump(doc);
    }
};

// A store on the stand-in, loaded with a document built in the test. The
// stand-in accepts the policy of every device of the document (its own demo
// family does not hold them) unless the test refuses them.
struct DashHarness : Harness {
    void loadDoc(const FamilyDoc &doc)
    {
        m_doc = doc;
        answerAll();
        load();
        service->control().clearRequests();
    }
    // The policies the stand-in received for a device, oldest first.
    QList<Policy> saved(const QString &deviceId) const
    {
        QList<Policy> out;
        for (const auto &b : service->control().bodies("PUT", QStringLiteral("/v1/devices/%1/policy").arg(deviceId)))
            out.append(Policy::fromJson(json::parse(b)));
        return out;
    }
    // Makes every policy save of the device fail with a server error.
    void refuseSaves(const QString &deviceId)
    {
        m_refused.append(deviceId);
        answerAll();
    }
    std::optional<Device> current(const QString &id) const
    {
        for (const Device &d : store->devices())
            if (d.id == id)
                return d;
        return std::nullopt;
    }

private:
    static QString policyPath(const QString &id) { return QStringLiteral("/v1/devices/%1/policy").arg(id); }
    // The first answer that matches a request wins: refusals go first.
    void answerAll()
    {
        fake::Control &control = service->control();
        control.clearAnswers();
        for (const QString &id : std::as_const(m_refused))
            control.answer(policyPath(id), 500, QByteArrayLiteral("{\"error\":\"The server is down.\"}"), "PUT");
        for (const Device &d : std::as_const(m_doc.devices))
            control.answer(policyPath(d.id), 200, QByteArrayLiteral("{\"ok\":true}"), "PUT");
        control.answer(QStringLiteral("/v1/family"), 200, m_doc.body(), "GET");
    }

    FamilyDoc m_doc;
    QStringList m_refused;
};

// A window whose root page holds the widget under test.
struct DashWindow {
    explicit DashWindow(int width = 1000, int height = 800)
    {
        nav.resize(width, height);
        root = new QWidget;
        nav.setRootPage(root);
        nav.show();
    }
    QString snack() const
    {
        SnackBar *bar = currentSnackBar(root);
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }

    Navigator nav;
    QWidget *root;
};

// Rule pages that write down what they were asked for ("timeLimit:d1"): each
// screen is an empty widget, each flow ends at once.
class StandInRulePages final : public RulePages {
public:
    QWidget *timeLimit(FamilyStore &, const Device &d) const override { return made("timeLimit", d); }
    QWidget *webFilter(FamilyStore &, const Device &d) const override { return made("webFilter", d); }
    QWidget *appFilter(FamilyStore &, const Device &d) const override { return made("appFilter", d); }
    QWidget *iosControls(FamilyStore &, const Device &d) const override { return made("iosControls", d); }
    QWidget *schedules(FamilyStore &, const Device &d) const override { return made("schedules", d); }
    QWidget *pcPassword(FamilyStore &, const Device &d) const override { return made("pcPassword", d); }
    QWidget *iosUsageCard(FamilyStore &, const Device &d) const override { return made("iosUsageCard", d); }
    QCoro::Task<void> quickBlock(QWidget *, FamilyStore &, Device d) const override { return ran("quickBlock", d); }
    QCoro::Task<void> iosCall(QWidget *, FamilyStore &, Device d) const override { return ran("iosCall", d); }
    QCoro::Task<void> appCall(QWidget *, FamilyStore &, Device d) const override { return ran("appCall", d); }
    QWidget *requestsTab(FamilyStore &) const override
    {
        asked << QStringLiteral("requestsTab");
        return new QWidget;
    }

    mutable QStringList asked;

private:
    QWidget *made(const char *screen, const Device &d) const
    {
        asked << QString::fromLatin1(screen) + QLatin1Char(':') + d.id;
        return new QWidget;
    }
    QCoro::Task<void> ran(const char *flow, const Device &d) const
    {
        asked << QString::fromLatin1(flow) + QLatin1Char(':') + d.id;
        return done();
    }
    static QCoro::Task<void> done() { co_return; }
};

// Session pages that write down what they were asked for ("camera:d1",
// "video call:d1"); each page is an empty widget.
class StandInSessionPages final : public SessionPages {
public:
    QWidget *chat(FamilyStore &, const Device &d) const override { return made(QStringLiteral("chat:") + d.id); }
    QWidget *camera(FamilyStore &, const Device &d) const override { return made(QStringLiteral("camera:") + d.id); }
    QWidget *remote(FamilyStore &, const Device &d) const override { return made(QStringLiteral("remote:") + d.id); }
    QWidget *files(FamilyStore &, const Device &d) const override { return made(QStringLiteral("files:") + d.id); }
    QWidget *call(FamilyStore &, const Device &d, bool video) const override
    {
        return made((video ? QStringLiteral("video call:") : QStringLiteral("audio call:")) + d.id);
    }
    QWidget *remoteHistory(FamilyStore &, const Device &d) const override
    {
        return made(QStringLiteral("remoteHistory:") + d.id);
    }

    mutable QStringList asked;

private:
    QWidget *made(const QString &what) const
    {
        asked << what;
        return new QWidget;
    }
};

// A location card of an empty widget and a find-phone flow that ends at once.
class StandInLocationPages final : public LocationPages {
public:
    QWidget *card(FamilyStore &, const Device &) const override { return new QWidget; }
    QCoro::Task<void> findPhone(QWidget *, FamilyStore &, Device) const override { co_return; }
};

// A TV's overview named "tvPage"; the add and guide pages empty widgets.
class StandInTvPages final : public TvPages {
public:
    QWidget *overview(FamilyStore &, const Device &) const override
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tvPage"));
        return page;
    }
    QWidget *add(FamilyStore &, QString, Policy) const override { return new QWidget; }
    QWidget *guide(bool) const override { return new QWidget; }
};

// Family pages that write down the child each add-device page was asked for;
// every page is an empty widget, the add-or-replace flow ends at once.
class StandInMemberPages final : public MemberPages {
public:
    QWidget *addDevice(FamilyStore &, std::optional<QString> childName) const override
    {
        addDeviceFor.append(childName);
        return new QWidget;
    }
    QCoro::Task<void> addOrReplace(QWidget *, FamilyStore &, Device) const override { co_return; }
    QWidget *joinFamily(FamilyStore &) const override { return new QWidget; }
    QWidget *members(FamilyStore &) const override { return new QWidget; }
    QWidget *invitationBanner(FamilyStore &) const override { return new QWidget; }

    mutable QList<std::optional<QString>> addDeviceFor;
};

// The pointer over a list that holds still, or gone from it (offscreen windows
// get no real pointer).
inline void pointerOver(QWidget *widget, bool over)
{
    widget->setAttribute(Qt::WA_UnderMouse, over);
    if (!over) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace hvt::testing
