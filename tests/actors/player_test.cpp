// The player manager on its vehicles (the helicopter, the jeep and the boat):
// joining, lives and continues, the end of the game on game time,
// the weapons switch, the acting vehicle, the vehicles' files, and respawns
// that start inside a vehicle's own run.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/player_vehicles.h"
#include "effects/light_actions.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "shell/game.h"
#include "support/fake_clock.h"
#include "support/stub_menus.h"
#include "support/test_support.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"
#include "world/level.h"

namespace {

// A power of two: every game time of these tests is exact.
constexpr double FRAME = 1.0 / 64.0;
using STATUS = PLAYER::SCORE::STATUS;
using LIFE = PLAYER::VEHICLE_STATE::STATE;

// The cast is not checked, so this is for the jeep and the boat only; the helicopter is of another
// class and goes through PLAYER::HELI.
PLAYER_DRIVEN_VEHICLE* driven(ACTOR* vehicle) { return static_cast<PLAYER_DRIVEN_VEHICLE*>(vehicle); }

PLAYER::VEHICLE_STATE* life_state(ACTOR* vehicle)
{
    // The helicopter is recognised by the player's current pointer. One that a respawn has
    // replaced would fall through to the wrong cast, so a test that looks at an old helicopter has
    // to cast it itself.
    if (vehicle == PLAYER::get_instance()->get_heli()) return static_cast<PLAYER::HELI*>(vehicle)->get_life_state();
    return driven(vehicle)->get_life_state();
}

class PLAYERS : public ::testing::Test {
public:  // the steps of the life-rule table reach in
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("players");
        cwd = std::make_unique<kt_test::SCOPED_CWD>(folder);
        std::filesystem::create_directories(folder + "/Data/Levels/Desert01/Player");
        PATH_INTERFACE* paths = level->get_path_interface();
        const std::string root = folder + "\\Data";
        // The roots and the level name must be set before a vehicle is spawned, because its files
        // are looked up through these paths at that moment.
        paths->set_roots(root.c_str(), root.c_str());
        paths->set_level("Desert01");
        level->water_enabled = FALSE;
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        player->get_score1()->reset();
        player->get_score2()->reset();
        player->create_vehicles();
        player->start_level();
        // The calls made by the setup itself are dropped, so a test counts only its own.
        STAND_IN::clear();
    }
    void TearDown() override
    {
        SHOT_MNGR::get_instance()->clear();
        // A test may leave the address of one of its local bonuses here, which no longer exists
        // when TearDown runs.
        BONUS_MNGR::get_instance()->set_current_bonus(nullptr);
        player->release();
        COLLISION_MNGR::get_instance()->clear();
        player->get_score1()->reset();
        player->get_score2()->reset();
        level->water_enabled = TRUE;
        level->set_scroll_speed(0.0f);
        clock.reset();
        cwd.reset();
    }
    // Frames of the game: the players' update and contact checks, then the clock.
    void run(int frames)
    {
        // The update comes before the clock, so the first frame runs at the present time and
        // update n at (n - 1) / 64 s. A span of 1 s is therefore first seen as over by the 65th
        // update, not by the 64th.
        for (int i = 0; i < frames; ++i) {
            player->update();
            player->check_collisions();
            clock->frame(FRAME);
        }
    }
    // The vehicle dies; the frames until it is gone (1 s of dying) and one more.
    void kill(ACTOR* vehicle)
    {
        vehicle->die();
        run(66);
    }
    int made(const char* vehicle) const
    {
        int n = 0;
        // Adds 1 for a call that equals the whole text. Class name and space are part of it, so
        // one vehicle is not counted for another.
        for (const std::string& c : STAND_IN::calls()) n += c == std::string("PLAYER::make_vehicle ") + vehicle;
        return n;
    }
    int life(ACTOR* vehicle) { return life_state(vehicle)->get_state(); }
    // Row 4 of a D3DX matrix holds the position, and _43 is its z. A parked vehicle stands at
    // PLAYER::PARKED_Z.
    float z_of(ACTOR* vehicle) { return vehicle->get_world_matrix()->_43; }

