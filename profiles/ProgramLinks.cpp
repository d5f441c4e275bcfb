/*
 * Cleans program names and reads and writes the link members of a profile list entry. Every name
 * passes through ProgramLinkName, whether it is typed, taken from a command line or read from the
 * file. AddUnique then drops blanks, repeats that differ only in case, and anything past
 * kMaxProgramLinks, so ReadProgramLinks and WriteProgramLinks yield the same cleaned, ordered
 * list.
 */
#include "profiles/ProgramLinks.h"

#include "profiles/StoredNames.h"

#include <algorithm>

namespace profiles {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first spelling of a program is kept: a later "Steam" after "steam" is dropped, and so is
// every name once kMaxProgramLinks are held.
void AddUnique(std::vector<std::string>& links, std::string_view text)
{
    std::string name = ProgramLinkName(text);
    if (name.empty() || links.size() >= kMaxProgramLinks)
        return;
    if (std::none_of(links.begin(), links.end(), [&](const std::string& l) { return SameProgram(l, name); }))
        links.push_back(std::move(name));
}

} // namespace

std::string ProgramLinkName(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    // The cut comes after trimming, so "  /usr/games/steam\n" becomes "steam". A text ending in
    // '/' leaves nothing and gives empty.
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos)
        text.remove_prefix(slash + 1);
    if (text.empty() || text.size() > kMaxProgramNameBytes || text == "." || text == "..")
        return {};
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return {};
    return std::string(text);
}

std::string ProgramFromCommandLine(std::string_view line)
{
    // Words, a quoted word keeping its spaces; "env" and its settings (NAME=value) come before the program.
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSpace(line[at]))
            ++at;
        if (at >= line.size())
            break;
        size_t end = at;
        std::string_view word;
        // An unclosed quote makes the rest of the line one word.
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            end = close == std::string_view::npos ? line.size() : close + 1;
            word = line.substr(at + 1, (close == std::string_view::npos ? line.size() : close) - at - 1);
        } else {
            while (end < line.size() && !IsSpace(line[end]))
                ++end;
            word = line.substr(at, end - at);
        }
        at = end;
        // Only the first word that is neither "env" nor a setting decides. "env A=1 /usr/bin/steam
        // %U" skips two words and gives "steam". A blank quoted word gives empty rather than
        // moving on.
        if (word == "env" || word.find('=') != std::string_view::npos)
            continue;
        return ProgramLinkName(word);
    }
    return {};
}

bool SameProgram(std::string_view a, std::string_view b)
{
    return SameNameNoCase(a, b);
}

std::vector<std::string> ReadProgramLinks(const Json::Value& entry)
{
    std::vector<std::string> links;
    if (!entry.isObject())
        return links;
    const Json::Value& flag = entry[kLinkFlagMember];
    // A numeric 1.0 counts as set, but the text "1" does not.
    if (!flag.isNumeric() || flag.asDouble() != 1)
        return links;
    // The single name the other system reads comes first, so it stays first after a round trip
    // through WriteProgramLinks.
    if (entry[kLinkNameMember].isString())
        AddUnique(links, entry[kLinkNameMember].asString());
    const Json::Value& more = entry[kLinkMoreMember];
    if (more.isArray()) {
        for (const Json::Value& item : more) {
            if (item.isString())
                AddUnique(links, item.asString());
        }
    }
    return links;
}

void WriteProgramLinks(Json::Value& entry, const std::vector<std::string>& links)
{
    std::vector<std::string> kept;
    for (const std::string& link : links)
        AddUnique(kept, link);
    // The first link goes to the member the other system reads and the rest go to the array. The
    // array is removed when one link or none remains, so no stale names survive.
    entry[kLinkFlagMember] = kept.empty() ? 0 : 1;
    entry[kLinkNameMember] = kept.empty() ? std::string() : kept.front();
    entry.removeMember(kLinkMoreMember);
    if (kept.size() > 1) {
        Json::Value& more = entry[kLinkMoreMember] = Json::Value(Json::arrayValue);
        for (size_t i = 1; i < kept.size(); ++i)
            more.append(kept[i]);
    }
}

} // namespace profiles
