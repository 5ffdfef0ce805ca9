// Object collections: load order, finders, the per-frame step, velocity,
// pivots, clones, flags, collectors, picking and collision, flatten, and what
// broken or hostile scene files do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/marker.h"
#include "graphics/mesh.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_ground.h"
#include "motion/pos_interpolator.h"
#include "scene_fixture.h"
#include "support/maths_expect.h"

using namespace kt_test;
using namespace kt_test::scene_text;

namespace {

// Builds object trees from scene text or by hand and checks what loading, updating, searching,
// cloning, scaling, picking, flattening and saving do to them. Text pieces are joined into a
// scene, load() turns it into a tree held by a unique_ptr, and update() brings the world matrices
// up to date before positions are compared. A tracking leaf reports its updates and its
// destruction through two globals, which the fixture clears before each test. Creaters installed
// by a test for its own interpolator kinds are removed right after loading, because they are
// locals.
std::vector<std::string> g_updates;
// Counts destroyed tracking leaves. Trees that go out of scope count as well, so read it while the
// tree is alive and zero it before a second round.
int g_leaves_gone = 0;

// A game leaf (an enemy's code): records its updates and its end.
class TRACK_LEAF : public MARKER {
public:
    ~TRACK_LEAF() override { ++g_leaves_gone; }
    void update(const D3DXMATRIX* parent) override
    {
        // Recorded before the base update, so g_updates holds the order in which the parents call
        // their children.
        g_updates.emplace_back(get_id()->c_str());
        MARKER::update(parent);
    }
    int get_type() override { return 105; }
};

class TRACK_CREATER : public OBJ3D_BASE::CREATER_BASE {
public:
    OBJ3D_BASE* create(const char* keyword, char* id) override
    {
        // Null for the other keywords lets the factory go on to the engine's own kinds, which
        // these scenes use next to TRACK.
        return str_equal(keyword, "TRACK") ? new TRACK_LEAF : nullptr;
    }
};

// An interpolator kind that overrides only what it must: it cannot be copied.
class PLAIN_IP : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    void load(FILE_DESC*, PATH_INTERFACE*) override {}
    BOOL update(D3DXMATRIX* m) override
    {
        // Adds one unit of height per call, whatever the frame time, so a single update shows as y
        // = 1.
        m->_42 += 1.0f;
        return FALSE;
    }
    // Unlike the built-in kinds the tests compare with, so a collected interpolator can be
    // recognised by it.
    int get_type() const override { return 100; }
};

class PLAIN_IP_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
public:
    POS_INTERPOLATOR::POS_IP_BASE* create(const char* kind) override
    {
        return str_equal(kind, "PLAIN_IP") ? new PLAIN_IP : nullptr;
    }
};

// Text of one tracking leaf, placed at x; the fixture's creater must be installed for it to load.
std::string track(const char* id, float x = 0) { return std::string("[TRACK]\nId= ") + id + "\n" + matrix(x); }

// Reads the translation row of the world matrix, so it is as fresh as the last update; after a
// change to a local matrix, update first.
D3DXVECTOR3 position(OBJ3D_BASE* obj)
{
    const D3DXMATRIX* w = obj->get_world_matrix();
    return D3DXVECTOR3(w->_41, w->_42, w->_43);
}

class COLLECTION_TEST : public SCENE_TEST {
protected:
    void SetUp() override
    {
        SCENE_TEST::SetUp();
        g_updates.clear();
        g_leaves_gone = 0;
        // The creater is a fixture member, not a local, because the factory keeps using it during
        // the test's loads.
        OBJ3D_BASE::set_creater(&tracks);
    }
    // A simple object of the test's box placed at (x, y, z) in its parent.
    OBJ_SIMPLE* add_simple(OBJ_COLLECTION* parent, const char* id, float x, float y, float z,
                           const char* mesh = "Box.MSH")
    {
        OBJ_SIMPLE* s = new OBJ_SIMPLE;
        s->setup(id, mesh, &folder.paths);
        D3DXMatrixTranslation(s->get_local_matrix(), x, y, z);
        // The collection takes the object over. Pushing to the front means that the part added
        // last is visited first.
        parent->get_children()->push_front(s);
        return s;
    }

    TRACK_CREATER tracks;
};

}  // namespace

TEST_F(COLLECTION_TEST, ChildrenLoadInReverseFileOrderAndUpdateAndSaveInListOrder)
{
    // Each child read goes to the front of the list: A, then B A, then C B A. Updating and saving
    // walk that list from the front.
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top") + track("A") + track("B") + track("C") + end());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(child_ids(top.get()), (std::vector<std::string>{"C", "B", "A"}));
    top->update(nullptr);
    EXPECT_EQ(g_updates, (std::vector<std::string>{"C", "B", "A"}));
    const std::string text = saved(top.get());
    const size_t c = text.find("Id=\tC"), b = text.find("Id=\tB"), a = text.find("Id=\tA");
    // A missing id gives npos, the largest value, which could satisfy the order test below by
    // accident.
    ASSERT_TRUE(c != std::string::npos && b != std::string::npos && a != std::string::npos) << text;
    EXPECT_TRUE(c < b && b < a) << text;
}

