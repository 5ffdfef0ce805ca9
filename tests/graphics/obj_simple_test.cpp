// Simple and tweened objects on the recording fake device: the block, the
// render states and alpha, the view test, shadow-only objects, stencil and flat
// shadows, the drawing steps, projected copies, debug boxes and animations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/level_lights.h"
#include "graphics/flat_shadow.h"
#include "graphics/mesh.h"
#include "graphics/shadow_registry.h"
#include "graphics/texture.h"
#include "graphics/tween_mesh.h"
#include "motion/pos_interpolator.h"
#include "scene_fixture.h"

using namespace kt_test;
using namespace kt_test::scene_text;
using platform::FAKE_OP;

namespace {

// Base for the tests below. They build an object from block text, call update and render by hand,
// then read the fake device's call log, so most of them empty the log just before the step they
// measure.
class SIMPLE_TEST : public SCENE_TEST {
protected:
    // Loads one object and hands it over as its concrete class. The cast is unchecked, so T has to
    // match the keyword in the text. A failed load stays null through release and the cast, which
    // is why callers assert on the result first.
    template <class T>
    std::unique_ptr<T> load_leaf(const std::string& text)
    {
        std::unique_ptr<OBJ3D_BASE> obj = load_object(text);
        return std::unique_ptr<T>(static_cast<T*>(obj.release()));
    }
    // The index of the first logged call of op at or after `from`; -1 when none.
    int find_call(FAKE_OP op, int from = 0, DWORD arg0 = platform::FAKE_GRAPHICS::ANY)
    {
        const std::vector<platform::FAKE_CALL>& calls = renderer.graphics.calls();
        for (int i = from; i < static_cast<int>(calls.size()); ++i) {
            // Only the first argument is compared, which for SET_RENDER_STATE and SET_TRANSFORM is
            // the state or transform being set. ANY skips that comparison.
            if (calls[i].op == op && (arg0 == platform::FAKE_GRAPHICS::ANY || calls[i].args[0] == arg0)) return i;
        }
        return -1;
    }
    // Counts indexed and plain draw calls together, so a debug box would add to the number just as
    // a mesh does.
    int draws() const
    {
        return static_cast<int>(renderer.graphics.count_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE) +
                                renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE));
    }
};

// Stores the length of the call log at each callback. The length equals the index of the next
// call, so before == 0 means nothing was logged yet, and after > i means call i was already
// logged. A value of -1 means the callback never ran.
class RECORD_CALLBACK : public OBJ_SIMPLE::RENDERCALLBACK {
public:
    explicit RECORD_CALLBACK(platform::FAKE_GRAPHICS* g) : graphics(g) {}
    void before_render(OBJ_SIMPLE* obj) override { before = static_cast<int>(graphics->calls().size()); }
    void after_render(OBJ_SIMPLE* obj) override { after = static_cast<int>(graphics->calls().size()); }
    platform::FAKE_GRAPHICS* graphics;
    int before = -1, after = -1;
};

}  // namespace

TEST_F(SIMPLE_TEST, TheBlendFlagAndTheJobsTransparencyFollowTheMeshsAlpha)
{
    // In the states text the first two words are the source and destination blend, the fourth is
    // depth writing, the fifth blending and the sixth lighting. The fifth word contradicts the
    // mesh in the first two rows, to show that the mesh decides.
    struct CASE {
        const char* mesh;
        const char* states;
        BOOL transparent;
    } cases[] = {
        {"Glass.MSH", "5 6 Yes Yes No Yes", TRUE},  // the file says no blending: the alpha texture wins
        {"Box.MSH", "5 6 Yes Yes Yes Yes", FALSE},  // the file says blending on an opaque mesh
        {"Glass.MSH", "2 4 Yes No Yes No", TRUE},
    };
    for (const CASE& c : cases) {
        std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(leaf("OBJ_SIMPLE", "A", c.mesh, 0, 0, 0, "NO_IP", c.states));
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->get_render_job()->transparent, c.transparent) << c.mesh << " " << c.states;
        EXPECT_EQ(obj->render_states.has(RENDERSTATES::BLEND), c.transparent) << c.mesh << " " << c.states;
        RENDER_LIST::get_instance()->clear();
        obj->update(nullptr);
        // Exactly one of the two counts may be 1, so a job queued in both lists or in neither
        // fails here.
        EXPECT_EQ(RENDER_LIST::get_instance()->get_transparent_count(), c.transparent ? 1 : 0);
        EXPECT_EQ(RENDER_LIST::get_instance()->get_opaque_count(), c.transparent ? 0 : 1);
        // The list is shared and holds pointers to jobs, so it is emptied while obj still exists;
        // obj is deleted at the end of this round.
        RENDER_LIST::get_instance()->clear();
    }
}

