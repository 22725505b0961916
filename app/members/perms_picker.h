#pragma once

// The owner's choice of a member's permissions: every feature, or a chosen
// few. It keeps no state: the screen holds the value, passes it in with a
// change callback, and builds the picker again after each change.

#include "net/family_records.h"

#include <QWidget>

#include <functional>

class QCheckBox;

namespace hvt {

class Label;
class Tappable;

class PermsPicker : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(Perms)>;

    // `showError`: the user tried to save an empty selection.
    PermsPicker(Perms value, OnChange onChange, bool showError = false, QWidget *parent = nullptr);

    Tappable *allCard() const { return m_allCard; }
    Tappable *someCard() const { return m_someCard; }
    // The row's checkbox of a key; none while every feature is chosen.
    QCheckBox *checkBox(const QString &key) const;
    Label *errorLabel() const { return m_error; }
    Label *noteLabel() const { return m_note; }

private:
    Tappable *modeCard(bool all);
    QWidget *rows(bool showError);

    Perms m_value;
    OnChange m_onChange;
    Tappable *m_allCard = nullptr;
    Tappable *m_someCard = nullptr;
    QList<QCheckBox *> m_boxes;
    Label *m_error = nullptr;
    Label *m_note = nullptr;
};

} // namespace hvt
