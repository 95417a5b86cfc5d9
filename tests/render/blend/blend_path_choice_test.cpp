// The choice of the path BlendImages runs, which benchmarks make to time whole frames on each
// path: a runnable path is taken by name and used from then on; anything else changes nothing,
// so that no name can send the blend to a path this processor cannot run.
#include "render/blend/blend.h"
#include "render/blend/blend_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Mask565 = 0x07E0F81F;

// Gives BlendImages back its own choice however a test ends.
class BlendPathChoice : public ::testing::Test {
protected:
    void TearDown() override { SelectBlendPath(BestBlendPath().Name); }
};

TEST_F(BlendPathChoice, BlendImagesStartsOnTheBestPath)
{
    EXPECT_EQ(&ActiveBlendPath(), &BestBlendPath());
}

TEST_F(BlendPathChoice, BlendImagesRunsEachRunnablePathOnceChosen)
{
    std::vector<std::uint16_t> picture1(BlendWidth * BlendHeight);
    std::vector<std::uint16_t> picture2(BlendWidth * BlendHeight);
    for (std::size_t i = 0; i < picture1.size(); ++i) {
        picture1[i] = static_cast<std::uint16_t>(i * 40503u);
        picture2[i] = static_cast<std::uint16_t>(i * 7919u + 1);
    }
    for (const BlendPath& path : BlendPaths()) {
        if (!path.Runnable)
            continue;
        SCOPED_TRACE(path.Name);
        ASSERT_TRUE(SelectBlendPath(path.Name));
        EXPECT_EQ(&ActiveBlendPath(), &path);
        std::vector<std::uint16_t> blended = picture1;
        BlendImages(blended.data(), BlendWidth * 2, picture2.data(), BlendWidth * 2, 13, Mask565);
        for (std::size_t i = 0; i < blended.size(); ++i) {
            ASSERT_EQ(blended[i], BlendPixel(picture1[i], picture2[i], 13, Mask565)) << "pixel " << i;
        }
    }
}

TEST_F(BlendPathChoice, RefusesANameNoRunnablePathHasAndKeepsTheCurrentPath)
{
    ASSERT_TRUE(SelectBlendPath("plain"));
    std::vector<std::string> refused = {"", "AVX-1024", "Plain", "plain "};
    for (const BlendPath& path : BlendPaths()) {
        if (!path.Runnable)
            refused.push_back(path.Name);
    }
    for (const std::string& name : refused) {
        SCOPED_TRACE("\"" + name + "\"");
        EXPECT_FALSE(SelectBlendPath(name));
        EXPECT_STREQ(ActiveBlendPath().Name, "plain");
    }
}

} // namespace
