#pragma once

// The day log of one device: the apps used and the sites visited on one day,
// by hour or as one list, with a sheet per site that shows its visit sessions
// and can add it to the device's block list. Opened by the usage report on
// today or on the day of a tapped bar.

#include "device.h"
#include "kit/latest_load.h"
#include "sites.h"
#include "usage_day.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace hvt {

class Chip;
class DayStrip;
class FamilyStore;

class LogsTab : public QWidget {
    Q_OBJECT
public:
    LogsTab(
        FamilyStore &store, const Device &device, std::optional<QDate> day = std::nullopt, QWidget *parent = nullptr);

    const QDate &day() const { return m_day; }
    bool web() const { return m_web; }
    bool byHour() const { return m_byHour; }
    void setWeb(bool web);
    void setByHour(bool byHour);
    void setShowAll(bool showAll);
    void pick(const QDate &day);
    DayStrip *strip() const { return m_strip; }
    bool isLoading() const { return m_loading; }
    // Opens the site sheet of one of the day's sites.
    void openSite(const SiteVisit &site);
    // Adds the site to the block list of the device as the store holds it.
    QCoro::Task<bool> blockSite(QString site);

Q_SIGNALS:
    void drawn();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadDays();
    void draw();
    QWidget *body();
    QWidget *appsView(const UsageDay &record);
    QWidget *webView(const std::optional<UsageDay> &record);
    QWidget *siteSheet(const SiteVisit &site);

    FamilyStore &m_store;
    Device m_device;
    QDate m_day;
    bool m_web = false;
    bool m_byHour = true;
    bool m_showAll = false;
    bool m_loading = false;
    LatestLoad m_latest;
    std::optional<QList<UsageDay>> m_usage;
    std::optional<QString> m_error;
    DayStrip *m_strip;
    Chip *m_appsChip = nullptr;
    Chip *m_webChip = nullptr;
    Chip *m_hourChip = nullptr;
    Chip *m_allChip = nullptr;
    QVBoxLayout *m_bodySlot;
    QWidget *m_body = nullptr;
};

} // namespace hvt
