#include "rules/ios_texts.h"

#include "l10n/feature_texts.h"

namespace hvt {

namespace {

QString lines(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *p : parts)
        out.append(QString::fromUtf8(p));
    return out.join(u'\n');
}

QHash<QString, QString> english()
{
    return {
        { QStringLiteral("groups"), QStringLiteral("App groups") },
        { QStringLiteral("helpTitle"), QStringLiteral("How to create app and website groups (on the child's iPhone)") },
        { QStringLiteral("help"),
            lines({ "1. On the child's iPhone: open Halvren Tavilo › Parent area (enter the password) › App groups › "
                    "Add group, name it (e.g. Games, Social, Web).",
                "2. Tap \"Choose apps\". Tap a category name (Social, Games...) to see its apps and tick them. Ticking "
                "a whole category picks every app in it, including apps installed later.",
                "3. Websites: scroll to the end of each category to see site names (e.g. youtube.com, tiktok.com). "
                "Only sites Safari on the child's device HAS OPENED are listed; for a new site, open it once in "
                "Safari and pick again.",
                "4. Tap ✓ then Save. The group shows here within seconds: lock / unlock, set minutes and allowed "
                "times.",
                "", "Apple limits:",
                "• Website groups only count and block sites opened in Safari. Chrome and other browsers can't be "
                "controlled per site: to block them, put those browsers in a group and lock it.",
                "• Apple doesn't allow sending app / site names to the Parent app: here you only see group names and "
                "each group's total time (approximate, 15-minute steps). See each app and site on the child's "
                "iPhone: Parent area › Screen time.",
                "• To let your child call / message you when the whole device is locked: Parent area › Always "
                "allowed › pick Halvren Tavilo." }) },
        { QStringLiteral("noGroups"),
            QStringLiteral("No groups yet. On the child's device: open Halvren Tavilo › \"Parent area\" (enter the "
                           "password) › App groups › Add group, pick apps and name it. Apple only allows picking apps "
                           "on the child's device; here you see group names and lock / unlock remotely.") },
        { QStringLiteral("locked"), QStringLiteral("Locked") },
        { QStringLiteral("open"), QStringLiteral("Open") },
        { QStringLiteral("limit"), QStringLiteral("Daily limit") },
        { QStringLiteral("noLimit"), QStringLiteral("No limit") },
        { QStringLiteral("min"), QStringLiteral("min") },
        { QStringLiteral("other"), QStringLiteral("More blocking") },
        { QStringLiteral("allowOnly"), QStringLiteral("Lock all apps except always-allowed apps") },
        { QStringLiteral("allowOnlySub"),
            QStringLiteral("Always-allowed apps (e.g. Phone, Messages, Halvren Tavilo) are picked on the child's "
                           "device, in the Parent area.") },
        { QStringLiteral("denyInstall"), QStringLiteral("Block installing apps") },
        { QStringLiteral("denyInstallSub"),
            QStringLiteral("Hides the App Store on the child's device. Turn off when you want to install a new app.") },
        { QStringLiteral("noPrivate"), QStringLiteral("Block private browsing") },
        { QStringLiteral("noPrivateSub"),
            QStringLiteral("Turns off Safari Private Browsing (Apple also turns on its adult-website filter). Chrome "
                           "Incognito can't be blocked separately: lock Chrome with a group.") },
        { QStringLiteral("note"),
            QStringLiteral("Changes usually reach the iPhone within seconds (with a quiet notification on the child "
                           "device). If the child turned off Halvren Tavilo notifications or is offline, they arrive "
                           "when the app is opened or iOS lets it run.") },
        { QStringLiteral("groupCount"), QStringLiteral("{n} app groups") },
        { QStringLiteral("groupLocked"), QStringLiteral("{n} locked") },
        { QStringLiteral("groupNone"), QStringLiteral("No app groups yet") },
        { QStringLiteral("save"), QStringLiteral("Save") },
        { QStringLiteral("call"), QStringLiteral("Call") },
        { QStringLiteral("callTitle"), QStringLiteral("Call your child") },
        { QStringLiteral("video"), QStringLiteral("Video call (FaceTime)") },
        { QStringLiteral("audio"), QStringLiteral("Audio call (FaceTime)") },
        { QStringLiteral("phone"), QStringLiteral("Phone call") },
        { QStringLiteral("contact"), QStringLiteral("Phone number or Apple Account of the child's device") },
        { QStringLiteral("contactHint"), QStringLiteral("e.g. +84912345678") },
        { QStringLiteral("contactEdit"), QStringLiteral("Change number / Apple Account") },
        { QStringLiteral("callFail"),
            QStringLiteral("This device can't start the call. FaceTime is only on iPhone, iPad and Mac.") },
        { QStringLiteral("callNote"), QStringLiteral("Your child answers like a normal call and sees who is calling.") },
        { QStringLiteral("otherCall"), QStringLiteral("Other ways to call") },
        { QStringLiteral("otherSub"),
            QStringLiteral("FaceTime or a phone call (needs the child device's number / Apple Account)") },
        { QStringLiteral("usageTitle"), QStringLiteral("Today on the iPhone") },
        { QStringLiteral("usageTotal"), QStringLiteral("Counted apps") },
        { QStringLiteral("usageNone"),
            QStringLiteral("No data today yet. On the child's device, choose apps under \"Counted apps\" or create "
                           "groups in the Parent area.") },
        { QStringLiteral("usageNote"),
            QStringLiteral("Approximate (15-minute steps), updated when the iPhone syncs. Apple shows each app / "
                           "website name only on the child's device (Parent area).") },
        { QStringLiteral("about"), QStringLiteral("about") },
        { QStringLiteral("histNote"),
            QStringLiteral("iPhone/iPad: Apple only allows sending approximate minutes (15-minute steps) for counted "
                           "apps and each app group. Each app and website name can only be viewed on the child's "
                           "device: open Halvren Tavilo › Parent area › Screen time.") },
        { QStringLiteral("histNoneApps"),
            QStringLiteral("No data for this day yet. On the child's device, choose apps under \"Counted apps\" or "
                           "create groups in the Parent area (needs the iPhone child app 1.0.25 or later).") },
        { QStringLiteral("histGroupsOnly"),
            QStringLiteral("The iPhone counts time by app group ({groups}). Minutes appear once the apps in a group "
                           "reach a 15-minute step and the iPhone sends them. The iPhone only sends when the child "
                           "app is woken: open Halvren Tavilo on the iPhone once, or change any rule. To count every "
                           "app: Parent area › \"Apps that count toward time\" › select all categories.") },
        { QStringLiteral("histNoCount"),
            QStringLiteral("The iPhone has no \"Apps that count toward time\" chosen, so no time can be counted. On "
                           "the child's iPhone: open Halvren Tavilo › Parent area (parent password) › \"Apps that "
                           "count toward time\" › select all categories › Done. Minutes appear after about 15 minutes "
                           "of use.") },
        { QStringLiteral("histUnder15"),
            QStringLiteral("No data for this day yet: the iPhone only reports once the counted apps (or an app group) "
                           "reach a 15-minute step.") },
    };
}

QHash<QString, QString> vietnamese()
{
    return {
        { QStringLiteral("groups"), QStringLiteral("Nhóm ứng dụng") },
        { QStringLiteral("helpTitle"), QStringLiteral("Cách tạo nhóm app và nhóm trang web (làm trên iPhone của con)") },
        { QStringLiteral("help"),
            lines({ "1. Trên iPhone của con: mở Halvren Tavilo › Khu vực bố mẹ (nhập mật khẩu) › Nhóm ứng dụng › "
                    "Thêm nhóm, đặt tên (VD: Game, Mạng xã hội, Web).",
                "2. Bấm \"Chọn ứng dụng\". Bấm vào tên danh mục (Xã hội, Trò chơi...) để mở ra từng app rồi tích. "
                "Tích cả danh mục là chọn mọi app trong đó, kể cả app cài sau.",
                "3. Trang web: kéo xuống cuối từng danh mục sẽ thấy tên trang (VD: youtube.com, tiktok.com). Chỉ có "
                "trang Safari trên máy con ĐÃ TỪNG MỞ; trang mới thì mở bằng Safari một lần rồi chọn lại.",
                "4. Bấm ✓ rồi Lưu. Nhóm hiện ở đây sau vài giây: bố mẹ khoá / mở, đặt phút và khung giờ được dùng.",
                "", "Lưu ý của Apple:",
                "• Nhóm trang web chỉ tính giờ và khoá được trang mở trong Safari. Chrome, Cốc Cốc... không tính theo "
                "trang được: muốn chặn thì cho các trình duyệt đó vào một nhóm rồi khoá nhóm.",
                "• Apple không cho gửi tên từng app / trang web về app Phụ huynh: ở đây chỉ thấy tên nhóm và tổng "
                "thời gian của nhóm (gần đúng, mốc 15 phút). Xem từng app, từng trang trên iPhone của con: Khu vực "
                "bố mẹ › Thời gian sử dụng.",
                "• Muốn con vẫn gọi / nhắn bố mẹ khi khoá cả máy: Khu vực bố mẹ › Luôn cho phép › chọn Halvren "
                "Tavilo." }) },
        { QStringLiteral("noGroups"),
            QStringLiteral("Chưa có nhóm. Trên máy con: mở Halvren Tavilo › \"Khu vực bố mẹ\" (nhập mật khẩu) › Nhóm "
                           "ứng dụng › Thêm nhóm, chọn app và đặt tên. Apple chỉ cho chọn app ngay trên máy con; ở "
                           "đây bố mẹ thấy tên nhóm và khoá / mở từ xa.") },
        { QStringLiteral("locked"), QStringLiteral("Đang khoá") },
        { QStringLiteral("open"), QStringLiteral("Đang mở") },
        { QStringLiteral("limit"), QStringLiteral("Giới hạn mỗi ngày") },
        { QStringLiteral("noLimit"), QStringLiteral("Không giới hạn") },
        { QStringLiteral("min"), QStringLiteral("phút") },
        { QStringLiteral("other"), QStringLiteral("Chặn thêm") },
        { QStringLiteral("allowOnly"), QStringLiteral("Khoá mọi app, trừ app luôn cho phép") },
        { QStringLiteral("allowOnlySub"),
            QStringLiteral("App luôn cho phép (ví dụ Điện thoại, Tin nhắn, Halvren Tavilo) chọn trên máy con, trong "
                           "Khu vực bố mẹ.") },
        { QStringLiteral("denyInstall"), QStringLiteral("Cấm cài thêm app") },
        { QStringLiteral("denyInstallSub"), QStringLiteral("Ẩn App Store trên máy con. Tắt khi bố mẹ muốn cài app mới.") },
        { QStringLiteral("noPrivate"), QStringLiteral("Chặn duyệt ẩn danh") },
        { QStringLiteral("noPrivateSub"),
            QStringLiteral("Tắt Duyệt web riêng tư của Safari (Apple bật kèm bộ lọc web người lớn). Chrome ẩn danh: "
                           "Apple không cho chặn riêng, nên khoá Chrome bằng một nhóm.") },
        { QStringLiteral("note"),
            QStringLiteral("Lệnh thường tới iPhone trong vài giây (kèm một thông báo lặng lẽ trên máy con). Nếu máy "
                           "con tắt thông báo của Halvren Tavilo hoặc mất mạng, lệnh tới khi con mở app hoặc khi iOS "
                           "cho app chạy.") },
        { QStringLiteral("groupCount"), QStringLiteral("{n} nhóm ứng dụng") },
        { QStringLiteral("groupLocked"), QStringLiteral("{n} đang khoá") },
        { QStringLiteral("groupNone"), QStringLiteral("Chưa có nhóm ứng dụng") },
        { QStringLiteral("save"), QStringLiteral("Lưu") },
        { QStringLiteral("call"), QStringLiteral("Gọi") },
        { QStringLiteral("callTitle"), QStringLiteral("Gọi cho con") },
        { QStringLiteral("video"), QStringLiteral("Gọi video (FaceTime)") },
        { QStringLiteral("audio"), QStringLiteral("Gọi thoại (FaceTime)") },
        { QStringLiteral("phone"), QStringLiteral("Gọi điện thường") },
        { QStringLiteral("contact"), QStringLiteral("Số điện thoại hoặc Apple ID của máy con") },
        { QStringLiteral("contactHint"), QStringLiteral("VD: 0912345678") },
        { QStringLiteral("contactEdit"), QStringLiteral("Đổi số / Apple ID") },
        { QStringLiteral("callFail"),
            QStringLiteral("Máy này không mở được cuộc gọi. FaceTime chỉ có trên iPhone, iPad, Mac.") },
        { QStringLiteral("callNote"), QStringLiteral("Con nghe máy như cuộc gọi bình thường, thấy rõ ai đang gọi.") },
        { QStringLiteral("otherCall"), QStringLiteral("Cách gọi khác") },
        { QStringLiteral("otherSub"), QStringLiteral("FaceTime hoặc gọi điện thường (cần số / Apple ID của máy con)") },
        { QStringLiteral("usageTitle"), QStringLiteral("Thời gian hôm nay trên iPhone") },
        { QStringLiteral("usageTotal"), QStringLiteral("App đếm giờ") },
        { QStringLiteral("usageNone"),
            QStringLiteral("Chưa có số liệu hôm nay. Trên máy con, chọn app ở \"App đếm giờ\" hoặc tạo nhóm trong Khu "
                           "vực bố mẹ.") },
        { QStringLiteral("usageNote"),
            QStringLiteral("Gần đúng (theo mốc 15 phút), cập nhật khi iPhone đồng bộ. Apple chỉ cho xem tên từng app "
                           "/ trang web trên máy con (Khu vực bố mẹ).") },
        { QStringLiteral("about"), QStringLiteral("khoảng") },
        { QStringLiteral("histNote"),
            QStringLiteral("iPhone/iPad: Apple chỉ cho gửi số phút gần đúng (mốc 15 phút) của các app đếm giờ và từng "
                           "nhóm app. Tên từng app và từng trang web chỉ xem được trên máy của con: mở Halvren Tavilo "
                           "› Khu vực bố mẹ › Thời gian sử dụng.") },
        { QStringLiteral("histNoneApps"),
            QStringLiteral("Chưa có số liệu ngày này. Trên máy con, chọn app ở \"App đếm giờ\" hoặc tạo nhóm trong "
                           "Khu vực bố mẹ (cần App Con iPhone 1.0.25 trở lên).") },
        { QStringLiteral("histGroupsOnly"),
            QStringLiteral("iPhone đang đếm giờ theo nhóm app ({groups}). Số phút hiện khi con dùng các app trong "
                           "nhóm đủ mốc 15 phút và iPhone gửi lên. iPhone chỉ gửi khi App Con được đánh thức: mở "
                           "Halvren Tavilo trên iPhone một lần, hoặc đổi một quy tắc bất kỳ. Muốn đếm mọi app: Khu "
                           "vực bố mẹ › \"Ứng dụng để đếm giờ\" › chọn hết các danh mục.") },
        { QStringLiteral("histNoCount"),
            QStringLiteral("iPhone chưa chọn \"Ứng dụng để đếm giờ\" nên chưa đếm được thời gian dùng. Trên iPhone "
                           "của con: mở Halvren Tavilo › Khu vực bố mẹ (nhập mật khẩu bố mẹ) › \"Ứng dụng để đếm "
                           "giờ\" › chọn hết các danh mục › Xong. Số phút hiện sau khi con dùng máy khoảng 15 phút.") },
        { QStringLiteral("histUnder15"),
            QStringLiteral("Chưa có số liệu ngày này: iPhone chỉ báo khi con dùng các app đếm giờ (hoặc một nhóm app) "
                           "đủ mốc 15 phút.") },
    };
}

const FeatureTable &table()
{
    static const FeatureTable t = { { QStringLiteral("en"), english() }, { QStringLiteral("vi"), vietnamese() } };
    return t;
}

} // namespace

QString iosText(const QString &key)
{
    return featureTextPlain(table(), key);
}

QStringList iosControlsTextKeys()
{
    return table().value(QStringLiteral("en")).keys();
}

} // namespace hvt
