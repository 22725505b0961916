#include "files/files_screen.h"

#include "files/file_groups.h"
#include "files/files_controller.h"
#include "files/files_icons.h"
#include "files/name_label.h"
#include "files/received_files_io.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/formatters.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/locale_controller.h"
#include "l10n/rc_texts.h"
#include "lock/app_lock.h"

#include "feature_tables.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt::files {

namespace {

constexpr int redrawDelayMs = 80;
constexpr int sizingMs = 300'000;
constexpr int sizeShownMs = 8'000;
constexpr int maxShownTransfers = 3;

QString num(qint64 n)
{
    return QString::number(n);
}

// Local date and time as the session history writes them, the date in the
// interface language's order.
QString entryTime(const Instant &time)
{
    return shortDate(time.toLocal().date()) + QLatin1Char(' ') + hhmm(time);
}

QString subtitleOf(const FsEntry &entry)
{
    if (entry.isDir())
        return entry.modified() ? entryTime(*entry.modified()) : QString();
    QString text = formatBytes(entry.size(), decimalMark());
    if (entry.modified())
        text += QStringLiteral(" · ") + entryTime(*entry.modified());
    return text;
}

// The folder's name: the last non-empty part of the path split at either slash.
QString folderTitle(const QString &path)
{
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

QString fileErrorText(const QString &reason)
{
    if (reason == QLatin1String("tooLarge"))
        return rck(QStringLiteral("tooLarge"));
    if (reason == QLatin1String("busy"))
        return rck(QStringLiteral("busy"));
    if (reason == QLatin1String("notFound"))
        return rck(QStringLiteral("f.notFound"));
    if (reason == QLatin1String("permission"))
        return rck(QStringLiteral("f.permission"));
    if (reason == QLatin1String("locked"))
        return rck(QStringLiteral("f.storageLocked"));
    return rck(QStringLiteral("f.denied"));
}

QString listingErrorText(const QString &error)
{
    if (error == QLatin1String("notFound"))
        return rck(QStringLiteral("f.notFound"));
    if (error == QLatin1String("permission"))
        return rck(QStringLiteral("f.permission"));
    if (error == QLatin1String("locked"))
        return rck(QStringLiteral("f.storageLocked"));
    if (error == QLatin1String("closed") || error == QLatin1String("timeout"))
        return rck(QStringLiteral("f.failed"));
    return rck(QStringLiteral("f.denied"));
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// A wrapped text centred in its column, at most `maxWidth` wide. A layout that
// centres a wrapped label itself sizes its height for the full column width
// and so cuts the last lines of a narrower label.
QWidget *centred(QLabel *label, int maxWidth)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    label->setMaximumWidth(maxWidth);
    row->addStretch(1);
    row->addWidget(label, 1000);
    row->addStretch(1);
    return box;
}

// A centred message with an icon above it.
QWidget *notice(Glyph icon, const QString &text, QWidget *extra = nullptr)
{
    const Theme &t = currentTheme();
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(16);
    layout->addWidget(new IconView(icon, 48, role::onSurfaceVariant), 0, Qt::AlignHCenter);
    auto *label = new Label(text, t.bodyLarge, role::onSurface);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(centred(label, 520));
    if (extra)
        layout->addWidget(extra, 0, Qt::AlignHCenter);
    return box;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(currentTheme().scheme.outlineVariant.name()));
    return line;
}

std::unique_ptr<QSettings> preferences()
{
    return LocaleController::openDefaultPreferences();
}

} // namespace

