#pragma once

// The quick block: a sheet that blocks the internet, games or both on one
// device for a while (or lifts what blocks them), and the card that shows a
// running block on the web filter, app filter and schedules screens with a
// button to lift it. Each change is one whole-policy save (applyBlocks).

#include "block_now.h"
#include "kit/pending.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace hvt {

class Card;
class Chip;
class ChangeCoalescer;
class FamilyStore;
class Label;
class Switch;

enum class BlockLength { forever, m30, h1, h2, at };

class QuickBlockSheet : public QWidget {
    Q_OBJECT
public:
    QuickBlockSheet(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const BlockNow &start() const { return m_start; }
    bool internet() const { return m_internet; }
    bool games() const { return m_games; }
    BlockLength length() const { return m_length; }
    const std::optional<QDateTime> &untilTime() const { return m_untilTime; }
    bool busy() const { return m_busy; }

    // The block to be written keeps a quick block, so it needs a length.
    bool needsLength() const;
    // The end the chosen length gives at `now`.
    std::optional<Instant> endAt(const Instant &now) const;
    // A clock time picked for "Until…": the next such moment after now.
    void setUntilClock(int minutes);

    // What the sheet shows, for tests.
    QPushButton *mainButton() const { return m_main; }
    QPushButton *stopAllButton() const { return m_stopAll; }
    Switch *internetSwitch() const { return m_internetSwitch; }
    Switch *gamesSwitch() const { return m_gamesSwitch; }
    QWidget *lengthSection() const { return m_lengthSection; }
    Chip *lengthChip(BlockLength length) const;
    QStringList statusLines() const;

    // Switches or a length changed since the sheet opened, not yet sent.
    bool unsaved() const;

private:
    // What the parent chose in the sheet.
    struct Choice {
        bool internet;
        bool games;
        BlockLength length;
        std::optional<QDateTime> until;
        bool operator==(const Choice &) const = default;
    };

    void askToClose();
    QWidget *switchRow(bool internet);
    QWidget *statusBox();
    QWidget *lengthChoice();
    void refresh();
    void pickTime();
    void apply();
    void stopAll();
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> save, QString result);

    FamilyStore &m_store;
    Device m_device;
    BlockNow m_start;
    bool m_internet = true;
    bool m_games = true;
    BlockLength m_length = BlockLength::h1;
    std::optional<QDateTime> m_untilTime;
    bool m_busy = false;
    Choice m_opened {};

    QVBoxLayout *m_statusLines = nullptr;
    QPushButton *m_stopAll = nullptr;
    Switch *m_internetSwitch = nullptr;
    Switch *m_gamesSwitch = nullptr;
    QWidget *m_lengthSection = nullptr;
    QList<Chip *> m_chips;
    QWidget *m_buttons = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_closeTonal = nullptr;
};

// Opens the sheet over `context`'s window and, when it closes with a result,
// says it in a 4-second snack bar; completes when the sheet is gone.
QCoro::Task<void> showQuickBlock(QWidget *context, FamilyStore &store, Device device);

// The running block of a device, as far as this card reports it (`games`,
// `net`), with a button that lifts the reported kinds and one that opens the
// sheet. Empty (hidden) while nothing it reports is blocked.
class BlockNowCard : public QWidget {
    Q_OBJECT
public:
    BlockNowCard(FamilyStore &store, QString deviceId, bool games, bool net, QWidget *parent = nullptr);

    QStringList rows() const;
    QPushButton *unblockButton() const { return m_unblock; }
    QPushButton *manageButton() const { return m_manage; }
    void refresh();

private:
    void unblock();

    FamilyStore &m_store;
    QString m_deviceId;
    bool m_games;
    bool m_net;
    BlockNow m_block;
    bool m_showNet = false;
    bool m_showGames = false;
    ChangeCoalescer *m_follow;
    Card *m_card;
    Label *m_rowNet;
    Label *m_rowGames;
    QPushButton *m_unblock;
    QPushButton *m_manage;
};

} // namespace hvt
