#pragma once
// The options every program of the product answers alike, whatever else its command line takes:
//   --help, -h   the usage text on standard output
//   --version    "PROGRAM VERSION" on standard output, the one version of the product

#include <optional>
#include <string_view>

namespace platform {

// The product's version as the build gives it ("1.0.0.0").
std::string_view ProductVersion();

// Answers `argument` when it is one of the options above: prints and gives the exit code (0).
// Nothing when it is another argument.
std::optional<int> AnswerStandardOption(std::string_view argument, std::string_view program,
                                        std::string_view usage);

} // namespace platform
