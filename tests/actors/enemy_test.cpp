// A wave enemy's life as a player meets it: its hit points by the difficulty
// and the bar that shows them, its death and who is credited, the end of its
// lifetime, parents and children, its weapons, impacts, its mirror image, and
// what missing files give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "graphics/mesh_base.h"
#include "foundation/file_desc.h"
#include "graphics/texture_manager.h"

namespace {

using kt_test::ENEMY_END;
using kt_test::ENEMY_TEST;
using ENEMY = ENEMY_MNGR::ENEMY;

// "T_KILL_PARENT": the owning enemy's kill_parent, as the script event will.
class EV_TEST_KILL_PARENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override
    {
        // The owner is found through the event manager's current entry, which may be null. The
        // cast below relies on the owner being an enemy, so this keyword belongs only in the event
        // text of an enemy.
        OWNER_INFO* owner = EVENT_MNGR::current ? EVENT_MNGR::current->get_owner() : nullptr;
        if (owner && owner->valid && owner->object) static_cast<ENEMY*>(owner->object)->kill_parent();
    }
};

// "T_SPAWN_CHILD": on its first update the owning enemy activates a "Drone"
// as its child, as the spawn event will.
class EV_TEST_SPAWN_CHILD : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void update() override
    {
        OWNER_INFO* owner = EVENT_MNGR::current ? EVENT_MNGR::current->get_owner() : nullptr;
        // The flag is set only once an owner is found, so an update without one tries again later.
        // After that one activation, further updates do nothing.
        if (done || !owner || !owner->object) return;
        done = true;
        auto* parent = static_cast<ENEMY*>(owner->object);
        // The parent is passed twice: first as the object that gives the place, then as the parent
        // to link to. The call happens in the middle of the manager's own update, which is the
        // situation the test of the active list needs.
        ENEMY_MNGR::get_instance()->activate(ENEMY_MNGR::get_instance()->get_enemy("Drone"), parent, parent);
    }
    bool done = false;
};

class ENEMIES : public ENEMY_TEST {
protected:
    void SetUp() override
    {
        ENEMY_TEST::SetUp();
        // The keywords have to be known before an enemy's event text is read, so they are
        // registered before any enemy is made.
        EVENT_MNGR::register_test_keyword("T_KILL_PARENT", &kt_test::make_recording_event<EV_TEST_KILL_PARENT>);
        EVENT_MNGR::register_test_keyword("T_SPAWN_CHILD", &kt_test::make_recording_event<EV_TEST_SPAWN_CHILD>);
        write_bar();
        make_players();
    }
    // An enemy with the bar and these settings, spawned.
    ENEMY* make(const char* name, const ENEMY_END& end, const std::string& children = "")
    {
        // The files must be in place before spawn reads them. Tests that change the settings of
        // one name in a loop call mngr->clear() between the cases, so that the next enemy is made
        // from the new files and not taken from the pool.
        write_enemy(name, true, children);
        write_end(name, end);
        return spawn(name);
    }
    // A parent "Carrier" of that lifetime, spawned, and the files of a plain "Drone".
    ENEMY* make_carrier(float lifetime)
    {
        // The Drone's files are written but none is spawned, because the tests activate it
        // themselves with the Carrier as its parent.
        ENEMY_END end;
        end.lifetime = lifetime;
        ENEMY* parent = make("Carrier", end);
        write_enemy("Drone");
        write_end("Drone", ENEMY_END{});
        return parent;
    }
    static ENEMY_END with_die_note(ENEMY_END end)
    {
        // The event's Name and the "OnDie" entry have to agree. Firing the list then records
        // "start died", which the tests count.
        end.events = "[REC] Name= died\n";
        end.on_die = "died";
        return end;
    }
};

