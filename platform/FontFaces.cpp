#include "platform/FontFaces.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace platform {

namespace {

// Faces the interface names and the Noto face that stands in for each; the last row stands in for
// every face not listed.
struct StandIn
{
    std::string_view face;
    std::string_view notoFace;
};
constexpr StandIn kStandIns[] = {
    {"汉仪菱心体简", "Noto Sans CJK SC"},
    {"Noto Sans CJK TC Regular", "Noto Sans CJK TC"},
    {"Noto Sans Thai", "Noto Sans Thai"},
    {"", "Noto Sans"},
};

std::mutex g_fontconfigLock; // owner: this file; fontconfig's configuration is not safe to share

FcConfig* Config()
{
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

// fontconfig's best match for a family (its own substitutes applied); empty when nothing matches.
std::string BestMatch(std::string_view family)
{
    std::lock_guard lock(g_fontconfigLock);
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config(), pattern, &result);
    std::string found;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
        found = reinterpret_cast<const char*>(matched);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

bool IsFontFaceInstalled(std::string_view family)
{
    if (family.empty())
        return false;
    std::lock_guard lock(g_fontconfigLock);
    const std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(Config(), pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::string ResolveFontFace(std::string_view face)
{
    if (IsFontFaceInstalled(face))
        return std::string(face);
    const StandIn* standIn = &kStandIns[std::size(kStandIns) - 1];
    for (const StandIn& row : kStandIns) {
        if (row.face == face) {
            standIn = &row;
            break;
        }
    }
    if (IsFontFaceInstalled(standIn->notoFace))
        return std::string(standIn->notoFace);
    const std::string best = BestMatch(standIn->notoFace);
    return best.empty() ? std::string(standIn->notoFace) : best;
}

} // namespace platform
