#pragma once

// Floating snack bars (radius 14) at the bottom of the window, or of the side
// sheet that asked for one. A new snack bar replaces the one showing.

#include "kit/icons.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hvt {

class Label;

struct SnackBarOptions {
    int durationMs = 4000;
    QString actionLabel; // an action button when set
    std::function<void()> action;
    bool showClose = false;
    std::optional<Icon> icon;
    int maxLines = 0; // 0: as many as the text needs
};

class SnackBar : public QWidget {
    Q_OBJECT
public:
    SnackBar(const QString &text, const SnackBarOptions &options, QWidget *parent = nullptr);

    QString text() const;
    void dismiss();
    bool isDismissed() const { return m_dismissed; }
    // Where the snack bar sits: the window, or the side sheet it belongs to.
    void follow(QWidget *host, QWidget *sheet);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    Label *m_label;
    QTimer m_timer;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_sheet;
    bool m_dismissed = false;
};

void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options = {});
void hideSnackBar(QWidget *context);
// The snack bar showing in the window of `context`, if any.
SnackBar *currentSnackBar(const QWidget *context);

} // namespace hvt