    LEVEL* level = LEVEL::get_instance();
    PLAYER* player = PLAYER::get_instance();
    PLAYER::SCORE* one = PLAYER::get_instance()->get_score1();
    PLAYER::SCORE* two = PLAYER::get_instance()->get_score2();
    std::string folder;
    std::unique_ptr<kt_test::SCOPED_CWD> cwd;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
};

// Each row starts from banked counts, plays its steps and checks the record, the number of
// vehicles made and their places. Level start gives a free spawn, so the first join costs nothing
// and a later spawn costs a life. With 1 life and 1 continue, a join and a death leave 0 lives;
// the next fire uses up the continue and ends at 4.
TEST_F(PLAYERS, the_life_rules)
{
    using STEP = std::function<void(PLAYERS*)>;
    const STEP join1 = [](PLAYERS* t) { t->player->next_life_heli(FALSE); };
    const STEP join2 = [](PLAYERS* t) { t->player->next_life_jeep(FALSE); };
    const STEP die1 = [](PLAYERS* t) { t->kill(t->player->get_heli()); };
    const STEP die2 = [](PLAYERS* t) {
        // The boat or the jeep is chosen when the step runs and not when the table is built,
        // because the row sets the water only later.
        t->kill(t->level->water_enabled ? t->player->get_boat() : t->player->get_jeep());
    };
    const struct {
        const char* what;
        PLAYER::SCORE* PLAYERS::*record;
        int lives, continues;  // before the level (banked)
        BOOL water;
        std::vector<STEP> steps;
        int status, lives_after, continues_after, spawns;
    } cases[] = {
        {"the first fire spawns without spending a life", &PLAYERS::one, 5, 0, FALSE, {join1}, STATUS::PLAYING, 5, 0, 1},
        {"the first death leaves 4 and respawns at once", &PLAYERS::one, 5, 0, FALSE, {join1, die1}, STATUS::PLAYING, 4,
         0, 2},
        {"the last life without continues: out", &PLAYERS::one, 1, 0, FALSE, {join1, die1}, STATUS::OUT, 0, 0, 1},
        {"the last life with a continue: waits for fire", &PLAYERS::one, 1, 1, FALSE, {join1, die1},
         STATUS::NOT_JOINED, 0, 1, 1},
        {"fire then buys four lives with the continue", &PLAYERS::one, 1, 1, FALSE, {join1, die1, join1},
         STATUS::PLAYING, 4, 0, 2},
        {"a negative continue count: player 1 is out", &PLAYERS::one, 1, -1, FALSE, {join1, die1}, STATUS::OUT, 0, -1,
         1},
        {"a negative continue count: player 2 still continues", &PLAYERS::two, 1, -1, FALSE, {join2, die2, join2},
         STATUS::PLAYING, 4, -2, 2},
        {"player 2 out of lives and continues", &PLAYERS::two, 1, 0, FALSE, {join2, die2}, STATUS::OUT, 0, 0, 1},
        {"player 2 on water gets the boat", &PLAYERS::two, 5, 0, TRUE, {join2, die2}, STATUS::PLAYING, 4, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER::SCORE* r = this->*c.record;
        r->reset();
        // reset() gives 5 lives, so the difference is added: a row with 1 life adds -4. The commit
        // below moves the changes out of the level part.
        r->add_lives(c.lives - 5);
        r->add_continues(c.continues);
        r->add_score(500);
        r->commit();
        level->water_enabled = c.water;
        player->start_level();
        // Only spawns made by the steps may count, so the list is emptied after the level start
        // and just before them.
        STAND_IN::clear();
        for (const STEP& step : c.steps) step(this);
        EXPECT_EQ(r->get_status(), c.status);
        EXPECT_EQ(r->get_lives(), c.lives_after);
        EXPECT_EQ(r->get_continues(), c.continues_after);
        const bool heli = r == one;
        const char* vehicle = heli ? "PLAYER::HELI" : c.water ? "PLAYER::BOAT" : "PLAYER::JEEP";
        EXPECT_EQ(made(vehicle), c.spawns);
        // The other player's vehicle must not be made by these steps.
        EXPECT_EQ(made(heli ? "PLAYER::JEEP" : "PLAYER::HELI"), 0);
        // A continue starts the score again.
        EXPECT_EQ(r->get_score(), c.continues_after < c.continues ? 0 : 500);
        ACTOR* mine = heli ? player->get_heli() : c.water ? player->get_boat() : player->get_jeep();
        if (c.status == STATUS::PLAYING) {
            // The last step of a row that ends in PLAYING has made a new vehicle, which is still
            // in its three seconds of spawning.
            EXPECT_EQ(life(mine), LIFE::SPAWNING);
            EXPECT_GT(z_of(mine), PLAYER::PARKED_Z) << "at its start place";
        } else {
            EXPECT_EQ(z_of(mine), PLAYER::PARKED_Z);
        }
        if (!heli) {
            ACTOR* other = c.water ? player->get_jeep() : player->get_boat();
            EXPECT_EQ(z_of(other), PLAYER::PARKED_Z) << "the other vehicle of player 2 stays parked";
            EXPECT_EQ(player->is_boat_active(), c.status == STATUS::PLAYING && c.water);
            EXPECT_EQ(player->is_jeep_active(), c.status == STATUS::PLAYING && !c.water);
        }
        // Parks the vehicles again before the next row changes the water and with it the vehicle
        // of player 2.
        player->start_level();
    }
}

// Counts at the ends of the int range, as a save file may hold them: the
// sums of joins, deaths, cheats and scripts stop there instead of wrapping.
TEST_F(PLAYERS, saved_counts_at_the_ends_of_the_int_range_never_wrap)
{
    // Each row starts from a record patched in its file form, since reading a file is how such
    // counts get into a record.
    constexpr int MIN = INT_MIN, MAX = INT_MAX;
    using STEP = std::function<void(PLAYERS*, PLAYER::SCORE*)>;
    const STEP join = [](PLAYERS* t, PLAYER::SCORE* r) {
        r == t->one ? t->player->next_life_heli(FALSE) : t->player->next_life_jeep(FALSE);
    };
    const STEP die = [](PLAYERS* t, PLAYER::SCORE* r) {
        t->kill(r == t->one ? t->player->get_heli() : t->player->get_jeep());
    };
    // An ASSERT in a step leaves only the lambda; the row goes on and the test is marked as
    // failed.
    const STEP more_lives = [](PLAYERS* t, PLAYER::SCORE*) { ASSERT_TRUE(t->level->check_cheat_codes("EXTRALIVES")); };
    const STEP more_continues = [](PLAYERS* t, PLAYER::SCORE*) { ASSERT_TRUE(t->level->check_cheat_codes("ONEMORE")); };
    const STEP script_lives_min = [](PLAYERS*, PLAYER::SCORE* r) { r->add_lives(MIN); };
    const STEP script_continues_max = [](PLAYERS*, PLAYER::SCORE* r) { r->add_continues(MAX); };
    // This has to follow a join, because a kill counts only for a player who is in play.
    const STEP kill_for_points = [](PLAYERS*, PLAYER::SCORE* r) {
        ID_STRING tank("Tank_1");
        r->count_kill(&tank, MAX);
        r->add_rank_score(MAX);
    };
    // Ends the rows because save() writes banked values only; without it the comparison with the
    // loaded copy below would miss the level part.
    const STEP bank = [](PLAYERS*, PLAYER::SCORE* r) { r->commit(); };
    const struct {
        const char* what;
        PLAYER::SCORE* PLAYERS::*record;
        int lives, continues, score;  // as saved
        std::vector<STEP> steps;
        int status, lives_after, continues_after, score_after;
    } cases[] = {
        {"player 2 with the least continues: a join, five deaths, a continue", &PLAYERS::two, 5, MIN, 0,
         {join, die, die, die, die, die, join, bank}, STATUS::PLAYING, 4, MIN, 0},
        {"player 1 with the least continues is out", &PLAYERS::one, 1, MIN, 0, {join, die, bank}, STATUS::OUT, 0,
         MIN, 0},
        {"the most lives and the lives cheat twice", &PLAYERS::one, MAX, 0, 0,
         {join, more_lives, more_lives, die, bank}, STATUS::PLAYING, MAX, 0, 0},
        {"the most continues and the continues cheat", &PLAYERS::two, 5, MAX, 0, {more_continues, bank},
         STATUS::NOT_JOINED, 5, MAX, 0},
        {"the least lives and a script taking the least lives twice", &PLAYERS::one, MIN, 1, 0,
         {script_lives_min, script_lives_min, bank}, STATUS::NOT_JOINED, MIN, 1, 0},
        {"a script giving the most continues twice, then a continue", &PLAYERS::two, 0, MAX, 0,
         {script_continues_max, script_continues_max, join, bank}, STATUS::PLAYING, 5, MAX, 0},
        {"the most points, a kill worth the most points", &PLAYERS::one, 5, 0, MAX, {join, kill_for_points, bank},
         STATUS::PLAYING, 5, 0, MAX},
    };
    // With the most lives saved, those of the two cheats lie on top in the level part, so a death
    // takes one of them and the limited sum is still INT_MAX. The script row ends at 5 lives and
    // not 4, because its join buys lives while the free spawn of the level start is still unused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER::SCORE* r = this->*c.record;
        // The saved record, with lives at byte 20 and continues at 24 after
        // "AAA", and the score at 8.
        PLAYER::SCORE saved;
        ASSERT_TRUE(saved.save("Count.sav"));
        std::string bytes = kt_test::read_file(folder + "/Count.sav");
        const std::pair<int, int> fields[] = {{8, c.score}, {20, c.lives}, {24, c.continues}};
        // The value is copied in the byte order of the machine, which fits the little-endian file
        // only on a little-endian one.
        for (const auto& [at, value] : fields) std::memcpy(&bytes[at], &value, 4);
        kt_test::write_file(folder + "/Count.sav", bytes);
        r->reset();
        ASSERT_TRUE(r->load("Count.sav"));
        ASSERT_EQ(r->get_lives(), c.lives);
        ASSERT_EQ(r->get_continues(), c.continues);
        player->start_level();
        for (const STEP& step : c.steps) step(this, r);
        EXPECT_EQ(r->get_status(), c.status);
        EXPECT_EQ(r->get_lives(), c.lives_after);
        EXPECT_EQ(r->get_continues(), c.continues_after);
        EXPECT_EQ(r->get_score(), c.score_after);
        // The rank score is not patched, so it starts at 0. It is compared with the same number
        // because the last row adds INT_MAX to it and the others add nothing.
        EXPECT_EQ(r->get_rank_score(), c.score_after);
        for (auto* item = r->get_items()->get_first(); item; item = r->get_items()->get_next(item)) {
            // Only the row with the kill has an item; its single kill must be banked once.
            EXPECT_EQ(item->count_total, 1);
        }
        // The banked counts are what the save file gets.
        ASSERT_TRUE(r->save("Count.sav"));
        PLAYER::SCORE back;
        ASSERT_TRUE(back.load("Count.sav"));
        EXPECT_EQ(back.get_lives(), c.lives_after);
        EXPECT_EQ(back.get_continues(), c.continues_after);
        player->start_level();
    }
}