TEST_F(SIMPLE_TEST, ABlockReadsEveryValueAndSavesThemBackAsRead)
{
    // The texture is written before the load because the block names it in EnvMap.
    MESH_DATA_FOLDER::write_texture("chrome.bmp", 0xFF808080);
    const std::string block = "[OBJ_SIMPLE]\nId= Part\nMeshID= Box.MSH\n" + matrix(1, 2, 3) +
                              "Shadow= 0\nRenderstates= 2 4 Yes No No Yes\nInterpolator= ROTATION_IP\n"
                              "RotVelocitysXYZ= 0 45 0\nRenderPri= 7 3\nEnvMap= chrome.bmp\n";
    std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(block);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->get_id()->c_str(), "Part");
    // Translation sits in the fourth row of a Direct3D matrix, so matrix(1, 2, 3) gives _41 = 1,
    // _42 = 2 and _43 = 3.
    EXPECT_FLOAT_EQ(obj->get_local_matrix()->_42, 2.0f);
    EXPECT_FLOAT_EQ(obj->get_world_matrix()->_43, 3.0f) << "world starts as local";
    EXPECT_EQ(obj->render_states.src_blend, 2);
    EXPECT_EQ(obj->render_states.dest_blend, 4);
    EXPECT_FALSE(obj->render_states.has(RENDERSTATES::Z_WRITE));
    EXPECT_TRUE(obj->render_states.has(RENDERSTATES::LIGHTING));
    EXPECT_EQ((*obj->get_posip())->get_type(), POS_INTERPOLATOR::KIND_ROTATION_IP);
    EXPECT_EQ(obj->get_render_job()->layer, 7);
    EXPECT_EQ(obj->get_render_job()->sub_order, 3);
    // Saving puts a tab after each keyword and between values. The mesh name comes back in upper
    // case (Box.MSH becomes BOX.MSH), while the id and the texture name keep their case.
    const std::string text = saved(obj.get());
    for (const char* want : {"[OBJ_SIMPLE]", "Id=\tPart", "MeshID=\tBOX.MSH", "Shadow=\t0", "Renderstates=\t2\t4\tYes\tNo\tNo\tYes",
                             "Interpolator=\tROTATION_IP", "RenderPri=\t7\t3", "EnvMap=\tchrome.bmp"}) {
        // Each piece is searched for on its own, so neither the order of the lines nor extra text
        // around them is checked.
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    }
    // No env map: none given to the mesh, and saved as the word again.
    std::unique_ptr<OBJ_SIMPLE> plain = load_leaf<OBJ_SIMPLE>(simple("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(saved(plain.get()).find("EnvMap=\tNoEnvMap"), std::string::npos);
}

TEST_F(SIMPLE_TEST, AStrayWordEndsTheBlockWithOneLineAndTheRestKeepsItsDefaults)
{
    // The word after Shadow= should be a number. The values behind it are valid and differ from
    // the defaults (layer 7 against 0, depth writing off against on), so a reader that carried on
    // past the error would be caught below.
    const std::string block = "[OBJ_SIMPLE]\nId= Broken\nMeshID= Box.MSH\n" + matrix(0, 0, 4) +
                              "Shadow= one\nRenderstates= 2 4 No No No No\nInterpolator= ROTATION_IP\n"
                              "RotVelocitysXYZ= 0 45 0\nRenderPri= 7 3\nEnvMap= NoEnvMap\n";
    std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(block);
    ASSERT_NE(obj, nullptr);
    // A bad word does not cost the whole object: what was read before it, mesh and matrix
    // included, is kept.
    EXPECT_NE(obj->get_mesh(), nullptr);
    EXPECT_FLOAT_EQ(obj->get_local_matrix()->_43, 4.0f) << "read before the stray word";
    EXPECT_EQ(obj->render_states.src_blend, platform::BLEND_SRCALPHA) << "not read: the default";
    EXPECT_TRUE(obj->render_states.has(RENDERSTATES::Z_WRITE));
    // An object without an interpolator points at the one shared NO_IP instance, so comparing
    // pointers is enough.
    EXPECT_EQ(*obj->get_posip(), POS_INTERPOLATOR::NO_IP::get_instance());
    EXPECT_EQ(obj->get_render_job()->layer, 0);
    const std::string log = folder.log_text();
    EXPECT_NE(log.find("object \"Broken\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Shadow=\""), std::string::npos) << log;
    EXPECT_NE(log.find("near byte"), std::string::npos) << log;
    // One error gives one line, even though four more keywords follow the bad one.
    EXPECT_EQ(folder.log_lines(), 1) << log;
}

TEST_F(SIMPLE_TEST, OnlyObjectsInViewAreQueuedUnlessTheyAlwaysDraw)
{
    // The camera at z = -20 looks down +z: z = 10 is in view, x = 500 is not.
    struct CASE {
        // A simple object is queued when it is visible and either in view or marked always_draw.
        // For a tween always_draw does not help: at x = 500 it stays out with the flag set. Being
        // invisible wins over always_draw.
        const char* keyword;
        const char* mesh;
        float x;
        BOOL always_draw;
        BOOL visible;
        bool queued;
    } cases[] = {
        {"OBJ_SIMPLE", "Box.MSH", 0, FALSE, TRUE, true},         {"OBJ_SIMPLE", "Box.MSH", 500, FALSE, TRUE, false},
        {"OBJ_SIMPLE", "Box.MSH", 500, TRUE, TRUE, true},        {"OBJ_SIMPLE", "Box.MSH", 0, TRUE, FALSE, false},
        {"OBJ_SIMPLE_TWEEN", "Flap.TWM", 0, FALSE, TRUE, true},  {"OBJ_SIMPLE_TWEEN", "Flap.TWM", 500, TRUE, TRUE, false},
        {"OBJ_SIMPLE_TWEEN", "Flap.TWM", 0, FALSE, FALSE, false},
    };
    for (const CASE& c : cases) {
        std::unique_ptr<OBJ3D_BASE> obj = load_object(leaf(c.keyword, "A", c.mesh, c.x, 0, 10));
        ASSERT_NE(obj, nullptr);
        obj->set_always_draw(c.always_draw);
        obj->set_visible(c.visible);
        RENDER_LIST::get_instance()->clear();
        obj->update(nullptr);
        EXPECT_EQ(is_queued(obj.get()), c.queued) << c.keyword << " x " << c.x << " always " << c.always_draw;
        if (c.queued) {
            // The object is 30 units ahead of the camera (10 - -20), which gives 900, plus x
            // squared. At x = 500 that makes 250900. The depth stays squared, with no root taken.
            EXPECT_NEAR(obj->get_render_job()->depth, c.x * c.x + 900.0f, 1.0f) << "squared distance to the camera";
        }
        RENDER_LIST::get_instance()->clear();
    }
}

TEST_F(SIMPLE_TEST, AShadowOnlyTweenIsNeverDrawnButKeepsRegisteringItsOccluder)
{
    STENCIL_SHADOW_MANAGER* manager = STENCIL_SHADOW_MANAGER::get_instance();
    manager->set_enabled(TRUE);
    // The three ids share the prefix sh_ in different case, so the prefix has to be matched
    // without regard to case.
    for (const char* id : {"sh_Wing", "SH_wing", "Sh_Tail"}) {
        std::string block = leaf("OBJ_SIMPLE_TWEEN", id, "Flap.TWM");
        // The block from leaf() carries "Shadow= 0", nine characters long. If that text ever
        // changed, find would return npos and replace would throw, rather than leave the shadow
        // off unnoticed.
        block.replace(block.find("Shadow= 0"), 9, "Shadow= 1");
        std::unique_ptr<OBJ_SIMPLE_TWEEN> obj = load_leaf<OBJ_SIMPLE_TWEEN>(block);
        ASSERT_NE(obj, nullptr);
        // Both lists are emptied at the start of each frame, so a count of 1 in the second frame
        // proves that update registers the occluder every time, not just once.
        for (int frame = 0; frame < 2; ++frame) {
            RENDER_LIST::get_instance()->clear();
            manager->get_occluders()->clear();
            obj->update(nullptr);
            EXPECT_EQ(queued(), 0) << id;
            EXPECT_EQ(manager->get_occluders()->get_count(), 1) << id << " frame " << frame;
        }
    }
    EXPECT_EQ(manager->get_occluders()->get_count(), 0) << "deleted objects leave the list";
}

TEST_F(SIMPLE_TEST, ADeletedTweenLeavesTheStencilManagersList)
{
    STENCIL_SHADOW_MANAGER* manager = STENCIL_SHADOW_MANAGER::get_instance();
    manager->set_enabled(TRUE);
    // The manager is shared, so occluders left by earlier work would spoil the counts of 2, 1 and
    // 0 below.
    manager->get_occluders()->clear();
    std::string block = leaf("OBJ_SIMPLE_TWEEN", "Wing", "Flap.TWM");
    block.replace(block.find("Shadow= 0"), 9, "Shadow= 1");
    std::unique_ptr<OBJ_SIMPLE_TWEEN> a = load_leaf<OBJ_SIMPLE_TWEEN>(block);
    std::unique_ptr<OBJ_SIMPLE_TWEEN> b = load_leaf<OBJ_SIMPLE_TWEEN>(block);
    ASSERT_TRUE(a && b);
    a->update(nullptr);
    b->update(nullptr);
    EXPECT_EQ(manager->get_occluders()->get_count(), 2);
    // Deleting the first of two entries leaves b as the only one, so removal has to take out the
    // right entry and not empty the list.
    a.reset();
    EXPECT_EQ(manager->get_occluders()->get_count(), 1);
    b->update(nullptr);  // walks the list: the freed one must not be in it
    EXPECT_EQ(manager->get_occluders()->get_count(), 1);
    b.reset();
    EXPECT_EQ(manager->get_occluders()->get_count(), 0);
}

TEST_F(SIMPLE_TEST, ShadowDataAndTriangleTestsGoByTheMeshsKindNotTheObjects)
{
    // A simple object showing a tweened mesh, a tweened object showing a static one.
    std::string simple_block = leaf("OBJ_SIMPLE", "S", "Flap.TWM", 0, 0, 5);
    simple_block.replace(simple_block.find("Shadow= 0"), 9, "Shadow= 1");
    std::string tween_block = leaf("OBJ_SIMPLE_TWEEN", "T", "Box.MSH", 0, 0, 15);
    tween_block.replace(tween_block.find("Shadow= 0"), 9, "Shadow= 1");
    // S stands at z = 5 and T behind it at z = 15, both on the line of the ray used below. Each
    // object's class is paired with the other kind of mesh.
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top") + simple_block + tween_block + end());
    ASSERT_NE(top, nullptr);
    MESH_TWEEN* flap = static_cast<MESH_TWEEN*>(top->find_obj("S")->get_mesh());
    MESH* box = static_cast<MESH*>(top->find_obj("T")->get_mesh());
    ASSERT_EQ(flap->get_type(), MESH_BASE::TYPE_TWEEN);
    ASSERT_EQ(box->get_type(), MESH_BASE::TYPE_MESH);
    // Levels are ordered from fine to coarse, so the last one is the coarsest, and that is the
    // level whose shadow data is looked at.
    const MESHES::MESH_TWEENLEVEL* coarsest = flap->get_levels()->at(flap->get_levels()->get_count() - 1);
    EXPECT_NE(coarsest->get_shadow_table(), nullptr) << "the tweened mesh's own shadow data";
    EXPECT_NE(box->get_shadow_table(), nullptr) << "the static mesh's own shadow data";
    top->update(nullptr);
    top->update(nullptr);  // the tween showing a static mesh draws with it
    CONTAINER<MESH*, 4, 4> meshes;
    // The container only borrows the pointers: the meshes are still in use by the objects and must
    // not be deleted with it.
    meshes.set_owner(FALSE);
    top->collect_meshes(&meshes);
    // T does show a static mesh, yet it adds nothing either, so the count is 0 for the whole
    // collection.
    EXPECT_EQ(meshes.get_count(), 0) << "the simple object holds no static mesh";
    RAY ray;
    const D3DXVECTOR3 from(0, 0, -10), along(0, 0, 1);
    ray.set(&from, &along);
    float t = 0;
    // The first argument chooses the test: FALSE goes by triangles, TRUE by boxes. The ray passes
    // through both objects, yet the triangle test finds nothing.
    EXPECT_FALSE(top->intersect_ray(FALSE, &ray, 100.0f, &t)) << "no triangles of a tweened mesh";
    EXPECT_TRUE(top->intersect_ray(TRUE, &ray, 100.0f, &t)) << "its box is tested";
    MESH_BASE* picked = nullptr;
    ASSERT_TRUE(top->pick_mesh(&ray, &t, &picked));
    // S is nearer to the ray's start, at 5 against 15, but is passed over.
    EXPECT_EQ(picked, box) << "only the tween's box answers the pick";
    // No expectation follows; the call only has to get through the mixed pair of objects and
    // meshes.
    top->scale_meshes(2.0f);
}

TEST_F(SIMPLE_TEST, DrawingRunsTheCallbackStatesLightsStencilWorldAndMeshInOrder)
{
    std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(simple("A", "Box.MSH", 1, 2, 3));
    ASSERT_NE(obj, nullptr);
    RECORD_CALLBACK callback(&renderer.graphics);
    obj->render_callback = &callback;
    obj->stencil_ref = 5;
    obj->update(nullptr);
    // Dropping the calls made by update lets index 0 stand for the first device call of render
    // itself.
    renderer.graphics.clear_calls();
    obj->render();
    const int stencil = find_call(FAKE_OP::SET_RENDER_STATE, 0, platform::RS_STENCILREF);
    const int world = find_call(FAKE_OP::SET_TRANSFORM, 0, platform::TS_WORLD);
    const int draw = find_call(FAKE_OP::DRAW_INDEXED_PRIMITIVE);
    ASSERT_TRUE(stencil >= 0 && world >= 0 && draw >= 0);
    // The callback comes before any device call. Stencil and world are each checked only against
    // the draw, not against one another.
    EXPECT_EQ(callback.before, 0);
    EXPECT_LT(stencil, draw);
    EXPECT_LT(world, draw);
    EXPECT_GT(callback.after, draw);
    DWORD ref = 0;
    renderer.device()->get_render_state(platform::RS_STENCILREF, &ref);
    EXPECT_EQ(ref, 5u);
    EXPECT_FLOAT_EQ(D3D_RENDERER::get_instance()->get_world()->_43, 3.0f);
    EXPECT_EQ(find_call(FAKE_OP::DRAW_PRIMITIVE), -1) << "no debug box";

    // The debug switch adds the box (lines, then faces) while the object collides.
    OBJ3D_BASE::debug_boxes = TRUE;
    renderer.graphics.clear_calls();
    obj->render();
    // The mesh is drawn with indexed calls and the box with plain ones, so this count sees the box
    // alone: one call for lines, one for faces.
    EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE), 2u);
    obj->set_collision(FALSE);
    renderer.graphics.clear_calls();
    obj->render();
    EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE), 0u);
    // The callback was declared after obj and is destroyed first, so the pointer is taken out
    // before it can dangle.
    obj->render_callback = nullptr;
}

