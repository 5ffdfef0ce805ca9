// The background of a level: which objects and actions a level file gives the
// manager, the sky box it takes out of them at reset, the sky pass of every
// frame before the level's main pass, the light grid that waits for the level's
// start, and what broken level files do. The tests play the level's part: load,
// reset, per frame render, update and the main pass with its own clear, then clear.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "background_fixture.h"
#include "effects/level_lights.h"
#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "graphics/bgobj_manager.h"
#include "platform/d3dx_math.h"
#include "support/maths_expect.h"

using namespace kt_test;
using namespace kt_test::scene_text;
using namespace kt_test::level_text;

namespace {

// Gives each test one manager, bg, on top of what SCENE_TEST sets up. The light grid and the
// particle manager are singletons that outlive a test, so TearDown empties or resets them and
// SetUp installs the start-up grid again before the test body runs.
class BACKGROUND_TEST : public SCENE_TEST {
protected:
    void SetUp() override
    {
        SCENE_TEST::SetUp();
        RESOURCE_MANAGER* rm = D3D_RENDERER::get_instance()->get_resource_manager();
        rm->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
        rm->create_vb_dyn(&VF_XYZ_TEX1, 65535);
        // Particles are drawn in this layer, after the blended objects; the test of the frame's
        // draw order relies on it.
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        MESH_DATA_FOLDER::write_texture("sky.bmp", 0xFF3060C0);
        write_sky_mesh("Sky.MSH", "sky.bmp", 60.0f);
        // One cell of 1e20 on each side: wherever a test puts an object, it falls into the same
        // cell.
        LEVELLIGHTS::get_instance()->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
        // Comes last, so that the device calls of the set-up itself are not counted by a test.
        renderer.graphics.clear_calls();
    }
    void TearDown() override
    {
        // The background is emptied while the renderer is still up, because SCENE_TEST::TearDown
        // runs last. The destructor of bg runs later still and then finds its lists and its sky
        // box empty.
        bg.clear();
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        LEVELLIGHTS::get_instance()->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
        LEVELLIGHTS::get_instance()->get_ambient()->set(1, 1, 1);
        SCENE_TEST::TearDown();
    }

    // Writes the text to a file in the test's folder, overwriting one of the same name, and loads
    // it. It neither clears nor resets the manager: loads add up, and a sky box or light grid from
    // the file takes effect only at the test's own reset. A null prefix takes every object.
    void load_level(const std::string& text, const char* prefix = "Bg_", const char* name = "Level.DSC")
    {
        write_file(folder.dir + "/" + name, text);
        bg.load(name, &folder.paths, prefix);
    }

    // One frame of the running level: the background's pass and update, what
    // the level's own objects do (`between`), then the main pass.
    void level_frame(const std::function<void()>& between = {})
    {
        // The background's pass has to come first: the sky pass leaves the shared render list
        // empty, so whatever `between` queues for the main pass must be queued after it.
        bg.render();
        bg.update();
        if (between) between();
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        // Clears depth and stencil but not colour, so the sky stays visible behind the level while
        // its depth can hide nothing.
        r->clear_zbuffer_stencil();
        if (r->begin_scene()) {
            RENDER_LIST::get_instance()->render();
            r->end_scene();
        }
        // Emptied even when begin_scene fails; otherwise this frame's entries would be drawn again
        // in the next one.
        RENDER_LIST::get_instance()->clear();
        clock.frame(0.02);
    }

    std::vector<std::string> top_ids() { return ids_of(bg.get_objects()); }
    static std::vector<std::string> ids_of(LIST<OBJ3D_BASE*>* list)
    {
        std::vector<std::string> ids;
        for (OBJ3D_BASE* o = list->get_first(); o; o = o->next) ids.emplace_back(o->get_id()->c_str());
        return ids;
    }
    std::vector<std::string> background_action_ids()
    {
        std::vector<std::string> ids;
        LIST<ACTION::AC_LOOP_BASE*>* list = bg.get_actions();
        for (ACTION::AC_LOOP_BASE* a = list->get_first(); a; a = a->next) ids.emplace_back(a->get_id()->c_str());
        return ids;
    }
    // Gives null when the list is too short. The cast is unchecked, so the actions must have come
    // from a creator that makes COUNT_ACTION or a class derived from it.
    COUNT_ACTION* background_action(int i)
    {
        ACTION::AC_LOOP_BASE* a = bg.get_actions()->get_first();
        while (a && i-- > 0) a = a->next;
        return static_cast<COUNT_ACTION*>(a);
    }

