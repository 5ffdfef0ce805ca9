// A menu in the running game on OpenGL under the private Xvfb: Escape pauses a
// test level and opens a pause menu whose start hook gives its three buttons
// their fly-in interpolators from the level's pool; the buttons fly in while
// the game time stands still; injected mouse moves and clicks hover, press and
// click the first button; the 3D pointer follows the cursor. The same with a
// back buffer smaller than the window (full screen at "Xres" 800): the clicks
// still land. A red menu light lights a white menu panel red while a level
// object keeps the colour the level's lamp gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/level_lights.h"
#include "graphics/background_fixture.h"
#include "graphics/camera.h"
#include "graphics/texture_manager.h"
#include "platform/d3dx_math.h"
#include "platform/image_codec.h"
#include "platform/system_window.h"
#include "support/control_menu.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace {

namespace scene_text = kt_test::scene_text;
namespace level_text = kt_test::level_text;

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t POINTER_BLUE = 0xFF0000FF;

struct RGB {
    int r, g, b;
};
RGB rgb_at(const platform::IMAGE& image, POINT p)
{
    if (p.x < 0 || p.y < 0 || p.x >= image.width || p.y >= image.height) return {-1, -1, -1};
    const uint32_t c = image.at(p.x, p.y);
    return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)};
}

namespace menu_text = kt_test::control_menu_text;

// The first button's rest place.
constexpr float BUTTON_X = -3.0f, BUTTON_Y = 1.0f;
// Render states of a lit object: blend factors, Z test, Z write, blend, lighting.
const char* const LIT = "5 6 Yes Yes No Yes";

