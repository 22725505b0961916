/*
 * Runs the dialogs and store calls for renaming, moving and removing devices, renaming a child and
 * installing an update. Each flow is a coroutine that asks, waits, checks again that what it needs
 * still exists, and then hands an operation to runAction. Since the family may change during a
 * wait, device flows carry the id and look the device up again before sending. Their dialogs hang
 * on a DeviceContext marked with that id, and closeWhatShowsGoneDevices closes what is marked with
 * a device that has left.
 */
#include "home/device_management.h"

#include "home/home_icons.h"
#include "home/home_model.h"
#include "kit/buttons.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "lock/security.h"
#include "net/family_store.h"
#include "updates/app_updates.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Thirty seconds in milliseconds. The download notice is taken down earlier when the install call
// returns.
constexpr int updateNoticeMs = 30 * 1000;

// The pointer turns null when the home screen is destroyed, so this one test covers both a screen
// that is gone and one that is hidden.
bool shown(const QPointer<QWidget> &home)
{
    return home && home->isVisible();
}

// Returns a copy, which stays valid when the store's list changes during a wait. An empty result
// means the device is no longer in the family.
std::optional<Device> deviceById(const FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return d;
    return std::nullopt;
}

// Where the dialogs of a flow about one device open: they are about that
// device, and close with the rest of what shows it when it leaves the family.
class DeviceContext {
public:
    // The widget is never shown; it only gives dialogs a place in the widget tree that carries the
    // device id as their subject.
    DeviceContext(QWidget *home, const QString &deviceId)
        : m_widget(new QWidget(home))
    {
        m_widget->hide();
        setRouteSubject(m_widget, deviceId);
    }
    ~DeviceContext()
    {
        // As a child of home the widget may already have been destroyed with it, in which case the
        // guard is null and nothing is left to delete.
        if (m_widget)
            m_widget->deleteLater();
    }
    // A copy would delete the shared widget at its own end, while the other one was still in use.
    DeviceContext(const DeviceContext &) = delete;
    DeviceContext &operator=(const DeviceContext &) = delete;
    QWidget *get() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

// Turns a dialog's result into a name or nothing. The type is compared exactly, so closing without
// a value gives nothing, while a string counts as an answer even if empty. The continuation is
// tied to the application and not to a widget, so a waiting flow gets its answer even when the
// home screen has gone.
Pending<std::optional<QString>> textAnswer(const Pending<QVariant> &answer)
{
    Completer<std::optional<QString>> completer;
    answer.then(QCoreApplication::instance(), [completer](const QVariant &v) {
        completer.complete(v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    return completer.pending();
}

// A text field that capitalises the first letter of each word as it is typed.
QLineEdit *nameField()
{
    auto *field = new QLineEdit;
    field->setInputMethodHints(Qt::ImhNoPredictiveText);
    // Holds the text before the latest edit, which capitaliseTyped compares with the new one. The
    // textChanged handler also catches texts set by the program, such as the initial name.
    auto last = std::make_shared<QString>();
    QObject::connect(field, &QLineEdit::textChanged, field, [last](const QString &text) { *last = text; });
    QObject::connect(field, &QLineEdit::textEdited, field, [field, last](const QString &text) {
        const QString fixed = capitaliseTyped(*last, text);
        // setText does not emit textEdited, so this does not call itself. It does move the cursor
        // to the end, so the position is put back for letters typed in the middle.
        if (fixed != text) {
            const int cursor = field->cursorPosition();
            field->setText(fixed);
            field->setCursorPosition(cursor);
        }
        *last = field->text();
    });
    return field;
}

QWidget *fieldLabel(const QString &text)
{
    auto *label = new Label(text, currentTheme().labelMedium, role::onSurfaceVariant);
    label->setWordWrap(true);
    return label;
}

QWidget *candidateRow(DialogBox *box, const QString &name)
{
    auto *row = new Tappable;
    row->setRadius(10);
    row->setObjectName(QStringLiteral("moveCandidate"));
    row->setAccessibleName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(new IconView(HomeIcon::childFace, 22, role::primary));
    auto *label = new Label(name, currentTheme().bodyLarge, role::onSurface);
    label->setElided(true);
    layout->addWidget(label, 1);
    // The row's handler reaches the dialog through a guard, so a tap after the box has been
    // destroyed does nothing.
    QPointer<DialogBox> guard(box);
    row->setOnTap([guard, name] {
        if (guard)
            popRoute(guard, name);
    });
    return row;
}

void showRemoveError(QWidget *home, const QString &title, const QString &message)
{
    auto *box = new DialogBox(title);
    box->addMessage(message);
    QPushButton *ok = box->addAction(l10n::texts().dongY2(), true);
    QObject::connect(ok, &QPushButton::clicked, box, [box] { popRoute(box); });
    showDialog(home, box);
}

} // namespace

// Picks the navigator around home, or the window if there is none. The result does not depend on
// home staying open, but home itself must not be null here.
QPointer<QWidget> snackHost(QWidget *home)
{
    if (Navigator *nav = Navigator::of(home))
        return nav;
    return home->window();
}

// Raises a single typed letter at the start of a word and returns other edits unchanged. From "an
// " to "an b" the texts first differ at index 3, a space stands before it, and the result is "an
// B". Deletions and pastes of several characters fail the length test at once.
QString capitaliseTyped(const QString &before, const QString &after)
{
    if (after.size() != before.size() + 1)
        return after;
    qsizetype at = 0;
    // The new text is one longer than the old, so the index stays inside both.
    while (at < before.size() && before.at(at) == after.at(at))
        ++at;
    // After the new character the rest must equal the old rest; otherwise text was replaced, not
    // inserted. "ann" becoming "bobb" grows by one but leaves "obb" against "ann", so it is left
    // as it is.
    if (after.mid(at + 1) != before.mid(at))
        return after;
    const QChar typed = after.at(at);
    const bool wordStart = at == 0 || after.at(at - 1).isSpace();
    // Capitals, digits and letters without case are not lower case and pass through untouched.
    if (!wordStart || !typed.isLower())
        return after;
    QString out = after;
    out[at] = typed.toUpper();
    return out;
}

namespace {

// The answer button stands disabled while the field holds no name, and Enter
// then does nothing: an empty answer is never taken for a silent no.
void answerWhenFilled(DialogBox *box, QPushButton *button, QLineEdit *field)
{
    // Spaces alone do not count as a name, and the answer is trimmed in the same way.
    auto filled = [field] { return !field->text().trimmed().isEmpty(); };
    button->setEnabled(filled());
    QObject::connect(field, &QLineEdit::textChanged, button, [button, filled] { button->setEnabled(filled()); });
    // Checked again here because Enter reaches this handler directly, without passing the disabled
    // button.
    auto answer = [box, field, filled] {
        if (filled())
            popRoute(box, field->text().trimmed());
    };
    QObject::connect(button, &QPushButton::clicked, box, answer);
    QObject::connect(field, &QLineEdit::returnPressed, box, answer);
}

} // namespace

// Answers with the trimmed name, or with nothing when the dialog is cancelled. It does not compare
// the name with the initial one; the flows do that.
Pending<std::optional<QString>> showRenameDialog(QWidget *context, const RenameRequest &request)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(request.title);
    box->setObjectName(QStringLiteral("renameDialog"));
    // As wide as the dialog: a narrow window gets a narrower one, not a cut one.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(request.label));
    QLineEdit *field = nameField();
    field->setObjectName(QStringLiteral("renameField"));
    field->setAccessibleName(request.label);
    field->setText(request.initial);
    column->addWidget(field);
    column->addWidget(limitNameField(field, request.maxLength));
    // The old name is selected, so typing replaces it.
    field->selectAll();
    if (request.note) {
        auto *note = new Label(*request.note, currentTheme().bodySmall, role::onSurfaceVariant);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    box->addContent(content);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *save = box->addAction(txt.luu(), true);
    save->setObjectName(QStringLiteral("renameSave"));
    // Closes without a value, which textAnswer turns into no answer.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    answerWhenFilled(box, save, field);
    return textAnswer(showDialog(context, box));
}

// A tap on a listed child and a typed new name end in the same kind of answer, so the caller
// cannot tell them apart and needs no separate path.
Pending<std::optional<QString>> showMoveDialog(QWidget *context, const QStringList &candidates)
{
    const S &txt = l10n::texts();
    auto *box = new DialogBox(txt.chuyenMaySangCon());
    box->setObjectName(QStringLiteral("moveDialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *intro = new Label(txt.chonConNhanMay(), currentTheme().bodyMedium, role::onSurfaceVariant);
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (const QString &name : candidates)
        column->addWidget(candidateRow(box, name));
    column->addSpacing(8);
    column->addWidget(fieldLabel(txt.tenConMoi()));
    QLineEdit *field = nameField();
    field->setObjectName(QStringLiteral("moveField"));
    field->setAccessibleName(txt.tenConMoi());
    // Not focused on opening: most moves pick a listed child.
    field->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(field);
    column->addWidget(limitNameField(field, maxDeviceNameLength)); // as a child is named when a device is added
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Short lists get their full height plus 4 and long ones scroll: a content height of 200 asks
    // for at least 204, one of 500 for 360.
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 4, 360));
    scroll->setMaximumHeight(420);
    box->addContent(scroll);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *ok = box->addAction(txt.dongY2(), true);
    ok->setObjectName(QStringLiteral("moveOk"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box); });
    answerWhenFilled(box, ok, field);
    Pending<std::optional<QString>> answer = textAnswer(showDialog(context, box));
    // Set back only after showDialog, so that the field misses the focus given on opening but can
    // be reached with the Tab key afterwards.
    field->setFocusPolicy(Qt::StrongFocus);
    return answer;
}

// The parameters are taken by value, as in the other flows: the coroutine outlives the call that
// started it, and references to the caller's variables would dangle after the first wait.
QCoro::Task<void> renameDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId)
{
    if (!shown(home) || !store)
        co_return;
    const std::optional<Device> device = deviceById(*store, deviceId);
    if (!device)
        co_return;
    const S &txt = l10n::texts();
    const RenameRequest request { txt.doiTenMay(), txt.tenMayLabel(), device->name, maxDeviceNameLength, std::nullopt };
    // Lives as long as this coroutine, so the dialog keeps its parent during the wait.
    const DeviceContext context(home, deviceId);
    const Pending<std::optional<QString>> answer = showRenameDialog(context.get(), request);
    const std::optional<QString> typed = co_await answer;
    if (!typed || !store)
        co_return;
    const QString name = typed->trimmed();
    // The device is read again because it may have been renamed or removed while the dialog was
    // open. If it already bears the typed name, nothing is sent.
    const std::optional<Device> current = deviceById(*store, deviceId);
    if (name.isEmpty() || !current || name == current->name || !shown(home))
        co_return;
    ActionReport report;
    // The texts are fetched again after the wait, as the language may have changed meanwhile.
    report.success = l10n::texts().daDoiTenThanh(name);
    co_await runAction(snackHost(home), store->deviceOps().renameDevice(*current, name), report);
}

QCoro::Task<void> renameChildFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString childName)
{
    if (!shown(home) || !store)
        co_return;
    const S &txt = l10n::texts();
    const RenameRequest request { txt.doiTenCon(), txt.tenConLabel(), childName.trimmed(), 40, txt.doiTenConSub() };
    // The dialog hangs on home itself, since a child's name is not tied to one device.
    const Pending<std::optional<QString>> answer = showRenameDialog(home, request);
    const std::optional<QString> typed = co_await answer;
    if (!typed || !store)
        co_return;
    const QString name = typed->trimmed();
    // There is no id to look up here, so canRenameChild checks the old name against the store
    // after the wait. That name is trimmed for the comparison but passed to the store as it was
    // given.
    if (name.isEmpty() || name == childName.trimmed() || !shown(home) || !canRenameChild(*store, childName))
        co_return;
    ActionReport report;
    report.success = l10n::texts().daDoiTenThanh(name);
    co_await runAction(snackHost(home), store->deviceOps().renameChild(childName, name), report);
}

