#include "net/perms.h"

#include "i18n.h"

#include <QHash>

namespace hvt {

namespace {

using Table = QHash<QString, QString>;

const Table &englishTable()
{
    static const Table table {
        { QStringLiteral("title"), QStringLiteral("Which features") },
        { QStringLiteral("all"), QStringLiteral("All features") },
        { QStringLiteral("allSub"), QStringLiteral("As now, including features added later") },
        { QStringLiteral("some"), QStringLiteral("Only selected features") },
        { QStringLiteral("someSub"), QStringLiteral("This person only sees the buttons of the features you choose") },
        { QStringLiteral("lock"), QStringLiteral("Lock / unlock, give more time") },
        { QStringLiteral("rules"), QStringLiteral("Change rules (screen time, web filter, apps, schedules...)") },
        { QStringLiteral("location"), QStringLiteral("Location, Locate now, Find phone") },
        { QStringLiteral("chat"), QStringLiteral("Messages") },
        { QStringLiteral("call"), QStringLiteral("Calls, camera, talk through speaker") },
        { QStringLiteral("remote"), QStringLiteral("Remote control, get files") },
        { QStringLiteral("shots"), QStringLiteral("Screenshots") },
        { QStringLiteral("power"), QStringLiteral("Shut down / restart") },
        { QStringLiteral("devices"), QStringLiteral("Add / remove devices, uninstall code, app update") },
        { QStringLiteral("none"), QStringLiteral("Choose at least one feature") },
        { QStringLiteral("only"), QStringLiteral("Only: {list}") },
        { QStringLiteral("note"),
            QStringLiteral("Only hides buttons in the parent app: this person needs the latest app.") },
        { QStringLiteral("denied"), QStringLiteral("The family owner hasn't given you access to this feature.") },
    };
    return table;
}

const Table &vietnameseTable()
{
    static const Table table {
        { QStringLiteral("title"), QStringLiteral("Được dùng chức năng nào") },
        { QStringLiteral("all"), QStringLiteral("Tất cả chức năng") },
        { QStringLiteral("allSub"), QStringLiteral("Như hiện nay, kể cả chức năng thêm sau") },
        { QStringLiteral("some"), QStringLiteral("Chỉ các chức năng được chọn") },
        { QStringLiteral("someSub"), QStringLiteral("Người này chỉ thấy nút của những chức năng bạn chọn") },
        { QStringLiteral("lock"), QStringLiteral("Khoá / mở máy, cho thêm giờ") },
        { QStringLiteral("rules"), QStringLiteral("Đổi quy tắc (giờ dùng, lọc web, app, lịch...)") },
        { QStringLiteral("location"), QStringLiteral("Vị trí, Tìm ngay, Tìm điện thoại") },
        { QStringLiteral("chat"), QStringLiteral("Nhắn tin") },
        { QStringLiteral("call"), QStringLiteral("Gọi, xem camera, nói qua loa") },
        { QStringLiteral("remote"), QStringLiteral("Điều khiển màn hình, lấy tệp") },
        { QStringLiteral("shots"), QStringLiteral("Ảnh chụp màn hình") },
        { QStringLiteral("power"), QStringLiteral("Tắt máy / khởi động lại") },
        { QStringLiteral("devices"), QStringLiteral("Thêm / gỡ máy, mã gỡ, cập nhật app") },
        { QStringLiteral("none"), QStringLiteral("Hãy chọn ít nhất một chức năng") },
        { QStringLiteral("only"), QStringLiteral("Chỉ: {list}") },
        { QStringLiteral("note"),
            QStringLiteral("Chỉ ẩn nút trong App Phụ huynh: người này cần cập nhật app bản mới.") },
        { QStringLiteral("denied"), QStringLiteral("Người tạo gia đình chưa cho bạn dùng chức năng này.") },
    };
    return table;
}

} // namespace

const QStringList &permKeys()
{
    static const QStringList keys { QStringLiteral("lock"), QStringLiteral("rules"), QStringLiteral("location"),
        QStringLiteral("chat"), QStringLiteral("call"), QStringLiteral("remote"), QStringLiteral("shots"),
        QStringLiteral("power"), QStringLiteral("devices") };
    return keys;
}

QString permText(const QString &key)
{
    const Table &table = coreLanguage() == QLatin1String("vi") ? vietnameseTable() : englishTable();
    return table.value(key, key);
}

QString permsTitle()
{
    return permText(QStringLiteral("title"));
}

QString permDenied()
{
    return permText(QStringLiteral("denied"));
}

QString permsSummary(const std::set<QString> &perms)
{
    QStringList labels;
    for (const QString &key : permKeys()) {
        if (!perms.contains(key))
            continue;
        const QString text = permText(key);
        const qsizetype cut = text.indexOf(QLatin1String(" ("));
        labels.append(cut < 0 ? text : text.left(cut));
    }
    return permText(QStringLiteral("only")).replace(QLatin1String("{list}"), labels.join(QLatin1String(", ")));
}

} // namespace hvt