TEST_F(COLLECTION_TEST, FindersSearchItselfTheDirectChildrenThenTheNestedCollections)
{
    // Two direct children "Twin": the later one in the file is found.
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top") + marker("Twin", 1) + marker("Twin", 2) + collection_head("Inner") +
             marker("x") + collection_head("Deeper") + simple("x") + end() + simple("Part") + end() + end());
    ASSERT_NE(top, nullptr);
    // position() reads world matrices, so they must be worked out before the table's x values can
    // be compared.
    top->update(nullptr);
    struct CASE {
        const char* id;
        const char* found_id;  // null: nothing
        float x;
    } cases[] = {
        {"Twin", "Twin", 2}, {"top", "Top", 0}, {"PART", "Part", 0}, {"Deeper", "Deeper", 0}, {"none", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    // "Twin" gives x 2 because the later marker stands first in the list. "top" finds the
    // collection itself, in another case, and a null id finds nothing.
    for (const CASE& c : cases) {
        OBJ3D_BASE* found = top->find_obj(c.id);
        if (!c.found_id) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_STREQ(found->get_id()->c_str(), c.found_id);
        EXPECT_FLOAT_EQ(position(found).x, c.x) << c.id;
    }
    // The first object named "x" is a marker: the simple object deeper down is not reached.
    EXPECT_EQ(top->find_simple("x"), nullptr);
    EXPECT_NE(top->find_marker("x"), nullptr);
    EXPECT_NE(top->find_simple("Part"), nullptr);
    // The typed finders look up the id first and check the kind afterwards: Part exists, but as a
    // simple object, so asking for another kind gives null.
    EXPECT_EQ(top->find_collection("Part"), nullptr);
    EXPECT_EQ(top->find_collection("Deeper")->get_type(), OBJ3D_BASE::TYPE_COLLECTION);
    EXPECT_EQ(top->find_marker("Part"), nullptr);
}

TEST_F(COLLECTION_TEST, VelocityIsTheWorldMovePerSecondOfGameTime)
{
    struct CASE {
        double frame_seconds;
        // A move of 1 unit in 0.002 s is 500 units a second, in 0.02 s it is 50. A frame of 0.001
        // s is treated as too short to divide by and gives 0.
        float expected_x;
    } cases[] = {{0.001, 0.0f}, {0.002, 500.0f}, {0.02, 50.0f}};
    for (const CASE& c : cases) {
        OBJ_COLLECTION top;
        clock.settle(c.frame_seconds);
        // The first update sets the position that the second one is compared with; without it
        // there would be no known move.
        top.update(nullptr);
        top.get_local_matrix()->_41 += 1.0f;
        top.update(nullptr);
        D3DXVECTOR3 v;
        top.get_velocity(&v);
        // The tolerance grows with the expected value and is zero for the short frame, where the
        // velocity must be exactly 0.
        EXPECT_NEAR(v.x, c.expected_x, c.expected_x * 1e-4f) << c.frame_seconds;
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
}

TEST_F(COLLECTION_TEST, WorldIsLocalTimesParentWorldAllTheWayDown)
{
    // Top turned 90 degrees about y at (10, 0, 0); Inner at (0, 0, 5) in it; a marker at (1, 0, 0) in Inner.
    OBJ_COLLECTION top;
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, 3.1415927f / 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    // Row vectors are multiplied from the left, so the turn acts first and the move second.
    // Swapped, the offset of 10 would be turned as well.
    D3DXMatrixMultiply(top.get_local_matrix(), &turn, &move);
    OBJ_COLLECTION* inner = new OBJ_COLLECTION;
    D3DXMatrixTranslation(inner->get_local_matrix(), 0, 0, 5);
    top.get_children()->push_front(inner);
    MARKER* m = new MARKER;
    D3DXMatrixTranslation(m->get_local_matrix(), 1, 0, 0);
    inner->get_children()->push_front(m);
    top.update(nullptr);
    // (1, 0, 5) in the top's frame turned about y: x' = z = 5, z' = -x = -1; then moved by 10 in x.
    EXPECT_TRUE(vec3_near(position(m), D3DXVECTOR3(15, 0, -1), 1e-4f));
    // update_matrix gives the same without advancing anything.
    m->get_world_matrix()->_41 = 0;
    top.update_matrix(nullptr);
    EXPECT_TRUE(vec3_near(position(m), D3DXVECTOR3(15, 0, -1), 1e-4f));
}

TEST_F(COLLECTION_TEST, SetPivotLeavesEveryChildWhereItIsInTheWorld)
{
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top", 3, 0, 0) + simple("A", "Box.MSH", 1, 2, 3) +
                                               collection_head("Inner", 0, 0, 4) + marker("M", -2, 0, 0) + end() +
                                               actions({"act"}) + end());
    ASSERT_NE(top, nullptr);
    top->update(nullptr);
    // Copies taken before the pivot changes: A stands at (4, 2, 3) and M at (1, 0, 4) in the
    // world.
    const D3DXVECTOR3 a = position(top->find_obj("A")), m = position(top->find_obj("M"));
    D3DXMATRIX pivot, turn;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.7f, 0.3f, -0.2f);
    D3DXMatrixTranslation(&pivot, -5, 1, 8);
    D3DXMatrixMultiply(&pivot, &turn, &pivot);
    // The collection takes the pivot as its new place, and the direct children's local matrices
    // must make up for the difference. Inner carries M along, so M needs no change of its own.
    top->set_pivot(&pivot);
    top->update(nullptr);
    EXPECT_TRUE(vec3_near(position(top.get()), D3DXVECTOR3(-5, 1, 8), 1e-4f));
    EXPECT_TRUE(vec3_near(position(top->find_obj("A")), a, 1e-4f));
    EXPECT_TRUE(vec3_near(position(top->find_obj("M")), m, 1e-4f));
    // Exactly one call: a second would shift the actions twice against the children.
    EXPECT_EQ(static_cast<COUNT_ACTION*>(top->find_action("act"))->transforms, 1) << "the actions move along";
}

