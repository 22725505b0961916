#include "dashboard/child_update_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_icons.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "updates/app_updates.h"

#include "clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The card's inner margin, its icon's column and the gaps of its row: the
// button under the texts starts where they do.
constexpr int cardPadding = 16;
constexpr int iconSize = 24;
constexpr int rowGap = 14;

qint64 msBetween(const Instant &from, const Instant &to)
{
    return to.msecsSinceEpoch() - from.msecsSinceEpoch();
}

// The failure reasons a device reports, by the part before the first ":".
QString knownReason(const QString &part)
{
    const S &txt = l10n::texts();
    if (part == QLatin1String("download"))
        return txt.updErrDownload();
    if (part == QLatin1String("manifest"))
        return txt.updErrManifest();
    if (part == QLatin1String("signer"))
        return txt.updErrSigner();
    if (part == QLatin1String("sha"))
        return txt.updErrSha();
    if (part == QLatin1String("installer"))
        return txt.updErrInstaller();
    if (part.isEmpty() || part == QLatin1String("other") || part == QLatin1String("launch"))
        return txt.updErrOther();
    return {};
}

UpdateProgress stateLine(const ChildUpdateState &report)
{
    const S &txt = l10n::texts();
    const QString version = report.version.value_or(QString());
    const QString &state = report.state;
    if (state == QLatin1String("checking"))
        return { txt.updChecking(), false, true };
    if (state == QLatin1String("downloading"))
        return { txt.updDownloading(version), false, true };
    if (state == QLatin1String("updating"))
        return { txt.updUpdating(version), false, true };
    if (state == QLatin1String("notified"))
        return { txt.updNotified(), false, false };
    if (state == QLatin1String("upToDate"))
        return { txt.updUpToDate(), false, false };
    if (state == QLatin1String("busy"))
        return { txt.updBusy(), false, false };
    if (state == QLatin1String("failed")) {
        if (report.err == QLatin1String("unsigned"))
            return { txt.updErrUnsigned(), true, false };
        return { txt.updFailed(ChildUpdateCard::reason(report.err)), true, false };
    }
    return { txt.updWaiting(), false, true };
}

ThemeColor orange()
{
    return [](const Theme &) { return QColor::fromRgba(Hvt::orange); };
}

} // namespace

QHash<QString, SentUpdate> &ChildUpdateCard::sentUpdates()
{
    static QHash<QString, SentUpdate> sent;
    return sent;
}

void ChildUpdateCard::clearSentUpdates()
{
    sentUpdates().clear();
}

QString ChildUpdateCard::reason(const std::optional<QString> &err)
{
    const QString text = err.value_or(QString());
    const QString part = text.section(QLatin1Char(':'), 0, 0);
    const QString known = knownReason(part);
    return known.isEmpty() ? text : known;
}

std::optional<UpdateProgress> ChildUpdateCard::progress(
    const std::optional<ChildUpdateState> &report, const std::optional<SentUpdate> &sent, const Instant &now)
{
    const bool counts
        = report && (sent ? report->req == sent->req : report->at && msBetween(*report->at, now) < reportFreshMs);
    if (counts)
        return stateLine(*report);
    if (!sent)
        return std::nullopt;
    const S &txt = l10n::texts();
    if (!sent->online)
        return UpdateProgress { txt.updOffline(), false, false };
    if (msBetween(sent->at, now) <= waitMs)
        return UpdateProgress { txt.updWaiting(), false, true };
    return UpdateProgress { txt.updNoReply(), true, false };
}

