// The enemies' hit-point bars on OpenGL under the private Xvfb, as a player
// sees them: a camera straight above the ground, three enemies at full, half
// and no hit points, and bar textures of solid distinct colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/enemy_manager.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "graphics/scene_fixture.h"
#include "platform/image_codec.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

// The camera 60 above the ground at z 11, looking straight down: screen right
// is +x, screen up +z; 45 degrees of view on a 4:3 screen of 1024 x 768.
constexpr float HALF_WIDTH_AT_GROUND = 33.137f;  // 60 tan(22.5) 4/3
constexpr float BAR_HEIGHT = 3.0f;               // the marker above the enemy
float pixels_per_unit() { return 512.0f / (HALF_WIDTH_AT_GROUND * (60.0f - BAR_HEIGHT) / 60.0f); }
int pixel_x(float x) { return static_cast<int>(std::lround(512.0f + x * pixels_per_unit())); }
constexpr int ROW = 384;  // z 11

// Solid colours: entry 0 red, 10 green, 19 blue, every other one grey.
uint32_t entry_colour(int i)
{
    switch (i) {
    case 0: return 0xFFFF0000;
    case 10: return 0xFF00FF00;
    case 19: return 0xFF0000FF;
    default: return 0xFF808080;
    }
}

class ENEMY_BAR_PIXELS : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        root = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("DynE");
        for (int i = 0; i < ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES; ++i) {
            platform::IMAGE image;
            image.resize(8, 8, entry_colour(i));
            char name[64];
            std::snprintf(name, sizeof name, "%s/Tex/Enemy_HP_%02d.tga", root.c_str(), i);
            ASSERT_TRUE(platform::write_tga_image(name, image));
        }
        // A bar 4 wide and 1 high in its own x-y plane, unlit: facing the
        // camera it shows its texture's colour.
        MESH_BUILDER builder;
        builder.add_box(4.0f, 1.0f, 0.1f);
        MESH_FILE_HEAD head;
        head.set_texture("Enemy_HP_00.tga");
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(builder.to_mesh(&mesh, &head));
        ASSERT_TRUE(mesh.save((root + "/Meshes/Bar.MSH").c_str()));
        using namespace kt_test::scene_text;
        kt_test::write_file(root + "/DynE/HP.dsc", "[*OBJECTS*]\n" + collection_head("Bar") +
                                                       leaf("OBJ_SIMPLE", "Enemy_HP", "Bar.MSH", 0, 0, 0, "NO_IP",
                                                            "5 6 Yes Yes No No") +
                                                       end() + "[*END*]\n");
        // An enemy of nothing but the bar's marker.
        kt_test::write_file(root + "/DynE/Target.dsc", "[*OBJECTS*]\n" + collection_head("Target") +
                                                           marker("MARK_HP", 0, BAR_HEIGHT, 0) + end() + "[*END*]\n");
        kt_test::write_file(root + "/DynE/Target.end",
                            "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                            "OnImpactGround= END\nOnImpactLSE= END\nEnergy= 10\nLifeTime= 60\nDyingTime= 1\n"
                            "Contact= 0 0\nKillPoints= 0\n");
        write_level_file("Bars", "Enemies.txt", "[SETTINGS]\nEND\n[SEQUENCE]\nEND\n");
        write_level_file("Bars", "Level.txt",
                         "[SHADOWS] On= No Height= 0 Colour= 0 0 0 0\n[WATER] On= No Height= 0\n"
                         "[CAMERA] Offset= 0 60 10 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Bars\n");
    }
    std::string root;
};

TEST_F(ENEMY_BAR_PIXELS, three_enemies_show_the_bar_entry_of_their_hit_points_facing_the_camera)
{
    const struct {
        float x;
        float hit;  // of 10 hit points
        int entry;
    } cases[] = {{-12, 0, 0}, {0, 5, 10}, {12, 10, 19}};
    const std::string shot = folder + "/bars.png";
    play(4,
         [&](int frame) {
             if (frame == 1) {
                 for (const auto& c : cases) {
                     ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
                     ENEMY_MNGR::ENEMY* e = mngr->get_enemy("Target");
                     const D3DXVECTOR3 at(c.x, 0.0f, 11.0f);
                     mngr->spawn_at(e, &at);
                     e->on_hit(c.hit, nullptr, 0.0f);
                 }
             }
             if (frame == 3) D3D_RENDERER::get_instance()->clear_target(0xFFFFFFFF);
         },
         {{4, shot}});
    platform::IMAGE image;
    ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &image));
    ASSERT_EQ(image.width, 1024);
    const float unit = pixels_per_unit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const uint32_t want = entry_colour(c.entry) & 0xFFFFFF;
        const int x = pixel_x(c.x);
        // The bar's face: its middle and points 1.6 units to either side and
        // 0.35 up and down, which an edge-on or lying bar would not cover.
        for (const auto& d : {std::pair{0.0f, 0.0f}, {-1.6f, 0.0f}, {1.6f, 0.0f}, {0.0f, 0.35f}, {0.0f, -0.35f}}) {
            const uint32_t got =
                image.at(x + static_cast<int>(d.first * unit), ROW - static_cast<int>(d.second * unit));
            for (int shift : {16, 8, 0}) {
                EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((want >> shift) & 255), 40)
                    << "at " << d.first << ", " << d.second;
            }
        }
        // Beyond the bar's end: the white screen.
        EXPECT_EQ(image.at(x + static_cast<int>(2.6f * unit), ROW) & 0xFFFFFF, 0xFFFFFFu);
    }
}

}  // namespace
