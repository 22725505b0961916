#include "groups/group_edit_screen.h"

#include "groups/group_model.h"
#include "groups/group_widgets.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/group_texts.h"
#include "net/family_store.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

Glyph platformIcon(const QString &platform)
{
    if (platform == QLatin1String("windows") || platform == QLatin1String("macos"))
        return Icon::computer;
    if (platform == QLatin1String("ios") || platform == QLatin1String("android"))
        return Icon::smartphone;
    return Icon::tv;
}

// A check row: icon, text, and the box at the end side.
QCheckBox *editorCheckRow(QVBoxLayout *column, Glyph icon, const QString &text, bool checked)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(12);
    line->addWidget(new IconView(icon, 20, role::onSurfaceVariant));
    auto *label = new Label(text, currentTheme().bodyLarge, role::onSurface);
    label->setElided(true);
    line->addWidget(label, 1);
    auto *box = new QCheckBox;
    box->setChecked(checked);
    box->setAccessibleName(text);
    line->addWidget(box);
    column->addWidget(row);
    return box;
}

void toggleIn(QStringList &list, const QString &value, bool on)
{
    if (on && !list.contains(value))
        list.append(value);
    else if (!on)
        list.removeAll(value);
}

} // namespace

GroupEditScreen::GroupEditScreen(FamilyStore &store, std::optional<FamilyGroup> group, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_group(std::move(group))
{
    setObjectName(QStringLiteral("groupEditScreen"));
    const GroupStore &groups = m_store.groups();
    m_candidates = editorCandidates(m_store, groups, m_group);
    if (m_group) {
        for (const auto &p : m_group->parents)
            m_parents.append(p.uid);
        m_devices = m_group->deviceIds();
    } else if (groups.me()) {
        m_parents.append(*groups.me());
    }
    build();
    m_name->setText(m_group ? m_group->name : gk(QStringLiteral("grp.defaultName")));
    drawPeople();
}

GroupEditScreen::~GroupEditScreen() = default;

void GroupEditScreen::build()
{
    const Theme &t = currentTheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scaffold = new Scaffold(gk(m_group ? QStringLiteral("grp.edit") : QStringLiteral("grp.create")));
    layout->addWidget(scaffold, 1);
    if (m_group) {
        m_delete = new IconButton(Icon::remove, gk(QStringLiteral("grp.delete")));
        m_delete->setObjectName(QStringLiteral("groupDelete"));
        m_delete->setIconColor(role::error);
        connect(m_delete, &QAbstractButton::clicked, this, [this] { remove(); });
        scaffold->appBar()->addAction(m_delete);
    }

    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->addWidget(new Label(gk(QStringLiteral("grp.name")), t.labelMedium, role::onSurfaceVariant));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("groupName"));
    m_name->setAccessibleName(gk(QStringLiteral("grp.name")));
    m_column->addWidget(m_name);
    auto *under = new QHBoxLayout;
    under->addWidget(limitNameField(m_name, groupNameMax), 1);
    auto *counter = new Label({}, t.bodySmall, role::onSurfaceVariant);
    under->addWidget(counter);
    connect(m_name, &QLineEdit::textChanged, counter, [counter](const QString &text) {
        counter->setText(QStringLiteral("%1/%2").arg(graphemeCount(text)).arg(groupNameMax));
    });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });
    m_column->addLayout(under);

    m_column->addWidget(new SectionHeader(gk(QStringLiteral("grp.parents"))));
    m_column->addWidget(parentsCard());
    m_column->addWidget(new SectionHeader(gk(QStringLiteral("grp.children"))));
    auto *hint = new Label(gk(QStringLiteral("grp.childHint")), t.bodySmall, role::onSurfaceVariant);
    hint->setWordWrap(true);
    m_column->addWidget(hint);
    for (const CandidateChild &c : devicesByChild(m_candidates))
        m_column->addWidget(childCard(c.child, c.devices));
    m_column->addStretch(1);
    scaffold->setScrollingBody(new MaxWidth(720, body));

    auto *bar = new Card;
    bar->setRadius(0);
    bar->setObjectName(QStringLiteral("groupEditBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    m_people = new Label({}, t.titleSmall.withWeight(600), role::onSurface);
    m_people->setObjectName(QStringLiteral("groupPeople"));
    row->addWidget(m_people, 1);
    m_spinner = new Spinner(18, 2.5);
    m_spinner->hide();
    row->addWidget(m_spinner);
    m_save = makeButton(ButtonKind::filled, gk(QStringLiteral("grp.save")));
    m_save->setObjectName(QStringLiteral("groupSave"));
    setButtonIcon(m_save, Icon::check);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    row->addWidget(m_save);
    layout->addWidget(bar);
}

QWidget *GroupEditScreen::parentsCard()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("groupParents"));
    card->setRadius(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    const std::optional<QString> &me = m_store.groups().me();
    for (const GroupParent &p : m_candidates.parents) {
        QString text = p.name;
        if (me && p.uid == *me)
            text += QLatin1Char(' ') + gk(QStringLiteral("grp.you"));
        QCheckBox *box = editorCheckRow(column, Icon::person, text, m_parents.contains(p.uid));
        box->setObjectName(QStringLiteral("parent:") + p.uid);
        const QString uid = p.uid;
        connect(box, &QCheckBox::toggled, this, [this, uid](bool on) { setParentChecked(uid, on); });
    }
    return card;
}

