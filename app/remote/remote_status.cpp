#include "remote/remote_status.h"

#include "kit/buttons.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/rc_texts.h"
#include "files/received_files_io.h"
#include "remote/remote_controller.h"
#include "remote/remote_icons.h"
#include "remote/remote_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hvt::remote {

namespace {

constexpr int StatusMaxWidth = 420;

void clearRemoteColumn(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// A small outlined white button of a dark notice.
QPushButton *noticeButton(const QString &text)
{
    auto *b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid "
                                    "rgba(255,255,255,0.7); border-radius: 12px; padding: 4px 10px; font-size: 12px; }"
                                    "QPushButton:hover { background: rgba(255,255,255,0.12); }"));
    return b;
}

} // namespace

// ------------------------------------------------------------------ status

QString statusTitle(const RemoteController &rc, const QString &childName)
{
    const auto &t = l10n::texts();
    if (rc.restarting())
        return rk("restarting");
    using rtc::EndReason;
    const std::optional<EndReason> reason = rc.reason();
    switch (rc.phase()) {
    case RcPhase::Starting:
        return t.rcStarting();
    case RcPhase::Waiting:
    case RcPhase::Connected: // the link is up, the first picture is not here yet
        return t.rcWaiting(childName);
    case RcPhase::Ended:
        return reason == EndReason::device ? t.rcEndedByDevice() : t.rcEnded();
    case RcPhase::Failed:
        break;
    }
    QString own = t.rcFailed();
    if (reason == EndReason::offline)
        own = t.rcOffline();
    else if (reason == EndReason::forbidden)
        own = t.rcViewOnly();
    else if (reason == EndReason::noA11y)
        own = rk("rc.noA11y");
    else if (reason == EndReason::unsupported)
        own = rk("rc.unsupported");
    return rc.ending() ? rtc::endSentence(*rc.ending(), own) : own;
}

bool statusOffersRetry(const RemoteController &rc)
{
    if (rc.phase() != RcPhase::Ended && rc.phase() != RcPhase::Failed)
        return false;
    return rc.reason() != rtc::EndReason::forbidden && rc.reason() != rtc::EndReason::unsupported;
}

