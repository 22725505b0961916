#pragma once

// The permissions the child app lacks on a device, each with "Remind", and the
// names of permission keys and warning codes that the header card shares.

#include "device.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace hvt {

class FamilyStore;
class Label;
class MissingPermRow;

// The display name of a permission key; the key itself when unknown.
QString permName(const QString &key);
// The header card's text for a status warning code; none for the codes the
// protection alerts tell and for unknown ones.
std::optional<QString> permWarningText(const QString &code);

class MissingPerms : public QWidget {
    Q_OBJECT
public:
    MissingPerms(FamilyStore &store, const Device &device, QWidget *parent = nullptr);
    ~MissingPerms() override;

    void setDevice(const Device &device);

    // Accessibility was switched off on the device (not merely never granted).
    static bool accessibilityLost(const DeviceStatus &status);
    // A missing permission the child app can work without: accessibility, until it was lost.
    static bool isOptional(const DeviceStatus &status, const QString &key);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh(bool force = false);
    void remind(const QString &key);

    FamilyStore &m_store;
    Device m_device;
    Label *m_title;
    Label *m_sub;
    QVBoxLayout *m_rowsLayout;
    std::vector<MissingPermRow *> m_rows;
};

} // namespace hvt
