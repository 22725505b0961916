/*
 * Keeps one user's PIN, lockout and lock settings in memory and in step with three places: the
 * preferences file for the settings, the secret store for the PIN record, and the server for the
 * PIN shared between devices. load() picks the user, reads the first two and then compares with
 * the server; later changes go through save(), which writes both local places and emits changed().
 * Much of it runs in coroutines, so after a wait the code checks that the object still exists,
 * that the user is the same and, through m_pinSerial, that the PIN has not changed meanwhile.
 */
#include "lock/security.h"

#include "auth/secret_store.h"
#include "build_config.h"
#include "kit/navigator.h"
#include "kit/pending.h"
#include "l10n/catalogue.h"
#include "lock/biometric_gate.h"
#include "lock/lock_record.h"
#include "lock/pin_screens.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace hvt {

namespace {

// Every client of the service that checks these hashes uses the same label.
static_assert(std::string_view(config::pinLabel).size() == 8, "the PIN label is 8 ASCII characters");

// The guarded pointer turns null when the navigator is destroyed, so appNavigator() does not hand
// out a dangling one.
QPointer<Navigator> &rootNavigator()
{
    static QPointer<Navigator> navigator;
    return navigator;
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The PIN record's fields, which older versions kept in the preferences file.
constexpr const char *oldRecordKeys[] = { "pinHash", "pinSalt", "pinAt", "pinFails", "pinLockedUntil" };

// The file exists with owner-only rights before the first byte is written,
// so the PIN hash is never readable by others, not even for a moment.
void prepareOwnerOnly(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly, ownerOnly);
    else
        file.setPermissions(ownerOnly);
}

QString defaultPreferencesPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QLatin1Char('/') + QString::fromUtf8(config::appName) + QStringLiteral("/security.conf");
}

std::optional<Instant> instantFromMs(const QVariant &value)
{
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return Instant::fromMsecsSinceEpoch(ms, Qt::LocalTime);
}

// Runs `task` to its end and hands the result on, or none when it fails; a
// time limit may have answered already, and then the result is dropped.
template <class T> QCoro::Task<void> runInto(QCoro::Task<T> task, Completer<std::optional<T>> done)
{
    try {
        T value = co_await std::move(task);
        done.complete(std::move(value));
    } catch (...) {
        done.complete(std::nullopt);
    }
}

// The task's result, or none when it failed or took longer than `ms`.
template <class T> QCoro::Task<std::optional<T>> withinLimit(Clock &clock, qint64 ms, QCoro::Task<T> task)
{
    // The timer and the task share one answer, and whichever completes it first decides. The limit
    // does not stop the task, which runs on in the background; what it uses must therefore be
    // owned by the task itself.
    Completer<std::optional<T>> done;
    auto timer = clock.singleShot(ms, [done] { done.complete(std::nullopt); });
    runInto(std::move(task), done);
    // No temporaries inside co_await expressions: GCC 12 may destroy them twice.
    Pending<std::optional<T>> answer = done.pending();
    std::optional<T> result = co_await answer;
    co_return result;
}

// Gives the save a result, so that withinLimit() can tell "finished" (true) from "failed or too
// late" (none). Taking the shared pointer by value keeps the sync object alive even when the call
// outlasts the limit.
QCoro::Task<bool> saved(std::shared_ptr<PinSync> sync, SyncedPin record)
{
    QCoro::Task<void> call = sync->save(std::move(record));
    co_await call;
    co_return true;
}

QCoro::Task<bool> cleared(std::shared_ptr<PinSync> sync)
{
    QCoro::Task<void> call = sync->clear();
    co_await call;
    co_return true;
}

// Under withinLimit() the result is doubly optional: an outer none means that the server gave no
// answer, an inner none that it answered and has no PIN. syncPin() treats the two quite
// differently.
QCoro::Task<std::optional<SyncedPin>> fetched(std::shared_ptr<PinSync> sync)
{
    QCoro::Task<std::optional<SyncedPin>> call = sync->fetch();
    std::optional<SyncedPin> record = co_await call;
    co_return record;
}

} // namespace

