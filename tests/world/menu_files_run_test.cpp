// The menus as a level builds them from the menu folder: the scene gives the
// menu its name, the settings file its events, hooks and close time (the last
// "SETTINGS" wins), Escape opens the pause menu over the paused level and, in
// the menu, closes it on the real clock; missing files cost one line each.
#include <gtest/gtest.h>

#include <string>

#include "graphics/d3d_renderer.h"
#include "platform/system_window.h"
#include "shell/menu_manager.h"
#include "world/game_run_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;

std::string scene(const std::string& id)
{
    return "[*OBJECTS*]\n[MESH_ONLY] Id= skipped\n[OBJ_COLLECTION] Id= " + id +
           "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n"
           "[ACTIONS] ActionCount= 0\n[END]\n[*END*]\n";
}

TEST_F(GAME_RUN, the_pause_menu_opens_with_its_last_settings_and_closes_on_escape_after_its_close_time)
{
    use_fake_device();
    kt_test::register_recording_events();
    const std::string menus = data_folder("Menus");
    // The id word of the file is not the menu's name.
    kt_test::write_file(menus + "/PauseMenu.dsc", scene("SomethingElse"));
    kt_test::write_file(menus + "/PauseMenu.Menu",
                        "[REC] Name= first\n[REC] Name= second\n[REC] Name= closing\n"
                        "[SETTINGS] OnStart= first END OnDie= END CloseTime= 2.0\n"
                        "[SETTINGS] OnStart= second END OnDie= closing END CloseTime= 0.25\n[*END*]\n"
                        "[SETTINGS] OnStart= first END OnDie= END CloseTime= 9.0\n");
    int opened_at = -1, closing_at = -1, closed_at = -1;
    bool paused_while_open = true;
    play(60, [&](int frame) {
        MENU_MNGR* m = MENU_MNGR::get_instance();
        HWND g = game->get_hwnd();
        if (frame == 3) platform::inject_key(g, VK_ESCAPE, false, false, nullptr);
        if (opened_at < 0 && m->is_menu_open()) opened_at = frame;
        if (m->is_menu_open()) paused_while_open = paused_while_open && level->is_paused();
        if (frame == 10) {
            platform::inject_key(g, VK_ESCAPE, true, false, "\x1b");
            platform::inject_key(g, VK_ESCAPE, false, false, nullptr);
        }
        if (closing_at < 0 && m->get_current_menu() && m->get_current_menu()->is_closing()) closing_at = frame;
        if (opened_at > 0 && closed_at < 0 && !m->is_menu_open()) closed_at = frame;
    });
    ASSERT_GT(opened_at, 0) << kt_test::read_file(folder + "/LogFile.TxT");
    EXPECT_TRUE(paused_while_open);
    EXPECT_EQ(count_calls("start second"), 1);
    EXPECT_EQ(count_calls("start first"), 0);
    EXPECT_EQ(count_calls("start closing"), 1);
    ASSERT_GT(closing_at, 0);
    // A quarter second at 60 frames a second, while the game time stands.
    EXPECT_NEAR(closed_at - closing_at, 15, 1);
    EXPECT_FALSE(level->is_paused());
    // Every other menu, the pointer and the lights: one line each, no more.
    EXPECT_EQ(log_lines_with("QuitMenu.dsc"), 1);
    EXPECT_EQ(log_lines_with("Mouse.dsc"), 1);
    EXPECT_EQ(log_lines_with("MenuLights.dsc"), 1);
    EXPECT_EQ(log_lines_with("PauseMenu"), 0) << kt_test::read_file(folder + "/LogFile.TxT");
}

TEST_F(GAME_RUN, a_menu_scene_without_objects_or_collection_leaves_the_menu_nameless_with_one_line)
{
    use_fake_device();
    const std::string menus = data_folder("Menus");
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"[SETTINGS] nothing here\n", "has no OBJECTS block"},
        {"[*OBJECTS*]\n[MESH_ONLY] Id= a\n[*END*]\n[OBJ_COLLECTION] Id= late\n", "has no OBJ_COLLECTION section"},
        {"[*OBJECTS*]\n[OBJ_COLLECTION]", nullptr},  // cut short: loads what there is
    };
    for (const auto& c : cases) {
        kt_test::write_file(menus + "/PauseMenu.dsc", c.text);
        bool opened = false;
        play(4, [&](int frame) {
            if (frame == 2) platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
            opened = opened || MENU_MNGR::get_instance()->is_menu_open();
        });
        // A nameless menu is never found: Escape only pauses.
        EXPECT_EQ(opened, c.line == nullptr) << c.text;
        if (c.line) {
            EXPECT_EQ(log_lines_with(c.line), 1) << c.text;
        }
    }
}

}  // namespace
