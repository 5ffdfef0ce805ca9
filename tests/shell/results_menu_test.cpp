// The results menu on the fake clock: which rows count and in what order, the
// counting speed and its hurry, the buttons once counted, and what its stop
// does to the records, the saves and the next level.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3dx_math.h"
#include "foundation/file_desc.h"
#include "platform/file_system.h"
#include "shell/end_menus_fixture.h"

namespace {

using kt_test::END_MENUS_TEST;
using kt_test::write_file;
using RES = MENU_MNGR::RESULTSMENU::RES;
using BUTTON = MENU_MNGR::BUTTON;

// Runs the results menu through its whole life without a window loop. Each test sets up kills, and
// where it matters the scene's rows and the game's state, before open() builds and shows the menu,
// then steps time with frame() or frames(). The checks read the menu back through its rows,
// buttons and phase, and after a click on a button also through the records, the save files, the
// level name and the log. Tests that loop over cases release the menus before the next case opens
// them again, because open() builds them anew.
class RESULTS : public END_MENUS_TEST {
protected:
    void open()
    {
        build_menus();
        ASSERT_NE(results(), nullptr);
        menus->set_menu("ResultsMenu");
        ASSERT_EQ(current(), results());
    }
    // Lists only the rows that take part in the count, in the order they run. Rows that were
    // dropped are still in the scene, so row() finds those while this list does not.
    std::vector<std::string> counting_order()
    {
        std::vector<std::string> names;
        for (int i = 0; i < results()->get_row_count(); ++i) names.push_back(results()->get_row(i)->get_id()->c_str());
        return names;
    }
    // The cast is unchecked, so the name must be that of a result row. A name that is not found
    // stays null, which callers test before use.
    RES* row(const char* name) { return static_cast<RES*>(results()->find_collection(name)); }
    int button_state(const char* name) { return results()->get_button(results()->find_collection(name))->get_state(); }
};

// Eleven names are written and ten are rows, since "Other" matches neither prefix. Seven of those
// ten count: three for player 2, then four for player 1. Sorting is by text, which is why the bare
// "HeliResult" comes ahead of "HeliResult0".
TEST_F(RESULTS, player_twos_rows_count_first_by_name_as_text_and_rows_without_kills_are_dropped)
{
    write_results({"HeliResult2", "HeliResult10", "HeliResult", "HeliResult0", "HeliResult1", "HeliResult3",
                   "HeliResult99999999999", "JBResult2", "JBResult0", "JBResult1", "Other"});
    // Player 1: three kinds in the level, sorted most kills first; a fourth
    // has only banked kills.
    kill(score1(), "Truck_A", 1, 10);
    kill(score1(), "Tank_B", 3, 100);
    kill(score1(), "Heli_C", 2, 50);
    kill(score1(), "Boat", 1, 5);
    // Commit moves the kills so far into the banked part. Those repeated below are this level's,
    // and Boat is not repeated, so it must not fill a row.
    score1()->commit();
    kill(score1(), "Truck_A", 1, 10);
    kill(score1(), "Tank_B", 3, 100);
    kill(score1(), "Heli_C", 2, 50);
    // For player 2 the order by kills is Truck 4, Boat 2, Tank 1, so JBResult0 shows Truck and
    // JBResult2 Tank, although a single Tank is worth more points than a Truck.
    kill(score2(), "Boat", 2, 20);
    kill(score2(), "Tank", 1, 100);
    kill(score2(), "Truck", 4, 10);
    open();
    EXPECT_EQ(results()->get_scene_row_count(), 10);
    // "HeliResult" without digits shows the first item; "HeliResult3" is the
    // kind without kills this level; the number past the int range names none.
    EXPECT_EQ(counting_order(), (std::vector<std::string>{"JBResult0", "JBResult1", "JBResult2", "HeliResult",
                                                          "HeliResult0", "HeliResult1", "HeliResult2"}));
    // The kinds are expected without the underscore ending: "Tank_B" was killed, "Tank" is shown.
    // "HeliResult" and "HeliResult0" both show the first item.
    const struct {
        const char* row;
        const char* kind;  // null: empty
    } shows[] = {{"HeliResult", "Tank"},   {"HeliResult0", "Tank"},  {"HeliResult1", "Heli"},
                 {"HeliResult2", "Truck"}, {"HeliResult3", nullptr}, {"HeliResult10", nullptr},
                 {"HeliResult99999999999", nullptr}, {"JBResult0", "Truck"}, {"JBResult2", "Tank"}};
    for (const auto& s : shows) {
        RES* r = row(s.row);
        ASSERT_NE(r, nullptr) << s.row;
        if (!s.kind) {
            // A row without an item stays in the scene in the EMPTY state and has no picture, so
            // code that walks the rows must allow for a null picture.
            EXPECT_EQ(r->get_state(), RES::EMPTY) << s.row;
            EXPECT_EQ(r->get_picture(), nullptr) << s.row;
        } else {
            ASSERT_NE(r->get_item(), nullptr) << s.row;
            EXPECT_STREQ(r->get_item()->name.c_str(), s.kind) << s.row;
            EXPECT_NE(r->get_picture(), nullptr) << s.row;
        }
    }
}

TEST_F(RESULTS, the_picture_of_jbresult2_is_player_twos_third_kind_pitched_ten_degrees_and_scaled_to_unit_size)
{
    write_results({"JBResult2"});
    // Sorted by kills this gives Tank 3, Boat 2, Truck 1. Index 2 is therefore Truck, though it
    // was the first one recorded.
    kill(score2(), "Truck", 1, 10);
    kill(score2(), "Tank", 3, 100);
    kill(score2(), "Boat", 2, 20);
    open();
    RES* r = row("JBResult2");
    ASSERT_NE(r->get_picture(), nullptr);
    EXPECT_STREQ(r->get_item()->name.c_str(), "Truck");
    RES::PIC* pic = r->get_picture();
    D3DXMATRIX rotation, expected;
    // The arguments are yaw, pitch, roll in radians: a half turn about the vertical axis, then the
    // ten degrees of pitch.
    D3DXMatrixRotationYawPitchRoll(&rotation, 3.1415927f, 10.0f * 3.1415927f / 180.0f, 0.0f);
    // The scale is taken from the picture itself, so the test fixes how it is applied to the
    // matrix but only requires the value to be positive.
    const float s = pic->get_unit_scale();
    EXPECT_GT(s, 0.0f);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixMultiply(&expected, &rotation, &scaling);
    const D3DXMATRIX* m = pic->get_local_matrix();
    // Compares all sixteen elements, so the zero translation is checked along with the rotation
    // and scale.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m->_11)[i], (&expected._11)[i], 1e-4) << i;
    ASSERT_NE(pic->get_posip(), nullptr);
    EXPECT_EQ((*pic->get_posip())->get_type(), POS_INTERPOLATOR::KIND_ROTATION_IP);
    EXPECT_EQ(pic->get_render_job()->layer, 3040);
}

TEST_F(RESULTS, three_kills_of_a_hundred_count_to_03_in_about_three_tenths_and_to_00300_in_about_fifteen_hundredths)
{
    write_results({"JBResult0"});
    // At the normal rates of 10 kills and 2000 points a second, 3 kills last 3 / 10 = 0.3 s and
    // their 300 points 300 / 2000 = 0.15 s.
    kill(score2(), "Tank", 3, 100);
    open();
    RES* r = row("JBResult0");
    // Nothing counts before the start delay of half a second.
    frames(0.45);
    EXPECT_EQ(r->get_state(), RES::WAITING);
    std::vector<std::string> kill_texts, point_texts;
    // Minus one means not reached yet. The loop ends when the points are done or after 120 frames,
    // so a row that never finishes fails the check below and does not hang the test.
    int started = -1, kills_done = -1, points_done = -1;
    for (int f = 0; f < 120 && points_done < 0; ++f) {
        frame();
        char kills[16], points[16];
        r->format_numbers(kills, sizeof kills, points, sizeof points);
        if (r->get_state() == RES::WAITING) continue;
        if (started < 0) started = f;
        // Keeps a text only when it differs from the last one, which turns the frames into the
        // sequence of numbers shown. A skipped or repeated number would show up in the comparison.
        if (kill_texts.empty() || kill_texts.back() != kills) kill_texts.push_back(kills);
        // Relies on the order of the states: anything from COUNTING_POINTS on means the kills are
        // complete, even if the row went straight on to DONE.
        if (kills_done < 0 && r->get_state() >= RES::COUNTING_POINTS) kills_done = f;
        if (kills_done >= 0 && (point_texts.empty() || point_texts.back() != points)) point_texts.push_back(points);
        if (r->get_state() == RES::DONE) points_done = f;
    }
    ASSERT_GE(points_done, 0);
    EXPECT_EQ(kill_texts, (std::vector<std::string>{"00", "01", "02", "03"}));
    ASSERT_FALSE(point_texts.empty());
    EXPECT_EQ(point_texts.back(), "00300");
    // 0.3 s and 0.15 s at 60 frames a second, a frame more each.
    EXPECT_NEAR(kills_done - started + 1, 19, 1);
    // The frame that ends the kills belongs to both spans, hence the plus one: 0.15 * 60 + 1 = 10.
    EXPECT_NEAR(points_done - kills_done + 1, 10, 1);
    // The only row done: counted in the same frame.
    EXPECT_EQ(results()->get_phase(), MENU_MNGR::RESULTSMENU::COUNTED);
}

TEST_F(RESULTS, a_click_or_escape_finishes_the_running_row_at_once_and_every_later_one_on_its_first_frame)
{
    for (bool escape : {false, true}) {
        write_results({"HeliResult0", "HeliResult1", "JBResult0"});
        for (PLAYER::SCORE* s : {score1(), score2()}) {
            s->reset();
            s->set_status(PLAYER::SCORE::PLAYING);
        }
        // The counts are large so that the row is still running when hurried. Player 2's row goes
        // first, and its 50 kills would need 5 s at the normal rate, while only about 0.1 s of
        // counting has passed after 0.6 s.
        kill(score1(), "Tank", 40, 10);
        kill(score1(), "Truck", 30, 10);
        kill(score2(), "Boat", 50, 10);
        open();
        frames(0.6);
        RES* first = results()->get_row(0);
        ASSERT_EQ(first->get_state(), RES::COUNTING_KILLS);
        if (escape) {
            // 27 is the character code of Escape. During the count it must hurry the rows just as
            // a mouse button release does, and not leave the menu.
            results()->on_char(27, 0);
        } else {
            results()->on_lbutton_up();
        }
        EXPECT_EQ(current(), results()) << "neither closes the menu";
        frame();
        EXPECT_EQ(first->get_state(), RES::DONE);
        char kills[16], points[16];
        first->format_numbers(kills, sizeof kills, points, sizeof points);
        EXPECT_STREQ(kills, "50");
        EXPECT_STREQ(points, "00500");
        frame();  // the next row starts
        frame();  // and is done
        EXPECT_EQ(results()->get_row(1)->get_state(), RES::DONE);
        // About three frames, enough for the third row, which needs one to start and one to
        // finish.
        frames(0.05);
        EXPECT_EQ(results()->get_phase(), MENU_MNGR::RESULTSMENU::COUNTED);
        // The next opening counts at the normal speed again.
        menus->release();
        open();
        // The rates are static members, so they outlive the menu object. Without a reset on
        // opening, a hurried count would speed up the next results menu too.
        EXPECT_FLOAT_EQ(MENU_MNGR::RESULTSMENU::kill_rate, 10.0f);
        EXPECT_FLOAT_EQ(MENU_MNGR::RESULTSMENU::score_rate, 2000.0f);
        menus->release();
    }
}

TEST_F(RESULTS, the_buttons_are_enabled_once_counted_and_continue_only_while_the_game_goes_on)
{
    enum END { NORMAL, GAME_OVER, FINISHED };
    const struct {
        END end;
        bool with_rows;
        int continue_state;
    } cases[] = {
        {NORMAL, true, BUTTON::IDLE},
        {NORMAL, false, BUTTON::IDLE},
        {GAME_OVER, true, BUTTON::DISABLED},
        {FINISHED, false, BUTTON::DISABLED},
    };
    for (const auto& c : cases) {
        for (PLAYER::SCORE* s : {score1(), score2()}) {
            s->reset();
            s->set_status(PLAYER::SCORE::PLAYING);
        }
        if (c.with_rows) kill(score1(), "Tank", 2, 100);
        // Both players must be out for the game to be over. The comma keeps both calls under the
        // one condition.
        if (c.end == GAME_OVER) score1()->set_status(PLAYER::SCORE::OUT), score2()->set_status(PLAYER::SCORE::OUT);
        game->set_game_finished(c.end == FINISHED);
        open();
        EXPECT_EQ(button_state("Continue"), BUTTON::DISABLED);
        EXPECT_EQ(button_state("MainMenu"), BUTTON::DISABLED);
        // Stops just short of the half-second start delay. The next step crosses it: 0.45 + 0.1 =
        // 0.55 s without rows, and 0.9 s with a row that needs 0.2 s for its kills and 0.1 s for
        // its points.
        frames(0.45);
        EXPECT_EQ(button_state("MainMenu"), BUTTON::DISABLED) << "before the start delay";
        // Without rows the buttons come at the start delay; a row of two
        // kills takes about a third of a second more.
        frames(c.with_rows ? 0.45 : 0.1);
        EXPECT_EQ(results()->get_phase(), MENU_MNGR::RESULTSMENU::COUNTED) << c.end << c.with_rows;
        EXPECT_EQ(button_state("MainMenu"), BUTTON::IDLE) << c.end;
        // MainMenu is enabled in each case, while Continue stays disabled after a game over or a
        // finished campaign, even though the count is complete.
        EXPECT_EQ(button_state("Continue"), c.continue_state) << c.end;
        menus->release();
    }
}

TEST_F(RESULTS, the_stop_banks_or_saves_both_records_and_goes_where_the_choice_and_the_game_say)
{
    enum END { NORMAL, GAME_OVER, FINISHED };
    const struct {
        const char* what;
        END end;
        const char* button;
        bool saves_unwritable;
        // What follows.
        const char* level_name;
        int level_state;
        const char* menu;
        bool saves;
        int heli_level_index;
    } cases[] = {
        {"Continue leads on", NORMAL, "Continue", false, "Desert02", LEVEL::LEAVE, "none", true, 2},
        {"MainMenu leads back", NORMAL, "MainMenu", false, "MainMenu", LEVEL::LEAVE, "none", true, 2},
        {"after a game over to the highscores", GAME_OVER, "MainMenu", false, "Desert01", LEVEL::RUNNING,
         "HighScoreMenu", false, 0},
        {"the won campaign to the highscores", FINISHED, "MainMenu", false, "Suburbs04", LEVEL::RUNNING,
         "HighScoreMenu", false, 15},
        {"Continue without a save goes to the main menu", NORMAL, "Continue", true, "MainMenu", LEVEL::LEAVE, "none",
         false, 2},
    };
    for (const auto& c : cases) {
        platform::fs_remove("Data\\Heli.sav");
        platform::fs_remove("Data\\JB.sav");
        // Clears whatever the last case left under that name, be it the folder or the plain file
        // that stands in its place.
        std::filesystem::remove_all(folder.dir + "/Data");
        if (c.saves_unwritable) {
            // A plain file with the folder's name keeps the save files from being created inside
            // it, which makes saving fail.
            write_file(folder.dir + "/Data", "a file where the folder should be");
        } else {
            platform::fs_make_folder("Data");
        }
        for (PLAYER::SCORE* s : {score1(), score2()}) {
            s->reset();
            s->set_status(PLAYER::SCORE::PLAYING);
        }
        kill(score1(), "Tank", 2, 100);
        kill(score2(), "Boat", 1, 50);
        if (c.end == GAME_OVER) score1()->set_status(PLAYER::SCORE::OUT), score2()->set_status(PLAYER::SCORE::OUT);
        game->set_game_finished(c.end == FINISHED);
        game->set_level(c.end == FINISHED ? "Suburbs04" : "Desert01");
        level->set_state(LEVEL::RUNNING);
        // The log keeps growing over the cases, so each one compares the number of lines before
        // and after.
        const int lines_before = log_lines_with("nothing to continue");
        open();
        // The buttons are disabled until the count is complete, so the click has to wait for the
        // start delay and the rows.
        frames(1.0);
        click(results(), c.button);
        frames(0.1);
        EXPECT_STREQ(current_name(), c.menu) << c.what;
        EXPECT_STREQ(game->get_level_name(), c.level_name) << c.what;
        EXPECT_EQ(level->get_state(), c.level_state) << c.what;
        // Banked either way: the level's points are in the records.
        EXPECT_EQ(score1()->get_score(), 200) << c.what;
        EXPECT_EQ(score1()->get_pending_score(), 0) << c.what;
        EXPECT_EQ(score2()->get_score(), 50) << c.what;
        EXPECT_EQ(score1()->get_level_index(), c.heli_level_index) << c.what;
        EXPECT_EQ(platform::fs_exists("Data\\Heli.sav"), c.saves) << c.what;
        EXPECT_EQ(platform::fs_exists("Data\\JB.sav"), c.saves) << c.what;
        EXPECT_EQ(log_lines_with("nothing to continue") - lines_before, c.saves_unwritable ? 1 : 0) << c.what;
        menus->release();
        std::filesystem::remove_all(folder.dir + "/Data");
    }
}

TEST_F(RESULTS, the_score_line_holds_the_longest_text_and_every_digit_of_the_score)
{
    // The longest label that fits, with one character left for the terminator.
    const std::string label(GAME::TEXT_LENGTH - 1, 'x');
    auto set_texts = [&](const std::string& third) {
        write_file(folder.dir + "/Strings.txt", "\"Bla\" \"Bla\" \"" + third + "\"\n");
        FILE_DESC f;
        // A fatal check inside a lambda leaves only the lambda, so the label is compared again
        // after the call.
        ASSERT_TRUE(f.open_read("Strings.txt"));
        game->load_strings(&f);
    };
    set_texts(label);
    ASSERT_EQ(std::string(game->get_string3()), label);
    const struct {
        // The digits are padded to six but never cut: the int limits need ten, and eleven with the
        // minus sign. The pending points would push a plain int sum past either limit, and the
        // line must still show the limit itself.
        int banked, pending;
        const char* digits;
    } cases[] = {{300, 0, "000300"}, {0, 0, "000000"}, {INT_MAX, 5, "2147483647"}, {INT_MIN, -1, "-2147483648"}};
    for (const auto& c : cases) {
        score1()->reset();
        score1()->add_score(c.banked);
        score1()->commit();
        score1()->add_score(c.pending);
        EXPECT_EQ(MENU_MNGR::RESULTSMENU::score_line(score1()), label + c.digits) << c.digits;
    }
    // The texts are held by the game object and not by this test, so the short label is put back.
    set_texts("Bla");
}

}  // namespace
