#pragma once

// The words of a BlockNow: one row per blocked kind ("Internet until 21:00
// (schedule "Homework time", you blocked it)") and the one-line summary the
// header card and the quick modes show.

#include "block_now.h"

#include <QStringList>

namespace hvt {

// The internet row (when the internet is blocked), then the games row.
QStringList blockRows(const BlockNow &block);
QString blockRowNet(const BlockNow &block);
QString blockRowGames(const BlockNow &block);
// "Blocked: {rows joined by " · "}".
QString blockSummary(const BlockNow &block);

} // namespace hvt