TEST_F(PLAYERS, a_spawn_is_three_seconds_long_and_the_next_level_start_lets_an_out_player_join_again)
{
    player->next_life_heli(FALSE);
    ACTOR* heli = player->get_heli();
    // 192 frames are exactly 3 s, but the last of these updates ran one frame earlier, at 191/64
    // s. The single frame after them is the first to see the full three seconds.
    run(192);
    EXPECT_EQ(life(heli), LIFE::SPAWNING);
    run(1);
    EXPECT_EQ(life(heli), LIFE::ALIVE);
    heli->die();
    heli->die();  // no second explosion, no second death
    EXPECT_EQ(life(heli), LIFE::DYING);

    // With 5 lives this makes -5, and the death takes one more. There is no continue, so the
    // player is out once the dying second has passed.
    one->add_lives(-10);
    run(70);
    EXPECT_EQ(one->get_status(), STATUS::OUT);
    player->start_level();
    EXPECT_EQ(one->get_status(), STATUS::NOT_JOINED);
    EXPECT_TRUE(one->get_free_spawn());
    player->next_life_heli(FALSE);
    // The level start renews the free spawn but not the lives, which are still below zero. A free
    // spawn waives the price of a life; it does not stand in for having one.
    EXPECT_EQ(one->get_status(), STATUS::OUT) << "a free spawn, but nothing to spawn with";
}