class MENU_RUN_PIXELS : public kt_test::GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        root = data_root();
        for (const char* dir : {"Meshes", "Tex", "Menus"}) data_folder(dir);
        const std::string level_dir = data_folder("Levels/Board");
        write_picture(root + "/Tex/white.bmp", WHITE);
        write_picture(root + "/Tex/blue.bmp", POINTER_BLUE);
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Button.MSH\" --size 1.5 1 0.2 --texture white.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Pointer.MSH\" --size 0.1 0.1 0.1 --texture blue.bmp"));
        // Three buttons, a knob, a selector and a lit panel; the start hook
        // gives the buttons their fly-in and the knob its range from the
        // level's pool.
        kt_test::write_file(root + "/Menus/PauseMenu.dsc", menu_text::scene("PauseMenu", 3, 1, "Button.MSH", "Pointer.MSH"));
        kt_test::write_file(root + "/Menus/PauseMenu.Menu", menu_text::settings(3, 1));
        kt_test::write_file(root + "/Menus/Mouse.dsc", menu_text::pointer("Pointer.MSH"));
        kt_test::write_file(level_dir + "/PreCreate.txt", menu_text::precreate(3, 1));
        kt_test::write_file(level_dir + "/MenuIps.txt", menu_text::interpolators());
        kt_test::write_file(level_dir + "/Level.txt",
                            "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
    }
    void TearDown() override
    {
        // The light grid and its ambient colour are the process's.
        LEVELLIGHTS::get_instance()->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
        LEVELLIGHTS::get_instance()->get_ambient()->set(1, 1, 1);
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
        GAME_RUN::TearDown();
    }
    static void write_picture(const std::string& path, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
    }
    static platform::IMAGE shot(const std::string& path)
    {
        platform::IMAGE image;
        EXPECT_TRUE(platform::decode_image_file(path.c_str(), &image)) << path;
        return image;
    }
    // Pixels near the colour (each channel within 60) in the square of
    // `half` pixels round (x, y).
    static int count_near(const platform::IMAGE& image, int x, int y, int half, uint32_t colour)
    {
        int n = 0;
        for (int py = y - half; py <= y + half; ++py) {
            for (int px = x - half; px <= x + half; ++px) {
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                const uint32_t p = image.at(px, py);
                bool near = true;
                for (int shift : {16, 8, 0}) {
                    near = near && std::abs(int((p >> shift) & 255) - int((colour >> shift) & 255)) <= 60;
                }
                n += near;
            }
        }
        return n;
    }
    // Where a point of the menu's space shows in the window's client area.
    static POINT client_point_of(float x, float y, float z, const RECT& client)
    {
        CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
        const D3DXVECTOR3 in_menu(x, y, z);
        D3DXVECTOR3 world, view, clip;
        D3DXVec3TransformCoord(&world, &in_menu, camera->get_world_matrix());
        D3DXVec3TransformCoord(&view, &world, camera->get_view());
        D3DXVec3TransformCoord(&clip, &view, camera->get_projection());
        POINT p;
        p.x = static_cast<LONG>((clip.x + 1.0f) * 0.5f * float(client.right));
        p.y = static_cast<LONG>((1.0f - clip.y) * 0.5f * float(client.bottom));
        return p;
    }
    // As the mouse moves the cursor: the pointer goes there and the window is
    // told of the motion.
    static void move_mouse(HWND hwnd, POINT client_point)
    {
        POINT screen = client_point;
        platform::client_to_screen(hwnd, &screen);
        platform::set_cursor_pos(screen.x, screen.y);
        platform::inject_mouse_move(hwnd, client_point.x, client_point.y);
    }
    static D3DXVECTOR3 pointer_place()
    {
        MENU_MNGR::MOUSE* mouse = MENU_MNGR::get_instance()->get_mouse();
        const D3DXMATRIX* m = mouse ? mouse->get_world_matrix() : nullptr;
        return m ? D3DXVECTOR3(m->_41, m->_42, m->_43) : D3DXVECTOR3(0, 0, 0);
    }

    // The whole run: Escape at frame 3; during and after the fly-in the
    // button's place and the game time; then the cursor onto the first button,
    // a press and a release.
    void run_and_check(const std::string& label, bool back_buffer_smaller)
    {
        FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
        std::vector<float> game_time, button_x;
        std::vector<int> states;
        int clicks[3] = {-1, -1, -1};
        POINT target{0, 0};
        RECT client{0, 0, 0, 0};
        int width = 0;
        D3DXVECTOR3 pointer_before(0, 0, 0), pointer_after(0, 0, 0);
        float pointer_off_ray = -1.0f;
        bool open_during_flight = false;
        const std::string flying = folder + "/flying.png", resting = folder + "/resting.png",
                          hovered = folder + "/hovered.png";
        play(170,
             [&](int frame) {
                 HWND hwnd = game->get_hwnd();
                 // Nothing here covers the screen: a black one for every frame.
                 D3D_RENDERER::get_instance()->clear_target(0xFF000000);
                 if (frame == 3) platform::inject_key(hwnd, VK_ESCAPE, false, false, nullptr);
                 auto* menu = static_cast<kt_test::CONTROL_MENU*>(MENU_MNGR::get_instance()->get_current_menu());
                 if (frame == 20) open_during_flight = menu != nullptr;
                 if (frame >= 10 && frame <= 100) {
                     game_time.push_back(timer->get_time(FALSE));
                     OBJ_COLLECTION* b = menu && !menu->buttons.empty() ? menu->buttons[0]->get_object() : nullptr;
                     button_x.push_back(b ? b->get_local_matrix()->_41 : 1e9f);
                 }
                 if (!menu || menu->buttons.size() != 3) return;
                 states.push_back(menu->buttons[0]->get_state());
                 for (int i = 0; i < 3; ++i) clicks[i] = menu->clicks[i];
                 if (frame == 100) {
                     pointer_before = pointer_place();
                     platform::get_client_rect(hwnd, &client);
                     width = D3D_RENDERER::get_instance()->get_width();
                     target = client_point_of(BUTTON_X, BUTTON_Y, menu_text::DEPTH, client);
                     move_mouse(hwnd, target);
                 }
                 if (frame == 104) {
                     pointer_after = pointer_place();
                     RAY ray;
                     if (MENU_MNGR::get_cursor_ray(&ray)) {
                         const D3DXVECTOR3 d = pointer_after - ray.origin;
                         D3DXVECTOR3 across;
                         D3DXVec3Cross(&across, &d, &ray.direction);
                         pointer_off_ray = D3DXVec3Length(&across);
                     }
                 }
                 if (frame == 110) platform::inject_mouse_button(hwnd, 1, true, target.x, target.y);
                 if (frame == 120) platform::inject_mouse_button(hwnd, 1, false, target.x, target.y);
             },
             {{20, flying}, {95, resting}, {105, hovered}});
        ASSERT_TRUE(open_during_flight) << label << "\n" << kt_test::read_file(folder + "/LogFile.TxT");
        ASSERT_EQ(game_time.size(), 91u) << label;
        ASSERT_GT(client.right, 0) << label;
        if (back_buffer_smaller) {
            EXPECT_LT(width, client.right) << label << ": the cursor is scaled to the back buffer";
        } else {
            EXPECT_EQ(width, client.right) << label;
        }

        // The fly-in: from the right to the rest place, while the game time
        // stands still.
        for (size_t i = 1; i < game_time.size(); ++i) {
            EXPECT_EQ(game_time[i], game_time[0]) << label << " frame " << i + 10;
        }
        EXPECT_GT(button_x[10], BUTTON_X + 2.0f) << label << ": still flying at frame 20";
        EXPECT_FLOAT_EQ(button_x.back(), BUTTON_X) << label << ": at rest";
        const platform::IMAGE during = shot(flying), after = shot(resting), over = shot(hovered);
        ASSERT_GT(during.width, 0);
        // The first button's rest place in screenshot pixels.
        const int sx = int(target.x * during.width / client.right), sy = int(target.y * during.height / client.bottom);
        EXPECT_EQ(count_near(during, sx, sy, 6, WHITE), 0) << label << ": not yet at its place";
        EXPECT_GT(count_near(after, sx, sy, 6, WHITE), 100) << label << ": at its place";
        // The pointer, blue, in front of the button under the cursor.
        EXPECT_GT(count_near(over, sx, sy, 4, POINTER_BLUE), 4) << label;
        EXPECT_GE(pointer_off_ray, 0.0f) << label;
        EXPECT_LT(pointer_off_ray, 0.01f) << label << ": the pointer sits on the cursor ray";
        const D3DXVECTOR3 moved = pointer_after - pointer_before;
        EXPECT_GT(D3DXVec3Length(&moved), 0.1f) << label;

        // Hover, press, click: each state seen, and one click of that button.
        auto seen = [&](int state) { return std::find(states.begin(), states.end(), state) != states.end(); };
        EXPECT_TRUE(seen(MENU_MNGR::BUTTON::HOVERED)) << label;
        EXPECT_TRUE(seen(MENU_MNGR::BUTTON::PRESSED)) << label;
        EXPECT_TRUE(seen(MENU_MNGR::BUTTON::CLICKED)) << label;
        EXPECT_EQ(clicks[0], 1) << label;
        EXPECT_EQ(clicks[1] + clicks[2], 0) << label;
    }

    // Where a world point shows in the screenshot of that size.
    static POINT shot_point_of(const D3DXVECTOR3& world, int width, int height)
    {
        CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
        D3DXVECTOR3 view, clip;
        D3DXVec3TransformCoord(&view, &world, camera->get_view());
        D3DXVec3TransformCoord(&clip, &view, camera->get_projection());
        return POINT{static_cast<LONG>((clip.x + 1.0f) * 0.5f * float(width)),
                     static_cast<LONG>((1.0f - clip.y) * 0.5f * float(height))};
    }

    std::string root;
    kt_test::CONTROL_MENUS_SCOPE control_menus;
};

