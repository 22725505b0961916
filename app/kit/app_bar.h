#pragma once

// The top bar of a page and the page frame around it. The bar shows a back
// (or, in a sheet, close) button whenever its page can go back, the title in
// the theme's app-bar style (start-aligned), and actions at the end side.

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace hvt {

class IconButton;
class Label;

class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString &title = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    Label *titleLabel() const { return m_title; }
    // Actions appear in the order added, at the end side.
    void addAction(QWidget *action);
    // Forces the leading button on or off; by default it follows the route.
    void setLeadingVisible(bool visible);
    IconButton *leadingButton() const { return m_leading; }

protected:
    bool event(QEvent *event) override;

private:
    void updateLeading();

    IconButton *m_leading;
    Label *m_title;
    QHBoxLayout *m_actions;
    int m_forcedLeading = -1;
};

// A page: the app bar on top, the body below (optionally scrolling), and an
// optional floating button at the bottom end.
class Scaffold : public QWidget {
    Q_OBJECT
public:
    explicit Scaffold(const QString &title = {}, QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    void setBody(QWidget *body);
    // The body inside a vertical scroll area, padded `margin` on each side.
    QScrollArea *setScrollingBody(QWidget *body, int margin = 16);
    void setFloatingButton(QPushButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloating();

    AppBar *m_appBar;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace hvt