TEST_F(SIMPLE_TEST, ALitObjectSwitchesOnTheGridLightsThatReachItAndOffAfter)
{
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
    grid->next_frame();
    LIGHTS::POINT near_light, far_light;
    const float white[3] = {1, 1, 1};
    // The object is at the origin, so the lights are 3 and 300 units away. With a range of 10 only
    // the first reaches it.
    const D3DXVECTOR3 near_at(0, 3, 0), far_at(0, 300, 0);
    near_light.setup(white, nullptr, nullptr, &near_at, 0.0f, 0.0f, 10.0f);
    far_light.setup(white, nullptr, nullptr, &far_at, 0.0f, 0.0f, 10.0f);
    grid->insert_light(&near_light, &near_at);
    grid->insert_light(&far_light, &far_at);
    // The two texts differ only in the sixth word, lighting: with Yes one light is switched on,
    // with No none is.
    for (const char* states : {"5 6 Yes Yes No Yes", "5 6 Yes Yes No No"}) {
        std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(leaf("OBJ_SIMPLE", "A", "Box.MSH", 0, 0, 0, "NO_IP", states));
        ASSERT_NE(obj, nullptr);
        obj->update(nullptr);
        renderer.graphics.clear_calls();
        obj->render();
        const bool lit = obj->render_states.has(RENDERSTATES::LIGHTING);
        std::vector<platform::FAKE_CALL> enables = renderer.graphics.calls_of(FAKE_OP::LIGHT_ENABLE);
        int on = 0;
        // The log holds switching off as well as on; the second argument tells them apart, and
        // only the switch-on calls are counted.
        for (const platform::FAKE_CALL& c : enables) on += c.args[1] ? 1 : 0;
        EXPECT_EQ(on, lit ? 1 : 0) << states << ": only the light in reach";
        EXPECT_FALSE(renderer.light_on(0) || renderer.light_on(1)) << "switched off after the draw";
    }
    // The grid is shared and was given the addresses of two local lights, so the frame is moved on
    // before they go out of scope.
    grid->next_frame();
}

