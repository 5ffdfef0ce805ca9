// The screen events in the running game on OpenGL under the private Xvfb,
// as a player sees them: the screen blend fading in, holding and going, the
// loading screen's panel flipping its texture, the view after a shake back
// where it was, and the camera flying a tile's path and round again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/background_fixture.h"
#include "platform/image_codec.h"
#include "world/game_run_fixture.h"
#include "world/landscape_fixture.h"

namespace {

using kt_test::GAME_RUN;

constexpr uint32_t RED = 0xFFE01010;
constexpr uint32_t BLUE = 0xFF1020E0;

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
        write_picture(data + "/Tex/blue.bmp", BLUE);
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Mark.MSH\" --size 4 2 4 --texture red.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Panel.MSH\" --size 4 4 0.2 --texture white.bmp"));
        // A white ground under the whole view: every frame draws every pixel.
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Ground.MSH\" --size 120 0.2 120 --texture white.bmp"));
        write_level_file("Desert00", "Level.DSC",
                         "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("LvL_Ground") +
                             kt_test::scene_text::leaf("OBJ_SIMPLE", "Ground", "Ground.MSH", 0, -0.15f, 0) +
                             kt_test::scene_text::leaf("OBJ_SIMPLE", "Mark", "Mark.MSH", 8, 1, 5) +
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
    // The mean of red, green and blue over the middle of the picture, a box
    // of that share of its width and height.
    struct MEAN {
        double r = 0, g = 0, b = 0;
    };
    static MEAN middle(const platform::IMAGE& image, double share = 0.5)
    {
        MEAN m;
        int n = 0;
        const int x0 = static_cast<int>(image.width * (1.0 - share) / 2), y0 = static_cast<int>(image.height * (1.0 - share) / 2);
        for (int y = y0; y < image.height - y0; y += 4) {
            for (int x = x0; x < image.width - x0; x += 4) {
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

    // How many of the sampled pixels differ by more than 8 in a channel.
    static int differing(const platform::IMAGE& a, const platform::IMAGE& b)
    {
        int n = 0;
        for (int y = 0; y < a.height && y < b.height; y += 4) {
            for (int x = 0; x < a.width && x < b.width; x += 4) {
                const uint32_t p = a.at(x, y), q = b.at(x, y);
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = static_cast<int>(p >> shift & 255) - static_cast<int>(q >> shift & 255);
                    if (d > 8 || d < -8) {
                        ++n;
                        break;
                    }
                }
            }
        }
        return n;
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

TEST_F(SCREEN_EVENTS_PIXELS, the_loading_panel_flips_red_and_blue_every_half_second_with_loop_and_holds_blue_without)
{
    // The loading screen's camera sits at the origin looking along +z: the
    // panel 10 ahead fills the middle of the view. Three seconds of it.
    write_level_file("Desert00", "LevelLoader.Dsc",
                     "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Loading") +
                         kt_test::scene_text::simple("Panel", "Panel.MSH", 0, 0, 10) + kt_test::scene_text::end() +
                         "[*END*]\n");
    loading_frames_count = true;
    const struct {
        const char* mode;
        // The panel in the frames 15, 45, 75, 105 and 135 (0.25 s into each half second).
        const char* colours;
    } cases[] = {{"Loop", "wrbrb"}, {"Once", "wrbbb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        write_level_file("Desert00", "LevelLoader.txt",
                         std::string("[FLIP_TEXTURE] Name= f Object= Panel Mode= ") + c.mode +
                             " Steps= 0.5 red.bmp 0.5 blue.bmp END\n"
                             "[Settings]\nStart= f END\nExpectFiles= 0\nMinTime= 3\nThreaded= No\nExport= none\n"
                             "Redraw= 1\n");
        const std::string shot = folder + "/flip" + c.mode;
        std::vector<std::pair<int, std::string>> shots;
        for (int frame : {15, 45, 75, 105, 135}) shots.emplace_back(frame, shot + std::to_string(frame) + ".png");
        play(140, {}, shots);
        std::string seen;
        for (const auto& s : shots) {
            const MEAN m = middle(read(s.second), 0.25);
            seen += m.r > 180 && m.g > 180 && m.b > 180 ? 'w' : m.r > 150 && m.b < 80 ? 'r' : m.b > 150 && m.r < 80 ? 'b' : '?';
        }
        EXPECT_EQ(seen, c.colours);
    }
}

TEST_F(SCREEN_EVENTS_PIXELS, after_a_shake_the_view_is_the_one_without_it)
{
    // Straight down on the ground with its red mark; a strong shake of half a
    // second from the start, against the same level without it.
    const std::string camera = "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n";
    const std::string shot = folder + "/rumble";
    write_level_file("Desert00", "Level.txt", camera);
    play(60, {}, {{60, shot + "_still.png"}});
    write_level_file("Desert00", "Level.txt",
                     camera + "[RUMBLE] Name= r Duration= 0.5 Strength= 100 Interval= 100\n[SETTINGS] Start= r END\n");
    play(60, {}, {{15, shot + "15.png"}, {60, shot + "60.png"}});
    const platform::IMAGE still = read(shot + "_still.png");
    EXPECT_GT(differing(read(shot + "15.png"), still), 500) << "turned while it shakes";
    EXPECT_EQ(differing(read(shot + "60.png"), still), 0) << "and back where it was";
}

// The middle (x, y) of the red pixels of a picture; (-1, -1) without any.
std::pair<double, double> red_centre(const platform::IMAGE& image)
{
    double x = 0, y = 0;
    int n = 0;
    for (int row = 0; row < image.height; row += 2) {
        for (int col = 0; col < image.width; col += 2) {
            const uint32_t p = image.at(col, row);
            if ((p >> 16 & 255) > 150 && (p >> 8 & 255) < 90 && (p & 255) < 90) {
                x += col;
                y += row;
                ++n;
            }
        }
    }
    return n > 0 ? std::make_pair(x / n, y / n) : std::make_pair(-1.0, -1.0);
}

TEST_F(SCREEN_EVENTS_PIXELS, the_camera_flies_the_tiles_path_looking_down_and_loops)
{
    // One tile: its ground, the red mark at its middle and the path "SPLINE_Cam"
    // 30 above it from z -10 to z 20 at 10 a second, looking straight down.
    const std::string data = data_root();
    data_folder("Levels/Desert00/Tiles");
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Slab.MSH\" --size 20 0.2 20 --texture white.bmp"));
    const std::string path = "SPLINE_IP Nose= No PivotCount= 1 Pivot= 1 0 0 0 0 1 0 -1 0 0 10 Lin Type= 1 CPCount= 4 "
                             "Controlpoints= 0 30 -10 0 30 0 0 30 10 0 30 20 PreCalcDistances= 20";
    write_level_file("Desert00", "Tiles/Field",
                     kt_test::tile_text::tile(kt_test::tile_text::plain_body() +
                                              kt_test::scene_text::simple("Mark", "Mark.MSH", 0, 1, 0) +
                                              kt_test::scene_text::leaf("OBJ_SIMPLE", "SPLINE_Cam", "Mark.MSH", 0, -50,
                                                                        0, path.c_str())));
    write_level_file("Desert00", "Level.DSC", "[*OBJECTS*]\n[*END*]\n");
    write_level_file("Desert00", "Landscape.txt", "Field\n");
    write_level_file("Desert00", "Level.txt",
                     "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n"
                     "[SET_CAM_ON_SPLINE] Name= c Path= SPLINE_Cam\n[SETTINGS] Start= c END\n");
    const std::string shot = folder + "/path";
    std::vector<std::pair<int, std::string>> shots;
    for (int frame = 10; frame <= 200; frame += 10) shots.emplace_back(frame, shot + std::to_string(frame) + ".png");
    play(200, {}, shots);
    std::vector<std::pair<double, double>> at;
    for (const auto& s : shots) at.push_back(red_centre(read(s.second)));
    // The mark's top, 28 below the camera, shows about 33 pixels a unit: at 10
    // units a second it runs 55 pixels down the screen every 10 frames, in the
    // middle column, and is back at the start of the path about each second
    // (the curve runs from z 0 to z 10).
    std::vector<int> loops;
    for (size_t i = 0; i < at.size(); ++i) {
        SCOPED_TRACE(shots[i].first);
        ASSERT_GE(at[i].first, 0.0) << "the mark in view";
        EXPECT_NEAR(at[i].first, 511.0, 3.0);
        if (i == 0) continue;
        const double step = at[i].second - at[i - 1].second;
        if (step < -150.0) {
            loops.push_back(shots[i].first);
        } else if (loops.empty() || loops.back() != shots[i - 1].first) {
            // (The step just after a loop spans the path's end and its start.)
            EXPECT_NEAR(step, 55.0, 6.0);
        }
    }
    ASSERT_EQ(loops.size(), 3u) << "a loop about a second";
    EXPECT_EQ(loops[0], 70);
    EXPECT_EQ(loops[2], 190);
}

}  // namespace