QCoro::Task<void> moveDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId)
{
    if (!shown(home) || !store)
        co_return;
    const std::optional<Device> device = deviceById(*store, deviceId);
    if (!device)
        co_return;
    const DeviceContext context(home, deviceId);
    const Pending<std::optional<QString>> choice = showMoveDialog(context.get(), moveCandidates(*store, *device));
    const std::optional<QString> picked = co_await choice;
    // Each of the three waits in this flow is followed by its own checks, because a yes to one
    // question says nothing about what happened during the next.
    if (!picked || picked->isEmpty() || !shown(home) || !store)
        co_return;
    const QString child = *picked;
    const S &txt = l10n::texts();
    const Pending<bool> question
        = confirm(context.get(), txt.chuyenMaySangCon(), txt.chuyenMayHoi(device->name, child));
    const bool agreed = co_await question;
    if (!agreed || !shown(home))
        co_return;
    // The security check comes last, after the parent has agreed to the move, so cancelling
    // earlier never asks for it.
    auto gate = Security::instance().confirm(l10n::texts().chuyenMaySangCon(), context.get());
    const bool allowed = co_await std::move(gate);
    if (!allowed || !shown(home) || !store)
        co_return;
    // The operation gets the device as it is now, not the copy read before three dialogs.
    const std::optional<Device> current = deviceById(*store, deviceId);
    if (!current)
        co_return;
    ActionReport report;
    report.success = l10n::texts().daChuyenMay(current->name, child);
    co_await runAction(snackHost(home), store->deviceOps().moveDevice(*current, child), report);
}

