/*
 * Edits a copy of one device's screenshot policy and writes it back on request. The controls
 * change m_draft and then call refresh(), which brings the radio buttons and the day text in line
 * with it; nothing reaches the store until save() puts the draft into the policy. Deleting the
 * shots is separate: it runs as soon as it is confirmed and leaves the draft alone. The body can
 * be rebuilt at any time because its state is in the draft.
 */
#include "reports/shot_settings.h"

#include "reports/reports_icons.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace hvt {

ScreenshotSettingsScreen::ScreenshotSettingsScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_draft(device.policy.screenshots)
{
    setObjectName(QStringLiteral("screenshotSettings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    outer->addWidget(m_scaffold);
    // Made here and not in build(), so a language change doesn't add a second button to the app
    // bar. The wrapper drops the bool of save(), as the button takes a task without a result.
    m_save = new SaveButton([this]() -> QCoro::Task<void> {
        QCoro::Task<bool> saving = save();
        co_await std::move(saving);
    });
    m_save->setObjectName(QStringLiteral("saveScreenshots"));
    m_scaffold->appBar()->addAction(m_save);
    build();
    askBeforeDiscarding(
        this,
        [this] {
            // Compared with what the store holds now, not with the policy the page opened with. A
            // device no longer in the store counts as having nothing to discard.
            const Device *held = m_store.device(m_device.id);
            return held && !(held->policy.screenshots == m_draft);
        },
        m_save->button());
}

void ScreenshotSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // All the page holds is its draft: the body is made again in the new language.
    if (event->type() == QEvent::LanguageChange)
        build();
}

void ScreenshotSettingsScreen::build()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    m_scaffold->appBar()->setTitle(txt.chupAnhManHinh());
    // The old pointers belong to the body being replaced; refresh() and intervalButton() must see
    // only the new buttons.
    m_radios.clear();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *card = new Card;
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->setSpacing(14);
    cardRow->addWidget(new IconView(ReportsIcon::eye, 24, role::primary), 0, Qt::AlignTop);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(4);
    auto *cardTitle = new Label(txt.congKhaiVoiCon(), t.bodyLarge.withWeight(600), role::onSurface);
    cardTitle->setWordWrap(true);
    cardTexts->addWidget(cardTitle);
    auto *cardText = new Label(txt.khiBatMayCuaCon(), t.bodyMedium, role::onSurfaceVariant);
    cardText->setWordWrap(true);
    cardTexts->addWidget(cardText);
    cardRow->addLayout(cardTexts, 1);
    column->addWidget(card);

    auto *switchRow = new QHBoxLayout;
    auto *switchLabel = new Label(txt.batChupAnhManHinh(), t.bodyLarge.withWeight(600), role::onSurface);
    switchLabel->setWordWrap(true);
    switchRow->addWidget(switchLabel, 1);
    m_switch = new Switch;
    m_switch->setObjectName(QStringLiteral("shotsSwitch"));
    m_switch->setAccessibleName(switchLabel->text());
    // Set before the connect: a toggle here would call refresh(), which uses the slider and the
    // day label made further down.
    m_switch->setChecked(m_draft.enabled);
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        m_draft.enabled = on;
        refresh();
    });
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);

    column->addWidget(new SectionHeader(txt.tanSuat()));
    auto *group = new QButtonGroup(body);
    // Leaving the group non-exclusive also lets refresh() uncheck a button, which Qt refuses for
    // the checked one of an exclusive group.
    group->setExclusive(false); // a draft of another value selects no row
    for (int seconds : intervals()) {
        auto *radio = new QRadioButton(txt.phutLan(seconds / 60));
        radio->setObjectName(QStringLiteral("interval%1").arg(seconds));
        radio->setProperty("seconds", seconds);
        // Uses clicked, which setChecked() in refresh() doesn't emit, so updating the rows can't
        // write to the draft. Clicking the row already chosen unchecks it, and refresh() checks it
        // again at once.
        connect(radio, &QAbstractButton::clicked, this, [this, seconds] {
            m_draft.intervalSec = seconds;
            refresh();
        });
        group->addButton(radio);
        column->addWidget(radio);
        m_radios.append(radio);
    }

    column->addWidget(new SectionHeader(txt.giuAnhTrong()));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("retentionSlider"));
    m_slider->setRange(1, 7);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    // The clamp affects the slider alone: a draft of 10 days puts it at 7, while the draft and the
    // text keep 10 until the slider is moved. Range and value are set before the connect, as
    // either can emit valueChanged and overwrite the draft.
    m_slider->setValue(std::clamp(m_draft.retentionDays, 1, 7));
    connect(m_slider, &QSlider::valueChanged, this, [this](int days) {
        m_draft.retentionDays = days;
        refresh();
    });
    column->addWidget(m_slider);
    m_days = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_days->setObjectName(QStringLiteral("retentionText"));
    column->addWidget(m_days);

    column->addSpacing(24);
    m_delete = makeButton(ButtonKind::outlined, txt.xoaToanBoAnhDa2());
    m_delete->setObjectName(QStringLiteral("deleteAllShots"));
    setButtonIcon(m_delete, Icon::remove);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The task starts at once and goes on after this handle is dropped; deleteAll() itself
        // watches for the page being closed.
        QCoro::Task<void> started = deleteAll();
        Q_UNUSED(started);
    });
    column->addWidget(m_delete, 0, Qt::AlignLeading);
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    // Has to come last, when the radio buttons, slider and label all exist; it also gives the
    // label its first text.
    refresh();
}

