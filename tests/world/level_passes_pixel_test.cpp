// The level's flat-shadow and water passes on OpenGL under the private Xvfb, as
// a player sees them: a camera straight above the ground, bonuses and enemies
// in play in their managers' lists, a
// landscape tile's water, the light of the level's own scene, and each frame
// drawn on a white screen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "graphics/scene_fixture.h"
#include "platform/image_codec.h"
#include "world/actor.h"
#include "world/game_run_fixture.h"
#include "world/landscape_area.h"

namespace {

using kt_test::GAME_RUN;

// The flat shadows of a bonus or wave enemy by the pass that draws them, kept
// outside it: the managers own what is in play and delete it when the level
// ends.
struct SHADOW_DRAWS {
    int low = 0;
    int high = 0;
};
void count_shadow(SHADOW_DRAWS* draws)
{
    DWORD func = 0;
    D3D_RENDERER::get_instance()->get_render_state(platform::RS_STENCILFUNC, &func);
    ++(func == platform::CMP_EQUAL ? draws->low : draws->high);
}
// A bonus that stays in play where it was spawned.
class PIXEL_BONUS : public BONUS_MNGR::BONUS {
public:
    BOOL load_settings() override { return TRUE; }
    void update(const D3DXMATRIX*) override {}
    void render_flat_shadows(const D3DXPLANE* plane, BOOL enabled) override
    {
        if (draws) count_shadow(draws);
        ACTOR::render_flat_shadows(plane, enabled);
    }
    SHADOW_DRAWS* draws = nullptr;
};
// The enemy stays where it was spawned and does not draw itself, so the
// pictures show its shadow alone.
class PIXEL_ENEMY : public ENEMY_MNGR::ENEMY {
public:
    void update(const D3DXMATRIX*) override {}
    void render_flat_shadows(const D3DXPLANE* plane, BOOL enabled) override
    {
        count_shadow(draws);
        ACTOR::render_flat_shadows(plane, enabled);
    }
    SHADOW_DRAWS* draws = nullptr;
};

// The camera 60 above the ground at z 11, looking straight down: screen right
// is +x, screen up +z; 45 degrees of view on a 4:3 screen of 1024 x 768.
constexpr float HALF_WIDTH_AT_GROUND = 33.137f;  // 60 tan(22.5) 4/3
int pixel_x(float x, float height = 0.0f)
{
    return static_cast<int>(std::lround(512.0f + x / (HALF_WIDTH_AT_GROUND * (60.0f - height) / 60.0f) * 512.0f));
}
constexpr int ROW = 384;  // z 11

class LEVEL_PASSES_PIXELS : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        root = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        write_picture("white.bmp", 0xFFFFFFFF);
        write_picture("red.bmp", 0xFFFF0000);
        write_picture("glass.tga", 0x80FFFFFF);
        write_slab("Slab.MSH", "white.bmp", 8, 2, 8);
        write_slab("RedSlab.MSH", "red.bmp", 8, 2, 8);
        write_slab("Water.MSH", "glass.tga", 60, 0.2f, 60);
        write_level_file("Passes", "Level.DSC",
                         "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("lvl_Sun") +
                             "[ACTIONS]\nActionCount= 1\nAction= AC_SHADOW_CASTER\nID= sun\nData= 0 100 11 1000 Yes\n" +
                             kt_test::scene_text::end() + "[*END*]\n");
    }
    void write_picture(const char* name, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        image.has_alpha = (argb >> 24) != 0xFF;
        const std::string path = root + "/Tex/" + name;
        if (image.has_alpha) {
            platform::write_tga_image(path.c_str(), image);
        } else {
            platform::write_bmp_image(path.c_str(), image);
        }
    }
    void write_slab(const char* name, const char* texture, float sx, float sy, float sz)
    {
        MESH_BUILDER builder;
        builder.add_box(sx, sy, sz);
        MESH_FILE_HEAD head;
        head.set_texture(texture);
        MESH_FILE_DATA data;
        ASSERT_TRUE(builder.to_mesh(&data, &head));
        ASSERT_TRUE(data.save((root + "/Meshes/" + name).c_str()));
    }
    // A collection of one simple part (unlit, blended when asked), loaded as
    // its owner would.
    template <class T>
    std::unique_ptr<T> load(const char* mesh, float x, float y, float z, bool blended = false)
    {
        const std::string path = folder + "/object.DSC";
        const char* states = blended ? "5 6 Yes Yes Yes No" : "5 6 Yes Yes No No";
        kt_test::write_file(path, kt_test::scene_text::collection_head("Object", x, y, z) +
                                      kt_test::scene_text::leaf("OBJ_SIMPLE", "Part", mesh, 0, 0, 0, "NO_IP", states) +
                                      kt_test::scene_text::end());
        FILE_DESC f;
        EXPECT_TRUE(f.open_read(path.c_str()));
        char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[ID_STRING::LENGTH];
        f.read_section(keyword);
        f.read_word(label);
        f.read_word(id, sizeof id);
        auto obj = std::make_unique<T>();
        obj->load(&f, id, level->get_path_interface());
        obj->update_matrix(nullptr);
        return obj;
    }
    // Runs the level "Passes" with this "Level.txt" and these [Grafics] lines of
    // "Game.ini" (a depth buffer with stencil unless they say otherwise); `add`
    // puts the actors in at frame 1. The picture of frame 3, drawn on white.
    platform::IMAGE run(const std::string& level_txt, const std::string& ini, std::function<void()> add)
    {
        const bool depth_given = ini.find("ZBufferFormat") != std::string::npos;
        write_settings(ini + (depth_given ? "" : "ZBufferFormat=75\n") + "[Settings]\nStartLevel=Passes\n");
        write_level_file("Passes", "Level.txt",
                         level_txt + "[CAMERA] Offset= 0 60 10 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        const std::string shot = folder + "/passes.png";
        play(3,
             [&](int frame) {
                 if (frame == 1) add();
                 if (frame == 2) D3D_RENDERER::get_instance()->clear_target(0xFFFFFFFF);
             },
             {{3, shot}});
        platform::IMAGE image;
        EXPECT_TRUE(platform::decode_image_file(shot.c_str(), &image));
        return image;
    }
    // A flat ground mesh of 20 x 20 in the colour of the picture given.
    void write_ground(const char* name, const char* texture, float size)
    {
        MESH_BUILDER builder;
        builder.add_grid(size, size, 4, 4);
        MESH_FILE_HEAD head;
        head.set_texture(texture);
        MESH_FILE_DATA data;
        ASSERT_TRUE(builder.to_mesh(&data, &head));
        ASSERT_TRUE(data.save((root + "/Meshes/" + name).c_str()));
    }
    // The level's one tile: a white ground under the view and a blended
    // "Water" sheet at z 11, which only the level's water job draws.
    void write_water_tile()
    {
        namespace text = kt_test::scene_text;
        write_slab("Ground.MSH", "white.bmp", 60, 0.2f, 60);
        data_folder("Levels/Passes/Tiles");
        write_level_file("Passes", "Landscape.txt", "WaterTile\n");
        write_level_file("Passes", "Tiles/WaterTile",
                         "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", "Ground.MSH", 0, -5, 11) +
                             text::marker("MARK_South") + text::marker("MARK_North", 0, 0, 60) +
                             text::collection_head("Water") +
                             text::leaf("OBJ_SIMPLE", "Sheet", "Water.MSH", 0, 0, 11, "NO_IP", "5 6 Yes Yes Yes No") +
                             text::end() + text::end() + "[*END*]\n");
    }
    static int grey(const platform::IMAGE& image, int x, int y = ROW)
    {
        const uint32_t p = image.at(x, y);
        return (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    }

    // A bonus of that mesh spawned into the bonus manager's active list at (x, y, z).
    void spawn_bonus(const char* mesh, float x, float y, float z, SHADOW_DRAWS* draws)
    {
        std::unique_ptr<PIXEL_BONUS> bonus = load<PIXEL_BONUS>(mesh, 0, 0, 0);
        bonus->draws = draws;
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        BONUS_MNGR::get_instance()->spawn(bonus.release(), &m);
    }
    // A slab enemy spawned into the enemy manager's active list at (x, y, z).
    void spawn_enemy(float x, float y, float z, SHADOW_DRAWS* draws)
    {
        std::unique_ptr<PIXEL_ENEMY> enemy = load<PIXEL_ENEMY>("Slab.MSH", 0, 0, 0);
        enemy->draws = draws;
        const D3DXVECTOR3 pos(x, y, z);
        ENEMY_MNGR::get_instance()->spawn_at(enemy.release(), &pos);
    }

    std::string root;
};

