// The mini sprite's block and copy on the recording fake device; its corner
// colours on screen are checked by the pixel tests.
#include "effects/mini_sprite.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_fx_fixture.h"
#include "support/maths_expect.h"

using OTHER_FX::MINISPRITE::DESC;

namespace {

// The four colours follow the order of the corners: top left, top right, bottom right, bottom
// left. All differ, so a swapped corner or channel shows up.
const char* const SPRITE_BLOCK =
    "\n\tOffset=\t1 2 3\n\tXYDir=\t2 0 0\t0 1 0\n\tTexture=\tpanel.bmp\n\tStartUV=\t0.25 0.5\n\tDeltaUV=\t0.5 0.25"
    "\n\t4ColorsRGBA=\t255 0 0 255\t0 255 0 128\t0 0 255 64\t10 20 30 40\n";

class MINISPRITE_TEST : public kt_test::SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        SCREEN_FX_TEST::SetUp();
        write_texture("panel.bmp", 0xFFFFFFFF);
    }
    void load(DESC* d, const std::string& block)
    {
        read_text(block, [&](FILE_DESC* f) { d->load(f, &paths); });
    }
    bool draws_something(const DESC* d)
    {
        // Compares the draw count before and after one frame, so draws from earlier frames do not
        // matter.
        const size_t before = draws();
        frame(0.02, [&] { DESC::render(d); });
        return draws() > before;
    }
};

}  // namespace

TEST_F(MINISPRITE_TEST, TheBlockRoundTripsAndACopyDrawsTheSame)
{
    DESC sprite;
    load(&sprite, SPRITE_BLOCK);
    // The block stores red, green, blue, alpha, while the macro takes alpha first: "0 255 0 128"
    // becomes ARGB(128, 0, 255, 0).
    EXPECT_EQ(sprite.colors[DESC::TOP_RIGHT], D3DCOLOR_ARGB(128, 0, 255, 0));
    EXPECT_EQ(sprite.colors[DESC::BOTTOM_LEFT], D3DCOLOR_ARGB(40, 10, 20, 30));
    const std::string saved = written([&](FILE_DESC* f) { sprite.save(f); });
    DESC again;
    load(&again, saved);
    // Compares two saves rather than the save with SPRITE_BLOCK, whose numbers may be formatted
    // differently.
    EXPECT_EQ(written([&](FILE_DESC* f) { again.save(f); }), saved);
    EXPECT_TRUE(kt_test::vec3_near(again.offset, D3DXVECTOR3(1, 2, 3)));
    EXPECT_FLOAT_EQ(again.delta_v, 0.25f);

    DESC copy;
    sprite.copy_to(&copy);
    EXPECT_EQ(written([&](FILE_DESC* f) { copy.save(f); }), saved);
    EXPECT_TRUE(draws_something(&copy));
}

TEST_F(MINISPRITE_TEST, WithoutATextureNothingIsDrawnAndTheSaveSaysNone)
{
    for (const char* texture : {"None", "missing.bmp"}) {
        std::string block = SPRITE_BLOCK;
        // The 9 is the length of "panel.bmp", so only the file name is replaced.
        block.replace(block.find("panel.bmp"), 9, texture);
        DESC sprite;
        load(&sprite, block);
        EXPECT_FALSE(draws_something(&sprite)) << texture;
    }
    // A description that was never loaded must still be fit to render and save.
    DESC never_loaded;
    EXPECT_FALSE(draws_something(&never_loaded));
    const std::string saved = written([&](FILE_DESC* f) { never_loaded.save(f); });
    EXPECT_NE(saved.find("\n\tTexture=\tNone\n"), std::string::npos) << saved;
}

TEST_F(MINISPRITE_TEST, ABlockCutShortKeepsTheColoursItDidNotReach)
{
    DESC sprite;
    load(&sprite, "\n\tOffset=\t1 2 3\n\tXYDir=\t2 0 0\t0 1 0\n\tTexture=\tpanel.bmp\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1"
                  "\n\t4ColorsRGBA=\t255 0 0 255\t0 255");
    EXPECT_EQ(sprite.colors[DESC::TOP_LEFT], D3DCOLOR_ARGB(255, 255, 0, 0));
    // The text ends after "0 255", so only red and green are replaced; blue and alpha keep the 255
    // of the default white, which the untouched bottom right corner shows whole.
    EXPECT_EQ(sprite.colors[DESC::TOP_RIGHT], D3DCOLOR_ARGB(255, 0, 255, 255)) << "blue and alpha unread";
    EXPECT_EQ(sprite.colors[DESC::BOTTOM_RIGHT], 0xFFFFFFFFu);
    EXPECT_TRUE(draws_something(&sprite));
}
