/*
 * Lets a parent edit the web filter of one device on a working copy, m_filter, and writes it to
 * the store only on save. Handlers build a changed WebFilter and pass it to setFilter, which
 * replaces the copy and calls refresh to bring the widgets into line with it. The widgets are made
 * by build, which runs once at construction and again on a language change, and are found later
 * through maps keyed by mode, category id or name. Text typed but not yet added lives only in the
 * two input fields, so unsaved, changeEvent and save each deal with it separately.
 */
#include "rules/web_filter_screen.h"

#include "rules/app_time_screen.h"
#include "rules/filter_parts.h"
#include "rules/quick_block.h"
#include "rules/rule_parts.h"
#include "rules/time_rule.h"

#include "devices/ios_texts.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "net/family_store.h"

#include "i18n.h"
#include "web_categories.h"

#include "feature_tables.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The iPhone and iPad notes are the devices' shared iOS texts.
QString iosNote(const QString &key)
{
    return ik(key);
}

// The layout is reached later through box->layout(), both to refill the chips and to read them
// back in shownChips.
QWidget *chipBox()
{
    auto *box = new QWidget;
    new FlowLayout(box, 8, 8);
    return box;
}

// The hint doubles as the accessible name, since these fields have no label of their own. The
// caller's input hints are added to the two set here, so Qt::ImhNone leaves just those two.
QLineEdit *textField(const QString &hint, Qt::InputMethodHints hints)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setInputMethodHints(hints | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // A web address or a channel link; nothing longer has a use here.
    field->setMaxLength(2048);
    return field;
}

} // namespace

QString allowOnlyText(const QString &key)
{
    return l10n::featureText(feature_text::allowOnlyTable(), key);
}

// The order matters: build sets the title on the frame's app bar, so the frame comes first, and
// unsaved reads the input fields, so it is handed over after build has made them. The frame starts
// with an empty title because build fills it in the current language.
WebFilterScreen::WebFilterScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_filter(device.policy.web)
{
    setObjectName(QStringLiteral("webFilterScreen"));
    m_scaffold = pageFrame(this, QString());
    auto *saveButton = new SaveButton([this] { return save(); });
    saveButton->setObjectName(QStringLiteral("saveWebFilter"));
    m_scaffold->appBar()->addAction(saveButton);
    m_save = saveButton;
    build();
    askBeforeDiscarding(
        this, [this] { return unsaved(); }, saveButton->button());
}

// Compares with the policy the store holds now, not with the one the screen was opened with. If
// the store no longer knows the device, just the typed text counts as unsaved.
bool WebFilterScreen::unsaved() const
{
    const Device *held = m_store.device(m_device.id);
    // Typed text counts although it is not part of m_filter; blanks alone do not.
    const bool typed = !m_siteField->text().trimmed().isEmpty() || !m_channelField->text().trimmed().isEmpty();
    return typed || (held && !(held->policy.web == m_filter));
}

// Both texts must be read before build, which points the field members at new, empty widgets.
// Edits in m_filter need no such care, because build shows whatever the working copy holds.
void WebFilterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The working copy is the screen's own; the body is made again in the new
    // language with what was typed in its fields.
    const QString site = m_siteField->text();
    const QString channel = m_channelField->text();
    build();
    m_siteField->setText(site);
    m_channelField->setText(channel);
}

// Makes the whole body anew and may run more than once. The closing refresh touches widgets of
// every section, so all sections must have been built by then, and a new section that refresh
// fills has to be added before that call.
void WebFilterScreen::build()
{
    const S &txt = l10n::texts();
    m_scaffold->appBar()->setTitle(txt.locWeb2());
    // These maps hold plain pointers into the previous body, so they are emptied before the new
    // widgets are entered.
    m_modes.clear();
    m_categoryChips.clear();
    m_switches.clear();
    m_lists.clear();
    m_listHeaders.clear();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new BlockNowCard(m_store, m_device.id, false, true));
    // The handler does not touch the row itself: it makes a changed copy of the filter, and the
    // refresh that follows sets the switch from that copy.
    m_main = new SwitchRow(txt.batLocWeb(), txt.apDungChoMoiTrinh(), [this](bool on) {
        setFilter(m_filter.copyWith([on](WebFilter &f) { f.enabled = on; }));
    });
    m_main->setObjectName(QStringLiteral("webMainSwitch"));
    column->addWidget(m_main);
    column->addWidget(levelSection());
    column->addWidget(switchesSection());
    column->addWidget(channelSection());
    column->addWidget(siteSection());
    column->addWidget(hoursSection());
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    refresh();
}

