// A player's record: its counters and kills, and its binary form as the save
// files and the highscore rows hold it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "actors/player.h"
#include "foundation/file_bin.h"
#include "shell/game.h"
#include "support/test_support.h"

namespace {

// Little-endian words and zero-terminated strings, as the table of the file
// form lists them.
std::string le32(uint32_t v)
{
    std::string b(4, '\0');
    // Shifting takes the bytes from the value itself, lowest first, so the result does not depend
    // on the byte order of the machine: 700 is 0x2BC and gives BC 02 00 00.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}
// The terminator is added as a string of one zero character, because a literal holding only a zero
// would count as an empty C string and add nothing. It is part of the length: text("ABC") is 4
// bytes long.
std::string text(const std::string& s) { return s + std::string(1, '\0'); }
uint32_t float_bits(float f)
{
    uint32_t bits;
    // Copying the bytes is the defined way to see a float as an integer. 1.5f gives 0x3FC00000,
    // which le32 turns into 00 00 C0 3F.
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Gives the tests a fresh folder as the working directory, so that the relative names passed to
// save, load and the log land in it, and an input set named MouseKeys. A record is stored with the
// name of its set and finds the set again among those of the game, so the set must be registered
// before a table is read. fill() builds a record and table() spells out the bytes it must save as.
class RECORD : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("record");
        cwd = std::make_unique<kt_test::SCOPED_CWD>(folder);
        game = GAME::get_instance();
        mouse_keys = new KTINPUT_HANDLER::SET("MouseKeys");
        game->get_input_sets()->add(mouse_keys);
        // The two factors are globals that reading a record overwrites. They go back to 1 here and
        // in TearDown, so that the difficulty of one test does not reach the next.
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    }
    void TearDown() override
    {
        // The game is a singleton that outlives the test, so the set has to leave its list;
        // otherwise the next SetUp would add a second set of the same name.
        game->get_input_sets()->remove(mouse_keys, TRUE);
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        cwd.reset();
    }

    // The record of the byte table: two kinds killed, pending values that are
    // not stored, player 1's set.
    void fill(PLAYER::SCORE* r)
    {
        r->set_initials("ABC");
        r->set_inputset(mouse_keys);
        r->set_level_index(3);
        // The status must be PLAYING before the kills below, since count_kill ignores a player who
        // is not in play.
        r->set_status(PLAYER::SCORE::PLAYING);
        ID_STRING tank("Tank_light"), heli("Heli_3");
        for (int i = 0; i < 5; ++i) r->count_kill(&tank, 100);
        for (int i = 0; i < 2; ++i) r->count_kill(&heli, 100);
        r->add_rank_score(700);
        r->add_lives(-1);
        r->add_continues(1);
        // Seven kills at 100 points bank a score of 700, and 5 starting lives less one bank 4.
        // What follows the commit stays in the level part: get_lives() then answers 2 and score
        // plus pending score is 780, while the saved bytes still say 4 and 700.
        r->commit();
        r->add_score(50);
        r->add_lives(-2);
        r->count_kill(&tank, 30);
    }
    std::string table() const
    {
        // The fields end at these offsets: initials 4, level index 8, score 12, rank score 16,
        // vehicle flag 20, lives 24, continues 28, set name 38, item count 42, Tank 51, Heli 60,
        // and the two factors 64 and 68. Other tests cut or patch records at these offsets, so a
        // change of the layout has to be carried into them.
        return text("ABC") + le32(3) + le32(700) + le32(700) + le32(1) + le32(4) + le32(1) + text("MouseKeys") +
               le32(2) + text("Tank") + le32(5) + text("Heli") + le32(2) + le32(float_bits(1.5f)) +
               le32(float_bits(2.0f));
    }
    BOOL read_bytes(PLAYER::SCORE* r, const std::string& bytes)
    {
        kt_test::write_file(folder + "/in.rec", bytes);
        FILE_BIN file;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that returns a BOOL.
        EXPECT_TRUE(file.open_read("in.rec"));
        return r->read(file);
    }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = kt_test::read_file(folder + "/LogFile.TxT");
        int n = 0;
        // This counts occurrences, not lines, so it equals the number of lines only for a part
        // that stands once in a line.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }

    std::string folder;
    std::unique_ptr<kt_test::SCOPED_CWD> cwd;
    GAME* game = nullptr;
    KTINPUT_HANDLER::SET* mouse_keys = nullptr;
};

// Other tests calculate from these starting values, above all from the 5 lives: one death leaves
// 4, and a test that wants a single life adds -4.
TEST_F(RECORD, a_new_record_is_a_new_games_player_on_the_default_set)
{
    PLAYER::SCORE r;
    EXPECT_STREQ(r.get_initials(), "AAA");
    EXPECT_EQ(r.get_lives(), 5);
    EXPECT_EQ(r.get_continues(), 0);
    EXPECT_EQ(r.get_status(), PLAYER::SCORE::NOT_JOINED);
    EXPECT_TRUE(r.get_free_spawn());
    EXPECT_EQ(r.get_score() + r.get_pending_score(), 0);
    EXPECT_EQ(r.get_level_index(), 0);
    EXPECT_EQ(r.get_inputset(), game->get_default_inputset());
}

TEST_F(RECORD, the_saved_bytes_are_the_banked_values_field_by_field_then_the_difficulty)
{
    PLAYER::SCORE r;
    fill(&r);
    // The factors are set after fill() because they are no part of the record object; save() takes
    // them from the globals when it writes.
    enemy_hp_factor = 1.5f;
    enemy_shot_speed_factor = 2.0f;
    ASSERT_TRUE(r.save("saved.sav"));
    EXPECT_EQ(kt_test::read_file(folder + "/saved.sav"), table());
    // The file form through FILE_BIN is the same.
    {
        // The block ends the life of the file object before its bytes are read back below.
        FILE_BIN file;
        ASSERT_TRUE(file.open_write("written.sav"));
        r.write(file);
    }
    EXPECT_EQ(kt_test::read_file(folder + "/written.sav"), table());
}

TEST_F(RECORD, reading_the_table_back_restores_the_banked_values_zeroes_the_level_and_sets_the_difficulty)
{
    PLAYER::SCORE r;
    // The record starts with a kill, points and lives of its own, so that leftovers would show:
    // the three pending lives would make 7 instead of the 4 of the table, and Old would be a third
    // item.
    r.set_status(PLAYER::SCORE::PLAYING);
    ID_STRING old("Old");
    r.count_kill(&old, 5);
    r.add_score(999);
    r.add_lives(3);
    ASSERT_TRUE(read_bytes(&r, table()));
    EXPECT_STREQ(r.get_initials(), "ABC");
    EXPECT_EQ(r.get_level_index(), 3);
    EXPECT_EQ(r.get_score(), 700);
    EXPECT_EQ(r.get_pending_score(), 0);
    EXPECT_EQ(r.get_rank_score(), 700);
    EXPECT_EQ(r.get_lives(), 4);
    EXPECT_EQ(r.get_continues(), 1);
    EXPECT_TRUE(r.get_vehicle_flag());
    EXPECT_EQ(r.get_inputset(), mouse_keys);
    ASSERT_EQ(r.get_items()->get_count(), 2);
    const PLAYER::SCORE::COUNTED_ITEM* tank = r.get_items()->get_first();
    const PLAYER::SCORE::COUNTED_ITEM* heli = r.get_items()->get_next(r.get_items()->get_first());
    EXPECT_STREQ(tank->name.c_str(), "Tank");
    EXPECT_EQ(tank->count_total, 5);
    // The file holds only a name and a total for an item, so the level count and the points of a
    // restored item are 0.
    EXPECT_EQ(tank->count_level, 0);
    EXPECT_EQ(tank->points, 0);
    EXPECT_STREQ(heli->name.c_str(), "Heli");
    EXPECT_EQ(heli->count_total, 2);
    EXPECT_EQ(enemy_hp_factor, 1.5f);
    EXPECT_EQ(enemy_shot_speed_factor, 2.0f);
}

TEST_F(RECORD, a_record_cut_anywhere_reads_the_fields_before_the_cut_and_keeps_the_rest)
{
    // Each field with the offset at which it is whole and a test that it holds
    // what the table gave (true) or what the record held before (false).
    const std::string whole = table();
    using SEEN = std::function<bool(PLAYER::SCORE*)>;
    // The item count and the items are missing from this list because the number of items changes
    // in both directions as the cut moves; they are checked on their own at the end of the loop.
    const std::vector<std::pair<size_t, SEEN>> fields = {
        {4, [](PLAYER::SCORE* r) { return std::string(r->get_initials()) == "ABC"; }},
        {8, [](PLAYER::SCORE* r) { return r->get_level_index() == 3; }},
        {12, [](PLAYER::SCORE* r) { return r->get_score() == 700; }},
        {16, [](PLAYER::SCORE* r) { return r->get_rank_score() == 700; }},
        {20, [](PLAYER::SCORE* r) { return r->get_vehicle_flag() == TRUE; }},
        {24, [](PLAYER::SCORE* r) { return r->get_lives() == 4; }},
        {28, [](PLAYER::SCORE* r) { return r->get_continues() == 1; }},
        {38, [this](PLAYER::SCORE* r) { return r->get_inputset() == mouse_keys; }},
        {64, [](PLAYER::SCORE*) { return enemy_hp_factor == 1.5f; }},
        {68, [](PLAYER::SCORE*) { return enemy_shot_speed_factor == 2.0f; }},
    };
    ASSERT_EQ(whole.size(), 68u);
    // Runs from the empty file to the whole one, a byte at a time. Only the last turn, with all 68
    // bytes, may answer TRUE.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        PLAYER::SCORE r;
        // The values set here differ from those of the table, and so do the defaults left alone,
        // such as 5 lives and no continues. A field that was not reached can therefore be told
        // from one that was read.
        r.set_initials("OLD");
        r.set_vehicle_flag(FALSE);
        r.set_level_index(9);
        r.set_status(PLAYER::SCORE::PLAYING);
        ID_STRING kept("Kept");
        r.count_kill(&kept, 10);  // also 10 points pending
        r.add_lives(2);
        EXPECT_EQ(read_bytes(&r, whole.substr(0, cut)), cut == whole.size()) << cut;
        EXPECT_EQ(r.get_pending_score(), 0) << cut;
        // The two pending lives are dropped even when nothing could be read, so the answer before
        // byte 24 is the banked 5 and not 7.
        EXPECT_EQ(r.get_lives(), cut >= 24 ? 4 : 5) << "the level part is zeroed at " << cut;
        for (size_t i = 0; i < fields.size(); ++i) {
            // A field changes only when it is whole: at cut 23 three bytes of the lives are there,
            // and the old number must still stand.
            EXPECT_EQ(fields[i].second(&r), fields[i].first <= cut) << "field " << i << " cut at " << cut;
        }
        // Until the count is read the old item stays; then the list holds the
        // whole items read.
        const int items = cut < 42 ? 1 : cut < 51 ? 0 : cut < 60 ? 1 : 2;
        // At cut 42 the count is whole and Kept is gone. At 51 Tank has both its name and its
        // number. At 56 the name of Heli is whole but its number is not, so the list still holds
        // one item. The ASSERT guards get_first() below.
        ASSERT_EQ(r.get_items()->get_count(), items) << cut;
        if (items) {
            EXPECT_STREQ(r.get_items()->get_first()->name.c_str(), cut < 42 ? "Kept" : "Tank") << cut;
        }
    }
}

