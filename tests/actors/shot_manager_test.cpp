// Shots: their two files, pools and pre-creation, the collision pass by kind,
// solid shots, blasts, the top of the view and the end of a shot's life.
#include <gtest/gtest.h>

#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "graphics/flat_shadow.h"

namespace {

using kt_test::SHOT_SPEC;
using kt_test::SHOT_TEST;
using kt_test::TEST_ACTOR;
using V3 = D3DXVECTOR3;
using SHOT = SHOT_MNGR::SHOT;
using KIND = COLLISION_MNGR::KIND;

// Each case uses its description as the shot's file name, so the four cases have separate files
// and descriptors. Acquiring the shot brings in both files, and the checks then read the values
// back from the shot itself.
TEST_F(SHOT_TEST, the_behaviour_file_gives_motion_table_and_times_and_landscape_objects_always_stop_a_shot)
{
    // The type is the number the shot's motion object reports about itself, and logged is how many
    // log lines must name WOBBLE. An unknown motion word costs one log line and gives type 0.
    const struct {
        const char* what;
        const char* motion;
        int type;
        bool solid;
        int logged;
    } cases[] = {
        {"thrown", "THROW", 5, false, 0},
        {"homing in any case", "homing", 6, true, 0},
        {"an engine kind", "ROTATION_IP", 2, false, 0},
        {"an unknown kind stands still", "WOBBLE", 0, false, 1},
    };
    for (const auto& c : cases) {
        // The log is restarted for each case so that the count below covers this case's load only.
        clear_log();
        SHOT_SPEC spec;
        // The fixture compares the word with upper-case HOMING exactly, so the lower-case case is
        // written with the keys of a thrown shot. The game still has to pick the homing type from
        // the word alone.
        spec.motion = c.motion;
        spec.solid = c.solid;
        // The file says No with damage 55 for entry 3, yet the loaded table must say Yes with
        // damage 0. Whatever a file holds there, landscape objects stop the shot and take no
        // damage.
        spec.hits[3] = false;
        spec.damage[3] = 55;
        spec.damage[2] = 12.5f;
        spec.lifetime = 3.0f;
        spec.explode_at_end = true;
        write_shot(c.what, spec);
        SHOT* s = SHOT_MNGR::get_instance()->get_desc(c.what)->acquire_shot();
        EXPECT_EQ((*s->get_posip())->get_type(), c.type) << c.what;
        EXPECT_EQ(s->get_collider()->kind, c.solid ? KIND::KIND_SOLID_SHOT : KIND::KIND_NONE) << c.what;
        const SHOT::TARGETS* t = s->get_targets();
        EXPECT_TRUE(t->entries[3].can_hit) << c.what;
        EXPECT_EQ(t->entries[3].damage, 0.0f) << c.what;
        EXPECT_EQ(t->entries[2].damage, 12.5f) << c.what;
        EXPECT_FALSE(t->entries[7].can_hit) << c.what;
        EXPECT_EQ(s->get_lifetime(), 3.0f) << c.what;
        EXPECT_TRUE(s->get_explode_at_end()) << c.what;
        // The one child is the Body box that the scene text puts in the collection.
        EXPECT_EQ(s->get_children()->get_count(), 1) << c.what;
        EXPECT_EQ(log_lines_with("WOBBLE"), c.logged) << c.what;
        // The shot was acquired but not fired, so no end of life will return it; the test hands it
        // back itself.
        SHOT_MNGR::get_instance()->get_desc(c.what)->release_shot(s);
    }
}

TEST_F(SHOT_TEST, a_missing_or_broken_file_leaves_the_defaults_and_is_logged_once_for_all_the_pooled_shots)
{
    SHOT_SPEC spec;
    // The good behaviour text asks for a solid shot, a lifetime of 2 and a finish delay of 0.5.
    // NoScene and EmptyScene have that text and must still show the defaults, so a failed scene
    // also keeps the behaviour from taking effect.
    spec.solid = true;
    const struct {
        const char* name;
        bool scene, behaviour;
        const char* scene_text;
        const char* behaviour_text;
        const char* logged;
        int parts;
        bool solid;
    } cases[] = {
        {"NoFiles", false, false, nullptr, nullptr, "NoFiles.dsc", 0, false},
        {"NoScene", false, true, nullptr, nullptr, "NoScene.dsc", 0, false},
        {"NoBehaviour", true, false, nullptr, nullptr, "NoBehaviour.Shot", 1, false},
        {"EmptyScene", true, true, "[*OBJECTS*]\n[*END*]\n", nullptr, "holds no OBJ_COLLECTION", 0, false},
        {"Words", true, true, nullptr, "[TARGETS]\nA= Yes lots\n[*END*]\n", "is no number", 1, false},
    };
    for (const auto& c : cases) {
        clear_log();
        if (c.scene) {
            kt_test::write_file(folder.dir + "/Shots/" + c.name + ".dsc",
                       c.scene_text ? c.scene_text : kt_test::shot_scene(c.name));
        }
        if (c.behaviour) {
            kt_test::write_file(folder.dir + "/Shots/" + c.name + ".Shot",
                       c.behaviour_text ? c.behaviour_text : kt_test::shot_behaviour(spec));
        }
        // Three shots are made from the same bad files before one is acquired. The log must still
        // hold a single line about the problem, not one for each shot.
        SHOT_MNGR::get_instance()->get_desc(c.name)->precreate(3);
        SHOT* s = SHOT_MNGR::get_instance()->get_desc(c.name)->acquire_shot();
        EXPECT_EQ(log_lines_with(c.logged), 1) << c.name << "\n" << folder.log_text();
        EXPECT_EQ(s->get_children()->get_count(), c.parts) << c.name;
        EXPECT_EQ(s->is_solid(), c.solid) << c.name;
        // 8 and 5 seconds are the defaults; they differ from the fixture's 2 and 0.5, so a value
        // taken from the file would show up here.
        EXPECT_EQ(s->get_lifetime(), 8.0f) << c.name;
        EXPECT_EQ(s->get_finish_delay(), 5.0f) << c.name;
        EXPECT_EQ(s->get_targets()->entries[2].damage, 0.0f) << c.name;
        // Such a shot still fires, flies nowhere and goes back to its pool.
        const D3DXMATRIX start = placement(V3(0, 0, 0), V3(0, 0, 1));
        // The owner and the carrier's velocity may both be null when a shot is fired.
        s->fire(nullptr, &start, nullptr);
        // Lifetime and finish delay make 13 seconds, or 832 frames of 1/64 second; one more frame
        // makes sure the end has been passed.
        frames(static_cast<int>((8.0 + 5.0) * 64) + 1);
        // The pool ends at the three shots made in advance: the acquired one was taken from them,
        // not created as a fourth, and has come back.
        EXPECT_EQ(pool_size(c.name), 3) << c.name;
        EXPECT_EQ(live_count(), 0) << c.name;
    }
}

// The list holds a count above the limit, a negative one, a name that is too long, a repeated name
// and a line after END, so a single load meets every rule checked below.
TEST_F(SHOT_TEST, pre_creation_adds_at_most_100_shots_a_line_and_none_for_a_negative_count)
{
    write_shot("Gun", SHOT_SPEC{});
    // 90 characters exceed the limit of 79 that the log message names. The line has to be skipped
    // whole, not cut to a shorter name.
    const std::string long_name(90, 'N');
    kt_test::write_file(folder.dir + "/PreCreate.txt", "[POS_IPS]\nSome 3\nEND\n[SHOTS]\nGun 250\nFlak -3\n" + long_name +
                                                          " 4\nGun 2\nEND\nLate 5\n");
    FILE_DESC file;
    ASSERT_TRUE(file.open_read("PreCreate.txt"));
    char section[FILE_DESC::NAME_LENGTH];
    // The loop has no body: reading section names moves the file on past POS_IPS and its entry and
    // stops just behind the SHOTS heading, where load_precreate has to start.
    while (file.read_section(section) && !str_equal(section, "SHOTS")) {
    }
    SHOT_MNGR::get_instance()->load_precreate(&file);
    // The limit holds for a line, not for a shot name: 250 is cut to 100, and the second Gun line
    // adds its 2.
    EXPECT_EQ(pool_size("Gun"), 102);
    // Gun and Flak. A negative count still creates the descriptor, while the long name creates
    // none.
    EXPECT_EQ(SHOT_MNGR::get_instance()->get_descs()->get_count(), 2);
    EXPECT_EQ(pool_size("Flak"), 0);
    EXPECT_EQ(SHOT_MNGR::get_instance()->get_descs()->find("Late"), nullptr) << "read to END only";
    // Flak has no files on disk, so loading even one shot of it would have logged a missing file.
    EXPECT_EQ(log_lines_with("Flak"), 0) << "no shot made, no file read";
    EXPECT_EQ(log_lines_with("longer than 79 characters; no such shot"), 1);
}

TEST_F(SHOT_TEST, the_entry_for_a_kind_and_what_a_shot_may_damage_depend_on_its_side)
{
    // Entry i can hit when bit i is set; each entry's damage is its number.
    auto table = [](int bits) {
        SHOT::TARGETS t;
        // With the damage equal to the index, the damage of a returned entry tells which entry was
        // chosen.
        for (int i = 0; i < 8; ++i) t.entries[i] = {(bits >> i) & 1 ? TRUE : FALSE, static_cast<float>(i)};
        return t;
    };
    // 0xFF sets every bit. 0xFC clears bits 0 and 1, the jeep and the helicopter, and a table that
    // can hit neither counts as a player's.
    const SHOT::TARGETS enemy = table(0xFF), player = table(0xFC);
    EXPECT_TRUE(enemy.is_enemy_shot());
    EXPECT_FALSE(player.is_enemy_shot());
    EXPECT_TRUE(table(0x02).is_enemy_shot()) << "the helicopter alone makes an enemy shot";
    const struct {
        int kind;
        // Only kind 5, a solid shot, depends on the side: an enemy shot uses entry 6 and a player
        // shot entry 5. Kind 6, the bonus, uses entry 7, so from there on kind and entry number
        // differ.
        float enemy_entry, player_entry;  // -1: no entry
    } kinds[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 6, 5}, {6, 7, 7}, {7, -1, -1}, {9, -1, -1}};
    for (const auto& k : kinds) {
        const SHOT::TARGETS::ENTRY* e = enemy.entry_for(k.kind);
        const SHOT::TARGETS::ENTRY* p = player.entry_for(k.kind);
        // A null entry is turned into -1, which keeps it apart from entry 0 with its damage of 0.
        EXPECT_EQ(e ? e->damage : -1.0f, k.enemy_entry) << k.kind;
        EXPECT_EQ(p ? p->damage : -1.0f, k.player_entry) << k.kind;
    }
    // May damage: never the ground or landscape objects, never a solid shot of
    // its own side.
    SHOT_SPEC solid_player, solid_enemy;
    solid_player.solid = solid_enemy.solid = true;
    // Being able to hit the jeep is all that makes this an enemy shot; the other values are the
    // same in both specs.
    solid_enemy.hits[0] = true;
    write_shot("PlayerSolid", solid_player);
    write_shot("EnemySolid", solid_enemy);
    SHOT* ps = SHOT_MNGR::get_instance()->get_desc("PlayerSolid")->acquire_shot();
    SHOT* es = SHOT_MNGR::get_instance()->get_desc("EnemySolid")->acquire_shot();
    COLLISION_MNGR::COLLIDER landscape, ground_collider, enemy_collider;
    landscape.kind = KIND::KIND_LANDSCAPE_ENEMY;
    ground_collider.kind = KIND::KIND_GROUND;
    enemy_collider.kind = KIND::KIND_ENEMY;
    EXPECT_FALSE(enemy.can_damage(&landscape));
    EXPECT_FALSE(enemy.can_damage(&ground_collider));
    EXPECT_TRUE(enemy.can_damage(&enemy_collider));
    // 0xFB clears bit 2 only, the enemy entry, so the refusal comes from the table.
    EXPECT_FALSE(table(0xFB).can_damage(&enemy_collider));
    EXPECT_TRUE(ps->get_targets()->can_damage(es->get_collider()));
    // Both solid entries say Yes in these specs, so this refusal comes from the shared side and
    // not from the table.
    EXPECT_FALSE(ps->get_targets()->can_damage(ps->get_collider()));
    EXPECT_TRUE(es->get_targets()->can_damage(ps->get_collider()));
    EXPECT_FALSE(es->get_targets()->can_damage(es->get_collider()));
    SHOT_MNGR::get_instance()->get_desc("PlayerSolid")->release_shot(ps);
    SHOT_MNGR::get_instance()->get_desc("EnemySolid")->release_shot(es);
}

