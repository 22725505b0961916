/*
 * Edits a device's daily screen time: one default amount plus optional amounts for single
 * weekdays. TimeLimitScreen keeps the edited values in m_enabled, m_daily and m_perDay, and its
 * refresh() redraws the widgets from them after every change. MinutesPicker doesn't store a new
 * amount itself: it emits changed(), and its owner answers with setValue(). DaysSheet collects a
 * set of days and an amount, and returns them as a DaysAnswer that applyDays() merges into
 * m_perDay. A weekday without an entry there follows the default, and nothing reaches the store
 * before save().
 */
#include "rules/time_limit.h"

#include "rules/rule_parts.h"
#include "rules/rules_icons.h"
#include "rules/time_rule.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include "usage_day.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The last chip is the picker's upper end, which limitText() words as no limit instead of as an
// amount.
const QList<int> &pickerChips()
{
    static const QList<int> chips = { 30, 60, 90, 120, 180, 240, MinutesPicker::maxMinutes };
    return chips;
}

// Keeps the step buttons within range at both ends: at 10 minutes the minus button asks for -5,
// which becomes 0.
int clampMinutes(int minutes)
{
    return std::clamp(minutes, 0, MinutesPicker::maxMinutes);
}

// A round weekday badge, tinted when the day has its own amount.
class DayBadge : public QWidget {
public:
    explicit DayBadge(QString text)
        : m_text(std::move(text))
    {
        setFixedSize(38, 38);
    }
    void setHighlighted(bool on)
    {
        // refresh() calls this for all seven days on every change, so a repaint is requested only
        // when the state differs.
        if (m_on != on) {
            m_on = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_on ? t.scheme.primaryContainer : t.scheme.surfaceContainerHighest);
        p.drawEllipse(QRectF(rect()));
        p.setPen(m_on ? t.scheme.onPrimaryContainer : t.scheme.onSurfaceVariant);
        QFont f = t.bodyMedium.withWeight(600).font();
        const QFontMetricsF fm(f);
        // Shrinks a name that is too wide for the circle by the ratio of room to width: the badge
        // is 38 wide and leaves 32, so a text of 40 gets 0.8 of its size. The metrics belong to
        // the unscaled font, so both uses of the width agree.
        if (fm.horizontalAdvance(m_text) > width() - 6)
            f.setPointSizeF(f.pointSizeF() * (width() - 6) / fm.horizontalAdvance(m_text));
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_on = false;
};

// One weekday of the days sheet: a rounded tile, filled in the primary colour
// while chosen.
class DayToggle : public QAbstractButton {
public:
    explicit DayToggle(const QString &label)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(36, 44);
        // The tiles share the row's width and keep a fixed height, which is taken from sizeHint()
        // below.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return { 44, 44 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? t.scheme.primary : t.scheme.surfaceContainerHighest);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        p.setPen(isChecked() ? t.scheme.onPrimary : t.scheme.onSurfaceVariant);
        QFont f = t.bodyMedium.withWeight(600).font();
        const QFontMetricsF fm(f);
        const qreal room = width() - 8;
        // The check for positive room keeps a very narrow tile from producing a zero or negative
        // font size.
        if (fm.horizontalAdvance(text()) > room && room > 0)
            f.setPointSizeF(f.pointSizeF() * room / fm.horizontalAdvance(text()));
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The top of the range stands for no limit, so it is shown in words. That text is capitalised here
// because it is used as a title of its own; the check for empty guards the access to its first
// character.
QString limitText(int minutes)
{
    if (minutes < MinutesPicker::maxMinutes)
        return formatMinutes(minutes);
    QString text = l10n::texts().khongGioiHan();
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// ---- MinutesPicker ----

MinutesPicker::MinutesPicker(int value, QWidget *parent)
    : QWidget(parent)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_minus = new IconButton(RulesIcon::minus, txt.bot15Phut());
    m_minus->setObjectName(QStringLiteral("minus15"));
    m_minus->setFixedSize(52, 52);
    m_plus = new IconButton(Icon::add, txt.them15Phut());
    m_plus->setObjectName(QStringLiteral("plus15"));
    m_plus->setFixedSize(52, 52);
    auto *type = new Tappable;
    type->setObjectName(QStringLiteral("typeMinutes"));
    type->setRadius(16);
    // The local variable type hides the method of the same name, hence the explicit this.
    type->setOnTap([this] { this->type(); });
    auto *typeColumn = new QVBoxLayout(type);
    typeColumn->setContentsMargins(8, 6, 8, 6);
    typeColumn->setSpacing(2);
    m_text = new Label(QString(), TextStyle { 30, 800 }, role::onSurface);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setElided(true);
    typeColumn->addWidget(m_text);
    auto *hint = new QHBoxLayout;
    hint->setSpacing(6);
    hint->addStretch(1);
    hint->addWidget(new IconView(RulesIcon::keyboard, 16, role::primary));
    // Two lines rather than a picker wider than a narrow window.
    auto *hintText = new Label(txt.bamDeNhapGioPhut(), t.bodySmall, role::primary);
    hintText->setWordWrap(true);
    hintText->setOneLineWhileItFits(true);
    hintText->setAlignment(Qt::AlignCenter);
    hint->addWidget(hintText);
    hint->addStretch(1);
    typeColumn->addLayout(hint);
    type->setAccessibleName(txt.bamDeNhapGioPhut());
    m_type = type;
    row->addWidget(m_minus, 0, Qt::AlignVCenter);
    row->addWidget(type, 1);
    row->addWidget(m_plus, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // Asks for the new amount but leaves m_value alone. If the owner never calls setValue(), the
    // display doesn't move and the next click starts from the old amount.
    connect(m_minus, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(clampMinutes(m_value - 15)); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(clampMinutes(m_value + 15)); });

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (int minutes : pickerChips()) {
        auto *chip = new Chip(limitText(minutes));
        // setValue() and chip() find a chip by this property, so its name must match the one they
        // read.
        chip->setProperty("minutes", minutes);
        // A chip reports its value also when it is already chosen.
        connect(chip, &Chip::clicked, this, [this, minutes] {
            Q_EMIT changed(minutes);
            // A click may have changed the chip's own check mark. Setting the current value again
            // brings all chips back in line, whether or not the owner accepted the change.
            setValue(m_value);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    auto *chipRow = new QHBoxLayout;
    chipRow->addStretch(1);
    chipRow->addWidget(chips, 100);
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    // Comes last because it writes to the label, both step buttons and the chips.
    setValue(value);
}

// Updates the display and emits nothing, so an owner can call it from its changed() handler
// without starting a loop. An amount such as 75, which has no chip, leaves all chips unchecked.
void MinutesPicker::setValue(int value)
{
    m_value = clampMinutes(value);
    m_text->setText(limitText(m_value));
    m_minus->setEnabled(m_value > 0);
    m_plus->setEnabled(m_value < maxMinutes);
    for (Chip *chip : std::as_const(m_chips))
        chip->setChecked(chip->property("minutes").toInt() == m_value);
}

QAbstractButton *MinutesPicker::minusButton() const
{
    return m_minus;
}

QAbstractButton *MinutesPicker::plusButton() const
{
    return m_plus;
}

// Returns null when no chip has exactly this amount.
Chip *MinutesPicker::chip(int minutes) const
{
    for (Chip *c : m_chips)
        if (c->property("minutes").toInt() == minutes)
            return c;
    return nullptr;
}

// Picks the amount the typing dialogue opens on. The two ends of the range are poor starting
// points, so no limit opens at 120 and zero at 60; 45 stays 45.
int MinutesPicker::typingStart(int value)
{
    const int v = clampMinutes(value);
    if (v == maxMinutes)
        return 120;
    if (v == 0)
        return 60;
    return v;
}

void MinutesPicker::type()
{
    QPointer<MinutesPicker> self(this);
    // The dialogue answers later: the guard drops the answer if the picker is gone, and an empty
    // answer changes nothing. A typed amount is clamped and then takes the same route through
    // changed() as the buttons.
    pickCustomMinutes(this, typingStart(m_value)).then(this, [self](const std::optional<int> &minutes) {
        if (self && minutes)
            Q_EMIT self->changed(clampMinutes(*minutes));
    });
}

// ---- DaysSheet ----

DaysSheet::DaysSheet(std::set<int> days, int minutes, QWidget *parent)
    : QWidget(parent)
    , m_days(std::move(days))
    , m_minutes(minutes)
{
    setObjectName(QStringLiteral("daysSheet"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(16);
    column->addWidget(wrappedLabel(txt.apDungChoCacNgay(), t.titleMedium.withWeight(700), role::onSurface));
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(6);
    const QMap<int, QString> names = weekdayShort();
    for (int day = 1; day <= 7; ++day) {
        auto *toggle = new DayToggle(names.value(day));
        // Set before connecting: the handler calls refresh(), which uses two buttons that are not
        // created until further down.
        toggle->setChecked(m_days.count(day) > 0);
        connect(toggle, &QAbstractButton::toggled, this, [this, day](bool on) {
            if (on)
                m_days.insert(day);
            else
                m_days.erase(day);
            refresh();
        });
        toggles->addWidget(toggle, 1);
        m_toggles.append(toggle);
    }
    column->addLayout(toggles);
    m_picker = new MinutesPicker(m_minutes);
    // The sheet is the picker's owner here, so it stores the amount and hands it back for display.
    connect(m_picker, &MinutesPicker::changed, this, [this](int value) {
        m_minutes = value;
        m_picker->setValue(value);
    });
    column->addWidget(m_picker);
    auto *buttons = new QHBoxLayout;
    m_useDefault = makeButton(ButtonKind::text, txt.dungMacDinh());
    m_useDefault->setObjectName(QStringLiteral("sheetUseDefault"));
    m_done = makeButton(ButtonKind::filled, txt.xong());
    m_done->setObjectName(QStringLiteral("sheetDone"));
    buttons->addWidget(m_useDefault);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    // Both buttons send the chosen days; the difference is the amount. Leaving it empty means that
    // these days should go back to the default.
    auto answer = [this](bool withMinutes) {
        DaysAnswer a { m_days, withMinutes ? std::optional<int>(m_minutes) : std::nullopt };
        popRoute(this, QVariant::fromValue(a));
    };
    connect(m_useDefault, &QPushButton::clicked, this, [answer] { answer(false); });
    connect(m_done, &QPushButton::clicked, this, [answer] { answer(true); });
    refresh();
}

void DaysSheet::refresh()
{
    // An answer without days would change nothing, so both buttons are off until at least one day
    // is chosen.
    m_useDefault->setEnabled(!m_days.empty());
    m_done->setEnabled(!m_days.empty());
}

// ---- TimeLimitScreen ----

TimeLimitScreen::TimeLimitScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_enabled(device.policy.dailyLimitMin.has_value())
    , m_daily(device.policy.dailyLimitMin.value_or(120))
{
    setObjectName(QStringLiteral("timeLimitScreen"));
    // Copies the saved weekday amounts into the screen's own map, where they can be edited without
    // touching the device's policy.
    for (auto it = device.policy.weeklyLimitsMin.begin(); it != device.policy.weeklyLimitsMin.end(); ++it)
        m_perDay.insert(it->first, it->second);
    // The title stays empty here because build() sets it, and sets it again on a language change.
    m_scaffold = pageFrame(this, QString());
    auto *saveButton = new SaveButton([this] { return save(); });
    saveButton->setObjectName(QStringLiteral("saveTimeLimit"));
    // Added here and not in build(), which can run several times and would add another button on
    // each run.
    m_scaffold->appBar()->addAction(saveButton);
    m_save = saveButton;
    build();
}

void TimeLimitScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // What is being edited is the screen's own: the body is made again in the
    // new language around it.
    if (event->type() == QEvent::LanguageChange)
        build();
}

void TimeLimitScreen::build()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    m_scaffold->appBar()->setTitle(txt.thoiGianDungMay());
    // dayRows() appends seven new rows, while refresh() reads the first seven. Without clearing, a
    // second build would go on updating the old body's rows.
    m_rows.clear();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(14);
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    Label *title = wrappedLabel(txt.gioiHanThoiGianMoi(), t.bodyLarge.withWeight(600), role::onSurface);
    switchTexts->addWidget(title);
    switchTexts->addWidget(wrappedLabel(txt.hetGioThiMayTu(), t.bodyMedium, role::onSurfaceVariant));
    switchRow->addLayout(switchTexts, 1);
    m_switch = new Switch;
    m_switch->setObjectName(QStringLiteral("dailyLimitSwitch"));
    m_switch->setAccessibleName(title->text());
    // Set before connecting: the handler leads to refresh(), which needs seven rows, and the list
    // is empty at this point.
    m_switch->setChecked(m_enabled);
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) { setLimitOn(on); });
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);

    m_limits = new QWidget;
    auto *limits = new QVBoxLayout(m_limits);
    limits->setContentsMargins(0, 0, 0, 0);
    limits->setSpacing(12);
    limits->addWidget(new SectionHeader(txt.macDinhMoiNgay()));
    m_picker = new MinutesPicker(m_daily);
    m_picker->setObjectName(QStringLiteral("dailyPicker"));
    connect(m_picker, &MinutesPicker::changed, this, &TimeLimitScreen::setDaily);
    limits->addWidget(m_picker);
    limits->addWidget(new SectionHeader(txt.riengTungNgayViDu()));
    auto *quick = new QHBoxLayout;
    quick->setSpacing(10);
    // Makes a shortcut button that opens the sheet with several days already chosen. The set is
    // captured by value because the click comes long after this function has returned.
    auto quickDays = [this](Glyph icon, const QString &label, std::set<int> days) {
        auto *button = makeButton(ButtonKind::outlined, label + u'\n' + daysSummary(days));
        setButtonIcon(button, icon, 20);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, days] { editDays(days); });
        return button;
    };
    m_weekdays = quickDays(RulesIcon::briefcase, txt.ngayThuongNgan(), { 1, 2, 3, 4, 5 });
    m_weekdays->setObjectName(QStringLiteral("quickWeekdays"));
    m_weekend = quickDays(RulesIcon::sofa, txt.cuoiTuanNgan(), { 6, 7 });
    m_weekend->setObjectName(QStringLiteral("quickWeekend"));
    quick->addWidget(m_weekdays, 1);
    quick->addWidget(m_weekend, 1);
    limits->addLayout(quick);
    limits->addWidget(dayRows());
    column->addWidget(m_limits);
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(720, body), 16);
    // The rows and the picker are created without their final state, so this call gives them their
    // texts and visibility.
    refresh();
}

