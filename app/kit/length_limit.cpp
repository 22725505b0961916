/*
 * Counts and cuts text by grapheme, and applies that to a line edit in two ways: limitNameField
 * cuts the field whenever its text changes, and the note it returns listens to the same signal and
 * shows the limit once the count reaches it.
 */
#include "kit/length_limit.h"

#include "l10n/catalogue.h"

#include <QEvent>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace hvt {

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString limitGraphemes(const QString &text, int max)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype at = 0;
    // With "abc" and a max of 2, `at` moves to 1, then 2, and "ab" is kept. Text that runs out of
    // boundaries first is returned whole.
    while (count < max) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        at = next;
        ++count;
    }
    return text.left(at);
}

LengthLimitNote::LengthLimitNote(QLineEdit *field, int max, QWidget *parent)
    : Label({}, currentTheme().bodySmall, role::onSurfaceVariant, parent)
    , m_max(max)
{
    setObjectName(QStringLiteral("lengthLimitNote"));
    setWordWrap(true);
    // Keeps one line's height while the text is empty.
    setMinimumHeight(fontMetrics().height());
    connect(field, &QLineEdit::textChanged, this, &LengthLimitNote::follow);
    // The field may already be full, and no signal would tell of it.
    follow(field->text());
}

void LengthLimitNote::follow(const QString &text)
{
    m_reached = graphemeCount(text) >= m_max;
    retranslate();
}

void LengthLimitNote::retranslate()
{
    // Empty, not hidden, below the limit: the field's surroundings keep their
    // place while the line comes and goes.
    setText(m_reached ? l10n::texts().toiDaKyTu(m_max) : QString());
}

void LengthLimitNote::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    Label::changeEvent(event);
}

LengthLimitNote *limitNameField(QLineEdit *field, int max)
{
    field->setText(limitGraphemes(field->text(), max));
    // setText below emits textChanged again; that nested call finds nothing left to cut and
    // returns, which ends the recursion.
    QObject::connect(field, &QLineEdit::textChanged, field, [field, max](const QString &text) {
        const QString limited = limitGraphemes(text, max);
        if (limited == text)
            return;
        // Read before setText, which moves the cursor to the end, and clamped to the shorter text.
        const int cursor = std::min<int>(field->cursorPosition(), int(limited.size()));
        field->setText(limited);
        field->setCursorPosition(cursor);
    });
    return new LengthLimitNote(field, max);
}

} // namespace hvt