// The shot starts at z = -6 and flies one unit a frame towards a 2-unit box at the origin. It
// meets the near face at z = -1 after five units, and eight frames carry a shot that is not
// stopped beyond the box.
TEST_F(SHOT_TEST, a_shot_hits_by_the_entry_for_the_kind_of_what_it_meets_and_explodes)
{
    const struct {
        const char* what;
        int kind;
        bool can_hit;
        float damage;
        float hp_after;
        int state;
    } cases[] = {
        {"an enemy it can hit", KIND::KIND_ENEMY, true, 10, 90, SHOT::EXPLODED},
        {"an enemy it cannot hit", KIND::KIND_ENEMY, false, 10, 100, SHOT::FLYING},
        {"a landscape object said No: still stops it, no damage", KIND::KIND_LANDSCAPE_ENEMY, false, 30, 100,
         SHOT::EXPLODED},
        {"the jeep", KIND::KIND_JEEP_BOAT, true, 7, 93, SHOT::EXPLODED},
        {"the helicopter", KIND::KIND_HELI, true, 3, 97, SHOT::EXPLODED},
        {"a bonus it cannot collect", KIND::KIND_BONUS, false, 10, 100, SHOT::FLYING},
        {"no collision kind", KIND::KIND_NONE, true, 10, 100, SHOT::FLYING},
    };
    for (const auto& c : cases) {
        // Colliders left from the case before would stand at the same place, so the list is
        // emptied before the new target is made.
        COLLISION_MNGR::get_instance()->clear();
        std::unique_ptr<TEST_ACTOR> a = target(c.kind, 0, 0);
        // The target is put into the collision list by hand, so that the shot passes it because of
        // its kind and not because it is absent from the list.
        if (c.kind == KIND::KIND_NONE) COLLISION_MNGR::get_instance()->add_collider(a->get_collider());
        SHOT_SPEC spec;
        // For the kinds used here the entry has the kind's number, except the bonus, which uses
        // entry 7. A target without a kind has no entry; the enemy's is set to Yes to show that it
        // isn't used as a substitute.
        const int entry = c.kind == KIND::KIND_BONUS ? 7 : c.kind == KIND::KIND_NONE ? 2 : c.kind;
        spec.hits[entry] = c.can_hit;
        spec.damage[entry] = c.damage;
        write_shot("Dart", spec);
        SHOT* s = fire("Dart", nullptr, V3(0, 0, -6));
        frames(8);
        EXPECT_EQ(a->get_hp(), c.hp_after) << c.what;
        EXPECT_EQ(s->get_state(), c.state) << c.what;
        // The comparison works both ways: a shot that exploded must name this target as its last
        // hit, and one still flying must not.
        EXPECT_EQ(s->get_last_hit() == a->get_collider(), c.state == SHOT::EXPLODED) << c.what;
        // The next case rewrites the files of the same name with other values, so what the manager
        // holds of this Dart has to go first.
        SHOT_MNGR::get_instance()->clear();
    }
}