TEST_F(COLLECTION_TEST, ACloneKeepsTheOrderAndGivesItsActionsItsOwnFrame)
{
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top", 0, 0, 7) + marker("A") + marker("B") + "[OBJ_GROUND]\nId= NoSuchGround\n" +
             collection_head("Inner") + marker("C") + end() + actions({"one", "two", "three"}) + end());
    ASSERT_NE(top, nullptr);
    // Makes the middle action refuse, so the test also sees that the ones around it are still
    // copied and keep their order.
    static_cast<COUNT_ACTION*>(top->find_action("two"))->refuse_clone = TRUE;
    std::unique_ptr<OBJ_COLLECTION> copy(static_cast<OBJ_COLLECTION*>(top->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->get_id()->c_str(), "Top");
    // The ground cannot be copied and the action that refuses is left out.
    EXPECT_EQ(child_ids(copy.get()), (std::vector<std::string>{"Inner", "B", "A"}));
    EXPECT_EQ(action_ids(copy.get()), (std::vector<std::string>{"three", "one"}));
    copy->get_actions()->for_each([&](ACTION::AC_LOOP_BASE* a) {
        // Every copied action must point at the copy's frame, whose world is the copy's matrix.
        // With the source's frame they would follow the wrong tree and be left with a dangling
        // pointer once the source is deleted.
        EXPECT_EQ(a->get_frame(), copy->get_action_frame());
        EXPECT_EQ(a->get_frame()->world, copy->get_world_matrix());
    });
    EXPECT_NE(copy->get_action_frame(), top->get_action_frame());
    // The copy has a usable world matrix at once, without an update of its own.
    EXPECT_FLOAT_EQ(copy->get_world_matrix()->_43, 7.0f);
    // Sharing children would make both trees delete the same objects.
    EXPECT_NE(copy->find_marker("C"), top->find_marker("C")) << "a deep copy";
    EXPECT_EQ(static_cast<COUNT_ACTION*>(copy->find_action("one"))->starts, 0) << "not started";
}

TEST_F(COLLECTION_TEST, SetFlagsOffStopsTheActionsButHidingDoesNot)
{
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top") + collection_head("Inner") + actions({"inner"}) + end() + actions({"own"}) + end());
    ASSERT_NE(top, nullptr);
    COUNT_ACTION* own = static_cast<COUNT_ACTION*>(top->find_action("own"));
    COUNT_ACTION* inner = static_cast<COUNT_ACTION*>(top->find_action("inner"));
    ASSERT_TRUE(own && inner);
    // Passed down to Inner, yet both actions still advance by one in the update that follows.
    top->set_visible(FALSE);
    top->update(nullptr);
    EXPECT_EQ(own->updates, 1);
    EXPECT_EQ(inner->updates, 1);
    EXPECT_FALSE(top->find_collection("Inner")->is_visible());
    // Clears the flags through the whole tree, and the actions stop: both counters stay at 1.
    top->set_flags(FALSE);
    top->update(nullptr);
    EXPECT_EQ(own->updates, 1);
    EXPECT_EQ(inner->updates, 1) << "nested collections stop theirs too";
    // Switches just the named collection back on. Its action goes to 2 although the parent's own
    // action still stands at 1, so an updating parent reaches Inner even with its own flags off.
    top->set_flags_of("Inner", TRUE);
    top->update(nullptr);
    EXPECT_EQ(own->updates, 1);
    EXPECT_EQ(inner->updates, 2);
}

TEST_F(COLLECTION_TEST, ResetStopAndThePauseSwitchesReachTheActions)
{
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top") + collection_head("OnHit") + actions({"flash"}) + collection_head("Sub") +
             actions({"deep"}) + end() + end() + actions({"own"}) + end());
    ASSERT_NE(top, nullptr);
    COUNT_ACTION* own = static_cast<COUNT_ACTION*>(top->find_action("own"));
    COUNT_ACTION* flash = static_cast<COUNT_ACTION*>(top->find_action("flash"));
    COUNT_ACTION* deep = static_cast<COUNT_ACTION*>(top->find_action("deep"));
    ASSERT_TRUE(own && flash && deep);
    // The counters below are exactly 1, so loading had not started the actions, and one reset
    // reaches every level.
    top->reset();
    top->stop();
    EXPECT_TRUE(own->starts == 1 && flash->starts == 1 && deep->starts == 1);
    EXPECT_TRUE(own->stops == 1 && flash->stops == 1 && deep->stops == 1);
    // The name is matched without regard to case, and the pause stays with that collection; Sub
    // inside it keeps running.
    top->set_actions_paused("onhit", TRUE);
    EXPECT_TRUE(flash->paused);
    EXPECT_FALSE(deep->paused) << "only that collection's own actions";
    EXPECT_FALSE(own->paused);
    // An unknown name is accepted and changes nothing.
    top->set_actions_paused("NoSuchGroup", FALSE);
    top->set_all_actions_paused(TRUE);
    EXPECT_TRUE(own->paused && flash->paused && deep->paused);
}