// Navigator -------------------------------------------------------------------

void setAppNavigator(Navigator *navigator)
{
    rootNavigator() = navigator;
}

Navigator *appNavigator()
{
    return rootNavigator();
}

// Security --------------------------------------------------------------------

Security::Security(Options options, QObject *parent)
    : QObject(parent)
    , m_path(options.preferencesPath.isEmpty() ? defaultPreferencesPath() : options.preferencesPath)
    , m_clock(options.clock ? options.clock : &Clock::system())
    , m_biometrics(options.biometrics ? std::move(options.biometrics) : platformBiometricGate())
    , m_secrets(options.secrets ? std::move(options.secrets) : std::shared_ptr<SecretStore>(platformSecretStore()))
{
}

Security::~Security() = default;

Security &Security::instance()
{
    // Created on first use and not deleted, so it is still there while other static objects are
    // destroyed at exit.
    static Security *security = new Security(Options {});
    return *security;
}

// The user id is part of the name, so several users share one file: "idleMin" of user "u1" is
// stored as "hvt.idleMin.u1".
QString Security::preferenceKey(const QString &name, const QString &uid)
{
    return QStringLiteral("hvt.") + name + QLatin1Char('.') + uid;
}

bool Security::validPin(const QString &text)
{
    // The upper limit matches PinField::maxDigits; a longer PIN could not be typed into the field.
    if (text.size() < 4 || text.size() > 6)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString Security::pinHashOf(const QString &salt, const QString &pin)
{
    // The salt goes in as its stored text, not as decoded bytes. Label, order and colon are part
    // of the format: a change to any of them would make the stored hashes and those of other
    // devices stop matching.
    const QByteArray text = QByteArray(config::pinLabel) + salt.toUtf8() + ':' + pin.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void Security::readSettings()
{
    QSettings prefs(m_path, QSettings::IniFormat);
    auto key = [this](const char *name) { return preferenceKey(QString::fromLatin1(name), m_uid); };
    m_useBiometric = prefs.value(key("useBio"), false).toBool();
    m_confirmSensitive = prefs.value(key("confirmSensitive"), true).toBool();
    m_lockEnabled = prefs.value(key("lockEnabled"), true).toBool();
    m_lockOnLeave = prefs.value(key("lockOnLeave"), true).toBool();
    const QVariant idle = prefs.value(key("idleMin"));
    if (idle.isValid())
        m_idleMinutes = std::clamp(idle.toInt(), 0, maxIdleMinutes);
}

// Clears memory alone; the stored record stays. Raising m_pinSerial tells a coroutine that is
// waiting with the earlier PIN that its result no longer applies.
void Security::forgetRecord()
{
    m_pinHash.reset();
    m_pinSalt.reset();
    m_pinAt.reset();
    resetLockout();
    ++m_pinSerial;
}

void Security::applyRecord(const LockRecord &record)
{
    m_pinHash = record.pinHash;
    m_pinSalt = record.pinSalt;
    m_pinAt = record.pinAt;
    m_pinFails = record.pinFails;
    m_pinLockedUntil = record.pinLockedUntil;
    ++m_pinSerial;
}

// What an older version kept in the preferences file, taken over once.
std::optional<LockRecord> Security::recordFromOldSettings()
{
    QSettings prefs(m_path, QSettings::IniFormat);
    auto key = [this](const char *name) { return preferenceKey(QString::fromLatin1(name), m_uid); };
    const QVariant hash = prefs.value(key("pinHash"));
    const QVariant salt = prefs.value(key("pinSalt"));
    if (!hash.isValid() || !salt.isValid())
        return std::nullopt;
    LockRecord record;
    record.pinHash = hash.toString();
    record.pinSalt = salt.toString();
    record.pinAt = instantFromMs(prefs.value(key("pinAt")));
    // LockRecord::decode() refuses a negative count, so one is raised to zero here; otherwise the
    // record could be written but not read back.
    record.pinFails = std::max(0, prefs.value(key("pinFails"), 0).toInt());
    record.pinLockedUntil = instantFromMs(prefs.value(key("pinLockedUntil")));
    return record;
}

void Security::save()
{
    // The inner block ends the QSettings object before the rights are set again, so it cannot
    // write the file afterwards.
    prepareOwnerOnly(m_path);
    {
        QSettings prefs(m_path, QSettings::IniFormat);
        auto key = [this](const char *name) { return preferenceKey(QString::fromLatin1(name), m_uid); };
        prefs.setValue(key("useBio"), m_useBiometric);
        prefs.setValue(key("confirmSensitive"), m_confirmSensitive);
        prefs.setValue(key("lockEnabled"), m_lockEnabled);
        prefs.setValue(key("lockOnLeave"), m_lockOnLeave);
        prefs.setValue(key("idleMin"), m_idleMinutes);
        prefs.sync();
    }
    // The settings writer replaces the file; keep the replacement owner-only too.
    QFile::setPermissions(m_path, ownerOnly);
    // The record may still be on its way to the secret store when changed() is emitted; listeners
    // see the new state in memory.
    storeRecord();
    Q_EMIT changed();
}

void Security::storeRecord()
{
    // While the user's record is read, what is in memory is not theirs yet.
    if (m_recordReads > 0)
        return;
    // A running writer sees this flag when its current write ends and goes round again, so three
    // changes during one write lead to a single further write with the last state.
    m_recordDirty = true;
    if (!m_recordWriting)
        writeRecords();
}

// One write at a time, the latest state last: the secret service may answer
// later than the next change is made.
QCoro::Task<void> Security::writeRecords()
{
    // The object may be destroyed during a write, hence the guarded pointer; the copied shared
    // pointer keeps the store itself alive until the call returns.
    QPointer<Security> self(this);
    std::shared_ptr<SecretStore> secrets = m_secrets;
    m_recordWriting = true;
    while (m_recordDirty && m_recordReads == 0) {
        // Lowered before the values are copied. A change made during the wait raises it again and
        // is written in the next round; lowering it after the write would lose that change.
        m_recordDirty = false;
        // The user can change during the wait, and the old keys removed below must belong to the
        // user whose record was written.
        const QString uid = m_uid;
        const QString key = LockRecord::keyFor(uid);
        bool stored = true;
        if (m_pinHash && m_pinSalt) {
            const LockRecord record { *m_pinHash, *m_pinSalt, m_pinAt, m_pinFails, m_pinLockedUntil };
            QCoro::Task<bool> write = secrets->write(key, record.encode());
            stored = co_await write;
        } else {
            QCoro::Task<void> removal = secrets->remove(key);
            co_await removal;
        }
        if (!self)
            co_return;
        // The old keys go once the secret store has taken the record; after a failed write they
        // remain as the source for the next start. A cleared PIN removes them too, or
        // recordFromOldSettings() would bring it back.
        if (stored)
            dropOldRecordKeys(uid);
    }
    m_recordWriting = false;
}

void Security::dropOldRecordKeys(const QString &uid)
{
    QSettings prefs(m_path, QSettings::IniFormat);
    bool any = false;
    for (const char *name : oldRecordKeys) {
        const QString key = preferenceKey(QString::fromLatin1(name), uid);
        if (prefs.contains(key)) {
            prefs.remove(key);
            any = true;
        }
    }
    if (!any)
        return;
    prefs.sync();
    QFile::setPermissions(m_path, ownerOnly);
}

void Security::resetLockout()
{
    m_pinFails = 0;
    m_pinLockedUntil.reset();
}

QCoro::Task<void> Security::load(std::optional<QString> uid)
{
    QPointer<Security> self(this);
    if (uid)
        m_uid = *uid;
    const QString forUid = m_uid;
    readSettings();
    // The secret store is read when the user differs from the one whose record is in memory.
    // Loading the same user again just refreshes the settings and syncs.
    if (m_recordUid != forUid) {
        forgetRecord();
        m_inStep = false;
        // A count and not a flag, because a load for a second user can begin while the first still
        // waits. Until the reads are over storeRecord() writes nothing, so an empty state does not
        // replace a stored record.
        ++m_recordReads;
        std::shared_ptr<SecretStore> secrets = m_secrets;
        QCoro::Task<std::optional<QByteArray>> reading = secrets->read(LockRecord::keyFor(forUid));
        const std::optional<QByteArray> stored = co_await reading;
        if (!self)
            co_return;
        --m_recordReads;
        // Another user's load took over meanwhile: it reads and syncs its own.
        if (m_uid != forUid)
            co_return;
        std::optional<LockRecord> record = stored ? LockRecord::decode(*stored) : std::nullopt;
        // Reached with a missing entry and with one that cannot be decoded; in both cases the old
        // preferences are tried.
        const bool older = !record;
        if (older)
            record = recordFromOldSettings();
        if (record)
            applyRecord(*record);
        // Set after the record is in place, since syncAgain() takes it as the sign that memory
        // belongs to this user.
        m_recordUid = forUid;
        if (older && record)
            storeRecord();
    }
    QCoro::Task<void> sync = syncPin();
    co_await sync;
    if (!self)
        co_return;
    m_loaded = true;
    Q_EMIT changed();
}

void Security::syncAgain()
{
    // Does nothing while the record is already in step, not loaded yet or being synced for this
    // user, so it may be called often. The sync it starts is not awaited.
    if (!m_sync || m_inStep || !m_loaded || m_recordUid != m_uid || m_syncingFor == m_uid)
        return;
    syncPin();
}

QCoro::Task<bool> Security::upload(std::shared_ptr<PinSync> sync)
{
    // Hash, salt and time must all be set, which both callers see to beforehand. They are copied
    // before the wait, so a later change does not alter what is sent.
    const SyncedPin record { *m_pinHash, *m_pinSalt, *m_pinAt };
    QCoro::Task<std::optional<bool>> sending = withinLimit(*m_clock, serverLimitMs, saved(std::move(sync), record));
    const std::optional<bool> sent = co_await sending;
    co_return sent.value_or(false);
}

QCoro::Task<void> Security::syncPin()
{
    std::shared_ptr<PinSync> sync = m_sync;
    // One sync at a time for each user; a load for another user may start its own beside it.
    if (!sync || m_syncingFor == m_uid)
        co_return;
    QPointer<Security> self(this);
    const QString uid = m_uid;
    m_syncingFor = uid;
    std::optional<std::optional<SyncedPin>> answer;
    // A PIN changed here while the server was asked is compared afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint64 serial = m_pinSerial;
        QCoro::Task<std::optional<std::optional<SyncedPin>>> fetch
            = withinLimit(*m_clock, serverLimitMs, fetched(sync));
        answer = co_await fetch;
        if (!self)
            co_return;
        // The loop ends when the PIN stayed the same during the request, when no answer came or
        // when the user changed. If the PIN changed in all three rounds, the answer is dropped and
        // counts as none.
        if (m_uid != uid || !answer || m_pinSerial == serial)
            break;
        answer.reset();
    }
    // By now a sync for another user may have set its own mark, which must stay.
    if (m_syncingFor == uid)
        m_syncingFor.reset();
    // No answer, or another user's load meanwhile: everything stays as it is,
    // and the next sync decides.
    if (m_uid != uid)
        co_return;
    if (!answer) {
        m_inStep = false;
        co_return;
    }
    const std::optional<SyncedPin> &server = *answer;
    // A PIN without a time counts as set in 1970, so a dated record of the server is the newer
    // one.
    const Instant local = m_pinAt.value_or(Instant::epoch());
    // The newer record wins: a PIN set here while the server could not be
    // reached goes to the server now, and one set later on another device
    // replaces this computer's.
    if (server && (!hasPin() || server->at > local)) {
        // The same hash with a later time is the same PIN: the time is taken over, but the misses
        // and a running lockout stay and pinReplaced() is not emitted.
        const bool other = server->hash != m_pinHash;
        if (other)
            resetLockout();
        m_pinHash = server->hash;
        m_pinSalt = server->salt;
        m_pinAt = server->at.toLocalInstant();
        ++m_pinSerial;
        m_inStep = true;
        save();
        if (other)
            Q_EMIT pinReplaced();
        co_return;
    }
    if (hasPin() && (!server || local > server->at)) {
        // upload() needs a time, and without one the PIN would lose against the server's record in
        // each later comparison.
        if (!m_pinAt)
            m_pinAt = m_clock->now().toLocalInstant();
        save();
        // Taken after save(), whose changed() signal may lead a listener to set another PIN. If
        // the serial moves during the upload, the result says nothing about the PIN now in memory.
        const quint64 serial = m_pinSerial;
        QCoro::Task<bool> sending = upload(sync);
        const bool sent = co_await sending;
        if (self && m_uid == uid && m_pinSerial == serial)
            m_inStep = sent;
        co_return;
    }
    // What remains is no PIN on either side, or both records with the same time.
    m_inStep = true;
}

QCoro::Task<void> Security::setPin(QString pin)
{
    // As this is a coroutine, the exception reaches the caller at co_await, not at the call.
    if (!validPin(pin))
        throw std::invalid_argument("pin: a PIN is 4 to 6 digits");
    QByteArray salt(16, Qt::Uninitialized);
    // Four 32-bit words fill the 16 bytes exactly. Encoded they give 24 characters, well under the
    // length that LockRecord::decode() accepts.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    m_pinSalt = QString::fromLatin1(salt.toBase64(QByteArray::Base64UrlEncoding));
    m_pinHash = pinHashOf(*m_pinSalt, pin);
    m_pinAt = m_clock->now().toLocalInstant();
    ++m_pinSerial;
    resetLockout();
    // Saved before the upload, so the new PIN holds on this computer at once, however the server
    // answers.
    save();
    std::shared_ptr<PinSync> sync = m_sync;
    if (!sync)
        co_return;
    // One that does not arrive stays here, newer than the server's record,
    // and the next sync (the connection back, or the next start) sends it.
    QPointer<Security> self(this);
    const QString uid = m_uid;
    const quint64 serial = m_pinSerial;
    QCoro::Task<bool> sending = upload(sync);
    const bool sent = co_await sending;
    if (self && m_uid == uid && m_pinSerial == serial)
        m_inStep = sent;
}

// Compares without counting a miss or looking at the lockout, so it suits checks by the program
// itself; entries by a person belong in checkPin().
bool Security::isCurrentPin(const QString &pin) const
{
    return hasPin() && m_pinSalt && pinHashOf(*m_pinSalt, pin) == *m_pinHash;
}

PinCheck Security::checkPin(const QString &pin)
{
    if (!hasPin())
        return PinCheck::ok;
    // Tested before the PIN is compared: during a lockout even the right PIN is refused, and tries
    // do not raise the count.
    if (lockRemainingMs())
        return PinCheck::locked;
    if (pinHashOf(*m_pinSalt, pin) == *m_pinHash) {
        resetLockout();
        save();
        return PinCheck::ok;
    }
    ++m_pinFails;
    PinCheck result = PinCheck::wrong;
    if (m_pinFails % 5 == 0) {
        const int n = m_pinFails / 5;
        // The wait doubles with each round of five: 5 misses give 5 minutes, 10 give 10, 15 give
        // 20, 20 give 40, and from 25 on it is 60. The count goes on through a lockout and returns
        // to zero with a correct PIN.
        const qint64 minutes = n >= 5 ? 60 : std::min<qint64>(60, 5LL << (n - 1));
        m_pinLockedUntil = m_clock->now().addMSecs(minutes * 60 * 1000).toLocalInstant();
        result = PinCheck::locked;
    }
    // Every miss is stored, so the count and the lockout carry over a restart.
    save();
    return result;
}

std::optional<qint64> Security::lockRemainingMs() const
{
    return lockRemainingMs(m_clock->now());
}

std::optional<qint64> Security::lockRemainingMs(const Instant &now) const
{
    // A lockout that ends exactly now is over, so a returned value is above zero and can be used
    // as a plain condition.
    if (!m_pinLockedUntil || !(*m_pinLockedUntil > now))
        return std::nullopt;
    return m_pinLockedUntil->msecsSinceEpoch() - now.msecsSinceEpoch();
}

int Security::waitMinutes(std::optional<qint64> remainingMs)
{
    const qint64 seconds = remainingMs.value_or(0) / 1000;
    // Rounds up to whole minutes: 61 seconds show as 2, and less than a second still shows as 1,
    // so the text does not announce a wait of zero.
    return int(std::clamp<qint64>((seconds + 59) / 60, 1, maxIdleMinutes));
}

QCoro::Task<void> Security::clearPin()
{
    QPointer<Security> self(this);
    if (std::shared_ptr<PinSync> sync = m_sync) {
        // The result is ignored: the PIN is removed here even if the server fails or takes too
        // long, just after the wait.
        QCoro::Task<std::optional<bool>> removal = withinLimit(*m_clock, serverLimitMs, cleared(sync));
        co_await removal;
    }
    if (!self)
        co_return;
    m_pinHash.reset();
    m_pinSalt.reset();
    m_pinAt.reset();
    ++m_pinSerial;
    m_inStep = false;
    // The prompt stands in for the PIN, so it is switched off along with it.
    m_useBiometric = false;
    resetLockout();
    save();
}

QCoro::Task<bool> Security::confirm(QString reason, QPointer<QWidget> context)
{
    // Passes without a question when there is no PIN or the parent has switched confirmation off;
    // requirePin() below heeds only the first of these.
    if (!hasPin() || !m_confirmSensitive)
        co_return true;
    if (!context) {
        // Without a widget from the caller the question appears over the topmost route, on its
        // page if it has one.
        Navigator *navigator = appNavigator();
        if (navigator && navigator->topRoute())
            context = navigator->topRoute()->page() ? navigator->topRoute()->page() : navigator->topRoute();
    }
    QCoro::Task<bool> ask = askPin(std::move(reason), context);
    const bool allowed = co_await ask;
    co_return allowed;
}

QCoro::Task<bool> Security::requirePin(QString reason, QPointer<QWidget> context)
{
    if (!hasPin())
        co_return true;
    QCoro::Task<bool> ask = askPin(std::move(reason), context);
    const bool allowed = co_await ask;
    co_return allowed;
}

QCoro::Task<bool> Security::askPin(QString reason, QPointer<QWidget> context)
{
    QPointer<Security> self(this);
    if (m_useBiometric) {
        // A failed or cancelled prompt is not a refusal yet: the PIN dialog follows and gives a
        // second way.
        QCoro::Task<bool> prompt = m_biometrics->authenticate(reason);
        const bool passed = co_await prompt;
        if (passed)
            co_return true;
        if (!self)
            co_return false;
    }
    // The dialog needs a navigator to appear in; without one nobody can be asked, and the answer
    // is no.
    if (!context || !Navigator::of(context))
        co_return false;
    Pending<bool> answer = showPinDialog(context, *this, reason);
    const bool correct = co_await answer;
    co_return correct;
}

void Security::setLockEnabled(bool on)
{
    m_lockEnabled = on;
    save();
}

void Security::setLockOnLeave(bool on)
{
    m_lockOnLeave = on;
    save();
}

void Security::setConfirmSensitive(bool on)
{
    m_confirmSensitive = on;
    save();
}

void Security::setIdleMinutes(int minutes)
{
    m_idleMinutes = std::clamp(minutes, 0, maxIdleMinutes);
    save();
}

QCoro::Task<bool> Security::setUseBiometric(bool on)
{
    QPointer<Security> self(this);
    // Switching on requires a passed prompt first, which shows that it works for this person;
    // switching off needs none. The result tells whether the setting was changed.
    if (on) {
        QCoro::Task<bool> prompt = m_biometrics->authenticate(l10n::texts().xacNhanDeBatKhoa());
        const bool passed = co_await prompt;
        if (!passed || !self)
            co_return false;
    }
    m_useBiometric = on;
    save();
    co_return true;
}

} // namespace hvt
