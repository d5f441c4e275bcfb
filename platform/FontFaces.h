#pragma once
// Font faces by name, looked up among the fonts the system has installed (fontconfig). A face the interface
// names but the machine lacks is drawn with the nearest installed Noto face: the Chinese faces with Noto Sans
// CJK (simplified or traditional), the Thai face with Noto Sans Thai, every other face with Noto Sans.
//
// Any thread; fontconfig is initialised on first use.

#include <string>
#include <string_view>

namespace platform {

// True when an installed font carries this family name (letter case aside).
bool IsFontFaceInstalled(std::string_view family);

// The family to draw a face with: the face itself when installed, else its installed stand-in, else the
// family fontconfig matches best for the stand-in (never empty).
std::string ResolveFontFace(std::string_view face);

} // namespace platform