QWidget *GroupEditScreen::childCard(const QString &child, const QList<GroupCandidateDevice> &devices)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("groupChild:") + child);
    card->setRadius(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 10, 0, 6);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 0, 16, 4);
    head->setSpacing(10);
    head->addWidget(new IconView(GroupIcon::child, 20, [](const Theme &t) { return groupBrand(t); }));
    auto *name = new Label(child, currentTheme().titleSmall.withWeight(700), role::onSurface);
    name->setElided(true);
    head->addWidget(name, 1);
    column->addLayout(head);
    for (const auto &d : devices) {
        QCheckBox *box = editorCheckRow(column, platformIcon(d.platform), d.name, m_devices.contains(d.id));
        box->setObjectName(QStringLiteral("device:") + d.id);
        const QString id = d.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setDeviceChecked(id, on); });
    }
    return card;
}

QString GroupEditScreen::name() const
{
    return m_name->text();
}

int GroupEditScreen::people() const
{
    return groupPeople(m_parents, m_devices, m_candidates);
}

void GroupEditScreen::setParentChecked(const QString &uid, bool on)
{
    toggleIn(m_parents, uid, on);
    if (auto *box = findChild<QCheckBox *>(QStringLiteral("parent:") + uid); box && box->isChecked() != on)
        box->setChecked(on);
    drawPeople();
}

void GroupEditScreen::setDeviceChecked(const QString &id, bool on)
{
    toggleIn(m_devices, id, on);
    if (auto *box = findChild<QCheckBox *>(QStringLiteral("device:") + id); box && box->isChecked() != on)
        box->setChecked(on);
    drawPeople();
}

void GroupEditScreen::drawPeople()
{
    const int n = people();
    m_people->setText(gk(QStringLiteral("grp.people"), { { QStringLiteral("n"), QString::number(n) } }));
    if (n > groupMaxPeople)
        m_people->setColor(role::error);
    else
        m_people->setColor(role::onSurface);
}

void GroupEditScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_spinner->setVisible(busy);
    if (m_delete)
        m_delete->setEnabled(!busy);
}

QCoro::Task<void> GroupEditScreen::save()
{
    if (m_busy)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showSnackBar(this, gk(QStringLiteral("grp.needName")));
        co_return;
    }
    if (people() > groupMaxPeople) {
        showSnackBar(this, gk(QStringLiteral("grp.tooMany")));
        co_return;
    }
    setBusy(true);
    QPointer<GroupEditScreen> self(this);
    GroupStore &groups = m_store.groups();
    try {
        QString result;
        if (!m_group) {
            auto task = groups.create(name, m_parents, m_devices);
            const std::optional<FamilyGroup> created = co_await std::move(task);
            result = created ? created->id : QString();
        } else {
            const QString id = m_group->id;
            auto task = groups.update(*m_group, name, m_parents, m_devices);
            co_await std::move(task);
            if (self) {
                const std::optional<FamilyGroup> now = self->m_store.groups().byId(id);
                result = now ? now->id : QString();
            }
        }
        if (self)
            closePageWith(self, result);
    } catch (...) {
        // A refusal keeps the server's sentence; no connection, a lost
        // sign-in or an unreadable answer read as the catalogue says.
        const QString sentence = noteFailure(std::current_exception());
        if (self && !sentence.isEmpty())
            showSnackBar(self, sentence);
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> GroupEditScreen::remove()
{
    if (!m_group || m_busy)
        co_return;
    QPointer<GroupEditScreen> self(this);
    auto *box = new DialogBox(gk(QStringLiteral("grp.delete")));
    box->addMessage(gk(QStringLiteral("grp.deleteConfirm"), { { QStringLiteral("name"), m_group->name } }));
    QPushButton *no = box->addAction(gk(QStringLiteral("grp.cancel")), false);
    QPushButton *yes = makeButton(ButtonKind::danger, gk(QStringLiteral("grp.delete")));
    yes->setObjectName(QStringLiteral("groupDeleteYes"));
    box->addAction(yes);
    connect(no, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    connect(yes, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    const QVariant answer = co_await showDialog(this, box);
    if (!self || !answer.toBool())
        co_return;
    try {
        auto task = m_store.groups().remove(*m_group);
        co_await std::move(task);
    } catch (...) {
        co_return; // the editor stays; the group is still there
    }
    if (!self)
        co_return;
    Navigator *nav = Navigator::of(self);
    closePage(self);
    // Back to where the group's chat was opened from.
    if (nav && nav->canPop())
        if (Route *top = nav->topRoute();
            top && top->page() && top->page()->objectName() == QLatin1String("groupChatScreen"))
            nav->removeRoute(top);
}

} // namespace hvt
