#include "window/main_window.h"

#include "build_config.h"
#include "kit/navigator.h"
#include "kit/window_banner.h"
#include "kit/window_focus.h"
#include "lock/security.h"
#include "session/auth_root.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace hvt {

MainWindow::MainWindow(IdentityClient &identity, HomePages pages, QWidget *parent)
    : QMainWindow(parent)
    , m_navigator(new Navigator(this))
    , m_authRoot(new AuthRoot(identity, pages))
{
    setWindowTitle(QString::fromUtf8(config::appName));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(1100, 720);
    // The banner sits above the page stack: what it says holds for every page.
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new WindowBanner;
    column->addWidget(m_banner);
    column->addWidget(m_navigator, 1);
    setCentralWidget(central);
    setAppBanner(m_banner);
    m_navigator->setRootPage(m_authRoot);
    // The app lock returns to this first page and shows its dialogs here.
    setAppNavigator(m_navigator);

    // The window channel holds the window weakly: after it is gone a call does nothing.
    // Coming forward (a click on the Dock's icon reopens the application) shows
    // a minimised window again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isMinimized())
            bringToFront();
    });

    QPointer<MainWindow> window(this);
    setWindowChannelHandler([window](const QString &method) {
        if (method != QLatin1String("bringToFront"))
            return MethodResult::notImplemented;
        if (window)
            window->bringToFront();
        return MethodResult::done;
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

} // namespace hvt