const char* const SHADOWS = "[SHADOWS] On= Yes Height= 0 Colour= 0 0 0 128\n[WATER] On= No Height= 0\n";

TEST_F(LEVEL_PASSES_PIXELS, two_overlapping_low_shadows_darken_their_overlap_only_once)
{
    const struct {
        const char* ini;
        int overlap;       // grey of the overlap
        int stencil_logs;  // "no stencil" lines
    } cases[] = {
        {"ZBufferFormat=75\n", 127, 0},
        // Without stencil the passes still draw, and the overlap darkens twice.
        {"ZBufferFormat=80\n", 63, 1},
    };
    for (const auto& c : cases) {
        SHADOW_DRAWS a, b;
        const platform::IMAGE image = run(SHADOWS, c.ini, [&] {
            spawn_bonus("Slab.MSH", -3, 5, 11, &a);
            spawn_enemy(3, 5, 11, &b);
        });
        ASSERT_EQ(image.width, 1024);
        EXPECT_NEAR(grey(image, pixel_x(-5)), 127, 12) << c.ini;
        EXPECT_NEAR(grey(image, pixel_x(0)), c.overlap, 12) << c.ini;
        EXPECT_NEAR(grey(image, pixel_x(5)), 127, 12) << c.ini;
        EXPECT_GT(grey(image, pixel_x(-15)), 245) << c.ini;
        EXPECT_GT(a.low, 0);
        EXPECT_EQ(a.high, 0);
        EXPECT_GT(b.low, 0);
        EXPECT_EQ(b.high, 0);
        EXPECT_EQ(log_lines_with("the depth buffer has no stencil"), c.stencil_logs) << c.ini;
    }
}