// The mover starts 5 units before the standing shot, and ten frames take it as far beyond, so the
// two pass at exactly the distance off_path. 0.9 and 1.1 lie on either side of the limit of 1.
TEST_F(SHOT_TEST, solid_shots_of_one_side_pass_each_other_and_of_opposite_sides_collide_within_1)
{
    SHOT_SPEC player_shot, enemy_shot;
    player_shot.solid = enemy_shot.solid = true;
    enemy_shot.hits[1] = true;  // it can hit the helicopter
    enemy_shot.speed = 0.0f;
    const struct {
        const char* what;
        const SHOT_SPEC* standing;
        float off_path;
        bool collide;
    } cases[] = {
        {"same side", &player_shot, 0.0f, false},
        {"opposite sides, 0.9 off the path", &enemy_shot, 0.9f, true},
        {"opposite sides, 1.1 off the path", &enemy_shot, 1.1f, false},
    };
    for (const auto& c : cases) {
        SHOT_SPEC standing = *c.standing;
        // The same-side case copies the mover's own spec, which has a speed; the copy is stopped
        // here while the original stays fast for the mover.
        standing.speed = 0.0f;
        write_shot("Mover", player_shot);
        write_shot("Standing", standing);
        SHOT* still = fire("Standing", nullptr, V3(c.off_path, 0, 0));
        SHOT* mover = fire("Mover", nullptr, V3(0, 0, -5));
        frames(10);
        // Whichever pass comes first: one explodes, the other is hit and finishes.
        const int states = 1 << mover->get_state() | 1 << still->get_state();
        // Each shot sets the bit of its state. Two flying shots give one bit, and a collision must
        // give exactly the two bits of EXPLODED and FINISHED.
        EXPECT_EQ(states, c.collide ? (1 << SHOT::EXPLODED | 1 << SHOT::FINISHED) : 1 << SHOT::FLYING) << c.what;
        // After a collision neither shot may still have its collision, or it could hit something
        // else.
        EXPECT_EQ(still->has_collision() || mover->has_collision(), c.collide ? FALSE : TRUE) << c.what;
        SHOT_MNGR::get_instance()->clear();
    }
}

