#include "dui/WindowImplBase.h"

namespace dui {

CControlUI* WindowImplBase::CreateControl(std::string_view)
{
    return nullptr;
}

CControlUI* WindowImplBase::CreateRoot()
{
    return BuildWindowLayout(GetWindowClassName(), GetSkinFile(), GetSkinFolder(), this, &m_pm);
}

} // namespace dui
