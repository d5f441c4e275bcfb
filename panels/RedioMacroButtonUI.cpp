/*
 * Adds a "redioimage" attribute to a standard button. Its value is kept for GetRedioImage, and
 * every other attribute goes to the button.
 */
#include "panels/RedioMacroButtonUI.h"

std::string CRedioMacroButtonUI::GetClass() const
{
    return std::string(kClassName);
}

void* CRedioMacroButtonUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CButtonUI::GetInterface(name);
}

void CRedioMacroButtonUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "redioimage")
        m_sRedioImage = value;
    else
        CButtonUI::SetAttribute(name, value);
}