// The damage falls in a straight line between the radii. At distance 4 it is 10 * (6 - 4) / (6 -
// 2) = 5, which leaves 95 of 100; at 2 it is the full 10 and at 6 it is 0.
TEST_F(SHOT_TEST, a_blast_gives_full_damage_within_the_inner_radius_falling_to_none_at_the_outer_one)
{
    SHOT_SPEC spec;
    spec.speed = 0.0f;
    spec.inner = 2.0f;
    spec.outer = 6.0f;
    spec.damage[2] = 10.0f;
    spec.lifetime = 0.25f;
    spec.explode_at_end = true;
    write_shot("Bomb", spec);
    // 2-unit boxes: their surfaces lie 2, 4 and 6 from the blast.
    std::unique_ptr<TEST_ACTOR> at2 = target(KIND::KIND_ENEMY, 3, 0);
    std::unique_ptr<TEST_ACTOR> at4 = target(KIND::KIND_ENEMY, 0, 5);
    std::unique_ptr<TEST_ACTOR> at6 = target(KIND::KIND_ENEMY, -7, 0);
    fire("Bomb", nullptr, V3(0, 0, 0));
    // The lifetime of 0.25 seconds is 16 frames; the 17th makes sure that the explosion at its end
    // has happened.
    frames(17);
    EXPECT_FLOAT_EQ(at2->get_hp(), 90.0f);
    EXPECT_FLOAT_EQ(at4->get_hp(), 95.0f);
    EXPECT_FLOAT_EQ(at6->get_hp(), 100.0f);
}

