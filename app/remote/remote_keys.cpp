#include "remote/remote_keys.h"

#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/rc_texts.h"
#include "remote/remote_controller.h"
#include "remote/remote_icons.h"
#include "remote/remote_view_math.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hvt::remote {

namespace {

const QList<QPair<QString, QString>> &modifierToggles()
{
    static const QList<QPair<QString, QString>> toggles = {
        { QStringLiteral("ctrl"), QStringLiteral("Ctrl") },
        { QStringLiteral("shift"), QStringLiteral("Shift") },
        { QStringLiteral("alt"), QStringLiteral("Alt") },
        { QStringLiteral("meta"), QStringLiteral("Win") },
    };
    return toggles;
}

struct BarKey {
    const char *label;
    const char *key;
    std::initializer_list<const char *> mods;
};

// A key that never takes the focus, so typing keeps going where it went.
QPushButton *keyButton(const QString &text)
{
    auto *b = makeButton(ButtonKind::outlined, text);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(34);
    return b;
}

// One scrolling row of keys.
QScrollArea *keyRow(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    scroll->setFixedHeight(content->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height() + 2);
    return scroll;
}

} // namespace

QString heldModsLabel(const TextSet &mods)
{
    QStringList labels;
    for (const auto &[name, label] : modifierToggles())
        if (mods.count(name))
            labels << label;
    return labels.join(QStringLiteral(" + "));
}

// ------------------------------------------------------------------ typing row