// A long string must be consumed up to its terminator although only its beginning is kept. If
// reading stopped after the 39 initials that fit, the other 21 letters would be taken for the
// level index and the fields after it would shift too.
TEST_F(RECORD, strings_longer_than_their_field_are_cut_and_the_next_field_reads_from_its_place)
{
    const std::string initials60(60, 'I');
    const std::string set80 = "MouseKeys" + std::string(80, 'x');
    const std::string kind90(90, 'K');
    const std::string bytes = text(initials60) + le32(3) + le32(1) + le32(2) + le32(0) + le32(5) + le32(0) +
                              text(set80) + le32(1) + text(kind90) + le32(7) + le32(float_bits(0.5f)) +
                              le32(float_bits(1.0f));
    PLAYER::SCORE r;
    ASSERT_TRUE(read_bytes(&r, bytes));
    EXPECT_EQ(std::string(r.get_initials()), std::string(39, 'I'));
    EXPECT_EQ(r.get_level_index(), 3);
    EXPECT_EQ(r.get_lives(), 5);
    EXPECT_FALSE(r.get_vehicle_flag());
    EXPECT_EQ(r.get_inputset(), game->get_default_inputset()) << "a set name cut to 79 characters names no set";
    ASSERT_EQ(r.get_items()->get_count(), 1);
    EXPECT_EQ(std::string(r.get_items()->get_first()->name.c_str()), std::string(79, 'K'));
    EXPECT_EQ(r.get_items()->get_first()->count_total, 7);
    EXPECT_EQ(enemy_hp_factor, 0.5f);
}

