#pragma once

// The signed-in member's own records: the app-lock PIN record (/v1/me/pin)
// and the application's update manifest.

#include <QObject>

namespace hvt::fake {

class Router;

class AccountArea : public QObject {
    Q_OBJECT
public:
    explicit AccountArea(QObject *parent = nullptr);
    ~AccountArea() override;

    void registerRoutes(Router &router);
};

} // namespace hvt::fake
