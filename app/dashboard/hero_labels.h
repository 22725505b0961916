#pragma once

// The labels of header-card buttons whose texts belong to the features they
// open (find phone, remote files). Each feature registers its label with its
// page; a button without a label is left out with the page.

#include <QString>

#include <functional>

namespace hvt {

struct HeroLabels {
    std::function<QString()> findPhone;
    std::function<QString()> files;
    std::function<QString()> call;

    static HeroLabels &instance();
};

} // namespace hvt
