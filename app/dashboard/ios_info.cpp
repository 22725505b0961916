#include "dashboard/ios_info.h"

#include "kit/collapsible_card.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/feature_texts.h"

#include "build_config.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Only Vietnamese and English: every other language reads the English texts.
const FeatureTable &iosTexts()
{
    static const FeatureTable table = [] {
        const QString video = QString::fromUtf8(config::youtubeHost);
        const QString social = QStringLiteral("facebook.com");
        QHash<QString, QString> en = {
            { QStringLiteral("title"), QStringLiteral("On iPhone/iPad: what Apple allows") },
            { QStringLiteral("sub"), QStringLiteral("Tap to see what to do on your child's device") },
            { QStringLiteral("setup"), QStringLiteral("Do this once on the child's device") },
            { QStringLiteral("setup1"),
                QStringLiteral("Open Halvren Tavilo on the child's device and tap \"Allow\". If the iPhone asks for an "
                               "Apple Account, enter the PARENT's Apple Account and password (the Family Sharing "
                               "organizer), not the child's.") },
            { QStringLiteral("setup2"),
                QStringLiteral(
                    "If the iPhone says it is not a child account, choose \"Use this iPhone\" (Face ID / device "
                    "passcode), then do the 5 Screen Time passcode steps (see \"How to fix\" on the red card).") },
            { QStringLiteral("setup3"),
                QStringLiteral(
                    "In the app on the child's device, tap \"For parents: choose apps\" and pick the apps to count, "
                    "games and blocked apps. Apple only allows choosing apps on the child's device.") },
            { QStringLiteral("setup4"),
                QStringLiteral("Location: Settings › Halvren Tavilo › Location › choose \"Always\" and turn on "
                               "\"Precise Location\".") },
            { QStringLiteral("setup5"),
                QStringLiteral("Don't swipe the app away on the child's device. If it is closed, your changes arrive "
                               "when the child opens it again.") },
            { QStringLiteral("works"), QStringLiteral("Works") },
            { QStringLiteral("works1"),
                QStringLiteral(
                    "Lock now, bedtimes, daily limit, extra time (for the apps you chose on the child's device).") },
            { QStringLiteral("works2"),
                QStringLiteral("Web filter in Safari: blocks adult sites and sites on your block list.") },
            { QStringLiteral("works3"), QStringLiteral("Prevent app deletion, location on a map.") },
            { QStringLiteral("no"), QStringLiteral("Apple doesn't allow any app to") },
            { QStringLiteral("no1"),
                QStringLiteral("Show app or web history remotely. See it in Settings › Screen Time on the child's "
                               "device, or on your iPhone if the child is in your Family Sharing group.") },
            { QStringLiteral("no2"), QStringLiteral("Remote control, screen viewing, screenshots or camera.") },
            { QStringLiteral("no3"),
                QStringLiteral("Block apps from a list in the parent app: choose them on the child's device.") },
            { QStringLiteral("no4"),
                QStringLiteral("Guarantee instant delivery: usually seconds, but if the child turns off the app's "
                               "notifications or is offline, changes wait until the app is opened.") },
            { QStringLiteral("pathNote"),
                QStringLiteral(
                    "iPhone/iPad: Apple only lets apps block whole websites (by domain), not part of a site or part of "
                    "an app. So Block YouTube Shorts, Block Facebook videos, Block Zalo videos and games, YouTube "
                    "channels and strict YouTube have no effect on iPhone/iPad. To block them: add ")
                    + video + QStringLiteral(" / ") + social
                    + QStringLiteral(" to the block list and choose the app on the child's device.") },
            { QStringLiteral("siteAppsNote"),
                QStringLiteral("iPhone/iPad: Apple only blocks sites in the browser, not apps (e.g. the YouTube app). "
                               "To block the app too: on the child's device open Halvren Tavilo › Parent area › \"Apps "
                               "of blocked websites\" and choose the app for each site once.") },
            { QStringLiteral("siteAppsOld"),
                QStringLiteral("iPhone/iPad: Apple only blocks sites in the browser, not apps (e.g. the YouTube app). "
                               "Update Halvren Tavilo on the child's device to choose the app of each site.") },
            { QStringLiteral("siteTimeNote"),
                QStringLiteral("iPhone/iPad: time windows for each site apply to Safari right away. Daily minutes are "
                               "only counted once the site (and its app) is chosen on the child's device in Halvren "
                               "Tavilo › Parent area › \"Apps of blocked websites\": Apple doesn't let apps count time "
                               "for a site typed in remotely.") },
            { QStringLiteral("w.limitApps"),
                QStringLiteral("no apps chosen for the time limit (choose on the child's device)") },
            { QStringLiteral("w.siteApp"),
                QStringLiteral("{site} is blocked but its app still opens: on the child's device go to Parent area › "
                               "\"Apps of blocked websites\" and choose the app once") },
        };
        QHash<QString, QString> vi = {
            { QStringLiteral("title"), QStringLiteral("Trên iPhone/iPad: Apple cho làm gì") },
            { QStringLiteral("sub"), QStringLiteral("Chạm để xem việc cần làm trên máy con") },
            { QStringLiteral("setup"), QStringLiteral("Bố mẹ làm trên máy con (một lần)") },
            { QStringLiteral("setup1"),
                QStringLiteral(
                    "Mở Halvren Tavilo trên máy con, bấm \"Cho phép\". Nếu iPhone hỏi Apple ID: nhập Apple ID và mật "
                    "khẩu của BỐ MẸ (người tạo nhóm Chia sẻ trong gia đình), không phải của con.") },
            { QStringLiteral("setup2"),
                QStringLiteral(
                    "Nếu iPhone báo máy không phải tài khoản trẻ em: chọn \"Dùng iPhone này\" (xác nhận bằng Face ID / "
                    "mật mã máy), rồi làm 5 bước đặt mật mã Thời gian sử dụng (xem \"Cách sửa\" ở thẻ đỏ).") },
            { QStringLiteral("setup3"),
                QStringLiteral("Trong app trên máy con, bấm \"Dành cho bố mẹ: chọn ứng dụng\" và chọn app để đếm giờ, "
                               "app game, app bị chặn. Apple chỉ cho chọn app ngay trên máy con.") },
            { QStringLiteral("setup4"),
                QStringLiteral(
                    "Vị trí: Cài đặt › Halvren Tavilo › Vị trí › chọn \"Luôn luôn\" và bật \"Vị trí chính xác\".") },
            { QStringLiteral("setup5"),
                QStringLiteral(
                    "Không vuốt tắt hẳn app trên máy con. Nếu bị tắt, lệnh của bố mẹ tới khi con mở lại app.") },
            { QStringLiteral("works"), QStringLiteral("Làm được") },
            { QStringLiteral("works1"),
                QStringLiteral("Khoá ngay, lịch nghỉ, giới hạn giờ, cho thêm giờ (áp dụng cho các app bố mẹ đã chọn "
                               "trên máy con).") },
            { QStringLiteral("works2"),
                QStringLiteral("Lọc web trong Safari: chặn web người lớn và trang trong danh sách chặn.") },
            { QStringLiteral("works3"), QStringLiteral("Chặn xoá app, vị trí trên bản đồ.") },
            { QStringLiteral("no"), QStringLiteral("Apple không cho app nào làm") },
            { QStringLiteral("no1"),
                QStringLiteral(
                    "Xem nhật ký ứng dụng và lịch sử web từ xa. Bố mẹ xem trong Cài đặt › Thời gian sử dụng trên máy "
                    "con, hoặc trên iPhone của bố mẹ nếu con ở trong nhóm Chia sẻ trong gia đình.") },
            { QStringLiteral("no2"), QStringLiteral("Điều khiển, xem màn hình, chụp màn hình, camera từ xa.") },
            { QStringLiteral("no3"),
                QStringLiteral("Chặn app theo danh sách từ app Phụ huynh: phải chọn trên máy con.") },
            { QStringLiteral("no4"),
                QStringLiteral("Bảo đảm lệnh luôn tới tức thì: thường chỉ vài giây, nhưng nếu con tắt thông báo của "
                               "app hoặc máy mất mạng thì lệnh chờ tới khi con mở app.") },
            { QStringLiteral("pathNote"),
                QStringLiteral(
                    "iPhone/iPad: Apple chỉ cho app chặn cả trang web (theo tên miền), không chặn được một phần trang "
                    "hay phần bên trong app. Vì vậy Chặn YouTube Shorts, Chặn video Facebook, Chặn video và game trong "
                    "Zalo, Kênh YouTube và YouTube nghiêm ngặt không có tác dụng trên iPhone/iPad. Muốn chặn: thêm ")
                    + video + QStringLiteral(" / ") + social
                    + QStringLiteral(" vào Danh sách chặn rồi chọn app đi kèm trên máy con.") },
            { QStringLiteral("siteAppsNote"),
                QStringLiteral("iPhone/iPad: Apple chỉ chặn trang trong trình duyệt, không chặn app (VD: app YouTube). "
                               "Muốn chặn cả app: trên máy con mở Halvren Tavilo › Khu vực bố mẹ › \"App đi kèm trang "
                               "bị chặn\", chọn app cho từng trang một lần.") },
            { QStringLiteral("siteAppsOld"),
                QStringLiteral("iPhone/iPad: Apple chỉ chặn trang trong trình duyệt, không chặn app (VD: app YouTube). "
                               "Cập nhật Halvren Tavilo trên máy con lên bản mới để chọn app đi kèm từng trang.") },
            { QStringLiteral("siteTimeNote"),
                QStringLiteral(
                    "iPhone/iPad: khung giờ của từng trang áp dụng cho Safari ngay. Số phút mỗi ngày chỉ đếm được khi "
                    "trên máy con đã chọn trang (và app đi kèm) trong Halvren Tavilo › Khu vực bố mẹ › \"App đi kèm "
                    "trang bị chặn\": Apple không cho app đếm giờ theo tên trang gõ từ xa.") },
            { QStringLiteral("w.limitApps"), QStringLiteral("chưa chọn app để đếm giờ (chọn trên máy con)") },
            { QStringLiteral("w.siteApp"),
                QStringLiteral("đã chặn {site} nhưng app (và có khi cả Safari) vẫn mở được: trên máy con vào Khu vực "
                               "bố mẹ › \"App đi kèm trang bị chặn\", chọn app và trang một lần") },
        };
        return FeatureTable { { QStringLiteral("en"), en }, { QStringLiteral("vi"), vi } };
    }();
    return table;
}