TEST_F(ENEMIES, hit_points_start_from_the_difficulty_and_the_bar_shows_the_share_left)
{
    // Points start at energy times factor, and a hit also lowers them to the energy: 10 * 1.5 = 15
    // stays 15 until the hit of 2, which gives 13 and then 10. The bar compares with the starting
    // points and not with the energy. So 10 of 15 is entry 7, and an unhurt 5 of 5 is entry 0,
    // though the maximum is 10. Death needs less than 0 points.
    const struct {
        float energy, factor;
        std::vector<float> hits;
        float hp;
        int entry;
        bool dead;
    } cases[] = {
        {10, 1.5f, {}, 15, 0, false},
        {10, 1.5f, {2}, 10, 7, false},  // 13 is lowered to the unscaled maximum
        {10, 0.5f, {}, 5, 0, false},
        {10, 1.0f, {1}, 9, 2, false},
        {10, 1.0f, {10}, 0, 19, false},  // exactly 0 lives
        {10, 1.0f, {10.1f}, -0.1f, 19, true},
        {0, 1.0f, {}, 0, 19, false},  // not the full bar of 0 / 0
    };
    for (const auto& c : cases) {
        // The factor is applied when the enemy is spawned, so it has to be set before make().
        enemy_hp_factor = c.factor;
        ENEMY_END end;
        end.energy = c.energy;
        ENEMY* e = make("Drone", end);
        for (float hit : c.hits) e->on_hit(hit, nullptr, 0.0f);
        run(1);
        // 10 - 10.1 has no exact float result, hence the tolerance.
        EXPECT_NEAR(e->get_hp(), c.hp, 1e-5) << c.energy << " " << c.factor;
        EXPECT_FLOAT_EQ(e->get_max_hp(), c.energy);
        EXPECT_EQ(e->is_dead(), c.dead ? TRUE : FALSE);
        ENEMY_MNGR::HP_DISPLAY* bar = e->get_hp_display();
        ASSERT_TRUE(bar && bar->get_bar());
        EXPECT_EQ(bar->choose_entry(), c.entry) << c.energy << " " << c.factor;
        // The bar's mesh takes that texture just before it draws.
        bar->get_bar()->render_callback->before_render(bar->get_bar());
        EXPECT_EQ(bar->get_bar()->get_mesh()->get_texture(), ENEMY_MNGR::HP_DISPLAY::get_bar_textures()[c.entry]);
        // From its death on the bar is not drawn.
        EXPECT_EQ(is_queued(bar->get_bar()), !c.dead) << c.energy << " " << c.factor;
        mngr->clear();
    }
}

TEST_F(ENEMIES, the_bar_faces_the_camera_at_the_marker)
{
    ENEMY* e = make("Drone", ENEMY_END{});
    run(1);
    const D3DXMATRIX* bar = e->get_hp_display()->get_world_matrix();
    const D3DXMATRIX* eye = camera.get_world_matrix();
    EXPECT_FLOAT_EQ(bar->_42, 3.0f);  // the marker above the enemy
    // The loop walks the first three rows of the matrix as consecutive floats and leaves out the
    // fourth column (k = 3, 7 and 11). Those nine numbers are the rotation, which must equal the
    // camera's. The position, in the fourth row, comes from the marker instead.
    for (int k = 0; k < 12; ++k) {
        if (k % 4 != 3) {
            EXPECT_FLOAT_EQ((&bar->_11)[k], (&eye->_11)[k]) << k;
        }
    }
    EXPECT_EQ(e->get_hp_display()->get_bar()->get_render_job()->layer, ENEMY_MNGR::HP_DISPLAY::LAYER);
}

TEST_F(ENEMIES, a_death_credits_the_acting_player_once_and_only_when_it_is_worth_points)
{
    const struct {
        int points;
        bool by_heli;
        int kills, score;
    } cases[] = {
        {100, true, 1, 100},
        {0, true, 0, 0},
        {-5, true, 0, 0},
        {100, false, 0, 0},  // nobody acts: no shot, contact, bonus or vehicle event
    };
    for (const auto& c : cases) {
        player->get_score1()->clear_score();
        STAND_IN::clear();
        ENEMY_END end = with_die_note(ENEMY_END{});
        end.kill_points = c.points;
        // The enemy is named "Drone_a" but its kill is looked up as "Drone", so variants of a name
        // share one count.
        ENEMY* e = make("Drone_a", end);
        auto kill = [&] {
            // The hit of 50 kills at once, so the die() after it meets an enemy that is dead
            // already. Inside as_heli_shot the helicopter's player is the acting one, and outside
            // nobody is.
            e->on_hit(50.0f, nullptr, 0.0f);
            e->die();  // a second death credits nothing
        };
        if (c.by_heli) {
            as_heli_shot(kill);
        } else {
            kill();
        }
        EXPECT_EQ(kills("Drone"), c.kills) << c.points;
        EXPECT_EQ(player->get_score1()->get_pending_score(), c.score) << c.points;
        EXPECT_EQ(calls_named("start died"), 1) << "\"OnDie\" fires once, worth points or not";
        mngr->clear();
    }
}

