#pragma once
// The version of the program as built. The project has one version number (the VERSION of the top
// CMakeLists.txt, such as "1.0.0.0"); the update service counts it as the number its digits make
// without the dots (1000), and the program shows it as "V1000".

#include <string_view>

// The version as the build gives it ("1.0.0.0").
std::string_view InstalledVersionText();
// A dotted version as a number: every '.' removed, the rest read as a signed decimal number
// ("1.0.0.3" gives 1003, "2.1.0" gives 210); 0 when it does not start with a number.
int VersionNumberFromText(std::string_view text);
// VersionNumberFromText of the built version.
int GetInstalledVersion();
