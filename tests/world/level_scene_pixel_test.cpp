// A level drawn by the game on OpenGL under Xvfb: its level file with a sky
// box, made of the mesh tool's meshes, and a frontline collection with a
// rotating child that travels with the scroll.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/file_desc.h"
#include "graphics/background_fixture.h"
#include "graphics/obj_collection.h"
#include "platform/d3dx_math.h"
#include "platform/image_codec.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
using namespace kt_test::level_text;
namespace scene_text = kt_test::scene_text;

constexpr uint32_t SKY_COLOUR = 0xFF2040A0;
constexpr uint32_t CRATE_COLOUR = 0xFFD02010;
constexpr const char* UNLIT = "5 6 Yes Yes No No";

void write_image(const std::string& path, uint32_t argb)
{
    platform::IMAGE image;
    image.resize(8, 8, argb);
    ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
}

struct SEEN {
    int r, g, b;
};

SEEN pixel_at(const platform::IMAGE& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {-1, -1, -1};
    const uint32_t p = image.at(x, y);
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
}

bool near(SEEN s, uint32_t argb, int tolerance)
{
    return std::abs(s.r - static_cast<int>(argb >> 16 & 255)) <= tolerance &&
           std::abs(s.g - static_cast<int>(argb >> 8 & 255)) <= tolerance &&
           std::abs(s.b - static_cast<int>(argb & 255)) <= tolerance;
}

TEST_F(GAME_RUN, the_frontline_travels_with_the_scroll_under_the_sky_box_while_its_child_turns)
{
    // The level: meshes of the mesh tool, a level file whose "Bg_" sky box is an
    // inward cube around the camera.
    const std::string data = data_root();
    data_folder("Meshes");
    data_folder("Tex");
    data_folder("Levels/Desert00");
    write_image(data + "/Tex/sky.bmp", SKY_COLOUR);
    write_image(data + "/Tex/crate.bmp", CRATE_COLOUR);
    ASSERT_TRUE(kt_test::run_mesh_tool("skybox \"" + data + "/Meshes/Sky.MSH\" --size 150 --texture sky.bmp"));
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Crate.MSH\" --size 4 4 4 --texture crate.bmp"));
    // The frontline collection: in view just below the middle of the level
    // camera's picture, its child turning 90 degrees a second.
    kt_test::write_file(data + "/Levels/Desert00/Level.DSC",
                        block("OBJECTS", scene_text::collection_head("Bg_sky") +
                                             simple_with("Bg_sky_cube", "Sky.MSH", "5 6 Yes No No No") +
                                             scene_text::end() + scene_text::collection_head("LvL_front", 0, 0, 55) +
                                             scene_text::collection_head("Spinner", 0, 2, 0,
                                                                         "ROTATION_IP\nRotVelocitysXYZ= 0 90 0") +
                                             simple_with("Crate", "Crate.MSH", UNLIT) + scene_text::end() +
                                             scene_text::end()) +
                            block("GLOBALS", sky("Bg_sky")));
    write_settings("[Settings]\nStartLevel=Desert00\n");

    level->set_scroll_speed(10.0f);
    OBJ_COLLECTION* frontline = nullptr;
    D3DXVECTOR3 crate_at[2];
    D3DXVECTOR3 spinner_x[2];
    D3DXMATRIX view_projection[2];
    float camera_z[2] = {};
    play(
        120,
        [&](int frame) {
            if (frame == 1) {
                ASSERT_EQ(level->get_frontline()->get_count(), 1);
                frontline = level->get_frontline()->get(0);
            }
            if (frame == 10 || frame == 120) {
                const int i = frame == 10 ? 0 : 1;
                const D3DXMATRIX* crate = frontline->find_obj("Crate")->get_world_matrix();
                crate_at[i] = D3DXVECTOR3(crate->_41, crate->_42, crate->_43);
                const D3DXMATRIX* spinner = frontline->find_obj("Spinner")->get_world_matrix();
                spinner_x[i] = D3DXVECTOR3(spinner->_11, spinner->_12, spinner->_13);
                D3DXMatrixMultiply(&view_projection[i], game->get_camera()->get_view(),
                                   game->get_camera()->get_projection());
                camera_z[i] = game->get_camera()->get_position().z;
            }
        },
        {{10, folder + "/frame10.png"}, {120, folder + "/frame120.png"}});
    ASSERT_NE(frontline, nullptr);

    // The scroll moved the collection forwards; the child turned on the spot.
    EXPECT_GT(crate_at[1].z - crate_at[0].z, 15.0f);
    EXPECT_NEAR(crate_at[1].x, crate_at[0].x, 0.01f);
    EXPECT_LT(D3DXVec3Dot(&spinner_x[0], &spinner_x[1]), 0.9f);

    platform::IMAGE shots[2];
    ASSERT_TRUE(platform::decode_image_file((folder + "/frame10.png").c_str(), &shots[0]));
    ASSERT_TRUE(platform::decode_image_file((folder + "/frame120.png").c_str(), &shots[1]));
    auto on_screen = [&](int i, const D3DXVECTOR3& p) {
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &view_projection[i]);
        return std::pair<int, int>{static_cast<int>((ndc.x + 1.0f) * 0.5f * shots[i].width),
                                   static_cast<int>((1.0f - ndc.y) * 0.5f * shots[i].height)};
    };
    for (int i = 0; i < 2; ++i) {
        const auto [x, y] = on_screen(i, crate_at[i]);
        const auto [ox, oy] = on_screen(i, crate_at[1 - i]);
        EXPECT_TRUE(near(pixel_at(shots[i], x, y), CRATE_COLOUR, 40)) << "shot " << i << " at " << x << "," << y;
        // Where the crate is in the other shot, this one shows the sky.
        EXPECT_TRUE(near(pixel_at(shots[i], ox, oy), SKY_COLOUR, 40)) << "shot " << i << " at " << ox << "," << oy;
        EXPECT_TRUE(near(pixel_at(shots[i], 20, 20), SKY_COLOUR, 40)) << "shot " << i;
    }
    // The level camera scrolls with it: the crate keeps its place on the screen.
    EXPECT_NEAR(on_screen(0, crate_at[0]).second, on_screen(1, crate_at[1]).second, 3);
    EXPECT_NEAR(camera_z[1] - camera_z[0], crate_at[1].z - crate_at[0].z, 0.01f);
}

}  // namespace