// Makes the mode rows, the summary line, the note and the category chips without any state;
// refresh later checks the right radio and decides which of the parts below the rows are visible.
QWidget *WebFilterScreen::levelSection()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new SectionHeader(txt.cheDoLoc()));
    const std::pair<WebMode, QString> modes[] = {
        { WebMode::light, webLevelName(WebFilterLevel::light) },
        { WebMode::moderate, webLevelName(WebFilterLevel::moderate) },
        { WebMode::strict, webLevelName(WebFilterLevel::strict) },
        { WebMode::custom, webLevelName(WebFilterLevel::custom) },
        { WebMode::allowOnly, allowOnlyText(QStringLiteral("mode")) },
    };
    for (const auto &[mode, label] : modes) {
        auto *row = new Tappable;
        shrinkable(row);
        row->setRadius(12);
        row->setAccessibleName(label);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(12);
        auto *radio = new QRadioButton;
        // Each radio sits in a row of its own and refresh sets them all from the one current mode,
        // so Qt's own exclusive handling is switched off.
        radio->setAutoExclusive(false);
        // Clicks pass through the radio to the row, and with no focus either, the row's tap
        // handler is the one way to choose a mode. The radio only shows the result.
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        radio->setFocusPolicy(Qt::NoFocus);
        line->addWidget(radio, 0, Qt::AlignTop);
        line->addWidget(wrappedLabel(label, t.bodyLarge, role::onSurface), 1);
        row->setOnTap([this, chosen = mode] { chooseMode(chosen); });
        column->addWidget(row);
        m_modes[mode] = radio;
    }
    m_modeLine = wrappedLabel(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_modeLine->setContentsMargins(8, 4, 8, 0);
    column->addWidget(m_modeLine);
    m_modeNote = wrappedLabel(allowOnlyText(QStringLiteral("note")), t.bodyMedium.withSize(13), role::onSurfaceVariant);
    m_modeNote->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_modeNote);
    m_categories = chipBox();
    m_categories->setContentsMargins(8, 4, 8, 4);
    for (const WebCategory &c : builtInCategories()) {
        auto *chip = new Chip(c.name());
        chip->setCheckable(true);
        // The handler outlives this loop, so it captures a copy of the id and not a reference to
        // the category.
        const QString id = c.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id](bool on) { setCategory(id, on); });
        m_categories->layout()->addWidget(chip);
        m_categoryChips[id] = chip;
    }
    column->addWidget(m_categories);
    return box;
}

// Binds one bool of WebFilter to a switch through a pointer to member: "shorts" with
// &WebFilter::blockShorts makes a row whose handler sets blockShorts. The name is also the key in
// m_switches, and refresh looks it up with at(), which throws for an unknown key, so both places
// must use the same name.
SwitchRow *WebFilterScreen::addSwitch(
    QVBoxLayout *column, const QString &name, const QString &title, const QString &subtitle, bool WebFilter::*field)
{
    auto *row = new SwitchRow(title, subtitle, [this, field](bool on) {
        setFilter(m_filter.copyWith([field, on](WebFilter &f) { f.*field = on; }));
    });
    row->setObjectName(name);
    column->addWidget(row);
    m_switches[name] = row;
    return row;
}

