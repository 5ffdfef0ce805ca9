// The script events on the players, their watches and the events' owners, on
// a fixed step: scores and ranks by thresholds, the load progress, the key
// words, and what the owner events do to an actor, to a shot and to nobody.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/player.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/obj_collection.h"
#include "shell/game.h"
#include "shell/ktinput_handler.h"
#include "support/test_support.h"
#include "world/level.h"
#include "world/owner_events.h"
#include "world/player_events.h"
#include "world/recording_events.h"
#include "world/screen_events.h"
#include "world/level_loader.h"

namespace {

using kt_test::EV_REC;

// Scores, rank flags and the load progress are shared by the whole process and outlive a test. The
// fixture therefore clears the scores and flags before and after each test, and puts the progress
// back to 0 afterwards.
class PLAYER_OWNER_EVENTS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("script_events");
        // The log goes into the temporary folder so that a test can search it for a message.
        // TearDown points it back to the usual name.
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        kt_test::register_recording_events();
        clear_players();
    }
    void TearDown() override
    {
        clear_players();
        LEVEL_LOADER::progress = 0.0f;
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    // Score 1 belongs to the helicopter's player and score 2 to the jeep's or boat's. The two rank
    // flags are static, so a crossing that no watch consumed would otherwise reach the next test.
    static void clear_players()
    {
        PLAYER::get_instance()->get_score1()->clear_score();
        PLAYER::get_instance()->get_score2()->clear_score();
        EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_heli = FALSE;
        EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_jeep_boat = FALSE;
    }
    // Loads a text for an optional owner. The helper always loads with a null owner, so it is
    // given an empty text just to make the manager. The owner is then set, and the real text is
    // written and loaded with that owner in place.
    std::unique_ptr<EVENT_MNGR> load(const std::string& text, OWNER_INFO* owner = nullptr)
    {
        // The counter gives each load its own file, "events1.txt" first, so a test can hold
        // several managers.
        const std::string path = folder + "/events" + std::to_string(++files) + ".txt";
        auto mngr = kt_test::load_event_text(path, "");
        mngr->set_owner(owner);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before it is read.
        std::ofstream(path, std::ios::binary) << text;
        mngr->load_path(path.c_str(), owner);
        return mngr;
    }
    // The name must be that of a "[REC]" event in this manager, as the lookup result is used
    // unchecked.
    static int starts(EVENT_MNGR* mngr, const char* name)
    {
        return kt_test::find_recording<EV_REC>(mngr, name)->starts;
    }

    std::string folder;
    int files = 0;
};

