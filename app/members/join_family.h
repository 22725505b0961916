#pragma once

// The two ways into another owner's family: typing the invite code the owner
// sent, and answering an invitation addressed to the user's account, which
// the home screen shows in a banner above its body.

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace hvt {

class FamilyStore;
class Label;
class Scaffold;
class Tappable;

class JoinFamilyScreen : public QWidget {
    Q_OBJECT
public:
    explicit JoinFamilyScreen(FamilyStore &store, QWidget *parent = nullptr);

    // Sends the code exactly as typed; does nothing while a join runs.
    QCoro::Task<void> submit();
    QLineEdit *codeField() const { return m_code; }
    QPushButton *joinButton() const { return m_join; }
    // The server's refusal under the field; empty while there is none.
    QString errorText() const;
    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void setBusy(bool busy);
    void retranslate();

    FamilyStore &m_store;
    Scaffold *m_scaffold;
    Label *m_title;
    Label *m_hint;
    QLineEdit *m_code;
    Label *m_error;
    QPushButton *m_join;
    bool m_busy = false;
};

class InvitationBanner : public QWidget {
    Q_OBJECT
public:
    explicit InvitationBanner(FamilyStore &store, QWidget *parent = nullptr);

    QCoro::Task<void> answer(bool accept);
    QString bodyText() const;
    QString moreText() const;
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }

    bool isCompact() const { return m_compact; }
    // The compact banner's line: opens the invitation in a dialog.
    QWidget *head() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int compactBelow = 600;
    void draw();
    void setCompact(bool compact);
    void openDetails();

    FamilyStore &m_store;
    bool m_compact = false;
    Tappable *m_head;
    QWidget *m_chevron;
    QWidget *m_details;
    Label *m_title;
    Label *m_more;
    Label *m_body;
    QPushButton *m_decline;
    QPushButton *m_accept;
    bool m_busy = false;
};

} // namespace hvt
