/*
 * Builds the kit's shared interactions on top of routes: a helper assembles its widgets, shows
 * them, and returns a Pending that settles when a button calls popRoute. The answer travels as a
 * QVariant and is narrowed by type, so a close that carries no value of the expected type reads as
 * "no" or as no choice. The leave guard works the other way round: it refuses the close at once
 * and acts on the page later, when its dialog is answered. SaveButton has no route; it runs a
 * coroutine through runAction and uses its busy state to block a second press and to choose
 * between caption and spinner.
 */
#include "kit/dialogs.h"

#include "kit/adaptive.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include "i18n.h"
#include "usage_day.h"

#include "feature_tables.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Turns a route's QVariant answer into the typed answer of a helper.
template <class T, class Convert> Pending<T> mapAnswer(const Pending<QVariant> &answer, Convert convert)
{
    // The callback keeps its own copy of the completer, which settles the Pending returned below
    // after this function has left. The application object is the context, so the conversion is
    // not tied to the lifetime of a dialog's widgets.
    Completer<T> completer;
    answer.then(
        QCoreApplication::instance(), [completer, convert](const QVariant &v) { completer.complete(convert(v)); });
    return completer.pending();
}

// The type is checked first because QVariant::toBool also converts numbers and strings: an answer
// of 1 or "true" would otherwise count as a yes. An empty answer gives false.
bool toBool(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Only an exact int counts. An empty QVariant would convert to 0 and look like a choice of zero
// minutes, so it has to become nullopt before toInt is reached.
std::optional<int> toMinutes(const QVariant &v)
{
    if (v.typeId() != QMetaType::Int)
        return std::nullopt;
    return v.toInt();
}

const QHash<char32_t, char32_t> &foldTable()
{
    static const QHash<char32_t, char32_t> table = [] {
        // The two lists are paired by position, so both strings must be edited together: one
        // character missing in the middle would shift the pairs after it. UCS-4 makes one index
        // equal one code point.
        const QList<uint> from = QStringLiteral("àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵđ"
                                                "ÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬÈÉẺẼẸÊỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢÙÚỦŨỤƯỪỨỬỮỰỲÝỶỸỴĐ"
                                                "АВЕКМНОРСТХаеорсхΑΒΕΗΙΚΜΝΟΡΤΧΥΖ")
                                     .toUcs4();
        const QList<uint> to = QStringLiteral("aaaaaaaaaaaaaaaaaeeeeeeeeeeeiiiiiooooooooooooooooouuuuuuuuuuuyyyyyd"
                                              "AAAAAAAAAAAAAAAAAEEEEEEEEEEEIIIIIOOOOOOOOOOOOOOOOOUUUUUUUUUUUYYYYYD"
                                              "ABEKMHOPCTXaeopcxABEHIKMNOPTXYZ")
                                   .toUcs4();
        Q_ASSERT(from.size() == to.size());
        QHash<char32_t, char32_t> map;
        // Q_ASSERT does nothing in a release build, so the loop tests both lengths and stays
        // within the shorter list.
        for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
            map.insert(from.at(i), to.at(i));
        return map;
    }();
    return table;
}

} // namespace

// ---- confirmations ----

Pending<bool> confirm(QWidget *context, const QString &title, const QString &message)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(title);
    box->addMessage(message);
    // Cancel answers false, the same value that a dismissed dialog gets from toBool, so callers
    // cannot tell the two apart. OK is the filled button and therefore the one that Enter presses.
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *ok = box->addAction(txt.dongY2(), true);
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    return mapAnswer<bool>(showDialog(context, box), toBool);
}