TEST_F(RECORD, the_item_count_is_not_trusted_and_an_unknown_set_gives_the_default_one)
{
    const std::string head = text("ABC") + le32(1) + le32(2) + le32(3) + le32(1) + le32(4) + le32(0) + text("Nobody");
    const std::string two_items = text("Tank") + le32(5) + text("Heli") + le32(2);
    const std::string factors = le32(float_bits(1.5f)) + le32(float_bits(2.0f));
    const struct {
        const char* what;
        std::string bytes;
        BOOL whole;
        int items;
    } cases[] = {
        {"count -1", head + le32(0xFFFFFFFFu) + factors, TRUE, 0},
        {"count 0", head + le32(0) + factors, TRUE, 0},
        {"count 2", head + le32(2) + two_items + factors, TRUE, 2},
        {"count 3 with two in the file", head + le32(3) + two_items, FALSE, 2},
        // The factors' bytes read as one more item before the file ends.
        {"count 2147483647", head + le32(2147483647u) + two_items + factors, FALSE, 3},
    };
    // With the count 2147483647 the reader goes on into the factors, 00 00 C0 3F 00 00 00 40. The
    // first zero is an empty name and the next four bytes are its number, which makes a third
    // item. The zero after that is another empty name, but only two bytes are left for its number,
    // so the read fails with three items in the list.
    for (const auto& c : cases) {
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        PLAYER::SCORE r;
        // The record starts on a set other than the default, so the check below shows that an
        // unknown name replaces the set and does not merely leave it alone.
        r.set_inputset(mouse_keys);
        EXPECT_EQ(read_bytes(&r, c.bytes), c.whole) << c.what;
        EXPECT_EQ(r.get_items()->get_count(), c.items) << c.what;
        EXPECT_EQ(r.get_inputset(), game->get_default_inputset()) << c.what;
        // The factors stand after the items, so a list that runs into the end of the file leaves
        // them at 1.
        EXPECT_EQ(enemy_hp_factor, c.whole ? 1.5f : 1.0f) << c.what;
    }
}

