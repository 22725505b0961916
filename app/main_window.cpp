#include "main_window.h"

#include "build_config.h"

namespace hvt {

MainWindow::MainWindow(const LaunchOptions &options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
{
    setWindowTitle(QString::fromUtf8(config::appName));
    setMinimumSize(360, 480);
    resize(1100, 720);
}

} // namespace hvt