TEST(ADD_SPEED, a_change_in_percent_gives_its_factor)
{
    // A rise multiplies by 1 + percent / 100, and a fall divides by the same amount taken from its
    // size. Thus 50 gives 1.5 and -50 gives 1 / 1.5, which cancel each other, and -100 halves the
    // speed instead of stopping it.
    const struct {
        float percent;
        float factor;
    } cases[] = {{-100.0f, 0.5f}, {100.0f, 2.0f}, {50.0f, 1.5f}, {-50.0f, 1.0f / 1.5f}, {0.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(EVENT_MNGR::EV_ADD_SPEED::factor(c.percent), c.factor) << c.percent;
}

TEST_F(PLAYER_OWNER_EVENTS, reach_score_compares_thresholds_1_and_2_with_player_2_and_3_with_both)
{
    // A threshold of 0 is switched off. Threshold 3 takes the sum of both players: 1500 + 1500
    // reaches 3000, while 1500 + 1499 falls one short. Reaching a threshold exactly is enough, and
    // thresholds met in the same frame each start the list, hence 2 and 3 fires.
    const struct {
        const char* thresholds;
        int heli_points;
        int jeep_points;
        int fires;  // in the frame after the points
    } cases[] = {
        {"T1= 1000 T2= 0 T3= 0", 5000, 999, 0},  // player 1's points never count for threshold 1
        {"T1= 1000 T2= 0 T3= 0", 0, 1000, 1},
        {"T1= 0 T2= 1000 T3= 0", 5000, 0, 0},  // nor for threshold 2
        {"T1= 0 T2= 0 T3= 3000", 1500, 1500, 1},
        {"T1= 0 T2= 0 T3= 3000", 1500, 1499, 0},
        {"T1= 500 T2= 500 T3= 0", 0, 500, 2},  // both in one frame
        {"T1= 500 T2= 500 T3= 500", 0, 500, 3},
    };
    for (const auto& c : cases) {
        clear_players();
        std::unique_ptr<EVENT_MNGR> mngr =
            load(std::string("[REC] Name= r\n[ON_REACH_SCORE] Name= s Events= r END ") + c.thresholds);
        // This watch needs no start, being armed from the load. With both scores at 0, this update
        // shows that the zero thresholds do not fire.
        mngr->update();
        EXPECT_EQ(starts(mngr.get(), "r"), 0) << c.thresholds;
        PLAYER::get_instance()->get_score1()->add_score(c.heli_points);
        PLAYER::get_instance()->get_score2()->add_score(c.jeep_points);
        mngr->update();
        EXPECT_EQ(starts(mngr.get(), "r"), c.fires) << c.thresholds;
        mngr->update();  // each threshold fires once
        EXPECT_EQ(starts(mngr.get(), "r"), c.fires) << c.thresholds;
        // The reset arms the thresholds but leaves the scores, so the next update fires at once.
        // The recording event keeps its count through a reset, so 3 fires become 6.
        mngr->reset();  // and again after a reset
        mngr->update();
        EXPECT_EQ(starts(mngr.get(), "r"), 2 * c.fires) << c.thresholds;
    }
}

TEST_F(PLAYER_OWNER_EVENTS, a_rank_crossing_fires_an_armed_newrank_watch_and_a_rise_within_a_rank_does_not)
{
    {
        // Scores from 0 to 99 are "Cadet", from 100 to 999 "Pilot", and from 1000 up "Ace".
        const std::string path = folder + "/ranks.txt";
        std::ofstream(path) << "\"Cadet\" 0 \"Pilot\" 100 \"Ace\" 1000 END\n";
        FILE_DESC file;
        ASSERT_TRUE(file.open_read(path.c_str()));
        // The ranks live in the game singleton and outlast this test, so they are loaded only if
        // 100 does not already name "Pilot".
        if (std::string(GAME::get_instance()->get_rank_name(100)) != "Pilot") GAME::get_instance()->load_ranks(&file);
    }
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[REC] Name= jeep\n[REC] Name= heli\n"
        "[ON_REACH_NEWRANK] Name= w JeepBoat= jeep END Heli= heli END\n"
        "[ADD_RANKSCORE_TO_PLAYER] Name= within JeepBoat= 50 Heli= 99\n"
        "[ADD_RANKSCORE_TO_PLAYER] Name= cross JeepBoat= 50 Heli= 0\n");
    EVENT_MNGR::HOLDER start;
    auto run = [&](const char* name) { mngr->find_event(name)->start(); };
    run("w");
    // Player 2 goes to 50 and player 1 to 99, both still "Cadet", so neither flag is raised.
    run("within");
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "jeep"), 0);
    EXPECT_EQ(starts(mngr.get(), "heli"), 0);
    run("cross");  // player 2 reaches 100
    EXPECT_TRUE(EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_jeep_boat);
    EXPECT_FALSE(EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_heli);
    // The armed watch finds the flag in this update, starts the "jeep" list and clears the flag,
    // so one crossing fires once.
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "jeep"), 1);
    EXPECT_EQ(starts(mngr.get(), "heli"), 0);
    EXPECT_FALSE(EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_jeep_boat);  // consumed

    // A disarmed watch leaves the flag for the next armed one.
    mngr->reset();
    // Adding to the score directly takes player 1 from 99 to 100, into "Pilot", without raising
    // the flag. Only the route through add_rank_score_to, used below, does that.
    PLAYER::get_instance()->get_score1()->add_rank_score(1);  // 100 by hand: no flag
    run("within");  // player 1 to 199, same rank
    EXPECT_FALSE(EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_heli);
    // 199 + 900 crosses 1000 while the watch is disarmed, so the flag goes up and the next update
    // leaves it there.
    add_rank_score_to(PLAYER::get_instance()->get_score1(), 900);  // 1099: "Ace"
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "heli"), 0);
    EXPECT_TRUE(EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_heli);
    // The watch is started after the crossing and still fires, because the flag waited for it.
    run("w");
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "heli"), 1);
}

