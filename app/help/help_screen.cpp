#include "help/help_screen.h"

#include "build_config.h"
#include "i18n.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "pages/feature_pages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

const QString seenKey = QStringLiteral("hvt.helpSeen");

bool vietnamese()
{
    return coreLanguage() == QLatin1String("vi");
}

const Icon stepIcons[] = { Icon::add, Icon::schedule, Icon::block, Icon::person, Icon::computer, Icon::chat,
    Icon::info, Icon::lock };

QList<HelpStep> englishSteps()
{
    const QString download = QString::fromUtf8(config::childDownloadUrl);
    const QString site = QStringLiteral("tiktok.com");
    return {
        { 0, QStringLiteral("Add your child’s device"),
            { QStringLiteral("⋮ menu › Add device. Pick an existing child (to add a tablet or phone) or \"Add a new child\"."),
                QStringLiteral("Tap \"Create link code\": the app shows an 8-digit code, valid for 15 minutes (a "
                               "countdown shows under the code). To replace your child's device: menu ⋮ › \"Add or "
                               "replace a device for …\"."),
                QStringLiteral("On the child’s device: install Halvren Tavilo (download at %1) and enter the code.")
                    .arg(download) } },
        { 1, QStringLiteral("Time limits and schedules"),
            { QStringLiteral("On the device page, Rules › Screen time: drag to set hours per day (up to 24 hours or No "
                             "limit), per weekday if needed."),
                QStringLiteral("Schedules: set sleep, study and meal times; the device locks during them."),
                QStringLiteral("Quick modes: Lock now, give extra time when asked, or pause management.") } },
        { 2, QStringLiteral("Web, games and apps"),
            { QStringLiteral("Web filter: turn it on, choose a level, or add sites to block (e.g. %1). Adding a site "
                             "turns the filter on.")
                    .arg(site),
                QStringLiteral("Games & apps: block an app or limit its minutes per day."),
                QStringLiteral("Tap an app under \"Most used today\" to block or limit it quickly.") } },
        { 3, QStringLiteral("Camera and talking"),
            { QStringLiteral("Tap Camera on the device page to watch live; tap Listen to hear the child’s microphone."),
                QStringLiteral("Tap Talk to speak through the child’s speaker (it unmutes if muted); use the slider to "
                               "set the volume."),
                QStringLiteral("Video and sound go directly between the devices and are never recorded. The child "
                               "always sees a banner.") } },
        { 4, QStringLiteral("Control your child’s computer"),
            { QStringLiteral("Tap Control to see and control the child’s computer screen."),
                QStringLiteral("Send and receive files, and copy and paste text, during the session."),
                QStringLiteral("The child’s computer shows a banner and the child can end the session.") } },
        { 5, QStringLiteral("Messages"),
            { QStringLiteral("Tap Message on the device page. Your child’s messages show in the app, or as a pop-up "
                             "notification when the app is closed.") } },
        { 6, QStringLiteral("Transparency"),
            { QStringLiteral("The child’s device always shows a small \"managed\" label, and banners while "
                             "screenshots, camera, talking or control are on."),
                QStringLiteral("On the child’s device, \"For parents\" (device password) pauses management or closes "
                               "the window.") } },
        { 7, QStringLiteral("Protect the parent app"),
            { QStringLiteral("⋮ menu › Security: change PIN, use fingerprint/face, turn auto-lock on or off and "
                             "choose the idle minutes.") } },
    };
}

QList<HelpStep> vietnameseSteps()
{
    const QString download = QString::fromUtf8(config::childDownloadUrl);
    const QString site = QStringLiteral("tiktok.com");
    return {
        { 0, QStringLiteral("Thêm máy của con"),
            { QStringLiteral("Menu ⋮ › Thêm thiết bị. Chọn con đã có (thêm máy tính bảng, điện thoại) hoặc \"Thêm con mới\"."),
                QStringLiteral("Bấm \"Tạo mã liên kết\": app hiện mã 8 số, dùng trong 15 phút (đồng hồ đếm ngược ngay "
                               "dưới mã). Đổi máy cho con: menu ⋮ › \"Thêm hoặc đổi máy cho …\"."),
                QStringLiteral("Trên máy của con: cài Halvren Tavilo (tải ở %1) rồi nhập mã 8 số.").arg(download) } },
        { 1, QStringLiteral("Giới hạn thời gian và lịch nghỉ"),
            { QStringLiteral("Ở trang của máy, mục Quy tắc › Thời gian dùng máy: kéo thanh để đặt số giờ mỗi ngày (tới "
                             "24 giờ hoặc Không giới hạn), chỉnh riêng từng ngày nếu cần."),
                QStringLiteral("Lịch nghỉ: đặt khung giờ ngủ, học, ăn cơm; trong khung giờ đó máy tự khóa."),
                QStringLiteral("Chế độ nhanh: Khóa ngay, Cho thêm giờ khi con xin, hoặc tạm dừng quản lý.") } },
        { 2, QStringLiteral("Lọc web, game và ứng dụng"),
            { QStringLiteral("Lọc web: bật lọc, chọn mức lọc, hoặc tự thêm trang cần chặn (ví dụ %1). Thêm trang để "
                             "chặn là lọc web tự bật.")
                    .arg(site),
                QStringLiteral("Game và ứng dụng: chặn hẳn hoặc giới hạn số phút mỗi ngày cho từng app."),
                QStringLiteral("Bấm vào một app trong \"Hôm nay dùng nhiều nhất\" để chặn hay giới hạn nhanh.") } },
        { 3, QStringLiteral("Xem camera và nói chuyện"),
            { QStringLiteral("Trên trang của máy bấm Camera để xem trực tiếp; bấm Nghe tiếng để nghe mic của máy con."),
                QStringLiteral("Bấm Nói để nói ra loa máy con (máy con tự bật tiếng nếu đang tắt); kéo thanh âm lượng để "
                               "chỉnh to nhỏ."),
                QStringLiteral("Hình và tiếng đi thẳng giữa hai máy, không ghi lại. Máy con luôn hiện thanh báo trong "
                               "lúc bạn xem hay nói.") } },
        { 4, QStringLiteral("Điều khiển máy tính của con"),
            { QStringLiteral("Bấm Điều khiển để thấy và điều khiển màn hình máy tính của con (chuột, bàn phím)."),
                QStringLiteral("Gửi và nhận tệp, chép dán chữ giữa hai máy ngay trong phiên điều khiển."),
                QStringLiteral("Máy con hiện thanh báo \"đang điều khiển\" và con có thể tắt phiên.") } },
        { 5, QStringLiteral("Nhắn tin với con"),
            { QStringLiteral("Bấm Nhắn tin trên trang của máy. Tin của con hiện thông báo trong app, hoặc thông báo "
                             "nổi trên điện thoại khi app đang đóng.") } },
        { 6, QStringLiteral("Minh bạch với con"),
            { QStringLiteral("Máy của con luôn hiện nhãn nhỏ \"đang được quản lý\"; khi chụp màn hình, xem camera, nói "
                             "hay điều khiển, máy con đều có thanh báo."),
                QStringLiteral("Trên máy con, mục \"Dành cho bố mẹ\" (cần mật khẩu thiết bị) để tạm dừng quản lý hoặc "
                               "đóng cửa sổ."),
                QStringLiteral("Quên mật khẩu thiết bị: ở trang máy › Mật khẩu thiết bị › Lấy mã gỡ, hoặc đặt mật khẩu "
                               "mới.") } },
        { 7, QStringLiteral("Bảo vệ app Phụ huynh"),
            { QStringLiteral("Menu ⋮ › Bảo mật: đổi mã PIN, bật vân tay/khuôn mặt, bật hoặc tắt tự khóa và chọn số "
                             "phút khóa khi để không.") } },
    };
}