// The guard's return value decides the close on the spot: true lets it through, false holds the
// page. The dialog's answer comes later and starts a step of its own, closing the page or clicking
// its action.
void askBeforeDiscarding(QWidget *page, std::function<bool()> unsaved, QAbstractButton *action)
{
    // Shared between the guard and the answer callback. While a dialog is up, another back press
    // is refused without stacking a second dialog.
    auto asking = std::make_shared<bool>(false);
    QPointer<QWidget> guarded(page);
    QPointer<QAbstractButton> own(action);
    setLeaveGuard(page, [guarded, own, asking, unsaved = std::move(unsaved)] {
        // The check for unsaved changes comes before the flag, so once nothing is unsaved a close
        // passes even while the question is still open.
        if (!guarded || !unsaved())
            return true;
        if (*asking)
            return false;
        *asking = true;
        const S &txt = l10n::texts();
        auto *box = new DialogBox(txt.chuaLuuThayDoi());
        box->setObjectName(QStringLiteral("unsavedDialog"));
        box->addMessage(txt.thayDoiSeMat());
        // Discard and Stay are both unfilled, so Enter has no default action here unless the
        // page's own action is added below as the filled one.
        QPushButton *discard = box->addAction(txt.boThayDoi(), false);
        discard->setObjectName(QStringLiteral("unsavedDiscard"));
        QPushButton *stay = box->addAction(txt.oLaiTrang(), false);
        stay->setObjectName(QStringLiteral("unsavedStay"));
        QObject::connect(discard, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("discard")); });
        QObject::connect(stay, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("stay")); });
        // A page whose action cannot run now (nothing valid to save) offers none.
        if (own && own->isVisibleTo(guarded) && own->isEnabled()) {
            QPushButton *keep = box->addAction(own->text(), true);
            keep->setObjectName(QStringLiteral("unsavedSave"));
            QObject::connect(keep, &QPushButton::clicked, box, [box] { popRoute(box, QStringLiteral("save")); });
        }
        // The flag is cleared for every answer, so the next attempt to leave asks again. "stay"
        // and a dismissal match neither branch and leave the page as it is. The action is checked
        // again for "save", since it may have been disabled or destroyed while the dialog was
        // open.
        showDialog(guarded, box).then(guarded, [guarded, own, asking](const QVariant &answer) {
            *asking = false;
            if (!guarded)
                return;
            if (answer.toString() == QLatin1String("discard"))
                closePage(guarded);
            else if (answer.toString() == QLatin1String("save") && own && own->isEnabled())
                own->click();
        });
        return false;
    });
}

// Folds, upper-cases and filters one code point at a time: " xóa!" loses the space and the "!",
// "ó" becomes "o" and then "O", and the result is "XOA". An accent typed as a separate combining
// mark is dropped by the same filter, which leaves its base letter.
QString normalizeConfirmWord(const QString &text)
{
    const auto &table = foldTable();
    QString out;
    for (char32_t cp : text.toUcs4()) {
        cp = table.value(cp, cp);
        const QString upper = QString::fromUcs4(&cp, 1).toUpper();
        // Upper-casing can lengthen a character ("ß" becomes "SS"), and one outside the basic
        // plane takes two UTF-16 units. Neither can be a single A–Z or 0–9, so both are skipped.
        if (upper.size() != 1)
            continue;
        const QChar c = upper.at(0);
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    }
    return out;
}

bool isConfirmWord(const QString &text)
{
    // The same words in every language: "XOAS" and "XOA1" are the Telex and VNI
    // keystrokes of "xóa" typed without an input method.
    static const QStringList accepted
        = { QStringLiteral("XOA"), QStringLiteral("XOAS"), QStringLiteral("XOA1"), QStringLiteral("DELETE") };
    // The whole folded text has to match: "Xóa." passes because the full stop is dropped, while
    // "xoa it" becomes "XOAIT" and does not.
    return accepted.contains(normalizeConfirmWord(text));
}