QWidget *TimeLimitScreen::dayRows()
{
    const Theme &t = currentTheme();
    const QMap<int, QString> names = weekdayShort();
    auto *card = new QWidget;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (int day = 1; day <= 7; ++day) {
        auto *row = new Tappable;
        // The object names given to the row's parts are how refresh(), dayTitle() and
        // useDefaultButton() find them again. Renaming one here means changing it there too.
        row->setObjectName(QStringLiteral("dayRow%1").arg(day));
        row->setRadius(14);
        row->setOnTap([this, day] { editDays({ day }); });
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 4, 6);
        layout->setSpacing(12);
        auto *badge = new DayBadge(names.value(day));
        badge->setObjectName(QStringLiteral("badge"));
        layout->addWidget(badge);
        auto *title = new Label(QString(), t.bodyLarge, role::onSurface);
        title->setObjectName(QStringLiteral("title"));
        title->setElided(true);
        layout->addWidget(title, 1);
        auto *reset = new IconButton(Icon::close, l10n::texts().dungMacDinh());
        reset->setObjectName(QStringLiteral("useDefault"));
        // Removing the entry is all it takes to return a day to the default, since there is no
        // separate flag for it.
        connect(reset, &QAbstractButton::clicked, this, [this, day] {
            m_perDay.remove(day);
            refresh();
        });
        layout->addWidget(reset);
        auto *pencil = new IconView(Icon::edit, 20, role::onSurfaceVariant);
        pencil->setObjectName(QStringLiteral("pencil"));
        auto *pencilBox = new QWidget;
        pencilBox->setFixedSize(40, 40);
        auto *pencilLayout = new QHBoxLayout(pencilBox);
        pencilLayout->setContentsMargins(10, 10, 10, 10);
        pencilLayout->addWidget(pencil);
        pencilBox->setObjectName(QStringLiteral("pencilBox"));
        layout->addWidget(pencilBox);
        rows->addWidget(row);
        // Day d ends up at index d - 1, the position the other methods read.
        m_rows.append(row);
    }
    return card;
}

