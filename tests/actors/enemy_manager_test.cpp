// The enemy manager's wave script as a level plays it: where and when the grid
// releases its enemies, its commands, the pause, what bad files give, and the
// pool that recycles enemies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "foundation/file_desc.h"

namespace {

using kt_test::ENEMY_END;
using kt_test::ENEMY_TEST;

// The tests drive the manager through files: start() writes and loads a wave script, run(n) steps
// n frames, and the results are read from the active list and the pool. With no delay set, the
// grid uses one row per frame, so the run counts below are counts of rows.
class ENEMY_WAVES : public ENEMY_TEST {
protected:
    void SetUp() override
    {
        ENEMY_TEST::SetUp();
        for (const char* name : {"Tank", "Drone"}) {
            write_enemy(name);
            write_end(name, ENEMY_END{});
        }
    }
    // "Enemies.txt" with these codes and grid lines, loaded and started.
    void start(const std::string& codes, const std::string& grid)
    {
        // END is joined straight onto both arguments, so the last line of each has to bring its
        // own newline. Without it, END would become part of the last code or grid row.
        write_waves("[SETTINGS]\n" + codes + "END\n[SEQUENCE]\n" + grid + "END\n");
        mngr->load();
        mngr->reset_sequence();
    }
    // The active enemies' positions relative to the scroll position, by x.
    std::vector<D3DXVECTOR3> placed()
    {
        // Subtracting the scroll position leaves the offsets the script asked for, however far the
        // level has moved by then.
        D3DXVECTOR3 scroll;
        level->get_scroll_pos(&scroll);
        std::vector<D3DXVECTOR3> out;
        mngr->get_active()->for_each([&](ENEMY_MNGR::ENEMY* e) {
            const D3DXMATRIX* w = e->get_world_matrix();
            out.emplace_back(w->_41 - scroll.x, w->_42 - scroll.y, w->_43 - scroll.z);
        });
        // Sorting by x makes the indexes in the tests independent of the order in the active list.
        std::sort(out.begin(), out.end(), [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x < b.x; });
        return out;
    }
    std::vector<std::string> active_names()
    {
        // Names come in list order, so a comparison with {"Tank", "Drone"} also checks that the
        // Tank was activated first.
        std::vector<std::string> names;
        mngr->get_active()->for_each([&](ENEMY_MNGR::ENEMY* e) { names.emplace_back(e->get_id()->c_str()); });
        return names;
    }
};

TEST_F(ENEMY_WAVES, letters_are_placed_by_their_column_around_column_13_with_the_offsets_of_the_commands)
{
    // Four frames use up Dx, y, z and the first letter row. The next two use Dx=2 and the second
    // one. The first pair keeps its x of -72 and -8 then, since a command affects later rows and
    // not enemies already placed.
    start("Code= Tank A\n", "Dx=8\ny=4\nz=30\n....A.......A\nDx=2\nA............a\n");
    run(4);
    const std::vector<D3DXVECTOR3> first = placed();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(first[0].x, -72.0f);  // (4 - 13) * 8
    EXPECT_FLOAT_EQ(first[1].x, -8.0f);   // (12 - 13) * 8
    EXPECT_FLOAT_EQ(first[0].y, 4.0f);
    EXPECT_FLOAT_EQ(first[0].z, 30.0f);
    run(2);
    const std::vector<D3DXVECTOR3> all = placed();
    ASSERT_EQ(all.size(), 4u) << "a lower-case letter finds its code too";
    EXPECT_FLOAT_EQ(all[0].x, -72.0f);
    EXPECT_FLOAT_EQ(all[1].x, -26.0f);  // (0 - 13) * 2
    EXPECT_FLOAT_EQ(all[2].x, -8.0f);
    EXPECT_FLOAT_EQ(all[3].x, 0.0f);    // column 13
    // Facing down the screen, towards the players.
    const D3DXMATRIX* w = mngr->get_active()->get_first()->get_world_matrix();
    // Minus one in both places is a half turn about the vertical axis.
    EXPECT_FLOAT_EQ(w->_11, -1.0f);
    EXPECT_FLOAT_EQ(w->_33, -1.0f);
}

TEST_F(ENEMY_WAVES, a_negative_z_places_enemies_that_far_beyond_the_top_of_the_view)
{
    // The sign of z chooses the origin. A positive z, like the 30 in the test before, counts from
    // the scroll position, while -10 gives the z of the view's top edge plus 10.
    start("Code= Tank A\n", "z=-10\nA\n");
    run(2);
    ASSERT_EQ(mngr->get_active()->get_count(), 1);
    EXPECT_FLOAT_EQ(mngr->get_active()->get_first()->get_world_matrix()->_43, level->get_view_top_z() + 10.0f);
}

TEST_F(ENEMY_WAVES, a_delay_takes_effect_from_the_row_after_the_next_and_a_blank_line_costs_no_delay)
{
    // Row 0 sets the delay while row 1's time is set already; the blank line
    // inside the grid is an empty row at its end.
    start("Code= Tank A\n", "Delay=2\nA\n\nA\nA\n");
    // At 64 frames a second the loop covers seconds 0 to 7. Frame 0 reads the delay, frame 1
    // spawns the first enemy, and the others follow near frames 129 and 257. The frames left over
    // would show an enemy too many.
    std::vector<double> spawned;  // seconds after the level's start
    for (int frame = 0; frame < 64 * 7; ++frame) {
        const int before = mngr->get_active()->get_count();
        run(1);
        if (mngr->get_active()->get_count() > before) spawned.push_back(frame * FRAME);
    }
    // Within a frame: the game clock's sum may round either way.
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_NEAR(spawned[0], FRAME, 1e-6);
    EXPECT_NEAR(spawned[1] - spawned[0], 2.0, FRAME * 1.01);
    EXPECT_NEAR(spawned[2] - spawned[1], 2.0, FRAME * 1.01);
    EXPECT_EQ(mngr->get_sequence()->get_row_count(), 6) << "the header's line and the blank one";
    char text[ENEMY_MNGR::GRID_WIDTH + 1];
    // The five lines of the grid and its closing row make 6. The blank line sits at index 4,
    // behind the three letter rows, which is why it puts no gap between the first two spawns.
    mngr->get_sequence()->get_row_text(4, text);
    EXPECT_STREQ(text, "");
}

TEST_F(ENEMY_WAVES, while_creation_is_paused_no_row_is_used_up_and_the_grid_resumes_with_the_next_row)
{
    // Two frames use the Delay row and the Tank's row, so the index stands at 2, the Drone's row.
    // Ten seconds of pause are ten times the delay, and the index must not move. After the pause
    // one delay and one spare frame are enough for the Drone.
    start("Code= Tank A\nCode= Drone B\n", "Delay=1\nA\nB\n");
    run(2);
    ASSERT_EQ(active_names(), (std::vector<std::string>{"Tank"}));
    mngr->set_creation_paused(TRUE);
    run(64 * 10);
    EXPECT_EQ(mngr->get_row_index(), 2);
    EXPECT_EQ(mngr->get_active()->get_count(), 1);
    mngr->set_creation_paused(FALSE);
    run(64 + 1);
    EXPECT_EQ(active_names(), (std::vector<std::string>{"Tank", "Drone"}));
    EXPECT_EQ(calls_named("ENEMY_MNGR::set_creation_paused 1"), 1);
}

TEST_F(ENEMY_WAVES, the_rows_letters_spawn_and_everything_else_in_a_row_is_an_empty_cell)
{
    const struct {
        const char* codes;
        const char* row;
        std::vector<std::string> spawned;
    } cases[] = {
        {"Code= Tank A\nCode= Drone B\n", "AB12", {"Tank", "Drone"}},
        {"Code= Tank A\nCode= Drone B\n", "+-.9#A", {"Tank"}},
        // The later definition of a code wins.
        {"Code= Tank A\nCode= Drone A\n", "A", {"Drone"}},
        // A code of two characters never matches a cell.
        {"Code= Tank AB\n", "A", {}},
        // Only the first 25 characters of a row count.
        {"Code= Tank A\n", ".........................AAAAAAAAAAAAAAA", {}},
    };
    // The list is emptied after each case, so the names found belong to that case's row alone.
    for (const auto& c : cases) {
        start(c.codes, std::string(c.row) + "\n");
        run(3);
        EXPECT_EQ(active_names(), c.spawned) << c.row;
        mngr->clear();
    }
    // Of these cases only the one with the code "AB" leaves the letter A undefined. The letters
    // beyond column 24 are cut off before any lookup and add no line.
    EXPECT_EQ(log_lines_with("the grid letter A has no code"), 1) << "once per letter and level";
}

TEST_F(ENEMY_WAVES, a_line_holding_END_in_capitals_ends_the_grid)
{
    // The row count includes one closing row. "A", "A" and the end give 3, and "A", "end", "A" and
    // the end give 4. In the first case the second line already closes the grid, so the last A is
    // not counted. A wave therefore can't place the codes E, N and D next to each other in that
    // order.
    const struct {
        const char* grid;
        int rows;
    } cases[] = {
        {"A\n..END..\nA\n", 2},  // the codes E, N and D side by side
        {"A\nend\nA\n", 4},      // lower case is a row of codes
        {"A\nA\n", 3},
    };
    for (const auto& c : cases) {
        start("Code= Tank A\n", c.grid);
        EXPECT_EQ(mngr->get_sequence()->get_row_count(), c.rows) << c.grid;
    }
}

TEST_F(ENEMY_WAVES, commands_read_the_number_after_their_prefix_in_any_case)
{
    const struct {
        const char* row;
        float scroll_speed, delay, spacing, y, z;
    } cases[] = {
        {"VEL=12.5", 12.5f, 0, 10, 0, 0}, {"Vel=", 0, 0, 10, 0, 0},   {"delay=0.5", 3, 0.5f, 10, 0, 0},
        {"dx=-4", 3, 0, -4, 0, 0},         {"Y=7", 3, 0, 10, 7, 0},    {"z=-3e1", 3, 0, 10, 0, -30},
        {"Delay=x", 3, 0, 10, 0, 0},
    };
    // The expected values also show that a start restores the defaults: spacing is 10 again in the
    // case after "dx=-4", and y is 0 again after "Y=7". The scroll speed belongs to the level, so
    // the test sets it to 3 itself. "Vel=" turns that 3 into 0, because a missing number reads as
    // 0.
    for (const auto& c : cases) {
        level->set_scroll_speed(3.0f);
        start("", std::string(c.row) + "\n");
        run(2);
        EXPECT_FLOAT_EQ(level->get_scroll_speed(), c.scroll_speed) << c.row;
        EXPECT_FLOAT_EQ(mngr->get_row_delay(), c.delay) << c.row;
        EXPECT_FLOAT_EQ(mngr->get_spacing(), c.spacing) << c.row;
        EXPECT_FLOAT_EQ(mngr->get_spawn_offset()->y, c.y) << c.row;
        EXPECT_FLOAT_EQ(mngr->get_spawn_offset()->z, c.z) << c.row;
    }
}

TEST_F(ENEMY_WAVES, broken_wave_files_give_what_they_hold_and_a_log_line_for_each_fault)
{
    const std::string long_name(90, 'L');
    // Row counts include the closing row, also where the file stops without END: "A", "A" and the
    // end of the file give 3. A second [SEQUENCE] replaces the first, so 2 rows remain instead of
    // 4. A refused name costs its own entry only, and "B" after it is still read.
    const struct {
        const char* what;
        std::string text;  // null: no file
        int rows;
        std::vector<std::string> codes;
        const char* logged;
    } cases[] = {
        {"missing", "", 0, {}, "cannot open descriptor file"},
        {"sequence twice", "[SEQUENCE]\nA\nA\nA\nEND\n[SETTINGS]\nC= Tank A\nEND\n[SEQUENCE]\nA\nEND\n", 2, {"A"},
         nullptr},
        {"settings without END", "[SETTINGS]\nC= Tank A\n[SEQUENCE]\nA\nEND\n", 2, {"A"}, "ends without END"},
        {"name too long", "[SETTINGS]\nC= " + long_name + " A\nC= Tank B\nEND\n", 0, {"B"}, "is refused"},
        {"grid at the end of the file", "[SEQUENCE]\nA\nA", 3, {}, nullptr},
        {"a line of 2000 characters", "[SEQUENCE]\n" + std::string(2000, 'A') + "\nEND\n", 2, {},
         "the rest of it is dropped"},
        {"cut in an entry", "[SETTINGS]\nC= Tank", 0, {}, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = folder.dir + "/Levels/Waves/Enemies.txt";
        // Without this, the "missing" case could find a file from before, since an empty text
        // writes none.
        std::remove(path.c_str());
        if (!c.text.empty()) write_waves(c.text);
        // The log keeps growing through the loop, so each case compares with the count before its
        // own load.
        const int logged_before = c.logged ? log_lines_with(c.logged) : 0;
        mngr->load();
        EXPECT_EQ(mngr->get_sequence()->get_row_count(), c.rows) << c.what;
        std::vector<std::string> codes;
        mngr->get_codes()->for_each([&](ENEMY_MNGR::SHORT_ID* s) { codes.emplace_back(s->code.c_str()); });
        EXPECT_EQ(codes, c.codes) << c.what;
        if (c.logged) {
            EXPECT_EQ(log_lines_with(c.logged), logged_before + 1) << c.what;
        }
        // Playing the grid matters most for the cases with 0 to 3 rows, where four frames go at
        // least one step further than the grid is long.
        mngr->reset_sequence();
        run(4);  // no read past the grid
        mngr->clear();
    }
}

TEST_F(ENEMY_WAVES, the_pool_makes_its_counts_of_enemies_within_bounds_and_spawning_takes_from_it)
{
    kt_test::write_file(folder.dir + "/PreCreate.txt",
                        "[ENEMIES_DYN]\nTank 3\nDrone -5\nGhost 100000000\nTank 1\nEND\nTank 9\n");
    FILE_DESC f;
    ASSERT_TRUE(f.open_read("PreCreate.txt"));
    char section[FILE_DESC::NAME_LENGTH];
    // load_pool reads on from the current position, so the section's header has to be consumed
    // first.
    ASSERT_TRUE(f.read_section(section));
    mngr->load_pool(&f);
    int tanks = 0, drones = 0, ghosts = 0;
    mngr->get_pool()->for_each([&](ENEMY_MNGR::ENEMY* e) {
        tanks += *e->get_id() == "Tank";
        drones += *e->get_id() == "Drone";
        ghosts += *e->get_id() == "ghost";
    });
    // Two lines for the same name add up, 3 + 1 = 4, and "Tank 9" stands after END and is not
    // read. The negative count makes no enemy.
    EXPECT_EQ(tanks, 4);
    EXPECT_EQ(drones, 0);
    // The names were written as "Ghost" and still match "ghost", so comparing ids ignores case
    // too.
    EXPECT_EQ(ghosts, ENEMY_MNGR::MAX_POOL_COUNT);
    EXPECT_EQ(log_lines_with("are cut to 1000"), 1);
    EXPECT_EQ(log_lines_with("Ghost.dsc"), 1) << "a missing file is told once per name and level";

    // Spawning takes a pooled enemy (without regard to case); a name without
    // pooled ones makes a new enemy, which goes to the pool at its end.
    ENEMY_MNGR::ENEMY* pooled = mngr->get_pool()->get_first();
    EXPECT_EQ(mngr->get_enemy("TANK"), pooled);
    // get_enemy takes the enemy out of the pool, leaving 3 Tanks and the Ghosts. Until spawn_at it
    // is in neither list, and whoever took it has to activate or release it.
    EXPECT_EQ(mngr->get_pool()->get_count(), 3 + ENEMY_MNGR::MAX_POOL_COUNT);
    const D3DXVECTOR3 at(0, 0, 0);
    mngr->spawn_at(pooled, &at);
    ENEMY_MNGR::ENEMY* drone = spawn("Drone");
    EXPECT_EQ(mngr->get_active()->get_count(), 2);
    mngr->release_enemy(drone);
    EXPECT_EQ(mngr->get_enemy("drone"), drone);
    mngr->release_enemy(drone);
    mngr->release_enemy(drone);  // a second release changes nothing
    // The Drone made by spawn joins the 3 Tanks and the Ghosts, giving 4 plus the maximum. The
    // Tank spawned above remains the one active enemy.
    EXPECT_EQ(mngr->get_pool()->get_count(), 4 + ENEMY_MNGR::MAX_POOL_COUNT);
    EXPECT_EQ(mngr->get_active()->get_count(), 1);
}

TEST_F(ENEMY_WAVES, activated_enemies_take_the_objects_world_matrix_or_as_children_its_local_one)
{
    std::unique_ptr<OBJ_COLLECTION> carrier =
        load(kt_test::scene_text::collection_head("Carrier", 5, 0, 50) +
             kt_test::scene_text::marker("Hook", 2, 1, 0) + kt_test::scene_text::end());
    // The update computes the hook's world matrix from the carrier's: x is 5 + 2 = 7 and z is 50 +
    // 0. activate copies the result, so it has to be current.
    carrier->update(nullptr);
    OBJ3D_BASE* hook = carrier->find_obj("Hook");
    ENEMY_MNGR::ENEMY* alone = mngr->get_enemy("Tank");
    mngr->activate(alone, hook, nullptr);
    EXPECT_FLOAT_EQ(alone->get_world_matrix()->_41, 7.0f);
    EXPECT_FLOAT_EQ(alone->get_world_matrix()->_43, 50.0f);
    EXPECT_EQ(alone->get_parent_link()->parent, nullptr);

    ENEMY_MNGR::ENEMY* child = mngr->get_enemy("Drone");
    mngr->activate(child, hook, alone);
    // With a parent, the hook's local matrix is taken instead. The next frame combines it with the
    // parent's place: x is 7 + 2 = 9, and y is 1 + 1 = 2.
    EXPECT_FLOAT_EQ(child->get_local_matrix()->_41, 2.0f);
    EXPECT_EQ(child->get_parent_link()->parent, alone);
    EXPECT_EQ(child->get_parent_link()->attach_object, hook);
    // Every frame the child is carried by the object.
    run(1);
    EXPECT_FLOAT_EQ(child->get_world_matrix()->_41, 9.0f);
    EXPECT_FLOAT_EQ(child->get_world_matrix()->_42, 2.0f);
    EXPECT_EQ(mngr->get_active()->get_count(), 2);
    mngr->clear();
    EXPECT_EQ(mngr->get_active()->get_count(), 0);
    // Clearing must also take the enemies' colliders out of the collision manager, or it would
    // keep entries for enemies that are gone.
    EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 0);
}

}  // namespace
