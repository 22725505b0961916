#pragma once

// The small cards of the dashboard: a titled section around a card, the
// shared and view-only notes, the add-device link and the child's row with
// "Lock all". Each updates its texts in place.

#include "device.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace hvt {

class FamilyStore;
class Label;
class MemberPages;
class SectionHeader;

// A section title over one card.
class DashSection : public QWidget {
    Q_OBJECT
public:
    DashSection(QWidget *body, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QWidget *body() const { return m_body; }

private:
    SectionHeader *m_header;
    QWidget *m_body;
};

// An icon and a wrapped text on a quiet tinted surface.
class NoteCard : public QWidget {
    Q_OBJECT
public:
    explicit NoteCard(QWidget *icon, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_label;
};

// "Add device · <child>": opens the pairing page for the child.
class AddDeviceLink : public QWidget {
    Q_OBJECT
public:
    // Opens the add-device page of `members`, which outlives the link.
    AddDeviceLink(FamilyStore &store, const MemberPages *members, QWidget *parent = nullptr);

    void setDevice(const Device &device);
    QPushButton *button() const { return m_button; }

private:
    FamilyStore &m_store;
    const MemberPages *m_members;
    QString m_child;
    QPushButton *m_button;
};

// "<child> has n devices" with "Lock all" or "Unlock all".
class ChildRow : public QWidget {
    Q_OBJECT
public:
    explicit ChildRow(FamilyStore &store, QWidget *parent = nullptr);

    void setDevice(const Device &device);
    QString text() const;
    QPushButton *button() const { return m_button; }

private:
    void lockAll();

    FamilyStore &m_store;
    Device m_device;
    Label *m_label;
    QPushButton *m_button;
};

} // namespace hvt
