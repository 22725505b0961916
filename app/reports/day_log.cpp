/*
 * Shows one device's log for one day and replaces the whole body widget at every change of state.
 * The setters and pick() store a new value and lead to draw(), which brings the chips in line,
 * asks body() for a fresh widget and swaps it for the old one. load() reads the day's usage in a
 * coroutine and draws twice, first with the spinner and then with the result. body() turns the
 * loading flag, the error and the record into a spinner, a text, appsView() or webView(). A tapped
 * site opens a sheet whose button runs blockSite(), which renews m_device after a successful save
 * so that the next drawing uses the new policy.
 */
#include "reports/day_log.h"

#include "reports/day_strip.h"
#include "reports/hour_log.h"
#include "reports/report_model.h"
#include "reports/report_texts.h"
#include "reports/reports_icons.h"

#include "devices/ios_texts.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

using namespace reports;

namespace {

QWidget *centred(const QString &text)
{
    auto *label = new Label(text, currentTheme().bodyMedium, role::onSurfaceVariant);
    label->setObjectName(QStringLiteral("centredText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    // One part of stretch above and two below place the text a third of the way down the free
    // space, not in the exact middle.
    column->addStretch(1);
    column->addWidget(label);
    column->addStretch(2);
    return box;
}

// The area takes ownership of the content. Being resizable, it gives the content the viewport's
// width, which the wrapped and elided labels inside need to lay themselves out.
QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

Label *note(const QString &text)
{
    auto *label = new Label(text, TextStyle { 12.5 }, role::onSurfaceVariant);
    label->setWordWrap(true);
    return label;
}

QWidget *totalCard(int minutes)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("totalCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(
        new Label(l10n::texts().tongThoiGian(), currentTheme().bodyLarge.withWeight(600), role::onSurface), 1);
    auto *value = new Label(formatMinutes(minutes), currentTheme().bodyLarge.withWeight(600), role::primary);
    value->setObjectName(QStringLiteral("totalValue"));
    row->addWidget(value);
    return card;
}

// An app can be listed with 0 whole minutes. It then gets a text of its own instead of a formatted
// zero; from 1 minute up the value goes through formatMinutes().
QString valueText(int minutes)
{
    return minutes == 0 ? l10n::texts().duoi1Phut() : formatMinutes(minutes);
}

Chip *segment(const QString &text, Glyph icon, bool checkmark)
{
    auto *chip = new Chip(text);
    // A click toggles the chip before its handler runs, but the members of LogsTab hold the real
    // choice, and draw() sets the checked state from them again.
    chip->setCheckable(true);
    chip->setLeadingIcon(std::nullopt);
    chip->setShowCheckmark(checkmark);
    Q_UNUSED(icon);
    return chip;
}

// A site row: its mark, its key, a line under it and a value at the end.
Tappable *siteRow(const QString &key, bool blocked, const QString &below, const QString &end, std::function<void()> tap)
{
    const Theme &t = currentTheme();
    auto *row = new Tappable;
    row->setObjectName(QStringLiteral("siteRow"));
    row->setRadius(10);
    row->setAccessibleName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(12);
    if (blocked)
        layout->addWidget(new IconView(Icon::block, 20, role::error), 0, Qt::AlignVCenter);
    else
        layout->addWidget(new IconView(ReportsIcon::globe, 20, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new Label(key, t.bodyMedium.withWeight(500), role::onSurface);
    name->setObjectName(QStringLiteral("siteKey"));
    // A long key is cut short instead of widening the row; the full key stays available as the
    // accessible name.
    name->setElided(true);
    texts->addWidget(name);
    // With no text below, no label is made at all, so the key sits centred beside the mark instead
    // of above an empty line.
    if (!below.isEmpty()) {
        auto *times = new Label(below, t.bodySmall, role::onSurfaceVariant);
        times->setObjectName(QStringLiteral("siteTimes"));
        QFont f = times->font();
        times->setFont(f);
        times->setWordWrap(true);
        texts->addWidget(times);
    }
    layout->addLayout(texts, 1);
    if (!end.isEmpty())
        layout->addWidget(new Label(end, t.bodySmall, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    row->setOnTap(std::move(tap));
    return row;
}

} // namespace

// The order of construction matters: draw() puts its widget into m_bodySlot and reads the chip
// pointers, and pick() and loadDays() use m_strip. All of these must be set before the calls at
// the end. Without a given day the log opens on DayStrip::today(), so a replaced source of today
// applies here too.
LogsTab::LogsTab(FamilyStore &store, const Device &device, std::optional<QDate> day, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_day(day.value_or(DayStrip::today()))
{
    setObjectName(QStringLiteral("logsTab"));
    const S &txt = l10n::texts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    // An iOS device gets no selectors. The four chip pointers then stay null, and draw() has to
    // test for that before it touches them.
    if (device.platform != DevicePlatform::ios) {
        auto *selectors = new QWidget;
        auto *row = new QHBoxLayout(selectors);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(6);
        m_appsChip = segment(txt.ungDung(), ReportsIcon::apps, true);
        m_appsChip->setObjectName(QStringLiteral("appsSegment"));
        m_webChip = segment(txt.trangWeb(), ReportsIcon::globe, true);
        m_webChip->setObjectName(QStringLiteral("webSegment"));
        // Button groups are exclusive by default, so one chip of the pair is checked at a time.
        // Apps or web and by hour or all are separate choices; a single group would let only one
        // of the four chips be checked.
        auto *kind = new QButtonGroup(selectors);
        kind->addButton(m_appsChip);
        kind->addButton(m_webChip);
        // These listen to clicked, not toggled: draw() calls setChecked(), which emits toggled on
        // a change and would lead straight back into the setters.
        connect(m_appsChip, &QAbstractButton::clicked, this, [this] { setWeb(false); });
        connect(m_webChip, &QAbstractButton::clicked, this, [this] { setWeb(true); });
        row->addWidget(m_appsChip);
        row->addWidget(m_webChip);
        row->addStretch(1);
        m_hourChip = segment(lt(QStringLiteral("byHour")), Icon::schedule, false);
        m_hourChip->setObjectName(QStringLiteral("hourSegment"));
        m_allChip = segment(lt(QStringLiteral("all")), ReportsIcon::list, false);
        m_allChip->setObjectName(QStringLiteral("allSegment"));
        auto *form = new QButtonGroup(selectors);
        form->addButton(m_hourChip);
        form->addButton(m_allChip);
        connect(m_hourChip, &QAbstractButton::clicked, this, [this] { setByHour(true); });
        connect(m_allChip, &QAbstractButton::clicked, this, [this] { setByHour(false); });
        row->addWidget(m_hourChip);
        row->addWidget(m_allChip);
        column->addWidget(selectors);
    }
    QPointer<LogsTab> self(this);
    // The strip starts without marks, so until loadDays() delivers some, its calendar offers the
    // full range: today and the 365 days before it.
    m_strip = new DayStrip(
        m_day,
        [self](const QDate &d) {
            if (self)
                self->pick(d);
        },
        std::nullopt, 365);
    column->addWidget(m_strip);
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodySlot, 1);
    draw();
    // A QCoro task starts running at once and goes on after its Task object is destroyed, so
    // neither read has to be kept or awaited. load() runs up to its co_await within this call,
    // which means the spinner is in place before the constructor goes on.
    QCoro::Task<void> usage = load();
    QCoro::Task<void> days = loadDays();
    Q_UNUSED(usage);
    Q_UNUSED(days);
}

// On an iOS device this has no lasting effect, because draw() sets m_web back to false before
// building the body.
void LogsTab::setWeb(bool web)
{
    m_web = web;
    draw();
}

// The choice is shared by the app view and the web view and survives a change of day, since load()
// does not reset it.
void LogsTab::setByHour(bool byHour)
{
    m_byHour = byHour;
    draw();
}

void LogsTab::setShowAll(bool showAll)
{
    m_showAll = showAll;
    draw();
}

// The strip does not move its selection by itself when a day is tapped, so it is told here.
// Picking the day already shown simply reads it again.
void LogsTab::pick(const QDate &day)
{
    m_day = day;
    m_strip->setSelected(day);
    QCoro::Task<void> started = load();
    Q_UNUSED(started);
}

QCoro::Task<void> LogsTab::load()
{
    // The usage and error of the previous day stay in their members during the read, but body()
    // tests m_loading first, so they are not shown under the new date.
    m_loading = true;
    draw();
    // The same key serves as start and end, which asks for a range of one day. It is taken before
    // the wait, as m_day may change while the read is under way.
    const QString key = dateKey(m_day);
    std::optional<LatestLoad::Outcome<QList<UsageDay>>> outcome
        = co_await m_latest.run(m_store.historyOps().usage(m_device, key, key));
    // Only the newest load is shown; a load of a tab that went is dropped.
    if (!outcome)
        co_return;
    // Only the load that got an outcome clears the flag. If the user picks two days quickly, the
    // first load returns above without touching any member, and the spinner stays until the second
    // one ends.
    m_loading = false;
    // A success has to clear the error as well, because body() tests m_error before m_usage and
    // would go on showing an old failure.
    m_error = outcome->failure ? std::optional(noteFailure(outcome->failure)) : std::nullopt;
    m_usage = std::move(outcome->value);
    draw();
}

// The strip awaits the read, and the member pointer tells it which set of days in HistoryDays to
// mark. This runs once for the tab, not at every pick.
QCoro::Task<void> LogsTab::loadDays()
{
    return m_strip->markDaysFrom(m_store.historyOps().historyDays(m_device), &HistoryDays::usage);
}

void LogsTab::draw()
{
    if (m_device.platform == DevicePlatform::ios)
        m_web = false;
    // The four chips are created together, so testing one pointer covers them all.
    if (m_appsChip) {
        // Qt ignores unchecking the checked button of an exclusive group, while checking its
        // partner releases it. Setting both chips therefore ends in the right state whichever of
        // them was checked before.
        m_appsChip->setChecked(!m_web);
        m_webChip->setChecked(m_web);
        m_hourChip->setChecked(m_byHour);
        m_allChip->setChecked(!m_byHour);
    }
    QWidget *next = body();
    // The old body is hidden at once so that it takes no room beside the new one, but deleted
    // later: draw() may have been reached from a handler of a widget inside it, which must outlive
    // that call.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_bodySlot->addWidget(next);
    // Emitted for every drawing, including those with a spinner or an error, so a listener that
    // wants the loaded day must also look at isLoading().
    Q_EMIT drawn();
}

// The order of the tests is the rule here: loading hides an error, an error hides the usage, and
// only then do the device and the view count. The caller takes the returned widget, which has no
// parent yet.
QWidget *LogsTab::body()
{
    const S &txt = l10n::texts();
    if (m_loading) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        column->addStretch(2);
        return box;
    }
    if (m_error)
        return centred(*m_error);
    // Nothing has been read yet, as in the first draw() of the constructor; an empty widget keeps
    // the slot filled.
    if (!m_usage)
        return new QWidget;
    // The read covers one day, so the first entry is that day's record. An empty list is a
    // successful read of a day without a record, which the views treat as having no data.
    std::optional<UsageDay> record;
    if (!m_usage->isEmpty())
        record = m_usage->first();
    if (m_web)
        return webView(record);
    const bool ios = m_device.platform == DevicePlatform::ios;
    if (ios && (!record || record->apps.isEmpty()))
        return centred(iosHistoryNoneApps(m_device) + QStringLiteral("\n\n") + iosHistoryNote());
    if (record && !record->apps.isEmpty())
        return appsView(*record);
    return centred(txt.ngayKhongCoNhatKy(dayMonth(m_day), txt.ungDung2(), m_device.name));
}

QWidget *LogsTab::appsView(const UsageDay &record)
{
    const bool ios = m_device.platform == DevicePlatform::ios;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);
    // Hours are shown only if the record carries them. Otherwise the code goes on to the plain
    // list below, with a note on top when the user had asked for hours.
    if (!ios && m_byHour && record.hasHours()) {
        const AppHours hours = appHours(record);
        column->addWidget(totalCard(record.totalMin));
        QList<HourGroup> groups;
        for (const AppHour &h : hours.hours) {
            QStringList title;
            if (h.usedMinutes > 0)
                title.append(lt(QStringLiteral("used"), { { QStringLiteral("m"), formatMinutes(h.usedMinutes) } }));
            title.append(lt(QStringLiteral("apps"), { { QStringLiteral("n"), QString::number(h.apps.size()) } }));
            HourGroup group { h.hour, title.join(QStringLiteral(" · ")), {} };
            // Within an hour group the bar is the share of a full hour: 45 minutes give 45 / 60.0
            // = 0.75. In the plain list it is relative to the most used app instead.
            for (const Entry &app : h.apps)
                group.rows.append(
                    new UsageRow(appName(m_device, app.first), formatMinutes(app.second), app.second / 60.0));
            groups.append(group);
        }
        // The log is embedded, so it makes no scroll area of its own. The area around content
        // scrolls the total card along with it, and HourLog finds that area through its parents
        // when it jumps to an hour.
        column->addWidget(new HourLog(hours.counts, lt(QStringLiteral("perHourApp")), groups, true));
        return scrolling(content);
    }
    if (!ios && m_byHour)
        column->addWidget(note(lt(QStringLiteral("oldAgent"))));
    if (ios)
        column->addWidget(note(iosHistoryNote()));
    column->addWidget(totalCard(record.totalMin));
    QList<Entry> apps;
    for (const auto &[id, minutes] : record.apps)
        apps.append({ id, minutes });
    // Longest use first; the stable sort leaves apps with equal minutes in the order in which the
    // record lists them.
    std::stable_sort(apps.begin(), apps.end(), [](const Entry &a, const Entry &b) { return a.second > b.second; });
    // The longest use fills its bar: with 120 and 30 minutes the fractions are 1.0 and 0.25. The
    // lower bound of 1 avoids a division by zero when each app has 0 minutes.
    const int largest = std::max(1, apps.isEmpty() ? 1 : apps.first().second);
    for (const Entry &app : std::as_const(apps))
        column->addWidget(
            new UsageRow(appName(m_device, app.first), valueText(app.second), double(app.second) / largest));
    column->addStretch(1);
    return scrolling(content);
}

QWidget *LogsTab::webView(const std::optional<UsageDay> &record)
{
    const S &txt = l10n::texts();
    // A day without a record goes on with empty lists instead of leaving early, so the choice of
    // the empty text stays in one place below.
    const QList<SiteVisit> sites = record ? groupSites(record->domains, record->visits) : QList<SiteVisit>();
    const TextSet browsed = record ? record->browsed : TextSet();
    const WebFilterView view = filterBrowsed(sites, browsed, m_showAll);
    // Worked out once for all rows, from the tab's own copy of the device. That is why blockSite()
    // has to renew m_device before it draws again.
    const BlockedDomains blocked = blockedDomainsFor(m_device.policy);
    QPointer<LogsTab> self(this);

    QWidget *content = nullptr;
    if (!view.kept.isEmpty() && m_byHour) {
        const SiteHours hours = siteHours(view.kept);
        QList<HourGroup> groups;
        for (const SiteHour &h : hours.hours) {
            HourGroup group { h.hour,
                lt(QStringLiteral("sites"), { { QStringLiteral("n"), QString::number(h.rows.size()) } }), {} };
            for (const SiteHourRow &r : h.rows) {
                // r.site is an index into view.kept. The site is copied because the tap handler
                // captures it and runs long after view is gone.
                const SiteVisit site = view.kept[r.site];
                QStringList times;
                for (int m : r.minutes)
                    times.append(hhmmOfMinute(m));
                group.rows.append(siteRow(site.key, isDomainBlocked(site.key, blocked),
                    times.join(QStringLiteral(" · ")), QString(), [self, site] {
                        if (self)
                            self->openSite(site);
                    }));
            }
            groups.append(group);
        }
        // Sites without a known time form a last group with hour -1. HourLog gives it a header but
        // neither a bar to tap nor a chip, as it takes only hours from 0 up for those.
        if (!hours.unknown.isEmpty()) {
            HourGroup group { -1,
                lt(QStringLiteral("sites"), { { QStringLiteral("n"), QString::number(hours.unknown.size()) } }), {} };
            for (qsizetype i : hours.unknown) {
                const SiteVisit site = view.kept[i];
                group.rows.append(siteRow(site.key, false, QString(), txt.lan2(site.minutes), [self, site] {
                    if (self)
                        self->openSite(site);
                }));
            }
            groups.append(group);
        }
        // Not embedded: nothing else scrolls with this log, so it brings its own scroll area, and
        // the filter chip added below stays in sight above it.
        content = new HourLog(hours.counts, lt(QStringLiteral("perHourWeb")), groups, false);
    } else if (!view.kept.isEmpty()) {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 8, 16, 16);
        column->setSpacing(2);
        for (const SiteVisit &site : view.kept)
            column->addWidget(siteRow(
                site.key, isDomainBlocked(site.key, blocked), visitSpan(site), txt.lan2(site.minutes), [self, site] {
                    if (self)
                        self->openSite(site);
                }));
        column->addStretch(1);
        // Two kinds of empty day are told apart: with nothing hidden there was no site to show,
        // while otherwise the filter left none of the sites, and the chip above the text can bring
        // them back.
        content = scrolling(list);
    } else if (view.hidden == 0) {
        content = centred(txt.ngayKhongCoNhatKy(dayMonth(m_day), txt.truyCapWeb(), m_device.name));
    } else {
        content = centred(lt(QStringLiteral("noBrowsed")));
    }
    if (view.hidden == 0)
        return content;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *chip = new Chip(m_showAll
            ? lt(QStringLiteral("onlyBrowsed"))
            : lt(QStringLiteral("showAll"), { { QStringLiteral("n"), QString::number(view.hidden) } }));
    chip->setObjectName(QStringLiteral("browsedFilter"));
    chip->setCheckable(true);
    // Set before the signal is connected; otherwise building a checked chip would emit toggled,
    // redraw the body and build the chip again without end.
    chip->setChecked(m_showAll);
    // setShowAll() replaces the body this chip belongs to, so the change is queued until the chip
    // has finished handling its click. The tab may go in between, hence the second test of self.
    connect(chip, &QAbstractButton::toggled, this, [self](bool on) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, on] {
                    if (self)
                        self->setShowAll(on);
                },
                Qt::QueuedConnection);
    });
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(16, 0, 16, 0);
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    column->addWidget(content, 1);
    return box;
}

