#pragma once

// The permissions the child app lacks on a device, each with "Remind", and the
// names of permission keys and warning codes that the header card shares.

#include "device.h"

#include <QWidget>

#include <optional>

namespace hvt {

class FamilyStore;

// The display name of a permission key; the key itself when unknown.
QString permName(const QString &key);
// The header card's text for a status warning code; none for the codes the
// protection alerts tell and for unknown ones.
std::optional<QString> permWarningText(const QString &code);

class MissingPerms : public QWidget {
    Q_OBJECT
public:
    MissingPerms(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    void setDevice(const Device &device);

private:
    FamilyStore &m_store;
    Device m_device;
};

} // namespace hvt
