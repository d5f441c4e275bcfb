#include "platform/StandardOptions.h"

#include <cstdio>

#ifndef ORVANT_PRODUCT_VERSION
#error "the build defines ORVANT_PRODUCT_VERSION from the project's VERSION"
#endif

namespace platform {

std::string_view ProductVersion()
{
    return ORVANT_PRODUCT_VERSION;
}

std::optional<int> AnswerStandardOption(std::string_view argument, std::string_view program,
                                        std::string_view usage)
{
    if (argument == "--help" || argument == "-h") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (argument == "--version") {
        std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                    static_cast<int>(ProductVersion().size()), ProductVersion().data());
        return 0;
    }
    return std::nullopt;
}

} // namespace platform