ChildUpdateCard::ChildUpdateCard(FamilyStore &store, const Device &device, AppUpdates *updates, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_updates(updates ? updates : &AppUpdates::instance())
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, 14, cardPadding, 14);
    column->setSpacing(10);

    auto *row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(rowGap);
    m_icon = new IconView(DashIcon::update, iconSize, orange());
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new Label({}, t.bodyMedium.withWeight(600), role::onSurface);
    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_sub = new Label({}, TextStyle { 13 }, role::onSurfaceVariant);
    m_sub->setObjectName(QStringLiteral("updateSub"));
    m_sub->setWordWrap(true);
    texts->addWidget(m_sub);
    row->addLayout(texts, 1);
    m_button = makeButton(ButtonKind::filled, {});
    m_button->setObjectName(QStringLiteral("updateNow"));
    auto *inButton = new QHBoxLayout(m_button);
    inButton->setContentsMargins(0, 0, 0, 0);
    m_buttonSpinner = new Spinner(18, 2);
    m_buttonSpinner->setColor([](const Theme &theme) { return theme.scheme.onPrimary; });
    m_buttonSpinner->hide();
    inButton->addWidget(m_buttonSpinner, 0, Qt::AlignCenter);
    connect(m_button, &QPushButton::clicked, this, [this] { press(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    column->addLayout(row);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(0);
    m_buttonRow->addSpacing(iconSize + rowGap); // under the texts, past the icon's column
    m_buttonRow->addStretch(1);
    column->addLayout(m_buttonRow);

    m_lineRow = new QWidget;
    m_lineRow->setObjectName(QStringLiteral("updateLine"));
    auto *line = new QHBoxLayout(m_lineRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    // The marks sit in the icon's column: a 24-wide slot, the mark centred in it.
    auto *mark = new QWidget;
    mark->setFixedWidth(24);
    auto *marks = new QHBoxLayout(mark);
    marks->setContentsMargins(0, 0, 0, 0);
    m_lineSpinner = new Spinner(16, 2);
    marks->addWidget(m_lineSpinner, 0, Qt::AlignCenter);
    m_lineError = new IconView(DashIcon::error, 18, role::error);
    marks->addWidget(m_lineError, 0, Qt::AlignCenter);
    m_lineInfo = new IconView(Icon::info, 18, role::onSurfaceVariant);
    marks->addWidget(m_lineInfo, 0, Qt::AlignCenter);
    line->addWidget(mark, 0, Qt::AlignTop);
    m_lineText = new Label({}, TextStyle { 13 }, role::onSurfaceVariant);
    m_lineText->setObjectName(QStringLiteral("updateLineText"));
    m_lineText->setWordWrap(true);
    line->addWidget(m_lineText, 1);
    column->addWidget(m_lineRow);

    connect(m_updates, &AppUpdates::changed, this, [this] { refresh(); });
    refresh();
    armTick();
}

ChildUpdateCard::~ChildUpdateCard() = default;

void ChildUpdateCard::setDevice(const Device &device)
{
    const bool other = device.id != m_device.id;
    m_device = device;
    refresh();
    if (other)
        armTick();
}

bool ChildUpdateCard::shows() const
{
    return m_updates->childOutdated(m_device);
}

bool ChildUpdateCard::canAct() const
{
    const DeviceStatus &status = m_device.status;
    return m_store.canEditDevice(m_device) && !status.isLite() && status.appSource != QLatin1String("play");
}

std::optional<SentUpdate> ChildUpdateCard::sent() const
{
    const auto &all = sentUpdates();
    const auto found = all.constFind(m_device.id);
    if (found == all.constEnd())
        return std::nullopt;
    return *found;
}

ChildUpdateCard::View ChildUpdateCard::view() const
{
    View v;
    v.shown = shows();
    if (!v.shown)
        return v;
    const S &txt = l10n::texts();
    const DeviceStatus &status = m_device.status;
    v.title = txt.appConCu(
        status.appVersion.value_or(QString()), m_updates->latestChildVersion(m_device).value_or(QString()));
    if (status.isLite())
        v.sub = txt.capNhatLiteSub();
    else if (status.appSource == QLatin1String("play"))
        v.sub = txt.capNhatStoreSub();
    else if (m_device.platform == DevicePlatform::android)
        v.sub = txt.capNhatAndroidSub();
    else
        v.sub = txt.capNhatWinSub();
    v.canAct = canAct();
    if (!v.canAct)
        return v;
    const std::optional<SentUpdate> request = sent();
    v.busy = m_busy;
    v.label = request ? txt.updResend() : txt.capNhatMayCon();
    v.line = progress(status.upd, request, m_store.clock().now());
    return v;
}

void ChildUpdateCard::refresh()
{
    const View next = view();
    if (m_shown && *m_shown == next)
        return;
    apply(next);
}

void ChildUpdateCard::apply(const View &view)
{
    m_shown = view;
    placeSelf(view.shown);
    if (!view.shown)
        return;
    m_title->setText(view.title);
    m_sub->setText(view.sub);
    m_button->setVisible(view.canAct);
    if (view.busy) {
        // The spinner takes the label's place; the button keeps its size.
        m_button->setText(view.label);
        m_button->setFixedSize(m_button->sizeHint());
        m_button->setText(QString());
    } else {
        m_button->setMinimumSize(0, 0);
        m_button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_button->setText(view.label);
    }
    m_button->setAccessibleName(view.label);
    placeButton(); // a label of another length may no longer fit beside the texts
    m_buttonSpinner->setVisible(view.busy);
    m_lineRow->setVisible(view.line.has_value());
    if (!view.line)
        return;
    const UpdateProgress &line = *view.line;
    m_lineSpinner->setVisible(line.busy);
    m_lineError->setVisible(!line.busy && line.failed);
    m_lineInfo->setVisible(!line.busy && !line.failed);
    m_lineText->setText(line.text);
    m_lineText->setColor(line.failed ? ThemeColor(role::error) : ThemeColor(role::onSurfaceVariant));
}

void ChildUpdateCard::setVisible(bool visible)
{
    QWidget::setVisible(visible && (!m_shown || m_shown->shown));
}

void ChildUpdateCard::placeSelf(bool shown)
{
    if (!shown)
        hide();
    else if (parentWidget())
        show();
    // A card without a parent is shown by the layout that takes it: showing
    // it now would open a window of its own.
}

bool ChildUpdateCard::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        // Reparenting hides a widget after this event: place the card once it is done.
        QMetaObject::invokeMethod(
            this, [this] { placeSelf(m_shown && m_shown->shown); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::LanguageChange && m_shown) {
        apply(view());
    } else if (event->type() == QEvent::Resize) {
        placeButton();
    }
    return handled;
}

void ChildUpdateCard::placeButton()
{
    // Beside the texts while they keep room for a few words a line; under
    // them on a narrow window, where they would stand a word or two a line.
    constexpr int textsAtLeast = 240;
    const int texts = width() - 2 * cardPadding - iconSize - 2 * rowGap - m_button->sizeHint().width();
    const bool beside = texts >= textsAtLeast;
    if (beside == m_buttonBeside)
        return;
    m_buttonBeside = beside;
    if (beside) {
        m_buttonRow->removeWidget(m_button);
        m_row->addWidget(m_button, 0, Qt::AlignVCenter);
    } else {
        m_row->removeWidget(m_button);
        m_buttonRow->insertWidget(1, m_button);
    }
}

void ChildUpdateCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void ChildUpdateCard::armTick()
{
    m_tick.reset();
    const std::optional<SentUpdate> request = sent();
    if (!request)
        return;
    const qint64 elapsed = msBetween(request->at, m_store.clock().now());
    if (elapsed > waitMs)
        return;
    // One second after the wait ends the waiting line turns into the no-reply line.
    m_tick = m_store.clock().singleShot(waitMs - elapsed + 1000, [this] { refresh(); });
}

QCoro::Task<void> ChildUpdateCard::press()
{
    if (m_busy)
        co_return;
    QPointer<ChildUpdateCard> self(this);
    QPointer<FamilyStore> store(&m_store);
    QPointer<AppUpdates> updates(m_updates);
    setBusy(true);
    std::optional<QString> notice;
    try {
        auto refreshed = updates->refreshManifest();
        co_await refreshed;
        if (!self || !store || !updates)
            co_return;
        if (!updates->childOutdated(self->m_device)) {
            notice = l10n::texts().updUpToDate();
        } else {
            const QString deviceId = self->m_device.id;
            auto requested = store->deviceOps().requestChildUpdate(self->m_device);
            const UpdateRequestResult result = co_await requested;
            // The request went out: remembered for every card of this device, shown or not.
            if (store)
                sentUpdates().insert(deviceId, SentUpdate { store->clock().now(), result.online, result.requestedAt });
            if (self)
                self->armTick();
        }
    } catch (...) {
        notice = noteFailure(std::current_exception());
    }
    if (!self)
        co_return;
    self->setBusy(false);
    if (notice && !notice->isEmpty())
        showSnackBar(self, *notice);
}

} // namespace hvt
