/*
 * Builds and empties the widgets the rule screens share, and saves a screen's edit. saveAndClose
 * is the one that waits: it closes the page only after a successful save.
 */
#include "rules/rule_parts.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/clear_layout.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "net/policy_edits.h"

#include <QPointer>
#include <QVBoxLayout>

namespace hvt {

Label *wrappedLabel(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *label = new Label(text, style, std::move(color));
    label->setWordWrap(true);
    return label;
}

Scaffold *pageFrame(QWidget *page, const QString &title)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new Scaffold(title);
    outer->addWidget(scaffold);
    return scaffold;
}

void clearLayout(QLayout *layout, int keep)
{
    clearLayoutLater(layout, keep);
}

// `device` and `edit` are copies because they are used after the caller has returned; `store` is a
// reference and must live until the save ends. The page may go during the wait, so it is reached
// through self. A failed save leaves it open.
QCoro::Task<bool> saveAndClose(QWidget *page, FamilyStore &store, Device device, std::function<void(Policy &)> edit)
{
    QPointer<QWidget> self(page);
    FamilyStore *target = &store;
    const ActionReport report = saveReport();
    // Made before it is awaited: GCC 12 mishandles temporaries in an awaited expression.
    std::function<QCoro::Task<void>()> action = [target, device, edit] { return savePart(*target, device, edit); };
    const bool saved = co_await runAction(self, std::move(action), report);
    if (saved && self)
        closePage(self);
    co_return saved;
}

} // namespace hvt
