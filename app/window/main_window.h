#pragma once

#include "home/home_pages.h"

#include <QMainWindow>

namespace hvt {

class AuthRoot;
class IdentityClient;
class Navigator;
class WindowBanner;

// The one application window: the page stack with the authentication root as
// its first page. It answers the window channel's "bringToFront" and comes
// forward when the application is reopened; closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 380;
    static constexpr int minimumHeight = 560;

    // The session's home screen opens the pages of `pages`, which outlive the window.
    explicit MainWindow(IdentityClient &identity, HomePages pages = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    Navigator *navigator() const { return m_navigator; }
    AuthRoot *authRoot() const { return m_authRoot; }
    WindowBanner *banner() const { return m_banner; }

    // Shows the window again when it is minimised or hidden, raises it and asks
    // for the focus.
    void bringToFront();

private:
    Navigator *m_navigator;
    WindowBanner *m_banner = nullptr;
    AuthRoot *m_authRoot;
};

} // namespace hvt
