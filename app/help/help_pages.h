#pragma once

// The how-to-use page as the home screen opens it: from its menu, and once by
// itself the first time the home screen appears. The application makes one
// (makeHelpPages) and hands it down by constructor; a home screen given none
// has no help entry and offers no page.

#include <memory>

class QWidget;

namespace hvt {

class HelpPages {
public:
    virtual ~HelpPages() = default;

    virtual QWidget *page() const = 0;
    // Shows the page over `context` unless it was seen before.
    virtual void showOnce(QWidget *context) const = 0;
};

std::unique_ptr<HelpPages> makeHelpPages();

} // namespace hvt
