// The events that bring enemies and bonuses into play and watch for the last
// enemy of a kind, on a fixed step of 0.125 s: the enemies (without files,
// so with their defaults) join the enemy manager's active list, the bonuses
// the bonus manager's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/obj_simple.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/actor_fixture.h"
#include "world/level_posips.h"
#include "world/recording_events.h"
#include "world/spawn_events.h"

namespace {

using kt_test::EV_REC;

// The fixture builds one owner for the tests: the actor "Carrier" with the marker "Gate" at (4, 0,
// -6) among its children, and a record pointing to it. A test loads its events with &record to
// have them belong to that actor, or with nullptr for a manager without an owner, as a level has.
class SPAWN_EVENTS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("spawn_events");
        // The log goes to the test's own folder, because two tests search it for the message of a
        // refused event.
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        kt_test::register_recording_events();
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        clock->settle(0.125);
        STAND_IN::clear();
        auto* marker = new MARKER;
        marker->get_id()->copy("Gate");
        D3DXMatrixIdentity(marker->get_world_matrix());
        marker->get_world_matrix()->_41 = 4.0f;
        marker->get_world_matrix()->_43 = -6.0f;
        owner.get_children()->push_front(marker);  // owned by the actor
        owner.get_id()->copy("Carrier");
        // The record points to the fixture's own actor. The managers loaded with it are locals of
        // the tests, so they go before the actor does.
        record.valid = 1;
        record.object = &owner;
    }
    void TearDown() override
    {
        // The enemy and bonus managers and the level are singletons: whatever stayed in their
        // lists would be counted by the next test. They are emptied here while the owner, a member
        // of the fixture, still exists.
        ENEMY_MNGR::get_instance()->clear();
        BONUS_MNGR::get_instance()->clear();
        LEVEL::get_instance()->get_posip_pool()->clear();
        clock.reset();
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    std::unique_ptr<EVENT_MNGR> load(const std::string& text, OWNER_INFO* owner_record)
    {
        // Each call writes a new numbered file, so a test can load several managers side by side.
        // The stream is a temporary that closes at the end of its statement, so the text is on
        // disk before load_path reads it.
        const std::string path = folder + "/events" + std::to_string(++files) + ".txt";
        std::ofstream(path, std::ios::binary) << text;
        auto mngr = std::make_unique<EVENT_MNGR>();
        mngr->load_path(path.c_str(), owner_record);
        return mngr;
    }
    static void start(EVENT_MNGR* mngr, const char* name)
    {
        // The scope lasts until the end of the function, so the event starts inside it. The name
        // must be in the loaded text, as the result of find_event is used unchecked.
        EVENT_MNGR::CURRENT_SCOPE scope(mngr);
        mngr->find_event(name)->start();
    }
    // The active enemies of that name.
    static int active(const char* name)
    {
        LIST2D<ENEMY_MNGR::ENEMY*>* list = ENEMY_MNGR::get_instance()->get_active();
        int n = 0;
        for (ENEMY_MNGR::ENEMY* e = list->get_first(); e; e = list->get_next(e)) n += str_equal(e->get_id()->c_str(), name);
        return n;
    }

    std::string folder;
    int files = 0;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    kt_test::TEST_ACTOR owner;
    OWNER_INFO record;
};

