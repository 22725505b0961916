/*
 * Asks for confirmation, sends a ring request and reports the outcome in a snack bar, as one
 * coroutine. The dialog's answer and the request are both awaited, so the calling widget may be
 * gone at either point and is watched through a guarded pointer.
 */
#include "location/find_phone.h"

#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "net/family_store.h"

#include "feature_tables.h"

#include <QPointer>
#include <QPushButton>

namespace hvt {

QString findPhoneText(const QString &key)
{
    return l10n::featureText(feature_text::findPhoneTable(), key);
}

// The device is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<RingOutcome> showFindPhone(QWidget *context, FamilyStore &store, Device device)
{
    const bool ios = device.platform == DevicePlatform::ios;
    QPointer<QWidget> view(context);
    auto *box = new DialogBox(findPhoneText(QStringLiteral("title")));
    box->setObjectName(QStringLiteral("findPhoneDialog"));
    box->addMessage(findPhoneText(ios ? QStringLiteral("bodyIos") : QStringLiteral("bodyAndroid")));
    QPushButton *cancel = box->addAction(l10n::texts().huy(), false);
    QPushButton *ring = box->addAction(findPhoneText(QStringLiteral("ring")), true);
    ring->setObjectName(QStringLiteral("ringButton"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    QObject::connect(ring, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    auto answer = showDialog(context, box);
    const QVariant yes = co_await answer;
    // A dialog that ends without a value gives an invalid QVariant, which reads as false and
    // counts as cancelled.
    if (!yes.toBool() || !view)
        co_return RingOutcome::cancelled;
    QPointer<FamilyStore> guard(&store);
    RingOutcome outcome = RingOutcome::failed;
    try {
        auto request = store.deviceOps().ring(device);
        const bool online = co_await std::move(request);
        // A result of false means sentOffline for Android but still sent for iOS. An exception
        // skips this line and leaves the outcome at failed.
        outcome = online || ios ? RingOutcome::sent : RingOutcome::sentOffline;
    } catch (...) {
        noteFailure(std::current_exception());
    }
    if (view) {
        const char *key = outcome == RingOutcome::sent ? "sent" : outcome == RingOutcome::sentOffline ? "sentOffline" : "fail";
        showSnackBar(view, findPhoneText(QString::fromLatin1(key)));
    }
    co_return outcome;
}

} // namespace hvt