TEST_F(COLLECTION_TEST, VisitorsSeeParentsBeforeChildrenAndGameLeavesAsWholes)
{
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top") + track("Enemy") + collection_head("Inner") +
                                               marker("M") + actions({"a"}) + end() + actions({"b"}) + end());
    ASSERT_NE(top, nullptr);
    // One visitor serves both walks; the parameter type of call() tells objects from actions.
    struct NAMES : OBJ_COLLECTION::FOR_EACH_OBJ_CALLBACK, OBJ_COLLECTION::FOR_EACH_ACTION_CALLBACK {
        void call(OBJ3D_BASE* o) override { objects.emplace_back(o->get_id()->c_str()); }
        void call(ACTION::AC_LOOP_BASE* a) override { actions.emplace_back(a->get_id()->c_str()); }
        std::vector<std::string> objects, actions;
    } names;
    top->for_each_obj(&names);
    top->for_each_action(&names);
    // Inner comes before Enemy because the list is in reverse file order, and M follows its parent
    // directly, before the walk goes on to Inner's sibling.
    EXPECT_EQ(names.objects, (std::vector<std::string>{"Top", "Inner", "M", "Enemy"}));
    // A collection's own actions come before those of the collections inside it.
    EXPECT_EQ(names.actions, (std::vector<std::string>{"b", "a"}));
}

TEST_F(COLLECTION_TEST, CollectorsPrioritiesAndStencilReferencesFollowTheTypes)
{
    PLAIN_IP_CREATER kinds;
    POS_INTERPOLATOR::set_creater(&kinds);
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top", 0, 0, 0, "PLAIN_IP") + simple("A") + simple("B") + simple("G", "Glass.MSH") +
             leaf("OBJ_SIMPLE_TWEEN", "T", "Flap.TWM", 0, 0, 0, "PLAIN_IP") + track("Enemy") +
             collection_head("Inner") + simple("C") + end() + end());
    // The creater is needed while the text is read and is a local, so it goes before an ASSERT can
    // leave the test.
    POS_INTERPOLATOR::set_creater(nullptr);
    ASSERT_NE(top, nullptr);
    CONTAINER<OBJ_SIMPLE*, 8, 8> simples;
    // The tree still owns the objects. A container that owned them would delete them a second
    // time; the same holds for the two below.
    simples.set_owner(FALSE);
    top->collect_simple(&simples);
    // A, B, G and C from the nested collection. The tweened part and the game leaf are not simple
    // objects.
    EXPECT_EQ(simples.get_count(), 4);
    CONTAINER<MESH*, 8, 8> meshes;
    meshes.set_owner(FALSE);
    top->collect_meshes(&meshes);
    // Box.MSH is used by A, B and C but listed once, Glass.MSH is the second.
    EXPECT_EQ(meshes.get_count(), 2) << "each shared mesh once, no tweened mesh";
    CONTAINER<POS_INTERPOLATOR::POS_IP_BASE*, 16, 8> posips;
    posips.set_owner(FALSE);
    top->collect_posips(&posips);
    // The seven are Top, A, B, G, T, C and Inner.
    ASSERT_EQ(posips.get_count(), 7) << "own, five leaves' (the marker has none), Inner's";
    EXPECT_EQ(posips.get(0)->get_type(), 100) << "its own first";

    top->set_render_priority(5, 2);
    top->set_stencil_ref(3);
    // C stands for nested parts, T for tweened ones and Enemy for game leaves: the priority must
    // reach each kind at any depth.
    for (const char* id : {"A", "C", "T", "Enemy"}) {
        EXPECT_EQ(top->find_obj(id)->get_render_job()->layer, 5) << id;
        EXPECT_EQ(top->find_obj(id)->get_render_job()->sub_order, 2) << id;
    }
    EXPECT_EQ(top->find_simple("C")->stencil_ref, 3u);
}

