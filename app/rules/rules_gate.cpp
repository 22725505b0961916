/*
 * Shows a reading or missing notice until the store holds the device and its rules, then puts the
 * real rule page in its place. A followed change in the store leads to refresh, which asks stage()
 * and either redraws the notice or calls makePage. The move goes one way: once m_page is set the
 * frame is gone, and refresh does nothing while that page lives. whenRulesRead skips the gate when
 * the rules have already been read.
 */
#include "rules/rules_gate.h"

#include "rules/rule_parts.h"

#include "kit/app_bar.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace hvt {

RulesGate::RulesGate(
    FamilyStore &store, const QString &deviceId, std::function<QString()> title, Make make, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_deviceId(deviceId)
    , m_title(std::move(title))
    , m_make(std::move(make))
{
    setObjectName(QStringLiteral("rulesGate"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_follow = new ChangeCoalescer(&store, this);
    m_follow->follow(ChangeArea::policy | ChangeArea::deviceList | ChangeArea::loading, m_deviceId);
    connect(m_follow, &ChangeCoalescer::refresh, this, [this] { refresh(); });
    // The route asks this page; once it holds the rule page, that page answers.
    setLeaveGuard(this, [this] { return leaveAllowed(m_page); });
    refresh();
}

// A device the store does not hold counts as missing even if its rules are on their way, since no
// page can be made without it.
RulesGate::Stage RulesGate::stage() const
{
    const Device *device = m_store.device(m_deviceId);
    if (device && m_store.policyRead(m_deviceId))
        return Stage::ready;
    return device && m_store.rulesArriving(m_deviceId) ? Stage::reading : Stage::missing;
}

// An unchanged stage is not drawn again, so the spinner or the Try again button survives unrelated
// changes. m_shown starts as ready, so the first waiting stage counts as new.
void RulesGate::refresh()
{
    if (m_page)
        return;
    const Stage now = stage();
    if (now == Stage::ready)
        makePage();
    else if (now != m_shown)
        showWaiting(now);
}

// The frame is made once and then only its body is replaced. The title is asked for each time, so
// it follows the language.
void RulesGate::showWaiting(Stage stage)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    m_shown = stage;
    if (!m_frame) {
        m_frame = new Scaffold;
        layout()->addWidget(m_frame);
    }
    m_frame->appBar()->setTitle(m_title());
    if (stage == Stage::missing) {
        auto *missing = new ErrorView([] { return l10n::texts().rulesMissing(); },
            [this] {
                m_store.readRulesNow();
                refresh(); // reading again, or offline: the channel is tried first
            });
        missing->setObjectName(QStringLiteral("rulesMissing"));
        m_frame->setBody(missing);
        return;
    }
    auto *reading = new QWidget;
    reading->setObjectName(QStringLiteral("rulesReading"));
    auto *column = new QVBoxLayout(reading);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new Spinner, 0, Qt::AlignHCenter);
    Label *text = wrappedLabel(txt.rulesReading(), t.bodyMedium, role::onSurfaceVariant);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    m_frame->setBody(reading);
}

// Called only when stage() is ready, which guarantees the device. The focus is checked before the
// frame is deleted, because a focused widget inside it goes too; the new page then takes the focus
// over.
void RulesGate::makePage()
{
    const Device *device = m_store.device(m_deviceId);
    const bool focused = isAncestorOf(QApplication::focusWidget());
    QWidget *page = m_make(m_store, *device);
    // Gone at once: the route looks for the page's app bar, and only one may be found.
    delete m_frame;
    m_frame = nullptr;
    m_shown = Stage::ready;
    layout()->addWidget(page);
    m_page = page;
    if (focused)
        page->setFocus(Qt::OtherFocusReason);
}

// While the frame exists m_shown is reading or missing, so two sentences cover it.
QString RulesGate::waitingText() const
{
    if (m_page || !m_frame)
        return {};
    return m_shown == Stage::reading ? l10n::texts().rulesReading() : l10n::texts().rulesMissing();
}

QAbstractButton *RulesGate::retryButton() const
{
    if (m_page || m_shown != Stage::missing || !m_frame)
        return nullptr;
    auto *missing = m_frame->findChild<ErrorView *>(QStringLiteral("rulesMissing"));
    return missing ? missing->retryButton() : nullptr;
}

// Calls showWaiting directly, because refresh would skip a stage already shown.
void RulesGate::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The page, once made, follows the language itself.
    if (event->type() == QEvent::LanguageChange && !m_page && m_frame)
        showWaiting(m_shown);
}

// The choice is made once, at the call; `title` goes unused when the page is made at once.
QWidget *whenRulesRead(FamilyStore &store, const Device &device, std::function<QString()> title, RulesGate::Make make)
{
    if (store.policyRead(device.id))
        return make(store, device);
    return new RulesGate(store, device.id, std::move(title), std::move(make));
}

} // namespace hvt