Label *lineText(const QString &text)
{
    auto *label = new Label(text, TextStyle { 13.5 }, role::onSurface);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString ik(const QString &key)
{
    return featureTextPlain(iosTexts(), key);
}

QStringList iosTextKeys()
{
    QStringList keys = iosTexts().value(QStringLiteral("en")).keys();
    keys.sort();
    return keys;
}

std::optional<QString> iosWarningText(const QString &code)
{
    static const QString sitePrefix = QStringLiteral("siteApp:");
    if (code == QLatin1String("limitAppsNotChosen"))
        return ik(QStringLiteral("w.limitApps"));
    if (code.startsWith(sitePrefix))
        return ik(QStringLiteral("w.siteApp")).replace(QStringLiteral("{site}"), code.mid(sitePrefix.size()));
    return std::nullopt;
}

IosLimitsCard::IosLimitsCard(QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    m_card = new CollapsibleCard(Icon::iphone, QString(), QString());
    outer->addWidget(m_card);
    QVBoxLayout *body = m_card->body();
    body->setContentsMargins(16, 0, 16, 14);
    body->setSpacing(0);

    auto heading = [&](const QString &key) {
        body->addSpacing(10);
        auto *label = new Label(QString(), t.bodyMedium.withWeight(700), role::onSurface);
        label->setWordWrap(true);
        body->addWidget(label);
        body->addSpacing(4);
        m_texts.emplace_back(label, key);
    };
    // One line: the number or icon at the top of the text, 3 above and below.
    auto line = [&](QWidget *lead, const QString &key, int leadWidth, int leadTop) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(0);
        auto *leadBox = new QWidget;
        leadBox->setFixedWidth(leadWidth);
        auto *leadLayout = new QVBoxLayout(leadBox);
        leadLayout->setContentsMargins(0, leadTop, 0, 0);
        leadLayout->addWidget(lead, 0, Qt::AlignTop | Qt::AlignLeading);
        leadLayout->addStretch(1);
        row->addWidget(leadBox);
        Label *text = lineText(QString());
        row->addWidget(text, 1);
        body->addLayout(row);
        m_texts.emplace_back(text, key);
    };

    heading(QStringLiteral("setup"));
    for (int i = 1; i <= 5; ++i) {
        auto *number = new Label(QStringLiteral("%1.").arg(i), TextStyle { 13.5, 700 }, role::primary);
        line(number, QStringLiteral("setup%1").arg(i), 22, 0);
    }
    heading(QStringLiteral("works"));
    for (int i = 1; i <= 3; ++i)
        line(
            new IconView(Icon::checkCircle, 16, QColor::fromRgba(Hvt::green)), QStringLiteral("works%1").arg(i), 22, 1);
    heading(QStringLiteral("no"));
    for (int i = 1; i <= 4; ++i)
        line(new IconView(Icon::block, 16, QColor::fromRgba(Hvt::red)), QStringLiteral("no%1").arg(i), 22, 1);
    retranslate();
}

void IosLimitsCard::retranslate()
{
    m_card->titleLabel()->setText(ik(QStringLiteral("title")));
    m_card->subtitleLabel()->setText(ik(QStringLiteral("sub")));
    m_card->subtitleLabel()->setVisible(true);
    m_card->header()->setAccessibleName(ik(QStringLiteral("title")));
    for (const auto &[label, key] : m_texts)
        label->setText(ik(key));
}

void IosLimitsCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace hvt
