/*
 * Turns a day's reported minutes into rows on a dashboard card, and leads a parent through placing
 * a call, either on the app's own call page or through a URL handed to the computer. The card's
 * rows come from a plain function over the device's status, and the widget redraws when they
 * differ from what it last drew. The call flows are coroutines: they show a sheet or dialog, wait
 * for its answer as a QVariant, and go on if the widget they started from still exists. An empty
 * answer counts as a dismissal and ends the flow.
 */
#include "rules/ios_call.h"

#include "devices/ios_texts.h"
#include "rules/filter_parts.h"
#include "rules/ios_controls.h"
#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/bottom_sheet.h"
#include "kit/call_url.h"
#include "kit/card.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "pages/session_pages.h"

#include "i18n.h"
#include "ios_rules.h"

#include "feature_tables.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// iosUsageRows compares this with the report's day as plain text, so the zero padding matters:
// month 3 and day 5 must end in "-03-05".
QString dayKeyOf(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// `result` is what the sheet gives back and also goes into the row's object name. Callers compare
// it with fixed words, so it must not be translated, and an empty one would read as a dismissal.
struct Choice {
    QString result;
    Glyph icon;
    QString title;
    QString subtitle;
};

// A sheet of choices under a title; gives the chosen result, or nothing when dismissed.
Pending<QVariant> chooseIn(QWidget *context, const QString &title, const QString &subtitle,
    const QList<Choice> &choices, const QString &footnote = {})
{
    const Theme &t = currentTheme();
    // Built without a parent: it goes to the route at the end, or is deleted by hand when there is
    // no navigator to show it.
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("callChoiceSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(4);
    column->addWidget(wrappedLabel(title, t.titleMedium.withWeight(700), role::onSurface));
    if (!subtitle.isEmpty())
        column->addWidget(wrappedLabel(subtitle, t.bodyMedium, role::onSurfaceVariant));
    for (const Choice &c : choices) {
        auto *row = new Tappable;
        shrinkable(row);
        row->setObjectName(QStringLiteral("choice:") + c.result);
        row->setRadius(14);
        row->setAccessibleName(c.title);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(16);
        line->addWidget(new IconView(c.icon, 24, role::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(wrappedLabel(c.title, t.bodyLarge, role::onSurface));
        if (!c.subtitle.isEmpty())
            texts->addWidget(wrappedLabel(c.subtitle, t.bodyMedium, role::onSurfaceVariant));
        line->addLayout(texts, 1);
        // A copy for the tap handler, which runs after this function has returned, when the
        // caller's list may be gone.
        const QString result = c.result;
        row->setOnTap([row, result] { popRoute(row, result); });
        column->addWidget(row);
    }
    if (!footnote.isEmpty())
        column->addWidget(wrappedLabel(footnote, t.bodySmall, role::onSurfaceVariant));
    Navigator *nav = Navigator::of(context);
    // An invalid QVariant turns into an empty string, so callers handle a missing navigator just
    // like a dismissed sheet.
    if (!nav) {
        delete sheet;
        return resolved(QVariant());
    }
    return nav->push(new BottomSheetRoute(sheet), context);
}

// The in-app choices say what the call page says.
QList<Choice> inAppChoices()
{
    return { { QStringLiteral("video"), RulesIcon::videocam, feature_text::call::video(), {} },
        { QStringLiteral("audio"), RulesIcon::call, feature_text::call::audio(), {} } };
}

// Pushes the call page and finishes when that page closes, not when it opens. Without sessions, a
// context or a navigator it finishes at once. The referenced device is used before the wait and
// not after it.
QCoro::Task<void> openCallScreen(
    QWidget *context, const SessionPages *sessions, FamilyStore &store, const Device &device, bool video)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!sessions || !nav)
        co_return;
    Pending<QVariant> closed = nav->pushPage(sessions->call(store, device, video));
    co_await closed;
}

// The number or Apple Account the parent types; none when cancelled.
Pending<QVariant> askContact(QWidget *context, const QString &initial)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(iosText(QStringLiteral("contact")));
    box->setObjectName(QStringLiteral("contactDialog"));
    auto *field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("contactField"));
    field->setPlaceholderText(iosText(QStringLiteral("contactHint")));
    field->setAccessibleName(iosText(QStringLiteral("contact")));
    field->setMaxLength(254); // the longest e-mail address
    box->addContent(field);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *save = box->addAction(iosText(QStringLiteral("save")), true);
    save->setObjectName(QStringLiteral("contactSave"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    // A field holding nothing but spaces is trimmed to an empty string, which callers take like
    // Cancel. A stored contact can therefore be replaced through this dialog but not cleared.
    QObject::connect(save, &QPushButton::clicked, box, [box, field] { popRoute(box, field->text().trimmed()); });
    // Enter goes through the button's own click, so both ways of saving share one handler.
    QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    Pending<QVariant> answer = showDialog(context, box);
    field->setFocus(Qt::OtherFocusReason);
    return answer;
}

// Stores the contact in the device's iOS rules; true once the server took it.
QCoro::Task<bool> saveContact(QWidget *context, FamilyStore &store, const Device &device, const QString &contact)
{
    // The rules are stored as a whole, so the contact is merged into the store's present copy; the
    // caller's device may be older, and saving from it would undo rules changed since. It serves
    // when the store no longer knows the device.
    const Device *current = store.device(device.id);
    const Device target = current ? *current : device;
    Json rules = ios::withContact(ios::rulesOf(target.policy), contact);
    FamilyStore *s = &store;
    // Holds its own copies of the device and rules, so nothing that happens to the store's copy
    // during the save changes what is sent.
    std::function<QCoro::Task<void>()> action = [s, target, rules] { return saveIosRules(*s, target, rules); };
    QPointer<QWidget> self(context);
    const bool saved = co_await runAction(self, std::move(action));
    co_return saved;
}

// Calls through the computer's own applications: finds the contact, asks for it and saves it if
// there is none, then offers the ways to reach it. The device is taken by value because the
// coroutine goes on after its caller may have let go of it.
QCoro::Task<void> callOutside(QWidget *context, FamilyStore &store, Device device)
{
    QPointer<QWidget> self(context);
    const Device *known = store.device(device.id);
    QString contact = ios::contactOf(ios::rulesOf((known ? *known : device).policy)).value_or(QString());
    if (contact.isEmpty()) {
        Pending<QVariant> asked = askContact(context, QString());
        const QString answer = (co_await asked).toString();
        // Checked after the waits here: the widget may have been destroyed while the dialog was
        // open, and the next step needs it.
        if (!self || answer.isEmpty())
            co_return;
        QCoro::Task<bool> save = saveContact(self, store, device, answer);
        const bool saved = co_await std::move(save);
        // A contact that could not be saved is not called either; the next attempt asks again.
        if (!self || !saved)
            co_return;
        contact = answer;
    }
    // An Apple Account given as an e-mail address cannot be dialled, so "tel" is offered for phone
    // numbers alone. Such an account gets the two FaceTime rows and "edit".
    const bool phone = isPhoneContact(contact);
    QList<Choice> choices {
        { QStringLiteral("facetime"), RulesIcon::videocam, iosText(QStringLiteral("video")), {} },
        { QStringLiteral("facetime-audio"), RulesIcon::call, iosText(QStringLiteral("audio")), {} },
    };
    if (phone)
        choices.append({ QStringLiteral("tel"), RulesIcon::call, iosText(QStringLiteral("phone")), {} });
    choices.append({ QStringLiteral("edit"), Icon::edit, iosText(QStringLiteral("contactEdit")), {} });
    Pending<QVariant> chosen
        = chooseIn(self, iosText(QStringLiteral("callTitle")), contact, choices, iosText(QStringLiteral("callNote")));
    const QString choice = (co_await chosen).toString();
    if (!self || choice.isEmpty())
        co_return;
    // Editing ends the flow: the new contact is saved but not called, and the parent starts the
    // call again.
    if (choice == QLatin1String("edit")) {
        Pending<QVariant> asked = askContact(self, contact);
        const QString answer = (co_await asked).toString();
        if (self && !answer.isEmpty()) {
            QCoro::Task<bool> save = saveContact(self, store, device, answer);
            co_await std::move(save);
        }
        co_return;
    }
    // Only the phone choice needs the contact rewritten for dialling; both FaceTime choices pass
    // it on as stored.
    const QString target = choice == QLatin1String("tel") ? ios::dialTarget(contact) : contact;
    Pending<bool> opened = openCallUrl(self, callUrl(choice, target));
    const bool ok = co_await opened;
    if (self && !ok)
        showSnackBar(self, iosText(QStringLiteral("callFail")));
}

} // namespace

// Hours appear from 60 minutes on, and the minutes beside them are padded to two digits: 59 uses
// the minutes text alone, 60 gives 1 and "00", and 65 gives 1 and "05".
QString iosUsageDuration(int minutes)
{
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (hours == 0)
        return ct(QStringLiteral("min"), { { QStringLiteral("n"), rest } });
    return ct(QStringLiteral("hourMin"),
        { { QStringLiteral("h"), hours },
            { QStringLiteral("m"), QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0')) } });
}

QList<std::pair<QString, int>> iosUsageRows(const Device &device, const QDate &today)
{
    QList<std::pair<QString, int>> rows;
    const std::optional<IosUsage> &usage = device.status.iosUsage;
    // Yesterday's report stays in the status until a new one arrives, so its day is checked to
    // keep old minutes from passing as today's.
    if (!usage || usage->day != dayKeyOf(today) || usage->suspect())
        return rows;
    // A report may lack the total; its groups are still listed then.
    if (usage->total)
        rows.append({ iosText(QStringLiteral("usageTotal")), *usage->total });
    // The report carries ids and minutes, and the names come from the device's present groups. An
    // id no longer among them is dropped: with minutes for "a" and "b" but only "b" still a group,
    // "b" alone gets a row. The break keeps it to one row per reported entry.
    for (const auto &[id, minutes] : usage->groups)
        for (const IosGroup &g : device.status.iosGroups)
            if (g.id == id) {
                rows.append({ g.name, minutes });
                break;
            }
    return rows;
}

IosUsageCard::IosUsageCard(FamilyStore &store, QString deviceId, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_deviceId(std::move(deviceId))
{
    setObjectName(QStringLiteral("iosUsageCard"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconView(RulesIcon::timelapse, 22, role::primary));
    m_title = wrappedLabel(QString(), t.titleMedium.withWeight(600), role::onSurface);
    header->addWidget(m_title, 1);
    column->addLayout(header);
    m_none = wrappedLabel(QString(), t.bodyMedium, role::onSurfaceVariant);
    column->addWidget(m_none);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    m_note = wrappedLabel(QString(), t.bodySmall, role::onSurfaceVariant);
    column->addWidget(m_note);
    outer->addWidget(card);
    retranslate();
    m_follow = new ChangeCoalescer(&store, this);
    // The clock is followed as well as the device, because the rows depend on today's date: the
    // card can empty at midnight with no new report.
    m_follow->follow(ChangeArea::status | ChangeArea::deviceList | ChangeArea::clock, m_deviceId);
    connect(m_follow, &ChangeCoalescer::refresh, this, [this] { refresh(); });
    // Draws what the store already holds; the signal above brings later changes.
    refresh();
}

void IosUsageCard::retranslate()
{
    m_title->setText(iosText(QStringLiteral("usageTitle")));
    m_none->setText(iosText(QStringLiteral("usageNone")));
    m_note->setText(iosText(QStringLiteral("usageNote")));
}

void IosUsageCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // With no rows the cleared key equals the new one and refresh stops early, which does no
        // harm: the card then shows only the labels retranslate has just set.
        m_key.clear(); // the rows' words too
        refresh();
    }
}

// Hides the card when the device is unknown or does not list the "usage" feature. Otherwise it
// works out the rows and rebuilds them all if a label or a number changed.
void IosUsageCard::refresh()
{
    const Device *device = m_store.device(m_deviceId);
    const bool shown = device && device->status.features.contains(QStringLiteral("usage"));
    setVisible(shown);
    if (!shown)
        return;
    const QList<std::pair<QString, int>> rows = iosUsageRows(*device, m_store.clock().now().toLocal().date());
    QStringList keyParts;
    for (const auto &[label, minutes] : rows)
        keyParts << label << QString::number(minutes);
    const QString key = keyParts.join(u'\n');
    // The count is compared too because a language change clears the key: an empty list would then
    // match it while old rows still stand. On a first run without rows both tests hold, and the
    // "none" label stays visible as built.
    if (key == m_key && m_rows->count() == rows.size())
        return;
    m_key = key;
    const Theme &t = currentTheme();
    clearLayout(m_rows);
    m_none->setVisible(rows.isEmpty());
    for (const auto &[label, minutes] : rows) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto *name = new Label(label, t.bodyMedium, role::onSurface);
        name->setObjectName(QStringLiteral("label"));
        name->setElided(true);
        row->addWidget(name, 1);
        // A reported 0 is shown as under 15 minutes, not as no use at all. Other figures get
        // "about" in front, so 65 reads as about 1 hour 05.
        const QString time = minutes == 0 ? QStringLiteral("< 15′")
                                          : iosText(QStringLiteral("about")) + u' ' + iosUsageDuration(minutes);
        auto *value = new Label(time, t.bodyMedium.withWeight(600), role::onSurface);
        value->setObjectName(QStringLiteral("value"));
        row->addWidget(value);
        m_rows->addWidget(line);
    }
}

// Finds the texts by the object names refresh gives them, so "label" and "value" must stay the
// same in both places. Gives lines such as "Games | < 15′".
QStringList IosUsageCard::rows() const
{
    QStringList out;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *line = m_rows->itemAt(i)->widget();
        out.append(line->findChild<Label *>(QStringLiteral("label"))->text() + QStringLiteral(" | ")
            + line->findChild<Label *>(QStringLiteral("value"))->text());
    }
    return out;
}

// Asks relative to the card, so the answer holds even while the card itself is hidden or not yet
// on screen.
bool IosUsageCard::noneShown() const
{
    return m_none->isVisibleTo(this);
}

// An iOS device is turned down even if it lists "call", since its calls go through showIosCall.
bool appCallSupported(const Device &device)
{
    return device.platform != DevicePlatform::ios && device.status.features.contains(QStringLiteral("call"));
}

bool isPhoneContact(const QString &contact)
{
    return ios::isPhoneNumber(contact);
}

// Without `sessions` the sheet still appears, and the flow ends after the choice because
// openCallScreen has no page to push.
QCoro::Task<void> showAppCall(QWidget *context, const SessionPages *sessions, FamilyStore &store, Device device)
{
    QPointer<QWidget> self(context);
    Pending<QVariant> chosen = chooseIn(context, iosText(QStringLiteral("callTitle")), {}, inAppChoices());
    const QString choice = (co_await chosen).toString();
    if (!self || choice.isEmpty())
        co_return;
    const bool video = choice == QLatin1String("video");
    QCoro::Task<void> call = openCallScreen(self, sessions, store, device, video);
    co_await std::move(call);
}

// Works in up to two sheets: the first offers the in-app call and "other", and "other" goes on to
// callOutside with its own sheet. When no in-app call is possible the first is skipped.
QCoro::Task<void> showIosCall(QWidget *context, const SessionPages *sessions, FamilyStore &store, Device device)
{
    QPointer<QWidget> self(context);
    // The in-app call only where the child app takes calls and this app can place one.
    if (device.status.features.contains(QStringLiteral("call")) && sessions) {
        QList<Choice> choices = inAppChoices();
        choices.append({ QStringLiteral("other"), RulesIcon::phoneForwarded, iosText(QStringLiteral("otherCall")),
            iosText(QStringLiteral("otherSub")) });
        Pending<QVariant> chosen = chooseIn(context, iosText(QStringLiteral("callTitle")), {}, choices);
        const QString choice = (co_await chosen).toString();
        if (!self || choice.isEmpty())
            co_return;
        if (choice != QLatin1String("other")) {
            const bool video = choice == QLatin1String("video");
            QCoro::Task<void> call = openCallScreen(self, sessions, store, device, video);
            co_await std::move(call);
            co_return;
        }
    }
    // The branch above has already checked after its wait; this catches a null context when that
    // branch was skipped.
    if (!self)
        co_return;
    QCoro::Task<void> outside = callOutside(self, store, std::move(device));
    co_await std::move(outside);
}

} // namespace hvt
