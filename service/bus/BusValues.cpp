#include "service/bus/BusValues.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace bus {

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

std::string ColourText(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

Checked<uint32_t> ParseColour(std::string_view text)
{
    const std::string_view given = Trim(text);
    const auto bad = [&] {
        return Refuse(ErrorKind::InvalidArgument,
                      "The colour " + Quoted(given) + " is not a colour: write it as #RRGGBB or as R,G,B.");
    };
    if (given.find(',') != std::string_view::npos) {
        uint32_t colour = 0;
        std::string_view rest = given;
        for (int part = 0; part < 3; ++part) {
            const size_t comma = rest.find(',');
            if ((part < 2) != (comma != std::string_view::npos))
                return bad();
            const std::string_view number = Trim(rest.substr(0, comma));
            long value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc() || end != number.data() + number.size() || number.empty())
                return bad();
            if (value < 0 || value > 255)
                return Refuse(ErrorKind::InvalidArgument,
                              "The colour " + Quoted(given) +
                                  " is out of range: red, green and blue each go from 0 to 255.");
            colour = (colour << 8) | static_cast<uint32_t>(value);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return colour;
    }
    std::string_view hex = given;
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    if (hex.size() != 6)
        return bad();
    uint32_t colour = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
    if (error != std::errc() || end != hex.data() + hex.size())
        return bad();
    return colour;
}

std::string FoldName(std::string_view name)
{
    std::string folded;
    for (const char c : name)
        if (c != ' ' && c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

Checked<std::string> MatchName(std::string_view text, const std::vector<std::string>& names,
                               std::string_view what)
{
    const std::string wanted = FoldName(text);
    for (const std::string& name : names)
        if (!wanted.empty() && FoldName(name) == wanted)
            return name;
    if (names.empty())
        return Refuse(ErrorKind::NotSupported,
                      "This device has no " + std::string(what) + "s to choose from.");
    return Refuse(ErrorKind::InvalidArgument, "There is no " + std::string(what) + " " + Quoted(text) +
                                                  " on this device; it has: " + Joined(names) + ".");
}

Checked<std::string> ParseDirection(std::string_view text)
{
    const std::string folded = FoldName(text);
    if (folded == "left" || folded == "backward")
        return std::string("left");
    if (folded == "right" || folded == "forward")
        return std::string("right");
    return Refuse(ErrorKind::InvalidArgument,
                  "The direction " + Quoted(text) + " is not one the lighting takes: use left or right.");
}

Result CheckLevel(uint32_t value, uint32_t min, uint32_t max, std::string_view what)
{
    if (value >= min && value <= max)
        return std::nullopt;
    return Refuse(ErrorKind::InvalidArgument, "The " + std::string(what) + " " + std::to_string(value) +
                                                  " is out of range: it goes from " + std::to_string(min) +
                                                  " to " + std::to_string(max) + ".");
}

} // namespace bus
