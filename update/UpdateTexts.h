#pragma once
// The texts of the settings window's states. Each is a text id of the language files; until a language
// file gives one, the English built in here is shown.

#include <string>
#include <string_view>

namespace dui {
class CControlUI;
}

// The English of a text id; empty for ids it does not know.
std::string BuiltInUpdateText(std::string_view id);
// The text an id shows now: the language table's, else the built-in English, else the id.
std::string ResolveUpdateText(std::string_view id);
// Shows the id on the control: as a language key when the table has it, else its built-in English.
void ShowUpdateText(dui::CControlUI* control, std::string_view id);
