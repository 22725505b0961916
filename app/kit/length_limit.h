#pragma once

// Name fields with a length limit: the limit counts what a reader counts as
// one character (a letter with its marks, an emoji with its joiners), and a
// field that reaches it says so instead of cutting the name without a word.

#include "kit/label.h"

class QLineEdit;

namespace hvt {

int graphemeCount(const QString &text);
QString limitGraphemes(const QString &text, int max);

// The small line under a limited field: empty below the limit, the limit
// ("60 characters at most") once the text reaches it.
class LengthLimitNote : public Label {
    Q_OBJECT
public:
    LengthLimitNote(QLineEdit *field, int max, QWidget *parent = nullptr);

    int limit() const { return m_max; }
    bool reached() const { return m_reached; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow(const QString &text);
    void retranslate();

    int m_max;
    bool m_reached = false;
};

// Holds `field` to `max` characters (typed or pasted text beyond is cut) and
// returns its note, for the caller to place under the field.
LengthLimitNote *limitNameField(QLineEdit *field, int max);

} // namespace hvt