// Needs the complete body from build(). It shows m_enabled, m_daily and m_perDay in the widgets
// and changes none of the three, so it can be called at any time after that.
void TimeLimitScreen::refresh()
{
    m_limits->setVisible(m_enabled);
    m_picker->setValue(m_daily);
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    for (int day = 1; day <= 7; ++day) {
        QWidget *row = m_rows.at(day - 1);
        const bool own = m_perDay.contains(day);
        auto *title = row->findChild<Label *>(QStringLiteral("title"));
        // A day that follows the default shows the default's amount, so all such rows change along
        // with m_daily.
        title->setText(own ? limitText(m_perDay.value(day)) : txt.theoMacDinh(limitText(m_daily)));
        title->setStyle(own ? t.bodyLarge.withWeight(600) : t.bodyLarge);
        // DayBadge has no Q_OBJECT and is looked up as a plain QWidget. The cast holds only as
        // long as the object named badge is a DayBadge.
        static_cast<DayBadge *>(row->findChild<QWidget *>(QStringLiteral("badge")))->setHighlighted(own);
        // Exactly one of the two shows at the end of the row: the reset button for a day with its
        // own amount, the pencil for one on the default.
        row->findChild<QWidget *>(QStringLiteral("useDefault"))->setVisible(own);
        row->findChild<QWidget *>(QStringLiteral("pencilBox"))->setVisible(!own);
        row->setAccessibleName(weekdayShort().value(day) + QStringLiteral(": ") + title->text());
    }
}