FilesScreen::FilesScreen(rtc::SessionContext context, Device device, AppLifecycle *lifecycle, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_device(std::move(device))
{
    setObjectName(QStringLiteral("filesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new AppBar(rck(QStringLiteral("f.title"), { { QStringLiteral("name"), m_device.name } }));
    m_bar->titleLabel()->setElided(true);
    m_saveButton = new IconButton(FilesIcon::saveLocation, rck(QStringLiteral("f.saveTo")));
    connect(m_saveButton, &QAbstractButton::clicked, this, &FilesScreen::showSaveLocation);
    m_sortButton = new IconButton(FilesIcon::sort, rck(QStringLiteral("f.sort")));
    connect(m_sortButton, &QAbstractButton::clicked, this, &FilesScreen::showSortMenu);
    auto *end = makeButton(ButtonKind::danger, rck(QStringLiteral("f.end")));
    end->setObjectName(QStringLiteral("filesEnd"));
    connect(end, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->end();
    });
    m_endButton = end;
    m_bar->addAction(m_saveButton);
    m_bar->addAction(m_sortButton);
    m_bar->addAction(m_endButton);
    layout->addWidget(m_bar);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    new QVBoxLayout(m_body);
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll, 1);

    m_transfers = new QWidget;
    m_transfers->setObjectName(QStringLiteral("filesTransfers"));
    auto *transfers = new QVBoxLayout(m_transfers);
    transfers->setContentsMargins(16, 0, 16, 8);
    transfers->setSpacing(6);
    layout->addWidget(m_transfers);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(redrawDelayMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &FilesScreen::redraw);

    // Back goes up a folder while it can.
    setLeaveGuard(this, [this] {
        if (!canGoUp())
            return true;
        goUp();
        return false;
    });

    AppLifecycle *source = lifecycle ? lifecycle : AppLifecycle::fromApplication(this);
    connect(source, &AppLifecycle::stateChanged, this, [this](AppLifecycle::State state) {
        if (state != AppLifecycle::State::resumed || !m_controller)
            return;
        const FilesPhase phase = m_controller->phase();
        if (phase != FilesPhase::Ended && phase != FilesPhase::Failed)
            return;
        const QString remembered = m_path;
        retry();
        if (!remembered.isEmpty())
            m_resumePath = remembered;
    });

    openSession();
    if (auto prefs = preferences()) {
        const QString dir = prefs->value(QString::fromLatin1(saveDirPreference)).toString();
        if (!dir.isEmpty())
            setFilesSaveDir(dir);
    }
    redraw();
}

FilesScreen::~FilesScreen()
{
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
        m_controller->dispose();
        m_controller->deleteLater();
    }
}

FilesController *FilesScreen::controller() const
{
    return m_controller;
}

bool FilesScreen::supported(const Device &device)
{
    return device.status.canBrowseFiles();
}

bool FilesScreen::canGoUp() const
{
    return m_controller && m_controller->phase() == FilesPhase::Connected && !m_path.isEmpty();
}

void FilesScreen::openSession()
{
    m_controller = new FilesController(m_context, m_device, this);
    connect(m_controller, &FilesController::changed, this, &FilesScreen::onControllerChanged);
    m_controller->start();
    m_path.clear();
    m_listing.reset();
    m_loading = false;
    ++m_visit;
    m_listDirty = true;
    scheduleRedraw();
}

void FilesScreen::onControllerChanged()
{
    if (m_resumePath && m_controller && m_controller->phase() == FilesPhase::Connected) {
        const QString path = *std::exchange(m_resumePath, std::nullopt);
        goTo(path);
        return;
    }
    if (m_controller && m_controller->folderResult()) {
        const FolderResult result = *m_controller->folderResult();
        m_controller->clearFolderResult();
        SnackBarOptions options;
        options.durationMs = sizeShownMs;
        showSnackBar(this,
            rck(QStringLiteral("f.folderDone"),
                { { QStringLiteral("name"), result.name }, { QStringLiteral("saved"), num(result.saved) },
                    { QStringLiteral("skipped"), num(result.skipped) } }),
            options);
    }
    scheduleRedraw();
}

void FilesScreen::goTo(const QString &path)
{
    if (!m_controller)
        return;
    m_path = path;
    m_loading = true;
    m_listing.reset();
    const quint64 visit = ++m_visit;
    m_listDirty = true;
    scheduleRedraw();
    QPointer<FilesScreen> self(this);
    QPointer<FilesController> controller(m_controller);
    auto task = [](QPointer<FilesScreen> self, QPointer<FilesController> controller, QString path,
                    quint64 visit) -> QCoro::Task<void> {
        if (!controller)
            co_return;
        const FsListing listing = co_await controller->list(path);
        if (!self || self->m_visit != visit || self->m_path != path)
            co_return; // the user has left that folder
        self->m_listing = listing;
        self->m_loading = false;
        self->m_listDirty = true;
        self->scheduleRedraw();
    };
    task(self, controller, path, visit);
}

