#pragma once

// Incoming group calls: while the home screen lives, a ring of a family
// group puts a full-screen page in front of whatever is shown; it rings,
// closes by itself when the call ends or after a minute, and lets the parent
// decline or answer with or without video.

#include "groups/group_call_screen.h"
#include "json_support.h"
#include "net/event_stream.h"
#include "net/group_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hvt {

class FamilyStore;
class Navigator;

inline constexpr int groupRingMaxAgeSeconds = 60;
inline constexpr int groupRingTimeoutMs = 60'000;

class GroupRings : public QObject {
    Q_OBJECT
public:
    GroupRings(FamilyStore &store, std::function<Navigator *()> navigator, QObject *parent = nullptr,
        GroupCallParts parts = {});
    ~GroupRings() override;

    void start();
    void dispose();
    // One ring: from the live stream, or a tapped notification's data.
    QCoro::Task<void> on(Json message);
    const std::optional<QString> &callOnScreen() const { return m_onScreen; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    FamilyStore &m_store;
    std::function<Navigator *()> m_navigator;
    GroupCallParts m_parts;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    std::optional<Subscription> m_subscription;
    std::optional<QString> m_onScreen;
};

class GroupIncomingScreen : public QWidget {
    Q_OBJECT
public:
    GroupIncomingScreen(FamilyStore &store, FamilyGroup group, QString callId, bool video, QString by,
        QWidget *parent = nullptr, GroupCallParts parts = {});
    ~GroupIncomingScreen() override;

    const QString &callId() const { return m_callId; }
    bool isVideo() const { return m_video; }
    void decline();
    void answer(bool video);
    void closeScreen();

private:
    FamilyStore &m_store;
    FamilyGroup m_group;
    QString m_callId;
    bool m_video;
    GroupCallParts m_parts;
    bool m_done = false;
    Subscription m_subscription;
    QTimer m_timeout;
};

} // namespace hvt
