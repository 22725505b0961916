#pragma once

// The family's operations beyond the family document: policy changes and
// request answers, members and sharing, history and chat, smart TVs, member
// permissions, device management and family groups.

#include <QObject>

namespace hvt::fake {

class FamilyArea;
class LiveChannel;
class Router;

class OperationsArea : public QObject {
    Q_OBJECT
public:
    OperationsArea(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);
    ~OperationsArea() override;

    void registerRoutes(Router &router);

private:
    FamilyArea &m_family;
    LiveChannel &m_live;
};

} // namespace hvt::fake