// A refused factor does not spoil the record: the read still answers TRUE, the value in force
// before stays, and one log line is written for that factor. The two are judged separately, so a
// NaN beside 2.0 still lets the 2.0 in.
TEST_F(RECORD, a_stored_factor_that_is_no_positive_number_is_not_put_in_force)
{
    const std::string head = text("ABC") + le32(1) + le32(2) + le32(3) + le32(1) + le32(4) + le32(0) +
                             text("MouseKeys") + le32(0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float hp, shot_speed;
        float hp_after, shot_speed_after;
        int log_lines;
    } cases[] = {
        {nan, 2.0f, 1.25f, 2.0f, 1}, {inf, -inf, 1.25f, 1.75f, 2}, {0.0f, -1.0f, 1.25f, 1.75f, 2},
        {0.5f, nan, 0.5f, 1.75f, 1}, {1.5f, 2.0f, 1.5f, 2.0f, 0},
    };
    int lines = 0;
    for (const auto& c : cases) {
        // Neither value is 1, so keeping the old factor can be told from falling back to a
        // default.
        enemy_hp_factor = 1.25f;
        enemy_shot_speed_factor = 1.75f;
        PLAYER::SCORE r;
        EXPECT_TRUE(read_bytes(&r, head + le32(float_bits(c.hp)) + le32(float_bits(c.shot_speed))));
        EXPECT_EQ(enemy_hp_factor, c.hp_after);
        EXPECT_EQ(enemy_shot_speed_factor, c.shot_speed_after);
        lines += c.log_lines;
        // The log is not emptied between the cases, so the expected number is a running sum: 1, 3,
        // 5, 6, 6.
        EXPECT_EQ(log_lines_with("no positive number"), lines);
    }
}