TEST_F(LEVEL_PASSES_PIXELS, a_high_actor_casts_through_the_high_pass_only_and_shadows_off_in_the_settings_draw_none)
{
    const struct {
        const char* ini;
        float y;
        bool shadow;
        bool low, high;
    } cases[] = {
        {"", 20.0f, true, false, true},
        {"Shadows=No\n", 5.0f, false, false, false},
    };
    for (const auto& c : cases) {
        SHADOW_DRAWS a;
        const platform::IMAGE image = run(SHADOWS, c.ini, [&] { spawn_enemy(-3, c.y, 11, &a); });
        const int under = grey(image, pixel_x(-3));
        if (c.shadow) {
            EXPECT_NEAR(under, 127, 12) << c.ini;
        } else {
            EXPECT_GT(under, 245) << c.ini;
        }
        EXPECT_GT(grey(image, pixel_x(15)), 245);
        EXPECT_EQ(a.low > 0, c.low) << c.ini;
        EXPECT_EQ(a.high > 0, c.high) << c.ini;
    }
}

TEST_F(LEVEL_PASSES_PIXELS, the_water_shows_the_mirrored_actors_unless_reflections_are_off)
{
    const struct {
        const char* ini;
        bool mirrored;
    } cases[] = {{"", true}, {"Reflexions=No\n", false}};
    for (const auto& c : cases) {
        write_water_tile();
        const platform::IMAGE image =
            run("[SHADOWS] On= No Height= 0 Colour= 0 0 0 0\n[WATER] On= Yes Height= 0\n", c.ini, [&] {
                spawn_bonus("RedSlab.MSH", -10, 5, 11, nullptr);
                ASSERT_EQ(LANDSCAPE::get_instance()->get_active_areas()->get_count(), 1);
                EXPECT_NE(LANDSCAPE::get_instance()->get_active_areas()->get_unchecked(0)->get_water(), nullptr);
            });
        const int mirror = grey(image, pixel_x(-10, -5)), open_water = grey(image, pixel_x(10, -5));
        if (c.mirrored) {
            EXPECT_GT(std::abs(mirror - open_water), 30) << "the mirror image shows through the water";
            EXPECT_GT(image.at(pixel_x(-10, -5), ROW) >> 16 & 255, 200u) << "red, seen through the water";
        } else {
            EXPECT_NEAR(mirror, open_water, 4) << "only the water";
        }
    }
}