TEST_F(ENEMIES, a_lifetime_end_returns_the_enemy_to_the_pool_and_a_death_after_its_dying_time)
{
    const struct {
        float lifetime;
        bool killed;
        int frames_to_pool;
    } cases[] = {
        {0.0f, false, 1},  // in its first update
        {1.0f, false, 65},
        {60.0f, true, 65},  // one second of dying
    };
    for (const auto& c : cases) {
        STAND_IN::clear();
        ENEMY_END end = with_die_note(ENEMY_END{});
        end.lifetime = c.lifetime;
        ENEMY* e = make("Drone", end);
        if (c.killed) as_heli_shot([&] { e->on_hit(50.0f, nullptr, 0.0f); });
        // One frame before the expected end the enemy must still be active: after 0 frames for the
        // lifetime of 0, and after 64 for the other two cases.
        run(c.frames_to_pool - 1);
        EXPECT_EQ(mngr->get_active()->get_count(), 1) << c.lifetime;
        run(c.frames_to_pool == 1 ? 1 : 2);  // the game clock's sum may round a frame later
        EXPECT_EQ(mngr->get_active()->get_count(), 0) << c.lifetime;
        EXPECT_EQ(mngr->get_pool()->get_first(), e);
        EXPECT_EQ(e->is_dead(), c.killed ? TRUE : FALSE) << "dead stays set in the pool";
        // A lifetime that runs out is no death: "OnDie" stays silent and no kill is counted. The
        // dead flag is cleared by the next spawn and not by the return to the pool, so code that
        // holds a pooled enemy can still see how it ended.
        EXPECT_EQ(calls_named("start died"), c.killed ? 1 : 0) << c.lifetime;
        EXPECT_EQ(kills("Drone"), c.killed ? 1 : 0);
        EXPECT_FALSE(e->get_collider()->is_registered());
        // Spawned again it lives anew.
        EXPECT_EQ(spawn("Drone"), e);
        EXPECT_FALSE(e->is_dead());
        EXPECT_TRUE(e->get_collider()->is_registered());
        mngr->clear();
        player->get_score1()->clear_score();
    }
}

TEST_F(ENEMIES, children_of_a_dead_parent_die_in_their_next_update_credited_to_nobody)
{
    ENEMY* parent = make_carrier(1.0f);
    // The second call can't return the first Drone, which has left the pool, so these are two
    // enemies.
    ENEMY* children[2] = {mngr->get_enemy("Drone"), mngr->get_enemy("Drone")};
    for (ENEMY* child : children) mngr->activate(child, parent->find_obj("Body"), parent);
    run(2);
    // The shot kills the parent only. The children notice it in their own update, after the shot
    // is over, when no player is acting, and so their deaths count for nobody. The parent itself
    // is still dying then and is the one enemy left active.
    as_heli_shot([&] { parent->on_hit(50.0f, nullptr, 0.0f); });
    EXPECT_EQ(kills("Carrier"), 1);
    run(1);
    // The children died and went to the pool in the same update, without a dying time.
    for (ENEMY* child : children) {
        EXPECT_TRUE(child->is_dead());
        EXPECT_EQ(child->get_parent_link()->parent, nullptr);
    }
    EXPECT_EQ(mngr->get_active()->get_count(), 1);
    EXPECT_EQ(kills("Drone"), 0);
}

