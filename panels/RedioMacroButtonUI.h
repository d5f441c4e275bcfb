#pragma once
// CRedioMacroButtonUI: a button that keeps a "redioimage" for the layouts that carry it; it draws and
// behaves as the standard button.

#include "dui/Button.h"

class CRedioMacroButtonUI : public dui::CButtonUI
{
public:
    static constexpr std::string_view kClassName = "RedioMacroButton";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetAttribute(std::string_view name, std::string_view value) override;

    const std::string& GetRedioImage() const { return m_sRedioImage; }

private:
    std::string m_sRedioImage;
};