// The kind is what stands before the first underscore, and it is compared without regard to case
// with the beginning of the item names, in list order. The direction matters: Tanker does not
// count on Tank, because the item's name must begin with the kind and not the other way round.
TEST_F(RECORD, kills_count_on_the_first_item_whose_name_begins_with_the_kind_cut_before_its_underscore)
{
    PLAYER::SCORE r;
    r.set_status(PLAYER::SCORE::PLAYING);
    const struct {
        const char* enemy;
        int points;
        std::vector<std::pair<std::string, int>> items;  // name, level count
    } steps[] = {
        {"Tank_A", 10, {{"Tank", 1}}},
        {"TANK_b_2", 20, {{"Tank", 2}}},
        {"Tanker_1", 30, {{"Tank", 2}, {"Tanker", 1}}},  // a longer kind: an item of its own
        {"Tan", 40, {{"Tank", 3}, {"Tanker", 1}}},       // a prefix of an item's name counts on it
        {"_x", 50, {{"Tank", 4}, {"Tanker", 1}}},        // an empty kind begins every name
    };
    int score = 0;
    for (const auto& s : steps) {
        ID_STRING kind(s.enemy);
        // The steps build on one another, so the expected lists hold the kills of the earlier
        // steps as well, and their order cannot be changed.
        r.count_kill(&kind, s.points);
        score += s.points;
        std::vector<std::pair<std::string, int>> items;
        for (auto* i = r.get_items()->get_first(); i; i = r.get_items()->get_next(i)) {
            items.emplace_back(i->name.c_str(), i->count_level);
        }
        EXPECT_EQ(items, s.items) << s.enemy;
        EXPECT_EQ(r.get_pending_score(), score) << s.enemy;
    }
    // An item keeps the points of its last kill and not their sum: Tank got 10, 20, 40 and 50.
    EXPECT_EQ(r.find_item("tank_z")->points, 50);
    EXPECT_EQ(r.find_item("Tanker_9")->points, 30);
    EXPECT_EQ(r.find_item("Jeep"), nullptr);

    for (int status : {PLAYER::SCORE::NOT_JOINED, PLAYER::SCORE::OUT}) {
        // A player who has not joined or is out gets neither kills nor points. Boat would show up
        // as a third item.
        r.set_status(status);
        ID_STRING tank("Tank_A"), boat("Boat");
        r.count_kill(&tank, 10);
        r.count_kill(&boat, 10);
        EXPECT_EQ(r.get_items()->get_count(), 2) << status;
        EXPECT_EQ(r.get_pending_score(), score) << status;
    }
    r.set_status(PLAYER::SCORE::PLAYING);
    ID_STRING tanker("Tanker");
    // Tanker rises from 1 kill to 6 and passes Tank with its 4, so sorting has to swap the two.
    for (int i = 0; i < 5; ++i) r.count_kill(&tanker, 1);
    r.sort_items();
    EXPECT_STREQ(r.get_items()->get_first()->name.c_str(), "Tanker") << "most kills of the level first";
    EXPECT_EQ(r.get_items()->get_count(), 2);
}