void FilesScreen::goUp()
{
    const std::optional<QString> parent = m_listing ? m_listing->parent() : std::nullopt;
    goTo(parent.value_or(QString()));
}

void FilesScreen::back()
{
    if (canGoUp()) {
        goUp();
        return;
    }
    closePage();
}

void FilesScreen::closePage()
{
    if (Navigator *nav = Navigator::of(this))
        if (Route *route = nav->routeOf(this))
            nav->removeRoute(route);
}

void FilesScreen::retry()
{
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
        m_controller->dispose();
        m_controller->deleteLater();
    }
    m_resumePath.reset();
    openSession();
}

void FilesScreen::setSort(FsSort sort)
{
    if (m_sort == sort)
        return;
    m_sort = sort;
    m_listDirty = true;
    scheduleRedraw();
}

void FilesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        m_listDirty = true;
        scheduleRedraw();
    }
}

void FilesScreen::scheduleRedraw()
{
    if (!m_redrawTimer->isActive())
        m_redrawTimer->start();
}

void FilesScreen::redraw()
{
    redrawBar();
    redrawBody();
    redrawTransfers();
}

void FilesScreen::redrawBar()
{
    const FilesPhase phase = m_controller ? m_controller->phase() : FilesPhase::Ended;
    m_bar->setTitle(rck(QStringLiteral("f.title"), { { QStringLiteral("name"), m_device.name } }));
    m_saveButton->setVisible(phase == FilesPhase::Connected);
    m_sortButton->setVisible(phase == FilesPhase::Connected);
    m_endButton->setVisible(phase == FilesPhase::Starting || phase == FilesPhase::Connected);
}