TEST_F(PLAYERS, one_player_alone_is_never_game_over_and_both_out_open_the_results_five_game_seconds_later)
{
    // Leaves a single life and no continue, so the first death puts the player out.
    one->add_lives(-4);
    one->commit();
    player->next_life_heli(FALSE);
    kill(player->get_heli());
    ASSERT_EQ(one->get_status(), STATUS::OUT);
    STAND_IN::clear();
    // Ten seconds are twice the wait before the results, so a countdown started by one player
    // alone would show here.
    run(640);
    EXPECT_FALSE(player->is_game_over());
    EXPECT_TRUE(STAND_IN::calls().empty()) << ::testing::PrintToString(STAND_IN::calls());

    two->add_lives(-4);
    two->commit();
    player->next_life_jeep(FALSE);
    ASSERT_EQ(two->get_status(), STATUS::PLAYING) << "player 2 may still join";
    player->get_jeep()->die();
    // A speed other than 0, so that the check after the loop shows that the end of the game stops
    // the scrolling.
    level->set_scroll_speed(3.0f);
    kt_test::STUB_MENUS_SCOPE stub_menus;
    MENU_MNGR::get_instance()->init();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    auto count = [](const std::string& call) {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == call;
        return n;
    };
    // Game frames are counted from the update that finds both players out;
    // a hundred paused frames in between do not count.
    int game_frames = 0, paused_left = 0, results_at = -1;
    bool paused_once = false;
    while (results_at < 0 && game_frames < 2000) {
        // Read before the update, because the countdown starts in the update that already finds
        // both players out. The frames in which the jeep is still dying are not counted.
        const bool both_out = player->is_game_over();
        player->update();
        if (both_out && !timer->is_paused()) ++game_frames;
        if (count("menu start ResultsMenu")) results_at = game_frames;
        // The number stays at 100 while the timer is paused, so the flag keeps the pause from
        // starting anew in each of those turns.
        if (game_frames == 100 && !paused_once) {
            timer->pause(TRUE);
            paused_once = true;
            paused_left = 100;
        } else if (paused_left > 0 && --paused_left == 0) {
            timer->pause(FALSE);
        }
        clock->frame(FRAME);
    }
    // Counted update n runs at (n - 1) / 64 s, and 320 / 64 is 5.0, so it is number 321. If paused
    // frames counted as time, the results would come 100 updates sooner.
    EXPECT_EQ(results_at, 321) << "the first update is game time 0, the results come at 5.0 s";
    EXPECT_EQ(level->get_scroll_speed(), 0.0f);
    run(400);
    // More than six further seconds go by, and the results, the stop of enemy creation and the
    // block on fire must still have happened once each.
    EXPECT_EQ(count("menu start ResultsMenu"), 1);
    EXPECT_EQ(count("ENEMY_MNGR::set_creation_paused 1"), 1);
    EXPECT_EQ(count("SHOT_MNGR::block_fire 360000.0"), 1);
    MENU_MNGR::get_instance()->release();
}

