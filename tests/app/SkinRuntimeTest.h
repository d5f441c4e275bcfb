#pragma once
// A test that builds windows and pages from the program's own skin: a scratch runtime folder, the
// application, the program's control classes, and the skin folder as the resource path (the previous
// path comes back at the end).

#include "app/ControlRegistry.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "dui/testing/UiTestHarness.h"

#include "tests/platform/ScratchFolder.h"

#include <string>

namespace orvant_test {

class SkinRuntimeTest : public ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        dui::testing::EnsureApplication();
        RegisterControlClasses();
        savedPath_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
        // Every test starts from the same (empty) text table, whatever an earlier test loaded: texts show
        // their keys or English fallbacks unless the test loads a language.
        dui::CResourceManager::GetInstance()->ResetTextMap();
    }
    void TearDown() override
    {
        dui::CResourceManager::GetInstance()->ResetTextMap();
        dui::CPaintManagerUI::SetResourcePath(savedPath_);
    }

    std::string savedPath_;
};

} // namespace orvant_test
