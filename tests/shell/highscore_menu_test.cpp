// The highscore menu and its table file: both players' copies entered, sorted
// and cut to ten, the names typed better place first, the table written whole
// at the stop (and not at all when the menu only showed it), the file read
// with its count distrusted, and the difficulty the last row puts in force.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actors/memory_sink.h"
#include "platform/file_system.h"
#include "shell/end_menus_fixture.h"

namespace {

using kt_test::END_MENUS_TEST;
using kt_test::read_file;
using HS = MENU_MNGR::HIGHSCOREMENU;
using BUTTON = MENU_MNGR::BUTTON;

// Takes the highscore menu from opening to closing and checks the table file it leaves behind. A
// test seeds the file, banks the players' scores, opens the menu at a game's end or from the main
// menu, lets frames pass so that Ok arrives, types names and reads the file back. The way of
// opening decides whether the menu enters the scores and writes, or just shows the table. Reader
// and writer are also run without the menu, on cut files, false counts and under a file-size
// limit.
constexpr const char* TABLE_PATH = "Other\\Arial.fon";

// A record with that banked score.
PLAYER::SCORE* record(int score, bool heli, const char* initials = "OLD", int level = 0)
{
    // A record added to a table is not deleted by these tests, while one kept outside a table is
    // held in a unique_ptr.
    auto* r = new PLAYER::SCORE;
    r->add_score(score);
    r->commit();
    r->set_vehicle_flag(heli);
    r->set_initials(initials);
    r->set_level_index(level);
    return r;
}

// (score, initials) of each row of a table.
std::vector<std::pair<int, std::string>> rows_of(HS::TABLE* t)
{
    std::vector<std::pair<int, std::string>> rows;
    for (int i = 0; i < t->get_count(); ++i) rows.emplace_back(t->get(i)->get_score(), t->get(i)->get_initials());
    return rows;
}

class HIGHSCORES : public END_MENUS_TEST {
protected:
    std::string table_file() const { return folder.dir + "/Other/Arial.fon"; }
    void write_table(const std::vector<int>& scores)
    {
        HS::TABLE t;
        // Scores divisible by 200 become helicopter records and the rest jeep records: 800 and 600
        // are helicopter rows, 300 is a jeep row. The icon checks rely on this.
        for (int s : scores) t.add(record(s, s % 200 == 0));
        ASSERT_TRUE(HS::write_table(TABLE_PATH, &t));
    }
    std::vector<std::pair<int, std::string>> file_rows()
    {
        HS::TABLE t;
        // EXPECT rather than ASSERT, because a fatal gtest assertion can stand only in a function
        // that returns void.
        EXPECT_TRUE(HS::read_table(TABLE_PATH, &t));
        return rows_of(&t);
    }
    void set_scores(int heli, int jeep)
    {
        score1()->add_score(heli);
        score1()->commit();
        score2()->add_score(jeep);
        score2()->commit();
    }
    // At the end of a game: opened with no menu before it.
    void open_at_game_end()
    {
        build_menus();
        menus->set_menu("HighscoreMenu");
        ASSERT_EQ(current(), highscores());
    }
    void open_from_main_menu()
    {
        build_menus();
        // MainMenu has to be the current menu before the switch, since being opened from it is
        // what makes the table a mere display; the frames carry the switches through.
        menus->set_menu("MainMenu");
        frame();
        menus->set_menu("HighscoreMenu");
        frame();
        ASSERT_EQ(current(), highscores());
        ASSERT_TRUE(highscores()->is_from_main_menu());
    }
    void type(const std::string& text)
    {
        for (char c : text) highscores()->on_char(static_cast<unsigned char>(c), 0);
    }
    int ok_state() { return highscores()->get_ok_button()->get_state(); }
    bool icon_shown(const char* kind, int row)
    {
        OBJ_COLLECTION* icon = highscores()->find_collection((kind + std::to_string(row)).c_str());
        return icon && icon->is_visible();
    }
};

TEST_F(HIGHSCORES, both_copies_enter_the_table_the_better_placed_is_named_first_and_the_stop_writes_the_ten_best)
{
    enum WHO { NOBODY, HELI, JEEP };
    // The expected file holds both copies sorted in: with 950 and 5000 entering a full table of
    // 1000 down to 100, twelve rows are cut to ten and the 200 and 100 fall out.
    const struct {
        const char* what;
        std::vector<int> table;
        int heli, jeep;
        WHO first, second;
        std::vector<std::pair<int, std::string>> file;  // after typing "ABC", then "XY"
    } cases[] = {
        {"an empty table, the helicopter better", {}, 500, 300, HELI, JEEP, {{500, "ABC"}, {300, "XY"}}},
        {"an empty table, the jeep better", {}, 100, 900, JEEP, HELI, {{900, "ABC"}, {100, "XY"}}},
        {"a full table that only the helicopter beats",
         {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 150, 50, HELI, NOBODY,
         {{1000, "OLD"}, {900, "OLD"}, {800, "OLD"}, {700, "OLD"}, {600, "OLD"}, {500, "OLD"}, {400, "OLD"},
          {300, "OLD"}, {200, "OLD"}, {150, "ABC"}}},
        {"a full table both beat", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 950, 5000, JEEP, HELI,
         {{5000, "ABC"}, {1000, "OLD"}, {950, "XY"}, {900, "OLD"}, {800, "OLD"}, {700, "OLD"}, {600, "OLD"},
          {500, "OLD"}, {400, "OLD"}, {300, "OLD"}}},
        {"a full table neither beats", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 10, 20, NOBODY, NOBODY,
         {{1000, "OLD"}, {900, "OLD"}, {800, "OLD"}, {700, "OLD"}, {600, "OLD"}, {500, "OLD"}, {400, "OLD"},
          {300, "OLD"}, {200, "OLD"}, {100, "OLD"}}},
    };
    for (const auto& c : cases) {
        platform::fs_remove(TABLE_PATH);
        // With no rows nothing is written, so the menu meets a missing file rather than an empty
        // table.
        if (!c.table.empty()) write_table(c.table);
        // set_scores() adds to what the players hold, so without the reset the second case could
        // start from the first one's 500 and 300.
        for (PLAYER::SCORE* s : {score1(), score2()}) s->reset();
        set_scores(c.heli, c.jeep);
        // A running level with another name, so that the LEAVE and MainMenu checked below must
        // come from closing the menu.
        level->set_state(LEVEL::RUNNING);
        game->set_level("Desert03");
        open_at_game_end();
        HS* menu = highscores();
        auto who = [&](PLAYER::SCORE* r) {
            // Null is tested first: a copy that missed the table may have a null entry, and a null
            // edited record would then be taken for that player.
            return r == nullptr ? NOBODY : r == menu->get_heli_entry() ? HELI : r == menu->get_jeep_entry() ? JEEP : NOBODY;
        };
        EXPECT_EQ(who(menu->get_edited()), c.first) << c.what;
        EXPECT_EQ(menu->get_table()->get_count(), static_cast<int>(c.file.size())) << c.what;
        frame();  // "Ok" arrives: disabled while a name is wanted
        EXPECT_EQ(ok_state(), c.first == NOBODY ? BUTTON::IDLE : BUTTON::DISABLED) << c.what;
        type("ABC\r");
        EXPECT_EQ(who(menu->get_edited()), c.second) << c.what;
        if (c.second != NOBODY) {
            // The second entry stands in its own row.
            const int row = menu->get_table()->index_of(menu->get_edited());
            // Rows start at 3 and go down by half a unit: 950 in row 2 of the full table stands at
            // 3 - 0.5 * 2 = 2.
            EXPECT_FLOAT_EQ(menu->get_name_entry()->get_position()->y, 3.0f - 0.5f * row) << c.what;
            EXPECT_FLOAT_EQ(menu->get_name_entry()->get_position()->x, -4.0f + 2.0f) << c.what;
        }
        type("XY\r");
        EXPECT_EQ(menu->get_edited(), nullptr) << c.what;
        EXPECT_EQ(ok_state(), BUTTON::IDLE) << c.what;
        click(menu, "Ok");
        frame();
        EXPECT_STREQ(current_name(), "MainMenu") << c.what;
        EXPECT_EQ(level->get_state(), LEVEL::LEAVE) << c.what;
        EXPECT_STREQ(game->get_level_name(), "MainMenu") << c.what;
        std::vector<std::pair<int, std::string>> expected = c.file;
        if (c.first == NOBODY) {
            // Nobody typed: the keys went nowhere.
            for (auto& row : expected) row.second = "OLD";
        }
        // The file is read before release(), so closing the menu must have written it by itself.
        EXPECT_EQ(file_rows(), expected) << c.what;
        menus->release();
    }
}

TEST_F(HIGHSCORES, keys_wait_for_ok_escape_does_nothing_in_an_entry_and_enter_alone_stores_an_empty_name)
{
    set_scores(300, 200);
    open_at_game_end();
    HS* menu = highscores();
    type("Q");
    EXPECT_STREQ(menu->get_name_entry()->get_text(), "") << "before Ok has arrived";
    frame();
    ASSERT_TRUE(menu->is_ok_settled());
    // Escape ends this literal because a hex escape takes in all hex digits after it: \x1bCDE
    // would be a single escape.
    type("AB\x1b");
    EXPECT_STREQ(menu->get_name_entry()->get_text(), "AB");
    EXPECT_EQ(current(), menu) << "Escape neither ends the entry nor closes";
    EXPECT_EQ(menu->get_edited(), menu->get_heli_entry());
    // AB is already there, so C fills the third place, D and E are dropped and Enter stores ABC.
    type("CDE\r");  // three at most
    EXPECT_STREQ(menu->get_table()->get(0)->get_initials(), "ABC");
    type("\r");
    EXPECT_STREQ(menu->get_table()->get(1)->get_initials(), "");
    EXPECT_EQ(menu->get_edited(), nullptr);
    // With no name wanted Enter leaves for the main menu.
    type("\r");
    frame();
    EXPECT_STREQ(current_name(), "MainMenu");
}

TEST_F(HIGHSCORES, opened_from_the_main_menu_it_only_shows_the_table_and_leaves_the_file_alone)
{
    for (bool with_file : {true, false}) {
        platform::fs_remove(TABLE_PATH);
        if (with_file) write_table({800, 600, 300});
        const std::string before = with_file ? read_file(table_file()) : "";
        // Both would lead the table if they were entered, so the unchanged row count shows that
        // they were not.
        set_scores(5000, 4000);
        open_from_main_menu();
        HS* menu = highscores();
        EXPECT_EQ(menu->get_edited(), nullptr);
        EXPECT_EQ(menu->get_table()->get_count(), with_file ? 3 : 0);
        // Rows of helicopter records show the helicopter icon, jeep rows the
        // jeep icon, rows without a record neither.
        if (with_file) {
            EXPECT_TRUE(icon_shown("HeliIcon_", 0));
            EXPECT_FALSE(icon_shown("JeepIcon_", 0));
            EXPECT_TRUE(icon_shown("JeepIcon_", 2));
            EXPECT_FALSE(icon_shown("HeliIcon_", 2));
        }
        EXPECT_FALSE(icon_shown("HeliIcon_", 3));
        EXPECT_FALSE(icon_shown("JeepIcon_", 9));
        frames(0.1);
        EXPECT_EQ(ok_state(), BUTTON::IDLE);
        type("\x1b");
        frame();
        EXPECT_STREQ(current_name(), "MainMenu");
        // Closing after a mere look leaves the running level and its name alone, unlike at a
        // game's end.
        EXPECT_EQ(level->get_state(), LEVEL::RUNNING);
        EXPECT_STREQ(game->get_level_name(), "Desert01");
        EXPECT_EQ(platform::fs_exists(TABLE_PATH), with_file);
        if (with_file) EXPECT_EQ(read_file(table_file()), before);
        menus->release();
    }
}

TEST_F(HIGHSCORES, the_difficulty_of_the_last_row_read_is_in_force_after_the_start)
{
    MEMORY_SINK bytes;
    bytes.write_dword(2);
    PLAYER::SCORE a, b;
    // write() takes the factors from these globals, so each record carries the values set just
    // before it.
    enemy_hp_factor = 0.5f, enemy_shot_speed_factor = 1.0f;
    a.write(bytes);
    enemy_hp_factor = 1.5f, enemy_shot_speed_factor = 2.0f;
    b.write(bytes);
    kt_test::write_file(table_file(), bytes.bytes);
    enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    open_from_main_menu();
    EXPECT_FLOAT_EQ(enemy_hp_factor, 1.5f);
    EXPECT_FLOAT_EQ(enemy_shot_speed_factor, 2.0f);
}

TEST_F(HIGHSCORES, a_row_shows_rank_name_level_within_area_and_score)
{
    // Five levels make an area, and the text is level within area, then area: index 7 gives 7 % 5
    // + 1 = 3 and 7 / 5 + 1 = 2, so 03/02. For -1 the same sums, rounding toward zero, give 00/01.
    // Scores are padded to five places including the sign, and longer ones are not cut.
    const struct {
        int level, score;
        const char* level_text;
        const char* score_text;
    } cases[] = {{0, 0, "01/01", "00000"},  {4, 12, "05/01", "00012"},     {5, 99999, "01/02", "99999"},
                 {7, 300, "03/02", "00300"}, {14, 123456, "05/03", "123456"}, {-1, -5, "00/01", "-0005"}};
    for (const auto& c : cases) {
        std::unique_ptr<PLAYER::SCORE> r(record(c.score, true, "ZZ", c.level));
        char cells[HS::COLUMN_COUNT][HS::CELL_SIZE];
        HS::format_row(r.get(), cells);
        EXPECT_STREQ(cells[HS::LEVEL], c.level_text) << c.level;
        EXPECT_STREQ(cells[HS::SCORE], c.score_text) << c.score;
        EXPECT_STREQ(cells[HS::NAME], "ZZ");
        EXPECT_STREQ(cells[HS::RANK], game->get_rank_name(0));
    }
}

TEST_F(HIGHSCORES, a_damaged_table_keeps_the_records_read_whole_and_builds_no_more_than_ten)
{
    HS::TABLE three;
    for (int s : {30, 20, 10}) three.add(record(s, true));
    const std::string whole = HS::table_bytes(&three);
    // Where each record starts in the file.
    std::vector<size_t> starts;
    {
        HS::TABLE part;
        for (int i = 0; i < 3; ++i) {
            // The size of a table with the i records before it is the offset where record i
            // starts.
            starts.push_back(HS::table_bytes(&part).size());
            part.add(record(three.get(i)->get_score(), true));
        }
    }
    // Cut anywhere: every record that begins before the cut is kept.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        kt_test::write_file(table_file(), whole.substr(0, cut));
        HS::TABLE t;
        ASSERT_TRUE(HS::read_table(TABLE_PATH, &t));
        int expected = 0;
        // One byte past its start is enough for a record to count, with the rest of it missing; a
        // cut inside the four count bytes gives none.
        for (size_t s : starts) expected += cut > s && cut >= 4 ? 1 : 0;
        EXPECT_EQ(t.get_count(), expected) << "cut at " << cut;
    }
    auto with_count = [&](uint32_t count, int records, const char* initials = "OLD") {
        MEMORY_SINK bytes;
        bytes.write_dword(count);
        for (int i = 0; i < records; ++i) {
            std::unique_ptr<PLAYER::SCORE> r(record(100 - i, true, initials));
            r->write(bytes);
        }
        return bytes.bytes;
    };
    const std::string long_initials(60, 'I');
    // The reader stops at the end of the data whatever the count says, takes 0xFFFFFFFF as -1 and
    // so reads nothing, and ends at ten rows.
    const struct {
        const char* what;
        std::string bytes;
        int count;
    } cases[] = {
        {"a huge count over two records", with_count(0x7FFFFFFFu, 2), 2},
        {"twelve records", with_count(12, 12), 10},
        {"a negative count", with_count(0xFFFFFFFFu, 2), 0},
        {"sixty-character initials", with_count(1, 1, long_initials.c_str()), 1},
    };
    for (const auto& c : cases) {
        kt_test::write_file(table_file(), c.bytes);
        HS::TABLE t;
        ASSERT_TRUE(HS::read_table(TABLE_PATH, &t));
        EXPECT_EQ(t.get_count(), c.count) << c.what;
    }
    HS::TABLE t;
    // The file is still the last case of the loop, the sixty-character initials, so that row has
    // to stay last.
    ASSERT_TRUE(HS::read_table(TABLE_PATH, &t));
    EXPECT_EQ(std::string(t.get(0)->get_initials()), long_initials.substr(0, PLAYER::SCORE::INITIALS_LENGTH - 1));
    // No file: false, and what the table held stays.
    platform::fs_remove(TABLE_PATH);
    EXPECT_FALSE(HS::read_table(TABLE_PATH, &t));
    EXPECT_EQ(t.get_count(), 1);
}

// A child process writes the table under a file-size limit; it exits 0 when
// the write answered false.
int write_in_child(HS::TABLE* t, rlim_t size_limit)
{
    // A child takes the limit, because it holds for a whole process and a lowered hard limit
    // cannot be raised again without privileges.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default going past the limit kills the process with this signal; ignored, the write
        // fails with an error that write_table() can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{size_limit, size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit() skips the exit handlers and stream flushes inherited from the test program.
        _exit(HS::write_table(TABLE_PATH, t) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 marks a child that did not exit by itself, so a crash is not taken for either answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HIGHSCORES, a_table_that_cannot_be_written_whole_leaves_the_old_file_byte_for_byte)
{
    write_table({900, 800, 700});
    const std::string before = read_file(table_file());
    HS::TABLE t;
    for (int s : {5000, 4000, 3000, 2000, 1000}) t.add(record(s, true, "NEW"));
    const rlim_t size = HS::table_bytes(&t).size();
    // The limits run from failing at the first byte to missing just the very last one.
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{12}, size - 1}) {
        EXPECT_EQ(write_in_child(&t, limit), 0) << "limit " << limit;
        EXPECT_EQ(read_file(table_file()), before) << "limit " << limit;
        // No temporary file may stay behind after a failed write.
        EXPECT_EQ(kt_test::folder_entries(folder.dir + "/Other"), (std::set<std::string>{"Arial.fon", "Font1.fon"}));
    }
    EXPECT_EQ(write_in_child(&t, size), 1);
    EXPECT_EQ(read_file(table_file()), HS::table_bytes(&t));
    EXPECT_EQ(file_rows().size(), 5u);
}

}  // namespace
