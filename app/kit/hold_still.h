#pragma once

// Lists that live data changes hold still while the pointer is over them, so
// that what the parent aims at is what they click: a new drawing waits until
// the pointer leaves (or, on the next turn of the loop, once the list is
// hidden; at once when the interface language changes), and only the latest
// one is kept.
// A click acts on what was drawn under the pointer when the button went down,
// whatever the item shows by the time it comes up.

#include <QAbstractButton>
#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace hvt {

class HoldStill : public QObject {
    Q_OBJECT
public:
    explicit HoldStill(QWidget *area);

    // Runs `draw` now, or once the pointer has left the area.
    void run(std::function<void()> draw);
    // Runs a held drawing now.
    void release();
    bool holding() const { return bool(m_waiting); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_area;
    std::function<void()> m_waiting;
};

// Tab goes through the controls under `root` in the order of its layouts, as
// drawn, from where `root` itself stands in the window's order. Widgets made
// again for a changed list would otherwise come last, after everything built
// before them, and Tab would jump back and forth.
void orderTabsByLayout(QWidget *root);

// Calls `act` with the value `drawn()` gave when `button` went down.
template <class T>
void actOnPressed(QAbstractButton *button, std::function<T()> drawn, std::function<void(const T &)> act)
{
    auto pressed = std::make_shared<T>();
    QObject::connect(button, &QAbstractButton::pressed, button, [pressed, drawn] { *pressed = drawn(); });
    QObject::connect(button, &QAbstractButton::clicked, button, [pressed, act] { act(*pressed); });
}

} // namespace hvt