void FilesScreen::redrawBody()
{
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    const FilesPhase phase = m_controller ? m_controller->phase() : FilesPhase::Ended;
    if (phase == FilesPhase::Connected) {
        // Progress of a transfer leaves the browser as it is (and its scroll position).
        QString signature = m_controller->access().value_or(QString()) + QLatin1Char('|')
            + m_controller->fileError().value_or(QString());
        for (const FsEntry &root : m_controller->roots())
            signature += QLatin1Char('|') + root.path();
        if (!m_listDirty && m_body->property("connected").toBool() && signature == m_browserSignature)
            return;
        m_browserSignature = signature;
        clearLayout(layout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        fillBrowser(layout);
        m_body->setProperty("connected", true);
        m_listDirty = false;
        return;
    }
    m_body->setProperty("connected", false);
    clearLayout(layout);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    const Theme &t = currentTheme();
    layout->addStretch(1);
    if (phase == FilesPhase::Starting) {
        layout->addWidget(new Spinner(40), 0, Qt::AlignHCenter);
        const QString name = m_device.childName.isEmpty() ? m_device.name : m_device.childName;
        auto *label = new Label(
            rck(QStringLiteral("f.connecting"), { { QStringLiteral("name"), name } }), t.titleMedium, role::onSurface);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    } else {
        const bool ended = phase == FilesPhase::Ended;
        const QString text = endText();
        layout->addWidget(new IconView(ended ? Glyph(Icon::checkCircle) : Glyph(FilesIcon::noConnection), 48,
                              ended ? role::primary : role::onSurfaceVariant),
            0, Qt::AlignHCenter);
        auto *label = new Label(text, t.titleMedium, role::onSurface);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto *note = new Label(rck(QStringLiteral("f.note")), t.bodyMedium, role::onSurfaceVariant);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    layout->addWidget(centred(note, 560));
    if (phase != FilesPhase::Starting && m_controller->reason() != rtc::EndReason::forbidden) {
        auto *again = makeButton(ButtonKind::filled, rck(QStringLiteral("f.retry")));
        again->setObjectName(QStringLiteral("filesRetry"));
        connect(again, &QPushButton::clicked, this, &FilesScreen::retry);
        layout->addWidget(again, 0, Qt::AlignHCenter);
    }
    layout->addStretch(2);
}

QString FilesScreen::transferText(const TransferPtr &transfer) const
{
    // Said by the name it was saved under: a name that was taken gets a number.
    const QString saved = transfer->path() ? QFileInfo(*transfer->path()).fileName() : transfer->name();
    const FeatureArgs name = { { QStringLiteral("name"), saved } };
    switch (transfer->state()) {
    case TransferState::Running:
        return rck(QStringLiteral("receiving"), name);
    case TransferState::Done:
        // A preview opened; it was not saved.
        return rck(
            m_controller && m_controller->isPreview(transfer) ? QStringLiteral("received") : QStringLiteral("f.saved"),
            name);
    case TransferState::Cancelled:
        return rck(QStringLiteral("cancelled"), name);
    case TransferState::Failed:
        break;
    }
    return transfer->error() == QLatin1String("tooLarge") ? rck(QStringLiteral("tooLarge"))
                                                          : rck(QStringLiteral("failed"), name);
}

QString FilesScreen::endText() const
{
    using rtc::EndReason;
    if (!m_controller || !m_controller->ending())
        return QString();
    if (m_controller->phase() == FilesPhase::Ended)
        return rck(QStringLiteral("f.ended"));
    const EndReason reason = m_controller->reason().value_or(EndReason::failed);
    QString text = rck(QStringLiteral("f.failed"));
    if (reason == EndReason::offline)
        text = rck(QStringLiteral("f.offline"));
    else if (reason == EndReason::network)
        text = feature_text::call::network(); // the same lost link a call tells of
    else if (reason == EndReason::noAnswer || reason == EndReason::unsupported)
        text = rck(QStringLiteral("f.noAnswer"));
    return rtc::endSentence(*m_controller->ending(), text);
}

void FilesScreen::fillBrowser(QVBoxLayout *layout)
{
    const Theme &t = currentTheme();
    const QString access = m_controller->access().value_or(QStringLiteral("full"));
    if (access == QLatin1String("none")) {
        layout->addStretch(1);
        layout->addWidget(notice(FilesIcon::folderOff, rck(QStringLiteral("f.permission"))));
        layout->addStretch(2);
        return;
    }
    if (access == QLatin1String("locked")) {
        layout->addStretch(1);
        layout->addWidget(notice(FilesIcon::lockedClock, rck(QStringLiteral("f.storageLocked"))));
        layout->addStretch(2);
        return;
    }

    // Header: the places, or the folder with its Up button.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("filesHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(12);
    if (m_path.isEmpty()) {
        row->addSpacing(4);
        row->addWidget(new IconView(FilesIcon::devices, 24, role::primary));
        row->addWidget(new Label(rck(QStringLiteral("f.places")), t.titleMedium, role::onSurface), 1);
    } else {
        auto *up = new IconButton(FilesIcon::up, rck(QStringLiteral("f.up")));
        up->setObjectName(QStringLiteral("filesUp"));
        connect(up, &QAbstractButton::clicked, this, &FilesScreen::goUp);
        row->addWidget(up);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new Label(folderTitle(m_path), t.titleMedium, role::onSurface);
        title->setTextFormat(Qt::PlainText);
        title->setElided(true);
        // The child's paths read left to right in every language: marks keep
        // the leading "/" in front in a right-to-left window.
        const QChar ltrMark(0x200E);
        auto *full = new Label(ltrMark + m_path + ltrMark, t.bodySmall, role::onSurfaceVariant);
        full->setTextFormat(Qt::PlainText);
        full->setElided(true);
        texts->addWidget(title);
        texts->addWidget(full);
        row->addLayout(texts, 1);
    }
    layout->addWidget(header);

    if (const auto &error = m_controller->fileError()) {
        auto *banner = new QWidget;
        banner->setObjectName(QStringLiteral("filesBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#filesBanner { background: %1; border-radius: 12px; }")
                                  .arg(t.scheme.errorContainer.name()));
        auto *b = new QHBoxLayout(banner);
        b->setContentsMargins(16, 10, 8, 10);
        auto *text = new Label(
            fileErrorText(*error), t.bodyMedium, [](const Theme &th) { return th.scheme.onErrorContainer; });
        text->setWordWrap(true);
        b->addWidget(text, 1);
        auto *ok = makeButton(ButtonKind::text, l10n::texts().dongY2());
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_controller)
                m_controller->clearFileError();
            m_listDirty = true;
        });
        b->addWidget(ok);
        auto *wrap = new QWidget;
        auto *w = new QVBoxLayout(wrap);
        w->setContentsMargins(16, 0, 16, 8);
        w->addWidget(banner);
        layout->addWidget(wrap);
    }
    layout->addWidget(divider());
    fillList(layout);
    layout->addStretch(1);
}

