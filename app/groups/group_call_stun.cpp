#include "groups/group_call_screen.h"

#ifndef HVT_GROUP_CALL_STUN
#define HVT_GROUP_CALL_STUN ""
#endif

namespace hvt {

QString groupCallFallbackStun()
{
    return QStringLiteral(HVT_GROUP_CALL_STUN);
}

} // namespace hvt
