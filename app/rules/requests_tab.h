#pragma once

// The children's pending requests for more screen time or internet, for the
// whole family: allow the asked amount, allow another amount, or decline.
// Rebuilt from the store at each change, once the pointer has left it; a
// card's buttons wait while its answer travels, and only a member who may
// change the request's own device gets them. An answer that could not take
// back the time given for an earlier one says that it stays.

#include "net/family_records.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace hvt {

class ChangeCoalescer;
class FamilyStore;
class HoldStill;

class RequestsTab : public QWidget {
    Q_OBJECT
public:
    explicit RequestsTab(FamilyStore &store, QWidget *parent = nullptr);

    // The card of a request, or none.
    QWidget *card(const QString &requestId) const;
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeCard(const PendingRequest &request);
    QWidget *emptyView();
    void allow(const QString &requestId, bool other);
    void decline(const QString &requestId);
    void setAnswering(const QString &requestId, bool answering);
    QCoro::Task<void> answer(PendingRequest request, bool approve, std::optional<int> minutes);

    FamilyStore &m_store;
    ChangeCoalescer *m_follow;
    HoldStill *m_hold = nullptr;
    QVBoxLayout *m_list;
    QWidget *m_empty = nullptr;
};

} // namespace hvt
