#pragma once

// The rules section of the dashboard: one FeatureCard per rule tile, laid out
// W / 230 columns wide (1 to 4, fewer where that would cut a tile's title),
// each tile (W - (columns - 1) × 8) / columns wide, 8 apart. A tile is made
// again only when what it shows changes, and not while the pointer is over the
// grid.

#include "dashboard/dashboard_model.h"

#include "kit/flow_layout.h"

#include <QLayout>
#include <QWidget>

#include <map>

namespace hvt {

class FamilyStore;
class ReportPages;
class RulePages;
class FeatureCard;
class HoldStill;
class KeyedSlot;

class RuleGridLayout : public PlacingLayout {
public:
    explicit RuleGridLayout(QWidget *parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;

protected:
    int place(const QRect &rect, bool apply) const override;
};

class RuleGrid : public QWidget {
    Q_OBJECT
public:
    RuleGrid(
        FamilyStore &store, const RulePages *rules, const ReportPages *reports = nullptr, QWidget *parent = nullptr);

    // Drawn at once, or when the pointer leaves the grid.
    void setDevice(const Device &device, const Instant &now);

    // The tile shown for a kind, or none.
    FeatureCard *tile(RuleTileKind kind) const;
    const QList<RuleTile> &tiles() const { return m_tiles; }

private:
    std::function<void()> tapAction(RuleTileKind kind) const;
    std::function<void(bool)> toggleAction(RuleTileKind kind) const;
    void draw(const Device &device, const Instant &now);
    void arrange(const QList<RuleTileKind> &order);

    FamilyStore &m_store;
    const RulePages *m_rules;
    const ReportPages *m_reports;
    Device m_device;
    QList<RuleTile> m_tiles;
    std::map<RuleTileKind, KeyedSlot *> m_slots;
    RuleGridLayout *m_layout;
    HoldStill *m_hold;
};

} // namespace hvt