TEST_F(PLAYER_OWNER_EVENTS, the_load_watch_fires_at_its_percentage_once_per_start)
{
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC] Name= r\n[STARTEVENTS_LOADREACHED] Name= l Events= r END P= 50\n");
    // 60 is already past the 50 asked for, so only the missing start keeps the watch quiet.
    LEVEL_LOADER::progress = 60.0f;
    mngr->update();  // not armed
    EXPECT_EQ(starts(mngr.get(), "r"), 0);
    LEVEL_LOADER::progress = 49.9f;
    mngr->find_event("l")->start();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "r"), 0);
    // The percentage itself counts as reached. The second update at the same progress must add
    // nothing, since the first one disarmed the watch.
    LEVEL_LOADER::progress = 50.0f;
    mngr->update();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "r"), 1);
    // A new start arms it again, and with the progress still at 50 it fires in the next update.
    mngr->find_event("l")->start();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "r"), 2);
}

TEST_F(PLAYER_OWNER_EVENTS, game_over_fires_once_per_start_however_long_it_lasts)
{
    PLAYER* player = PLAYER::get_instance();
    // The statuses belong to the shared player object, so they are kept here and put back at the
    // end.
    const int status1 = player->get_score1()->get_status(), status2 = player->get_score2()->get_status();
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC] Name= over\n[ON_GAMEOVER] Name= g Events= over END\n");
    player->get_score1()->set_status(PLAYER::SCORE::OUT);
    player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    mngr->find_event("g")->start();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "over"), 0) << "player 2 still plays";
    // Only now are both players out, which is the condition. It holds for all three updates, yet
    // the list starts once.
    player->get_score2()->set_status(PLAYER::SCORE::OUT);
    for (int i = 0; i < 3; ++i) mngr->update();
    EXPECT_EQ(starts(mngr.get(), "over"), 1);
    mngr->find_event("g")->start();
    mngr->update();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "over"), 2) << "a new start, a new firing";
    // Unlike the score thresholds, this watch is not armed by a reset, so it stays quiet although
    // both players are still out.
    mngr->reset();
    mngr->update();
    EXPECT_EQ(starts(mngr.get(), "over"), 2) << "reset disarms";
    player->get_score1()->set_status(status1);
    player->get_score2()->set_status(status2);
}

TEST_F(PLAYER_OWNER_EVENTS, a_key_word_names_its_action)
{
    using SET = KTINPUT_HANDLER::SET;
    // The words are written in mixed, lower and upper case, and each is still recognised. "Bomb"
    // is the word for the second weapon.
    const struct {
        const char* word;
        int action;
    } cases[] = {{"Fire", SET::FIRE}, {"action1", SET::ACTION1}, {"ACTION2", SET::ACTION2}, {"Bomb", SET::SECOND_WEAPON}};
    for (const auto& c : cases) {
        std::unique_ptr<EVENT_MNGR> mngr = load(std::string("[ON_KEYUP] Name= k Events= END Key= ") + c.word);
        EXPECT_EQ(dynamic_cast<EVENT_MNGR::EV_ON_KEYUP*>(mngr->find_event("k"))->get_action(), c.action) << c.word;
        // No acting player: armed, it watches nothing.
        mngr->find_event("k")->start();
        mngr->update();
    }
}