StatusPanel::StatusPanel(RemoteController &rc, QString childName, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
    , m_childName(std::move(childName))
    , m_onRetry(std::move(onRetry))
{
    setObjectName(QStringLiteral("rcStatus"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *center = new QHBoxLayout(inner);
    center->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget;
    column->setMaximumWidth(StatusMaxWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    center->addStretch(1);
    center->addWidget(column, 100);
    center->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    refresh();
}

void StatusPanel::refresh()
{
    if (!m_rc)
        return;
    const RemoteController &rc = *m_rc;
    clearRemoteColumn(m_column);
    const Theme &theme = currentTheme();
    m_column->addStretch(1);
    const bool over = rc.phase() == RcPhase::Ended || rc.phase() == RcPhase::Failed;
    if (over) {
        auto *icon = new IconView(rc.phase() == RcPhase::Failed ? Glyph(Icon::wifiOff) : Glyph(Icon::checkCircle), 56,
            role::onSurfaceVariant);
        icon->setObjectName(
            rc.phase() == RcPhase::Failed ? QStringLiteral("rcIconFailed") : QStringLiteral("rcIconEnded"));
        m_column->addWidget(icon, 0, Qt::AlignHCenter);
    } else {
        auto *spinner = new Spinner(48, 4);
        spinner->setObjectName(QStringLiteral("rcSpinner"));
        m_column->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    auto *title = new Label(statusTitle(rc, m_childName), theme.titleMedium, role::onSurface);
    title->setObjectName(QStringLiteral("rcStatusTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    m_column->addWidget(title);
    const bool noA11y = rc.phase() == RcPhase::Failed && rc.reason() == rtc::EndReason::noA11y;
    auto *note
        = new Label(noA11y ? rk("rc.noA11yHint") : l10n::texts().rcNote(), theme.bodyMedium, role::onSurfaceVariant);
    note->setObjectName(QStringLiteral("rcStatusNote"));
    note->setWordWrap(true);
    note->setAlignment(noA11y ? Qt::AlignLeading | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop);
    m_column->addWidget(note);
    if (statusOffersRetry(rc)) {
        auto *retry = makeButton(ButtonKind::filled, l10n::texts().thuLai());
        retry->setObjectName(QStringLiteral("rcRetry"));
        setButtonIcon(retry, RemoteIcon::refresh);
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_onRetry)
                m_onRetry();
        });
        m_column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    m_column->addStretch(1);
}

// ------------------------------------------------------------------ notices

RemoteNotice::RemoteNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rcNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *lock = new IconView(Icon::lock, 18, QColor(Qt::white));
    row->addWidget(lock, 0, Qt::AlignTop);
    auto *text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text = text;
    row->addWidget(text, 1);
    m_buttons = new QVBoxLayout;
    m_buttons->setSpacing(6);
    row->addLayout(m_buttons);
}

void RemoteNotice::setContent(const QString &text, const QList<QWidget *> &buttons)
{
    static_cast<QLabel *>(m_text)->setText(text);
    clearRemoteColumn(m_buttons);
    for (QWidget *b : buttons) {
        m_buttons->addWidget(b);
        b->show();
    }
}

QString RemoteNotice::text() const
{
    return static_cast<QLabel *>(m_text)->text();
}

void RemoteNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 230));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QStringList macPermLines(const RemoteController &rc)
{
    QStringList lines;
    const TextSet &missing = rc.missingPerms();
    if (missing.count(QStringLiteral("screen")))
        lines << rk("mac.noScreen");
    if (missing.count(QStringLiteral("ax")))
        lines << rk("mac.noAx");
    const QString reset = rc.permReset().value_or(QString());
    if (rc.relaunchSent())
        lines << rk("mac.relaunchSent");
    else if (reset == QLatin1String("sent"))
        lines << rk("mac.resetSent");
    else if (reset == QLatin1String("ok"))
        lines << rk("mac.resetOk");
    else if (reset == QLatin1String("fail"))
        lines << rk("mac.resetFail");
    else
        lines << rk("mac.stale");
    return lines;
}

QString deskNotice(const QString &deskName)
{
    return deskName.toLower().contains(QLatin1String("uac")) ? rk("onUac") : rk("onLock");
}

// ------------------------------------------------------------------ transfers

QString TransferTile::mainText(const Transfer &transfer)
{
    const FeatureArgs name = { { QStringLiteral("name"), transfer.name() } };
    const bool out = transfer.dir() == TransferDir::Outgoing;
    switch (transfer.state()) {
    case TransferState::Running:
        return rk(out ? "sending" : "receiving", name);
    case TransferState::Done:
        return rk(out ? "sent" : "received", name);
    case TransferState::Cancelled:
        return rk("cancelled", name);
    case TransferState::Failed:
        break;
    }
    const QString error = transfer.error().value_or(QString());
    if (error == QLatin1String("tooLarge"))
        return rk("tooLarge");
    if (error == QLatin1String("busy"))
        return rk("busy");
    return rk("failed", name);
}

QString TransferTile::detailText(const Transfer &transfer)
{
    if (transfer.state() != TransferState::Done)
        return {};
    const QString path = transfer.path().value_or(QString());
    if (transfer.dir() == TransferDir::Outgoing)
        return path.isEmpty() ? rk("childGot") : rk("childSavedAt", { { QStringLiteral("path"), path } });
    return path.isEmpty() ? QString() : rk("savedAt", { { QStringLiteral("path"), path } });
}

TransferTile::TransferTile(
    TransferPtr transfer, std::function<void()> onCancel, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rcTransferTile"));
    const Transfer &t = *transfer;
    const bool done = t.state() == TransferState::Done;
    const bool running = t.isRunning();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);
    const Glyph icon = done                ? Glyph(Icon::check)
        : t.dir() == TransferDir::Outgoing ? Glyph(RemoteIcon::upload)
                                           : Glyph(RemoteIcon::download);
    row->addWidget(new IconView(icon, 20, done ? QColor(0x7ED6A8) : QColor(Qt::white)), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *main = new Label(mainText(t), currentTheme().bodyMedium.withWeight(done ? 700 : 400), QColor(Qt::white));
    main->setObjectName(QStringLiteral("rcTransferMain"));
    main->setElided(true);
    column->addWidget(main);
    const QString detail = detailText(t);
    if (!detail.isEmpty()) {
        auto *d = new QLabel(detail);
        d->setObjectName(QStringLiteral("rcTransferDetail"));
        d->setTextFormat(Qt::PlainText);
        d->setWordWrap(true);
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        d->setTextInteractionFlags(Qt::TextSelectableByMouse);
        d->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.78); font-size: 11px; background: transparent;"));
        d->setToolTip(t.path().value_or(detail).isEmpty() ? detail : t.path().value_or(detail));
        column->addWidget(d);
    }
    if (running) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("rcTransferProgress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        if (t.size() >= 1) {
            bar->setRange(0, 1000);
            bar->setValue(int(t.progress() * 1000));
        } else {
            bar->setRange(0, 0);
        }
        column->addWidget(bar);
    }
    if (done && t.dir() == TransferDir::Incoming && t.path() && !t.path()->isEmpty()) {
        auto *actions = new QHBoxLayout;
        const QString path = *t.path();
        auto *folder = noticeButton(rk("openFolder"));
        folder->setObjectName(QStringLiteral("rcOpenFolder"));
        connect(folder, &QPushButton::clicked, this, [path] { files::openReceivedFolder(path); });
        auto *file = noticeButton(rk("openFile"));
        file->setObjectName(QStringLiteral("rcOpenFile"));
        connect(file, &QPushButton::clicked, this, [path] { files::launchReceivedFile(path); });
        actions->addWidget(folder);
        actions->addWidget(file);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    row->addLayout(column, 1);

    auto *close = new IconButton(Icon::close, rk(running ? "cancel" : "dismiss"));
    close->setObjectName(running ? QStringLiteral("rcTransferCancel") : QStringLiteral("rcTransferDismiss"));
    close->setIconColor([](const Theme &) { return QColor(Qt::white); });
    if (!running)
        close->setFixedSize(32, 32);
    connect(close, &QAbstractButton::clicked, this, [running, onCancel, onDismiss] {
        if (running && onCancel)
            onCancel();
        else if (!running && onDismiss)
            onDismiss();
    });
    row->addWidget(close, 0, Qt::AlignTop);
}

void TransferTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 24, 28, 215));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QList<TransferPtr> shownTransfers(const QList<TransferPtr> &transfers)
{
    QList<TransferPtr> rows;
    for (const auto &t : transfers)
        if (t->isRunning())
            rows << t;
    for (auto it = transfers.crbegin(); it != transfers.crend(); ++it) {
        if (!(*it)->isRunning()) {
            rows << *it;
            break;
        }
    }
    return rows.mid(0, 3);
}

TransfersPanel::TransfersPanel(RemoteController &rc, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
{
    setObjectName(QStringLiteral("rcTransfers"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    refresh();
}

void TransfersPanel::refresh()
{
    if (!m_rc)
        return;
    const QList<TransferPtr> rows = shownTransfers(m_rc->transfers());
    clearRemoteColumn(m_column);
    QPointer<RemoteController> rc = m_rc;
    for (const TransferPtr &t : rows) {
        // Shown now, not on the layout's next turn: the page measures the panel at once.
        auto *tile = new TransferTile(
            t,
            [rc, t] {
                if (rc)
                    rc->cancelTransfer(t);
            },
            [rc, t] {
                if (rc)
                    rc->dismissTransfer(t);
            });
        m_column->addWidget(tile);
        tile->show();
    }
    setVisible(!rows.isEmpty());
}

} // namespace hvt::remote
