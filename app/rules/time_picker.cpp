/*
 * Shows a dialog with an hour box and a minute box and hands back a Pending that completes when
 * the dialog closes. Both buttons close it through popRoute, one with an int and one with an
 * invalid QVariant; the continuation of showDialog tells them apart and completes the shared
 * Completer.
 */
#include "rules/time_picker.h"

#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace hvt {

namespace {

// Each item shows two digits and carries its number as item data. With step 1 the index equals the
// number, which the setCurrentIndex calls below rely on.
QComboBox *numberBox(const char *name, int count, int step)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    for (int v = 0; v < count; v += step)
        box->addItem(QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')), v);
    box->setMinimumWidth(96);
    return box;
}

} // namespace

Pending<std::optional<int>> pickTimeOfDay(QWidget *context, int minutes)
{
    const S &txt = l10n::texts();
    // Keeps both indexes in range: 1440 becomes 1439, shown as 23:59, where 1440 / 60 would ask
    // for an hour item 24 that does not exist.
    const int start = std::clamp(minutes, 0, 24 * 60 - 1);
    auto *box = new DialogBox(txt.thoiGian());
    auto *holder = new QWidget;
    // Hours then minutes in every language, as a clock shows them.
    holder->setLayoutDirection(Qt::LeftToRight);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QComboBox *hours = numberBox("hour", 24, 1);
    QComboBox *mins = numberBox("minute", 60, 1);
    hours->setCurrentIndex(start / 60);
    mins->setCurrentIndex(start % 60);
    row->addStretch(1);
    row->addWidget(hours);
    row->addWidget(new Label(QStringLiteral(":"), currentTheme().titleLarge, role::onSurface));
    row->addWidget(mins);
    row->addStretch(1);
    box->addContent(holder);
    QPushButton *cancel = box->addAction(txt.huy(), false);
    QPushButton *done = box->addAction(txt.xong(), true);
    done->setObjectName(QStringLiteral("done"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, QVariant()); });
    QObject::connect(done, &QPushButton::clicked, box,
        [box, hours, mins] { popRoute(box, hours->currentData().toInt() * 60 + mins->currentData().toInt()); });
    Completer<std::optional<int>> completer;
    showDialog(context, box).then(QCoreApplication::instance(), [completer](const QVariant &v) {
        // The type is tested, not the number, because midnight is 0 and an invalid QVariant also
        // reads as 0.
        completer.complete(v.typeId() == QMetaType::Int ? std::optional<int>(v.toInt()) : std::nullopt);
    });
    return completer.pending();
}

} // namespace hvt
