#pragma once

// The strip under the child's picture: keys a parent's own keyboard cannot
// send to the child as such, sticky modifiers that go with every key and
// click, and the typing row that sends what changes in its text. Desktop
// children get the key bar, Android children their system keys.

#include "json_support.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QHBoxLayout;

namespace hvt {
class Label;
}

namespace hvt::remote {

class RemoteController;

// "Ctrl + Shift": the held modifiers' labels in the bar's order.
QString heldModsLabel(const TextSet &mods);

class TypeRow : public QWidget {
    Q_OBJECT
public:
    explicit TypeRow(RemoteController &rc, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    const QString &lastText() const { return m_lastText; }

private:
    void onChanged(const QString &text);
    void enter();
    TextSet held() const;

    QPointer<RemoteController> m_rc;
    QLineEdit *m_field = nullptr;
    QString m_lastText;
    bool m_settingText = false;
};

class KeyBar : public QWidget {
    Q_OBJECT
public:
    explicit KeyBar(RemoteController &rc, QWidget *parent = nullptr);
    TypeRow *typeRow() const { return m_typeRow; }

private:
    void refreshMods();

    QPointer<RemoteController> m_rc;
    QList<QPair<QString, QWidget *>> m_modButtons;
    Label *m_note = nullptr;
    TypeRow *m_typeRow = nullptr;
};

class AndroidKeys : public QWidget {
    Q_OBJECT
public:
    explicit AndroidKeys(RemoteController &rc, QWidget *parent = nullptr);

private:
    QPointer<RemoteController> m_rc;
};

} // namespace hvt::remote