QWidget *WebFilterScreen::switchesSection()
{
    const S &txt = l10n::texts();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    addSwitch(column, QStringLiteral("safeSearch"), txt.timKiemAnToan(), txt.batSafesearchChoGoogleBing(),
        &WebFilter::forceSafeSearch);
    if (m_device.platform == DevicePlatform::ios)
        column->addWidget(noteRow(Icon::info, iosNote(QStringLiteral("pathNote"))));
    addSwitch(column, QStringLiteral("youtubeStrict"), txt.youtubeNghiemNgat(), txt.youtubeNghiemNgatMoTa(),
        &WebFilter::youtubeStrict);
    addSwitch(column, QStringLiteral("shorts"), txt.chanYoutubeShorts(), txt.chanYoutubeShortsMoTa(),
        &WebFilter::blockShorts);
    // Placed right below the Shorts switch; refresh shows or hides it after each change of the
    // filter.
    m_accessibility = noteRow(Icon::warning, txt.canTroNangShorts(), role::error);
    column->addWidget(m_accessibility);
    addSwitch(column, QStringLiteral("facebook"), txt.chanVideoFacebook(), txt.chanVideoFacebookMoTa(),
        &WebFilter::blockFbVideo);
    addSwitch(
        column, QStringLiteral("zalo"), txt.chanVideoGameZalo(), txt.chanVideoGameZaloMoTa(), &WebFilter::blockZaloMedia);
    return box;
}

// The channel field, its chips and the switch that depends on them. Return in the field and the
// add button lead to the same addChannel, and the chip box is filled by refreshLists under the key
// "channels".
QWidget *WebFilterScreen::channelSection()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionHeader(txt.kenhYoutube()));
    column->addWidget(wrappedLabel(txt.kenhYoutubeMoTa(), t.bodyMedium, role::onSurfaceVariant));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_channelField = textField(txt.viDuKenhYoutube(), Qt::ImhUrlCharactersOnly);
    m_channelField->setObjectName(QStringLiteral("channelField"));
    connect(m_channelField, &QLineEdit::returnPressed, this, &WebFilterScreen::addChannel);
    row->addWidget(m_channelField, 1);
    QPushButton *add = tonalIconButton(Icon::add, txt.them());
    add->setObjectName(QStringLiteral("addChannel"));
    connect(add, &QPushButton::clicked, this, &WebFilterScreen::addChannel);
    row->addWidget(add);
    column->addLayout(row);
    m_lists[QStringLiteral("channels")] = chipBox();
    column->addWidget(m_lists[QStringLiteral("channels")]);
    addSwitch(column, QStringLiteral("channelsOnly"), txt.chiChoXemKenhNay(), txt.chiChoXemKenhNayMoTa(),
        &WebFilter::youtubeChannelsAllowOnly);
    addSwitch(column, QStringLiteral("bypass"), txt.chanTrinhDuyetVaVpn(), txt.torOperaVpnDungSan(),
        &WebFilter::blockOtherBrowsers);
    return box;
}