    // What the device was told, in order, reduced to the steps of the passes:
    // clears, begin and end of scene, fog and alpha-blend switches, and draws
    // with their triangle counts.
    std::vector<std::string> passes() const
    {
        std::vector<std::string> out;
        // Covers the calls since the last clear_calls, so a test clears the log just before the
        // frame it wants to see. The two kinds of draw keep their triangle count in different
        // fields of the call.
        for (const platform::FAKE_CALL& c : renderer.graphics.calls()) {
            switch (c.op) {
                case platform::FAKE_OP::CLEAR: out.push_back("clear " + std::to_string(c.args[0])); break;
                case platform::FAKE_OP::BEGIN_SCENE: out.push_back("begin"); break;
                case platform::FAKE_OP::END_SCENE: out.push_back("end"); break;
                case platform::FAKE_OP::SET_RENDER_STATE:
                    if (c.args[0] == platform::RS_FOGENABLE) out.push_back("fog " + std::to_string(c.args[1]));
                    if (c.args[0] == platform::RS_ALPHABLENDENABLE) {
                        out.push_back("alpha " + std::to_string(c.args[1]));
                    }
                    break;
                case platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE: out.push_back("draw " + std::to_string(c.extra)); break;
                case platform::FAKE_OP::DRAW_PRIMITIVE: out.push_back("draw " + std::to_string(c.args[2])); break;
                default: break;
            }
        }
        return out;
    }

    BGOBJ_MANAGER bg;
};

// A counting action that tells, when it is deleted, how often it was stopped.
class WATCHED_ACTION : public COUNT_ACTION {
public:
    // The list is static because it has to outlive the actions, which are gone by the time a test
    // reads it.
    static std::vector<std::string>& ends()
    {
        static std::vector<std::string> list;
        return list;
    }
    // Reads the stop count at the moment of deletion, so "stopped 1" proves that the stop came
    // before the delete, and the order of the lines is the order of deletion.
    ~WATCHED_ACTION() override { ends().push_back(std::string(id_.c_str()) + " stopped " + std::to_string(stops)); }
};

class WATCHED_ACTION_CREATER : public ACTION::CREATER_BASE {
public:
    // Empties the shared list, so lines left by an earlier use of the class do not show up in this
    // one.
    WATCHED_ACTION_CREATER() { WATCHED_ACTION::ends().clear(); }
    ACTION::AC_LOOP_BASE* create(const char* keyword) override
    {
        return str_equal(keyword, "AC_COUNT") ? new WATCHED_ACTION : nullptr;
    }
};

// The sky box of most tests: a collection holding the sky mesh.
std::string sky_collection(const char* id, float x = 0, float y = 0, float z = 0)
{
    // In the order simple_with gives, the states are blend factors 5 and 6, Z test on, then Z
    // write, blending and lighting off.
    return collection_head(id, x, y, z) + simple_with("Bg_sky_cube", "Sky.MSH", "5 6 Yes No No No") + end();
}

std::string with_ids(const std::vector<std::string>& ids, std::string (*make)(const char*))
{
    std::string text;
    for (const std::string& id : ids) text += make(id.c_str());
    return text;
}
// with_ids needs a function of exactly one argument, while simple can also be given a mesh and a
// position.
std::string simple_box(const char* id) { return simple(id); }

}  // namespace