TEST_F(SIMPLE_TEST, AProjectedCopyNeedsTheShadowFlagAndPutsTheWorldBack)
{
    std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(simple("A", "Box.MSH", 1, 2, 3));
    ASSERT_NE(obj, nullptr);
    obj->update(nullptr);
    const D3DXMATRIX before = *obj->get_world_matrix();
    D3DXMATRIX flat;
    // Scaling y by 0 flattens onto the plane y = 0: the object's height of 2 becomes 0, while x =
    // 1 and z = 3 stay.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    obj->stencil_ref = 9;
    renderer.graphics.clear_calls();
    obj->render_projected(&flat);
    EXPECT_EQ(draws(), 1);
    EXPECT_FLOAT_EQ(D3D_RENDERER::get_instance()->get_world()->_42, 0.0f) << "drawn by world x m";
    EXPECT_EQ(find_call(FAKE_OP::SET_RENDER_STATE, 0, platform::RS_STENCILREF), -1) << "the caller's stencil stays";
    // The renderer is left holding the flattened matrix, as checked above; it is the object's own
    // world matrix that must be unchanged, down to the last bit.
    EXPECT_EQ(std::memcmp(&before, obj->get_world_matrix(), sizeof before), 0);
    obj->set_shadow(FALSE);
    renderer.graphics.clear_calls();
    obj->render_projected(&flat);
    EXPECT_EQ(draws(), 0);

    // A tweened object's copy looks at no flag.
    std::unique_ptr<OBJ_SIMPLE_TWEEN> tween = load_leaf<OBJ_SIMPLE_TWEEN>(leaf("OBJ_SIMPLE_TWEEN", "T", "Flap.TWM"));
    ASSERT_NE(tween, nullptr);
    // The tween still draws its copy with its flags off, so a caller that wants the shadow flag
    // respected has to test it before calling.
    tween->set_flags(FALSE);
    renderer.graphics.clear_calls();
    tween->render_projected(&flat);
    EXPECT_EQ(draws(), 1);
    // Nor does its debug box, unlike the simple object's.
    obj->set_collision(FALSE);
    renderer.graphics.clear_calls();
    obj->render_bbox(0, 0);
    tween->render_bbox(0, 0);
    // A box takes two calls, so a count of 4 would mean that the simple object had drawn one
    // despite its collision being off.
    EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::DRAW_PRIMITIVE), 2u) << "the tween's lines and faces only";
}