TEST_F(PLAYER_OWNER_EVENTS, owner_events_act_on_a_shot_only_where_they_need_no_actor)
{
    // The shot and its record are declared before the manager that points to them, so they are
    // destroyed after it.
    OBJ_COLLECTION shot;
    OWNER_INFO record;
    record.valid = 0;  // a shot's record
    record.object = &shot;
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[DISABLE_COLLISION] Name= off Disable= Yes\n"
        "[TOGGLE_COLLISION] Name= flip\n"
        "[DISABLE_UPDATE] Name= freeze Disable= Yes\n"
        "[DEFINE_COLLISION] Name= define Tolerance= 3 BoxOnly= No\n"
        "[TOGGLE_INVINCIBILITY] Name= parts Parts= a b END\n",
        &record);
    EVENT_MNGR::CURRENT_SCOPE scope(mngr.get());  // as a holder of the shot's would start them
    mngr->find_event("off")->start();
    EXPECT_FALSE(shot.has_collision());
    // The toggle follows the disabling on purpose: collision is off at this point, so the flip has
    // to turn it on.
    mngr->find_event("flip")->start();
    EXPECT_TRUE(shot.has_collision());
    // Disabling the update clears the record's active field, which needs no actor.
    mngr->find_event("freeze")->start();
    EXPECT_EQ(record.active, 0);
    // These need an actor: on a shot they do nothing (and touch nothing).
    mngr->find_event("define")->start();
    mngr->find_event("parts")->start();

    // Without an owner nothing happens at all.
    std::unique_ptr<EVENT_MNGR> none = load(
        "[DISABLE_COLLISION] Name= off Disable= Yes\n[DISABLE_UPDATE] Name= freeze Disable= Yes\n"
        "[DISABLE_MOVEMENT] Name= still Pause= Yes\n[PAUSE_ACTION] Name= p Action= spin Pause= Yes\n"
        "[PAUSE_ON_HIT_ACTIONS] Name= h Actions= END Pause= Yes\n[REC] Name= after\n");
    // This scope nests inside the shot's and makes the ownerless manager current until the test
    // ends.
    EVENT_MNGR::CURRENT_SCOPE level(none.get());
    for (const char* name : {"off", "freeze", "still", "p", "h"}) none->find_event(name)->start();
    // The skipped values of the group event did not swallow the next section.
    EXPECT_NE(none->find_event("after"), nullptr);
}

TEST_F(PLAYER_OWNER_EVENTS, events_needing_a_player_or_vehicle_do_nothing_in_the_level_start_list)
{
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[ADD_SCORE] Name= s Points= 100\n[ADD_LIFE] Name= l Lives= 2\n[ADD_CONTINUE] Name= c N= 1\n"
        "[ADD_RANKSCORE] Name= r Points= 1000\n[ADD_HP] Name= hp HP= -5 NoClamp= No\n"
        "[ADD_SPEED] Name= sp A= 50 B= 50\n[TOGGLE_INVINCIBILITY_PLAYER] Name= inv\n"
        "[SUB_SHOT_FROM_PLAYER] Name= sub Slot= Gun Shot= Bullet\n[ADD_SHOT_TO_PLAYER] Name= add Slot= Gun\n");
    // The lives are compared with their value before the events, as nothing in this fixture sets
    // them to a known number.
    const int lives = PLAYER::get_instance()->get_score2()->get_lives();
    // These are started with no acting player and no vehicle, so each one has nobody to act on and
    // must return without a change.
    for (const char* name : {"s", "l", "c", "r", "hp", "sp", "inv", "sub", "add"}) mngr->find_event(name)->start();
    EXPECT_EQ(PLAYER::get_instance()->get_score1()->get_pending_score(), 0);
    EXPECT_EQ(PLAYER::get_instance()->get_score2()->get_pending_score(), 0);
    EXPECT_EQ(PLAYER::get_instance()->get_score2()->get_lives(), lives);
    // A level file has no actor to read a sequence for.
    EXPECT_EQ(dynamic_cast<EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER*>(mngr->find_event("add"))->get_sequence(), nullptr);

    // This event names its players itself and so works without an acting one: 7 points go to
    // player 2 and 9 to player 1.
    std::unique_ptr<EVENT_MNGR> both = load("[ADD_SCORE_TO_PLAYER] Name= b JeepBoat= 7 Heli= 9\n");
    both->find_event("b")->start();
    EXPECT_EQ(PLAYER::get_instance()->get_score2()->get_pending_score(), 7);
    EXPECT_EQ(PLAYER::get_instance()->get_score1()->get_pending_score(), 9);
}

