#include "dashboard/child_language.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_model.h"
#include "dashboard/keyed_slot.h"
#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hvt {

namespace {

// A list that asks for its whole height; the dialog caps it at the window's
// and it scrolls only then.
class ChoiceList : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return { inner.width() + verticalScrollBar()->sizeHint().width(), inner.height() };
    }
};

QWidget *choiceRow(const QString &text, const QString &value, bool current)
{
    auto *row = new Tappable;
    row->setObjectName(QStringLiteral("language:") + value);
    letShrink(row);
    row->setRadius(12);
    row->setAccessibleName(text);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 11, 12, 11);
    layout->setSpacing(10);
    auto *label = new Label(text, currentTheme().bodyLarge, role::onSurface);
    label->setWordWrap(true);
    // A label aligns by its own text's direction: a Latin name in an Arabic
    // layout would stand on the left of the list.
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    layout->addWidget(label, 1);
    if (current)
        layout->addWidget(new IconView(Icon::check, 20, role::primary), 0, Qt::AlignVCenter);
    row->setOnTap([row, value] { popRoute(row, value); });
    return row;
}

} // namespace

Pending<QVariant> showChildLanguageDialog(QWidget *context, const std::optional<QString> &current)
{
    const S &txt = l10n::texts();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("childLanguageDialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = new Label(txt.ngonNguMayCon(), currentTheme().headlineSmall, role::onSurface);
    title->setWordWrap(true);
    title->setContentsMargins(12, 0, 12, 0);
    column->addWidget(title);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(choiceRow(txt.ngonNguTheoMay(), QString(), !current));
    for (const QString &code : childLanguageChoices())
        rows->addWidget(choiceRow(childLanguageLabel(code), code, current == code));
    auto *scroll = new ChoiceList;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return showDialog(context, content);
}

QCoro::Task<void> pickChildLanguage(QPointer<QWidget> context, FamilyStore *store, Device device)
{
    if (!store->canEditDevice(device)) {
        showViewOnly(context);
        co_return;
    }
    const QVariant chosen = co_await showChildLanguageDialog(context.data(), device.policy.language);
    if (!chosen.isValid())
        co_return;
    const std::optional<Device> current = currentDevice(*store, device.id);
    if (!current)
        co_return;
    const Policy policy = withChildLanguage(current->policy, chosen.toString());
    co_await runAction(context, store->policyOps().savePolicy(*current, policy));
}

} // namespace hvt