TEST_F(SHOT_TEST, the_object_hit_directly_takes_only_the_direct_damage_and_its_neighbour_the_blast)
{
    SHOT_SPEC spec;
    spec.inner = 2.0f;
    spec.outer = 6.0f;
    spec.damage[2] = 10.0f;
    write_shot("Rocket", spec);
    std::unique_ptr<TEST_ACTOR> hit = target(KIND::KIND_ENEMY, 0, 0);
    // The neighbour's near side is at x = 1.5, so a shot that explodes on the first box at x = 0
    // has it within the inner radius of 2 and gives it the full 10.
    std::unique_ptr<TEST_ACTOR> beside = target(KIND::KIND_ENEMY, 2.5f, 0);
    SHOT* s = fire("Rocket", nullptr, V3(0, 0, -6));
    frames(8);
    ASSERT_EQ(s->get_state(), SHOT::EXPLODED);
    // Direct hit and blast together would leave 80; 90 shows that the blast passes over the object
    // already hit.
    EXPECT_FLOAT_EQ(hit->get_hp(), 90.0f);
    EXPECT_FLOAT_EQ(beside->get_hp(), 90.0f);
    // The manager names a current shot only while it works on one; after the pass the pointer must
    // be null again.
    EXPECT_EQ(SHOT_MNGR::get_instance()->get_current_shot(), nullptr);
}