// ---------------------------------------------------------------------------
TEST_F(BACKGROUND_TEST, ALevelFileGivesTheObjectsAndActionsItsBlocksName)
{
    struct CASE {
        const char* what;
        std::string text;
        const char* prefix;
        // New entries go to the head of the list, so the last object in the file stands first:
        // bg_low, BG_UP and Bg_mid are read in that order and expected as Bg_mid, BG_UP, bg_low.
        std::vector<std::string> top;      // get_objects, list order
        std::vector<std::string> actions;  // get_actions, list order
        std::vector<std::string> inside;   // found by find_obj below the top
        int log_lines;
    };
    // LvL_front fails the prefix, so its children are judged one by one: Bg_child moves up to the
    // top list, while LvL_part and the action are dropped.
    const std::string lvl_collection = collection_head("LvL_front") + simple("Bg_child") + simple("LvL_part") +
                                       actions({"lvl_action"}) + end();
    const CASE cases[] = {
        {"the prefix in any case", block("OBJECTS", with_ids({"bg_low", "BG_UP", "Bg_mid", "LvL_own", "Bgx"}, simple_box)),
         "Bg_", {"Bg_mid", "BG_UP", "bg_low"}, {}, {}, 0},
        {"a skipped collection's prefixed child stands at the top, its actions are skipped with it",
         block("OBJECTS", lvl_collection + simple("Bg_after")), "Bg_", {"Bg_after", "Bg_child"}, {}, {}, 0},
        {"a background collection keeps its children whatever their ids",
         block("OBJECTS", collection_head("Bg_group") + simple("LvL_inner") + marker("Bg_mark") + end()), "Bg_",
         {"Bg_group"}, {}, {"LvL_inner", "Bg_mark"}, 0},
        {"no prefix takes every object", block("OBJECTS", with_ids({"LvL_a", "Bg_b"}, simple_box)), nullptr,
         {"Bg_b", "LvL_a"}, {}, {}, 0},
        {"an unknown keyword makes nothing and reading goes on at the next section",
         block("OBJECTS", "[OBJ_NOTHING]\nId= Bg_none\nValue= 3\n" + simple("Bg_ok")), "Bg_", {"Bg_ok"}, {}, {}, 1},
        {"an unknown keyword without the prefix is passed over quietly",
         block("OBJECTS", "[OBJ_NOTHING]\nId= LvL_none\n" + simple("Bg_ok")), "Bg_", {"Bg_ok"}, {}, {}, 0},
        {"other blocks are passed over",
         block("LEVEL", simple("Bg_hidden")) + block("OBJECTS", simple("Bg_seen")), "Bg_", {"Bg_seen"}, {}, {}, 0},
        {"two object blocks both load", block("OBJECTS", simple("Bg_1")) + block("objects", simple("Bg_2")), "Bg_",
         {"Bg_2", "Bg_1"}, {}, {}, 0},
        {"the loop actions load after other sections, in reverse order",
         block("ACTIONS", "[NOTES]\nWhatever= 1\n" + loop_actions({"first", "second"})), "Bg_", {},
         {"second", "first"}, {}, 0},
        {"an actions block without LOOP_ACTIONS loads no action",
         block("ACTIONS", "[OTHER]\n" + actions({"stray"}).substr(10)), "Bg_", {}, {}, {}, 0},
        {"the actions take no notice of the prefix", block("ACTIONS", loop_actions({"LvL_sound"})), "Bg_", {},
         {"LvL_sound"}, {}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing over all cases, so each case compares only the lines it added.
        const int log_before = folder.log_lines();
        load_level(c.text, c.prefix);
        EXPECT_EQ(top_ids(), c.top);
        EXPECT_EQ(background_action_ids(), c.actions);
        for (const std::string& id : c.inside) {
            // These ids are missing from the top list, so finding them shows that find_obj goes
            // down into collections.
            OBJ3D_BASE* found = bg.find_obj(id.c_str());
            ASSERT_NE(found, nullptr) << id;
            EXPECT_STREQ(found->get_id()->c_str(), id.c_str());
        }
        for (const std::string& id : c.top) EXPECT_NE(bg.find_obj(id.c_str()), nullptr) << id;
        EXPECT_EQ(folder.log_lines() - log_before, c.log_lines);
        // Needed before the next case, because a load adds to what is already there.
        bg.clear();
        EXPECT_TRUE(top_ids().empty());
        EXPECT_TRUE(background_action_ids().empty());
    }
}

TEST_F(BACKGROUND_TEST, AFileThatDoesNotOpenLeavesTheBackgroundEmptyWithOneLogLine)
{
    // An object from an earlier load shows that a failed load leaves the lists as they were: it
    // adds nothing and removes nothing.
    load_level(block("OBJECTS", simple("Bg_kept")));
    const int before = folder.log_lines();
    bg.load("NoSuchLevel.DSC", &folder.paths, "Bg_");
    EXPECT_EQ(top_ids(), std::vector<std::string>({"Bg_kept"}));
    EXPECT_EQ(folder.log_lines(), before + 1) << folder.log_text();
    EXPECT_NE(folder.log_text().find("NoSuchLevel.DSC"), std::string::npos);
    // A null name is handled like a file that does not open: one more log line and no change.
    bg.load(nullptr, &folder.paths, "Bg_");
    EXPECT_EQ(folder.log_lines(), before + 2);
}

TEST_F(BACKGROUND_TEST, ASecondLoadWithoutClearAddsToTheLists)
{
    load_level(block("OBJECTS", simple("Bg_a")) + block("ACTIONS", loop_actions({"one"})));
    load_level(block("OBJECTS", simple("Bg_b")) + block("ACTIONS", loop_actions({"two"})), "Bg_", "Other.DSC");
    // Nothing is replaced; the entries of the second load stand ahead of those of the first, for
    // objects and actions alike.
    EXPECT_EQ(top_ids(), std::vector<std::string>({"Bg_b", "Bg_a"}));
    EXPECT_EQ(background_action_ids(), std::vector<std::string>({"two", "one"}));
}

TEST_F(BACKGROUND_TEST, BackgroundActionsSeeTheWorldAtRestAndFollowTheLevel)
{
    // The creator has to be in place before the load, because the load is what makes the actions.
    WATCHED_ACTION_CREATER watched;
    ACTION::set_creater(&watched);
    load_level(block("OBJECTS", collection_head("Bg_group") + actions({"inner"}) + end()) +
               block("ACTIONS", loop_actions({"ambient"})));
    COUNT_ACTION* ambient = background_action(0);
    ASSERT_NE(ambient, nullptr);
    // A background action belongs to no object, so it gets the manager's own frame, which stands
    // still: identity matrix and zero velocity, compared with a tolerance of 0.
    ASSERT_EQ(ambient->get_frame(), bg.get_action_frame());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(matrix_near(*ambient->get_frame()->world, identity, 0));
    EXPECT_TRUE(vec3_near(*ambient->get_frame()->velocity, D3DXVECTOR3(0, 0, 0), 0));
    auto* group = static_cast<OBJ_COLLECTION*>(bg.find_obj("Bg_group"));
    ASSERT_NE(group, nullptr);
    // This one belongs to the collection and is not in the manager's action list, so it tests the
    // path through the objects.
    auto* inner = static_cast<COUNT_ACTION*>(group->get_actions()->get_first());

    // Reset starts the actions once; after that each level_frame updates them once, giving one
    // start and two updates.
    bg.reset();
    level_frame();
    level_frame();
    EXPECT_EQ(ambient->starts, 1);
    EXPECT_EQ(ambient->updates, 2);
    EXPECT_EQ(inner->starts, 1) << "objects are reset, and their actions start";
    EXPECT_EQ(inner->updates, 2);

    bg.clear();
    // Both action pointers are dead after the clear, so the result is read from the static list.
    EXPECT_EQ(WATCHED_ACTION::ends(), (std::vector<std::string>{"inner stopped 1", "ambient stopped 1"}))
        << "objects stop, then actions, and all are deleted";
    EXPECT_TRUE(top_ids().empty());
    EXPECT_TRUE(background_action_ids().empty());
}

// ---------------------------------------------------------------------------
TEST_F(BACKGROUND_TEST, ResetTakesTheTopLevelCollectionTheSkyBoxIdNamesOutOfTheObjects)
{
    struct CASE {
        const char* what;
        std::string objects;
        std::string globals;
        const char* sky;  // the attached collection's id, null for none
    };
    const std::string box = simple("Bg_box");
    // A sky box is attached only if the id names a collection in the manager's top-level list,
    // compared without regard to case. Where nothing qualifies, the object list must stay
    // complete.
    const CASE cases[] = {
        {"a top-level collection, named in another case", sky_collection("Bg_Sky") + box, sky("bg_sky"), "Bg_Sky"},
        {"a STENCIL_SHADOW section before the SKYBOX is passed over", sky_collection("Bg_sky") + box,
         "[STENCIL_SHADOW]\nShadowsOn= Yes\nColour= 0 0 0 128\n" + sky("Bg_sky"), "Bg_sky"},
        {"an id naming a simple object", sky_collection("Bg_sky") + box, sky("Bg_box"), nullptr},
        {"an id naming nothing", sky_collection("Bg_sky") + box, sky("Bg_nowhere"), nullptr},
        {"an id naming a collection inside another",
         collection_head("Bg_outer") + sky_collection("Bg_inner") + end() + box, sky("Bg_inner"), nullptr},
        {"no SKYBOX section", sky_collection("Bg_sky") + box, "", nullptr},
        {"a collection the prefix leaves out", sky_collection("LvL_sky") + box, sky("LvL_sky"), nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a manager of its own: the sky-box id survives clear, so a shared one
        // would carry the id of an earlier case into the one without a SKYBOX section.
        BGOBJ_MANAGER manager;
        write_file(folder.dir + "/Level.DSC", block("OBJECTS", c.objects) + block("GLOBALS", c.globals));
        manager.load("Level.DSC", &folder.paths, "Bg_");
        const int objects_before = manager.get_objects()->get_count();
        manager.reset();
        OBJ_COLLECTION* attached = manager.get_skybox()->get_collection();
        // Cleared after the reset, so the two counts below belong to this one render call.
        renderer.graphics.clear_calls();
        manager.render();
        const size_t clears = renderer.graphics.count_of(platform::FAKE_OP::CLEAR);
        const size_t scenes = renderer.graphics.count_of(platform::FAKE_OP::BEGIN_SCENE);
        if (!c.sky) {
            EXPECT_EQ(attached, nullptr);
            EXPECT_EQ(manager.get_objects()->get_count(), objects_before);
            EXPECT_EQ(clears + scenes, 0u) << "no sky pass at all";
            continue;
        }
        ASSERT_NE(attached, nullptr);
        EXPECT_STREQ(attached->get_id()->c_str(), c.sky);
        // Attaching moves the collection: it leaves the object list and from then on is reached
        // only through the sky box.
        EXPECT_EQ(ids_of(manager.get_objects()), std::vector<std::string>({"Bg_box"}));
        EXPECT_EQ(manager.find_obj(c.sky), nullptr);
        EXPECT_EQ(manager.find_obj("Bg_sky_cube"), nullptr) << "the sky box is not searched";
        // The sky pass is a scene of its own with its own clear, counted here without any main
        // pass.
        EXPECT_EQ(clears, 1u);
        EXPECT_EQ(scenes, 1u);
        // The id still names Bg_sky, but the object list no longer holds it. Finding nothing must
        // not detach the box that is already there.
        manager.reset();
        EXPECT_EQ(manager.get_skybox()->get_collection(), attached) << "a second reset keeps it";
        manager.clear();
        EXPECT_EQ(manager.get_skybox()->get_collection(), nullptr);
    }
}

TEST_F(BACKGROUND_TEST, ASkyBoxFoundWhileOneIsAttachedReplacesAndDeletesTheOldOne)
{
    TRACKED_COLLECTION_CREATER tracked;
    OBJ3D_BASE::set_creater(&tracked);
    // The counter is static, so it is set back here to count this test's collections only.
    TRACKED_COLLECTION::gone() = 0;
    const std::string level = block("OBJECTS", sky_collection("Bg_sky")) + block("GLOBALS", sky("Bg_sky"));
    load_level(level);
    bg.reset();
    OBJ_COLLECTION* first = bg.get_skybox()->get_collection();
    ASSERT_NE(first, nullptr);

    // The new Bg_sky goes into the object list while the old one is still attached; only the reset
    // swaps them. Both exist at once for that time, so their addresses must differ.
    load_level(level);  // a second load without clear
    bg.reset();
    OBJ_COLLECTION* second = bg.get_skybox()->get_collection();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(TRACKED_COLLECTION::gone(), 1) << "the old sky box is deleted";
    EXPECT_TRUE(top_ids().empty());

    bg.clear();
    EXPECT_EQ(TRACKED_COLLECTION::gone(), 2);
    {
        // Loads the file still on disk and leaves the scope without a clear, so the destructor
        // alone has to free the sky box.
        BGOBJ_MANAGER left_at_exit;
        left_at_exit.load("Level.DSC", &folder.paths, "Bg_");
        left_at_exit.reset();
    }
    EXPECT_EQ(TRACKED_COLLECTION::gone(), 3) << "a manager going with its sky box attached deletes it";
}

TEST_F(BACKGROUND_TEST, TheSkyBoxIdOutlivesClearUntilTheNextLoadNamesAnother)
{
    // This file names a sky box but holds no objects. The next one holds the collection but no
    // GLOBALS block, so the reset can find it only by the id kept through clear.
    load_level(block("GLOBALS", sky("Bg_sky")));
    bg.clear();
    load_level(block("OBJECTS", sky_collection("Bg_sky")));
    bg.reset();
    ASSERT_NE(bg.get_skybox()->get_collection(), nullptr);
    bg.clear();
    load_level(block("OBJECTS", sky_collection("Bg_sky") + sky_collection("Bg_other")) +
               block("GLOBALS", sky("Bg_other")));
    bg.reset();
    ASSERT_NE(bg.get_skybox()->get_collection(), nullptr);
    EXPECT_STREQ(bg.get_skybox()->get_collection()->get_id()->c_str(), "Bg_other");
}

TEST_F(BACKGROUND_TEST, TheSkyBoxFollowsTheCameraPositionButNotItsRotation)
{
    // The sky collection turned 30 degrees about y, away from the origin.
    const std::string turned_sky = "[OBJ_COLLECTION]\nId= Bg_sky\nMatrix= 0.8660254 0 -0.5 0\nMatrix= 0 1 0 0\n"
                                   "Matrix= 0.5 0 0.8660254 0\nMatrix= 5 5 5 1\nInterpolator= NO_IP\n" +
                                   simple_with("Bg_sky_cube", "Sky.MSH", "5 6 Yes No No No") + end();
    const std::string text = block("OBJECTS", turned_sky) + block("GLOBALS", sky("Bg_sky"));
    load_level(text);
    bg.reset();
    OBJ_COLLECTION* sky_box = bg.get_skybox()->get_collection();
    ASSERT_NE(sky_box, nullptr);
    // Copied by value, because the render below writes to the matrix the pointer leads to.
    const D3DXMATRIX start = *sky_box->get_local_matrix();

    D3DXMATRIX placed;
    // The camera is turned as well as moved, so a sky box that took over the whole camera matrix
    // would fail the row checks.
    D3DXMatrixRotationYawPitchRoll(&placed, 1.2f, 0.4f, 0.1f);
    placed._41 = 3, placed._42 = -4, placed._43 = 17;
    camera.set_matrix(&placed);
    bg.render();
    for (const D3DXMATRIX* m : {sky_box->get_local_matrix(), sky_box->get_world_matrix()}) {
        for (int row = 0; row < 3; ++row) {
            EXPECT_TRUE(floats_near(m->m[row], start.m[row], 4, 1e-6f)) << "row " << row << " keeps its rotation";
        }
        // The camera's position replaces the box's own offset of 5, 5, 5 and is not added to it: x
        // must be 3, not 8.
        EXPECT_TRUE(vec3_near(D3DXVECTOR3(m->_41, m->_42, m->_43), D3DXVECTOR3(3, -4, 17)));
    }
}

// ---------------------------------------------------------------------------
TEST_F(BACKGROUND_TEST, AFrameDrawsTheSkyPassWithoutFogBeforeTheMainPassAndItsParticlesLast)
{
    MESH_BUILDER dome;
    dome.add_grid(50, 50, 4, 4);  // 32 triangles: told apart from the boxes' 12
    write_mesh("Dome.MSH", "sky.bmp", dome);
    MESH_DATA_FOLDER::write_texture("smoke.tga", 0x80FFFFFF);
    load_level(block("OBJECTS", collection_head("Bg_sky") + simple_with("Bg_dome", "Dome.MSH", "5 6 Yes No No No") +
                                    end() + simple("Bg_box", "Box.MSH", 0, 0, 0) +
                                    simple("Bg_glass", "Glass.MSH", 0, 0, 5)) +
               block("GLOBALS", sky("Bg_sky")));
    // A plume beyond the glass box: only its layer puts it after the glass.
    PS2::PEMITTER_CONE_LOOP plume;
    plume.init_default("smoke.tga", FALSE, &folder.paths);
    plume.get_desc()->set_lifetime(100);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 0, 15);
    plume.set_rate(10);
    auto emit = [&] {
        plume.set_matrix(&at);
        plume.emit_burst();
    };
    bg.reset();
    // Fog is switched on beforehand, so the sky pass has something to switch off and to restore.
    D3D_RENDERER::get_instance()->set_render_state(platform::RS_FOGENABLE, TRUE);
    level_frame(emit);  // the plume's first particles, drawn from the next frame on
    // Only the second frame is compared; the first one is there to give the plume its particles.
    renderer.graphics.clear_calls();
    level_frame();

    // In the main pass the first draw of 12 is the box without blending, the second is the blended
    // glass, and draw 20 is the plume. Sorted by distance alone, the plume at z 15 would come
    // before the glass at z 5.
    const std::vector<std::string> want = {
        "clear 6", "begin", "fog 0", "alpha 0", "draw 32", "alpha 1", "fog 1", "end",  // the sky pass
        "clear 6", "begin", "alpha 0", "draw 12", "alpha 1", "draw 12", "draw 20", "end"};
    EXPECT_EQ(passes(), want);
    DWORD fog = 0;
    D3D_RENDERER::get_instance()->get_render_state(platform::RS_FOGENABLE, &fog);
    EXPECT_EQ(fog, TRUE);
}

TEST_F(BACKGROUND_TEST, ALostDeviceSkipsTheSkyDrawingAndStillEmptiesTheRenderList)
{
    load_level(block("OBJECTS", sky_collection("Bg_sky")) + block("GLOBALS", sky("Bg_sky")));
    bg.reset();
    SKYBOX* sky_box = bg.get_skybox();
    renderer.device()->inject_device_loss(platform::ERR_DEVICELOST);
    renderer.graphics.clear_calls();
    // Called on the sky box itself, so no other part of the manager can account for the empty
    // list.
    sky_box->render();
    EXPECT_EQ(renderer.graphics.count_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE), 0u);
    // A scene that did not begin must not be ended either.
    EXPECT_EQ(renderer.graphics.count_of(platform::FAKE_OP::END_SCENE), 0u);
    // Entries left here would be drawn by the next main pass as if they were part of the level.
    EXPECT_EQ(queued(), 0);
}

