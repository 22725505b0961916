#pragma once

// Modal dialogs inside the window: a centred surface (radius 24) over a dimmed
// barrier. DialogBox lays out the usual title, content and end-aligned actions
// (one under another where a row of them does not fit).

#include "kit/navigator.h"

class QLayout;
class QVBoxLayout;
class QPushButton;

namespace hvt {

class Surface;
class Label;

class DialogRoute : public Route {
    Q_OBJECT
public:
    explicit DialogRoute(QWidget *content, QWidget *parent = nullptr);

    bool isOpaque() const override { return false; }
    QRect surfaceRect() const override;
    Surface *surface() const { return m_surface; }

protected:
    void layoutContent() override;
    QColor barrierColor() const override { return QColor::fromRgba(0x8A000000); }
    int enterDuration() const override { return 150; }
    int exitDuration() const override { return 100; }
    void progressChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Surface *m_surface;
};

// Title, a body column and a row of actions at the end.
class DialogBox : public QWidget {
    Q_OBJECT
public:
    explicit DialogBox(const QString &title, QWidget *parent = nullptr);

    // A message paragraph (plain text, wrapped).
    Label *addMessage(const QString &text);
    void addContent(QWidget *widget);
    // Actions appear in the order added, aligned to the end side.
    void addAction(QPushButton *button);
    QPushButton *addAction(const QString &text, bool filled);
    QVBoxLayout *body() const { return m_body; }
    // The filled action: what Enter presses. None without a filled action.
    QPushButton *defaultAction() const { return m_default; }

    QSize sizeHint() const override;

private:
    QVBoxLayout *m_body;
    QLayout *m_actions;
    QPushButton *m_default = nullptr;
};

// Routes for `content` on the navigator of `context`.
Pending<QVariant> showDialog(QWidget *context, QWidget *content, bool dismissible = true);
// Closes the route that holds `inside` (a dialog's or sheet's own button) with a result.
void popRoute(QWidget *inside, const QVariant &result = {});

} // namespace hvt
