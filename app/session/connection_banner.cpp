#include "session/connection_banner.h"

#include "kit/window_banner.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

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

void ConnectionBanner::follow()
{
    if (!m_banner)
        m_banner = appBanner(); // a session made before its window's banner
    if (!m_banner || m_store.isDisposed())
        return;
    const auto since = m_store.offlineSince();
    if (!since) {
        if (m_shown)
            m_banner->clearMessage();
        m_shown = false;
        return;
    }
    const auto &txt = l10n::texts();
    const QString at = since->toLocal().toString(QStringLiteral("HH:mm"));
    FamilyStore *store = &m_store;
    QPointer<QObject> self(this);
    m_banner->showMessage(txt.offlineSince(at), txt.thuLaiNgay(), [self, store] {
        if (self && !store->isDisposed())
            store->retryNow();
    });
    m_shown = true;
}

} // namespace hvt
