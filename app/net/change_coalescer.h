#pragma once

// The store notifies on every change, and live status arrives many times a
// second; a view that follows it redraws once per turn of the event loop.

#include <QObject>

namespace hvt {

class FamilyStore;

class ChangeCoalescer : public QObject {
    Q_OBJECT
public:
    explicit ChangeCoalescer(FamilyStore *store, QObject *parent = nullptr);

Q_SIGNALS:
    // At most once per loop turn, after one or more changes of the store.
    void refresh();

private:
    void onChanged();

    bool m_pending = false;
};

} // namespace hvt
