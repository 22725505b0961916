/*
 * Fetches the update manifest, keeps it in memory and tells from it whether a child's application
 * is outdated; it also runs the dialog that checks for updates. init() and refreshManifest() both
 * fetch through get() and accept nothing but a manifest with entries, so a failed fetch leaves the
 * earlier one in use. available() returns nothing here, so checkNow() ends in upToDate or failed,
 * and install() returns at its first test. The dialog follows changed() for the version text,
 * while fillCheck() brings it the result.
 */
#include "updates/app_updates.h"

#include "build_config.h"
#include "device.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "updates/update_icons.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace hvt {

namespace {

// False when there is no time yet, so a first fetch is never held back. The limit itself is
// outside: with ms at 1000, an age of 999 counts and one of 1000 does not.
bool within(const std::optional<Instant> &at, const Instant &now, qint64 ms)
{
    return at && now.msecsSinceEpoch() - at->msecsSinceEpoch() < ms;
}

} // namespace

// Options left empty fall back to the system clock, the configured address and the version built
// into the application.
AppUpdates::AppUpdates(Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock ? options.clock : &Clock::system())
    , m_manifestUrl(
          options.manifestUrl.isEmpty() ? QUrl(QString::fromUtf8(config::updateManifestUrl)) : options.manifestUrl)
    , m_packageInfo(std::move(options.packageInfo))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are not followed. A 3xx comes back as the answer itself, and as the callers accept
    // nothing but 200, it counts as a failed fetch.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (!m_packageInfo) {
        m_packageInfo = []() -> std::optional<PackageInfo> {
            const QString version = QString::fromUtf8(config::appVersion);
            if (version.isEmpty())
                return std::nullopt;
            // The configuration has a single version string, so it serves as the build too.
            return PackageInfo { version, version };
        };
    }
}

// Defined here, where QNetworkAccessManager is a complete type, as unique_ptr needs that to delete
// it.
AppUpdates::~AppUpdates() = default;

// Created at the first call and never deleted, so the reference stays good until the process ends,
// also during static destruction.
AppUpdates &AppUpdates::instance()
{
    static AppUpdates *updates = new AppUpdates(Options {});
    return *updates;
}

// Adds the current minute as t, so a cache on the way sees a new address once a minute: 125000 ms
// gives t=2, and so does 179999. An older t is replaced and other query items stay.
QUrl AppUpdates::freshManifestUrl(const Instant &now) const
{
    QUrl url = m_manifestUrl;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("t"));
    query.addQueryItem(QStringLiteral("t"), QString::number(now.msecsSinceEpoch() / 60000));
    url.setQuery(query);
    return url;
}

QString AppUpdates::display() const
{
    return m_version.isEmpty() ? QString() : displayVersion(m_version, m_build);
}

// Reads the version once. If none can be had, m_version stays empty and the next call tries again;
// changed() is sent in either case.
void AppUpdates::readPackageInfo()
{
    if (!m_version.isEmpty())
        return;
    if (const std::optional<PackageInfo> info = m_packageInfo ? m_packageInfo() : std::nullopt) {
        m_version = info->version;
        m_build = info->build;
    }
    Q_EMIT changed();
}

// Sends one GET and returns status and body, or nothing if no HTTP answer came. A status such as
// 404 still counts as an answer here; judging it is up to the callers.
QCoro::Task<std::optional<AppUpdates::Fetched>> AppUpdates::get(QUrl url, bool noCache, qint64 limitMs)
{
    QNetworkRequest request(url);
    if (noCache) {
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    }
    QPointer<QNetworkReply> reply = m_network->get(request);
    // Aborting makes the reply finish, which ends the wait below. The timer's handle is kept in a
    // local, so it lives as long as this coroutine does.
    auto limit = m_clock->singleShot(limitMs, [reply] {
        if (reply)
            reply->abort();
    });
    auto awaited1 = reply.get();
    co_await awaited1;
    // The manager owns its replies, so one can vanish during the wait together with this object.
    // No member is used from here on for that reason.
    if (!reply)
        co_return std::nullopt;
    // The coroutine may resume from within the reply's own finished signal, where a direct delete
    // is not allowed; deleteLater() puts it off.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::nullopt;
    co_return Fetched { status.toInt(), reply->readAll() };
}