// One field serves two lists: the block and allow buttons both call addSite and differ only in the
// flag. The chip boxes made here stay empty until refreshLists fills them under their keys
// "quick", "block" and "allow".
QWidget *WebFilterScreen::siteSection()
{
    const S &txt = l10n::texts();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionHeader(txt.tuThemTrangWeb()));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_siteField = textField(txt.viDuYoutubeCom(), Qt::ImhNone);
    m_siteField->setObjectName(QStringLiteral("siteField"));
    row->addWidget(m_siteField, 1);
    QPushButton *block = tonalIconButton(Icon::block, txt.chan());
    block->setObjectName(QStringLiteral("blockSite"));
    connect(block, &QPushButton::clicked, this, [this] { addSite(true); });
    row->addWidget(block);
    QPushButton *allow = tonalIconButton(Icon::check, txt.luonChoPhep());
    allow->setObjectName(QStringLiteral("allowSite"));
    connect(allow, &QPushButton::clicked, this, [this] { addSite(false); });
    row->addWidget(allow);
    column->addLayout(row);
    m_lists[QStringLiteral("quick")] = chipBox();
    column->addWidget(m_lists[QStringLiteral("quick")]);

    auto *blocked = new QWidget;
    auto *blockedColumn = new QVBoxLayout(blocked);
    blockedColumn->setContentsMargins(0, 0, 0, 0);
    blockedColumn->setSpacing(8);
    blockedColumn->addWidget(new SectionHeader(txt.dangChanThem()));
    m_lists[QStringLiteral("block")] = chipBox();
    blockedColumn->addWidget(m_lists[QStringLiteral("block")]);
    if (m_device.platform == DevicePlatform::ios) {
        // Which of the two iOS notes appears depends on whether the device reports the feature
        // "siteApps".
        const bool siteApps = m_device.status.features.contains(QStringLiteral("siteApps"));
        blockedColumn->addWidget(noteRow(Icon::info, iosNote(siteApps ? QStringLiteral("siteAppsNote")
                                                                      : QStringLiteral("siteAppsOld"))));
    }
    // The entry is the wrapper around heading, chips and note, so an empty block list hides all of
    // them together. The allow list below is wrapped in the same way.
    m_listHeaders[QStringLiteral("block")] = blocked;
    column->addWidget(blocked);

    auto *allowed = new QWidget;
    auto *allowedColumn = new QVBoxLayout(allowed);
    allowedColumn->setContentsMargins(0, 0, 0, 0);
    allowedColumn->setSpacing(8);
    auto *header = new SectionHeader(QString());
    // Kept because the heading's words depend on the mode: refresh writes one text for the
    // allow-only mode and another for the rest.
    m_allowedHeader = header->label();
    allowedColumn->addWidget(header);
    m_lists[QStringLiteral("allow")] = chipBox();
    allowedColumn->addWidget(m_lists[QStringLiteral("allow")]);
    m_listHeaders[QStringLiteral("allow")] = allowed;
    column->addWidget(allowed);
    return box;
}

// Rows for sites with their own hours go into m_timedRows, a bare layout without a widget, which
// is why refreshLists and shownChips handle it apart from the chip boxes in m_lists.
QWidget *WebFilterScreen::hoursSection()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionHeader(txt.gioVaoTungTrang()));
    column->addWidget(wrappedLabel(txt.gioVaoTungTrangGiaiThich(), t.bodyMedium, role::onSurfaceVariant));
    if (m_device.platform == DevicePlatform::ios)
        column->addWidget(noteRow(Icon::info, iosNote(QStringLiteral("siteTimeNote"))));
    m_timedRows = new QVBoxLayout;
    m_timedRows->setSpacing(2);
    column->addLayout(m_timedRows);
    m_lists[QStringLiteral("quickHours")] = chipBox();
    column->addWidget(m_lists[QStringLiteral("quickHours")]);
    return box;
}

// The one way to change m_filter after construction. Assigning the member directly would leave
// switches, chips and summary showing the old state. Taking the filter by value lets callers pass
// a result computed from m_filter itself.
void WebFilterScreen::setFilter(WebFilter filter)
{
    m_filter = std::move(filter);
    refresh();
}

