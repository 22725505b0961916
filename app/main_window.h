#pragma once

#include "app_main.h"

#include <QMainWindow>

namespace hvt {

// The one application window; the signed-in session's screens live inside it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const LaunchOptions &options, QWidget *parent = nullptr);

    const LaunchOptions &options() const { return m_options; }

private:
    LaunchOptions m_options;
};

} // namespace hvt