QCoro::Task<void> removeDeviceFlow(QPointer<QWidget> home, QPointer<FamilyStore> store, QString deviceId)
{
    if (!shown(home) || !store)
        co_return;
    const std::optional<Device> device = deviceById(*store, deviceId);
    if (!device)
        co_return;
    const S &txt = l10n::texts();
    const QString title = txt.go(device->name);
    const DeviceContext context(home, deviceId);
    // Removal asks for a typed confirmation where moving takes a plain yes, and then goes through
    // the security check as well.
    const Pending<bool> typed = confirmTyped(context.get(), title, txt.mayNaySeKhongCon());
    const bool confirmed = co_await typed;
    if (!confirmed || !shown(home))
        co_return;
    auto gate = Security::instance().confirm(l10n::texts().xacNhanGo(device->name), context.get());
    const bool allowed = co_await std::move(gate);
    if (!allowed || !shown(home) || !store)
        co_return;
    const std::optional<Device> current = deviceById(*store, deviceId);
    if (!current)
        co_return;
    ActionReport report;
    // A message from the action opens as a dialog under the removal's title. It may arrive late,
    // so home is checked at that moment, not when the report is made.
    report.show = [home, title](const QString &sentence) {
        if (shown(home))
            showRemoveError(home, title, sentence);
    };
    // The device leaves the lists at once and comes back when the server refuses.
    co_await runAction(home, store->deviceOps().removeDevice(*current), report);
}

