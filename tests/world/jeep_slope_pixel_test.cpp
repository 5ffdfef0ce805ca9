// Player 2's jeep on OpenGL under the private Xvfb, seen from behind and a
// little above: it drives up a tile whose ground rises to the right and lies
// tilted with it, beside a bonus that dropped onto the slope and rests there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/driven_scene.h"
#include "actors/player_vehicles.h"
#include "graphics/background_fixture.h"
#include "graphics/scene_fixture.h"
#include "platform/image_codec.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace {

using SET = KTINPUT_HANDLER::SET;

// Builds a small playable level from generated meshes and text files, plays it with recorded input
// for player 2, and checks the outcome twice: from the live objects' matrix and flags, and from
// the colours of a screenshot. Jeep, bonus and ground each wear one flat colour, so counting
// pixels tells them apart. SetUp makes the folders and pictures, the test adds meshes and level
// files, and all of them must be on disk before play() starts the level. The replay end mode and
// the scores sit in static or singleton objects that outlive the fixture, so TearDown puts them
// back.
class JEEP_SLOPE_PIXELS : public kt_test::GAME_RUN {
protected:
    void SetUp() override
    {
        // The base goes first because the data folder calls build on it; root and the Tex folder
        // must in turn exist before write_picture() uses them.
        GAME_RUN::SetUp();
        root = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("Boni");
        level_dir = data_folder("Levels/Desert00");
        write_picture("grey.bmp", 0xFF808080);
        write_picture("red.bmp", 0xFFFF0000);
        write_picture("blue.bmp", 0xFF0000FF);
        SET::replay_end_mode = SET::HOLD;
    }
    void TearDown() override
    {
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    // One flat colour over the whole picture means that texture coordinates don't matter:
    // whichever texel is sampled, the face gets the same colour.
    void write_picture(const char* name, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        platform::write_bmp_image((root + "/Tex/" + name).c_str(), image);
    }
    bool mesh(const std::string& args) { return kt_test::run_mesh_tool(args); }
    // Compares each channel with a tolerance of 59 and ignores alpha, which leaves room for some
    // shading. The three colours tested here can't overlap: red needs r of at least 196, while
    // grey (128) accepts only 69 to 187 in each channel.
    static bool is(uint32_t p, uint32_t rgb)
    {
        const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        const int wr = rgb >> 16 & 255, wg = rgb >> 8 & 255, wb = rgb & 255;
        return std::abs(r - wr) < 60 && std::abs(g - wg) < 60 && std::abs(b - wb) < 60;
    }

    std::string root, level_dir;
};

TEST_F(JEEP_SLOPE_PIXELS, the_jeep_lies_tilted_on_a_slope_beside_a_bonus_resting_on_it)
{
    namespace text = kt_test::scene_text;
    // Turning the flat grid 15 degrees about z lifts its right side and leaves its depth of 40
    // unchanged, which is why the tile's markers lie at z -20 and 20. The roll expected below
    // comes from this angle, so the two must change together.
    ASSERT_TRUE(mesh("grid \"" + root + "/Meshes/Slope.MSH\" --size 40 40 --cells 8 8 --texture grey.bmp --rotate 0 0 15"));
    ASSERT_TRUE(mesh("box \"" + root + "/Meshes/Red.MSH\" --size 2 1 3 --texture red.bmp"));
    ASSERT_TRUE(mesh("box \"" + root + "/Meshes/Blue.MSH\" --size 1.5 1.5 1.5 --texture blue.bmp"));
    write_level_file("Desert00", "Tiles/Slope",
                     "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", "Slope.MSH") +
                         text::marker("MARK_South", 0, 0, -20) + text::marker("MARK_North", 0, 0, 20) + text::end() +
                         "[*END*]\n");
    write_level_file("Desert00", "Landscape.txt", "Slope\n");
    write_level_file("Desert00", "Level.txt",
                     "[WATER] Enabled= No Height= 0\n"
                     "[CAMERA] Offset= 0 22 -10 Pitch= 50 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
    kt_test::write_file(level_dir + "/Player/Jeep.dsc", kt_test::driven_scene("Jeep", "Red.MSH"));
    kt_test::write_file(level_dir + "/Player/Jeep.txt",
                        "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                        "OnStartJump= END\nEnergy= 10\nStartOffset= 0 0.5 4\nDyingTime= 1\n"
                        "[DRIVEMODEL]\nAccel= 6\nRetention= 0.5\nAirRetention= 0.9\nSteerRate= 180\nMaxSteer= 30\n"
                        "Gravity= -9.81\nJumpImpulse= 8\n");
    // Dropped onto the slope 3.5 to the right of the jeep's way (the ground's
    // triangle hash finds that spot: a ray test tries only the cells around it).
    kt_test::write_file(root + "/Boni/Drop.dsc", "[*OBJECTS*]\n" + text::collection_head("Drop") +
                                                     kt_test::actor_text::part("Body", "Blue.MSH", 0, 0, 0) +
                                                     text::end() + "[*END*]\n");
    kt_test::write_file(root + "/Boni/Drop.Bon",
                        "[SETTINGS]\nHeli= No\nJeep= No\nBoat= No\nOnStart= END\nOnHit= END\nOnHitInv= END\n"
                        "OnDie= END\nOnShoot= END\nEnergy= 1\nLifeTime= 30\nRemoveDelay= 1\nContact= 0 0\n"
                        "[MOVE]\nInterpolator= THROW\nSpeed= 0\nFlatten= No\nAcc= 0 -9.81 0\nOrient= No\n");
    // Fire joins, then up all the way.
    const std::vector<SET::RECORD> records = {{0.0f, SET::FIRE, 1}, {0.1f, SET::FIRE, 0}, {0.3f, SET::UP, 1}, {5.0f, SET::UP, 0}};
    // The records are written as raw memory, 4 x 12 = 48 bytes. This holds only while RECORD is
    // exactly 12 bytes without padding; a changed struct would cut or shift the file.
    kt_test::write_file(level_dir + "/Jeep.rec",
                        std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Desert00\n");

    PLAYER* player = PLAYER::get_instance();
    BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
    bool dropped = false, landed = false;
    float roll_up_y = 0.0f;  // the jeep's x axis's rise
    const std::string shot = folder + "/slope.png";
    play(
        100,
        [&](int frame) {
            // The recording drives player 2 only. Its first record presses FIRE, which brings the
            // jeep into the game.
            if (frame == 1) player->get_score2()->get_inputset()->set_mode(SET::REPLAYING, "Jeep.rec");
            // Nothing below runs before the jeep exists, so dropped turning true also proves that
            // player 2 joined.
            if (!player->is_jeep_active()) return;
            if (!dropped) {
                D3DXMATRIX m;
                // Over x 3.5 the slope is about 0.94 high (3.5 tan 15), so the bonus falls some 7
                // units. The spot matters: 8 x 8 squares make 128 triangles, and a depth of 40
                // over sqrt(2 x 128) gives hash cells of 2.5, half a square's depth, so at some
                // other spots the tested cells hold no triangle's centroid.
                D3DXMatrixTranslation(&m, 3.5f, 8.0f, 9.0f);
                ID_STRING name("Drop");
                bonuses->spawn(&name, &m);
                dropped = true;
            }
            const D3DXMATRIX* w = player->get_jeep()->get_world_matrix();
            // The matrix's first row is the jeep's x axis in the world. Dividing its y part by the
            // row's length removes any scale and leaves the sine of the roll. Each frame
            // overwrites the value, so the last one is checked.
            roll_up_y = w->_12 / std::sqrt(w->_11 * w->_11 + w->_12 * w->_12 + w->_13 * w->_13);
            // The cast relies on Interpolator= THROW in Drop.Bon; another interpolator there would
            // make it invalid. While no bonus is active, landed keeps its last value.
            if (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first()) {
                landed = static_cast<BONUS_MNGR::POSIP_THROW*>(*b->get_posip())->is_paused();
            }
        },
        {{90, shot}});
    ASSERT_TRUE(dropped) << "player 2 joined";
    EXPECT_TRUE(landed) << "the bonus rests on the slope";
    // The tolerance of 0.03 accepts a roll of about 13.2 to 16.8 degrees.
    EXPECT_NEAR(roll_up_y, 0.2588f, 0.03f) << "sin 15: the right side up the slope";

    platform::IMAGE image;
    ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &image));
    // The jeep's red: its top edge higher (a smaller row) on its right side.
    int left = -1, right = -1, top_left = 1 << 30, top_right = 1 << 30, blue = 0, grey = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            if (is(p, 0x0000FF)) ++blue;
            if (is(p, 0x808080)) ++grey;
            if (!is(p, 0xFF0000)) continue;
            if (left < 0 || x < left) left = x;
            right = std::max(right, x);
        }
    }
    // Without a red pixel both bounds stay -1 and the width is 0, so the test stops here. Passing
    // also makes a third at least 7 columns wide.
    ASSERT_GT(right - left, 20) << "the jeep is in the picture";
    const int third = (right - left) / 3;
    // A second pass is needed because the outer thirds are known only once the first has found the
    // jeep's full width.
    for (int y = 0; y < image.height; ++y) {
        for (int x = left; x <= right; ++x) {
            if (!is(image.at(x, y), 0xFF0000)) continue;
            // With left 100 and right 160 a third is 20: columns 100 to 119 count as the left side
            // and 141 to 160 as the right. The middle is left out, as it would blur the difference
            // in height.
            if (x < left + third) top_left = std::min(top_left, y);
            if (x > right - third) top_right = std::min(top_right, y);
        }
    }
    // Rows count downward, so the right top must lie more than 5 rows above the left one. A side
    // without red keeps 1 << 30, and adding 5 to that still fits an int.
    EXPECT_LT(top_right + 5, top_left) << "tilted with the slope";
    EXPECT_GT(blue, 200) << "the bonus in the picture";
    EXPECT_GT(grey, image.width * image.height / 4) << "the ground";
}

}  // namespace