// Writes the state of every control from m_filter and reads nothing back from the widgets, so it
// can be called after any change. It needs a finished build.
void WebFilterScreen::refresh()
{
    const S &txt = l10n::texts();
    m_main->setChecked(m_filter.enabled);
    // The mode is derived from the filter rather than stored beside it, so the radios cannot drift
    // away from the settings.
    const WebMode mode = webMode(m_filter);
    for (const auto &[m, radio] : m_modes)
        radio->setChecked(m == mode);
    m_modeLine->setVisible(mode != WebMode::custom);
    m_modeNote->setVisible(mode == WebMode::allowOnly);
    m_categories->setVisible(mode == WebMode::custom);
    // In allow-only mode the line names the allowed sites, or says that there are none; otherwise
    // it names the blocked categories. For custom the text is set too but stays hidden, since the
    // chips already show the choice.
    if (mode == WebMode::allowOnly) {
        m_modeLine->setText(m_filter.allowList.isEmpty()
                ? allowOnlyText(QStringLiteral("empty"))
                : allowOnlyText(QStringLiteral("only"))
                      .replace(QStringLiteral("{list}"), l10n::joinList(m_filter.allowList)));
    } else {
        QStringList names;
        // Names follow the order of blockedCategoryIds, not that of the built-in list. An id
        // without a built-in category adds no name.
        for (const QString &id : blockedCategoryIds(m_filter))
            for (const WebCategory &c : builtInCategories())
                if (c.id == id)
                    names.append(c.name());
        m_modeLine->setText(txt.dangChan(l10n::joinList(names)));
    }
    // The chips follow customCategories in every mode, even while hidden, so they are right as
    // soon as custom is chosen.
    for (const auto &[id, chip] : m_categoryChips)
        chip->setChecked(m_filter.customCategories.count(id) > 0);
    auto set = [this](const char *name, bool on) { m_switches.at(QString::fromLatin1(name))->setChecked(on); };
    set("safeSearch", m_filter.forceSafeSearch);
    // Strict mode needs safe search; the stored choice waits for it.
    set("youtubeStrict", m_filter.forceSafeSearch && m_filter.youtubeStrict);
    m_switches.at(QStringLiteral("youtubeStrict"))->setEnabled(m_filter.forceSafeSearch);
    set("shorts", m_filter.blockShorts);
    set("facebook", m_filter.blockFbVideo);
    set("zalo", m_filter.blockZaloMedia);
    set("channelsOnly", m_filter.youtubeChannelsAllowOnly);
    // Restricting to listed channels can be switched only while a channel is listed. Unlike
    // youtubeStrict above, the check mark keeps showing the stored flag while the row is disabled.
    m_switches.at(QStringLiteral("channelsOnly"))->setEnabled(!m_filter.youtubeChannels.isEmpty());
    set("bypass", m_filter.blockOtherBrowsers);
    m_accessibility->setVisible(needsAccessibilityWarning(m_device.platform, m_filter, m_device.status.warnings));
    m_allowedHeader->setText(mode == WebMode::allowOnly ? allowOnlyText(QStringLiteral("listTitle")) : txt.luonChoPhep());
    refreshLists();
}