Pending<bool> confirmTyped(QWidget *context, const QString &title, const QString &message)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const bool vietnamese = coreLanguage() == QLatin1String("vi");
    // The language only chooses which word is asked for; isConfirmWord accepts the words of both
    // languages whichever one is shown.
    const QString word = vietnamese ? QStringLiteral("XOA") : QStringLiteral("DELETE");
    auto *box = new DialogBox(title);
    box->addMessage(message);
    auto *hint = new Label(feature_text::kit::confirmType(word), t.bodyMedium.withWeight(600), role::onSurface);
    hint->setWordWrap(true);
    box->addContent(hint);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("confirmWord"));
    field->setPlaceholderText(word);
    field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    box->addContent(field);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    auto *ok = makeButton(ButtonKind::danger, txt.dongY2());
    // The field starts empty and textChanged fires only on an edit, so OK has to be disabled by
    // hand at first.
    ok->setEnabled(false);
    box->addAction(ok);
    QObject::connect(field, &QLineEdit::textChanged, ok, [ok](const QString &text) {
        const bool matched = isConfirmWord(text);
        if (ok->isEnabled() != matched)
            ok->setEnabled(matched);
    });
    // Enter in the field answers directly and does not go through the OK button, so its disabled
    // state would not stop it. The word is therefore tested here as well.
    QObject::connect(field, &QLineEdit::returnPressed, box, [box, field] {
        if (isConfirmWord(field->text()))
            popRoute(box, true);
    });
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    return mapAnswer<bool>(showDialog(context, box), toBool);
}

// ---- saving ----

SaveButton::SaveButton(SaveAction onSave, QWidget *parent)
    : QWidget(parent)
    , m_onSave(std::move(onSave))
{
    // The order of the pages matters: setBusy selects index 0 for the button and index 1 for the
    // spinner.
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_button = makeButton(ButtonKind::text, l10n::texts().luu());
    stack->addWidget(m_button);
    auto *holder = new QWidget;
    auto *center = new QHBoxLayout(holder);
    center->setContentsMargins(12, 0, 12, 0);
    m_spinner = new Spinner(20, 2);
    center->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(holder);
    connect(m_button, &QPushButton::clicked, this, &SaveButton::press);
}

// The caption is read from the catalogue at construction, so a language change has to fetch it
// again.
void SaveButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_button->setText(l10n::texts().luu());
}

void SaveButton::setBusy(bool busy)
{
    m_busy = busy;
    // The cast relies on the constructor having installed a QStackedLayout as this widget's
    // layout; replacing the layout would break it.
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->setCurrentIndex(busy ? 1 : 0);
}

void SaveButton::press()
{
    if (m_busy || !m_onSave)
        return;
    // Busy is set before run() because a QCoro task starts at once: an action that ends without
    // suspending clears the state inside run(), and the reverse order would leave the spinner
    // showing.
    setBusy(true);
    run();
}

QCoro::Task<void> SaveButton::run()
{
    QPointer<SaveButton> self(this);
    ActionReport report;
    // Only failures get here: report.success stays empty, and finishAction returns before calling
    // show when there is no text. It also checks that the button still lives, which is why self is
    // used without a test.
    report.show = [self](const QString &sentence) {
        self->setBusy(false);
        if (self->isSignalConnected(QMetaMethod::fromSignal(&SaveButton::saveFailed)))
            Q_EMIT self->saveFailed(sentence);
        else if (sentence == l10n::texts().outcomeUnknown()) // may have been saved: not "Could not save"
            showSnackBar(self, sentence);
        else // Nobody listens: a failed save must not pass for a finished one.
            showSnackBar(self, l10n::texts().chuaLuuDuoc(sentence));
    };
    // The action (often a capturing lambda coroutine) must outlive the button.
    co_await runAction(self.data(), m_onSave, report);
    // A success or a cancelled action never reaches report.show, so this is where their spinner is
    // cleared. The button may have been destroyed during the wait, hence the check before touching
    // a member.
    if (self)
        setBusy(false);
}

// ---- minutes ----

const QList<int> &minuteChoices()
{
    static const QList<int> choices = { 15, 30, 45, 60, 90, 120, 180, 240, 300, 360, 480 };
    return choices;
}

