// The actor base: hit points and death, hits on invulnerable parts, part-name
// rules, the named groups, the shadow split by height, contacts, the spawn-place
// search, temporary interpolators and the weapons it drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor_fixture.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"

namespace {

using kt_test::ACTOR_TEST;
using kt_test::COUNT_ACTION;
using kt_test::NOTE_IP;
using kt_test::TEST_ACTOR;
namespace text = kt_test::actor_text;

// A sequence that fires when told to and notes what its owner does with it.
class NOTE_SEQUENCE : public SHOT_MNGR::SEQUENCE {
public:
    // The name picks the weapon's description from SHOT_MNGR, which the base keeps; the two flags
    // fix the answers of update and can_hit, so a test decides the weapon's behaviour without real
    // shots.
    explicit NOTE_SEQUENCE(const char* name, BOOL fires = FALSE, BOOL hits = FALSE)
        : SEQUENCE(SHOT_MNGR::get_instance()->get_desc(name)), fires_(fires), hits_(hits)
    {
    }
    // The actor calls this on adding with show TRUE and again on removal with show FALSE, so shown
    // tells the last of the two while attached_to keeps the owner.
    void attach(ACTOR* owner, BOOL show) override
    {
        attached_to = owner;
        shown = show;
    }
    void restart() override { ++restarts; }
    // Only ever sets the flag and leaves it alone otherwise: a silent weapon must not wipe out the
    // shot of another one that shares the same flag.
    void update(ACTOR* owner, int* fired) override
    {
        ++updates;
        if (fires_) *fired = 1;
    }
    // Looks at neither argument, so when an actor still refuses a target although hits_ is set,
    // the refusal comes from the actor's own checks.
    BOOL can_hit(COLLISION_MNGR::COLLIDER*, OBJ3D_BASE*) override { return hits_; }

    ACTOR* attached_to = nullptr;
    BOOL shown = FALSE;
    int restarts = 0, updates = 0;

private:
    BOOL fires_, hits_;
};

TEST_F(ACTOR_TEST, hit_points_die_strictly_below_zero_and_clamp_at_the_maximum_unless_told_not_to)
{
    std::unique_ptr<TEST_ACTOR> a = load_actor(text::part("Body", "Part.MSH", 0, 0, 0));
    // The clamp comes after the addition and works on losses too: 2.0 with a maximum of 1.0 and a
    // delta of -0.5 gives 1.5, which is then cut to 1.0. Death is judged on the new value alone,
    // so a gain that stays below zero still counts as a death.
    const struct {
        float hp, max, delta;
        BOOL no_clamp;
        float hp_after;
        int deaths;
    } cases[] = {
        {1.0f, 1.0f, -1.0f, FALSE, 0.0f, 0},     // exactly 0.0 lives
        {1.0f, 1.0f, -1.01f, FALSE, -0.01f, 1},  // just below dies
        {1.0f, 1.0f, 50.0f, FALSE, 1.0f, 0},     // clamped
        {1.0f, 1.0f, 50.0f, TRUE, 51.0f, 0},     // not clamped
        {-0.5f, 1.0f, 0.2f, FALSE, -0.3f, 1},    // still below: dies again
        {-0.5f, 1.0f, 0.5f, FALSE, 0.0f, 0},
        {2.0f, 1.0f, -0.5f, FALSE, 1.0f, 0},     // above the maximum already
        {0.0f, 1.0f, -10.0f, TRUE, -10.0f, 1},   // no lower clamp
    };
    for (const auto& c : cases) {
        // Writes both values straight into the actor without clamping, which is what allows a case
        // to start below zero or above the maximum.
        a->set_hp(c.hp, c.max);
        // One actor serves all cases, so the count has to start from zero for each.
        a->deaths = 0;
        a->add_hp(c.delta, c.no_clamp);
        // Compared with a tolerance because sums such as 1.0 - 1.01 are not exact in float.
        EXPECT_NEAR(a->get_hp(), c.hp_after, 1e-5f) << c.hp << " + " << c.delta;
        EXPECT_EQ(a->deaths, c.deaths) << c.hp << " + " << c.delta;
    }
}

TEST_F(ACTOR_TEST, a_ray_through_an_invulnerable_part_runs_on_hit_inv_and_costs_nothing_also_when_the_part_is_scaled)
{
    // "Shell" stands at the origin, "Core" behind it at z 6; the shell is 2
    // units wide, or 4 scaled by 2. Rays run along +z.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        // The core covers z 5 to 7 and the shell at most -2 to 2, so the two stay apart at both
        // scales and a ray can be started in the gap between them.
        std::unique_ptr<TEST_ACTOR> a =
            load_actor(text::part("Shell", "Part.MSH", 0, 0, 0, scale) + text::part("Core", "Part.MSH", 0, 0, 6));
        a->reset();
        ID_STRING shell("Shell");
        a->set_part_invulnerable(&shell, TRUE);
        // The unscaled box reaches 1 unit from its centre, so the half width is 1 times the scale.
        const float half = scale;  // the shell's half width in the world
        // Lengths count in world units whatever the scale of the part. At scale 2 the front face
        // is at z -2, 8 units from the start: a ray of 7.5 ends at -2.5 and misses, one of 8.5
        // ends at -1.5 and hits. A length taken in the part's own scaled space would fail here
        // while scale 1 still passed.
        const struct {
            const char* name;
            float x, from_z, length;
            BOOL on_shell;
        } rays[] = {
            {"through the shell", 0.0f, -10.0f, 30.0f, TRUE},
            {"inside the shell's edge", half - 0.25f, -10.0f, 30.0f, TRUE},
            {"outside the shell's edge", half + 0.25f, -10.0f, 30.0f, FALSE},
            {"ending before the shell", 0.0f, -10.0f, 10.0f - half - 0.5f, FALSE},
            {"ending inside the shell", 0.0f, -10.0f, 10.0f - half + 0.5f, TRUE},
            {"starting behind the shell", 0.0f, 3.0f, 30.0f, FALSE},
        };
        const D3DXVECTOR3 dir(0.0f, 0.0f, 1.0f);
        for (const auto& r : rays) {
            RAY ray;
            const D3DXVECTOR3 from(r.x, 0.0f, r.from_z);
            ray.set(&from, &dir);
            // A pure question: it runs no hook, or the OnHitInv count of 1 expected after the shot
            // below would be higher.
            EXPECT_EQ(a->hits_invulnerable_part(&ray, r.length), r.on_shell) << r.name;
        }
        // A shot through the shell and the core costs nothing.
        RAY both, core;
        // The second start, z 3, lies past the shell's back face at 1 or 2 and before the core's
        // front face at 5, so that ray meets the core only.
        const D3DXVECTOR3 from(0.0f, 0.0f, -10.0f), behind(0.0f, 0.0f, 3.0f);
        both.set(&from, &dir);
        core.set(&behind, &dir);
        a->set_hp(5.0f, 5.0f);
        // The ray also passes through the vulnerable core, but one invulnerable part on its way is
        // enough to cancel the whole damage.
        a->on_hit(2.0f, &both, 30.0f);
        EXPECT_EQ(a->fired(2), 1) << "OnHitInv";
        EXPECT_EQ(a->fired(1), 0) << "OnHit";
        EXPECT_FLOAT_EQ(a->get_hp(), 5.0f);
        // The core alone costs hit points.
        a->on_hit(2.0f, &core, 30.0f);
        EXPECT_EQ(a->fired(1), 1);
        EXPECT_FLOAT_EQ(a->get_hp(), 3.0f);
        EXPECT_TRUE(a->hits_invulnerable_part(nullptr, 0.0f)) << "a null ray asks whether any part is invulnerable";
        a->stop();
    }
}

