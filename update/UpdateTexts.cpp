/*
 * Holds the built-in English for the update window's text ids and chooses between it and the
 * language table. ShowUpdateText leaves an id the table knows on the control as a resource key;
 * any other id gets its resolved text written directly.
 */
#include "update/UpdateTexts.h"

#include "dui/Control.h"
#include "dui/ResourceManager.h"

namespace {

struct BuiltInText
{
    std::string_view id;
    std::string_view text;
};

constexpr BuiltInText kTexts[] = {
    // Rows.
    {"LessUpdateText", "Checking"},
    {"NeedUpdateText", "Update available"},
    {"DownloadWaitText", "Waiting to download"},
    {"DownloadIngText", "Downloading"},
    {"DownloadOkText", "Downloaded"},
    {"UpdateIngText", "Updating"},
    {"UpdateOkText", "Up to date"},
    {"UpdateFailText", "Update failed"},
    {"UpdateNoAnswerText", "Could not check"},
    // The window.
    {"GetUpdateInfoText", "Checking for updates…"},
    {"HaveUpdateInfoText", "Updates are available"},
    {"NoUpdateInfoText", "The update service could not be reached"},
    {"NoUpdateServiceText", "No update service is configured"},
    {"ISUpdateINGText", "Updating - keep your devices connected"},
    {"UpdateIsLastText", "Everything is up to date. Last checked: "},
};

} // namespace

std::string BuiltInUpdateText(std::string_view id)
{
    // Linear search over the table; the first entry with an equal id wins.
    for (const BuiltInText& t : kTexts) {
        if (t.id == id) {
            return std::string(t.text);
        }
    }
    return {};
}

std::string ResolveUpdateText(std::string_view id)
{
    if (dui::CResourceManager::GetInstance()->HasText(id)) {
        return dui::CResourceManager::GetInstance()->GetText(id);
    }
    const std::string builtIn = BuiltInUpdateText(id);
    // An id unknown everywhere shows as itself rather than as an empty text.
    return builtIn.empty() ? std::string(id) : builtIn;
}

void ShowUpdateText(dui::CControlUI* control, std::string_view id)
{
    if (!control) {
        return;
    }
    const bool known = dui::CResourceManager::GetInstance()->HasText(id);
    // The resource-text flag is set on every call, so a control that showed a key earlier is
    // switched back to plain text when the id is not in the table.
    control->SetResourceText(known);
    control->SetText(known ? std::string(id) : ResolveUpdateText(id));
}
