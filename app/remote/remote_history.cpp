#include "remote/remote_history.h"

#include "i18n.h"
#include "kit/app_bar.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "l10n/talk_texts.h"
#include "media/call_icons.h"
#include "net/event_stream.h"
#include "net/family_records.h"
#include "net/family_store.h"
#include "peer_json.h"
#include "remote/remote_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hvt::remote {

namespace {

constexpr QRgb RunningColor = Hvt::orange;
constexpr QRgb EndedColor = Hvt::brandTeal;

// The round badge of a session's kind.
class KindBadge : public QWidget {
public:
    KindBadge(Glyph glyph, QColor color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_color(color)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        paintIcon(p, m_glyph, QRectF(10, 10, 20, 20), m_color);
    }

private:
    Glyph m_glyph;
    QColor m_color;
};

QFrame *historyDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(currentTheme().scheme.outlineVariant.name()));
    return line;
}

} // namespace

QString shortBytes(qint64 n)
{
    auto unit = [](const char *key) { return QLatin1Char(' ') + ct(QLatin1String(key)); };
    if (n < 1024)
        return QString::number(n) + unit("unit.B");
    if (n < 1048576)
        return QString::number(qRound64(double(n) / 1024.0)) + unit("unit.KB");
    const double value = n >= 1073741824 ? double(n) / 1073741824.0 : double(n) / 1048576.0;
    const QString number = QString::number(value, 'f', 1).replace(QLatin1Char('.'), decimalMark());
    return number + (n >= 1073741824 ? unit("unit.GB") : unit("unit.MB"));
}

QString sessionKindName(const QString &kind)
{
    const QString key = QStringLiteral("log.") + kind;
    const QString text = pk(key);
    if (text != key)
        return text;
    // A kind the texts do not know yet reads as its own word, never as a key.
    QString word = kind.trimmed();
    if (word.isEmpty())
        return pk(QStringLiteral("log.control"));
    word[0] = word.at(0).toUpper();
    return word;
}

Glyph sessionKindGlyph(const QString &kind)
{
    if (kind == QLatin1String("talk"))
        return RemoteIcon::speaker;
    if (kind == QLatin1String("camera"))
        return RemoteIcon::camera;
    if (kind == QLatin1String("files"))
        return RemoteIcon::folderOpen;
    if (kind == QLatin1String("call"))
        return glyph(CallIcon::call);
    return RemoteIcon::screenShare;
}

QString sessionDuration(const RemoteSessionLog &log)
{
    const auto &t = l10n::texts();
    if (!log.endedAt)
        return t.rcOngoing();
    if (!log.connectedAt)
        return t.rcNotConnected();
    const qint64 ms = log.endedAt->msecsSinceEpoch() - log.connectedAt->msecsSinceEpoch();
    const qint64 minutes = std::clamp<qint64>(ms / 60000, 1, 1048576);
    return shortMinutes(int(minutes));
}

