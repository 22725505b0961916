#pragma once

// The past live sessions of one child device, newest as the server orders
// them: who opened each, what kind it was, when it started, how long it was
// connected, and the files moved during it. Reloads by itself when the server
// announces on the live channel that a session of this device was logged.

#include "device.h"
#include "kit/icons.h"
#include "net/family_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace hvt {
class AppBar;
class FamilyStore;
class Subscription;
} // namespace hvt

namespace hvt::remote {

// "1023 B", "1024 KB", "1.0 MB", "1.0 GB".
QString shortBytes(qint64 bytes);
// The row's trailing text: in progress, never connected, or the minutes it was connected.
QString sessionDuration(const RemoteSessionLog &log);
// The session's kind in the interface language ("log." texts).
QString sessionKindName(const QString &kind);
// The icon of the session's kind on its row (a screen for remote control and
// a kind the app does not know).
Glyph sessionKindGlyph(const QString &kind);

class RemoteHistoryScreen : public QWidget {
    Q_OBJECT
public:
    RemoteHistoryScreen(FamilyStore &store, Device device, QWidget *parent = nullptr);
    ~RemoteHistoryScreen() override;

    int loadCount() const { return m_loads; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void load();
    // Shows the last load's sessions or failure in the interface language.
    void showLoaded();
    QWidget *rowFor(const RemoteSessionLog &log);

    FamilyStore &m_store;
    Device m_device;
    std::unique_ptr<Subscription> m_events;
    AppBar *m_bar = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_shown = nullptr;
    std::optional<QList<RemoteSessionLog>> m_sessions; // none before the first load ends
    std::exception_ptr m_failure;
    quint64 m_generation = 0;
    int m_loads = 0;
};

} // namespace hvt::remote