TEST_F(ACTOR_TEST, invulnerable_parts_are_simple_parts_held_once_and_contacts_never_damage_while_one_collides)
{
    // The barrel sits inside a group, so it shows whether marking the group reaches down to its
    // parts; it must not.
    std::unique_ptr<TEST_ACTOR> a = load_actor(text::part("Hull", "Part.MSH", 0, 0, 0) +
                                               text::group("Turret", text::part("Barrel", "Part.MSH", 0, 2, 0)));
    a->reset();
    // "HULL" is meant to find the part loaded as "Hull": part lookup by ID ignores case.
    ID_STRING hull("HULL"), turret("Turret"), barrel("Barrel"), nothing("Nothing");
    a->set_part_invulnerable(&turret, TRUE);
    a->set_part_invulnerable(&nothing, TRUE);
    EXPECT_EQ(a->get_invulnerable_parts()->get_count(), 0) << "collections and unknown names are no parts";
    a->set_part_invulnerable(&hull, TRUE);
    // The repeated call must not add a second entry, or a single removal later would leave the
    // part invulnerable.
    a->set_part_invulnerable(&hull, TRUE);
    EXPECT_EQ(a->get_invulnerable_parts()->get_count(), 1);
    EXPECT_TRUE(a->is_part_invulnerable(&hull));
    EXPECT_FALSE(a->is_part_invulnerable(&barrel));

    a->set_hp(1.0f, 1.0f);
    // A contact brings no ray, so it cannot tell which part was touched; any invulnerable part
    // that still collides shields the whole actor. The damage of 5 would otherwise kill it from 1
    // hit point.
    a->on_contact(5.0f, nullptr);
    EXPECT_FLOAT_EQ(a->get_hp(), 1.0f);
    EXPECT_EQ(a->fired(2), 1);
    // With its collision off the invulnerable part no longer shields.
    a->find_obj("Hull")->set_collision(FALSE);
    // The part stays in the set, as the count of 2 below shows; only its collision flag decides
    // whether it shields.
    EXPECT_FALSE(a->has_invulnerable_part());
    a->on_contact(0.5f, nullptr);
    EXPECT_FLOAT_EQ(a->get_hp(), 0.5f);
    EXPECT_EQ(a->fired(1), 1);

    // Marks every simple part, nested ones included. Hull is in the set already, so only Barrel is
    // added and the count becomes 2.
    a->set_invulnerable(TRUE);
    EXPECT_EQ(a->get_invulnerable_parts()->get_count(), 2);
    a->set_part_invulnerable(&hull, FALSE);
    EXPECT_EQ(a->get_invulnerable_parts()->get_count(), 1);
    EXPECT_NE(a->find_obj("Hull"), nullptr) << "taken out of the set, not deleted";
    a->set_invulnerable(FALSE);
    EXPECT_FALSE(a->hits_invulnerable_part(nullptr, 0.0f));
    a->stop();
}