TEST_F(SHOT_TEST, the_ground_stops_a_shot_at_the_water_plane_on_a_level_with_water_and_takes_no_call)
{
    // This collider counts its calls. The shot has to record the ground as its last hit without
    // calling on_hit on it.
    struct GROUND : COLLISION_MNGR::COLLIDER {
        void on_hit(float, const RAY*, float) override { ++calls; }
        int calls = 0;
    } ground;
    ground.kind = KIND::KIND_GROUND;
    COLLISION_MNGR::get_instance()->add_collider(&ground);
    const struct {
        const char* what;
        const char* water;  // the [WATER] body
        bool can_hit;
        int state;
    } cases[] = {
        // Steps of one unit from y = 3: one ends exactly on the water.
        {"water 2 below", "On= Yes Height= -2", true, SHOT::EXPLODED},
        {"the table says No", "On= Yes Height= -2", false, SHOT::FLYING},
        {"no water: the landscape answers (it has no ground yet)", "On= No Height= -2", true, SHOT::FLYING},
    };
    for (const auto& c : cases) {
        kt_test::write_file(folder.dir + "/Water.txt", c.water);
        FILE_DESC file;
        ASSERT_TRUE(file.open_read("Water.txt"));
        LEVEL::get_instance()->load_water(&file);
        SHOT_SPEC spec;
        spec.hits[4] = c.can_hit;
        write_shot("Drop", spec);
        SHOT* s = fire("Drop", nullptr, V3(0, 3, 0), V3(0, -1, 0));
        // From y = 3 the shot reaches the water at -2 after five units; eight frames take a shot
        // that is not stopped well below it.
        frames(8);
        EXPECT_EQ(s->get_state(), c.state) << c.what;
        EXPECT_EQ(s->get_last_hit() == &ground, c.state == SHOT::EXPLODED) << c.what;
        if (c.state == SHOT::EXPLODED) {
            // The shot may stop one step before or after the plane; the extra 0.01 allows for
            // rounding.
            EXPECT_NEAR(position(s).y, -2.0f, 1.01f) << c.what;
        }
        SHOT_MNGR::get_instance()->clear();
    }
    EXPECT_EQ(ground.calls, 0);
    // The collider is a local object whose address the manager was given, so it is taken out
    // before the function ends.
    ground.unregister();
    // Loading the water changed the level, which outlives this test, so its values are put back.
    LEVEL::get_instance()->reset_level_values_for_tests();
}

