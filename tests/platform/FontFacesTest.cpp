// Font faces against the fonts scripts/setup.sh installs: a named face that is installed is used as it
// is, the interface's faces the machine lacks get their Noto stand-ins.

#include "platform/FontFaces.h"

#include <gtest/gtest.h>

namespace {

TEST(FontFacesTest, InstalledFacesStandAndMissingOnesGetTheirNotoStandIn)
{
    ASSERT_TRUE(platform::IsFontFaceInstalled("Noto Sans")) << "fonts-noto-core is not installed";
    EXPECT_FALSE(platform::IsFontFaceInstalled("No Such Face Anywhere"));
    EXPECT_FALSE(platform::IsFontFaceInstalled(""));
    struct Case
    {
        const char* face;
        const char* drawnWith;
    };
    for (const Case& c :
         {Case{"汉仪菱心体简", "Noto Sans CJK SC"}, Case{"Noto Sans CJK TC Regular", "Noto Sans CJK TC"},
          Case{"Noto Sans Thai", "Noto Sans Thai"}, Case{"Verdana Unicode MS", "Noto Sans"},
          Case{"No Such Face Anywhere", "Noto Sans"}, Case{"DejaVu Sans Mono", "DejaVu Sans Mono"}}) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(platform::ResolveFontFace(c.face), c.drawnWith);
    }
}

} // namespace