void FilesScreen::fillList(QVBoxLayout *layout)
{
    const Theme &t = currentTheme();
    const bool atPlaces = m_path.isEmpty();
    if (atPlaces) {
        const auto &roots = m_controller->roots();
        if (roots.empty()) {
            layout->addWidget(notice(FilesIcon::folderOpen, rck(QStringLiteral("f.empty"))));
            return;
        }
        for (const FsEntry &entry : roots)
            layout->addWidget(entryRow(entry, true));
        return;
    }
    if (m_loading || !m_listing) {
        auto *box = new QWidget;
        auto *b = new QVBoxLayout(box);
        b->setContentsMargins(0, 48, 0, 48);
        b->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
        layout->addWidget(box);
        return;
    }
    if (const auto &error = m_listing->error()) {
        layout->addWidget(notice(FilesIcon::folderOff, listingErrorText(*error)));
        return;
    }
    if (m_listing->entries().empty()) {
        layout->addWidget(notice(FilesIcon::folderOpen, rck(QStringLiteral("f.empty"))));
        return;
    }
    for (const FsEntry &entry : sortEntries(m_listing->entries(), m_sort))
        layout->addWidget(entryRow(entry, false));
    if (m_listing->more()) {
        auto *more = new Label(rck(QStringLiteral("f.more"), { { QStringLiteral("n"), QStringLiteral("2000") } }),
            t.bodyMedium, role::onSurfaceVariant);
        more->setWordWrap(true);
        more->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(more);
    }
}

QWidget *FilesScreen::entryRow(const FsEntry &entry, bool atPlaces)
{
    const Theme &t = currentTheme();
    auto *row = new Tappable;
    row->setRadius(0);
    row->setObjectName(QStringLiteral("filesEntry"));
    // A button is as tall as its one-line hint; a row grows with a two-line name.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->setProperty("entryPath", entry.path());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 8, 8);
    layout->setSpacing(14);
    const Glyph icon = atPlaces ? Glyph(FilesIcon::specialFolder)
        : entry.isDir()         ? Glyph(FilesIcon::folder)
                                : Glyph(iconOf(fileGroupOf(entry.name())));
    const ThemeColor tint = entry.isDir() ? ThemeColor(role::primary) : ThemeColor(role::onSurfaceVariant);
    layout->addWidget(new IconView(icon, 28, tint), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new NameLabel(entry.name(), t.bodyLarge, role::onSurface));
    if (!atPlaces) {
        const QString sub = subtitleOf(entry);
        if (!sub.isEmpty())
            texts->addWidget(new NameLabel(sub, t.bodySmall, role::onSurfaceVariant, 1));
    }
    layout->addLayout(texts, 1);

    if (!entry.isDir()) {
        auto *get = new IconButton(FilesIcon::download, rck(QStringLiteral("f.get")));
        get->setObjectName(QStringLiteral("filesGet"));
        connect(get, &QAbstractButton::clicked, this, [this, entry] {
            if (m_controller)
                m_controller->get(entry);
        });
        layout->addWidget(get);
    } else if (atPlaces) {
        layout->addWidget(new IconView(Icon::chevronEnd, 24, role::onSurfaceVariant));
    } else {
        auto *more = new IconButton(Icon::moreVert, rck(QStringLiteral("f.getFolder")));
        more->setObjectName(QStringLiteral("filesFolderMenu"));
        connect(more, &QAbstractButton::clicked, this, [this, entry, more] { showFolderMenu(entry, more); });
        layout->addWidget(more);
    }
    row->setOnTap([this, entry] { openEntry(entry); });
    return row;
}