TEST_F(SHOT_TEST, a_paused_level_stops_the_collision_pass_and_the_weapons)
{
    write_shot("Dart", SHOT_SPEC{});
    std::unique_ptr<TEST_ACTOR> a = target(KIND::KIND_ENEMY, 0, 0);
    // The weapon's carrier stands at x = 30, out of the path of the shot that is aimed at the
    // enemy.
    std::unique_ptr<TEST_ACTOR> v = target(KIND::KIND_JEEP_BOAT, 30, 0);
    SHOT_MNGR::SEQUENCE gun(SHOT_MNGR::get_instance()->get_desc("Dart"));
    // A single interval of 0 lets the weapon fire at any update, so only the pause can hold it
    // back.
    const float every_frame = 0.0f;
    gun.set_intervals(&every_frame, 1);
    gun.attach(v.get(), TRUE);
    gun.restart();
    SHOT* s = fire("Dart", nullptr, V3(0, 0, -6));
    LEVEL::get_instance()->set_pause(TRUE);
    // Ten frames are more than a running level needs for the hit, which takes about five.
    frames(10);
    int fired = 0;
    gun.update(v.get(), &fired);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(s->get_state(), SHOT::FLYING);
    EXPECT_FLOAT_EQ(a->get_hp(), 100.0f);
    LEVEL::get_instance()->set_pause(FALSE);
    frames(10);
    gun.update(v.get(), &fired);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(s->get_state(), SHOT::EXPLODED);
}

// Both cases fire the same file, whose table can't hit jeep or helicopter. The difference
// therefore comes from the owner: the player's helicopter or none.
TEST_F(SHOT_TEST, a_player_shot_explodes_at_the_top_of_the_view_and_an_enemy_shot_flies_on)
{
    ACTOR* heli = player_heli();
    write_shot("Up", SHOT_SPEC{});
    // The camera stands 20 before the origin: the view's top edge is about
    // 8.3 above it there.
    const struct {
        const char* what;
        ACTOR* owner;
        int state;
    } cases[] = {
        {"the helicopter's", heli, SHOT::EXPLODED},
        {"an enemy's", nullptr, SHOT::FLYING},
    };
    for (const auto& c : cases) {
        SHOT* s = fire("Up", c.owner, V3(0, 0, 0), V3(0, 1, 0));
        // Twelve units upwards pass the edge at about 8.3; the first whole step beyond it is y =
        // 9, where the player's shot must stop.
        frames(12);
        EXPECT_EQ(s->get_state(), c.state) << c.what;
        if (c.state == SHOT::EXPLODED) {
            EXPECT_NEAR(position(s).y, 9.0f, 1.01f) << c.what;
        }
        SHOT_MNGR::get_instance()->clear();
    }
}

// An exploding shot goes through its explosion time and then its finish delay, 0.5 seconds each,
// while one that just finishes has only the delay. They are idle after 3.0 and 2.5 seconds.
TEST_F(SHOT_TEST, at_the_end_of_its_life_a_shot_flies_on_for_its_finish_delay_or_explodes_then_goes_to_its_pool)
{
    const struct {
        const char* what;
        bool explode_at_end;
        int state_after_life;
        float pool_after;  // seconds of life before it is idle again
    } cases[] = {
        {"no explosion: finished, still shown and moving", false, SHOT::FINISHED, 2.0f + 0.5f},
        {"explode at the end", true, SHOT::EXPLODED, 2.0f + 0.5f + 0.5f},
    };
    for (const auto& c : cases) {
        SHOT_SPEC spec;
        spec.explode_at_end = c.explode_at_end;
        write_shot("Timed", spec);
        SHOT* s = fire("Timed", nullptr, V3(0, 0, 0));
        // The lifetime of 2 seconds is 128 frames, and one more brings the shot into its next
        // state.
        frames(2 * 64 + 1);
        EXPECT_EQ(s->get_state(), c.state_after_life) << c.what;
        EXPECT_EQ(s->is_visible(), c.explode_at_end ? FALSE : TRUE) << c.what;
        const float z = position(s).z;
        frames(1);
        EXPECT_EQ(position(s).z > z, !c.explode_at_end) << c.what;
        // A frame either side of the end, whichever frame the time is reached in.
        frames(static_cast<int>((c.pool_after - 2.0f) * 64) - 3);
        // Without an explosion 129 + 1 + 29 = 159 frames have run, one short of the 160 in 2.5
        // seconds; the four frames below bring it to 163. With one, the counts are 191 and 195
        // around 192.
        EXPECT_EQ(live_count(), 1) << c.what;
        frames(4);
        EXPECT_EQ(live_count(), 0) << c.what;
        EXPECT_EQ(pool_size("Timed"), 1) << c.what;
        SHOT_MNGR::get_instance()->clear();
    }
}