void LogsTab::openSite(const SiteVisit &site)
{
    auto *route = new BottomSheetRoute(siteSheet(site), BottomSheetOptions { 0.8, true });
    // The route is handed over only if there is a Navigator above this tab; without one it still
    // belongs to this method and is deleted here.
    if (Navigator *nav = Navigator::of(this))
        nav->push(route, this);
    else
        delete route;
}

QWidget *LogsTab::siteSheet(const SiteVisit &site)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("siteSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(8);
    auto *title = new Label(site.key, t.titleLarge, role::onSurface);
    title->setObjectName(QStringLiteral("siteTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    for (const SessionRow &session : sessionRows(site)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconView(Icon::schedule, 20, role::onSurfaceVariant));
        auto *when = new Label(session.title, t.bodyLarge, role::onSurface);
        when->setObjectName(QStringLiteral("sessionTitle"));
        row->addWidget(when, 1);
        if (!session.length.isEmpty())
            row->addWidget(new Label(session.length, t.bodyMedium, role::onSurfaceVariant));
        column->addLayout(row);
    }
    // Without recorded visits the sheet shows the value from site.minutes, so that it does not
    // stay empty under the title.
    if (site.visits.isEmpty())
        column->addWidget(new Label(txt.lan2(site.minutes), t.bodyLarge, role::onSurface));
    if (site.domains.size() >= 2) {
        auto *domains = new Label(l10n::joinList(site.domains), t.bodySmall, role::onSurfaceVariant);
        domains->setWordWrap(true);
        column->addWidget(domains);
    }
    // m_device is a copy that can lag behind the store, so the policy and the right to edit are
    // taken from the store's entry with the same id. The copy serves only when the store lists no
    // such device.
    const Device *current = nullptr;
    for (const Device &d : m_store.devices())
        if (d.id == m_device.id)
            current = &d;
    const Policy &policy = current ? current->policy : m_device.policy;
    // The button needs both the right to edit and a key that is not itself in the block list. This
    // looks up the key directly and does not use the isDomainBlocked() test behind the marks of
    // the rows.
    if (!policy.web.blockList.contains(site.key) && m_store.canEditDevice(current ? *current : m_device)) {
        auto *block = makeButton(ButtonKind::tonal, txt.chan3(site.key));
        block->setObjectName(QStringLiteral("blockSite"));
        setButtonIcon(block, Icon::block);
        QPointer<LogsTab> self(this);
        const QString key = site.key;
        // The sheet closes at once and does not wait for the save, which runs on the tab. The key
        // is copied beforehand because the site reference does not outlive the building of the
        // sheet.
        connect(block, &QPushButton::clicked, sheet, [self, sheet, key] {
            popRoute(sheet);
            if (self) {
                QCoro::Task<bool> started = self->blockSite(key);
                Q_UNUSED(started);
            }
        });
        column->addSpacing(8);
        column->addWidget(block, 0, Qt::AlignLeading);
    }
    return sheet;
}

// The site is taken by value because a coroutine keeps its own copy of such a parameter, while a
// reference could dangle after the first wait.
QCoro::Task<bool> LogsTab::blockSite(QString site)
{
    QPointer<LogsTab> self(this);
    FamilyStore *store = &m_store;
    const Device device = m_device;
    // The action captures the store and copies of the device and site, not the tab, so it does not
    // depend on the tab staying alive while the save runs.
    std::function<QCoro::Task<void>()> action = [store, device, site] {
        return savePart(*store, device, [site](Policy &p) { p = withBlockedSite(p, site); });
    };
    // A refused save is said, and the store puts the server's list back.
    const QPointer<QWidget> view(this);
    const bool saved = co_await runAction(view, std::move(action), saveReport());
    // The tab may have been destroyed during the wait, so from here on its members are reached
    // through self and only after this test.
    if (saved && self) {
        // Takes over the device as the store now holds it, so the redrawn rows carry the block
        // mark. If the id is no longer listed, the old copy stays.
        for (const Device &d : self->m_store.devices())
            if (d.id == self->m_device.id)
                self->m_device = d;
        self->draw();
    }
    co_return saved;
}

} // namespace hvt