TEST_F(COLLECTION_TEST, ScalingMeshesScalesEachSharedMeshOnceAndMovesThePartsOut)
{
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top", 1, 0, 0) + simple("A", "Box.MSH", 2, 0, 0) +
                                               simple("B", "Box.MSH", 0, 0, 3) + actions({"act"}) + end());
    ASSERT_NE(top, nullptr);
    // A and B share one mesh. Scaled once per user instead of once per mesh, its half size would
    // go from 1 to 4 instead of 2.
    top->scale_meshes(2.0f);
    MESH_BASE* box = MESH_MANAGER::get_instance()->find("Box.MSH");
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->get_bbox()->extent[0], 2.0f, 1e-4f) << "the 2-unit box once doubled";
    EXPECT_NEAR(top->find_simple("A")->get_bbox()->extent[0], 2.0f, 1e-4f);
    // Distances grow with the parts, so that they do not run into each other: A's offset goes from
    // 2 to 4, B's from 3 to 6 and the collection's own from 1 to 2.
    EXPECT_FLOAT_EQ(top->find_simple("A")->get_local_matrix()->_41, 4.0f);
    EXPECT_FLOAT_EQ(top->find_simple("B")->get_local_matrix()->_43, 6.0f);
    EXPECT_FLOAT_EQ(top->get_local_matrix()->_41, 2.0f);
    EXPECT_EQ(static_cast<COUNT_ACTION*>(top->find_action("act"))->scaled_by, 2.0f);
    // The box around the parts in the collection's space: x -2..6 (A), z -2..8 (B).
    EXPECT_TRUE(vec3_near(top->get_bbox()->local.centre, D3DXVECTOR3(2, 0, 3), 1e-4f));
    // Changes the collection's own matrix, here from 1 to 0.5 on the diagonal, instead of touching
    // the meshes.
    top->scale_local(0.5f);
    EXPECT_FLOAT_EQ(top->get_local_matrix()->_11, 0.5f);
}

TEST_F(COLLECTION_TEST, BoxesAreTheUnitBoxUntilThereAreMeshChildren)
{
    OBJ_COLLECTION assembled;
    EXPECT_FLOAT_EQ(assembled.get_bbox()->extent[0], 1.0f) << "before any calc_bbox";
    // A marker has no mesh, so its place at x 50 must not pull the box away from the origin.
    std::unique_ptr<OBJ_COLLECTION> empty = load(collection_head("Top") + marker("M", 50) + end());
    ASSERT_NE(empty, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(empty->get_bbox()->extent[i], 1.0f);
    EXPECT_TRUE(vec3_near(empty->get_bbox()->local.centre, D3DXVECTOR3(0, 0, 0), 0));
}

TEST_F(COLLECTION_TEST, PickingAndBothIntersectionsFindTheNearestHandPlacedPart)
{
    // Along the z axis from the camera side: Near's box spans z 4..6, Far's 9..11;
    // a tweened part at z 20; an enemy leaf in front of all (never tested).
    OBJ_COLLECTION top;
    TRACK_LEAF* enemy = new TRACK_LEAF;
    top.get_children()->push_front(enemy);
    OBJ_SIMPLE* far_part = add_simple(&top, "Far", 0, 0, 10);
    OBJ_SIMPLE* near_part = add_simple(&top, "Near", 0, 0, 5);
    OBJ_SIMPLE_TWEEN* tween = new OBJ_SIMPLE_TWEEN;
    tween->setup("Flap", "Flap.TWM", &folder.paths);
    D3DXMatrixTranslation(tween->get_local_matrix(), 0, 0, 20);
    top.get_children()->push_front(tween);
    // A tree built by hand starts with the unit box at the origin, so its real extent has to be
    // worked out before rays and spheres are tested against it.
    top.calc_bbox();
    // Puts the parts at their world places; the tests below work in world space.
    top.update(nullptr);

    RAY ray;
    const D3DXVECTOR3 from(0, 0, -10), along(0, 0, 1);
    ray.set(&from, &along);
    // A value no hit here can give, so an untouched output would show.
    float t = -99.0f;
    MESH_BASE* mesh = nullptr;
    // The ray starts at z -10 and meets Near's front at z 4, hence 14. The tweened part comes
    // first in the list but is farther away, so the nearest hit counts, not the first.
    ASSERT_TRUE(top.pick_mesh(&ray, &t, &mesh));
    EXPECT_NEAR(t, 14.0f, 1e-3f);
    EXPECT_EQ(mesh, near_part->get_mesh());
    ASSERT_TRUE(top.intersect_ray(FALSE, &ray, 100.0f, &t));
    EXPECT_NEAR(t, 14.0f, 1e-3f);
    // TRUE asks for the boxes alone, FALSE for the mesh itself. Both give 14 because the mesh is a
    // box that fills its bounding box.
    ASSERT_TRUE(top.intersect_ray(TRUE, &ray, 100.0f, &t));
    EXPECT_NEAR(t, 14.0f, 1e-3f);
    // The limit of 12 ends the ray at z 2, before Near's front.
    EXPECT_FALSE(top.intersect_ray(FALSE, &ray, 12.0f, &t)) << "nearer than any part";

    near_part->set_collision(FALSE);
    ASSERT_TRUE(top.intersect_ray(FALSE, &ray, 100.0f, &t));
    // Far's front at z 9 is 19 units from the start of the ray.
    EXPECT_NEAR(t, 19.0f, 1e-3f) << "the part without collision is passed";
    ASSERT_TRUE(top.pick_mesh(&ray, &t, &mesh)) << "picking ignores the flags";
    EXPECT_NEAR(t, 14.0f, 1e-3f);

    // From inside Near's box the triangle behind the origin counts for the
    // collision test (t -1), never for picking (t +1).
    near_part->set_collision(TRUE);
    const D3DXVECTOR3 inside(0, 0, 5);
    ray.set(&inside, &along);
    ASSERT_TRUE(top.intersect_ray(FALSE, &ray, 100.0f, &t));
    EXPECT_NEAR(t, -1.0f, 1e-3f);
    ASSERT_TRUE(top.pick_mesh(&ray, &t, &mesh));
    EXPECT_NEAR(t, 1.0f, 1e-3f);

    // Only the tweened part lies on this ray: picked by its box, never collided.
    const D3DXVECTOR3 beside(0, 0, 15);
    ray.set(&beside, &along);
    ASSERT_TRUE(top.pick_mesh(&ray, &t, &mesh));
    EXPECT_EQ(mesh, tween->get_mesh());
    EXPECT_FALSE(top.intersect_ray(FALSE, &ray, 100.0f, &t));
    // With the camera inside the tweened part's box it is never picked.
    camera.set_position(0, 0, 20);
    camera.update_axes();
    EXPECT_FALSE(top.pick_mesh(&ray, &t, &mesh));

    // Spheres: by boxes, by vertices (the box corners at distance sqrt(3) from Near's centre).
    BOUNDING_SPHERE s{};
    s.world_centre = s.local_centre = D3DXVECTOR3(0, 0, 5);
    s.radius = 1.5f;
    // The sphere carries its squared radius beside the radius, so both must be changed together,
    // as they are again below.
    s.radius_sq = 2.25f;
    EXPECT_TRUE(top.intersect_sphere(TRUE, &s));
    // The corners are 1.73 units from the centre: outside a radius of 1.5, inside a radius of 2.
    EXPECT_FALSE(top.intersect_sphere(FALSE, &s)) << "no vertex within 1.5 of the centre";
    s.radius = 2.0f;
    s.radius_sq = 4.0f;
    EXPECT_TRUE(top.intersect_sphere(FALSE, &s));

    // A collection without collision answers nothing and leaves out_dist alone.
    top.OBJ3D_BASE::set_collision(FALSE);
    // A marker value to show that a miss does not write to the output.
    t = 123.0f;
    ray.set(&from, &along);
    EXPECT_FALSE(top.intersect_ray(TRUE, &ray, 100.0f, &t));
    EXPECT_EQ(t, 123.0f);
    EXPECT_FALSE(top.intersect_sphere(TRUE, &s));
    (void)far_part;
    (void)enemy;
}

TEST_F(COLLECTION_TEST, AnUnknownChildKeywordMakesNothingAndItsSectionsJoinTheOuterCollection)
{
    // TREE and OBJ_WEIRD make no object, so nothing is opened that an [END] could close. The first
    // [END] therefore closes Top, and "Lost" behind it is not read.
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top") + "[TREE]\nId= Oak\nMeshID= Oak.MSH\n" +
                                               marker("A") + "[OBJ_WEIRD]\nId= W\n" + marker("B") + end() +
                                               marker("Lost") + end());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(child_ids(top.get()), (std::vector<std::string>{"B", "A"})) << "the first [END] ends the block";
    const std::string log = folder.log_text();
    EXPECT_NE(log.find("\"TREE\" (id \"Oak\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"OBJ_WEIRD\" (id \"W\""), std::string::npos) << log;
    // One line for each unknown keyword; the values inside their blocks cause no further messages.
    EXPECT_EQ(folder.log_lines(), 2) << log;
}