// ---------------------------------------------------------------------------
namespace {

// The cell counts along the three axes serve as the mark of which grid is installed: 2 2 2 for the
// loading screen, 4 1 4 for the level, 1 1 1 at start-up.
std::vector<int> grid_counts()
{
    WD3D_GRID<LIGHTS::LIGHT_BASE*>* g = LEVELLIGHTS::get_instance()->get_grid();
    return {g->get_count(0), g->get_count(1), g->get_count(2)};
}

// Asks the device rather than LEVELLIGHTS, so it shows whether a colour was really applied and not
// just stored.
DWORD device_ambient()
{
    DWORD colour = 0;
    D3D_RENDERER::get_instance()->get_render_state(platform::RS_AMBIENT, &colour);
    return colour;
}

// What the loading screen had: a grid of 2 x 2 x 2 cells and a dim ambient colour.
void use_loading_screen_lights()
{
    LEVELLIGHTS* lights = LEVELLIGHTS::get_instance();
    lights->init_grid(10, 10, 10, 2, 2, 2);
    lights->get_ambient()->set(0.2f, 0.2f, 0.2f);
    // Without this the device could still hold another colour, and device_ambient would not show
    // the dim one.
    lights->apply_ambient();
}

}  // namespace

TEST_F(BACKGROUND_TEST, TheLevelsLightGridWaitsAsideUntilResetInstallsIt)
{
    use_loading_screen_lights();
    const DWORD dim = device_ambient();
    load_level(block("GLOBALS", grid(100, 4, 1, 4, 0.5f, 0.25f, 0)));
    const std::vector<int> loading_grid = {2, 2, 2};
    EXPECT_EQ(grid_counts(), loading_grid) << "the load leaves the grid in use alone";
    // Neither a frame nor a clear between load and reset may install the waiting grid or throw it
    // away.
    level_frame();
    bg.clear();  // the loading screen goes before the level starts
    EXPECT_EQ(grid_counts(), loading_grid);
    EXPECT_EQ(device_ambient(), dim);
    EXPECT_TRUE(bg.has_pending_grid());

    bg.reset();
    EXPECT_EQ(grid_counts(), std::vector<int>({4, 1, 4}));
    const float* origin = LEVELLIGHTS::get_instance()->get_grid()->get_origin();
    // The grid is centred on the file's origin of 0 0 0: four cells of 100 reach from -200 to 200,
    // and the single cell in y from -50 to 50.
    EXPECT_TRUE(vec3_near(D3DXVECTOR3(origin[0], origin[1], origin[2]), D3DXVECTOR3(-200, -50, -200)));
    // The parts are cut off, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.25 * 255 = 63.75 gives
    // 3F.
    EXPECT_EQ(device_ambient(), 0xFF7F3F00u);
    EXPECT_FALSE(bg.has_pending_grid());

    bg.clear();
    load_level(block("OBJECTS", simple("Bg_box")));
    bg.reset();
    EXPECT_EQ(grid_counts(), std::vector<int>({4, 1, 4})) << "a level file without a grid keeps the last one";
}