TEST_F(PLAYER_OWNER_EVENTS, a_recording_name_too_long_is_refused)
{
    // 300 characters are well over the limit of 255. The refusal concerns the name alone: the
    // event still exists, the section after it is still read, and the log tells of the refusal.
    const std::string name(300, 'r');
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[PLAY_PLAYERMOVEMENT] Name= p JeepBoat= " + name + " HOLD Heli= none WRAP\n[REC] Name= after\n");
    ASSERT_NE(mngr->find_event("p"), nullptr);
    EXPECT_NE(mngr->find_event("after"), nullptr);
    EXPECT_NE(kt_test::read_file(folder + "/log.txt").find("more than the 255 it may have"), std::string::npos);
}

TEST_F(PLAYER_OWNER_EVENTS, a_replay_named_none_leaves_its_player_live_and_the_end_mode_is_the_last_replaying_players)
{
    using SET = KTINPUT_HANDLER::SET;
    PLAYER* player = PLAYER::get_instance();
    // The players are handed these local sets, so their own must be put back before the test
    // returns. Otherwise the shared player object would keep pointers to destroyed sets.
    SET heli_set("HeliSet"), jeep_set("JeepSet");
    KTINPUT_HANDLER::SET* heli_before = player->get_score1()->get_inputset();
    KTINPUT_HANDLER::SET* jeep_before = player->get_score2()->get_inputset();
    const int status1 = player->get_score1()->get_status(), status2 = player->get_score2()->get_status();
    player->get_score1()->set_inputset(&heli_set);
    player->get_score2()->set_inputset(&jeep_set);
    // The jeep's end word is taken first and the helicopter's second, but only from a player who
    // really replays. In the first case the helicopter is "none", so its "WRAP" is ignored and
    // "HOLD" stays. In the third it is out, so the jeep's unknown word decides and gives 2. "NONE"
    // works in capitals too.
    const struct {
        const char* text;
        int heli_status;
        int heli_mode, jeep_mode, end_mode;
    } cases[] = {
        {"JeepBoat= jb.rec HOLD Heli= none WRAP", PLAYER::SCORE::PLAYING, SET::LIVE, SET::REPLAYING, SET::HOLD},
        {"JeepBoat= jb.rec HOLD Heli= h.rec WRAP", PLAYER::SCORE::PLAYING, SET::REPLAYING, SET::REPLAYING, SET::WRAP},
        {"JeepBoat= jb.rec other Heli= h.rec WRAP", PLAYER::SCORE::OUT, SET::LIVE, SET::REPLAYING, 2},
        {"JeepBoat= NONE WRAP Heli= h.rec HOLD", PLAYER::SCORE::PLAYING, SET::REPLAYING, SET::LIVE, SET::HOLD},
    };
    for (const auto& c : cases) {
        heli_set.set_mode(SET::LIVE, nullptr);
        jeep_set.set_mode(SET::LIVE, nullptr);
        // No case expects -1, so an end mode left over from the case before cannot pass for a new
        // one.
        SET::replay_end_mode = -1;
        player->get_score1()->set_status(c.heli_status);
        player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
        std::unique_ptr<EVENT_MNGR> mngr = load(std::string("[PLAY_PLAYERMOVEMENT] Name= p ") + c.text);
        mngr->find_event("p")->start();
        EXPECT_EQ(heli_set.get_mode(), c.heli_mode) << c.text;
        EXPECT_EQ(jeep_set.get_mode(), c.jeep_mode) << c.text;
        EXPECT_EQ(SET::replay_end_mode, c.end_mode) << c.text;
    }
    // Both sets go back to live and the static end mode to "WRAP", so that no replay state reaches
    // later tests.
    heli_set.set_mode(SET::LIVE, nullptr);
    jeep_set.set_mode(SET::LIVE, nullptr);
    SET::replay_end_mode = SET::WRAP;
    player->get_score1()->set_inputset(heli_before);
    player->get_score2()->set_inputset(jeep_before);
    player->get_score1()->set_status(status1);
    player->get_score2()->set_status(status2);
}

}  // namespace