TEST_F(COLLECTION_TEST, AnIdWithBracketsSavesAndLoadsBackAsTheSameTree)
{
    // The comment lines of a saved block name the collection; the reader looks
    // for the next '[', so the id's brackets must not turn into sections there.
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("a[OBJ_SIMPLE]b") + marker("M") + collection_head("c[END]") + marker("N") + end() + end());
    ASSERT_NE(top, nullptr);
    // Goes the whole way round, load, save and load again, so that both the written comments and
    // the id values are put to the test.
    const std::string text = saved(top.get(), "Brackets.DSC");
    std::unique_ptr<OBJ_COLLECTION> again = load(text, "Brackets.DSC");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->get_id()->c_str(), "a[OBJ_SIMPLE]b");
    EXPECT_EQ(child_ids(again.get()), (std::vector<std::string>{"M", "c[END]"}));
    ASSERT_NE(again->find_collection("c[END]"), nullptr);
    EXPECT_EQ(child_ids(again->find_collection("c[END]")), (std::vector<std::string>{"N"}));
}

TEST_F(COLLECTION_TEST, AStrayWordFailsTheRestOfTheValuesWithOneLogLine)
{
    // The bad word is in the third matrix row. The fourth row and the interpolator after it would
    // be valid, but reading of this block's values has already failed.
    std::unique_ptr<OBJ_COLLECTION> top =
        load("[OBJ_COLLECTION]\nId= Top\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 oops 0\nMatrix= 5 5 5 1\n"
             "Interpolator= ROTATION_IP\nRotVelocitysXYZ= 0 90 0\n" +
             marker("Child") + end());
    ASSERT_NE(top, nullptr);
    // The fourth row would have given 5, so 0 shows that no half-read matrix was taken over.
    EXPECT_FLOAT_EQ(top->get_local_matrix()->_41, 0.0f) << "the matrix keeps its default";
    EXPECT_EQ((*top->get_posip())->get_type(), POS_INTERPOLATOR::KIND_NO_IP);
    EXPECT_NE(top->find_marker("Child"), nullptr) << "the children are read all the same";
    const std::string log = folder.log_text();
    EXPECT_NE(log.find("collection \"Top\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Matrix=\""), std::string::npos) << log;
    EXPECT_NE(log.find("near byte"), std::string::npos) << log;
    // The later values fail without a word of their own, so one mistake gives one message.
    EXPECT_EQ(folder.log_lines(), 1) << log;
}