TEST_F(ENEMIES, an_update_reaches_every_enemy_and_those_activated_during_it_wait_for_the_next)
{
    // Enemies that end in their first update; a spawner whose event activates
    // one of them as its child, first or last in the active list.
    ENEMY_END brief;
    brief.lifetime = 0.0f;
    write_enemy("Drone");
    write_end("Drone", brief);
    ENEMY_END spawner;
    spawner.events = "[T_SPAWN_CHILD] Name= child\n";
    for (bool spawner_first : {true, false}) {
        SCOPED_TRACE(spawner_first ? "spawner first" : "spawner last");
        ENEMY* parent = spawner_first ? make("Carrier", spawner) : nullptr;
        ENEMY* drones[2] = {spawn("Drone"), spawn("Drone")};
        if (!parent) parent = make("Carrier", spawner);
        // With the spawner first, the pool is still empty when its event runs, so the child is a
        // new Drone and both old ones end up pooled. With the spawner last, both have ended
        // already, the child is drones[0] taken back out, and one stays pooled. Had the child been
        // updated in the same pass, its lifetime of 0 would have ended it and left one active
        // enemy.
        run(1);
        // Both drones ended; the child waits in the active list (the last
        // spawner took a drone ended before it from the pool, the first a new one).
        ASSERT_EQ(mngr->get_active()->get_count(), 2);
        // The child is appended behind its parent in either order, so the entry after the parent
        // is the child.
        ENEMY* child = mngr->get_active()->get_next(parent);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->get_parent_link()->parent, parent);
        EXPECT_EQ(child == drones[0], !spawner_first);
        EXPECT_EQ(mngr->get_pool()->get_count(), spawner_first ? 2 : 1);
        run(1);
        EXPECT_EQ(mngr->get_active()->get_count(), 1) << "its first update ended it";
        EXPECT_EQ(mngr->get_pool()->get_count(), spawner_first ? 3 : 2);
        mngr->clear();
    }
}

TEST_F(ENEMIES, a_child_stays_with_a_parent_whose_lifetime_ran_out)
{
    ENEMY* parent = make_carrier(0.5f);
    ENEMY* child = mngr->get_enemy("Drone");
    mngr->activate(child, parent, parent);
    // A second is twice the parent's lifetime. The parent goes to the pool without dying, so the
    // child gets no reason to die, and its link still points to the pooled enemy.
    run(64);
    EXPECT_EQ(mngr->get_pool()->get_first(), parent);
    EXPECT_FALSE(child->is_dead());
    EXPECT_EQ(child->get_parent_link()->parent, parent);
}

TEST_F(ENEMIES, a_childs_on_die_killing_its_parent_credits_both_kills_to_the_shots_player)
{
    ENEMY_END parent_end;
    parent_end.kill_points = 500;
    ENEMY* parent = make("Carrier", parent_end);
    ENEMY_END child_end;
    child_end.events = "[T_KILL_PARENT] Name= up\n";
    child_end.on_die = "up";
    child_end.kill_points = 50;
    write_enemy("Turret");
    write_end("Turret", child_end);
    ENEMY* child = mngr->get_enemy("Turret");
    mngr->activate(child, parent, parent);
    // Everything happens inside this one hit: the child dies, its "OnDie" starts the event, and
    // the event kills the parent while the shot's player is still acting. That is why both are
    // credited, 50 + 500 = 550, without a frame in between.
    as_heli_shot([&] { child->on_hit(50.0f, nullptr, 0.0f); });
    EXPECT_TRUE(parent->is_dead());
    EXPECT_EQ(kills("Carrier"), 1);
    EXPECT_EQ(kills("Turret"), 1);
    EXPECT_EQ(player->get_score1()->get_pending_score(), 550);
}

