// The menu manager on menus without files: which menu is current, when menus
// start, close and stop, the pause, the messages and the end of the level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "platform/system_messages.h"
#include "shell/menu_manager.h"
#include "support/fake_clock.h"
#include "support/stub_menus.h"
#include "world/level.h"

namespace {

using CALLS = std::vector<std::string>;
constexpr double FRAME = 1.0 / 60.0;

class MENUS : public ::testing::Test {
protected:
    void SetUp() override { open_menus(0.0f); }
    void TearDown() override
    {
        // The menus go first, while the stubs still exist. The level is put back because it is a
        // singleton, and the log is cleared last because the release itself writes stop calls to
        // it.
        menus->release();
        level->set_pause(FALSE);
        level->set_state(LEVEL::RUNNING);
        STAND_IN::clear();
    }
    // Expects the manager to be released already. The log is cleared at the end, so a test sees
    // only the calls of its own steps.
    void open_menus(float close_duration)
    {
        // The old scope must be gone before the new one is built; the assignment alone would
        // construct the new one first and destroy the old one afterwards.
        stubs.reset();
        stubs = std::make_unique<kt_test::STUB_MENUS_SCOPE>(close_duration);
        menus->init();
        menus->reset();
        STAND_IN::clear();
    }
    void frames(int n)
    {
        // The clock moves before the update, so the manager sees the new time in the same round.
        for (int i = 0; i < n; ++i) {
            clock.frame(FRAME);
            menus->update();
        }
    }
    std::string current() const
    {
        // A closing menu still counts as current until it has stopped.
        return menus->get_current_menu() ? menus->get_current_menu()->get_id()->c_str() : "none";
    }
    const CALLS& calls() const { return STAND_IN::calls(); }

    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    std::unique_ptr<kt_test::STUB_MENUS_SCOPE> stubs;
    MENU_MNGR* menus = MENU_MNGR::get_instance();
    LEVEL* level = LEVEL::get_instance();
};

TEST_F(MENUS, requests_open_close_and_switch_in_the_order_of_the_table)
{
    struct CASE {
        const char* what;
        // The steps mostly just make requests; the updates that carry them out follow in the loop
        // below.
        std::function<void(MENU_MNGR*)> steps;
        CALLS calls;
        const char* current;
    };
    // In a switch, the second request logs the close at once, and the next update logs the stop
    // and then the start of the new menu. A third request before that update replaces the waiting
    // one, so QuitMenu is never started.
    const CASE cases[] = {
        {"a request with no menu open starts it at once", [](MENU_MNGR* m) { m->set_menu("pausemenu"); },
         {"menu start PauseMenu"}, "PauseMenu"},
        {"a request for the current menu does nothing",
         [](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             // Names are compared without regard to case, so this is the menu already open and not
             // a switch.
             m->set_menu("PAUSEMENU");
         },
         {"menu start PauseMenu"}, "PauseMenu"},
        {"a switch closes the old menu and starts the new one after its stop",
         [](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             m->set_menu("QuitMenu");
         },
         {"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu", "menu start QuitMenu"}, "QuitMenu"},
        {"two requests during a close open the second",
         [](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             m->set_menu("QuitMenu");
             m->set_menu("OptionsMenu");
         },
         {"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu", "menu start OptionsMenu"},
         "OptionsMenu"},
        {"an unknown name closes the current menu and opens none",
         [](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             m->set_menu("NoSuchMenu");
         },
         {"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu"}, "none"},
        {"going back from the first menu closes it",
         [](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             m->go_back();
         },
         {"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu"}, "none"},
        {"going back returns to the menu before",
         [this](MENU_MNGR* m) {
             m->set_menu("PauseMenu");
             m->set_menu("OptionsMenu");
             // The switch has to finish first: only then is OptionsMenu current, with PauseMenu as
             // the menu to go back to.
             frames(1);
             m->go_back();
         },
         {"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu", "menu start OptionsMenu",
          "menu close OptionsMenu", "menu stop OptionsMenu", "menu start PauseMenu"},
         "PauseMenu"},
    };
    for (const CASE& c : cases) {
        // Releases the menus of the row before while their stubs are still there.
        menus->release();
        open_menus(0.0f);
        c.steps(menus);
        // A close duration of 0 stops on the next update.
        frames(2);
        EXPECT_EQ(calls(), c.calls) << c.what;
        EXPECT_EQ(current(), c.current) << c.what;
    }
}

TEST_F(MENUS, a_close_lasts_its_duration_of_real_time_while_the_game_is_paused_and_the_last_menu_unpauses)
{
    menus->release();
    open_menus(0.5f);
    level->set_pause(TRUE);
    menus->set_menu("PauseMenu");
    // A null name asks for no menu. The close begins within the call, but the menu stays current
    // until its duration is over.
    menus->set_menu(nullptr);
    EXPECT_TRUE(menus->get_current_menu()->is_closing());
    frames(29);  // 0.483 s
    EXPECT_EQ(current(), "PauseMenu");
    EXPECT_TRUE(level->is_paused());
    // 31 frames are 0.517 s, past the 0.5 s. The game is paused throughout, so a close on game
    // time would never end.
    frames(2);
    EXPECT_EQ(current(), "none");
    EXPECT_FALSE(level->is_paused());
    // One side is made a std::string so that the text is compared and not two pointers.
    EXPECT_EQ(menus->get_previous_menu()->get_id()->c_str(), std::string("PauseMenu"));
}

TEST_F(MENUS, an_open_menu_takes_close_escape_and_the_left_button_and_leaves_the_rest_to_the_default)
{
    EXPECT_FALSE(menus->is_menu_open());
    menus->set_menu("PauseMenu");
    ASSERT_TRUE(menus->is_menu_open());
    // A result of 0 means the menu has handled the message.
    EXPECT_EQ(menus->handle_message(nullptr, WM_LBUTTONDOWN, 0, 0), 0);
    EXPECT_EQ(menus->handle_message(nullptr, WM_LBUTTONUP, 0, 0), 0);
    EXPECT_EQ(menus->handle_message(nullptr, WM_CHAR, 'a', 0), 0);
    // The close message ends the level by its state alone and makes no request to the manager.
    EXPECT_EQ(menus->handle_message(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(level->get_state(), LEVEL::QUIT);
    // With a close duration of 0 one update is enough to stop a menu, so a close begun by these
    // messages would show.
    frames(1);
    EXPECT_EQ(current(), "PauseMenu") << "neither a letter nor the close message closes the menu";
    // Character 27 is escape; it begins the close, and the next update finishes it.
    menus->handle_message(nullptr, WM_CHAR, 27, 0);
    frames(1);
    EXPECT_EQ(current(), "none");
}

TEST_F(MENUS, release_stops_the_current_menu_and_starts_none_also_with_a_request_pending)
{
    for (bool pending : {false, true}) {
        menus->release();
        open_menus(1.0f);
        menus->set_menu("PauseMenu");
        // No frame follows, so the close of one second has only begun when release comes. Release
        // stops the menu without waiting and drops the request for QuitMenu.
        if (pending) menus->set_menu("QuitMenu");
        menus->release();
        const CALLS expected = pending ? CALLS{"menu start PauseMenu", "menu close PauseMenu", "menu stop PauseMenu"}
                                       : CALLS{"menu start PauseMenu", "menu stop PauseMenu"};
        EXPECT_EQ(calls(), expected) << (pending ? "pending" : "none pending");
        EXPECT_FALSE(menus->is_menu_open());
        EXPECT_EQ(menus->find_menu("PauseMenu"), nullptr) << "the menus are gone";
    }
}

TEST_F(MENUS, menus_without_a_scene_are_nameless_and_a_request_for_one_changes_nothing)
{
    // Real menus with no file: nameless, so a request for one finds nothing.
    menus->release();
    // Done after the release and before init, so that init builds its menus without the stubs.
    stubs.reset();
    menus->init();
    menus->reset();
    EXPECT_EQ(menus->find_menu("PauseMenu"), nullptr);
    level->set_pause(TRUE);
    menus->set_menu("PauseMenu");
    // Contrast with closing the last open menu, which lifts the pause: here no menu was open, so
    // the pause must stay.
    EXPECT_FALSE(menus->is_menu_open());
    EXPECT_TRUE(level->is_paused()) << "no menu was current: nothing changes";
}

}  // namespace
