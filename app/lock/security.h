#pragma once

// The app lock's settings and the PIN of the signed-in parent. The PIN belongs
// to the account and is kept in step with the server (/v1/me/pin): of this
// computer's record and the server's, the one set later wins; every other
// setting belongs to this computer and user, in a preferences file only the
// user can read.
// The PIN record and its lockout are kept together in the user's secret store
// (LockRecord), so a settings file edited by hand neither drops the PIN nor
// resets the count of wrong entries. `confirm` is the gate every screen
// passes before a sensitive action.

#include "clock.h"
#include "instant.h"
#include "net/pin_sync.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace hvt {

class DeviceBiometricGate;
class Navigator;
class SecretStore;
struct LockRecord;

enum class PinCheck { ok, wrong, locked };

// The root navigator of the window: the gate shows its PIN dialog there when
// the caller names no view, and the app lock closes the pages above its own.
void setAppNavigator(Navigator *navigator);
Navigator *appNavigator();

class Security : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultIdleMinutes = 5;
    static constexpr int maxIdleMinutes = 600;
    static constexpr qint64 leaveGraceMs = 30 * 1000;
    static constexpr qint64 serverLimitMs = 6 * 1000;

    struct Options {
        // The preferences file; empty: "security.conf" in the user's config folder.
        QString preferencesPath;
        Clock *clock = nullptr; // the system clock when none
        std::unique_ptr<DeviceBiometricGate> biometrics; // the platform's when none
        std::shared_ptr<SecretStore> secrets; // the platform's when none
    };

    explicit Security(Options options, QObject *parent = nullptr);
    ~Security() override;

    // The process-wide object, made on first use.
    static Security &instance();

    // Keys are "hvt." + name + "." + uid.
    static QString preferenceKey(const QString &name, const QString &uid);
    static bool validPin(const QString &text);
    // Lower-case hex SHA-256 of label + salt + ":" + pin.
    static QString pinHashOf(const QString &salt, const QString &pin);

    const QString &uid() const { return m_uid; }
    const std::optional<QString> &pinHash() const { return m_pinHash; }
    const std::optional<QString> &pinSalt() const { return m_pinSalt; }
    const std::optional<Instant> &pinAt() const { return m_pinAt; }
    bool hasPin() const { return m_pinHash.has_value(); }
    bool useBiometric() const { return m_useBiometric; }
    bool confirmSensitive() const { return m_confirmSensitive; }
    bool lockEnabled() const { return m_lockEnabled; }
    bool lockOnLeave() const { return m_lockOnLeave; }
    int idleMinutes() const { return m_idleMinutes; }
    qint64 idleLimitMs() const { return qint64(m_idleMinutes) * 60 * 1000; }
    int pinFails() const { return m_pinFails; }
    const std::optional<Instant> &pinLockedUntil() const { return m_pinLockedUntil; }
    bool loaded() const { return m_loaded; }
    // The server's record has not been read (or this computer's not stored
    // there) since the last change: the next sync decides.
    bool syncPending() const { return m_sync && !m_inStep; }
    bool autoLock() const { return hasPin() && m_lockEnabled; }
    DeviceBiometricGate &biometrics() const { return *m_biometrics; }
    Clock &clock() const { return *m_clock; }
    const QString &preferencesPath() const { return m_path; }

    // The session's server link; the session keeps it alive while it is set.
    void setPinSync(std::shared_ptr<PinSync> sync) { m_sync = std::move(sync); }
    const std::shared_ptr<PinSync> &pinSync() const { return m_sync; }

    // Reads the user's settings (the current user when `uid` is none), then
    // brings the PIN in step with the server; completes when that is done.
    QCoro::Task<void> load(std::optional<QString> uid = std::nullopt);
    // The PIN sync once more, when the last one could not reach the server or
    // a change made here has not reached it; the session calls it when its
    // connection is back. Does nothing while a sync runs.
    void syncAgain();
    // Throws std::invalid_argument naming "pin" for a text that is not 4–6
    // digits. Kept here at once, then sent to the server; when it does not
    // arrive there, the next sync sends it.
    QCoro::Task<void> setPin(QString pin);
    PinCheck checkPin(const QString &pin);
    // Whether `pin` is the PIN in force, without counting it as an entry.
    bool isCurrentPin(const QString &pin) const;
    std::optional<qint64> lockRemainingMs() const;
    std::optional<qint64> lockRemainingMs(const Instant &now) const;
    QCoro::Task<void> clearPin();

    // True when the action may go on: no PIN, "ask again" off, biometrics, or
    // the right PIN in the dialog shown over `context` (the root navigator's
    // top page when none).
    QCoro::Task<bool> confirm(QString reason, QPointer<QWidget> context = nullptr);
    // The same without the "ask again" escape, for weakening the lock itself.
    QCoro::Task<bool> requirePin(QString reason, QPointer<QWidget> context);

    void setLockEnabled(bool on);
    void setLockOnLeave(bool on);
    void setConfirmSensitive(bool on);
    void setIdleMinutes(int minutes);
    QCoro::Task<bool> setUseBiometric(bool on);

    // The minutes to show for a lockout: whole seconds left, rounded up to
    // minutes, 1 to 600.
    static int waitMinutes(std::optional<qint64> remainingMs);

Q_SIGNALS:
    void changed();
    // A newer PIN from the server took the place of another (or of none):
    // whoever opened the app did not prove they know it.
    void pinReplaced();

private:
    void readSettings();
    void forgetRecord();
    void applyRecord(const LockRecord &record);
    std::optional<LockRecord> recordFromOldSettings();
    void save();
    void storeRecord();
    QCoro::Task<void> writeRecords();
    void dropOldRecordKeys(const QString &uid);
    void resetLockout();
    QCoro::Task<void> syncPin();
    QCoro::Task<bool> upload(std::shared_ptr<PinSync> sync);
    QCoro::Task<bool> askPin(QString reason, QPointer<QWidget> context);

    QString m_path;
    Clock *m_clock;
    std::unique_ptr<DeviceBiometricGate> m_biometrics;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<PinSync> m_sync;

    QString m_uid;
    std::optional<QString> m_pinHash;
    std::optional<QString> m_pinSalt;
    std::optional<Instant> m_pinAt;
    bool m_useBiometric = false;
    bool m_confirmSensitive = true;
    bool m_lockEnabled = true;
    bool m_lockOnLeave = true;
    int m_idleMinutes = defaultIdleMinutes;
    int m_pinFails = 0;
    std::optional<Instant> m_pinLockedUntil;
    bool m_loaded = false;

    // The user whose record is in memory; while it is read nothing is written.
    std::optional<QString> m_recordUid;
    int m_recordReads = 0;
    bool m_recordWriting = false;
    bool m_recordDirty = false;
    // Counts changes of the PIN, so a sync notices one made while it ran.
    quint64 m_pinSerial = 0;
    std::optional<QString> m_syncingFor;
    // This computer's PIN and the server's were last seen alike.
    bool m_inStep = false;
};

} // namespace hvt