void FilesScreen::openEntry(const FsEntry &entry)
{
    if (entry.isDir()) {
        goTo(entry.path());
        return;
    }
    const Theme &t = currentTheme();
    auto *box = new DialogBox(entry.name());
    auto *content = new QWidget;
    auto *c = new QHBoxLayout(content);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    c->addWidget(new IconView(iconOf(fileGroupOf(entry.name())), 32, role::primary));
    c->addWidget(new Label(subtitleOf(entry), t.bodyMedium, role::onSurfaceVariant), 1);
    box->addContent(content);
    auto *cancel = box->addAction(rck(QStringLiteral("cancel")), false);
    auto *get = box->addAction(rck(QStringLiteral("f.get")), false);
    auto *view = box->addAction(rck(QStringLiteral("f.view")), true);
    connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, 0); });
    connect(get, &QPushButton::clicked, box, [box] { popRoute(box, 1); });
    connect(view, &QPushButton::clicked, box, [box] { popRoute(box, 2); });
    QPointer<FilesScreen> self(this);
    QPointer<FilesController> controller(m_controller);
    showDialog(this, box).then(this, [controller, entry](const QVariant &choice) {
        if (!controller || !choice.isValid() || choice.toInt() == 0)
            return;
        controller->get(entry, choice.toInt() == 2);
    });
}

void FilesScreen::showFolderMenu(const FsEntry &entry, QWidget *anchor)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *whole = menu->addAction(rck(QStringLiteral("f.getFolder")));
    whole->setEnabled(m_controller && !m_controller->folderRunning());
    connect(whole, &QAction::triggered, this, [this, entry] {
        if (m_controller)
            m_controller->getFolder(entry);
    });
    QAction *size = menu->addAction(rck(QStringLiteral("f.size")));
    connect(size, &QAction::triggered, this, [this, entry] { showFolderSize(entry); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void FilesScreen::showFolderSize(const FsEntry &entry)
{
    if (!m_controller)
        return;
    SnackBarOptions sizing;
    sizing.durationMs = sizingMs;
    showSnackBar(this, rck(QStringLiteral("f.sizing")), sizing);
    auto task
        = [](QPointer<FilesScreen> self, QPointer<FilesController> controller, FsEntry entry) -> QCoro::Task<void> {
        if (!controller)
            co_return;
        const FolderSize size = co_await controller->folderSize(entry);
        if (!self)
            co_return;
        hideSnackBar(self);
        QString text = rck(QStringLiteral("f.sizeOf"),
            { { QStringLiteral("name"), entry.name() },
                { QStringLiteral("size"), formatBytes(size.bytes, decimalMark()) },
                { QStringLiteral("n"), num(size.files) } });
        if (size.partial)
            text += rck(QStringLiteral("f.sizePartial"));
        SnackBarOptions shown;
        shown.durationMs = sizeShownMs;
        showSnackBar(self, text, shown);
    };
    task(QPointer<FilesScreen>(this), QPointer<FilesController>(m_controller), entry);
}

void FilesScreen::showSortMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<FsSort, const char *> choices[] = {
        { FsSort::Name, "s.name" },
        { FsSort::Newest, "s.newest" },
        { FsSort::Largest, "s.largest" },
    };
    for (const auto &[sort, key] : choices) {
        QAction *action = menu->addAction(rck(QString::fromLatin1(key)));
        action->setCheckable(true);
        action->setChecked(m_sort == sort);
        connect(action, &QAction::triggered, this, [this, sort = sort] { setSort(sort); });
    }
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height())));
}

void FilesScreen::showSaveLocation()
{
    const std::optional<QString> &dir = filesSaveDir();
    const bool chosen = dir && !dir->isEmpty();
    auto *box = new DialogBox(rck(QStringLiteral("f.saveTo")));
    Label *message = box->addMessage(chosen ? rck(QStringLiteral("f.saveToNow"), { { QStringLiteral("dir"), *dir } })
                                            : rck(QStringLiteral("f.saveDefault")));
    message->setTextFormat(Qt::PlainText);
    if (chosen) {
        auto *reset = box->addAction(rck(QStringLiteral("f.resetDir")), false);
        connect(reset, &QPushButton::clicked, box, [box] { popRoute(box, 1); });
    }
    auto *pick = box->addAction(rck(QStringLiteral("f.pickDir")), true);
    connect(pick, &QPushButton::clicked, box, [box] { popRoute(box, 2); });
    showDialog(this, box).then(this, [this](const QVariant &choice) {
        if (!choice.isValid())
            return;
        if (choice.toInt() == 1) {
            setFilesSaveDir(std::nullopt);
            if (auto prefs = preferences())
                prefs->remove(QString::fromLatin1(saveDirPreference));
        } else if (choice.toInt() == 2) {
            pickSaveDir();
        }
    });
}