TEST_F(LEVEL_PASSES_PIXELS, two_tiles_meet_without_a_gap_and_overlapping_shadow_decals_darken_once)
{
    namespace text = kt_test::scene_text;
    write_picture("blue.bmp", 0xFF0000FF);
    write_picture("shadow.tga", 0x80000000);
    write_ground("RedGround.MSH", "red.bmp", 20);
    write_ground("BlueGround.MSH", "blue.bmp", 20);
    write_ground("Decal.MSH", "shadow.tga", 8);
    data_folder("Levels/Passes/Tiles");
    write_level_file("Passes", "Landscape.txt", "Red Blue\n");
    const std::string markers = text::marker("MARK_South", 0, 0, -10) + text::marker("MARK_North", 0, 0, 10);
    // The red tile spans z 0 to 20 (its south marker lies 10 behind its middle),
    // the blue one z 20 to 40; two decals overlap at x -1 to 1, z 7 to 15.
    write_level_file("Passes", "Tiles/Red",
                     "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", "RedGround.MSH") +
                         markers + text::simple("tree_SHAD_1", "Decal.MSH", -3, 0.1f, 1) +
                         text::simple("tree_SHAD_2", "Decal.MSH", 3, 0.1f, 1) + text::end() + "[*END*]\n");
    write_level_file("Passes", "Tiles/Blue",
                     "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", "BlueGround.MSH") +
                         markers + text::end() + "[*END*]\n");
    const platform::IMAGE image = run("[SHADOWS] On= No Height= 0 Colour= 0 0 0 0\n[WATER] On= No Height= 0\n", "",
                                      [] { ASSERT_EQ(LANDSCAPE::get_instance()->get_areas()->get_count(), 2); });
    auto red = [&](int x, int y) { return static_cast<int>(image.at(x, y) >> 16 & 255); };
    auto blue = [&](int x, int y) { return static_cast<int>(image.at(x, y) & 255); };
    // z 20 lies 9 above the view's middle row (z 11): 384 - 9 / 24.853 * 384 = row 245.
    const int x = pixel_x(8);
    EXPECT_GT(blue(x, 240), 240);
    EXPECT_LT(red(x, 240), 15);
    EXPECT_GT(red(x, 250), 240);
    EXPECT_LT(blue(x, 250), 15);
    for (int y = 238; y <= 252; ++y) {
        EXPECT_GT(std::max(red(x, y), blue(x, y)), 240) << "row " << y << ": ground on both sides of the seam";
        EXPECT_LT(image.at(x, y) >> 8 & 255, 15u) << "row " << y << ": no white of the cleared screen";
    }
    // One decal halves the red; where both lie it is halved once, not twice.
    EXPECT_NEAR(red(pixel_x(-5), ROW), 127, 16);
    EXPECT_NEAR(red(pixel_x(0), ROW), 127, 16);
    EXPECT_NEAR(red(pixel_x(5), ROW), 127, 16);
    EXPECT_GT(red(pixel_x(-9), ROW), 240);
}

}  // namespace