TEST_F(PLAYERS, the_weapons_switch_ends_at_the_end_time_of_the_last_call)
{
    // The files have to exist before the join, since the jeep reads them when it is made.
    const std::string player_folder = folder + "/Data/Levels/Desert01/Player/";
    kt_test::write_file(player_folder + "Jeep.dsc", "[*OBJECTS*]\n[OBJ_COLLECTION] Id= Jeep\nMatrix= 1 0 0 0\n"
                                                    "Matrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\n"
                                                    "Interpolator= NO_IP\n[END]\n");
    kt_test::write_file(player_folder + "Jeep.txt", "[CREATE_WEAPONS_SLOT]\nName= Brannok\nTrigger= Fire\n");
    player->next_life_jeep(FALSE);
    SHOT_MNGR::SLOT* sentinel = driven(player->get_jeep())->get_slots()->get_first();
    ASSERT_NE(sentinel, nullptr);
    ASSERT_FALSE(sentinel->is_enabled());
    // The second call comes 10 s later, so the end moves from 45 s to 55 s. The first check is one
    // frame short of 55 s, well after the first end; the second is about 20 s later. If the end
    // times were added up to 90 s, the slot would still be on there.
    player->set_weapons_enabled(TRUE, 45.0f);
    run(64 * 10);
    player->set_weapons_enabled(TRUE, 45.0f);
    run(64 * 45 - 1);
    EXPECT_TRUE(sentinel->is_enabled());
    run(64 * 20);
    EXPECT_FALSE(sentinel->is_enabled());
}

