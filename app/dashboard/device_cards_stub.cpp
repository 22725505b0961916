// Placeholder bodies so the tree links while the cards are written; replaced by
// running_apps.cpp, missing_perms.cpp and child_update_card.cpp.
#include "dashboard/child_update_card.h"
#include "dashboard/missing_perms.h"
#include "dashboard/running_apps.h"
#include "updates/app_updates.h"

namespace hvt {

// Gives the key itself back, so a caller that shows a permission name shows its raw key.
QString permName(const QString &key)
{
    return key;
}
std::optional<QString> permWarningText(const QString &)
{
    // No key has a warning text here, so callers must cope with nullopt for every permission.
    return std::nullopt;
}

RunningApps::RunningApps(FamilyStore &store, const Device &device, bool online, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_online(online)
{
}
void RunningApps::setDevice(const Device &device, bool online)
{
    // Both values are replaced together, so the online flag belongs to the device stored beside
    // it.
    m_device = device;
    m_online = online;
}

MissingPerms::MissingPerms(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
{
}
void MissingPerms::setDevice(const Device &device)
{
    m_device = device;
}

// A null updates pointer falls back to the shared AppUpdates instance, so m_updates is set either
// way.
ChildUpdateCard::ChildUpdateCard(FamilyStore &store, const Device &device, AppUpdates *updates, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_updates(updates ? updates : &AppUpdates::instance())
{
}
void ChildUpdateCard::setDevice(const Device &device)
{
    m_device = device;
}

} // namespace hvt