TEST_F(SPAWN_EVENTS, wave_enemies_come_after_each_interval_in_turn_and_an_empty_list_never_spawns)
{
    // The intervals are taken in turn and begin again after the last: 1.0 2.0 gives 1, 1+2=3,
    // 3+1=4, 4+2=6 and 6+1=7; the next, at 9, lies beyond the time watched.
    const struct {
        const char* intervals;
        std::vector<float> times;  // seconds after the start, 7.5 s watched
    } cases[] = {
        {"1.0 2.0 END", {1.0f, 3.0f, 4.0f, 6.0f, 7.0f}},
        {"2.5 END", {2.5f, 5.0f, 7.5f}},
        {"END", {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EVENT_MNGR> mngr =
            load(std::string("[SPAWN_DYNE] Name= s Enemy= Tank Marker= Gate Intervals= ") + c.intervals + " Child= No\n",
                 &record);
        start(mngr.get(), "s");
        std::vector<float> seen;
        // Frame 60 is at 7.5 s; the 61st leaves room for a spawn due at 7.5 to come one frame
        // late.
        for (int frame = 1; frame <= 61; ++frame) {
            const int before = active("Tank");
            clock->frame(0.125);
            mngr->update();
            EXPECT_LE(active("Tank") - before, 1);  // one a frame at most
            if (active("Tank") > before) seen.push_back(0.125f * static_cast<float>(frame));
        }
        // Each spawn in the frame its time is reached, or (float rounding of
        // the game clock) the next one; each gap counts from the last spawn.
        ASSERT_EQ(seen.size(), c.times.size()) << c.intervals;
        for (size_t i = 0; i < seen.size(); ++i) {
            const float gap = i == 0 ? c.times[0] : c.times[i] - c.times[i - 1];
            // Gaps are compared instead of absolute times, so that a late spawn does not count
            // against the ones after it. Spawns seen at 1.125 and 3.125 give a gap of 2.0, within
            // 1.999 to 2.126 for an interval of 2.0; the upper margin is one frame plus 0.001 for
            // rounding.
            const float seen_gap = i == 0 ? seen[0] : seen[i] - seen[i - 1];
            EXPECT_GE(seen_gap, gap - 0.001f) << c.intervals << " spawn " << i;
            EXPECT_LE(seen_gap, gap + 0.126f) << c.intervals << " spawn " << i;
        }
        // Reset stops it.
        mngr->reset();
        const int before = active("Tank");
        // Twenty frames are 2.5 s and reach 10.125 s, past the next spawns due at 9 and at 10, so
        // a wave still running would show.
        for (int frame = 0; frame < 20; ++frame) {
            clock->frame(0.125);
            mngr->update();
        }
        EXPECT_EQ(active("Tank"), before) << c.intervals;
        ENEMY_MNGR::get_instance()->clear();
    }
}

TEST_F(SPAWN_EVENTS, without_its_marker_or_owner_nothing_spawns)
{
    // The first manager has an owner but names a marker it lacks; the second names the existing
    // marker but has no owner. The interval of 0.1 s is shorter than a frame, so ten frames would
    // be ample for a spawn.
    std::unique_ptr<EVENT_MNGR> lost = load("[SPAWN_DYNE] Name= s Enemy= Tank Marker= Nowhere Intervals= 0.1 END\n", &record);
    std::unique_ptr<EVENT_MNGR> level = load("[SPAWN_DYNE] Name= s Enemy= Tank Marker= Gate Intervals= 0.1 END\n", nullptr);
    start(lost.get(), "s");
    start(level.get(), "s");
    for (int frame = 0; frame < 10; ++frame) {
        clock->frame(0.125);
        lost->update();
        level->update();
    }
    EXPECT_EQ(active("Tank"), 0);
    EXPECT_NE(kt_test::read_file(folder + "/log.txt").find("no marker \"Nowhere\""), std::string::npos);
}

TEST_F(SPAWN_EVENTS, the_last_enemy_watch_fires_once_per_start_when_none_of_the_kind_is_in_play)
{
    // This enemy lives on the stack, so it must be off the active list before the test ends and
    // TearDown clears the manager.
    ENEMY_MNGR::ENEMY tank;
    tank.get_id()->copy("tank");
    ENEMY_MNGR::get_instance()->get_active()->add(&tank);
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC] Name= r\n[ON_NO_DYNE] Name= w Events= r END Enemy= TANK\n", nullptr);
    auto fired = [&] { return kt_test::find_recording<EV_REC>(mngr.get(), "r")->starts; };
    ENEMY_MNGR::get_instance()->get_active()->remove(&tank, FALSE);
    mngr->update();  // not armed
    EXPECT_EQ(fired(), 0);
    ENEMY_MNGR::get_instance()->get_active()->add(&tank);
    start(mngr.get(), "w");
    mngr->update();
    EXPECT_EQ(fired(), 0);  // one in play (any case)
    ENEMY_MNGR::get_instance()->get_active()->remove(&tank, FALSE);
    // The second update finds the list just as empty, yet the count stays at 1: firing disarms the
    // watch until the next start, which then fires at once as the kind is still absent.
    mngr->update();
    mngr->update();
    EXPECT_EQ(fired(), 1);
    start(mngr.get(), "w");
    mngr->update();
    EXPECT_EQ(fired(), 2);
}

TEST_F(SPAWN_EVENTS, only_a_wave_enemy_has_its_parent_killed)
{
    ENEMY_MNGR* enemies = ENEMY_MNGR::get_instance();
    ENEMY_MNGR::ENEMY* boss = enemies->get_enemy("Boss");
    enemies->activate(boss, nullptr, nullptr);
    ENEMY_MNGR::ENEMY* guard = enemies->get_enemy("Guard");
    enemies->activate(guard, boss, boss);
    OWNER_INFO guard_record;
    guard_record.valid = 1;
    guard_record.object = guard;
    // The owners are a plain actor, none, and the guard that was activated with the boss as its
    // parent. The guard comes last because the boss stays dead afterwards, and the first two must
    // find it alive.
    for (OWNER_INFO* r : {&record, static_cast<OWNER_INFO*>(nullptr), &guard_record}) {
        std::unique_ptr<EVENT_MNGR> mngr = load("[KILL_PARENT] Name= k\n", r);
        start(mngr.get(), "k");
        EXPECT_EQ(boss->is_dead(), r == &guard_record);
    }
    EXPECT_FALSE(guard->is_dead());
}

TEST_F(SPAWN_EVENTS, a_bonus_comes_at_the_marker_else_at_the_owner_without_rotation)
{
    // The rotation call writes the whole matrix, so the position has to be set after it. The turn
    // of one radian would show in the bonus if the owner's rotation were copied.
    D3DXMatrixRotationY(owner.get_world_matrix(), 1.0f);
    owner.get_world_matrix()->_41 = 10.0f;
    owner.get_world_matrix()->_43 = 20.0f;
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[SPAWN_BONUS] Name= m Bonus= Star Marker= Gate\n[SPAWN_BONUS] Name= o Bonus= Star Marker= none\n", &record);
    std::unique_ptr<EVENT_MNGR> level = load("[SPAWN_BONUS] Name= l Bonus= Star Marker= Gate\n", nullptr);
    start(mngr.get(), "m");
    start(mngr.get(), "o");
    start(level.get(), "l");
    LIST2D<BONUS_MNGR::BONUS*>* active = BONUS_MNGR::get_instance()->get_active();
    ASSERT_EQ(active->get_count(), 2) << "the level's event has no owner object";
    // In the order of the starts: the marker's place from SetUp, then the owner's place set above.
    const D3DXVECTOR3 expected[2] = {{4.0f, 0.0f, -6.0f}, {10.0f, 0.0f, 20.0f}};
    int i = 0;
    for (BONUS_MNGR::BONUS* b = active->get_first(); b; b = active->get_next(b), ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(b->get_id()->c_str(), "Star");
        // A copy, so that clearing its position for the comparison with the identity leaves the
        // bonus as it is.
        D3DXMATRIX m = *b->get_world_matrix();
        EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), expected[i]);
        m._41 = m._42 = m._43 = 0.0f;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        EXPECT_EQ(m, identity) << "no rotation";
    }
}