QString TimeLimitScreen::dayTitle(int day) const
{
    return m_rows.at(day - 1)->findChild<Label *>(QStringLiteral("title"))->text();
}

QAbstractButton *TimeLimitScreen::useDefaultButton(int day) const
{
    auto *button = m_rows.at(day - 1)->findChild<QAbstractButton *>(QStringLiteral("useDefault"));
    // isVisibleTo() asks whether the button would show if this screen did, so the answer is right
    // even before the screen is shown. A day on the default gives null, and so does a switched-off
    // limit.
    return button && button->isVisibleTo(this) ? button : nullptr;
}

void TimeLimitScreen::setDaily(int minutes)
{
    m_daily = clampMinutes(minutes);
    refresh();
}

// Hides or shows the amounts but doesn't clear them, so switching off and on again brings back
// what was set.
void TimeLimitScreen::setLimitOn(bool on)
{
    m_enabled = on;
    // Keeps the switch in step when the call comes from code. Setting it emits toggled and enters
    // this method once more; by then the states match, so it goes no deeper.
    if (m_switch->isChecked() != on)
        m_switch->setChecked(on);
    refresh();
}

void TimeLimitScreen::editDays(const std::set<int> &days)
{
    if (days.empty())
        return;
    const int first = *days.begin();
    // The sheet has room for one amount, so it opens on that of the lowest day. For days 6 and 7
    // with 180 set on day 6 alone, it opens at 180.
    const int start = m_perDay.value(first, m_daily);
    Navigator *nav = Navigator::of(this);
    // Checked before the sheet is created, so there is no widget left over when no navigator is
    // found.
    if (!nav)
        return;
    QPointer<TimeLimitScreen> self(this);
    nav->push(new BottomSheetRoute(new DaysSheet(days, start), BottomSheetOptions { 0.9, true }), this)
        .then(this, [self](const QVariant &answer) {
            // Dismissing the sheet gives no DaysAnswer, and the days stay as they were.
            if (self && answer.canConvert<DaysAnswer>())
                self->applyDays(answer.value<DaysAnswer>());
        });
}