RemoteHistoryScreen::RemoteHistoryScreen(FamilyStore &store, Device device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(std::move(device))
{
    setObjectName(QStringLiteral("rcHistoryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new AppBar(l10n::texts().rcHistory());
    layout->addWidget(m_bar);
    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder, 1);

    auto *spinner = new Spinner(36, 4);
    auto *center = new QWidget;
    auto *c = new QVBoxLayout(center);
    c->addWidget(spinner, 0, Qt::AlignCenter);
    m_shown = center;
    m_body->addWidget(center);

    const QString id = m_device.id;
    m_events = std::make_unique<Subscription>(m_store.remoteEvents().listen(this, [this, id](const Json &event) {
        if (json::textIfString(event, "t") == QLatin1String("rcLog") && json::textIfString(event, "deviceId") == id)
            load();
    }));
    load();
}

RemoteHistoryScreen::~RemoteHistoryScreen() = default;

void RemoteHistoryScreen::load()
{
    ++m_loads;
    const quint64 generation = ++m_generation;
    QPointer<RemoteHistoryScreen> self(this);
    [](QPointer<RemoteHistoryScreen> self, FamilyStore &store, Device device, quint64 generation) -> QCoro::Task<void> {
        QList<RemoteSessionLog> list;
        std::exception_ptr failure;
        try {
            auto task = store.historyOps().remoteSessions(std::move(device));
            list = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        // Only the newest load may replace what is shown.
        if (!self || generation != self->m_generation)
            co_return;
        if (failure)
            noteFailure(failure);
        self->m_failure = failure;
        self->m_sessions = std::move(list);
        self->showLoaded();
    }(self, m_store, m_device, generation);
}

void RemoteHistoryScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    m_bar->setTitle(l10n::texts().rcHistory());
    // While loading, the spinner has no words to change.
    if (m_sessions)
        showLoaded();
}

void RemoteHistoryScreen::showLoaded()
{
    QWidget *next = nullptr;
    if (m_failure) {
        QPointer<RemoteHistoryScreen> again = this;
        next = new ErrorView([failure = m_failure] { return failureSentence(failure); },
            [again] {
                if (again)
                    again->load();
            });
    } else if (m_sessions->isEmpty()) {
        auto *empty = new Label(l10n::texts().rcHistoryEmpty(), currentTheme().bodyMedium, role::onSurfaceVariant);
        empty->setObjectName(QStringLiteral("rcHistoryEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        next = empty;
    } else {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < m_sessions->size(); ++i) {
            if (i > 0)
                rows->addWidget(historyDivider());
            rows->addWidget(rowFor(m_sessions->at(i)));
        }
        rows->addStretch(1);
        scroll->setWidget(content);
        next = scroll;
    }
    m_body->removeWidget(m_shown);
    m_shown->hide();
    m_shown->deleteLater();
    m_shown = next;
    m_body->addWidget(next);
}

QWidget *RemoteHistoryScreen::rowFor(const RemoteSessionLog &log)
{
    const Theme &theme = currentTheme();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("rcHistoryRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(16);
    const QColor color(log.endedAt ? EndedColor : RunningColor);
    h->addWidget(new KindBadge(sessionKindGlyph(log.kind), color), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new Label(log.parent.value_or(l10n::texts().rcSomeone()), theme.bodyLarge, role::onSurface);
    title->setObjectName(QStringLiteral("rcHistoryWho"));
    title->setElided(true);
    column->addWidget(title);
    const QDateTime started = log.startedAt.toLocal();
    const QString when = shortDate(started.date()) + QLatin1Char(' ') + hhmm(log.startedAt);
    auto *subtitle
        = new Label(sessionKindName(log.kind) + QStringLiteral(" · ") + when, theme.bodyMedium, role::onSurfaceVariant);
    subtitle->setObjectName(QStringLiteral("rcHistoryKind"));
    subtitle->setWordWrap(true); // the date is what tells the rows apart: never cut
    column->addWidget(subtitle);
    for (const RemoteFileLog &file : log.files) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new IconView(
            file.upload ? Glyph(RemoteIcon::upload) : Glyph(RemoteIcon::download), 14, role::onSurfaceVariant));
        auto *name = new Label(file.name + QStringLiteral(" · ") + shortBytes(file.size), theme.bodySmall.withSize(12),
            role::onSurfaceVariant);
        name->setObjectName(QStringLiteral("rcHistoryFile"));
        name->setElided(true);
        line->addWidget(name, 1);
        column->addLayout(line);
    }
    h->addLayout(column, 1);
    auto *trailing = new Label(sessionDuration(log), theme.bodyMedium, role::onSurfaceVariant);
    trailing->setObjectName(QStringLiteral("rcHistoryDuration"));
    h->addWidget(trailing, 0, Qt::AlignVCenter);
    if (!log.files.isEmpty())
        row->setMinimumHeight(88);
    return row;
}

} // namespace hvt::remote