void FilesScreen::pickSaveDir()
{
    // Asynchronous: a live refresh must not pull the page from under a nested loop.
    auto *picker = new QFileDialog(window(), rck(QStringLiteral("f.saveTo")), saveDir());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly);
    connect(picker, &QFileDialog::fileSelected, this, [](const QString &folder) {
        if (folder.isEmpty())
            return;
        setFilesSaveDir(folder);
        if (auto prefs = preferences())
            prefs->setValue(QString::fromLatin1(saveDirPreference), folder);
    });
    picker->open();
}

void FilesScreen::redrawTransfers()
{
    auto *layout = static_cast<QVBoxLayout *>(m_transfers->layout());
    clearLayout(layout);
    if (!m_controller) {
        m_transfers->hide();
        return;
    }
    const Theme &t = currentTheme();
    QList<TransferPtr> items;
    for (const TransferPtr &transfer : m_controller->transfers())
        if (transfer->isRunning())
            items.append(transfer);
    const auto &all = m_controller->transfers();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!(*it)->isRunning()) {
            items.append(*it);
            break;
        }
    }
    const auto &progress = m_controller->folderProgress();
    if (items.isEmpty() && !progress) {
        m_transfers->hide();
        return;
    }
    m_transfers->show();
    layout->addWidget(divider());
    if (progress) {
        auto *bar = new QWidget;
        auto *b = new QHBoxLayout(bar);
        b->setContentsMargins(0, 0, 0, 0);
        const QString text = progress->total > 0
            ? rck(QStringLiteral("f.folderGetting"),
                { { QStringLiteral("done"), num(progress->done) }, { QStringLiteral("total"), num(progress->total) } })
            : rck(QStringLiteral("f.folderListing"));
        auto *label = new Label(text, t.bodyMedium, role::onSurface);
        label->setObjectName(QStringLiteral("filesFolderProgress"));
        b->addWidget(label, 1);
        auto *stop = makeButton(ButtonKind::text, rck(QStringLiteral("f.stop")));
        connect(stop, &QPushButton::clicked, this, [this] {
            if (m_controller)
                m_controller->stopFolder();
        });
        b->addWidget(stop);
        layout->addWidget(bar);
    }
    for (int i = 0; i < items.size() && i < maxShownTransfers; ++i) {
        const TransferPtr transfer = items.at(i);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("filesTransfer"));
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        const QString text = transferText(transfer);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *label = new Label(text, t.bodyMedium, role::onSurface);
        label->setTextFormat(Qt::PlainText);
        label->setElided(true);
        texts->addWidget(label);
        if (transfer->isRunning()) {
            auto *bar = new QProgressBar;
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            if (transfer->size() >= 1) {
                bar->setRange(0, 1000);
                bar->setValue(int(std::clamp<qint64>(transfer->bytes() * 1000 / transfer->size(), 0, 1000)));
            } else {
                bar->setRange(0, 0);
            }
            texts->addWidget(bar);
        }
        r->addLayout(texts, 1);
        if (transfer->isRunning()) {
            auto *cancel = new IconButton(Icon::close, rck(QStringLiteral("cancel")));
            connect(cancel, &QAbstractButton::clicked, this, [this, transfer] {
                if (m_controller)
                    m_controller->cancel(transfer);
            });
            r->addWidget(cancel);
        } else if (transfer->state() == TransferState::Done && transfer->path()) {
            auto *open = makeButton(ButtonKind::text, rck(QStringLiteral("f.openFolder")));
            const QString path = *transfer->path();
            connect(open, &QPushButton::clicked, this, [path] { openReceivedFolder(path); });
            r->addWidget(open);
        }
        layout->addWidget(row);
    }
}

} // namespace hvt::files
