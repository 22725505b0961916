#pragma once

// The message catalogue in force and the lookup of a catalogue by locale.
//
// Screens read every fixed text as l10n::texts().<key>() or l10n::texts().<key>(values…)
// when they build or retranslate, never caching the text in state, so that a
// change of language shows on the next retranslation:
//
//     m_save->setText(l10n::texts().luu());
//     showError(l10n::texts().chuaLuuDuoc(error));
//
// The accessor is texts(), never tr(): inside a QObject class tr() is Qt's own
// translation, which the catalogue does not use. Locals that hold the
// catalogue are named txt.

#include "messages.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace hvt {

// A new catalogue of the locale's language ("pt_BR" gives SPt, "in" gives SId).
// A language outside the thirteen throws std::invalid_argument.
std::unique_ptr<S> lookupS(const QString &locale);

namespace l10n {

// The catalogue of the interface language in force. Until the language
// controller first applies a language it is the Vietnamese catalogue. The
// reference stays valid for the life of the program.
const S &texts();

// The items of a list shown as one text, joined by the separator of the
// language in force (", "; Arabic "، "; Japanese and Chinese "、").
QString joinList(const QStringList &items);

// The items of a list whose items hold lists themselves ("Lock / unlock, give
// more time", "Sat, Sun all day"), joined by a separator none of them holds
// ("; "; Arabic "؛ "; Japanese and Chinese "；"), so that a reader can tell
// where one ends.
QString joinGroups(const QStringList &items);

// Puts the catalogue of `language` (one of supportedLanguages()) in force; any
// other code is ignored. Only LocaleController calls it.
void setCurrentLanguage(const QString &language);

} // namespace l10n

} // namespace hvt