QCoro::Task<void> installUpdateFlow(QPointer<QWidget> home)
{
    if (!home)
        co_return;
    // Taken before the wait, so the download notice can still be hidden if home has gone by the
    // time the install ends.
    const QPointer<QWidget> host = snackHost(home);
    SnackBarOptions notice;
    notice.durationMs = updateNoticeMs;
    showSnackBar(home, l10n::texts().dangTaiCapNhat(), notice);
    bool installed = false;
    try {
        auto task = AppUpdates::instance().install();
        installed = co_await std::move(task);
    } catch (...) {
        // The downloading notice runs out on its own.
        co_return;
    }
    if (host)
        hideSnackBar(host);
    // A false result puts an error in place of the notice, but only on a home screen still shown.
    // An exception has already left the flow above without a message.
    if (!installed && shown(home))
        showSnackBar(home, l10n::texts().capNhatLoi());
}

QSet<QString> familyDeviceIds(const FamilyStore &store)
{
    QSet<QString> ids;
    for (const Device &device : store.devices())
        ids.insert(device.id);
    return ids;
}

// Compares the ids seen last time with the present ones and closes the pages and dialogs of those
// missing. With a and b known and b and c in the store, a is gone and known becomes b and c; the
// new c causes nothing.
void closeWhatShowsGoneDevices(QWidget *home, const FamilyStore &store, QSet<QString> &known)
{
    QSet<QString> now = familyDeviceIds(store);
    const QSet<QString> gone = known - now;
    // Updated before the early return, so a device that left is handled once and not again on the
    // next call.
    known = std::move(now);
    Navigator *nav = Navigator::of(home);
    if (gone.isEmpty() || !nav)
        return;
    int closed = 0;
    for (const QString &id : gone)
        closed += nav->closeSubject(id);
    // The notice appears only if something was closed; a device that leaves while nothing shows it
    // goes without a word.
    if (closed > 0)
        showSnackBar(home, l10n::texts().mayKhongConTrongGiaDinh());
}

} // namespace hvt
