// Landscape enemies: the [DEFAULT_ENL] rules that name their settings, their
// settings file, the three states along the scroll and an enemy nested in another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "world/landscape_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::LANDSCAPE_TEST;
using kt_test::scene_text::collection_head;
using kt_test::scene_text::end;
using kt_test::scene_text::simple;
using kt_test::tile_text::plain_body;
using ENEMY = LANDSCAPE::ENEMY;

// Tests landscape enemies by writing tiles, rules and settings as text and loading them through
// the landscape's own code. Rules must be read before load_chain(), because enemies take their
// settings while the tiles load. After that, view() sets the visible z range and runs one
// landscape update, so the number of view() calls decides how far an enemy gets from WAITING
// through ACTIVE to GONE. Rules, landscape and view range are shared objects that the base fixture
// resets around each test.
class LANDSCAPE_ENEMY_TEST : public LANDSCAPE_TEST {
protected:
    void SetUp() override
    {
        LANDSCAPE_TEST::SetUp();
        // Half extents (2, 3, 4).
        ASSERT_TRUE(tool("box Meshes/Gun.MSH --size 4 6 8 --texture white.bmp"));
    }
    // The body holds only the lines after the section's header, up to its END line. Each call
    // overwrites Rules.txt. A failed ASSERT here leaves only this helper, not the calling test.
    void read_rules(const std::string& body)
    {
        const std::string path = folder.dir + "/Rules.txt";
        kt_test::write_file(path, body);
        FILE_DESC f;
        ASSERT_TRUE(f.open_read(path.c_str()));
        ENEMY::read_default_enl(&f);
    }
    // A one-tile level whose enemy "id" of a Gun.MSH body is centred at world z.
    ENEMY* enemy_at(float z, const char* id = "Gun_EN")
    {
        // Tile 0 spans world z 0 to 20 with its origin at 10, hence the subtraction: for z 120 the
        // collection is put at 110 in the tile. The enemy may thus lie far beyond its own tile.
        write_tile("Guns", plain_body() + collection_head(id, 0, 0, z - 10.0f) + simple("Body", "Gun.MSH") + end());
        load_chain("Guns");
        return area(0)->get_enemies()->get_first();
    }
    // The null of an id without settings becomes a word, since a std::string can't be made from a
    // null pointer.
    static std::string find(const char* id)
    {
        const char* enl = ENEMY::find_default_enl(id);
        return enl ? enl : "(none)";
    }
    static void view(float bottom, float top)
    {
        level()->set_view_z_for_tests(bottom, top);
        landscape()->update();
    }
};

TEST_F(LANDSCAPE_ENEMY_TEST, the_first_rule_in_file_order_whose_pattern_starts_the_id_names_the_settings)
{
    // "TankBig" starts with both patterns, so only the order of the rules decides for tank.enL.
    // "Tanner" fails the first rule at its fourth letter and goes on to the second.
    read_rules("Fallback= NONE\nRule= Tank tank.enL\nRule= Tan tan.enL\nend\n");
    EXPECT_EQ(find("TankBig_EN"), "tank.enL");
    EXPECT_EQ(find("Tanner_EN"), "tan.enL");
    EXPECT_EQ(find("TANK_02_EN"), "tank.enL") << "any case";
    EXPECT_EQ(find("Gun_EN"), "(none)") << "a fallback NONE is none";
    // The next section replaces the rules and the fallback.
    read_rules("Fallback= Default.enL\nRule= tank other.enL\nEND\n");
    EXPECT_EQ(find("TANK_02_EN"), "other.enL");
    EXPECT_EQ(find("Tanner_EN"), "Default.enL");
}

