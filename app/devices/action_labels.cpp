/*
 * Looks up three button labels, each from a different text source, so callers need not know the
 * table or key.
 */
#include "devices/action_labels.h"

#include "devices/ios_texts.h"
#include "l10n/rc_texts.h"

#include "feature_tables.h"

namespace hvt {

QString findPhoneLabel()
{
    return feature_text::findPhone::action();
}

QString filesActionLabel()
{
    return rck(QStringLiteral("f.action"));
}

QString callActionLabel()
{
    return iosText(QStringLiteral("call"));
}

} // namespace hvt