TEST_F(SIMPLE_TEST, AFlatShadowLightReachesExactlyItsRadius)
{
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    shadows->set_shadow_color(0x80000000);
    std::unique_ptr<OBJ_SIMPLE> obj = load_leaf<OBJ_SIMPLE>(simple("A", "Box.MSH", 0, 2, 10));
    ASSERT_NE(obj, nullptr);
    obj->update(nullptr);
    const D3DXPLANE ground(0, 1, 0, 0);
    struct CASE {
        // The distance is 10 - 2 = 8. A radius of exactly 8 still reaches, 7.99 does not, and with
        // the shadow flag off even 8 draws nothing.
        float radius;
        BOOL shadow_flag;
        int draws;
    } cases[] = {{8.0f, TRUE, 1}, {7.99f, TRUE, 0}, {8.0f, FALSE, 0}};
    for (const CASE& c : cases) {
        FLAT_SHADOW_MANAGER::LIGHT_INFO light;
        light.position = D3DXVECTOR3(0, 10, 10);  // 8 above the object
        light.radius = c.radius;
        ASSERT_TRUE(shadows->add_light(&light));
        obj->set_shadow(c.shadow_flag);
        renderer.graphics.clear_calls();
        obj->render_flat_shadows(&ground, FALSE);
        EXPECT_EQ(draws(), c.draws) << c.radius;
        // Without this the light of radius 8 from the first row would still be there in the second
        // and cast a shadow, hiding the miss at 7.99.
        shadows->clear_lights();
    }
}

