// Reading the rules of devices whose record came without them. Until they
// come, such a device shows the default rules, a page of them waits and no
// change is built on them; the only source of a device's rules is the family
// document, so reading them is reading the family.

#include "net/family_store.h"

#include <array>

namespace hvt {

namespace {

// Devices paired together, or a "device" message for each of a family's
// tablets, are announced within moments of each other: one read serves them all.
constexpr qint64 rulesBurstMs = 250;

// After a read that did not bring them. Past the last, a page's Retry or the
// channel coming back reads again; a service that leaves them out is not asked
// over and over.
constexpr std::array<qint64, 3> rulesRetryMs { 1'000, 5'000, 30'000 };

} // namespace

bool FamilyStore::rulesArriving(const QString &deviceId) const
{
    return !policyRead(deviceId) && (m_familyReadsInFlight > 0 || m_rulesSoon || m_readingRules.contains(deviceId));
}

void FamilyStore::readRulesNow()
{
    if (m_disposed || m_unreadPolicies.empty())
        return;
    m_rulesRetries = 0;
    m_rulesRetry.reset();
    if (offline()) {
        retryNow();
        return;
    }
    if (m_familyReadsInFlight == 0)
        startRulesRead();
}

void FamilyStore::wantRules()
{
    if (m_disposed)
        return;
    // Reads that started before it may not know the device yet.
    m_rulesWanted = true;
    m_rulesWantedAfter = m_familyReads;
    m_rulesRetries = 0;
    m_rulesRetry.reset();
    if (m_rulesSoon)
        return;
    m_rulesSoon = m_clock.singleShot(rulesBurstMs, [this] {
        m_rulesSoon.reset();
        // Offline, the reconnect reads the family; a read that began after the
        // device came answers for it as well.
        if (!m_rulesWanted || offline() || (m_familyReadsInFlight > 0 && m_familyReads > m_rulesWantedAfter))
            return;
        startRulesRead();
    });
}

void FamilyStore::familyReadStarted()
{
    // Nothing is said: a page that waits learns of the read's end.
    ++m_familyReadsInFlight;
}

void FamilyStore::familyReadEnded(quint64 serial)
{
    if (m_rulesWanted && serial > m_rulesWantedAfter)
        m_rulesWanted = false;
    if (m_unreadPolicies.empty()) {
        m_rulesWanted = false;
        m_rulesRetries = 0;
        m_rulesSoon.reset();
        m_rulesRetry.reset();
        return;
    }
    // A read on its way, or one about to start, has the last word.
    if (m_familyReadsInFlight > 0 || m_rulesSoon)
        return;
    if (m_rulesWanted) {
        startRulesRead(); // this read began before the device came
        return;
    }
    retryRulesLater();
}

void FamilyStore::retryRulesLater()
{
    if (m_rulesRetry || m_rulesRetries >= int(rulesRetryMs.size()))
        return;
    m_rulesRetry = m_clock.singleShot(rulesRetryMs[size_t(m_rulesRetries++)], [this] {
        m_rulesRetry.reset();
        if (offline() || m_familyReadsInFlight > 0 || m_unreadPolicies.empty())
            return;
        startRulesRead();
    });
}

void FamilyStore::startRulesRead()
{
    startLoad(); // never fails; its end decides what follows
}

} // namespace hvt