TypeRow::TypeRow(RemoteController &rc, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
{
    setObjectName(QStringLiteral("rcTypeRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("rcTypeField"));
    m_field->setPlaceholderText(l10n::texts().rcTypeHint());
    m_field->addAction(makeIcon(RemoteIcon::keyboard, currentTheme().scheme.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(36);
    connect(m_field, &QLineEdit::textChanged, this, &TypeRow::onChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &TypeRow::enter);
    row->addWidget(m_field, 1);
    auto *enterButton = new IconButton(RemoteIcon::enter, QStringLiteral("Enter"));
    enterButton->setObjectName(QStringLiteral("rcEnter"));
    enterButton->setFocusPolicy(Qt::NoFocus);
    connect(enterButton, &QAbstractButton::clicked, this, &TypeRow::enter);
    row->addWidget(enterButton);
    auto *backspace = new IconButton(RemoteIcon::backspace, QStringLiteral("Backspace"));
    backspace->setObjectName(QStringLiteral("rcBackspace"));
    backspace->setFocusPolicy(Qt::NoFocus);
    connect(backspace, &QAbstractButton::clicked, this, [this] {
        if (m_rc)
            m_rc->input(KeyPress(QStringLiteral("Backspace"), held()));
    });
    row->addWidget(backspace);
}

TextSet TypeRow::held() const
{
    return m_rc ? m_rc->stickyMods() : TextSet {};
}

void TypeRow::enter()
{
    if (!m_rc)
        return;
    m_rc->input(KeyPress(QStringLiteral("Enter"), held()));
    m_lastText.clear();
    m_settingText = true;
    m_field->clear();
    m_settingText = false;
}

void TypeRow::onChanged(const QString &text)
{
    if (m_settingText || !m_rc)
        return;
    const QString old = m_lastText;
    qsizetype p = 0;
    while (p < old.size() && p < text.size() && old.at(p) == text.at(p))
        ++p;
    const QString added = text.mid(p);
    const TextSet mods = held();
    const bool oneKey = added.size() == 1 && added.at(0).unicode() < 128 && added.at(0).isLetterOrNumber();
    if (!mods.empty() && p == old.size() && oneKey) {
        const QString key = added.toLower();
        const bool command = mods.count(QStringLiteral("ctrl")) || mods.count(QStringLiteral("meta"));
        if (key == QLatin1String("v") && command && !mods.count(QStringLiteral("alt")))
            m_rc->pasteShortcut(mods);
        else
            m_rc->input(KeyPress(key, mods));
        m_settingText = true;
        m_field->setText(old);
        m_field->setCursorPosition(int(old.size()));
        m_settingText = false;
        return;
    }
    const TypeDiff diff = typeDiff(old, text);
    for (int i = 0; i < diff.backspaces; ++i)
        m_rc->input(KeyPress(QStringLiteral("Backspace")));
    if (!diff.typed.isEmpty())
        m_rc->input(TypeText(diff.typed));
    m_lastText = text.size() <= 60 ? text : text.right(30);
    if (m_lastText != text) {
        m_settingText = true;
        m_field->setText(m_lastText);
        m_field->setCursorPosition(int(m_lastText.size()));
        m_settingText = false;
    }
}

// ------------------------------------------------------------------ key bar

KeyBar::KeyBar(RemoteController &rc, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
{
    setObjectName(QStringLiteral("rcKeyBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(6);

    auto *keys = new QWidget;
    auto *row = new QHBoxLayout(keys);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const auto &[name, label] : modifierToggles()) {
        auto *b = keyButton(label);
        b->setObjectName(QStringLiteral("rcMod_") + name);
        const QString mod = name;
        connect(b, &QPushButton::clicked, this, [this, mod] {
            if (!m_rc)
                return;
            TextSet mods = m_rc->stickyMods();
            if (mods.count(mod))
                mods.erase(mod);
            else
                mods.insert(mod);
            m_rc->setStickyMods(std::move(mods));
        });
        m_modButtons.append({ name, b });
        row->addWidget(b);
    }
    static const BarKey barKeys[] = {
        { "Esc", "Escape", {} }, { "Tab", "Tab", {} }, { "↑", "ArrowUp", {} }, { "↓", "ArrowDown", {} },
        { "←", "ArrowLeft", {} }, { "→", "ArrowRight", {} }, { "Del", "Delete", {} }, { "Home", "Home", {} },
        { "End", "End", {} }, { "PgUp", "PageUp", {} }, { "PgDn", "PageDown", {} }, { "F2", "F2", {} },
        { "F5", "F5", {} }, { "", "Meta", {} }, { "Alt+Tab", "Tab", { "alt" } }, { "Alt+F4", "F4", { "alt" } },
        { "Ctrl+C", "c", { "ctrl" } }, { "Ctrl+V", "", {} }, { "Ctrl+Z", "z", { "ctrl" } }, { "Ctrl+A", "a", { "ctrl" } },
        { "Ctrl+Shift+Esc", "Escape", { "ctrl", "shift" } },
    };
    for (const BarKey &k : barKeys) {
        const QString label = QString::fromUtf8(k.label);
        auto *b = keyButton(label);
        const QString key = QString::fromLatin1(k.key);
        TextSet own;
        for (const char *m : k.mods)
            own.insert(QString::fromLatin1(m));
        if (key == QLatin1String("Meta")) {
            b->setText(QString());
            setButtonIcon(b, RemoteIcon::windowKey);
            b->setAccessibleName(QStringLiteral("Win"));
            b->setToolTip(QStringLiteral("Win"));
        }
        b->setObjectName(QStringLiteral("rcKey_") + (label.isEmpty() ? key : label));
        if (label == QLatin1String("Ctrl+V")) {
            connect(b, &QPushButton::clicked, this, [this] {
                if (!m_rc)
                    return;
                TextSet mods = m_rc->stickyMods();
                mods.insert(QStringLiteral("ctrl"));
                m_rc->pasteShortcut(mods);
            });
        } else {
            connect(b, &QPushButton::clicked, this, [this, key, own] {
                if (!m_rc)
                    return;
                TextSet mods = own;
                for (const QString &m : m_rc->stickyMods())
                    mods.insert(m);
                m_rc->input(KeyPress(key, mods));
            });
        }
        row->addWidget(b);
    }
    if (!rc.lite()) {
        auto *sas = keyButton(QStringLiteral("Ctrl+Alt+Del"));
        sas->setObjectName(QStringLiteral("rcKey_Ctrl+Alt+Del"));
        connect(sas, &QPushButton::clicked, this, [this] {
            if (m_rc)
                m_rc->sendSas();
        });
        row->addWidget(sas);
    }
    row->addStretch(1);
    column->addWidget(keyRow(keys));

    m_note = new Label(QString(), currentTheme().bodySmall, role::primary);
    m_note->setObjectName(QStringLiteral("rcModsNote"));
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    m_typeRow = new TypeRow(rc, this);
    column->addWidget(m_typeRow);
    connect(&rc, &RemoteController::stickyModsChanged, this, &KeyBar::refreshMods);
    refreshMods();
}

void KeyBar::refreshMods()
{
    if (!m_rc)
        return;
    const TextSet &mods = m_rc->stickyMods();
    const Theme &theme = currentTheme();
    for (const auto &[name, w] : m_modButtons) {
        auto *b = static_cast<QPushButton *>(w);
        const bool held = mods.count(name);
        b->setProperty("held", held);
        b->setStyleSheet(held ? QStringLiteral("QPushButton { background: %1; color: %2; border-color: %1; }")
                                    .arg(theme.scheme.primary.name(), theme.scheme.onPrimary.name())
                              : QString());
    }
    m_note->setVisible(!mods.empty());
    m_note->setText(mods.empty() ? QString()
                                 : rck(QStringLiteral("k.modsOn"), { { QStringLiteral("keys"), heldModsLabel(mods) } }));
}

// ------------------------------------------------------------------ Android

AndroidKeys::AndroidKeys(RemoteController &rc, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
{
    setObjectName(QStringLiteral("rcAndroidKeys"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(6);
    auto *keys = new QWidget;
    auto *row = new QHBoxLayout(keys);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    struct AndroidKey {
        const char *key;
        RemoteIcon icon;
        const char *text;
    };
    static const AndroidKey androidKeys[] = {
        { "Wake", RemoteIcon::wake, "a.wake" },
        { "Unlock", RemoteIcon::lockOpen, "a.unlock" },
        { "Back", RemoteIcon::enter, "a.back" },
        { "AppHome", RemoteIcon::circle, "a.home" },
        { "Recents", RemoteIcon::square, "a.recents" },
        { "Notifications", RemoteIcon::bell, "a.notifications" },
        { "LockScreen", RemoteIcon::stop, "a.lock" },
    };
    for (const AndroidKey &k : androidKeys) {
        auto *b = keyButton(rck(QString::fromLatin1(k.text)));
        const QString key = QString::fromLatin1(k.key);
        b->setObjectName(QStringLiteral("rcKey_") + key);
        if (key == QLatin1String("Back"))
            setButtonIcon(b, Icon::arrowBack);
        else if (key == QLatin1String("LockScreen"))
            setButtonIcon(b, Icon::lock);
        else
            setButtonIcon(b, k.icon);
        connect(b, &QPushButton::clicked, this, [this, key] {
            if (m_rc)
                m_rc->input(KeyPress(key));
        });
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addWidget(keyRow(keys));
    column->addWidget(new TypeRow(rc, this));
}

} // namespace hvt::remote