TEST_F(SIMPLE_TEST, AnOutsideAnimationDrivesTheTweenWhileTheOwnOneRestsAndResets)
{
    std::unique_ptr<OBJ_SIMPLE_TWEEN> obj = load_leaf<OBJ_SIMPLE_TWEEN>(leaf("OBJ_SIMPLE_TWEEN", "T", "Flap.TWM"));
    ASSERT_NE(obj, nullptr);
    MESHES::MESH_ANIMATION* own = obj->get_own_animation();
    // The lines below index into the clips, so an empty list has to stop the test here.
    ASSERT_GT(own->get_clips()->get_count(), 0) << "clip list 0 of the mesh";
    EXPECT_EQ(obj->get_animation(), own);
    obj->update(nullptr);
    const float own_time = own->get_clips()->at(own->get_current())->time;
    EXPECT_GT(own_time, 0.0f) << "the own animation advances by the frame time";

    MESHES::MESH_ANIMATION outside;
    // The outside animation is filled from the same clip list of the same mesh, so it differs from
    // the own one only in who advances it.
    obj->get_mesh()->get_animation(&outside, 0);
    obj->set_animation(&outside);
    obj->update(nullptr);
    // Exact equality is meant: while another animation is set, update must not touch this time at
    // all.
    EXPECT_EQ(own->get_clips()->at(own->get_current())->time, own_time) << "the own one rests";
    EXPECT_EQ(outside.get_clips()->at(0)->time, 0.0f) << "the outside one is the game's to advance";
    // Moves the outside animation off 0, so that the check after reset can tell whether it was
    // rewound.
    outside.update_by(0.1f);
    obj->reset();
    EXPECT_EQ(own->get_clips()->at(0)->time, 0.0f) << "reset restarts the own animation";
    EXPECT_GT(outside.get_clips()->at(outside.get_current())->time, 0.0f) << "not the outside one";
    EXPECT_EQ(obj->get_animation(), &outside);
    // Reset keeps the chosen animation, so going back takes this call. It also drops the pointer
    // to outside, a local that is destroyed before obj.
    obj->use_own_animation();
    EXPECT_EQ(obj->get_animation(), own);
    std::unique_ptr<OBJ3D_BASE> copy(obj->clone());
    // The copy must point at the animation inside itself; pointing at the original's would let one
    // object drive the other and dangle once that one is deleted.
    EXPECT_EQ(static_cast<OBJ_SIMPLE_TWEEN*>(copy.get())->get_animation(),
              static_cast<OBJ_SIMPLE_TWEEN*>(copy.get())->get_own_animation());
}

