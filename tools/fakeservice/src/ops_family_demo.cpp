// The family business the run command shows: invitations both ways, an invite
// code into another family, and pairings that complete on their own.
#include "family.h"
#include "operations.h"

#include <QTimer>

namespace hvt::fake {

// Fills in the invitations and the join code, and holds the two steps that let such business end
// in a changed family: a shared family added, or a new device that appears by timer. Generated ids
// come from the area's common counter. Seeding appends to the lists, so it should run once; a
// second call would show each invitation twice.
void OperationsArea::seedInvitations()
{
    m_family.invitations().push_back(Json { { "id", "inv-to-demo" }, { "role", "view" },
        { "fromName", "Ông Tư" }, { "fromEmail", "ong.tu@example.test" }, { "familyId", "fam-ong-tu" },
        { "partial", true } });
    m_sentInvites.push_back(Json { { "id", "inv-sent-ba" }, { "role", "view" }, { "name", "Bà ngoại" },
        { "email", "ba.ngoai@example.test" } });
    m_joinCodes[QString::fromLatin1(demoJoinCode)] = QStringLiteral("demo-join");
}

void OperationsArea::joinFamilyOf(const Json &invitation)
{
    // Without a usable family id a new one is made from the counter, such as "fam-1001" for its
    // first number.
    const QString familyId = invitation.contains("familyId") && invitation["familyId"].is_string()
        ? json::toQString(invitation["familyId"].get_ref<const std::string &>())
        : QStringLiteral("fam-%1").arg(nextId());
    // Accepting into a family that is already shared changes nothing.
    for (const auto &f : m_family.shared())
        if (f.is_object() && f.contains("familyId") && f["familyId"] == json::str(familyId))
            return;
    const QString owner = invitation.contains("fromName") && invitation["fromName"].is_string()
        ? json::toQString(invitation["fromName"].get_ref<const std::string &>())
        : QStringLiteral("?");
    const bool viewOnly = invitation.contains("role") && invitation["role"] == "view";
    m_family.addSharedFamily(familyId, owner, viewOnly);
}

void OperationsArea::completePairing(const QString &childName, const Json &policy)
{
    if (pairingCompletesAfterMs < 0)
        return;
    QTimer::singleShot(pairingCompletesAfterMs, this, [this, childName, policy] {
        DemoDevice d;
        d.id = QStringLiteral("dev-new-%1").arg(nextId());
        d.name = QStringLiteral("Galaxy Tab A9");
        d.childName = childName;
        d.platform = DevicePlatform::android;
        // The pairing request was answered long before this runs, so an unreadable policy can't be
        // refused any more and the device starts with a default one.
        try {
            d.policy = Policy::fromJson(policy);
        } catch (const std::exception &) {
            d.policy = Policy();
        }
        d.familyId = QString::fromLatin1(FamilyArea::demoFamilyId);
        d.status.lastSeen = Instant(now());
        d.status.connected = true;
        m_family.devices().append(d);
        // Announced before it has reported: no status, and not its rules
        // either (the family document has them).
        Json entry = m_family.deviceEntry(d);
        entry.erase("status");
        entry.erase("policy");
        m_family.pushLive(Json { { "t", "device" }, { "device", std::move(entry) } });
    });
}

} // namespace hvt::fake