TEST_F(ACTOR_TEST, part_names_switch_collision_drawing_and_shadows_off_case_sensitively)
{
    // The names carry the rules: _NC drops collision, _NS drops the shadow and _MF drops drawing,
    // collision and shadow together. Endings can be combined, as in Gun_NC_NS, and a group passes
    // its _NS down to its parts, while the lower-case name matches none of them.
    std::unique_ptr<TEST_ACTOR> a = load_actor(
        text::part("Wing_NC", "Part.MSH", 0, 0, 0) + text::part("Hull_MF", "Part.MSH", 3, 0, 0) +
        text::part("Tail_NS", "Part.MSH", 6, 0, 0) + text::part("Gun_NC_NS", "Part.MSH", 9, 0, 0) +
        text::part("nose_nc_ns_mf", "Part.MSH", 12, 0, 0) +
        text::group("Turret_NS", text::part("Barrel", "Part.MSH", 15, 0, 0)));
    a->reset();
    const struct {
        const char* part;
        BOOL visible, collision, shadow;
    } cases[] = {
        {"Wing_NC", TRUE, FALSE, TRUE},       {"Hull_MF", FALSE, FALSE, FALSE},
        {"Tail_NS", TRUE, TRUE, FALSE},       {"Gun_NC_NS", TRUE, FALSE, FALSE},
        {"nose_nc_ns_mf", TRUE, TRUE, TRUE},  {"Barrel", TRUE, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        OBJ3D_BASE* part = a->find_obj(c.part);
        ASSERT_NE(part, nullptr) << c.part;
        EXPECT_EQ(part->is_visible(), c.visible) << c.part;
        EXPECT_EQ(part->has_collision(), c.collision) << c.part;
        EXPECT_EQ(part->has_shadow(), c.shadow) << c.part;
    }
    // Five parts at the top level and Barrel make 6: the group itself is not counted as a part,
    // only what it holds.
    EXPECT_EQ(a->get_parts()->get_count(), 6);
    // A second reset turns everything on and the rules off again.
    a->stop();
    a->reset();
    // The rules have to run after the step that turns everything on; in the other order this part
    // would collide again from the second life on.
    EXPECT_FALSE(a->find_obj("Wing_NC")->has_collision());
    // The name rules touch the parts only, so the actor as a whole still casts a shadow.
    EXPECT_TRUE(a->has_shadow());
    a->stop();
}

TEST_F(ACTOR_TEST, the_named_groups_run_and_pause_their_actions_at_reset_hit_shoot_and_death)
{
    // Builds a group with one box and one action. The box is named after the group, such as
    // OnHitBox, to keep part names unique, and the temporary string behind c_str() lives until the
    // whole expression has been evaluated.
    auto group = [](const char* id, const char* action) {
        return text::group(id, text::part((std::string(id) + "Box").c_str(), "Part.MSH", 0, 0, 0) +
                                   kt_test::scene_text::actions({action}));
    };
    std::unique_ptr<TEST_ACTOR> a =
        load_actor(group("OnStart", "start") + group("OnHit", "hit") + group("OnHitInv", "inv") +
                   group("OnShoot", "shoot") + group("OnDie", "die") + group("Weapons", "guns") +
                   text::part("Armour", "Part.MSH", 0, 0, 5));
    const std::vector<const char*> actions = {"start", "hit", "inv", "shoot", "die"};
    // Gives one letter per action in the order of the list above, P for paused and a dash for
    // running, so "--PPP" means that start and hit run and the other three wait.
    auto paused = [&]() {
        std::string flags;
        for (const char* id : actions) flags += static_cast<COUNT_ACTION*>(a->find_action(id))->paused ? 'P' : '-';
        return flags;
    };
    auto shown = [&](const char* group_id) { return a->find_obj(group_id)->is_visible() != FALSE; };
    // Fires at every update. It lives on the test's stack and the actor gets only its address, so
    // the actor must not delete it.
    NOTE_SEQUENCE gun("Bullet", TRUE);
    ID_STRING slot("Front");
    // Added before the reset on purpose, so that both the adding and the reset restart it.
    a->add_weapon(&slot, &gun);

    a->reset();
    // A reset leaves only the start action running; each hook below then releases its own action
    // and leaves those already running alone.
    EXPECT_EQ(paused(), "-PPPP");
    EXPECT_EQ(a->fired(0), 1) << "OnStart events";
    EXPECT_FALSE(shown("OnDie"));
    EXPECT_FALSE(shown("Weapons"));
    EXPECT_TRUE(shown("OnStart"));
    EXPECT_EQ(gun.restarts, 2) << "when added and at reset";

    RAY ray;
    const D3DXVECTOR3 from(0.0f, 0.0f, -10.0f), dir(0.0f, 0.0f, 1.0f);
    ray.set(&from, &dir);
    a->set_hp(10.0f, 10.0f);
    a->on_hit(1.0f, &ray, 30.0f);
    EXPECT_EQ(paused(), "--PPP");
    EXPECT_EQ(a->fired(1), 1);

    ID_STRING armour("Armour");
    // From here the same ray meets the armour at z 4 to 6 on its way, so the second hit takes the
    // invulnerable branch and the hit points stay at 9.
    a->set_part_invulnerable(&armour, TRUE);
    a->on_hit(1.0f, &ray, 30.0f);
    EXPECT_EQ(paused(), "---PP");
    EXPECT_EQ(a->fired(2), 1);
    EXPECT_FLOAT_EQ(a->get_hp(), 9.0f);

    // A frame in which the weapon fires runs the shoot hook once.
    a->update(nullptr);
    EXPECT_EQ(paused(), "----P");
    EXPECT_EQ(a->fired(3), 1);
    EXPECT_EQ(gun.updates, 1);

    // 9 - 20 is -11, below zero, so add_hp itself leads into the death hook; no separate call is
    // needed.
    a->add_hp(-20.0f, FALSE);
    // Death pauses only the start action; the hit, inv and shoot actions released earlier keep
    // running.
    EXPECT_EQ(paused(), "P----");
    EXPECT_EQ(a->fired(4), 1);
    EXPECT_TRUE(shown("OnDie"));
    EXPECT_FALSE(shown("OnStart"));
    EXPECT_EQ(gun.get_shots_left(), 0) << "a dead actor fires no more";
    EXPECT_TRUE(a->get_collider()->is_registered()) << "the base's death does not end the actor's life";

    // Frozen by its owner record, the actor does nothing at all.
    a->get_owner_info()->active = 0;
    a->update(nullptr);
    EXPECT_EQ(gun.updates, 1);
    a->stop();
    EXPECT_FALSE(a->get_collider()->is_registered());
}

TEST_F(ACTOR_TEST, stencil_references_and_shadow_passes_split_at_heights_minus_1_and_15)
{
    std::unique_ptr<TEST_ACTOR> a =
        load_actor(text::part("Body", "Part.MSH", 0, 0, 0) + text::part("Canopy", "Pane.MSH", 0, 2, 0));
    a->reset();
    OBJ_SIMPLE* body = a->find_simple("Body");
    OBJ_SIMPLE* canopy = a->find_simple("Canopy");
    ASSERT_TRUE(body && canopy);
    // Guards the rest of the test: if the alpha texture did not make the canopy transparent, its
    // reference values below would prove nothing.
    ASSERT_TRUE(canopy->get_render_job()->transparent);
    const D3DXPLANE ground(0.0f, 1.0f, 0.0f, 0.0f);
    // The low pass covers -1 to 15 with both ends included and the high pass starts at 15, so an
    // actor at exactly 15 is drawn in both and one below -1 in neither. The stencil reference
    // switches later than the high pass: at 15 the body still has 1, and only above it 2.
    const struct {
        float y;
        int low, high;
        DWORD body_ref, canopy_ref;
    } cases[] = {
        {-1.0001f, 0, 0, 1, 1},
        {-1.0f, 1, 0, 1, 1},
        {15.0f, 1, 1, 1, 1},
        {15.0001f, 0, 1, 2, 1},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR3 pos(3.0f, c.y, 7.0f);
        a->set_pos(&pos);
        a->shadow_draws = 0;
        a->render_low_shadows(&ground);
        EXPECT_EQ(a->shadow_draws, c.low) << "low pass at " << c.y;
        // Both passes end in the same render_flat_shadows counter, so it is cleared between them;
        // otherwise the high pass would inherit the low one's draw.
        a->shadow_draws = 0;
        a->render_high_shadows(&ground);
        EXPECT_EQ(a->shadow_draws, c.high) << "high pass at " << c.y;
        // With -1 the actor picks the reference from its own height instead of taking a given
        // value.
        a->set_stencil_ref(-1);
        EXPECT_EQ(body->stencil_ref, c.body_ref) << c.y;
        EXPECT_EQ(canopy->stencil_ref, c.canopy_ref) << c.y;
    }
    a->set_stencil_ref(2);
    EXPECT_EQ(body->stencil_ref, 2u);
    EXPECT_EQ(canopy->stencil_ref, 1u) << "transparent parts never take 2";
    a->stop();
}

TEST_F(ACTOR_TEST, contacts_return_the_other_actors_touching_part_box_and_nothing_with_collision_off)
{
    std::unique_ptr<TEST_ACTOR> jeep = box_actor(COLLISION_MNGR::KIND_JEEP_BOAT, 0.0f, 0.0f);
    // The jeep covers x -1 to 1. Near covers x 0.5 to 2.5 and overlaps it by half a unit, while
    // Far at z 5 to 7 is clear of it. Far is loaded first, so the search must go on past a part
    // that does not touch.
    std::unique_ptr<TEST_ACTOR> enemy =
        load_actor(text::part("Far", "Part.MSH", 0, 0, 6) + text::part("Near", "Part.MSH", 1.5f, 0, 0),
                   COLLISION_MNGR::KIND_ENEMY);
    enemy->reset();
    OBJ_SIMPLE* near_part = enemy->find_simple("Near");
    // Compares addresses: the result is the part's own box, not a copy, so it is good only as long
    // as the part lives.
    EXPECT_EQ(jeep->collides_with(enemy.get()), near_part->get_bbox());
    near_part->set_collision(FALSE);
    EXPECT_EQ(jeep->collides_with(enemy.get()), nullptr) << "the touching part has its collision off";
    near_part->set_collision(TRUE);
    // Turning the whole actor off wins even though the touching part collides again.
    enemy->set_collision(FALSE);
    EXPECT_EQ(jeep->collides_with(enemy.get()), nullptr);
    enemy->set_collision(TRUE);
    const D3DXVECTOR3 away(0.0f, 0.0f, 100.0f);
    enemy->set_pos(&away);
    enemy->update_matrix(nullptr);
    EXPECT_EQ(jeep->collides_with(enemy.get()), nullptr);
    jeep->stop();
    enemy->stop();
}

TEST_F(ACTOR_TEST, a_free_place_is_searched_on_the_grid_in_its_order_and_only_enemies_block)
{
    using OFFSETS = std::vector<std::pair<float, float>>;
    // Offsets in x and z from the wanted place, in the order they are tried. The three inner
    // columns come first, row by row at z 0, 20 and 40, then the two outer columns at x 40 and
    // -40. No place lies at a smaller z than the wanted one.
    const OFFSETS grid = {{0, 0},   {20, 0},  {-20, 0}, {0, 20}, {20, 20}, {-20, 20}, {0, 40}, {20, 40},
                          {-20, 40}, {40, 0}, {-40, 0}, {40, 20}, {-40, 20}, {40, 40}, {-40, 40}};
    const D3DXVECTOR3 pos(5.0f, 2.0f, 100.0f);
    std::unique_ptr<TEST_ACTOR> jeep = box_actor(COLLISION_MNGR::KIND_JEEP_BOAT, pos.x, pos.z);
    struct BLOCKER {
        int kind;
        float dx, dz;
    };
    // Two boxes with a half width of 1 would touch at a distance of 2, but an enemy at 2.4 still
    // blocks and one at 2.6 does not. The searched box is therefore grown by about half a unit,
    // which keeps a margin around the new actor.
    const struct {
        const char* name;
        std::vector<BLOCKER> blockers;
        std::pair<float, float> expected;
    } cases[] = {
        {"nothing in the way", {}, {0, 0}},
        {"an enemy on the spot", {{COLLISION_MNGR::KIND_ENEMY, 0, 0}}, {20, 0}},
        {"just out of reach", {{COLLISION_MNGR::KIND_ENEMY, 2.6f, 0}}, {0, 0}},
        {"touching the grown box", {{COLLISION_MNGR::KIND_ENEMY, 2.4f, 0}}, {20, 0}},
        {"landscape enemies on the first row",
         {{COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0, 0},
          {COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 20, 0},
          {COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, -20, 0}},
         {0, 20}},
        {"bonuses, shots and players are no obstacles",
         {{COLLISION_MNGR::KIND_BONUS, 0, 0}, {COLLISION_MNGR::KIND_SOLID_SHOT, 0, 0}, {COLLISION_MNGR::KIND_HELI, 0, 0}},
         {0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<TEST_ACTOR>> blockers;
        // The blockers stand at height 0 while the wanted place is at height 2, and they are still
        // expected to block it.
        for (const BLOCKER& b : c.blockers) blockers.push_back(box_actor(b.kind, pos.x + b.dx, pos.z + b.dz));
        D3DXMATRIX out;
        // The result is the caller's own matrix, filled in and handed back, so the call can be
        // used inside an expression.
        EXPECT_EQ(jeep->find_free_place(&out, &pos), &out);
        EXPECT_FLOAT_EQ(out._41, pos.x + c.expected.first) << c.name;
        EXPECT_FLOAT_EQ(out._42, pos.y) << c.name;
        EXPECT_FLOAT_EQ(out._43, pos.z + c.expected.second) << c.name;
        // Takes the blockers out of the collision list, so the next case starts with free ground
        // again.
        for (auto& b : blockers) b->stop();
    }
    // Blocking the places one after the other walks the grid in its order.
    std::vector<std::unique_ptr<TEST_ACTOR>> blockers;
    // Stops one short of the end: with the last place blocked as well, the search would leave the
    // grid and pick random places. The blockers pile up, so at i = 2 the first three places are
    // taken and the fourth, (0, 20), must come out.
    for (size_t i = 0; i + 1 < grid.size(); ++i) {
        blockers.push_back(box_actor(COLLISION_MNGR::KIND_ENEMY, pos.x + grid[i].first, pos.z + grid[i].second));
        D3DXMATRIX out;
        jeep->find_free_place(&out, &pos);
        EXPECT_FLOAT_EQ(out._41 - pos.x, grid[i + 1].first) << i;
        EXPECT_FLOAT_EQ(out._43 - pos.z, grid[i + 1].second) << i;
    }
    // An enemy with its collision off blocks nothing.
    blockers[0]->set_collision(FALSE);
    D3DXMATRIX out;
    jeep->find_free_place(&out, &pos);
    EXPECT_FLOAT_EQ(out._41, pos.x);
    EXPECT_FLOAT_EQ(out._43, pos.z);
    for (auto& b : blockers) b->stop();
    jeep->stop();
}

TEST_F(ACTOR_TEST, a_fully_blocked_spawn_area_gives_the_hundredth_random_place)
{
    const D3DXVECTOR3 pos(0.0f, 1.0f, 0.0f);
    std::unique_ptr<TEST_ACTOR> jeep = box_actor(COLLISION_MNGR::KIND_JEEP_BOAT, pos.x, pos.z);
    // The slab reaches 200 units to each side of the origin. That covers the grid, which goes no
    // further than 40, and the random x range of -80 to 80.
    std::unique_ptr<TEST_ACTOR> wall = box_actor(COLLISION_MNGR::KIND_ENEMY, 0.0f, 0.0f, "Huge.MSH");
    LEVEL* level = LEVEL::get_instance();
    // The same seed is set again before the replay below, so both draw the same numbers from the
    // shared generator. The expected place depends on the search using no random numbers for the
    // grid.
    MERSENNE_TWISTER::get_instance()->seed(4711);
    D3DXMATRIX out;
    jeep->find_free_place(&out, &pos);
    MERSENNE_TWISTER::get_instance()->seed(4711);
    float x = 0.0f, z = 0.0f;
    // Replays the search draw by draw: each try takes z first and x second. Swapping the two, or
    // adding another draw to the search, shifts the whole sequence. After 100 tries the last place
    // is kept even though it is blocked.
    for (int i = 0; i < 100; ++i) {
        z = random_float(level->get_view_bottom_z(), level->get_view_top_z());
        x = random_float(-80.0f, 80.0f);
    }
    EXPECT_FLOAT_EQ(out._41, x);
    EXPECT_FLOAT_EQ(out._42, pos.y);
    EXPECT_FLOAT_EQ(out._43, z);
    wall->stop();
    jeep->stop();
}

TEST_F(ACTOR_TEST, a_second_temporary_interpolator_keeps_the_first_saved_and_stop_restores_it)
{
    // The interpolator text holds a line break: part() pastes it after "Interpolator= ", so the
    // second line becomes the parameter line that the rotation reads.
    std::unique_ptr<TEST_ACTOR> a =
        load_actor(text::part("Body", "Part.MSH", 0, 0, 0) + text::part("Rotor", "Part.MSH", 0, 3, 0, 1.0f,
                                                                           "ROTATION_IP\nRotVelocitysXYZ= 0 90 0"));
    a->reset();
    OBJ3D_BASE* rotor = a->find_obj("Rotor");
    // get_posip returns the address of the slot, not the interpolator, so it is read through once
    // more; the value is kept to check the restoring later.
    POS_INTERPOLATOR::POS_IP_BASE* own = *rotor->get_posip();
    ASSERT_EQ(own->get_type(), POS_INTERPOLATOR::KIND_ROTATION_IP);
    LIST2D<POS_INTERPOLATOR::POS_IP_BASE*>* pool = LEVEL::get_instance()->get_posip_pool();
    // The pool of free records is static and shared between tests; emptying it makes the counts
    // below start from zero.
    ACTOR::get_plink_pool()->clear();

    auto* first = new NOTE_IP;
    auto* second = new NOTE_IP;
    ID_STRING name("ROTOR");
    // A successful call hands the interpolator over: it later ends up in the level's pool, which
    // TearDown clears, so the test does not delete it.
    EXPECT_TRUE(a->set_posip(&name, first));
    EXPECT_EQ(first->placed, 1);
    EXPECT_EQ(first->attached_start, rotor->get_local_matrix());
    EXPECT_EQ(first->attached_actor, a.get());
    EXPECT_EQ(first->attached_part, rotor);
    // The rotor's own interpolator was saved by the first call and must stay the saved one. Saving
    // again here would make stop bring back the first temporary one instead.
    EXPECT_TRUE(a->set_posip(&name, second));
    EXPECT_EQ(*rotor->get_posip(), second);
    ASSERT_EQ(pool->get_count(), 1);
    EXPECT_EQ(pool->get_first(), first) << "the replaced temporary one goes back to the level";

    a->stop();
    EXPECT_EQ(*rotor->get_posip(), own);
    EXPECT_EQ(second->detached, 1);
    ASSERT_EQ(pool->get_count(), 2);
    // The pool is filled at its end: the first one was put there when it was replaced, the second
    // by stop.
    EXPECT_EQ(pool->get_next(first), second);
    EXPECT_EQ(ACTOR::get_plink_pool()->get_count(), 1) << "the record is kept for the next use";

    // The actor itself ("none", any case, or no name), and what cannot take one.
    auto* third = new NOTE_IP;
    ID_STRING none("NONE"), missing("Missing");
    // A refused call takes no ownership, which is why the same object can be handed in again
    // below.
    EXPECT_FALSE(a->set_posip(&missing, third));
    EXPECT_FALSE(a->set_posip(&none, nullptr)) << "no interpolator";
    EXPECT_TRUE(a->set_posip(&none, third));
    EXPECT_EQ(*a->get_posip(), third);
    EXPECT_EQ(ACTOR::get_plink_pool()->get_count(), 0) << "the free record was taken";
    a->stop();
    // The actor was loaded without an interpolator, so what it had before, and gets back, is the
    // shared NO_IP instance.
    EXPECT_EQ(*a->get_posip(), POS_INTERPOLATOR::NO_IP::get_instance());
    EXPECT_EQ(pool->get_count(), 3);
}

TEST_F(ACTOR_TEST, an_actor_destroyed_on_a_temporary_interpolator_frees_what_it_held)
{
    // Checked by the sanitizers: neither the part's own interpolator nor the
    // record leaks, and nothing stays registered.
    std::unique_ptr<TEST_ACTOR> a =
        load_actor(text::part("Rotor", "Part.MSH", 0, 3, 0, 1.0f, "ROTATION_IP\nRotVelocitysXYZ= 0 90 0"));
    a->reset();
    ID_STRING name("Rotor");
    EXPECT_TRUE(a->set_posip(&name, new NOTE_IP));
    // This is the smart pointer's reset, which destroys the actor without a stop, unlike
    // a->reset() above, which starts its life. The destructor has to undo the temporary
    // interpolator and the registration by itself.
    a.reset();
    EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 0);
}

TEST_F(ACTOR_TEST, loading_collects_the_parts_marks_animated_ones_and_survives_a_missing_scene)
{
    // The recalc flag is about parts that move against the actor, so an interpolator on the actor
    // itself does not set it. A part whose mesh cannot be found is left out of the list, but the
    // load still counts as successful.
    const struct {
        const char* name;
        std::string body;
        const char* own_interpolator;
        int parts;
        BOOL recalc;
    } cases[] = {
        {"still parts", text::part("A", "Part.MSH", 0, 0, 0) + text::part("B", "Part.MSH", 3, 0, 0), "NO_IP", 2,
         FALSE},
        {"a turning part", text::part("A", "Part.MSH", 0, 0, 0, 1.0f, "ROTATION_IP\nRotVelocitysXYZ= 0 0 45"),
         "NO_IP", 1, TRUE},
        {"only the actor itself turns", text::part("A", "Part.MSH", 0, 0, 0),
         "ROTATION_IP\nRotVelocitysXYZ= 0 0 45", 1, FALSE},
        {"a nested part without a mesh", text::group("G", text::part("C", "NoSuchMesh.XYZ", 0, 0, 0)), "NO_IP", 0,
         FALSE},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TEST_ACTOR> a = load_actor(c.body, COLLISION_MNGR::KIND_NONE, "Actor", c.own_interpolator);
        EXPECT_EQ(a->get_parts()->get_count(), c.parts) << c.name;
        EXPECT_EQ(a->recalc_bbox, c.recalc) << c.name;
        EXPECT_EQ(a->settings_loads, 1) << c.name;
        EXPECT_TRUE(a->get_load_result()) << c.name;
    }
    const int lines = folder.log_lines();
    TEST_ACTOR lost;
    lost.settings_answer = FALSE;
    // Without a file the load writes one log line naming the actor and still asks load_settings
    // once, so a derived class can rely on that call.
    lost.load(nullptr, "Lost", &folder.paths);
    EXPECT_EQ(folder.log_lines(), lines + 1);
    EXPECT_NE(folder.log_text().find("Lost"), std::string::npos);
    EXPECT_EQ(lost.get_parts()->get_count(), 0);
    EXPECT_EQ(lost.settings_loads, 1);
    EXPECT_FALSE(lost.get_load_result());
    // The rest walks through a whole life without a single part: reset, update, hit and stop must
    // all cope with empty lists. No hit points were set, so 0.5 left after a hit of 0.5 means the
    // base starts at 1.
    lost.reset();
    lost.update(nullptr);
    RAY ray;
    const D3DXVECTOR3 from(0, 0, -5), dir(0, 0, 1);
    ray.set(&from, &dir);
    lost.on_hit(0.5f, &ray, 10.0f);
    EXPECT_FLOAT_EQ(lost.get_hp(), 0.5f);
    lost.stop();
}

TEST_F(ACTOR_TEST, a_destroyed_turret_keeps_the_aim_of_the_intact_one_when_all_four_parts_exist)
{
    const struct {
        const char* name;
        std::vector<const char*> parts;
        BOOL synced;
    } cases[] = {
        {"all four", {"Gunpack", "Gunpack_d", "Gun", "Gun_d"}, TRUE},
        {"no destroyed gun", {"Gunpack", "Gunpack_d", "Gun"}, FALSE},
        {"no destroyed gunpack", {"Gunpack", "Gun", "Gun_d"}, FALSE},
    };
    for (const auto& c : cases) {
        std::string body;
        float x = 0.0f;
        // Each part is moved 3 units further along x, so no two matrices are equal after loading
        // and a match below can come only from the copying.
        for (const char* p : c.parts) body += text::part(p, "Part.MSH", x += 3.0f, 0, 0);
        std::unique_ptr<TEST_ACTOR> a = load_actor(body);
        // Changes the intact parts after loading, so the copy has to take their current matrices
        // and not the loaded ones.
        a->find_obj("Gunpack")->get_local_matrix()->_43 = 9.0f;
        a->find_obj("Gun")->get_local_matrix()->_42 = 4.0f;
        a->sync_destroyed_guns();
        for (const char* destroyed : {"Gunpack_d", "Gun_d"}) {
            OBJ3D_BASE* d = a->find_obj(destroyed);
            // Two of the cases leave a destroyed part out; the one that remains must then keep its
            // own matrix, because nothing is copied unless all four exist.
            if (!d) continue;
            const char* intact = std::string(destroyed) == "Gun_d" ? "Gun" : "Gunpack";
            const bool same = *d->get_local_matrix() == *a->find_obj(intact)->get_local_matrix();
            EXPECT_EQ(same, c.synced != FALSE) << c.name << ": " << destroyed;
        }
    }
}

TEST_F(ACTOR_TEST, weapons_are_attached_shown_restarted_removed_by_name_and_decide_what_the_actor_can_hit)
{
    std::unique_ptr<TEST_ACTOR> a = box_actor(COLLISION_MNGR::KIND_ENEMY, 0.0f, 0.0f);
    std::unique_ptr<TEST_ACTOR> target = box_actor(COLLISION_MNGR::KIND_HELI, 0.0f, 50.0f);
    // The rocket says it can hit and the flak says it cannot. The flak is added first, so the
    // actor must ask further weapons after a refusal; one that agrees is enough.
    NOTE_SEQUENCE rocket("Rocket", FALSE, TRUE);
    NOTE_SEQUENCE flak("Flak");
    ID_STRING slot("Any");
    EXPECT_FALSE(a->can_hit(target->get_collider(), nullptr)) << "no weapon";
    a->add_weapon(&slot, &flak);
    a->add_weapon(&slot, &rocket);
    // Adding the same sequence again changes nothing: the count stays at 2 and it is not restarted
    // a second time.
    a->add_weapon(&slot, &rocket);
    EXPECT_EQ(a->get_weapons()->get_count(), 2);
    EXPECT_EQ(rocket.attached_to, a.get());
    EXPECT_TRUE(rocket.shown);
    EXPECT_EQ(rocket.restarts, 1);
    EXPECT_TRUE(a->can_hit(target->get_collider(), nullptr));
    EXPECT_FALSE(a->can_hit(a->get_collider(), nullptr)) << "never itself";
    target->set_collision(FALSE);
    EXPECT_FALSE(a->can_hit(target->get_collider(), nullptr));
    target->set_collision(TRUE);

    // The weapon was created as "Rocket", so removal by name ignores case; "Laser" matches no
    // weapon and must leave the list as it is.
    ID_STRING name("rocket"), other("Laser");
    a->remove_weapon(&slot, &other);
    EXPECT_EQ(a->get_weapons()->get_count(), 2);
    a->remove_weapon(&slot, &name);
    EXPECT_EQ(a->get_weapons()->get_count(), 1);
    EXPECT_FALSE(rocket.shown) << "the emitter is hidden, the sequence kept";
    // Only the flak is left, and it refuses every target.
    EXPECT_FALSE(a->can_hit(target->get_collider(), nullptr));
    a->stop();
    target->stop();
}

TEST_F(ACTOR_TEST, the_embedded_collider_is_registered_from_reset_to_stop_and_hands_hits_and_contacts_to_its_actor)
{
    COLLISION_MNGR* m = COLLISION_MNGR::get_instance();
    // A cockpit icon keeps kind 7 and is registered all the same.
    std::unique_ptr<TEST_ACTOR> icon = load_actor(text::part("Icon", "Part.MSH", 0, 0, 0));
    EXPECT_FALSE(m->holds(icon->get_collider()));
    icon->reset();
    // A second reset without a stop in between must not enter the collider twice, or the count
    // would be 2 and one stop would leave an entry behind.
    icon->reset();
    EXPECT_TRUE(m->holds(icon->get_collider()));
    EXPECT_EQ(m->get_count(), 1);
    COLLISION_MNGR::COLLIDER* c = icon->get_collider();
    EXPECT_EQ(c->kind, COLLISION_MNGR::KIND_NONE);
    // The owner record is how the manager gets from a collider back to its actor; it must be
    // filled in once the actor is registered.
    ASSERT_NE(c->owner, nullptr);
    EXPECT_EQ(c->owner->valid, 1);
    EXPECT_EQ(c->owner->object, icon.get());
    EXPECT_EQ(c->owner->active, 1);

    RAY ray;
    const D3DXVECTOR3 from(0, 0, -5), dir(0, 0, 1);
    ray.set(&from, &dir);
    icon->set_hp(3.0f, 3.0f);
    // Called on the collider, as a shot or another actor would do, not on the actor: 3 - 1 - 0.5
    // leaves 1.5, and both calls count as OnHit.
    c->on_hit(1.0f, &ray, 10.0f);
    c->on_contact(0.5f, nullptr);
    EXPECT_FLOAT_EQ(icon->get_hp(), 1.5f);
    EXPECT_EQ(icon->fired(1), 2);

    icon->stop();
    EXPECT_EQ(m->get_count(), 0);
    // Stopped again after the level's clear: nothing happens to the list.
    icon->reset();
    // The clear drops the icon's collider behind its back. The later stop must notice that it is
    // no longer listed and leave the other actor's entry, by then the only one, in place.
    m->clear();
    std::unique_ptr<TEST_ACTOR> other = box_actor(COLLISION_MNGR::KIND_ENEMY, 0.0f, 0.0f);
    icon->stop();
    EXPECT_EQ(m->get_count(), 1);
    EXPECT_EQ(m->get_first(), other->get_collider());
    // Destroyed without a stop, an actor leaves the list.
    other.reset();
    EXPECT_EQ(m->get_count(), 0);
}

}  // namespace
