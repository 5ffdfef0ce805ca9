// The screen events in the running game on OpenGL under the private Xvfb,
// as a player sees them: the screen blend fading in, holding and going.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/background_fixture.h"
#include "platform/image_codec.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

constexpr uint32_t RED = 0xFFE01010;

class SCREEN_EVENTS_PIXELS : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        const std::string data = data_root();
        data_folder("Tex");
        data_folder("Meshes");
        level_dir = data_folder("Levels/Desert00");
        write_picture(data + "/Tex/red.bmp", RED);
        write_picture(data + "/Tex/white.bmp", 0xFFFFFFFF);
        // A white ground under the whole view: every frame draws every pixel.
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Ground.MSH\" --size 120 0.2 120 --texture white.bmp"));
        write_level_file("Desert00", "Level.DSC",
                         "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("LvL_Ground") +
                             kt_test::scene_text::leaf("OBJ_SIMPLE", "Ground", "Ground.MSH", 0, -0.15f, 0) +
                             kt_test::scene_text::end() + "[*END*]\n");
        write_settings("[Settings]\nStartLevel=Desert00\n");
    }
    static void write_picture(const std::string& path, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
    }
    static platform::IMAGE read(const std::string& path)
    {
        platform::IMAGE image;
        EXPECT_TRUE(platform::decode_image_file(path.c_str(), &image)) << path;
        return image;
    }
    // The mean of red, green and blue over the middle of the picture.
    struct MEAN {
        double r = 0, g = 0, b = 0;
    };
    static MEAN middle(const platform::IMAGE& image)
    {
        MEAN m;
        int n = 0;
        for (int y = image.height / 4; y < image.height * 3 / 4; y += 4) {
            for (int x = image.width / 4; x < image.width * 3 / 4; x += 4) {
                const uint32_t p = image.at(x, y);
                m.r += p >> 16 & 255;
                m.g += p >> 8 & 255;
                m.b += p & 255;
                ++n;
            }
        }
        if (n > 0) {
            m.r /= n;
            m.g /= n;
            m.b /= n;
        }
        return m;
    }

    std::string level_dir;
};

TEST_F(SCREEN_EVENTS_PIXELS, the_screen_blend_fades_in_over_a_second_holds_half_a_second_and_is_gone)
{
    // The red blend from alpha 0 at 100 % a
    // second, held 0.5 s; started twice in the first frame (one quad a frame).
    kt_test::write_file(level_dir + "/Level.txt",
                        "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n"
                        "[SCREENBLENDER] Name= b Blender= red.bmp 0 100 0 0 1 1 0.5 "
                        "Renderstates= 5 6 No No Yes No\n"
                        "[SETTINGS] Start= b b END\n");
    const std::string shot = folder + "/blend";
    play(130, {}, {{2, shot + "2.png"}, {30, shot + "30.png"}, {75, shot + "75.png"}, {128, shot + "128.png"}});
    const MEAN start = middle(read(shot + "2.png"));
    const MEAN half = middle(read(shot + "30.png"));
    const MEAN held = middle(read(shot + "75.png"));
    const MEAN after = middle(read(shot + "128.png"));
    // Over the level's empty view: red 224 over the background.
    const double red = 224.0;
    EXPECT_LT(std::abs(start.r - after.r), 4.0) << "the view before and after";
    EXPECT_NEAR(half.r, (start.r + red) / 2.0, 20.0) << "half way after half a second";
    EXPECT_NEAR(held.r, red, 6.0) << "all red while it holds";
    EXPECT_NEAR(held.g, 16.0, 6.0);
}

}  // namespace
