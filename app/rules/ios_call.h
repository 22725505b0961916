#pragma once

// What belongs with the iOS controls outside their screen: today's screen
// time of an iPhone per app group (a dashboard card), the call choice behind
// the header card's call button, and the notes the activity views show for
// an iPhone's day.

#include "device.h"

#include <QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace hvt {

class ChangeCoalescer;
class FamilyStore;
class SessionPages;
class Label;

// "45 min", "1 h 15 min", "2 h 00 min", in the core language's units.
QString iosUsageDuration(int minutes);

// The rows of the usage card for a device on a local day: the counted apps'
// total, then each reported group's minutes. Empty when the day's report is
// missing, of another day or not to be believed.
QList<std::pair<QString, int>> iosUsageRows(const Device &device, const QDate &today);

class IosUsageCard : public QWidget {
    Q_OBJECT
public:
    IosUsageCard(FamilyStore &store, QString deviceId, QWidget *parent = nullptr);

    // The rows as shown: label, then the time text.
    QStringList rows() const;
    bool noneShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();

    FamilyStore &m_store;
    QString m_deviceId;
    ChangeCoalescer *m_follow;
    QString m_key;
    Label *m_title;
    QVBoxLayout *m_rows;
    Label *m_none;
    Label *m_note;
};

// The device takes in-app calls (not an iPhone, and it says so).
bool appCallSupported(const Device &device);
// Whether the phone-number choices apply to a contact.
bool isPhoneContact(const QString &contact);

// The choice of a video or audio call in the app; completes when the call page
// of `sessions` closes (at once without them).
QCoro::Task<void> showAppCall(QWidget *context, const SessionPages *sessions, FamilyStore &store, Device device);
// An iPhone's call: in the app when it can take one (and the app can call),
// else FaceTime or the phone through the computer's own applications, with the
// number or Apple Account stored for the device (asked for the first time).
// Without `sessions` only the computer's own applications are offered.
QCoro::Task<void> showIosCall(QWidget *context, const SessionPages *sessions, FamilyStore &store, Device device);

} // namespace hvt