// Returns whether a recent manifest is at hand: at once if the last fetch is younger than cacheMs,
// otherwise after a new fetch. On false an older manifest may still be in place and in use.
QCoro::Task<bool> AppUpdates::init()
{
    QPointer<AppUpdates> self(this);
    // Comes before the fetch, so the version can be shown even when the network fails.
    if (m_version.isEmpty())
        readPackageInfo();
    if (within(m_fetchedAt, m_clock->now(), cacheMs))
        co_return true;
    auto awaited2 = get(m_manifestUrl, false, fetchLimitMs);
    const std::optional<Fetched> reply = co_await awaited2;
    if (!self || !reply || reply->status != 200)
        co_return false;
    // Malformed UTF-8 is replaced, not refused.
    UpdateManifest manifest = UpdateManifest::parse(QString::fromUtf8(reply->body));
    // An answer without entries does not replace what is there. The time stamp stays untouched as
    // well, so the next call fetches again.
    if (manifest.entries.isEmpty())
        co_return false;
    m_manifest = std::move(manifest);
    m_fetchedAt = m_clock->now();
    Q_EMIT changed();
    co_return true;
}

// Gets the manifest past the caches, with no-cache headers and the address of the current minute.
// A failure does not set m_freshAt, so the next call may try again at once.
QCoro::Task<void> AppUpdates::refreshManifest()
{
    QPointer<AppUpdates> self(this);
    if (within(m_freshAt, m_clock->now(), refreshThrottleMs))
        co_return;
    auto awaited3 = get(freshManifestUrl(m_clock->now()), true, refreshLimitMs);
    const std::optional<Fetched> reply = co_await awaited3;
    if (!self || !reply || reply->status != 200)
        co_return;
    UpdateManifest manifest = UpdateManifest::parse(QString::fromUtf8(reply->body));
    if (manifest.entries.isEmpty())
        co_return;
    m_manifest = std::move(manifest);
    // Both stamps are set, so init() is served from memory after a refresh. The reverse does not
    // hold: init() leaves m_freshAt alone and does not hold back a refresh.
    m_fetchedAt = m_freshAt = m_clock->now();
    Q_EMIT changed();
}

std::optional<UpdateInfo> AppUpdates::available() const
{
    // The service publishes no entry for the parents' desktop application.
    return std::nullopt;
}

