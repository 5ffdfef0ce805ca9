// The level on OpenGL under the private Xvfb, as a player sees it.
#include <gtest/gtest.h>

#include <string>

#include "platform/image_codec.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

// Opaque yellow pixels (red and green high, blue low) inside the rectangle.
int yellow_pixels(const platform::IMAGE& image, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
            const uint32_t p = image.at(x, y);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            n += r > 160 && g > 160 && b < 80;
        }
    }
    return n;
}

TEST_F(GAME_RUN, the_main_menu_shows_the_version_in_yellow_at_the_bottom_left_and_other_levels_do_not)
{
    const struct {
        const char* level;
        bool shows;
    } cases[] = {{"MainMenu", true}, {"Rural00", false}};
    for (const auto& c : cases) {
        write_settings(std::string("[Settings]\nStartLevel=") + c.level + "\n");
        const std::string shot = folder + "/" + c.level + ".png";
        play(3, {}, {{3, shot}});
        platform::IMAGE image;
        ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &image)) << c.level;
        const int h = image.height;
        // "V1.0" starts at x 5 with its top at y = height - 20.
        const int near_text = yellow_pixels(image, 3, h - 22, 60, h);
        const int elsewhere = yellow_pixels(image, 0, 0, image.width, h - 30) + yellow_pixels(image, 80, h - 30, image.width, h);
        EXPECT_EQ(near_text > 20, c.shows) << c.level << ": " << near_text;
        EXPECT_EQ(elsewhere, 0) << c.level;
    }
}

}  // namespace