TEST_F(PLAYERS, the_acting_vehicle_is_the_event_owner_then_the_contact_check_then_the_shot_then_the_bonus)
{
    player->next_life_heli(FALSE);
    player->next_life_jeep(FALSE);
    ACTOR* heli = player->get_heli();
    ACTOR* jeep = player->get_jeep();
    EVENT_MNGR heli_events, level_events;
    heli_events.set_owner(heli->get_owner_info());
    // The pointer names the helicopter, but the owner is not marked as an actor. The mark has to
    // decide, not the pointer alone.
    OWNER_INFO not_an_actor{0, heli, 1};
    level_events.set_owner(&not_an_actor);
    // A shot the jeep fired (its files missing: it flies harmlessly).
    SHOT_MNGR::SHOT* jeep_shot = SHOT_MNGR::get_instance()->get_desc("JeepGun")->acquire_shot();
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    jeep_shot->fire(jeep, &start, nullptr);
    // Bonuses as their collection left them.
    struct TAKEN_BONUS : BONUS_MNGR::BONUS {
        // The collector is set directly, so the test needs no contact between a vehicle and a
        // bonus.
        explicit TAKEN_BONUS(ACTOR* by) { collector = by; }
    } heli_bonus{heli}, nobodys_bonus{nullptr};
    const struct {
        const char* what;
        EVENT_MNGR* running;
        ACTOR* processed;
        SHOT_MNGR::SHOT* shot;
        BONUS_MNGR::BONUS* bonus;
        ACTOR* acting;
        int source;
    } cases[] = {
        {"the helicopter's own events, a jeep shot current", &heli_events, jeep, jeep_shot, &heli_bonus, heli, 0},
        {"events whose owner is no actor count for nobody", &level_events, jeep, nullptr, nullptr, jeep, 1},
        {"the jeep's contact check", nullptr, jeep, jeep_shot, nullptr, jeep, 1},
        {"a jeep shot", nullptr, nullptr, jeep_shot, &heli_bonus, jeep, 2},
        {"a bonus the helicopter took", nullptr, nullptr, nullptr, &heli_bonus, heli, 3},
        {"a bonus nobody took", nullptr, nullptr, nullptr, &nobodys_bonus, nullptr, -7},
    };
    // The sources are tried in a fixed order and the number tells which one answered: 0 the event
    // owner, 1 the contact check, 2 the shot, 3 the bonus. Where possible, a row also sets a lower
    // source to the other vehicle, so a wrong order gives a wrong vehicle or at least a wrong
    // number.
    for (const auto& c : cases) {
        EVENT_MNGR::CURRENT_SCOPE scope(c.running);
        player->set_processed_actor(c.processed);
        SHOT_MNGR::get_instance()->set_current_shot(c.shot);
        BONUS_MNGR::get_instance()->set_current_bonus(c.bonus);
        // A value that no source uses: when nobody is acting, the call must return null and leave
        // it as it is.
        int source = -7;
        EXPECT_EQ(player->find_acting_vehicle(&source), c.acting) << c.what;
        EXPECT_EQ(source, c.source) << c.what;
        EXPECT_EQ(player->get_acting_score(), c.acting == heli ? one : c.acting == jeep ? two : nullptr) << c.what;
    }
    player->set_processed_actor(nullptr);
    EXPECT_EQ(player->is_player_vehicle(nullptr), nullptr);
    EXPECT_EQ(player->get_ammo(jeep, nullptr), 0);
}