TEST_F(COLLECTION_TEST, AMeshNameTheCacheRefusesLeavesAnObjectThatIsKeptButNeverUsed)
{
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top") + simple("Ghost", "Ghost.X", 0, 0, 5) +
             leaf("OBJ_SIMPLE_TWEEN", "GhostTween", "Ghost.obj", 0, 0, 5) + simple("Real", "Box.MSH", 0, 0, 30) +
             end());
    ASSERT_NE(top, nullptr);
    OBJ_SIMPLE* ghost = top->find_simple("Ghost");
    ASSERT_NE(ghost, nullptr) << "the object stays in the tree";
    // Callers must expect a null mesh: the object is in the tree and can be found, but it has
    // nothing to draw or hit.
    EXPECT_EQ(ghost->get_mesh(), nullptr);
    EXPECT_FLOAT_EQ(ghost->get_local_matrix()->_43, 5.0f) << "the rest of its block was read";
    ASSERT_NE(top->find_simple("Real"), nullptr);
    EXPECT_NE(top->find_simple("Real")->get_mesh(), nullptr) << "the next block reads normally";
    const std::string log = folder.log_text();
    EXPECT_NE(log.find("\"Ghost.X\""), std::string::npos) << log;
    // One line for each of the two refused names.
    EXPECT_EQ(folder.log_lines(), 2) << log;

    // The box is Real's alone (z 29..31), and nothing hits or collects the ghosts.
    EXPECT_TRUE(vec3_near(top->get_bbox()->local.centre, D3DXVECTOR3(0, 0, 30), 1e-4f));
    top->update(nullptr);
    // Without a mesh the object is not put up for drawing, though its update runs as usual.
    EXPECT_FALSE(is_queued(ghost));
    EXPECT_FALSE(is_queued(top->find_obj("GhostTween")));
    EXPECT_TRUE(is_queued(top->find_obj("Real")));
    RAY ray;
    const D3DXVECTOR3 from(0, 0, -10), along(0, 0, 1);
    ray.set(&from, &along);
    float t = 0;
    MESH_BASE* mesh = nullptr;
    ASSERT_TRUE(top->pick_mesh(&ray, &t, &mesh));
    // Real's front at z 29 is 39 units from the start at z -10. The ghosts at z 5 lie on the same
    // ray and are passed over.
    EXPECT_NEAR(t, 39.0f, 1e-3f);
    ASSERT_TRUE(top->intersect_ray(TRUE, &ray, 100.0f, &t));
    EXPECT_NEAR(t, 39.0f, 1e-3f);
    CONTAINER<OBJ_SIMPLE*, 8, 8> simples;
    simples.set_owner(FALSE);
    top->collect_simple(&simples);
    EXPECT_EQ(simples.get_count(), 1);
    top->scale(2.0f);
    EXPECT_FLOAT_EQ(ghost->get_local_matrix()->_43, 5.0f) << "not scaled";

    // It clones without a mesh and saves the name it was given.
    std::unique_ptr<OBJ3D_BASE> copy(ghost->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_mesh(), nullptr);
    // The name is kept apart from the mesh, so saving a scene does not lose a reference that could
    // not be loaded.
    EXPECT_NE(saved(copy.get()).find("MeshID=\tGhost.X"), std::string::npos);
    // A game-made object the cache refuses likewise.
    OBJ_SIMPLE made;
    made.setup("Made", "Made.png", &folder.paths);
    EXPECT_EQ(made.get_mesh(), nullptr);
    made.update(nullptr);
    EXPECT_FALSE(is_queued(&made));
}

TEST_F(COLLECTION_TEST, AnInterpolatorThatCannotBeCopiedGivesTheCopiesTheStillOne)
{
    PLAIN_IP_CREATER kinds;
    POS_INTERPOLATOR::set_creater(&kinds);
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top", 0, 0, 0, "PLAIN_IP") +
                                               leaf("OBJ_SIMPLE", "A", "Box.MSH", 0, 0, 0, "PLAIN_IP") +
                                               leaf("OBJ_SIMPLE_TWEEN", "T", "Flap.TWM", 0, 0, 0, "PLAIN_IP") + end());
    POS_INTERPOLATOR::set_creater(nullptr);
    ASSERT_NE(top, nullptr);
    // Three users of the uncopyable kind are cloned at once: the collection, a simple leaf and a
    // tweened leaf.
    std::unique_ptr<OBJ_COLLECTION> copy(static_cast<OBJ_COLLECTION*>(top->clone()));
    ASSERT_NE(copy, nullptr);
    for (OBJ3D_BASE* obj : {static_cast<OBJ3D_BASE*>(copy.get()), copy->find_obj("A"), copy->find_obj("T")}) {
        ASSERT_NE(obj->get_posip(), nullptr);
        // The still interpolator is a single shared instance, so comparing pointers is enough.
        EXPECT_EQ(*obj->get_posip(), POS_INTERPOLATOR::NO_IP::get_instance()) << obj->get_id()->c_str();
    }
    copy->update(nullptr);
    copy->reset();
    // Had the copy kept the source's kind, its y would be 1 after this update, as it is for the
    // source below.
    EXPECT_FLOAT_EQ(copy->get_world_matrix()->_42, 0.0f);
    top->update(nullptr);
    EXPECT_FLOAT_EQ(top->get_world_matrix()->_42, 1.0f) << "the source keeps its own";
}