TEST_F(BACKGROUND_TEST, ABrokenGridBlockGivesTheStartUpGridAtResetWithOneLogLine)
{
    use_loading_screen_lights();
    const int before = folder.log_lines();
    load_level(block("GLOBALS", "[LEVELLIGHTS]\nCellSize= 10 10 10\nCellCount= 0 4 4\nOrigin= 0 0 0\nAmbient= 1 0 0\n" +
                                    sky("Bg_sky")));
    EXPECT_EQ(folder.log_lines(), before + 1);
    // The load only logs the bad cell count of 0; the loading screen keeps its own grid until the
    // reset.
    EXPECT_EQ(grid_counts(), std::vector<int>({2, 2, 2}));
    bg.reset();
    EXPECT_EQ(grid_counts(), std::vector<int>({1, 1, 1}));
    // The colour from the same section still counts, so 1 0 0 gives full red although the grid was
    // given up.
    EXPECT_EQ(device_ambient(), 0xFFFF0000u) << "the ambient colour was whole";
}

TEST_F(BACKGROUND_TEST, ALoadOnTheLoadersThreadShowsNothingToTheFramesDrawnMeanwhileUntilItEnds)
{
    // The loading screen's own background, loaded and reset on the main thread.
    load_level(block("OBJECTS", sky_collection("Bg_loading_sky")) + block("GLOBALS", sky("Bg_loading_sky")),
               "Bg_", "LevelLoader.Dsc");
    use_loading_screen_lights();
    bg.reset();
    OBJ_COLLECTION* loading_sky = bg.get_skybox()->get_collection();
    ASSERT_NE(loading_sky, nullptr);

    // The level: nothing in it touches the device, which is the main thread's.
    std::string objects;
    // These 200 collections and the level's sky collection make up the 201 objects counted below.
    for (int i = 0; i < 200; ++i) {
        const std::string id = "Bg_part" + std::to_string(i);
        objects += collection_head(id.c_str(), static_cast<float>(i)) + marker(("Bg_mark" + std::to_string(i)).c_str()) +
                   end();
    }
    write_file(folder.dir + "/Level.DSC",
               block("OBJECTS", objects + collection_head("Bg_level_sky") + end()) +
                   block("ACTIONS", loop_actions({"wind", "birds"})) +
                   block("GLOBALS", grid(100, 4, 1, 4, 0.5f, 0.25f, 0) + sky("Bg_level_sky")));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        bg.load("Level.DSC", &folder.paths, "Bg_");
        // The release store pairs with the acquire load in the loop, so once the main thread sees
        // true it also sees all that the load wrote.
        done.store(true, std::memory_order_release);
    });
    int frames = 0;
    BOOL grid_kept = TRUE;
    // Runs at least three frames, even if the load ends before the first. The checks in this loop
    // should stay EXPECT ones: an ASSERT would return while the thread is still joinable, and its
    // destructor would then end the program.
    while (!done.load(std::memory_order_acquire) || frames < 3) {
        // The loading screen's only object was its sky box, which the reset took out, so the list
        // starts at 0. A count in between would mean that the load puts objects into the live list
        // one at a time.
        const int count = bg.get_objects()->get_count();
        EXPECT_TRUE(count == 0 || count == 201) << "the level's objects come in one piece";
        level_frame();
        // Once false the flag stays false, so a grid that changed for a single frame is still
        // noticed.
        grid_kept = grid_kept && grid_counts() == std::vector<int>({2, 2, 2});
        ++frames;
    }
    loader.join();
    // The last frame of the loop may have started before the load ended; this one is sure to run
    // with the level's objects in the list.
    level_frame();
    EXPECT_EQ(bg.get_objects()->get_count(), 201);
    EXPECT_TRUE(grid_kept) << "the loading screen keeps its grid";
    EXPECT_EQ(bg.get_skybox()->get_collection(), loading_sky);
    EXPECT_EQ(background_action_ids(), std::vector<std::string>({"birds", "wind"}));

    bg.reset();
    EXPECT_EQ(grid_counts(), std::vector<int>({4, 1, 4}));
    ASSERT_NE(bg.get_skybox()->get_collection(), nullptr);
    EXPECT_STREQ(bg.get_skybox()->get_collection()->get_id()->c_str(), "Bg_level_sky");
    // The level's sky collection has left the list for the sky box, so 201 becomes 200.
    EXPECT_EQ(bg.get_objects()->get_count(), 200);
}