TEST_F(RECORD, commit_banks_each_level_part_once_and_discarding_drops_them)
{
    PLAYER::SCORE r;
    r.set_status(PLAYER::SCORE::PLAYING);
    ID_STRING tank("Tank_1");
    r.count_kill(&tank, 100);
    r.add_rank_score(20);
    r.add_lives(-2);
    r.add_continues(1);
    // The second round commits with empty level parts and must find the same numbers; a part left
    // standing after the first commit would be banked twice.
    for (int i = 0; i < 2; ++i) {
        r.commit();
        EXPECT_EQ(r.get_score(), 100);
        EXPECT_EQ(r.get_pending_score(), 0);
        EXPECT_EQ(r.get_rank_score(), 20);
        EXPECT_EQ(r.get_lives(), 3);
        EXPECT_EQ(r.get_continues(), 1);
        EXPECT_EQ(r.get_items()->get_first()->count_total, 1);
        EXPECT_EQ(r.get_items()->get_first()->count_level, 0);
    }
    r.count_kill(&tank, 100);
    r.add_lives(4);
    // The kill and the four lives since the last commit go, and the banked score, lives and total
    // stay.
    r.discard_pending();
    EXPECT_EQ(r.get_score() + r.get_pending_score(), 100);
    EXPECT_EQ(r.get_lives(), 3);
    EXPECT_EQ(r.get_items()->get_first()->count_level, 0);
    EXPECT_EQ(r.get_items()->get_first()->count_total, 1);

    // finish_level() takes the index from the current level of the game, so the level has to be
    // set first. The game is shared by the tests, so it is moved to the menu again afterwards.
    game->set_level("Rural02");
    r.finish_level();
    EXPECT_EQ(r.get_level_index(), 8) << "Rural02 is the eighth level";
    game->set_level("MainMenu");
}

