#include "update/InstalledVersion.h"

#include <charconv>
#include <string>

#ifndef ORVANT_PRODUCT_VERSION
#error "the build defines ORVANT_PRODUCT_VERSION from the project's VERSION"
#endif

std::string_view InstalledVersionText()
{
    return ORVANT_PRODUCT_VERSION;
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
