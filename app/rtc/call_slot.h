#pragma once

// One call at a time. A one-to-one call and a group call each hold the
// computer's camera and microphone; the call that starts takes the slot, and
// the call that held it ends first, before the new one opens the devices.
// The incoming-call pages read it to say that a call is running: answering
// ends that call.

#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace hvt::rtc {

class CallSlot {
public:
    // The process's one slot.
    static CallSlot &instance();

    bool busy() const { return bool(m_holder); }
    // What the running call is, as its page titles it ("Video call · An").
    const QString &label() const { return m_label; }

    // `owner` takes the slot; a call that holds it is ended first (`endIt`
    // is how the owner is ended when the next call comes).
    void take(QObject *owner, QString label, std::function<void()> endIt);
    // `owner` ended; the slot is free unless another call holds it.
    void release(const QObject *owner);

private:
    QPointer<QObject> m_holder;
    QString m_label;
    std::function<void()> m_end;
};

} // namespace hvt::rtc