TEST_F(RECORD, copying_a_record_appends_its_items_to_those_already_there)
{
    PLAYER::SCORE from, to;
    fill(&from);
    to.set_status(PLAYER::SCORE::PLAYING);
    ID_STRING boat("Boat_1");
    to.count_kill(&boat, 1);
    // Single values are replaced while the item list grows. The 5 lives of the target give way to
    // the 4 banked and -2 pending lives of the source, which makes 2, but Boat stays in front of
    // the copied items.
    from.copy_to(&to);
    EXPECT_STREQ(to.get_initials(), "ABC");
    EXPECT_EQ(to.get_inputset(), mouse_keys);
    EXPECT_EQ(to.get_score() + to.get_pending_score(), 780);
    EXPECT_EQ(to.get_lives(), 2);
    std::vector<std::string> names;
    for (auto* i = to.get_items()->get_first(); i; i = to.get_items()->get_next(i)) names.push_back(i->name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Boat", "Tank", "Heli"}));
    // Positions count from 0, so this is Tank. Its uncommitted kill and the 30 points of that kill
    // are copied too, unlike in the saved form.
    EXPECT_EQ(to.get_items()->get_at(1)->count_level, 1);
    EXPECT_EQ(to.get_items()->get_at(1)->count_total, 5);
    EXPECT_EQ(to.get_items()->get_at(1)->points, 30);
}

// A child process saves under a file-size limit (or as a user who may not
// write the folder); it exits 0 when the save answered false.
int save_in_child(PLAYER::SCORE* r, const char* path, rlim_t size_limit, bool as_nobody)
{
    // The limit and the change of user cannot easily be taken back, so they are set in a child,
    // which works on its own copy of the record.
    const pid_t pid = fork();
    if (pid == 0) {
        // Writing past the limit raises this signal, whose default action ends the process.
        // Ignored, it lets the write fail with an error that save() can answer.
        signal(SIGXFSZ, SIG_IGN);
        if (size_limit != RLIM_INFINITY) {
            rlimit limit{size_limit, size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Root may write to a folder whatever its mode says, so the child first gives up root. The
        // group goes first, because after setuid the process may no longer change it. Exit code 3
        // keeps a failure here apart from an answer of save().
        if (as_nobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // _exit leaves without the exit handlers and buffered output that the child inherited from
        // the test program.
        _exit(r->save(path) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which matches neither answer of save().
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RECORD, a_save_that_cannot_be_written_whole_leaves_the_old_file_as_it_was)
{
    PLAYER::SCORE old_record;
    old_record.set_initials("OLD");
    ASSERT_EQ(mkdir("Data", 0755), 0);
    ASSERT_TRUE(old_record.save("Data\\Heli.sav"));
    const std::string before = kt_test::read_file(folder + "/Data/Heli.sav");
    PLAYER::SCORE r;
    fill(&r);
    const rlim_t size = table().size();
    // The record is 68 bytes long, so the limits stop it before the first byte, after one, after
    // 12 and just before the last.
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{12}, size - 1}) {
        EXPECT_EQ(save_in_child(&r, "Data\\Heli.sav", limit, false), 0) << "limit " << limit;
        EXPECT_EQ(kt_test::read_file(folder + "/Data/Heli.sav"), before) << "limit " << limit;
        // The folder must hold nothing else, so a partly written file left beside the old one
        // fails here as well.
        EXPECT_EQ(kt_test::folder_entries(folder + "/Data"), (std::set<std::string>{"Heli.sav"}));
    }
    ASSERT_EQ(chmod((folder + "/Data").c_str(), 0555), 0);
    EXPECT_EQ(save_in_child(&r, "Data\\Heli.sav", RLIM_INFINITY, true), 0) << "a folder that cannot be written";
    // The folder needs its write permission again for the save below, which has to succeed.
    chmod((folder + "/Data").c_str(), 0755);
    EXPECT_EQ(kt_test::read_file(folder + "/Data/Heli.sav"), before);
    // With room the new record goes in whole.
    EXPECT_EQ(save_in_child(&r, "Data\\Heli.sav", size, false), 1);
    EXPECT_EQ(kt_test::read_file(folder + "/Data/Heli.sav").size(), size);
    // In this process (the children's limit also stops their log): one line.
    EXPECT_FALSE(r.save("NoFolder\\Heli.sav"));
    EXPECT_EQ(log_lines_with("NoFolder/Heli.sav"), 1);
}

TEST_F(RECORD, loading_answers_whether_the_record_was_whole_and_a_missing_file_changes_nothing)
{
    PLAYER::SCORE r;
    r.set_level_index(6);
    EXPECT_FALSE(r.load("Data\\Missing.sav"));
    EXPECT_EQ(r.get_level_index(), 6);
    kt_test::write_file(folder + "/whole.sav", table());
    // 30 bytes end two letters into the set name, after the continues at byte 28.
    kt_test::write_file(folder + "/cut.sav", table().substr(0, 30));
    EXPECT_TRUE(r.load("whole.sav"));
    EXPECT_FALSE(r.load("cut.sav"));
    // One log line for each failed load, whether the file was missing or cut short.
    EXPECT_EQ(log_lines_with("cut.sav"), 1);
    EXPECT_EQ(log_lines_with("Missing.sav"), 1);
}

}  // namespace
