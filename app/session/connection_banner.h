#pragma once

// Says in the window's banner when the session's family store is offline,
// since when, and offers to reconnect at once; clears it when the live channel
// is back. Until then every page shows the family as last known. Online, it
// says so as well when the last reload of the family failed, with a retry.
// Where no device is known it claims none shown as last known; and where the
// family could not be read either, the home screen says it in its place.
// It says it again in the new language when the interface language changes.

#include <QObject>
#include <QPointer>

namespace hvt {

class FamilyStore;
class WindowBanner;

class ConnectionBanner : public QObject {
    Q_OBJECT
public:
    ConnectionBanner(FamilyStore &store, WindowBanner *banner, QObject *parent = nullptr);
    // Clears the banner: the next session starts without a stale word.
    ~ConnectionBanner() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    FamilyStore &m_store;
    QPointer<WindowBanner> m_banner;
    QPointer<WindowBanner> m_watched; // whose language changes say it again
    bool m_shown = false;
};

} // namespace hvt
