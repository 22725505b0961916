#pragma once

// The full-window page on which a parent browses one child device's files and
// downloads them: the session's state, the child's places and folders, and the
// transfers. It owns one FilesController at a time; a retry replaces it.

#include "device.h"
#include "file_transfer.h"
#include "remote_files.h"
#include "rtc/session_context.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QTimer;

namespace hvt {
class AppBar;
class AppLifecycle;
class FamilyStore;
class IconButton;
} // namespace hvt

namespace hvt::files {

class FilesController;

class FilesScreen : public QWidget {
    Q_OBJECT
public:
    // `lifecycle`: where returns to the foreground come from (tests give their own).
    FilesScreen(
        rtc::SessionContext context, Device device, AppLifecycle *lifecycle = nullptr, QWidget *parent = nullptr);
    ~FilesScreen() override;

    // The child's device offers its files.
    static bool supported(const Device &device);

    FilesController *controller() const;
    const QString &path() const { return m_path; }
    const std::optional<FsListing> &listing() const { return m_listing; }
    bool isLoading() const { return m_loading; }
    FsSort sort() const { return m_sort; }
    bool canGoUp() const;
    // How the session ended, as the status panel says it; empty while it runs.
    QString endText() const;
    // A transfer's line in the transfers panel.
    QString transferText(const TransferPtr &transfer) const;

    void goTo(const QString &path);
    // To the listing's parent, or the places when it has none.
    void goUp();
    // The back action: up one folder while that is possible, else the page closes.
    void back();
    void retry();
    void setSort(FsSort sort);

protected:
    void changeEvent(QEvent *event) override;

private:
    void openSession();
    void onControllerChanged();
    void scheduleRedraw();
    void redraw();
    void redrawBar();
    void redrawBody();
    void redrawTransfers();
    void fillBrowser(QVBoxLayout *layout);
    void fillList(QVBoxLayout *layout);
    QWidget *entryRow(const FsEntry &entry, bool atPlaces);
    void openEntry(const FsEntry &entry);
    void showFolderMenu(const FsEntry &entry, QWidget *anchor);
    void showFolderSize(const FsEntry &entry);
    void showSortMenu();
    void showSaveLocation();
    void pickSaveDir();
    void closePage();

    rtc::SessionContext m_context;
    Device m_device;
    QPointer<FilesController> m_controller;

    QString m_path;
    std::optional<FsListing> m_listing;
    bool m_loading = false;
    FsSort m_sort = FsSort::Name;
    std::optional<QString> m_resumePath;
    quint64 m_visit = 0; // the folder visit whose answer counts

    AppBar *m_bar = nullptr;
    IconButton *m_saveButton = nullptr;
    IconButton *m_sortButton = nullptr;
    QWidget *m_endButton = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_transfers = nullptr;
    QTimer *m_redrawTimer = nullptr;
    bool m_listDirty = true;
    QString m_browserSignature;
};

} // namespace hvt::files
