#pragma once

// The root screen of a signed-in session, in its smallest form: a progress
// indicator while the family loads, the error with a retry when the load failed
// and nothing is known, a welcome when the family has no device, and otherwise
// the family's children and devices with the selected one marked. The menu
// signs out or deletes the account. It refreshes the family when the
// application comes back to the foreground, and disposes the store when it goes.

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class IconButton;
class Label;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { loading, error, empty, devices };

    explicit HomeScreen(FamilyStore &store, QWidget *parent = nullptr);
    ~HomeScreen() override;

    Body body() const { return m_body; }
    IconButton *menuButton() const { return m_menu; }
    // The menu's actions, by value: "logout", "deleteAccount".
    void runMenuAction(const QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void rebuildDevices();
    void retranslate();
    void openMenu();
    void signOut();
    void deleteAccount();

    FamilyStore &m_store;
    Body m_body = Body::loading;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_errorHolder;
    QWidget *m_empty;
    QWidget *m_devices;
    QWidget *m_devicesPage;
    QVBoxLayout *m_deviceList;
    Label *m_emptyTitle;
    Label *m_emptyText;
    IconButton *m_menu;
};

} // namespace hvt
