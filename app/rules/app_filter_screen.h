#pragma once

// The games and apps of one device: from one list the parent blocks or allows
// each app, gives it a daily maximum and allowed windows, adds apps the device
// has not reported, and saves all of it with Save. Leaving with changes saves
// first; when that fails the parent chooses to try again, discard or stay.
// The block-now card and the install card above the list save on their own.

#include "rules/app_list.h"

#include <QCoroTask>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace hvt {

class AppListModel;
class AppListView;
class FamilyStore;
class IconView;
class InstallBlockCard;
class Label;
class Scaffold;
class SwitchRow;
class Tappable;

class AppFilterScreen : public QWidget {
    Q_OBJECT
public:
    AppFilterScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const AppRules &rules() const { return m_rules; }
    bool changed() const;
    // How many entries the search hides as system components.
    int hiddenCount() const;
    // The names of the rows as listed.
    QStringList rowNames() const;

    void setSearch(const QString &text);
    void setShowSystem(bool show);
    void setEnabled(bool on);
    void toggleBlock(const QString &appId);
    void editTime(const QString &appId);
    // The add dialog; `second` is the program or package.
    void addApp();
    void addApp(const QString &name, const QString &second);
    QCoro::Task<void> save();
    // What leaving does: true when the page may close now.
    bool mayLeave();

    QLineEdit *searchField() const { return m_search; }
    AppListView *listView() const { return m_view; }
    QAbstractButton *systemToggle() const;
    Label *emptyNote() const { return m_empty; }
    InstallBlockCard *installCard() const { return m_install; }
    SwitchRow *enabledRow() const { return m_enabled; }
    QWidget *saveButton() const { return m_save; }
    QPushButton *addButton() const { return m_add; }

    // The band under the list that the floating add button stands in.
    static constexpr int floatingBand = 56 + 2 * 16;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    const KnownApp *appOf(const QString &appId) const;
    QCoro::Task<void> readInstalled();
    void rebuild();
    void refreshRows();
    QCoro::Task<void> leave();
    QCoro::Task<bool> saveQuietly(QString *failure);

    FamilyStore &m_store;
    Device m_device;
    AppRules m_rules;
    InstalledApps m_installed;
    bool m_installedRead = false;
    AppList m_list;
    QSet<QString> m_touched; // apps whose rule changed on this page
    QString m_searchText;
    bool m_showSystem = false;
    bool m_saved = false;
    bool m_leaving = false;

    Scaffold *m_scaffold;
    QPushButton *m_add;
    SwitchRow *m_enabled;
    InstallBlockCard *m_install;
    QLineEdit *m_search;
    Label *m_empty;
    AppListModel *m_model;
    AppListView *m_view;
    Tappable *m_systemToggle;
    IconView *m_systemIcon;
    Label *m_systemText;
    QWidget *m_save;
};

} // namespace hvt