TEST_F(BACKGROUND_TEST, AFileCutShortKeepsWhatWasWholeAndSaysWhereItEnded)
{
    struct CASE {
        const char* what;
        std::string text;
        // Counted after the reset, so an attached sky box is no longer included: the file cut in
        // the grid block holds two objects but leaves one.
        int objects;
        int actions;
        bool sky;
        // Tells only whether the log grew, not by how much. A collection without its END and a
        // block header cut in half are passed over without a line.
        bool logged;
    };
    const std::string sky_and_box = sky_collection("Bg_sky") + simple("Bg_box");
    const std::string whole_box = simple("Bg_box");
    // What was read before the cut stays: the box cut before its Shadow= value still counts as an
    // object, and a list that announces five actions keeps the one it really has.
    const CASE cases[] = {
        {"inside an object's head", "[*OBJECTS*]\n" + sky_and_box + "[OBJ_SIMPLE]\nId=", 2, 0, false, true},
        {"inside an object's values", "[*OBJECTS*]\n" + whole_box.substr(0, whole_box.find("Shadow=")), 1, 0, false,
         true},
        {"inside a collection with no END", "[*OBJECTS*]\n" + collection_head("Bg_open") + simple("Bg_in"), 1, 0,
         false, false},
        {"inside a block header", "[*OBJEC", 0, 0, false, false},
        {"inside the SKYBOX section",
         block("OBJECTS", sky_and_box) + "[*GLOBALS*]\n[SKYBOX]\nSkyBoxID=", 2, 0, false, true},
        {"inside the grid block", block("OBJECTS", sky_and_box) + "[*GLOBALS*]\n" + sky("Bg_sky") +
                                      "[LEVELLIGHTS]\nCellSize= 1 2", 1, 0, true, true},
        {"inside an action list", "[*ACTIONS*]\n[LOOP_ACTIONS]\nActionCount= 5\nAction= AC_COUNT\nID= a\nValue= 1\n",
         0, 1, false, true},
        {"before an action list", "[*ACTIONS*]\n[LOOP_ACTIONS]\n", 0, 0, false, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        BGOBJ_MANAGER manager;
        write_file(folder.dir + "/Cut.DSC", c.text);
        const int before = folder.log_lines();
        manager.load("Cut.DSC", &folder.paths, "Bg_");
        // The reset must also cope with half-read content, and it is what attaches the sky box
        // where the id was read whole.
        manager.reset();
        EXPECT_EQ(manager.get_objects()->get_count(), c.objects);
        EXPECT_EQ(manager.get_actions()->get_count(), c.actions);
        EXPECT_EQ(manager.get_skybox()->get_collection() != nullptr, c.sky);
        EXPECT_EQ(folder.log_lines() > before, c.logged) << folder.log_text();
        manager.clear();
    }
}
