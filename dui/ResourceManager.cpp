// The resource map and language table, read with Qt's XML stream reader.

#include "dui/ResourceManager.h"
#include "dui/AccessibleChange.h"

#include "dui/SkinPaths.h"
#include "platform/DebugOutput.h"

#include <QFile>
#include <QXmlStreamReader>

namespace dui {

namespace {

using Pairs = std::map<std::string, std::string, std::less<>>;

// Reads the text of a file named relative to the resource path (or absolute), or the text itself.
bool ReadSource(std::string_view source, QByteArray& data)
{
    // Text that begins with '<' is taken as the XML itself rather than a file name, so a resource
    // map can be passed inline.
    if (!source.empty() && source.front() == '<') {
        data = QByteArray(source.data(), static_cast<qsizetype>(source.size()));
        return true;
    }
    if (source.empty())
        return false;
    QFile file(QString::fromStdString(SkinResourceFile(source)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return true;
}

// Collects (key, value) from every element named `element` (case-blind) with the two attributes.
bool ReadPairs(std::string_view source, const char* element, const char* keyAttr, const char* valueAttr,
               Pairs& out)
{
    QByteArray data;
    if (!ReadSource(source, data)) {
        platform::DebugPrintf("dui: cannot read %.*s\n", static_cast<int>(source.size()), source.data());
        return false;
    }
    QXmlStreamReader xml(data);
    Pairs pairs;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Only elements with this name count, whatever their nesting. Elements without the key
        // attribute are skipped, and a missing value attribute gives an empty string. When a key
        // repeats, the later element wins.
        if (xml.name().compare(QLatin1String(element), Qt::CaseInsensitive) != 0)
            continue;
        auto attrs = xml.attributes();
        if (!attrs.hasAttribute(QLatin1String(keyAttr)))
            continue;
        pairs[attrs.value(QLatin1String(keyAttr)).toString().toStdString()] =
            attrs.value(QLatin1String(valueAttr)).toString().toStdString();
    }
    // On a parse error out is left untouched, so the caller keeps its previous table. The message
    // shows at most 80 characters because source may be the whole XML text.
    if (xml.hasError()) {
        platform::DebugPrintf("dui: %.*s is not well-formed: %s\n",
                              static_cast<int>(source.size() > 80 ? 80 : source.size()), source.data(),
                              xml.errorString().toStdString().c_str());
        return false;
    }
    out = std::move(pairs);
    return true;
}

} // namespace

CResourceManager* CResourceManager::GetInstance()
{
    // The instance is a function-local static, so it is created on first call, and that creation
    // is thread-safe.
    static CResourceManager instance;
    return &instance;
}

bool CResourceManager::LoadResource(std::string_view xml)
{
    Pairs map;
    // The map comes from <xml name=… value=…> elements. If reading fails, the old map stays in
    // place.
    if (!ReadPairs(xml, "xml", "name", "value", map))
        return false;
    std::lock_guard lock(m_lock);
    m_xmlMap = std::move(map);
    return true;
}

std::string CResourceManager::GetXmlPath(std::string_view name) const
{
    std::lock_guard lock(m_lock);
    auto it = m_xmlMap.find(name);
    // An unknown name gives an empty string.
    return it == m_xmlMap.end() ? std::string() : it->second;
}

void CResourceManager::ResetResourceMap()
{
    std::lock_guard lock(m_lock);
    m_xmlMap.clear();
}

void CResourceManager::SetLanguage(std::string_view name)
{
    std::lock_guard lock(m_lock);
    m_language = name;
}

std::string CResourceManager::GetLanguage() const
{
    std::lock_guard lock(m_lock);
    return m_language;
}

bool CResourceManager::LoadLanguage(std::string_view file)
{
    Pairs texts;
    // The table is replaced wholesale by <text id=… value=…> entries. If reading fails, the old
    // table stays in place.
    if (!ReadPairs(file, "text", "id", "value", texts))
        return false;
    std::lock_guard lock(m_lock);
    m_texts = std::move(texts);
    return true;
}

bool CResourceManager::AddLanguage(std::string_view file)
{
    Pairs texts;
    if (!ReadPairs(file, "text", "id", "value", texts))
        return false;
    std::lock_guard lock(m_lock);
    // std::map::merge moves only those keys from m_texts that texts lacks; duplicates stay behind
    // in m_texts and are then discarded.
    texts.merge(m_texts); // keys of the file win; the table's others join them
    m_texts = std::move(texts);
    return true;
}

void CResourceManager::SetTextQueryInterface(IQueryControlText* query)
{
    std::lock_guard lock(m_lock);
    // Only one query interface is held; a later call replaces the earlier one.
    m_query = query;
}

void CResourceManager::RemoveTextQueryInterface(IQueryControlText* query)
{
    std::lock_guard lock(m_lock);
    // The query is cleared only when it is the one being removed, so removing a stale interface
    // does not drop a newer one.
    if (m_query == query)
        m_query = nullptr;
}

// The lookup order is the language table, then the query interface, then the key itself. The lock
// is released before the query runs, so a query that calls back into this manager does not block
// on m_lock.
std::string CResourceManager::GetText(std::string_view key, std::string_view type) const
{
    IQueryControlText* query = nullptr;
    {
        std::lock_guard lock(m_lock);
        auto it = m_texts.find(key);
        if (it != m_texts.end())
            return it->second;
        query = m_query;
    }
    if (query && !key.empty()) {
        std::string answer = query->QueryControlText(key, type);
        // An empty answer counts as no answer.
        if (!answer.empty())
            return answer;
    }
    return std::string(key);
}

bool CResourceManager::HasText(std::string_view key) const
{
    std::lock_guard lock(m_lock);
    return m_texts.find(key) != m_texts.end();
}

void CResourceManager::ReloadText()
{
    // The relayout callback runs only when one is set.
    if (m_relayout)
        m_relayout();
    // Every name read out may have changed with the texts.
    NotifyAccessible(nullptr, AccessibleChange::Name);
}

void CResourceManager::ResetTextMap()
{
    std::lock_guard lock(m_lock);
    m_texts.clear();
}

} // namespace dui