TEST_F(SIMPLE_TEST, CloneCopiesThePlacementAndLooksButStartsItsFlagsAfresh)
{
    std::unique_ptr<OBJ_SIMPLE> obj =
        load_leaf<OBJ_SIMPLE>(leaf("OBJ_SIMPLE", "A", "Box.MSH", 1, 2, 3, "ROTATION_IP", "2 4 Yes No No Yes"));
    ASSERT_NE(obj, nullptr);
    // Flags, stencil value and layer are moved off their defaults here, so that any of them
    // carried into the copy shows up below.
    obj->set_flags(FALSE);
    obj->stencil_ref = 4;
    obj->get_render_job()->layer = 9;
    std::unique_ptr<OBJ3D_BASE> copy_base(obj->clone());
    OBJ_SIMPLE* copy = static_cast<OBJ_SIMPLE*>(copy_base.get());
    ASSERT_NE(copy, nullptr);
    // The mesh is shared: both objects hold the same pointer.
    EXPECT_EQ(copy->get_mesh(), obj->get_mesh());
    EXPECT_FLOAT_EQ(copy->get_local_matrix()->_43, 3.0f);
    EXPECT_EQ(copy->render_states.src_blend, 2);
    EXPECT_FALSE(copy->render_states.has(RENDERSTATES::Z_WRITE));
    // The interpolator is not shared as the mesh is: the copy gets a separate one of the same
    // kind.
    EXPECT_NE(*copy->get_posip(), *obj->get_posip());
    EXPECT_EQ((*copy->get_posip())->get_type(), POS_INTERPOLATOR::KIND_ROTATION_IP);
    EXPECT_TRUE(copy->is_visible() && copy->has_collision() && copy->has_shadow());
    EXPECT_EQ(copy->stencil_ref, 0u);
    // The layer belongs to the render job, which starts afresh in a copy; a caller that needs
    // layer 9 there has to set it again.
    EXPECT_EQ(copy->get_render_job()->layer, 0);
}
