#pragma once

// What the child app can and cannot do on an iPhone or iPad: the two iOS-only
// warning codes and the collapsible card under the header of an iOS device's
// dashboard. Its texts (`ik`) are the devices' shared iOS texts.

#include "devices/ios_texts.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace hvt {

class CollapsibleCard;
class Label;

// The text for an iOS status warning code, or none for a code it does not know.
std::optional<QString> iosWarningText(const QString &code);

class IosLimitsCard : public QWidget {
    Q_OBJECT
public:
    explicit IosLimitsCard(QWidget *parent = nullptr);

    CollapsibleCard *card() const { return m_card; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CollapsibleCard *m_card;
    std::vector<std::pair<Label *, QString>> m_texts; // each label with its key
};

} // namespace hvt