// An event of the helicopter's start list that joins player 1 once more.
class EV_JOIN_AGAIN : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override
    {
        PLAYER* player = PLAYER::get_instance();
        ACTOR* owner = static_cast<ACTOR*>(EVENT_MNGR::current->get_owner()->object);
        EXPECT_EQ(player->get_heli(), owner) << "the player's pointer names the vehicle in its reset";
        resets.push_back(owner);
        // Only the first reset joins again. The new helicopter runs the same start event, so
        // without this condition the spawns would nest without end.
        if (resets.size() == 1) player->next_life_heli(FALSE);
    }
    // Static, because each helicopter gets its own event object from its file, while the test
    // needs the resets of both in one list. The test empties it before use.
    static inline std::vector<ACTOR*> resets;
};

TEST_F(PLAYERS, a_respawn_from_inside_the_vehicles_own_reset_or_a_hit_frees_the_old_one_afterwards)
{
    // The helicopter's start events join the player once more: a respawn
    // inside the reset of the vehicle being spawned.
    EVENT_MNGR::register_test_keyword("JOIN_AGAIN", [] { return static_cast<EVENT_MNGR::EV_BASE*>(new EV_JOIN_AGAIN); });
    EV_JOIN_AGAIN::resets.clear();
    const std::string player_folder = folder + "/Data/Levels/Desert01/Player/";
    kt_test::write_file(player_folder + "Heli.dsc", "[*OBJECTS*]\n[OBJ_COLLECTION] Id= Heli\nMatrix= 1 0 0 0\n"
                                                    "Matrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\n"
                                                    "Interpolator= NO_IP\n[END]\n");
    kt_test::write_file(player_folder + "Heli.txt", "[JOIN_AGAIN] Name= join\n[SETTINGS]\nOnStart= join END\n"
                                                    "OnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n");
    player->next_life_heli(FALSE);
    const std::vector<ACTOR*>& resets = EV_JOIN_AGAIN::resets;
    // The first entry is the helicopter of the outer join and the second the one made inside its
    // reset. The outer join must not put its own vehicle back as the current one when it returns.
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(player->get_heli(), resets[1]);
    // The outer spawn was free and the inner one cost a life.
    EXPECT_EQ(one->get_lives(), 4);
    EXPECT_EQ(life(player->get_heli()), LIFE::SPAWNING);
    EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 1) << "only the new helicopter is registered";
    EVENT_MNGR::clear_test_keywords();

    // A shot's hit runs the helicopter's own events outside the player
    // manager's calls: the old object outlives the spawn they start (under
    // ASan a freed one fails here) and goes with the next frame.
    ACTOR* hit = player->get_heli();
    // Called from the test itself, so the old helicopter leaves the collision list at once but
    // stays readable. After run(1) below, hit must not be used any more.
    player->next_life_heli(FALSE);
    EXPECT_NE(player->get_heli(), hit);
    EXPECT_FALSE(hit->get_collider()->is_registered());
    // Cast here directly, because life_state() knows only the current helicopter and would take
    // this one for a jeep or boat.
    EXPECT_EQ(static_cast<PLAYER::HELI*>(hit)->get_life_state()->get_state(), LIFE::SPAWNING);
    run(1);
    EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 1);
}