QColor brandColor(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

QWidget *stepCard(const HelpStep &step)
{
    const Theme &t = currentTheme();
    auto *card = new Card;
    card->setObjectName(QStringLiteral("helpStep"));
    card->setRadius(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *badge = new Card;
    badge->setRadius(8);
    badge->setFill(brandColor);
    badge->setFixedSize(30, 30);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(6, 6, 6, 6);
    badgeLayout->addWidget(new IconView(stepIcons[step.icon], 18, [](const Theme &) { return QColor(Qt::white); }));
    header->addWidget(badge);
    auto *title = new Label(step.title, t.titleSmall.withWeight(700), role::onSurface);
    title->setWordWrap(true);
    header->addWidget(title, 1);
    column->addLayout(header);
    for (int i = 0; i < step.lines.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *number = new Label(QStringLiteral("%1.").arg(i + 1), t.bodyMedium.withWeight(700), brandColor);
        number->setFixedWidth(22);
        row->addWidget(number, 0, Qt::AlignTop);
        auto *line = new Label(step.lines.at(i), t.bodyMedium, role::onSurface);
        line->setWordWrap(true);
        row->addWidget(line, 1);
        column->addLayout(row);
    }
    return card;
}

} // namespace

std::function<std::unique_ptr<QSettings>()> &HelpScreen::openPreferences()
{
    static std::function<std::unique_ptr<QSettings>()> open = [] {
        return std::make_unique<QSettings>(
            QSettings::UserScope, QString::fromUtf8(config::appName), QStringLiteral("preferences"));
    };
    return open;
}

QString HelpScreen::menuLabel()
{
    return vietnamese() ? QStringLiteral("Hướng dẫn sử dụng") : QStringLiteral("How to use");
}

QList<HelpStep> HelpScreen::steps()
{
    return vietnamese() ? vietnameseSteps() : englishSteps();
}

HelpScreen::HelpScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("helpScreen"));
    const bool vi = vietnamese();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new Scaffold(menuLabel());
    layout->addWidget(scaffold);
    QPushButton *close = makeButton(ButtonKind::text, vi ? QStringLiteral("Đóng") : QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("helpClose"));
    connect(close, &QPushButton::clicked, this, [this] { closePage(this); });
    scaffold->appBar()->addAction(close);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = new Label(vi ? QStringLiteral("Vài bước ngắn để bắt đầu. Bạn mở lại trang này bất cứ lúc nào ở menu ⋮ › "
                                                "Hướng dẫn sử dụng.")
                               : QStringLiteral("A few short steps to get started. Open this page again any time from "
                                                "the ⋮ menu › How to use."),
        currentTheme().bodyMedium, role::onSurfaceVariant);
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (const HelpStep &step : steps())
        column->addWidget(stepCard(step));
    column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(760, body));
}

void HelpScreen::showOnce(QWidget *context)
{
    QPointer<QWidget> self(context);
    try {
        std::unique_ptr<QSettings> settings = openPreferences()();
        if (!settings || settings->status() != QSettings::NoError)
            return;
        if (settings->value(seenKey, false).toBool())
            return;
        // Written before the page shows: closing it in any way counts as seen.
        settings->setValue(seenKey, true);
        settings->sync();
        if (settings->status() != QSettings::NoError)
            return;
    } catch (...) {
        return;
    }
    if (!self || !self->isVisible())
        return;
    if (Navigator *nav = Navigator::of(self))
        nav->pushPage(new HelpScreen);
}

void registerHelpPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.help = [] { return new HelpScreen; };
    pages.helpMenuLabel = [] { return HelpScreen::menuLabel(); };
    pages.helpShowOnce = [](QWidget *context) { HelpScreen::showOnce(context); };
}

} // namespace hvt
