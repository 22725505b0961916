// The family store's dispatch of live messages, one message per line of the
// input ("@<family> " in front for a shared family's socket). A message is
// applied or dropped with a type or format error, and a dropped message leaves
// the devices as they were; a "status" without a status object changes no
// device, a "device" whose record leaves out a known device's status or rules
// keeps them; ids stay unique and removed devices stay removed.
//
// "members", "scope" and "invitation" only start a reload over the network,
// whose reading is the records harness's; they are left out here.

#include "fuzz_support.h"

#include "net/api.h"
#include "net/family_store.h"

#include <QCoreApplication>

using namespace hvt;

namespace {

QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

Api &api()
{
    // Nothing here may reach a network: the store is never loaded and the
    // messages that would load it are left out.
    static Api api(
        QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return noToken(); },
        [](const QUrl &) -> LiveSocketPtr {
            HVT_FUZZ_CHECK(!"the store opened a socket");
            return nullptr;
        });
    return api;
}

bool reloads(const Json &message)
{
    const Json *t = json::member(message, "t");
    if (!t || !t->is_string())
        return false;
    const auto &type = t->get_ref<const std::string &>();
    return type == "members" || type == "scope" || type == "invitation";
}

// What a "device" message for a known device must leave as it was: the
// status and the rules its record leaves out.
struct Kept {
    QString id;
    std::optional<DeviceStatus> status;
    std::optional<Policy> policy;
};

std::optional<Kept> keptParts(const Json &message, const FamilyStore &store)
{
    const Json *t = json::member(message, "t");
    const Json *record = json::member(message, "device");
    if (!t || *t != "device" || !record || !record->is_object())
        return std::nullopt;
    const Json *id = json::member(*record, "id");
    if (!id || !id->is_string())
        return std::nullopt;
    const Device *known = store.device(json::toQString(id->get_ref<const std::string &>()));
    if (!known)
        return std::nullopt;
    Kept kept { known->id, std::nullopt, std::nullopt };
    if (!Device::carries(*record, "status"))
        kept.status = known->status;
    if (!Device::carries(*record, "policy"))
        kept.policy = known->policy;
    return kept;
}

// A "status" for a known device whose status is not an object.
bool statusWithoutObject(const Json &message, const FamilyStore &store)
{
    const Json *t = json::member(message, "t");
    const Json *id = json::member(message, "deviceId");
    const Json *status = json::member(message, "status");
    if (!t || *t != "status" || !id || !id->is_string() || (status && status->is_object()))
        return false;
    const QString deviceId = json::toQString(id->get_ref<const std::string &>());
    return std::any_of(
        store.devices().cbegin(), store.devices().cend(), [&](const Device &d) { return d.id == deviceId; });
}

void checkDevices(const FamilyStore &store)
{
    QSet<QString> ids;
    for (const Device &d : store.devices()) {
        HVT_FUZZ_CHECK(!ids.contains(d.id));
        HVT_FUZZ_CHECK(!store.removedIds().count(d.id));
        ids.insert(d.id);
    }
    for (auto it = store.unreadChats().cbegin(); it != store.unreadChats().cend(); ++it)
        HVT_FUZZ_CHECK(it.value() > 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FakeClock clock;
    FamilyStore store(api(), clock);
    QObject context;
    int events = 0;
    const auto count = [&events](const auto &) { ++events; };
    const auto remote = store.remoteEvents().listen(&context, count);
    const auto groups = store.groupEvents().listen(&context, count);
    const auto dial = store.dialEvents().listen(&context, count);
    const auto shots = store.shotEvents().listen(&context, count);
    const auto chats = store.chatEvents().listen(&context, count);

    for (QString line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        std::optional<QString> family;
        if (line.startsWith(QLatin1Char('@'))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            family = line.mid(1, space < 0 ? -1 : space - 1);
            line = space < 0 ? QString() : line.mid(space + 1);
        }
        std::optional<Json> message;
        try {
            message = json::parse(line.toUtf8());
        } catch (const FormatError &) {
        }
        if (message && reloads(*message))
            continue;
        const QList<Device> before = store.devices();
        const bool untouched = message && statusWithoutObject(*message, store);
        const std::optional<Kept> kept = message ? keptParts(*message, store) : std::nullopt;
        if (!fuzz::readsOrRefuses([&] { store.onLive(line, family); }))
            HVT_FUZZ_CHECK(store.devices() == before);
        if (untouched)
            HVT_FUZZ_CHECK(store.devices() == before);
        if (const Device *after = kept ? store.device(kept->id) : nullptr) {
            HVT_FUZZ_CHECK(!kept->status || after->status == *kept->status);
            HVT_FUZZ_CHECK(!kept->policy || after->policy == *kept->policy);
        }
        checkDevices(store);
    }
    QCoreApplication::processEvents(); // the event streams deliver on a later turn
    return 0;
}