// Empties and refills every chip box and the rows with hours. Pointers to single chips or rows
// must therefore not be kept across a call of setFilter.
void WebFilterScreen::refreshLists()
{
    // The box must exist in m_lists, as at() throws otherwise, while a wrapper in m_listHeaders is
    // optional: "block" and "allow" have one, "channels" and "quick" do not. Without entries both
    // box and wrapper are hidden.
    auto refill = [this](const QString &name, const QStringList &entries, auto makeChip) {
        QWidget *box = m_lists.at(name);
        clearLayout(box->layout());
        for (const QString &entry : entries)
            box->layout()->addWidget(makeChip(entry));
        box->setVisible(!entries.isEmpty());
        if (const auto header = m_listHeaders.find(name); header != m_listHeaders.end())
            header->second->setVisible(!entries.isEmpty());
    };
    // Turns a function that takes a filter and an entry and gives the filter without it into a
    // maker of chips. The entry is captured by value because the list it came from is replaced on
    // removal, while m_filter is read at the moment of the tap, not when the chip is made.
    auto removable = [this](auto remove) {
        return [this, remove](const QString &entry) -> QWidget * {
            return new RemovableChip(entry, [this, remove, entry] { setFilter(remove(m_filter, entry)); });
        };
    };
    refill(QStringLiteral("channels"), m_filter.youtubeChannels, removable(&withoutChannel));
    refill(QStringLiteral("block"), m_filter.blockList, removable(&withoutBlocked));
    refill(QStringLiteral("allow"), m_filter.allowList, removable(&withoutAllowed));

    QStringList quick;
    // Offers only what is not yet in blockList, so a tapped suggestion goes away once the site is
    // listed and comes back when it is removed there.
    for (const QString &site : quickBlockSites())
        if (!m_filter.blockList.contains(site))
            quick.append(site);
    refill(QStringLiteral("quick"), quick, [this](const QString &site) -> QWidget * {
        auto *chip = new Chip(site, Chip::Kind::action);
        chip->setLeadingIcon(Icon::add);
        connect(chip, &QAbstractButton::clicked, this, [this, site] { quickAdd(site); });
        return chip;
    });

    const QStringList timed = sortedTimedSites(m_filter);
    QStringList quickHours;
    for (const QString &site : quickTimedSites())
        if (!timed.contains(site))
            quickHours.append(site);
    const S &txt = l10n::texts();
    // Filled by hand instead of through refill, because the chip that opens setHours always comes
    // first and the box must stay visible even when there is no suggestion left.
    QWidget *hoursBox = m_lists.at(QStringLiteral("quickHours"));
    clearLayout(hoursBox->layout());
    auto *setChip = new Chip(txt.datGioChoTrang(), Chip::Kind::action);
    setChip->setObjectName(QStringLiteral("setHoursChip"));
    setChip->setLeadingIcon(Icon::schedule);
    connect(setChip, &QAbstractButton::clicked, this, &WebFilterScreen::setHours);
    hoursBox->layout()->addWidget(setChip);
    for (const QString &site : quickHours) {
        auto *chip = new Chip(site, Chip::Kind::action);
        chip->setLeadingIcon(Icon::schedule);
        connect(chip, &QAbstractButton::clicked, this, [this, site] { editSite(site); });
        hoursBox->layout()->addWidget(chip);
    }

    const Theme &t = currentTheme();
    clearLayout(m_timedRows);
    for (const QString &site : timed) {
        auto *row = new Tappable;
        shrinkable(row);
        row->setObjectName(QStringLiteral("timedSite"));
        row->setRadius(12);
        row->setAccessibleName(site);
        row->setOnTap([this, site] { editSite(site); });
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 4, 6);
        line->setSpacing(12);
        line->addWidget(new IconView(Icon::schedule, 22, role::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new Label(site, t.bodyLarge, role::onSurface);
        name->setElided(true);
        texts->addWidget(name);
        // A site without windows gives an empty list, which appRuleSummary leaves out; with both
        // parts present they appear on one line, the daily limit first.
        texts->addWidget(wrappedLabel(appRuleSummary(m_filter.siteLimits.value(site),
                                          m_filter.siteWindows.value(site).value_or(QList<AppWindow> {})),
            t.bodyMedium, role::primary));
        line->addLayout(texts, 1);
        auto *remove = new IconButton(Icon::remove, txt.boKhungGio());
        connect(remove, &QAbstractButton::clicked, this, [this, site] { removeSite(site); });
        line->addWidget(remove);
        m_timedRows->addWidget(row);
    }
}

// Hands the whole filter to withMode, so what a mode means for the single settings is decided
// there and not on this screen.
void WebFilterScreen::chooseMode(WebMode mode)
{
    setFilter(withMode(m_filter, mode));
}

void WebFilterScreen::setCategory(const QString &id, bool blocked)
{
    setFilter(withCategory(m_filter, id, blocked));
}

// With no result from addDomain, the filter and the typed text both stay as they are. On success
// the field is emptied, so the same text no longer counts as unsaved and save does not ask about
// it.
void WebFilterScreen::addSite(bool block)
{
    const std::optional<WebFilter> next = addDomain(m_filter, m_siteField->text(), block);
    if (!next)
        return;
    m_siteField->clear();
    setFilter(*next);
}

void WebFilterScreen::quickAdd(const QString &domain)
{
    setFilter(quickBlock(m_filter, domain));
}

// Works like addSite but tells the parent when the text is refused. An emptied field is the sign
// of success, and save depends on that.
void WebFilterScreen::addChannel()
{
    // The qualifier is needed: inside the class the plain name finds this member function and
    // hides the free function.
    const std::optional<WebFilter> next = hvt::addChannel(m_filter, m_channelField->text());
    if (!next) {
        showSnackBar(this, l10n::texts().kenhKhongHopLe());
        return;
    }
    m_channelField->clear();
    setFilter(*next);
}

// A site already typed in the section above is used directly; otherwise a small dialog asks for
// one. Both ways end in editSite, which checks the text.
void WebFilterScreen::setHours()
{
    const QString typed = m_siteField->text();
    if (!typed.trimmed().isEmpty()) {
        editSite(typed);
        return;
    }
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.datGioChoTrang());
    box->setObjectName(QStringLiteral("askSiteDialog"));
    QLineEdit *field = textField(txt.viDuYoutubeCom(), Qt::ImhUrlCharactersOnly);
    field->setObjectName(QStringLiteral("askSiteField"));
    box->addContent(field);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *go = box->addAction(txt.tiepTuc(), true);
    go->setObjectName(QStringLiteral("askSiteContinue"));
    connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    connect(go, &QPushButton::clicked, box, [box, field] { popRoute(box, field->text()); });
    // Return presses the continue button, so keyboard and mouse close the dialog through the same
    // handler with the field's text.
    connect(field, &QLineEdit::returnPressed, go, &QPushButton::click);
    QPointer<WebFilterScreen> self(this);
    showDialog(this, box).then(this, [self](const QVariant &answer) {
        // Cancel closes without a value, so only an answer that really is a string goes on. An
        // empty string gets through here and is left to siteDomain in editSite.
        if (self && answer.canConvert<QString>() && answer.typeId() == QMetaType::QString)
            self->editSite(answer.toString());
    });
    field->setFocus(Qt::OtherFocusReason);
}