// The shot lives 16 frames, from z = -30 to about -14, and then flies on while finished. The
// target waits at x = 50 until that has happened, so the hit can only come from the path kept from
// before.
TEST_F(SHOT_TEST, a_shot_finished_at_the_end_of_its_life_still_hits_on_the_last_path_it_flew)
{
    SHOT_SPEC spec;
    spec.lifetime = 0.25f;
    spec.finish_delay = 1.0f;
    write_shot("Late", spec);
    std::unique_ptr<TEST_ACTOR> a = target(KIND::KIND_ENEMY, 50, 0);
    SHOT* s = fire("Late", nullptr, V3(0, 0, -30));
    frames(20);
    ASSERT_EQ(s->get_state(), SHOT::FINISHED);
    // Twenty frames take it to about z = -10, so by now it is well past the place where the target
    // is put.
    EXPECT_GT(position(s).z, -11.0f) << "it flies on";
    // Its path stays where its life ended, about 16 units on.
    const V3 on_the_path(0, 0, -14.5f);
    a->set_pos(&on_the_path);
    // frames() moves only the clock and the shots, so the actor is updated here by hand to take
    // its new place before the collision pass.
    a->update(nullptr);
    frames(1);
    EXPECT_EQ(s->get_state(), SHOT::EXPLODED);
    EXPECT_FLOAT_EQ(a->get_hp(), 90.0f);
}

// The heights show where the two passes overlap: at 0 a solid shot is drawn in the low pass only,
// at 15 in both, at 20 in the high one only and at -2, below the ground plane, in neither.
TEST_F(SHOT_TEST, only_solid_shots_cast_flat_shadows_and_each_in_the_pass_of_its_height)
{
    SHOT_SPEC solid, plain;
    solid.solid = true;
    solid.speed = plain.speed = 0.0f;
    write_shot("Solid", solid);
    write_shot("Plain", plain);
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    FLAT_SHADOW_MANAGER::LIGHT_INFO light;
    light.position = D3DXVECTOR3(0, 100, 0);
    light.radius = 1000.0f;
    ASSERT_TRUE(shadows->add_light(&light));
    const D3DXPLANE ground(0, 1, 0, 0);
    const struct {
        const char* name;
        float y;
        bool low, high;
    } cases[] = {
        {"Solid", 0.0f, true, false}, {"Solid", 15.0f, true, true}, {"Solid", 20.0f, false, true},
        {"Solid", -2.0f, false, false}, {"Plain", 0.0f, false, false},
    };
    // A shadow counts as drawn whichever of the four draw calls is used, so the test doesn't
    // depend on how the shadow is built.
    auto draws = [this] {
        using platform::FAKE_OP;
        return renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE) +
               renderer.graphics.count_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE) +
               renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE_UP) +
               renderer.graphics.count_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE_UP);
    };
    for (const auto& c : cases) {
        fire(c.name, nullptr, V3(0, c.y, 0));
        frames(1);
        renderer.graphics.clear_calls();
        SHOT_MNGR::get_instance()->render_low_shadows(&ground);
        EXPECT_EQ(draws() > 0, c.low) << c.name << " at " << c.y;
        // The calls are cleared between the passes, or the low pass's draws would be counted for
        // the high one too.
        renderer.graphics.clear_calls();
        SHOT_MNGR::get_instance()->render_high_shadows(&ground);
        EXPECT_EQ(draws() > 0, c.high) << c.name << " at " << c.y;
        SHOT_MNGR::get_instance()->clear();
    }
    // The shadow manager is shared, so the light added above is removed before other tests run.
    shadows->clear_lights();
}

}  // namespace