TEST_F(MENU_RUN_PIXELS, the_buttons_fly_in_over_the_paused_level_and_the_mouse_hovers_presses_and_clicks_one)
{
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Board\n");
    run_and_check("windowed", false);
}

TEST_F(MENU_RUN_PIXELS, with_a_back_buffer_smaller_than_the_window_the_clicks_still_land)
{
    // Full screen at 800 x 600 asked for: the display's modes decide the back
    // buffer (640 x 480 when it has no such mode), the window covers the screen.
    kt_test::write_file(folder + "/Game.ini", "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=No\nXres=800\nYres=600\n"
                                              "ZBufferFormat=75\n[Settings]\nStartLevel=Board\n");
    run_and_check("full screen at 800 x 600", true);
}

TEST_F(MENU_RUN_PIXELS, a_red_menu_light_turns_a_white_menu_object_red_while_a_level_object_keeps_its_colour)
{
    // The level: no ambient light, a white lamp over a lit white crate in the
    // frontline (which the pause holds still).
    const std::string level_dir = root + "/Levels/Board";
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Crate.MSH\" --size 3 3 3 --texture white.bmp"));
    const D3DXVECTOR3 crate(8, 30, 8);
    kt_test::write_file(
        level_dir + "/Level.DSC",
        level_text::block("OBJECTS", scene_text::collection_head("LvL_front") +
                                         level_text::simple_with("Crate", "Crate.MSH", LIT, crate.x, crate.y, crate.z) +
                                         scene_text::end()) +
            level_text::block("ACTIONS", "[LOOP_ACTIONS]\nActionCount= 1\nAction= AC_ANIMATED_POINTLIGHT\nID= lamp\n"
                                         "Deltapos= 8 34 8\nStepCount= 1\nStep= 255 255 255 40 1\n") +
            level_text::block("GLOBALS", level_text::grid(1000, 1, 1, 1, 0, 0, 0)));
    // The menu lights: a red lamp just before the panel.
    kt_test::write_file(root + "/Menus/MenuLights.dsc", menu_text::lights());
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Board\n");
    const std::string before = folder + "/before.png", open = folder + "/open.png";
    POINT crate_at{0, 0}, panel_at{0, 0};
    bool opened = false;
    play(60,
         [&](int frame) {
             D3D_RENDERER::get_instance()->clear_target(0xFF000000);
             if (frame == 12) platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
             if (frame == 55) {
                 CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
                 const D3DXVECTOR3 in_menu(menu_text::PANEL_X, menu_text::PANEL_Y, menu_text::DEPTH);
                 D3DXVECTOR3 panel;
                 D3DXVec3TransformCoord(&panel, &in_menu, camera->get_world_matrix());
                 OBJ3D_BASE* box = level->get_frontline()->get_count() > 0
                                       ? level->get_frontline()->get(0)->find_obj("Crate")
                                       : nullptr;
                 const D3DXMATRIX* m = box ? box->get_world_matrix() : nullptr;
                 if (m) crate_at = shot_point_of(D3DXVECTOR3(m->_41, m->_42, m->_43), 1024, 768);
                 panel_at = shot_point_of(panel, 1024, 768);
                 opened = MENU_MNGR::get_instance()->is_menu_open();
             }
         },
         {{10, before}, {55, open}});
    ASSERT_TRUE(opened) << kt_test::read_file(folder + "/LogFile.TxT");
    const platform::IMAGE level_only = shot(before), with_menu = shot(open);
    ASSERT_EQ(with_menu.width, 1024);
    // The crate lit by the level's lamp, the same before and while the menu is
    // open: the menu lights light only what is drawn after them.
    const RGB lit = rgb_at(level_only, crate_at);
    const RGB kept = rgb_at(with_menu, crate_at);
    EXPECT_GT(lit.r, 80) << "the lamp lights the crate";
    EXPECT_NEAR(lit.g, lit.r, 10) << "in white";
    EXPECT_NEAR(kept.r, lit.r, 10);
    EXPECT_NEAR(kept.g, lit.g, 10);
    EXPECT_NEAR(kept.b, lit.b, 10);
    // The white panel under the menu lights alone: red.
    EXPECT_GT(count_near(with_menu, panel_at.x, panel_at.y, 6, 0xFFFF0000), 100);
    EXPECT_EQ(count_near(with_menu, panel_at.x, panel_at.y, 6, WHITE), 0);
}

}  // namespace