// Reached from typed text, suggestions and existing rows alike. Text is first brought to a domain
// by siteDomain, and that form is the key for limits and windows, so an existing rule is found and
// opened for editing instead of a blank one.
void WebFilterScreen::editSite(const QString &typed)
{
    const std::optional<QString> domain = siteDomain(typed);
    if (!domain)
        return;
    const TimeRule rule { m_filter.siteLimits.value(*domain),
        m_filter.siteWindows.value(*domain).value_or(QList<AppWindow> {}) };
    QPointer<WebFilterScreen> self(this);
    const QString site = *domain;
    editTimeRule(this, site, rule, l10n::texts().thoiGianWebGanDung())
        .then(this, [self, site](const std::optional<TimeRule> &result) {
            if (!self || !result)
                return;
            // Applied to the filter as it is when the dialog closes, not as it was when it opened,
            // so the new rule is added to the current working copy.
            const std::optional<WebFilter> next = withSiteRule(self->m_filter, site, result->limitMin, result->windows);
            if (!next)
                return;
            self->m_siteField->clear();
            self->setFilter(*next);
        });
}

void WebFilterScreen::removeSite(const QString &domain)
{
    setFilter(withoutSiteRule(m_filter, domain));
}

// Runs in order: typed channel, typed site, then the store. A refused channel or a cancelled
// question ends it before anything is stored, and the screen stays open with the edits in
// m_filter.
QCoro::Task<void> WebFilterScreen::save()
{
    QPointer<WebFilterScreen> self(this);
    // What was typed and not yet added is what the parent meant to save: a
    // channel goes onto its list, a site onto the list the parent picks.
    if (!m_channelField->text().trimmed().isEmpty()) {
        addChannel();
        // addChannel returns nothing, but it empties the field only when the channel was taken, so
        // remaining text means it was refused.
        if (!m_channelField->text().isEmpty())
            co_return; // not a channel: said, and left for the parent to mend
    }
    if (const std::optional<QString> site = siteDomain(m_siteField->text())) {
        const S &txt = l10n::texts();
        auto *box = new DialogBox(*site);
        box->setObjectName(QStringLiteral("typedSiteDialog"));
        box->addMessage(txt.trangChuaThem(*site));
        QPushButton *cancel = box->addAction(txt.huy(), false);
        QPushButton *allow = box->addAction(txt.luonChoPhep(), false);
        allow->setObjectName(QStringLiteral("typedSiteAllow"));
        QPushButton *block = box->addAction(txt.chan(), true);
        block->setObjectName(QStringLiteral("typedSiteBlock"));
        // Three outcomes travel in one QVariant: invalid for cancel, false for allow and true for
        // block. The test for isValid below keeps cancel apart from allow, as toBool gives false
        // for both.
        connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
        connect(allow, &QPushButton::clicked, box, [box] { popRoute(box, false); });
        connect(block, &QPushButton::clicked, box, [box] { popRoute(box, true); });
        Pending<QVariant> asked = showDialog(this, box);
        const QVariant answer = co_await asked;
        // The screen may have been destroyed while the question was open, so self is tested before
        // any member is used. On cancel the site stays in its field, but a channel added above
        // remains in the working copy.
        if (!self || !answer.isValid())
            co_return;
        // addSite reads the field again rather than taking the domain, so the field must not be
        // cleared before this call.
        addSite(answer.toBool());
    }
    // Copied only now, so that the channel and site added above are included. The edit owns this
    // copy and replaces just the web part of the policy it is given, leaving the other rules as
    // they are there.
    const WebFilter web = m_filter;
    std::function<void(Policy &)> edit = [web](Policy &q) { q.web = web; };
    co_await saveAndClose(this, m_store, m_device, std::move(edit));
}