TEST_F(LANDSCAPE_ENEMY_TEST, patterns_and_names_longer_than_their_fields_are_cut_with_a_log_line)
{
    // Both are longer than what is kept: 45 characters are cut to 39 and 120 to 99. Each cut logs
    // its own line, hence the two expected.
    const std::string pattern(45, 'P'), name(120, 'n');
    read_rules("Fallback= none\nRule= " + pattern + " " + name + "\nEND\n");
    ASSERT_EQ(ENEMY::get_default_rules()->get_count(), 1);
    const ENEMY::DEF_ENL* rule = ENEMY::get_default_rules()->get_first();
    EXPECT_EQ(std::string(rule->pattern), pattern.substr(0, 39));
    EXPECT_EQ(std::string(rule->enl), name.substr(0, 99));
    EXPECT_EQ(log_lines_with("is cut"), 2);
    // This id has an underscore after 39 letters, so it would not match the uncut pattern of 45;
    // finding it shows that the lookup uses the shortened one.
    EXPECT_EQ(find((pattern.substr(0, 39) + "_EN").c_str()), name.substr(0, 99));
}

TEST_F(LANDSCAPE_ENEMY_TEST, an_enemy_reads_its_own_settings_file_or_the_rule_s_and_logs_only_when_it_has_neither)
{
    // Registered before the load, because the settings define a [REC] event and name it in
    // OnStart. The keywords are cleared again at the end of the test.
    kt_test::register_recording_events();
    const std::string settings =
        "[REC] Name= hello\n[SETTINGS]\nOnStart= hello END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
        "HitPoints= 7.5\nContact= 3 4\n[*END*]\n";
    write_enl("Gun_EN.enL", settings);
    write_enl("Shared.enL", settings);
    read_rules("Fallback= none\nRule= Bunker Shared.enL\nEND\n");
    // Three enemies cover the three sources: Gun_EN has a file of its own, Bunker_EN is served by
    // the rule, and Rock_EN has neither, with a fallback of none.
    write_tile("Guns", plain_body() + collection_head("Gun_EN") + end() + collection_head("Bunker_EN") + end() +
                           collection_head("Rock_EN") + end());
    load_chain("Guns");
    LIST2D<ENEMY*>* enemies = area(0)->get_enemies();
    ASSERT_EQ(enemies->get_count(), 3);
    // Rock_EN shows the defaults: 1 hit point, 0 contact damage dealt and 10 taken. For the
    // others, Contact= 3 4 gives the damage dealt first and the damage taken second.
    for (ENEMY* e = enemies->get_first(); e; e = enemies->get_next(e)) {
        const bool plain = std::string(e->get_id()->c_str()) == "Rock_EN";
        EXPECT_EQ(e->get_hp(), plain ? 1.0f : 7.5f) << e->get_id()->c_str();
        EXPECT_EQ(e->get_contact_damage(), plain ? 0.0f : 3.0f);
        EXPECT_EQ(e->get_contact_damage_taken(), plain ? 10.0f : 4.0f);
        EXPECT_EQ(e->get_collider()->kind, COLLISION_MNGR::KIND_LANDSCAPE_ENEMY);
    }
    EXPECT_EQ(log_lines_with("Bunker_EN.enL"), 0) << "a rule serves it: no failed open";
    EXPECT_EQ(log_lines_with("Rock_EN.enL"), 1) << "neither its file nor a rule: one line";
    // Emptied first so that the list holds only what this one reset() fires through OnStart.
    STAND_IN::clear();
    enemies->get_first()->reset();
    EXPECT_EQ(STAND_IN::calls(), (std::vector<std::string>{"start hello"}));
    EVENT_MNGR::clear_test_keywords();
}