TEST_F(COLLECTION_TEST, CollectionsNestedBeyondTheDepthLimitAreReadAsTheOuterOnes)
{
    // Thousands of nested collections, each with a marker.
    const int levels = 3000;
    std::string text;
    // A marker in every level, also in those beyond the limit, whose contents are read into a
    // collection further out.
    for (int i = 0; i < levels; ++i) text += collection_head(("L" + std::to_string(i)).c_str()) + marker("M");
    for (int i = 0; i < levels; ++i) text += end();
    std::unique_ptr<OBJ_COLLECTION> top = load(text);
    ASSERT_NE(top, nullptr);
    int depth = 1;
    // Goes down one nested collection at a time. At the deepest level no inner one is found, c
    // becomes null and the loop ends.
    for (OBJ_COLLECTION* c = top.get(); c;) {
        OBJ_COLLECTION* inner = nullptr;
        c->get_children()->for_each([&](OBJ3D_BASE* o) {
            if (o->get_type() == OBJ3D_BASE::TYPE_COLLECTION) inner = static_cast<OBJ_COLLECTION*>(o);
        });
        if (inner) ++depth;
        c = inner;
    }
    EXPECT_EQ(depth, OBJ_COLLECTION::MAX_DEPTH);
    // The numbering starts at 0, so 64 levels are L0 to L63, and L64 is the first that is not
    // made.
    EXPECT_NE(top->find_collection("L63"), nullptr);
    EXPECT_EQ(top->find_collection("L64"), nullptr);
    // A missing id makes the search go through the whole depth, as the update and the clone below
    // do.
    EXPECT_EQ(top->find_obj("nothing"), nullptr);
    top->update(nullptr);
    std::unique_ptr<OBJ3D_BASE> copy(top->clone());
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(folder.log_text().find("nested deeper than 64"), std::string::npos);
}

TEST_F(COLLECTION_TEST, FlattenHandsOverTheLeavesAndDeletesWhatNobodyHolds)
{
    std::unique_ptr<OBJ_COLLECTION> top =
        load(collection_head("Top", 10, 0, 0) + simple("A", "Box.MSH", 1, 0, 0) + track("Enemy") +
             collection_head("Inner", 0, 5, 0) + simple("B", "Box.MSH", 0, 0, 2) + track("Deep") + end() + end());
    ASSERT_NE(top, nullptr);
    CONTAINER<OBJ3D_BASE*, 8, 8> out;
    // Leaves that hand themselves over change owner from the tree to the container, so out is not
    // told to give up ownership as the collectors' containers are.
    top->flatten(&out, nullptr);
    EXPECT_EQ(top->get_children()->get_count(), 0);
    ASSERT_EQ(out.get_count(), 2) << "the two simple leaves";
    for (int i = 0; i < out.get_count(); ++i) {
        OBJ3D_BASE* leaf_obj = out.get(i);
        // Chosen by id, so the order in out does not matter. A is at 10 + 1 in x; B adds Top's 10
        // in x, Inner's 5 in y and its own 2 in z.
        const D3DXVECTOR3 want = str_equal(leaf_obj->get_id()->c_str(), "A") ? D3DXVECTOR3(11, 0, 0)
                                                                             : D3DXVECTOR3(10, 5, 2);
        EXPECT_TRUE(vec3_near(position(leaf_obj), want, 1e-4f));
        const D3DXMATRIX* local = leaf_obj->get_local_matrix();
        // With no parent left, the local matrix must hold the former world place, or the next
        // update would move the leaf.
        EXPECT_TRUE(vec3_near(D3DXVECTOR3(local->_41, local->_42, local->_43), want, 1e-4f));
    }
    // Enemy and Deep, one from each level.
    EXPECT_EQ(g_leaves_gone, 2) << "the game leaves that did not hand themselves over";

    std::unique_ptr<OBJ_COLLECTION> other =
        load(collection_head("Top") + simple("A") + track("Enemy") + collection_head("Inner") + end() + end());
    ASSERT_NE(other, nullptr);
    g_leaves_gone = 0;
    // Without a container there is nobody to take the leaves, so the simple one is deleted too;
    // the counter sees just the game leaf.
    other->flatten(nullptr, nullptr);
    EXPECT_EQ(other->get_children()->get_count(), 0);
    EXPECT_EQ(g_leaves_gone, 1);
}