// Gives null for a mode without a row. The pointer is good only until the next build, as a
// language change makes new radios.
QRadioButton *WebFilterScreen::modeButton(WebMode mode) const
{
    const auto it = m_modes.find(mode);
    return it == m_modes.end() ? nullptr : it->second;
}

// isVisibleTo asks whether the line would show if this screen were shown, so the result is right
// before the screen appears. It is empty in custom mode, where refresh hides the line.
QString WebFilterScreen::modeSummary() const
{
    return m_modeLine->isVisibleTo(this) ? m_modeLine->text() : QString();
}

Chip *WebFilterScreen::categoryChip(const QString &id) const
{
    const auto it = m_categoryChips.find(id);
    return it == m_categoryChips.end() ? nullptr : it->second;
}

// Unlike the at() lookups in refresh, an unknown name gives null here instead of an exception.
SwitchRow *WebFilterScreen::switchRow(const QString &name) const
{
    const auto it = m_switches.find(name);
    return it == m_switches.end() ? nullptr : it->second;
}

bool WebFilterScreen::accessibilityWarningShown() const
{
    return m_accessibility->isVisibleTo(this);
}

// Reads the texts back from the widgets, not from m_filter, so it reports what is on the screen.
// An unknown key and a hidden box both give an empty list.
QStringList WebFilterScreen::shownChips(const QString &list) const
{
    // The rows with hours have no box in m_lists; each carries its site as accessible name, and
    // that is what is returned, in the order shown.
    if (list == QLatin1String("timed")) {
        QStringList out;
        for (int i = 0; i < m_timedRows->count(); ++i)
            if (QWidget *w = m_timedRows->itemAt(i)->widget())
                out.append(w->accessibleName());
        return out;
    }
    const auto it = m_lists.find(list);
    if (it == m_lists.end() || !it->second->isVisibleTo(this))
        return {};
    QStringList out;
    QLayout *layout = it->second->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        // A box holds either removable entries or plain chips, so both types are tried. For
        // "quickHours" the result starts with the text of the chip that opens setHours.
        if (const auto *chip = qobject_cast<const RemovableChip *>(w))
            out.append(chip->text());
        else if (const auto *plain = qobject_cast<const Chip *>(w))
            out.append(plain->text());
    }
    return out;
}

// Visibility is asked of the wrapper, because that is what refreshLists hides for an empty allow
// list.
QString WebFilterScreen::allowedHeader() const
{
    return m_listHeaders.at(QStringLiteral("allow"))->isVisibleTo(this) ? m_allowedHeader->text() : QString();
}

} // namespace hvt
