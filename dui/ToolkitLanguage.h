#pragma once
// The toolkit's own texts in the interface's language: the labels and buttons of its file dialog and
// its standard edit menus come from Qt's translations for the locale, in the system's Qt translation
// folder (Debian's qt6-translations-l10n).
//
// UI thread only.

#include <string_view>

namespace dui {

// Replaces the toolkit translation in use by the one for the locale name ("zh_CN", "pt_BR", "de"; a
// translation of the language alone serves a country it lacks). "en", an empty name or a locale without
// a translation leave the toolkit's English texts; false then.
bool UseToolkitLanguage(std::string_view locale);

} // namespace dui
