#pragma once

#include <QWidget>

namespace hvt {

// A blank page with the brand mark (72) in its centre, while the sign-in state
// or the e-mail gate's decision is not known yet.
class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(QWidget *parent = nullptr);
};

} // namespace hvt
