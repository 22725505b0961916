#pragma once

// The short how-to-use page: eight steps from pairing a child's device to
// protecting the parent app. Its texts are a table of their own
// (l10n/tables/features/help.json), and it is shown by itself once per
// installation.

#include <QSettings>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace hvt {

class Scaffold;

struct HelpStep {
    int icon; // an index into the page's icon list
    QString title;
    QStringList lines;
};

class HelpScreen : public QWidget {
    Q_OBJECT
public:
    explicit HelpScreen(QWidget *parent = nullptr);

    static QString menuLabel();
    // The steps in the core language.
    static QList<HelpStep> steps();
    // Shows the page over `context` the first time it is asked on this
    // installation; the flag is written before the page shows.
    static void showOnce(QWidget *context);
    // Where the flag "hvt.helpSeen" is kept; tests point it elsewhere.
    static std::function<std::unique_ptr<QSettings>()> &openPreferences();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    Scaffold *m_scaffold;
    QPushButton *m_close;
};

} // namespace hvt
