#pragma once

// What the remote-control page lays over or in place of the child's picture:
// the status panel while the session is not connected, the notices across the
// top (a Mac's missing permissions with their repairs, a PC's secure desktop,
// a phone's screen off or locked), and the transfers along the bottom with one
// tile per transfer. Each reads the session and is rebuilt when it changes.

#include "file_transfer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace hvt::remote {

class RemoteController;

// The text keys of a session's state, for the status panel's title.
QString statusTitle(const RemoteController &rc, const QString &childName);
bool statusOffersRetry(const RemoteController &rc);

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    StatusPanel(RemoteController &rc, QString childName, std::function<void()> onRetry, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<RemoteController> m_rc;
    QString m_childName;
    std::function<void()> m_onRetry;
    QVBoxLayout *m_column = nullptr;
};

// The dark rounded notice with a lock; `buttons` stand beside the text.
class RemoteNotice : public QWidget {
    Q_OBJECT
public:
    explicit RemoteNotice(QWidget *parent = nullptr);
    void setContent(const QString &text, const QList<QWidget *> &buttons = {});
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_text = nullptr;
    QVBoxLayout *m_buttons = nullptr;
};

// The Mac's permission lines, in order.
QStringList macPermLines(const RemoteController &rc);
QString deskNotice(const QString &deskName);

class TransferTile : public QWidget {
    Q_OBJECT
public:
    TransferTile(TransferPtr transfer, std::function<void()> onCancel, std::function<void()> onDismiss,
        QWidget *parent = nullptr);

    static QString mainText(const Transfer &transfer);
    static QString detailText(const Transfer &transfer);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// At most three tiles: the running transfers, then the last finished one.
QList<TransferPtr> shownTransfers(const QList<TransferPtr> &transfers);

class TransfersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TransfersPanel(RemoteController &rc, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<RemoteController> m_rc;
    QVBoxLayout *m_column = nullptr;
    QList<TransferPtr> m_shown;
    QList<int> m_shownStates;
};

} // namespace hvt::remote
