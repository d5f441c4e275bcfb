#pragma once
// Where the skin lives, for the whole process: the instance path (the executable's folder unless set)
// and the resource path that layouts, images and language files are read relative to. Both are kept
// with '/' separators and a trailing '/'. Any thread.

#include <string>
#include <string_view>

namespace dui {

void SetSkinInstancePath(std::string_view path);
std::string SkinInstancePath();
void SetSkinResourcePath(std::string_view path);
std::string SkinResourcePath();
// A resource name ('\' or '/') as a file path: absolute names stay, others are under the resource path.
std::string SkinResourceFile(std::string_view name);

} // namespace dui
