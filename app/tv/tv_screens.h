#pragma once

// Smart TVs: linking the family's TV-cloud account and giving one of its TVs
// to a child, the setup guides for TVs the service cannot manage, and the
// overview of a managed TV (power, lock and its two rules).

#include "device.h"
#include "net/family_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class FamilyStore;
class RulePages;
class Scaffold;
class StoreChanges;

// Why the TV cannot be managed now: "stAuth" while the link is lost, else the
// TV's own error code; none when all is well.
std::optional<QString> tvErrorCode(bool linkLost, const DeviceStatus &status);

class TvAddScreen : public QWidget {
    Q_OBJECT
public:
    TvAddScreen(FamilyStore &store, QString childName, Policy policy, QWidget *parent = nullptr);

    bool linkWorks() const;
    QCoro::Task<void> openLink();
    QCoro::Task<void> check();
    QCoro::Task<void> add(SmartTv tv);

    bool linkOpened() const { return m_opened; }
    std::optional<QString> errorText() const { return m_error; }
    const std::optional<QList<SmartTv>> &tvs() const { return m_tvs; }
    std::optional<QString> listError() const { return m_listError; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void startList();
    QCoro::Task<void> list(int serial);
    void followLink();
    void draw();

    FamilyStore &m_store;
    Scaffold *m_scaffold;
    QString m_child;
    Policy m_policy;
    bool m_opened = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_listing = false;
    int m_listSerial = 0;
    bool m_listedForLink = false; // the TVs were asked for since the link last worked
    std::optional<QList<SmartTv>> m_tvs;
    std::optional<QString> m_listError;
    QVBoxLayout *m_column;
};

class TvGuideScreen : public QWidget {
    Q_OBJECT
public:
    explicit TvGuideScreen(QString brand, QWidget *parent = nullptr);
    void setBrand(const QString &brand);
    const QString &brand() const { return m_brand; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void draw();

    Scaffold *m_scaffold;
    QString m_brand;
    QVBoxLayout *m_column;
};

class TvDashboard : public QWidget {
    Q_OBJECT
public:
    // Without `rules` the rule cards open nothing.
    TvDashboard(FamilyStore &store, Device device, const RulePages *rules = nullptr, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow(const StoreChanges &changes);
    void draw();
    void run(std::function<QCoro::Task<void>()> action);

    FamilyStore &m_store;
    Device m_device;
    const RulePages *m_rules;
    QVBoxLayout *m_column;
};

} // namespace hvt