Pending<std::optional<int>> pickMinutes(QWidget *context, const QString &title)
{
    const Theme &t = currentTheme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);
    auto *heading = new Label(title, t.titleMedium.withWeight(600), role::onSurface);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (int minutes : minuteChoices()) {
        auto *chip = new Chip(formatMinutes(minutes), Chip::Kind::action);
        chip->setProperty("minutes", minutes);
        // The number is captured by value and popped as an int, the one type that toMinutes
        // accepts.
        QObject::connect(chip, &Chip::clicked, content, [content, minutes] { popRoute(content, minutes); });
        flow->addWidget(chip);
    }
    auto *custom = new Chip(l10n::texts().tuChon(), Chip::Kind::action);
    custom->setObjectName(QStringLiteral("customMinutes"));
    custom->setLeadingIcon(Icon::edit);
    // The duration dialog opens while the sheet stays up. A chosen total closes the sheet with
    // that value; a cancel gives none and leaves the chips there for another choice.
    QObject::connect(custom, &Chip::clicked, content, [content] {
        pickCustomMinutes(content).then(content, [content](const std::optional<int> &minutes) {
            if (minutes)
                popRoute(content, *minutes);
        });
    });
    flow->addWidget(custom);
    column->addWidget(chips);

    // The content has no parent yet and no route has taken it, so without a navigator it must be
    // deleted here. The caller still gets a settled Pending, with no minutes in it.
    Navigator *nav = Navigator::of(context);
    if (!nav) {
        delete content;
        return resolved(std::optional<int>());
    }
    auto *route = new BottomSheetRoute(content, BottomSheetOptions { 0.8, true });
    return mapAnswer<std::optional<int>>(nav->push(route, context), toMinutes);
}

Pending<std::optional<int>> pickCustomMinutes(QWidget *context, int initial)
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    auto *box = new DialogBox(txt.chonThoiLuong());
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *hours = new QComboBox;
    hours->setObjectName(QStringLiteral("hours"));
    for (int h = 0; h <= 23; ++h)
        hours->addItem(QString::number(h), h);
    auto *minutes = new QComboBox;
    minutes->setObjectName(QStringLiteral("minutes"));
    for (int m = 0; m <= 55; m += 5)
        minutes->addItem(QString::number(m), m);
    // Wide enough for two digits beside the arrow.
    hours->setMinimumWidth(104);
    minutes->setMinimumWidth(104);
    // The start value is fitted to what the boxes can show. 97 gives hour 1 and minute index 37 /
    // 5 = 7, so the dialog opens at 1 h 35. A negative value starts at 0, and 1500 is held at 23 h
    // 0.
    const int start = std::max(initial, 0);
    hours->setCurrentIndex(std::clamp(start / 60, 0, 23));
    minutes->setCurrentIndex((start % 60) / 5);
    row->addWidget(hours);
    row->addWidget(new Label(txt.donViGio(), t.bodyLarge, role::onSurface));
    row->addSpacing(8);
    row->addWidget(minutes);
    row->addWidget(new Label(txt.donViPhut(), t.bodyLarge, role::onSurface));
    row->addStretch(1);
    auto *rowHolder = new QWidget;
    rowHolder->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    box->addContent(rowHolder);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *done = box->addAction(txt.xong(), true);
    done->setObjectName(QStringLiteral("done"));
    // Reads the item data rather than the indices, because a minute index counts steps of five.
    // The largest total is 23 * 60 + 55 = 1435.
    auto total = [hours, minutes] { return hours->currentData().toInt() * 60 + minutes->currentData().toInt(); };
    auto refresh = [done, total] { done->setEnabled(total() > 0); };
    QObject::connect(hours, &QComboBox::currentIndexChanged, done, refresh);
    QObject::connect(minutes, &QComboBox::currentIndexChanged, done, refresh);
    // The indices were set before the signals were connected, so a start at zero would leave Done
    // enabled without this first call.
    refresh();
    // An empty QVariant is turned into nullopt by toMinutes, the same as a dismissal.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, QVariant()); });
    QObject::connect(done, &QPushButton::clicked, box, [box, total] {
        if (total() > 0)
            popRoute(box, total());
    });
    return mapAnswer<std::optional<int>>(showDialog(context, box), toMinutes);
}

} // namespace hvt