QCoro::Task<bool> AppUpdates::install()
{
    if (!available() || m_installing)
        co_return false;
    QPointer<AppUpdates> self(this);
    m_installing = true;
    Q_EMIT changed();
    bool result = false;
    // The exception is put aside until m_installing is reset and announced. Thrown straight
    // through, it would leave the flag set and block later installs.
    std::exception_ptr failure;
    try {
        auto awaited4 = installUpdate();
        result = co_await awaited4;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_installing = false;
        Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<bool> AppUpdates::installUpdate()
{
    co_return false;
}

// Goes through init(), so a check soon after a fetch answers from memory without a request.
QCoro::Task<UpdateCheck> AppUpdates::checkNow()
{
    QPointer<AppUpdates> self(this);
    auto awaited5 = init();
    const bool fetched = co_await awaited5;
    if (!self || !fetched)
        co_return UpdateCheck::failed;
    co_return available() ? UpdateCheck::available : UpdateCheck::upToDate;
}

// Gives the manifest key for the child's application, or nothing for platforms without one. The
// cases are listed without a default, which lets the compiler point out a platform added later;
// the last return covers values outside the enum.
std::optional<QString> AppUpdates::childKey(const Device &device)
{
    switch (device.platform) {
    case DevicePlatform::windows:
        return device.status.isLite() ? QStringLiteral("child-lite") : QStringLiteral("child-windows");
    case DevicePlatform::android:
        return QStringLiteral("child-android");
    case DevicePlatform::ios:
    case DevicePlatform::macos:
    case DevicePlatform::samsungTv:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> AppUpdates::latestChildVersion(const Device &device) const
{
    const std::optional<QString> key = childKey(device);
    if (!key)
        return std::nullopt;
    const UpdateInfo *entry = m_manifest.entries.find(*key);
    if (!entry)
        return std::nullopt;
    return entry->version;
}

// Needs both versions, and a reported one that is not a release version is never called outdated.
// The comparison has to be above 0, so a device on the latest version is not outdated either.
bool AppUpdates::childOutdated(const Device &device) const
{
    const std::optional<QString> latest = latestChildVersion(device);
    const std::optional<QString> &reported = device.status.appVersion;
    return latest && reported && isReleaseVersion(*reported) && compareVersions(*latest, *reported) > 0;
}

// The check dialog --------------------------------------------------------------

namespace {

QString statusText(UpdateCheck check, const AppUpdates &updates)
{
    const S &txt = l10n::texts();
    switch (check) {
    case UpdateCheck::available:
        return txt.coBanMoi(updates.available() ? updates.available()->version : QString());
    case UpdateCheck::upToDate:
    case UpdateCheck::web:
        return txt.dangDungBanMoiNhat();
    case UpdateCheck::failed:
        return txt.khongKiemTraDuocCapNhat();
    case UpdateCheck::store:
        return txt.capNhatQuaAppStore();
    }
    return {};
}

// Opens in its waiting state with a spinner, and setResult() turns it into the answer. It closes
// with false from Close and with true from the install button, and showUpdateCheck() waits for
// that value.
class UpdateCheckBox : public DialogBox {
public:
    explicit UpdateCheckBox(AppUpdates &updates)
        : DialogBox(l10n::texts().kiemTraCapNhat())
        , m_updates(&updates)
    {
        setObjectName(QStringLiteral("updateCheckDialog"));
        const Theme &t = currentTheme();
        auto *statusRow = new QWidget;
        auto *row = new QHBoxLayout(statusRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        m_spinner = new Spinner(22, 2);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        m_status = new Label(l10n::texts().dangKiemTraCapNhat(), t.bodyMedium, role::onSurface);
        m_status->setObjectName(QStringLiteral("updateStatus"));
        m_status->setWordWrap(true);
        row->addWidget(m_status, 1);
        addContent(statusRow);
        auto *gap = new QWidget;
        gap->setFixedHeight(12);
        addContent(gap);
        m_version
            = new Label(l10n::texts().phienBanApp(updates.display()), TextStyle { 12, 400, 0 }, [](const Theme &th) {
                  return th.scheme.onSurfaceVariant.isValid() ? th.scheme.onSurfaceVariant : th.scheme.onSurface;
              });
        m_version->setObjectName(QStringLiteral("updateVersion"));
        addContent(m_version);
        // The version is read by the check that runs under the dialog.
        connect(&updates, &AppUpdates::changed, this,
            [this] { m_version->setText(l10n::texts().phienBanApp(m_updates ? m_updates->display() : QString())); });
        // Qt's own translation of "Close".
        QPushButton *close = addAction(QCoreApplication::translate("QPlatformTheme", "Close"), false);
        close->setObjectName(QStringLiteral("updateClose"));
        connect(close, &QPushButton::clicked, this, [this] { popRoute(this, false); });
        m_update = makeButton(ButtonKind::filled, {});
        m_update->setObjectName(QStringLiteral("updateInstall"));
        m_update->setIcon(makeIcon(UpdateIcon::install, currentTheme().scheme.onPrimary, 18));
        // Has no text yet and stays hidden until setResult() has a version to offer.
        m_update->hide();
        connect(m_update, &QPushButton::clicked, this, [this] { popRoute(this, true); });
        addAction(m_update);
    }

    void setResult(UpdateCheck check)
    {
        m_spinner->hide();
        m_status->setText(statusText(check, *m_updates));
        // The version goes into the button's text, so a result of available is not enough without
        // an entry to read it from.
        const bool offer = check == UpdateCheck::available && m_updates->available();
        if (offer)
            m_update->setText(l10n::texts().capNhatApp() + QLatin1Char(' ') + m_updates->available()->version);
        m_update->setVisible(offer);
        updateGeometry();
    }

private:
    QPointer<AppUpdates> m_updates;
    Spinner *m_spinner;
    Label *m_status;
    Label *m_version;
    QPushButton *m_update;
};

// Runs beside the open dialog. The parent may close the box before the check ends, so it is tested
// again after the wait.
QCoro::Task<void> fillCheck(QPointer<AppUpdates> updates, QPointer<UpdateCheckBox> box)
{
    if (!updates)
        co_return;
    auto awaited6 = updates->checkNow();
    const UpdateCheck check = co_await awaited6;
    if (box)
        box->setResult(check);
}

} // namespace

// Shows the dialog, and if the parent chooses to install, does so with messages on the page below.
// A null updates means the shared instance.
QCoro::Task<void> showUpdateCheck(QWidget *context, AppUpdates *updates)
{
    QPointer<AppUpdates> source = updates ? updates : &AppUpdates::instance();
    QPointer<QWidget> under = context;
    auto *box = new UpdateCheckBox(*source);
    Pending<QVariant> closed = showDialog(context, box, true);
    // Not awaited: the check fills the box while this function waits for it to be closed.
    fillCheck(source, box);
    const QVariant result = co_await closed;
    // Close gives false, and an empty result counts as false too. The page and the updates object
    // are tested because either may have gone while the dialog was open.
    if (!result.toBool() || !under || !source)
        co_return;
    SnackBarOptions downloading;
    // An upper bound; hideSnackBar() takes the message down as soon as the installation has ended.
    downloading.durationMs = 30000;
    showSnackBar(under, l10n::texts().dangTaiCapNhat(), downloading);
    bool installed = false;
    try {
        auto awaited7 = source->install();
        installed = co_await awaited7;
    } catch (const std::exception &) {
        // A thrown failure ends like a plain false, with the same message to the parent.
        installed = false;
    }
    if (!under)
        co_return;
    hideSnackBar(under);
    if (!installed) {
        SnackBarOptions failed;
        failed.durationMs = 4000;
        showSnackBar(under, l10n::texts().capNhatLoi(), failed);
    }
}

} // namespace hvt
