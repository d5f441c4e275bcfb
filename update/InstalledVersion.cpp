#include "update/InstalledVersion.h"

#include "platform/StandardOptions.h"

#include <charconv>
#include <string>

std::string_view InstalledVersionText()
{
    return platform::ProductVersion();
}

int VersionNumberFromText(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c != '.') {
            digits += c;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

int GetInstalledVersion()
{
    return VersionNumberFromText(InstalledVersionText());
}