// In seconds, shown as 1, 5, 10 and 30 minutes; build() makes one row for each.
const QList<int> &ScreenshotSettingsScreen::intervals()
{
    static const QList<int> list = { 60, 300, 600, 1800 };
    return list;
}

// Null when no row offers that interval, for example 120.
QRadioButton *ScreenshotSettingsScreen::intervalButton(int seconds) const
{
    for (QRadioButton *radio : m_radios)
        if (radio->property("seconds").toInt() == seconds)
            return radio;
    return nullptr;
}

// The switch and the slider aren't set here, since they already show the value they have just
// written to the draft. An interval outside the list, such as 120, leaves every row unchecked.
void ScreenshotSettingsScreen::refresh()
{
    for (QRadioButton *radio : std::as_const(m_radios))
        radio->setChecked(radio->property("seconds").toInt() == m_draft.intervalSec);
    m_days->setText(l10n::texts().ngay2(m_draft.retentionDays));
    m_slider->setToolTip(m_days->text());
}

QCoro::Task<bool> ScreenshotSettingsScreen::save()
{
    // The page may be gone once the await returns, so the action works on copies and doesn't
    // capture `this`. Changes made to the draft while saving aren't part of this save.
    QPointer<QWidget> self(this);
    FamilyStore *store = &m_store;
    const Device device = m_device;
    const ScreenshotSettings draft = m_draft;
    // Onto the policy the store holds now: rules changed meanwhile stay.
    std::function<QCoro::Task<void>()> action
        = [store, device, draft] { return savePart(*store, device, [draft](Policy &p) { p.screenshots = draft; }); };
    const bool saved = co_await runAction(self, std::move(action), saveReport());
    // A failed save leaves the page open with its draft, so it can be tried again.
    if (saved && self)
        closePage(self);
    co_return saved;
}

QCoro::Task<void> ScreenshotSettingsScreen::deleteAll()
{
    QPointer<ScreenshotSettingsScreen> self(this);
    const S &txt = l10n::texts();
    // Made before it is awaited (GCC 12 and temporaries in an awaited expression).
    const Pending<bool> asked = confirm(this, txt.xoaToanBoAnhDa(), txt.khongKhoiPhucDuoc());
    const bool sure = co_await asked;
    // The page may have been closed while the question was open; the members read below need it
    // alive.
    if (!sure || !self)
        co_return;
    FamilyStore *store = &m_store;
    const Device device = m_device;
    ActionReport report;
    report.success = txt.daXoa();
    std::function<QCoro::Task<void>()> action
        = [store, device] { return store->historyOps().deleteScreenshots(device); };
    // Unlike save(), the page stays open afterwards, and the result of the action isn't used.
    const QPointer<QWidget> view(self.get());
    co_await runAction(view, std::move(action), report);
}

} // namespace hvt
