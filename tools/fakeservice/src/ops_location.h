#pragma once

// Map tiles the stand-in draws itself: a made-up town of streets, parks, lakes
// and a river, in a slightly different look for each of the tile sources the
// app knows (the service's own template and the four public ones, each under
// its own folder), so that the run command and the tests never ask a public
// tile server and a switch of source shows on screen.

#include "router.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QString>

namespace hvt::fake {

class TileArea {
public:
    // The sources, as the folder after /tiles/ names them ("" for the service's own).
    static const QStringList &styles();

    void registerRoutes(Router &router);

    // Answers every tile of a source (every source when `style` is null) with
    // `status` and no picture; 0 draws pictures again.
    void setFailure(int status, const QString &style = QString());
    // Tile requests answered so far, per source and in all.
    int requests(const QString &style) const { return m_requests.value(style); }
    int requests() const { return m_total; }
    void clearRequests();

    // One 256-pixel PNG tile of a source.
    static QByteArray drawTile(const QString &style, int z, int x, int y);

private:
    QHttpServerResponse answer(const QString &style, const QString &z, const QString &x, const QString &y);

    QHash<QString, int> m_failure; // style -> status
    int m_failAll = 0;
    QHash<QString, int> m_requests;
    int m_total = 0;
    QCache<QString, QByteArray> m_drawn { 3000 };
};

} // namespace hvt::fake