TEST_F(SPAWN_EVENTS, an_interpolator_goes_to_the_owner_actor_and_a_file_name_too_long_is_refused)
{
    auto* gun = new OBJ_SIMPLE;
    gun->get_id()->copy("Gun");
    owner.get_children()->push_front(gun);  // owned by the actor
    // Two pooled of the name: any attach besides the owner's takes the second.
    for (int i = 0; i < 2; ++i) {
        auto* swing = new LEVEL::EN_ROTATION_IP;
        swing->set_name("Swing");
        LEVEL::get_instance()->put_pooled_posip(swing);
    }
    // One character above the limit of 99 that the log line names.
    const std::string long_file(100, 'f');
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[SET_POSIP_TO_ACTOR] Name= a File= Paths.txt Swing Part= Gun\n"
        "[SET_POSIP_TO_ACTOR] Name= b File= " + long_file + " Swing Part= Gun\n",
        &record);
    std::unique_ptr<EVENT_MNGR> level = load("[SET_POSIP_TO_ACTOR] Name= a File= Paths.txt Swing Part= Gun\n", nullptr);
    start(mngr.get(), "a");
    start(mngr.get(), "b");
    start(level.get(), "a");
    ASSERT_NE(gun->get_posip(), nullptr);
    ASSERT_NE(*gun->get_posip(), nullptr);
    EXPECT_STREQ((*gun->get_posip())->get_id(), "Swing");
    // One of the two was taken by the owner's event; had the refused event or the one without an
    // owner taken another, none would be left.
    EXPECT_EQ(LEVEL::get_instance()->get_posip_pool()->get_count(), 1);
    EXPECT_NE(kt_test::read_file(folder + "/log.txt").find("more than the 99 it may have"), std::string::npos);
    owner.stop();
}

}  // namespace
