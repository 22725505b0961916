#pragma once

// Tells the parent that a device runs an old child app and, where the device
// can update itself, asks it to and follows the update to its end.

#include "device.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

class QHBoxLayout;

namespace hvt {

class AppUpdates;
class FamilyStore;
class IconView;
class Label;
class Spinner;
class Timer;

// An update request sent to a device during this run of the application.
struct SentUpdate {
    Instant at; // when the server answered it
    bool online = true; // the server's word on the device
    std::optional<QString> req; // the server's requestedAt
};

// The line under the card that follows an update.
struct UpdateProgress {
    QString text;
    bool failed = false;
    bool busy = false;
    bool operator==(const UpdateProgress &) const = default;
};

class ChildUpdateCard : public QWidget {
    Q_OBJECT
public:
    // How long a device has to answer a request before the card says it did not.
    static constexpr qint64 waitMs = 90'000;
    // A report older than this, with no request of ours, is not shown.
    static constexpr qint64 reportFreshMs = 3'600'000;

    // `updates`: the application's AppUpdates when none.
    ChildUpdateCard(FamilyStore &store, const Device &device, AppUpdates *updates = nullptr, QWidget *parent = nullptr);
    ~ChildUpdateCard() override;

    void setDevice(const Device &device);

    // The requests sent in this run, by device id: one table for the whole
    // application, so that a card made again finds the request it follows.
    static QHash<QString, SentUpdate> &sentUpdates();
    // Forgets every request (tests start from an empty run).
    static void clearSentUpdates();

    // The line for the device's report, given the request sent to it (if any).
    static std::optional<UpdateProgress> progress(
        const std::optional<ChildUpdateState> &report, const std::optional<SentUpdate> &sent, const Instant &now);
    // The text of a failure reason as the device sends it ("download:…").
    static QString reason(const std::optional<QString> &err);

    // Whether the card shows at all, and whether the parent may ask for the update.
    bool shows() const;
    bool canAct() const;
    bool isBusy() const { return m_busy; }
    // Sends the update request (the button's action); nothing while one is on its way.
    QCoro::Task<void> press();

    // Whoever places the card may show it: it stays hidden while no update applies.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;

private:
    struct View {
        bool shown = false;
        QString title;
        QString sub;
        bool canAct = false;
        bool busy = false;
        QString label;
        std::optional<UpdateProgress> line;
        bool operator==(const View &) const = default;
    };

    View view() const;
    void refresh();
    void apply(const View &view);
    void placeSelf(bool shown);
    void placeButton();
    void armTick();
    void setBusy(bool busy);
    std::optional<SentUpdate> sent() const;

    FamilyStore &m_store;
    Device m_device;
    AppUpdates *m_updates;
    bool m_busy = false;
    std::unique_ptr<Timer> m_tick;
    std::optional<View> m_shown;

    IconView *m_icon;
    Label *m_title;
    Label *m_sub;
    QPushButton *m_button;
    QHBoxLayout *m_row;
    QHBoxLayout *m_buttonRow; // under the texts, where they would have no room beside it
    bool m_buttonBeside = true;
    Spinner *m_buttonSpinner;
    QWidget *m_lineRow;
    Spinner *m_lineSpinner;
    IconView *m_lineError;
    IconView *m_lineInfo;
    Label *m_lineText;
};

} // namespace hvt