TEST_F(ENEMIES, a_weapon_text_of_count_3_fires_without_limit_after_every_reset_and_not_after_death)
{
    // Every frame a weapon fires, "OnShoot" notes "start shot".
    ENEMY_END end;
    end.events = "[REC] Name= shot\n";
    end.on_shoot = "shot";
    ENEMY* e = make("Drone", end);
    kt_test::write_file(folder.dir + "/Gun.txt",
                        "Shot= EnemyGun Intervals= 0.05 END Offset= 0 0 2 Emitter= none Count= 3\n");
    FILE_DESC text;
    ASSERT_TRUE(text.open_read("Gun.txt"));
    SHOT_MNGR::SEQUENCE weapon;
    weapon.load(&text);
    ASSERT_EQ(weapon.get_shots_left(), 3);
    // The enemy works on this very object and not on a copy, as the changed count below shows. The
    // weapon therefore has to stay alive for as long as it is attached.
    e->add_weapon(nullptr, &weapon);
    const D3DXVECTOR3 at(0, 0, 0);
    for (int life = 0; life < 2; ++life) {
        // In the first round the enemy is already active from make(), and spawning it again resets
        // it in place. In the second it comes from the pool.
        mngr->spawn_at(e, &at);
        EXPECT_EQ(weapon.get_shots_left(), ENEMY::UNLIMITED_SHOTS);
        const int before = calls_named("start shot");
        run(64);  // a second: about 20 shots
        EXPECT_GT(calls_named("start shot") - before, 10) << "life " << life;
        e->die();
        const int at_death = calls_named("start shot");
        // These 40 frames lie within the second of dying, when the enemy is still active and could
        // fire. The 40 after them carry it past that second and into the pool.
        run(40);
        EXPECT_EQ(calls_named("start shot"), at_death) << "a dead enemy fires no more";
        run(40);
        ASSERT_EQ(mngr->get_enemy("Drone"), e);
    }
    // The last get_enemy took it out of the pool, so it is handed back. The weapon is a local and
    // would end before the enemy does, so it has to be detached here.
    mngr->release_enemy(e);
    e->remove_weapon(nullptr, weapon.get_id());
}

TEST_F(ENEMIES, homing_shots_pass_over_dead_enemies)
{
    write_enemy("Drone");
    write_end("Drone", ENEMY_END{});
    for (bool near_dead : {false, true}) {
        ENEMY* near_one = spawn("Drone", 0, 0, 10);
        ENEMY* far_one = spawn("Drone", 0, 0, 40);
        // No frame runs after the death, so the near enemy is still in the active list. It is
        // passed over for being dead, not for being gone.
        if (near_dead) near_one->die();
        SHOT_MNGR::POSIP_HOMING_SIMPLE homing(heli_shot);
        homing.set_values(50.0f, 1.0f);
        D3DXMATRIX start;
        D3DXMatrixIdentity(&start);
        homing.launch(&start, 0);
        EXPECT_EQ(homing.get_target(), (near_dead ? far_one : near_one)->get_collider()) << near_dead;
        mngr->clear();
    }
}

TEST_F(ENEMIES, an_impact_unpauses_its_groups_actions_and_fires_its_hook_list_once_per_report)
{
    using namespace kt_test::scene_text;
    const std::string children = collection_head("OnImpactGround") + actions({"dust"}) + end() +
                                 collection_head("OnImpactLSE") + actions({"sparks"}) + end();
    ENEMY_END settings;
    settings.events = "[REC] Name= ground\n[REC] Name= lse\n";
    settings.on_impact_ground = "ground";
    settings.on_impact_lse = "lse";
    ENEMY* e = make("Bomber", settings, children);
    // The casts rely on the scene text's actions being the counting kind. They give the test
    // direct access to the paused flag of each group.
    auto* dust = static_cast<kt_test::COUNT_ACTION*>(e->find_collection("OnImpactGround")->get_actions()->get_first());
    auto* sparks = static_cast<kt_test::COUNT_ACTION*>(e->find_collection("OnImpactLSE")->get_actions()->get_first());
    EXPECT_TRUE(dust->paused && sparks->paused) << "paused by the reset";
    // Each report touches its own group and its own list: after the ground impact the sparks are
    // still paused, and "lse" has not been started.
    e->on_impact_ground();
    EXPECT_FALSE(dust->paused);
    EXPECT_TRUE(sparks->paused);
    EXPECT_EQ(calls_named("start ground"), 1);
    e->on_impact_lse();
    EXPECT_FALSE(sparks->paused);
    EXPECT_EQ(calls_named("start lse"), 1);
}