TEST_F(LANDSCAPE_ENEMY_TEST, it_wakes_near_the_view_top_counting_ey_twice_and_ends_once_the_view_bottom_passed)
{
    const struct {
        float centre, bottom, top;
        int state;
    } cases[] = {
        {120.0f, 0.0f, 100.0f, ENEMY::WAITING},  // 120 - (2 + 4 + 6) = 108 is not below 100
        {111.0f, 0.0f, 100.0f, ENEMY::ACTIVE},   // 99 is
        {43.0f, 50.0f, 1000.0f, ENEMY::GONE},    // 43 + 6 = 49 is below 50
        {44.0f, 50.0f, 1000.0f, ENEMY::ACTIVE},  // 50 is not
    };
    for (const auto& c : cases) {
        // Each case writes and loads the same tile name again, so the former landscape has to go
        // before area(0) can mean the new enemy.
        landscape()->clear();
        ENEMY* e = enemy_at(c.centre);
        ASSERT_NE(e, nullptr);
        // The bottom stays at 0 here so that the enemy at 43 can wake (43 - 12 = 31 is below 1000)
        // without having been passed yet. The second call then moves the bottom to 50 and ends it.
        view(0.0f, c.top);      // waking, when due
        EXPECT_FLOAT_EQ(e->get_bbox()->world.centre.z, c.centre) << "woken in place";
        view(c.bottom, c.top);  // the first live update, and the passing test
        EXPECT_EQ(e->get_state(), c.state) << "centre " << c.centre;
        // The collider is registered exactly while the enemy is ACTIVE; waiting and gone enemies
        // must not be hit.
        EXPECT_EQ(COLLISION_MNGR::get_instance()->holds(e->get_collider()), c.state == ENEMY::ACTIVE);
    }
}

TEST_F(LANDSCAPE_ENEMY_TEST, a_killed_enemy_stays_active_until_passed_and_the_tile_s_stop_ends_it)
{
    // Local z 30 puts the enemies of tiles 0 and 1 at world z 40 and 60. Less 12 for waking, that
    // is 28 and 48, both below the view top of 100.
    write_tile("Guns", plain_body() + collection_head("Gun_EN", 0, 0, 30) + simple("Body", "Gun.MSH") + end());
    load_chain("Guns Guns Guns Guns");
    ENEMY* first = area(0)->get_enemies()->get_first();
    view(0.0f, 100.0f);
    // Without a settings file the enemy has 1 hit point, so this takes it to -4. It is still
    // ACTIVE afterwards because the view bottom, at 0, has not passed it.
    first->add_hp(-5.0f, FALSE);
    view(0.0f, 100.0f);
    EXPECT_EQ(first->get_state(), ENEMY::ACTIVE);
    // Tile 0 leaves the window with the scroll in tile 2: its enemy is gone.
    scroll_to(45.0f);
    // The view range is unchanged, so being passed can't be what ends the first enemy; only its
    // tile leaving the window can. Tile 1 is still in the window and its enemy lives on.
    view(0.0f, 100.0f);
    EXPECT_EQ(first->get_state(), ENEMY::GONE);
    EXPECT_EQ(area(1)->get_enemies()->get_first()->get_state(), ENEMY::ACTIVE);
}

TEST_F(LANDSCAPE_ENEMY_TEST, a_nested_enemy_is_logged_and_lives_only_inside_the_outer_one)
{
    write_tile("Nest", plain_body() + collection_head("Outer_EN", 0, 0, 40) + simple("Body", "Gun.MSH") +
                           collection_head("Inner_EN") + simple("Core", "Gun.MSH") + end() + end());
    load_chain("Nest");
    EXPECT_EQ(log_lines_with("ERROR: LSE in LSE: Nest:  Inner_EN in Outer_EN"), 1);
    LIST2D<ENEMY*>* enemies = area(0)->get_enemies();
    // The area lists both enemies side by side, the outer one first, although one is nested in the
    // other.
    ASSERT_EQ(enemies->get_count(), 2);
    ENEMY* outer = enemies->get_first();
    ENEMY* inner = enemies->get_next(outer);
    ASSERT_STREQ(inner->get_id()->c_str(), "Inner_EN");
    // The inner enemy is updated only by a live outer one. This call wakes the outer one, and the
    // inner one follows a call later, although the view is the same.
    view(0.0f, 100.0f);
    EXPECT_EQ(outer->get_state(), ENEMY::ACTIVE);
    EXPECT_EQ(inner->get_state(), ENEMY::WAITING) << "not updated while the outer one waited";
    view(0.0f, 100.0f);
    EXPECT_EQ(inner->get_state(), ENEMY::ACTIVE);
    // Stopping the tile ends both enemies at once, with no further update and without the view
    // passing them.
    area(0)->stop();
    EXPECT_EQ(outer->get_state(), ENEMY::GONE);
    EXPECT_EQ(inner->get_state(), ENEMY::GONE);
}

}  // namespace
