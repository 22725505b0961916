#include "session/connection_banner.h"

#include "kit/window_banner.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QEvent>

namespace hvt {

ConnectionBanner::ConnectionBanner(FamilyStore &store, WindowBanner *banner, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_banner(banner)
{
    auto *coalescer = new ChangeCoalescer(&store, this);
    connect(coalescer, &ChangeCoalescer::refresh, this, &ConnectionBanner::follow);
    follow();
}

ConnectionBanner::~ConnectionBanner()
{
    if (m_banner && m_shown)
        m_banner->clearMessage();
}

bool ConnectionBanner::eventFilter(QObject *watched, QEvent *event)
{
    // The banner holds finished sentences: a switch of the interface
    // language has them said again in the new one.
    if (watched == m_banner && event->type() == QEvent::LanguageChange && m_shown)
        follow();
    return QObject::eventFilter(watched, event);
}

void ConnectionBanner::follow()
{
    if (!m_banner)
        m_banner = appBanner(); // a session made before its window's banner
    if (!m_banner || m_store.isDisposed())
        return;
    if (m_watched != m_banner) {
        m_watched = m_banner;
        m_banner->installEventFilter(this);
    }
    const auto &txt = l10n::texts();
    FamilyStore *store = &m_store;
    QPointer<QObject> self(this);
    const bool known = !m_store.devices().isEmpty();
    // With nothing known and the family not read, the home screen says in
    // its place that there is no connection, with its own retry.
    const bool homeSaysIt = !known && m_store.loadFailure();
    if (const auto since = m_store.offlineSince(); since && !homeSaysIt) {
        const QString at = since->toLocal().toString(QStringLiteral("HH:mm"));
        // No device is shown "as last known" where none is known.
        const QString text = known ? txt.offlineSince(at) : txt.offlineSinceOnly(at);
        m_banner->showMessage(text, txt.thuLaiNgay(), [self, store] {
            if (self && !store->isDisposed())
                store->retryNow();
        });
        m_shown = true;
        return;
    }
    // A reload that failed while the family is on screen: what shows may be
    // old. (With nothing to show, the home screen says it in its place.)
    if (m_store.loadFailure() && known) {
        m_banner->showMessage(txt.refreshFailed(), txt.thuLaiNgay(), [self, store] {
            if (self && !store->isDisposed())
                store->load();
        });
        m_shown = true;
        return;
    }
    if (m_shown)
        m_banner->clearMessage();
    m_shown = false;
}

} // namespace hvt