TEST_F(ENEMIES, only_enemies_up_to_height_15_have_a_mirror_image)
{
    const struct {
        // The limit itself still counts: 15 is drawn and 15.01 is not. There is no lower limit at
        // the ground, as -3 is drawn too.
        float y;
        bool mirrored;
    } cases[] = {{15.0f, true}, {15.01f, false}, {-3.0f, true}};
    for (const auto& c : cases) {
        ENEMY* e = make("Drone", ENEMY_END{});
        const D3DXVECTOR3 at(0, c.y, 0);
        // make() has spawned the enemy already, so this moves it to the height under test. The
        // frame after it brings its matrices up to date before the mirrored drawing.
        mngr->spawn_at(e, &at);
        run(1);
        D3DXMATRIX mirror;
        D3DXMatrixIdentity(&mirror);
        // Emptying the record first leaves just the draws of render_mirrored, indexed or not.
        renderer.graphics.clear_calls();
        mngr->render_mirrored(&mirror);
        const size_t draws = renderer.graphics.count_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE) +
                             renderer.graphics.count_of(platform::FAKE_OP::DRAW_PRIMITIVE);
        EXPECT_EQ(draws > 0, c.mirrored) << c.y;
        mngr->clear();
    }
}

TEST_F(ENEMIES, bars_share_one_table_which_is_fetched_again_after_a_bar_is_destroyed)
{
    ENEMY* a = make("Drone", ENEMY_END{});
    TEXTURE* const first = ENEMY_MNGR::HP_DISPLAY::get_bar_textures()[0];
    ENEMY* b = spawn("Drone");
    ASSERT_NE(a, b);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(ENEMY_MNGR::HP_DISPLAY::get_bar_textures()[0], first);
    mngr->clear();
    // The table holds pointers into the texture cache. Once the cache is emptied they would point
    // to textures that are gone, so destroying a bar marks the table as not loaded, and the next
    // bar fetches it by name.
    EXPECT_FALSE(ENEMY_MNGR::HP_DISPLAY::are_bar_textures_loaded());
    // The texture cache emptied between two levels: the next bar fetches anew.
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    spawn("Drone");
    EXPECT_TRUE(ENEMY_MNGR::HP_DISPLAY::are_bar_textures_loaded());
    EXPECT_EQ(ENEMY_MNGR::HP_DISPLAY::get_bar_textures()[0],
              D3D_RENDERER::get_instance()->get_texture_manager()->get_texture("Enemy_HP_00.tga", nullptr));
}

TEST_F(ENEMIES, missing_files_leave_an_enemy_with_the_default_numbers_and_are_told_once_per_name_and_level)
{
    const struct {
        const char* name;
        bool dsc, end, settings;
        const char* logged;
    } cases[] = {
        {"NoModel", false, false, false, "NoModel.dsc"},
        {"NoEnd", true, false, false, "NoEnd.end"},
        {"NoSettings", true, true, false, "has no [SETTINGS]"},
    };
    for (const auto& c : cases) {
        if (c.dsc) write_enemy(c.name);
        if (c.end) kt_test::write_file(folder.dir + "/DynE/" + c.name + ".end", "[OTHER]\nx= 1\n");
        ENEMY* enemies[3];
        // The reference stores each result in the array. Three enemies of one name must share a
        // single log line.
        for (ENEMY*& e : enemies) e = spawn(c.name);
        EXPECT_EQ(log_lines_with(c.logged), 1) << c.name;
        for (ENEMY* e : enemies) {
            EXPECT_EQ(e->get_lifetime(), ENEMY::DEFAULT_LIFETIME);
            EXPECT_EQ(e->get_dying_time(), ENEMY::DEFAULT_DYING_TIME);
            EXPECT_EQ(e->get_contact_damage(), 0.0f);
            EXPECT_EQ(e->get_contact_damage_taken(), 0.0f);
            EXPECT_EQ(e->get_kill_points(), 0);
            // The one part comes from the model file, so the enemy without it has none and still
            // spawns, dies and is pooled.
            EXPECT_EQ(e->get_parts()->get_count(), c.dsc ? 1 : 0) << c.name;
        }
        // Pooled again under its name, also without files.
        enemies[0]->die();
        run(70);
        EXPECT_EQ(mngr->get_enemy(c.name), enemies[0]) << c.name;
        // While taken out, the enemy is in neither list, so it goes back before the manager is
        // cleared.
        mngr->release_enemy(enemies[0]);
        mngr->clear();
        // The next level tells it again.
        spawn(c.name);
        EXPECT_EQ(log_lines_with(c.logged), 2) << c.name;
        mngr->clear();
    }
}

}  // namespace