void TimeLimitScreen::applyDays(const DaysAnswer &answer)
{
    for (int day : answer.days) {
        // An amount equal to the default is not stored, so such a day follows later changes of the
        // default. With a default of 120, answering 120 for day 6 removes its entry, while 180
        // stores one.
        if (!answer.minutes || *answer.minutes == m_daily)
            m_perDay.remove(day);
        else
            m_perDay.insert(day, *answer.minutes);
    }
    refresh();
}

QCoro::Task<void> TimeLimitScreen::save()
{
    const bool enabled = m_enabled;
    const int daily = m_daily;
    WeekdayLimits perDay;
    // With the limit off, the map stays empty, so saving clears the weekday amounts together with
    // the daily one.
    if (enabled)
        for (auto it = m_perDay.cbegin(); it != m_perDay.cend(); ++it)
            perDay.insert(it.key(), it.value());
    // Only the limit fields: whatever else changed on the device meanwhile stays.
    std::function<void(Policy &)> edit = [enabled, daily, perDay](Policy &q) {
        q.dailyLimitMin = enabled ? std::optional<int>(daily) : std::nullopt;
        q.weeklyLimitsMin = perDay;
    };
    // The edit captured copies of the values, so changes made on the screen during the save don't
    // affect what is written.
    co_await saveAndClose(this, m_store, m_device, std::move(edit));
}

} // namespace hvt