TEST_F(PLAYERS, a_vehicle_reads_its_object_file_with_bright_spot_lights_and_the_action_hook_is_put_back)
{
    kt_test::write_file(folder + "/Data/Levels/Desert01/Player/Heli.dsc",
                        "[*OBJECTS*]\n[SIMPLE_OBJ] ID= skipped\n[OBJ_COLLECTION] ID= Whatever\n"
                        "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nPosIP= NONE\n"
                        "[ACTIONS]\nActionCount= 1\nAction= AC_ANIMATED_SPOTLIGHT\nID= beam\n"
                        "LightDiffuse_RGB= 1 1 1\nPositionXYZ= 0 0 0\nAtt_LQ= 0 0\nRange= 20\n"
                        "Angle_InnerCone= 10 40\nDirection= 0 0 1\nKeepDirection= No\nStepCount= 1\n"
                        "Step= 255 255 255 20 1\n[END]\n");
    // This hook creates nothing, so the beam can exist only if the vehicle's loading used a hook
    // of its own. The check after the join then shows that this one is back in place.
    struct KEEP : ACTION::CREATER_BASE {
        ACTION::AC_LOOP_BASE* create(const char*) override { return nullptr; }
    } installed;
    ACTION::set_creater(&installed);
    player->next_life_heli(FALSE);
    EXPECT_EQ(ACTION::get_creater(), &installed);
    // The hook is a local object, so it is taken out before the test ends.
    ACTION::set_creater(nullptr);
    ACTOR* heli = player->get_heli();
    // The vehicle keeps its own name; the ID in the file does not replace it.
    EXPECT_STREQ(heli->get_id()->c_str(), "Heli");
    auto* beam = dynamic_cast<ACTION::AC_ANIMATED_SPOTLIGHT*>(heli->find_action("beam"));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->get_light()->get_priority(), 100);

    // The jeep has no file and the boat's has no objects: they stay as built,
    // and the log says so once each.
    kt_test::write_file(folder + "/Data/Levels/Desert01/Player/Boat.dsc", "[OBJ_COLLECTION] ID= Boat\n");
    // Taken after the helicopter was loaded, so that cutting off this length leaves only what the
    // jeep and the boat log.
    const std::string log_before = kt_test::read_file(folder + "/LogFile.TxT");
    player->next_life_jeep(FALSE);
    level->water_enabled = TRUE;
    // Player 2 is already in play with the jeep; set back to not joined, the same call makes the
    // boat now that there is water.
    player->get_score2()->set_status(STATUS::NOT_JOINED);
    player->next_life_jeep(FALSE);
    EXPECT_EQ(driven(player->get_jeep())->get_parts()->get_count(), 0);
    EXPECT_EQ(driven(player->get_boat())->get_parts()->get_count(), 0);
    const std::string log = kt_test::read_file(folder + "/LogFile.TxT").substr(log_before.size());
    EXPECT_EQ(log, "cannot open descriptor file " + folder + "\\Data\\Levels\\Desert01\\Player\\Jeep.dsc\n" +
                       "PLAYER::load: " + folder + "\\Data\\Levels\\Desert01\\Player\\Boat.dsc has no OBJECTS block; "
                       "the vehicle has no parts\n");
}

TEST_F(PLAYERS, two_records_on_one_set_update_it_once_a_frame)
{
    // Four changes due at once: a replay applies one a frame.
    const std::vector<KTINPUT_HANDLER::SET::RECORD> records = {
        {0.0f, 0, 1}, {0.0f, 1, 1}, {0.0f, 2, 1}, {0.0f, 3, 1}, {90.0f, 0, 0}};
    kt_test::write_file(folder + "/Data/Levels/Desert01/Shared.rec",
                        std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
    KTINPUT_HANDLER::SET* shared = GAME::get_instance()->get_default_inputset();
    one->set_inputset(shared);
    two->set_inputset(shared);
    shared->set_mode(KTINPUT_HANDLER::SET::REPLAYING, "Shared.rec");
    run(2);
    // One change a frame gives 2 after two frames; a set updated once for each record would be at
    // 4. The change due at 90 s lies far beyond the frames run here.
    EXPECT_EQ(shared->get_index(), 2);
    // This is the default set of the shared game, so it has to go back to live input for the tests
    // that follow.
    shared->set_mode(KTINPUT_HANDLER::SET::LIVE, nullptr);
}

TEST_F(PLAYERS, every_level_start_parks_the_vehicles_and_a_campaign_level_keeps_the_records)
{
    player->next_life_heli(FALSE);
    one->add_score(300);
    one->commit();
    // The score was committed before, so the level start must keep it, while the player has to
    // join anew.
    player->start_level();
    EXPECT_EQ(one->get_score(), 300);
    EXPECT_EQ(one->get_status(), STATUS::NOT_JOINED);
    EXPECT_EQ(z_of(player->get_heli()), PLAYER::PARKED_Z);
    EXPECT_FALSE(player->is_heli_active());
}

}  // namespace
