#include "dui/SkinPaths.h"

#include "platform/Folders.h"

#include <algorithm>
#include <mutex>

namespace dui {

namespace {

std::mutex g_pathLock; // owner: the path setters and getters below
std::string g_instancePath;
std::string g_resourcePath;

std::string WithSlash(std::string_view path)
{
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

} // namespace

void SetSkinInstancePath(std::string_view path)
{
    std::lock_guard lock(g_pathLock);
    g_instancePath = WithSlash(path);
}

std::string SkinInstancePath()
{
    std::lock_guard lock(g_pathLock);
    if (g_instancePath.empty())
        g_instancePath = WithSlash(platform::ExecutableFolder());
    return g_instancePath;
}

void SetSkinResourcePath(std::string_view path)
{
    std::lock_guard lock(g_pathLock);
    g_resourcePath = WithSlash(path);
}

std::string SkinResourcePath()
{
    std::lock_guard lock(g_pathLock);
    return g_resourcePath;
}

std::string SkinResourceFile(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() == '/')
        return path;
    return SkinResourcePath() + path;
}

} // namespace dui
