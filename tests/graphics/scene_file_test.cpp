// Whole scene files: loaded and saved again and again, the tree and its values
// stay, the child and action lists turn round with every load, and spline
// tables grow by one entry per load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/marker.h"
#include "graphics/obj_ground.h"
#include "graphics/texture.h"
#include "motion/pos_interpolator.h"
#include "motion/spline_ip.h"
#include "scene_fixture.h"

using namespace kt_test;
using namespace kt_test::scene_text;

namespace {

// Values that would round to zero are replaced by 0.0f first, otherwise -0.0002 would print as
// "-0.000" and differ from "0.000" in a text comparison.
std::string num(float v)
{
    char text[32];
    // Within the writers' decimals (four for speeds, six for matrices).
    std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 0.0005f ? 0.0f : v);
    return text;
}

// Goes row by row: entry 6, for example, is m[1][2]. The translation therefore comes as entries 12
// to 14.
std::string matrix_text(const D3DXMATRIX* m)
{
    std::string t;
    for (int i = 0; i < 16; ++i) t += num(m->m[i / 4][i % 4]) + " ";
    return t;
}

// Puts the interpolator's kind number first, then the values of the two kinds that have a branch
// here; another kind yields its number alone. The spline's table count is left out on purpose: it
// grows with every load and would make equal trees compare as different.
std::string posip_text(POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    std::string t = "ip " + std::to_string(ip->get_type());
    if (ip->get_type() == POS_INTERPOLATOR::KIND_ROTATION_IP) {
        const float* s = static_cast<POS_INTERPOLATOR::ROTATION_IP*>(ip)->get_speeds();
        t += " " + num(s[0]) + " " + num(s[1]) + " " + num(s[2]);
    }
    if (ip->get_type() == POS_INTERPOLATOR::KIND_SPLINE_IP) {
        // The cast relies on the kind test just above, as does the one for the rotation speeds.
        POS_INTERPOLATOR::SPLINE_IP* spline = static_cast<POS_INTERPOLATOR::SPLINE_IP*>(ip);
        const SPLINE* path = spline->get_spline();
        t += " nose " + std::to_string(spline->get_nose()) + " type " + std::to_string(path->get_spline_type());
        for (int i = 0; i < path->get_point_count(); ++i) {
            const D3DXVECTOR3& p = path->get_points()[i];
            t += " (" + num(p.x) + " " + num(p.y) + " " + num(p.z) + ")";
        }
        for (int i = 0; i < spline->get_pivots()->get_count(); ++i) {
            const POS_INTERPOLATOR::SPLINE_IP::PIVOT* p = spline->get_pivots()->at(i);
            t += " pivot " + num(p->parameter) + " " + num(p->speed) + " " + std::to_string(p->blend);
        }
    }
    return t;
}

// One line per object and action, children in list order (or reversed), so
// that two trees compare as texts.
void describe(OBJ3D_BASE* obj, bool reversed, int depth, std::string* out)
{
    // Two spaces per level make the nesting part of the text, so a child that moved to another
    // parent shows up as a difference.
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += std::to_string(obj->get_type()) + " " + obj->get_id()->c_str();
    if (D3DXMATRIX* local = obj->get_local_matrix()) line += " | " + matrix_text(local);
    // get_posip gives the address of the interpolator pointer, or null for an object without such
    // a slot. A slot that exists must be filled, as posip_text uses it at once.
    if (obj->get_posip()) line += " | " + posip_text(*obj->get_posip());
    const RENDER_LIST::RENDER_JOB* job = obj->get_render_job();
    if (obj->get_type() == OBJ3D_BASE::TYPE_SIMPLE || obj->get_type() == OBJ3D_BASE::TYPE_SIMPLE_TWEEN) {
        const bool simple = obj->get_type() == OBJ3D_BASE::TYPE_SIMPLE;
        // Just one of the two pointers is set; every choice below tests simple first, so the null
        // one is never followed.
        OBJ_SIMPLE* s = simple ? static_cast<OBJ_SIMPLE*>(obj) : nullptr;
        OBJ_SIMPLE_TWEEN* tw = simple ? nullptr : static_cast<OBJ_SIMPLE_TWEEN*>(obj);
        const RENDERSTATES& st = simple ? s->render_states : tw->render_states;
        TEXTURE* env = simple ? s->get_env_map() : tw->get_env_map();
        line += " | mesh " + std::string(obj->get_mesh() ? obj->get_mesh()->get_name() : "none") + " shadow " +
                std::to_string(simple ? s->get_shadow_mode() : tw->get_shadow_mode()) + " states " +
                std::to_string(st.src_blend) + " " + std::to_string(st.dest_blend) + " " + std::to_string(st.flags) +
                " pri " + std::to_string(job->layer) + " " + std::to_string(job->sub_order) + " env " +
                (env ? env->get_name() : "none");
    }
    *out += line + "\n";
    // The casts and lists below hold for collections alone; leaves end with their one line.
    if (obj->get_type() != OBJ3D_BASE::TYPE_COLLECTION) return;
    OBJ_COLLECTION* c = static_cast<OBJ_COLLECTION*>(obj);
    std::vector<OBJ3D_BASE*> children;
    c->get_children()->for_each([&](OBJ3D_BASE* o) { children.push_back(o); });
    std::vector<std::string> actions;
    c->get_actions()->for_each([&](ACTION::AC_LOOP_BASE* a) {
        // The cast is right only for COUNT_ACTION entries, the kind the fixture's creater makes
        // for the keyword AC_COUNT.
        actions.push_back(std::string(a->get_id()->c_str()) + " " + num(static_cast<COUNT_ACTION*>(a)->value));
    });
    // Children and actions are turned separately, and the flag is passed down the recursion,
    // because a load turns the lists at every level and not just the top one.
    if (reversed) {
        std::reverse(children.begin(), children.end());
        std::reverse(actions.begin(), actions.end());
    }
    for (OBJ3D_BASE* child : children) describe(child, reversed, depth + 1, out);
    for (const std::string& a : actions) *out += std::string(static_cast<size_t>(depth) * 2 + 2, ' ') + "action " + a + "\n";
}

std::string describe(OBJ3D_BASE* obj, bool reversed = false)
{
    std::string text;
    describe(obj, reversed, 0, &text);
    return text;
}

// The table sizes of every spline interpolator of the tree, in visiting order.
std::vector<int> spline_tables(OBJ_COLLECTION* top)
{
    // A visitor that gathers sizes as for_each_obj reaches the objects, nested ones included.
    // Sizes are told apart by position alone, so two results can be compared only between trees
    // with the same list order.
    struct TABLES : OBJ_COLLECTION::FOR_EACH_OBJ_CALLBACK {
        void call(OBJ3D_BASE* o) override
        {
            POS_INTERPOLATOR::POS_IP_BASE** ip = o->get_posip();
            if (ip && (*ip)->get_type() == POS_INTERPOLATOR::KIND_SPLINE_IP) {
                sizes.push_back(static_cast<POS_INTERPOLATOR::SPLINE_IP*>(*ip)->get_spline()->get_table_count());
            }
        }
        std::vector<int> sizes;
    } tables;
    top->for_each_obj(&tables);
    return tables.sizes;
}

// Runs a scene through a chain of loads and saves. loads[0] comes from the given file and loads[i]
// from save number i, so neighbours in the vector are one save and one load apart.
class SCENE_FILE_TEST : public SCENE_TEST {
protected:
    // Loads `file` and saves it as save1, loads that and saves save2, and so on.
    std::vector<std::unique_ptr<OBJ_COLLECTION>> load_and_save(const std::string& file, int times)
    {
        std::vector<std::unique_ptr<OBJ_COLLECTION>> loads;
        std::string from = file;
        for (int i = 1; i <= times; ++i) {
            FILE_DESC f;
            // The bare name finds the same file that saved wrote under its bare name in the data
            // folder.
            EXPECT_TRUE(f.open_read(from.c_str())) << from;
            char keyword[FILE_DESC::NAME_LENGTH];
            EXPECT_TRUE(f.read_section(keyword));
            OBJ3D_BASE* obj = OBJ_COLLECTION::load_object(&f, keyword, &folder.paths);
            EXPECT_TRUE(obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION);
            // EXPECT does not stop the function, so the loop ends here before the cast. The caller
            // notices the short vector by its size.
            if (!obj || obj->get_type() != OBJ3D_BASE::TYPE_COLLECTION) return loads;
            // The vector owns the tree from here on; obj stays valid for the save below.
            loads.emplace_back(static_cast<OBJ_COLLECTION*>(obj));
            from = "save" + std::to_string(i) + ".DSC";
            // The returned text is not needed, only the file, which the next round loads.
            saved(obj, from.c_str());
        }
        return loads;
    }
    // Loads of the first save and the later ones keep the tree and values;
    // each load turns every list round; every spline table grows by one.
    void expect_stable(const std::string& file)
    {
        std::vector<std::unique_ptr<OBJ_COLLECTION>> loads = load_and_save(file, 4);
        // Must stop the test when a load failed, since the entries 0 to 3 are used below.
        ASSERT_EQ(loads.size(), 4u);
        // loads[1] is what the first save reads back as, loads[3] the third save.
        const std::string first = describe(loads[1].get());
        // Guards against a comparison of empty or poor texts: the scene has to contain a spline
        // interpolator with pivots, a mesh line and an interpolator of kind 2. " nose" is printed
        // for splines alone.
        for (const char* part : {"| ip 1 nose", "pivot", "mesh ", "| ip 2"}) {
            EXPECT_NE(first.find(part), std::string::npos) << part << " in\n" << first;
        }
        EXPECT_EQ(describe(loads[3].get()), first);
        // If loads[0] lists a b c, then loads[1] lists c b a, loads[2] a b c and loads[3] c b a.
        // Even entries therefore match the odd ones only when described in reverse.
        EXPECT_EQ(describe(loads[2].get(), true), first) << "the second save: every list reversed";
        EXPECT_EQ(describe(loads[0].get(), true), first);
        // Without this, a scene whose lists have one entry at most would pass the reversed
        // comparisons trivially.
        EXPECT_NE(describe(loads[2].get()), first) << "the scene has lists of more than one entry";
        // These two trees have the same list order, so index i means the same spline in both. Two
        // loads lie between them: a table of n entries in loads[1] has n + 2 in loads[3].
        const std::vector<int> t1 = spline_tables(loads[1].get()), t3 = spline_tables(loads[3].get());
        ASSERT_FALSE(t1.empty());
        ASSERT_EQ(t1.size(), t3.size());
        for (size_t i = 0; i < t1.size(); ++i) EXPECT_EQ(t3[i], t1[i] + 2) << "spline " << i;
    }
};

}  // namespace

TEST_F(SCENE_FILE_TEST, AHandWrittenSceneKeepsItsTreeThroughThreeSaves)
{
    // Has to exist before the scene is loaded, as the glass names it as its environment map.
    MESH_DATA_FOLDER::write_texture("chrome.bmp", 0xFF808080);
    // CPCount and PivotCount must agree with the data that follows: two Pivot lines, and 18
    // numbers for six control points of three coordinates.
    const std::string spline =
        "SPLINE_IP\nNose= Yes\nPivotCount= 2\n"
        "Pivot= 1 0 0 0 1 0 0 0 1 0 5 Sin\nPivot= 0 0 -1 0 1 0 1 0 0 1.5 8 CosSin\n"
        "Type= 1\nCPCount= 6\nControlpoints= 0 0 0 5 0 10 10 1 20 0 2 30 5 3 40 10 3 50\nPreCalcDistances= 12\n";
    // Blend factors 2 and 4, with Z test and blending on, Z write and lighting off, so that values
    // other than the defaults pass through the saves.
    std::string glass = leaf("OBJ_SIMPLE", "Glass", "Glass.MSH", 1, 2, 3, "NO_IP", "2 4 Yes No Yes No");
    // The count is the length of the searched text. If leaf wrote that text differently, find
    // would return npos and replace would throw.
    glass.replace(glass.find("RenderPri= 0 0"), 14, "RenderPri= 3 1");
    glass.replace(glass.find("EnvMap= NoEnvMap"), 16, "EnvMap= chrome.bmp");
    // World gets five children (Spin, Wing, Glass, Path and the ground) and three actions. Each
    // collection_head needs its own end(), the last one closing World. Path holds an empty
    // collection and an empty action block, so lists without entries go through the saves too.
    const std::string text =
        collection_head("World") + collection_head("Spin", -4, 1, 0, "ROTATION_IP\nRotVelocitysXYZ= 0 90 0") +
        simple("Red", "Box.MSH", 2, 0, 0) + marker("Spot", 0, 0, 2) + actions({"s1", "s2"}) + end() +
        leaf("OBJ_SIMPLE_TWEEN", "Wing", "Flap.TWM", 4, 1, 0, "ROTATION_IP\nRotVelocitysXYZ= 10 0 0") + glass +
        collection_head("Path", 0, 0, 0, spline.c_str()) + simple("Rider") + collection_head("Empty") + end() +
        actions({}) + end() + "[OBJ_GROUND]\nId= NoGroundFile\n" + actions({"a", "b", "c"}) + end();
    write_file(folder.dir + "/Hand.DSC", text);
    expect_stable("Hand.DSC");
}

TEST_F(SCENE_FILE_TEST, TheToolsSceneKeepsItsTreeThroughThreeSaves)
{
    ASSERT_TRUE(write_tool_scene(folder.dir));
    expect_stable("Scene.DSC");
    // A fresh single load, because later loads change the list order. Scene.DSC is still as the
    // tool wrote it, the saves having gone to other names.
    std::vector<std::unique_ptr<OBJ_COLLECTION>> loads = load_and_save("Scene.DSC", 1);
    ASSERT_EQ(loads.size(), 1u);
    OBJ_COLLECTION* scene = loads[0].get();
    // What the tool's table promises, in file order.
    EXPECT_EQ(child_ids(scene), (std::vector<std::string>{"Scene.GRD", "Glass", "Crate", "Glider", "Flapper", "Spinner"}));
    ASSERT_NE(scene->find_marker("Spot"), nullptr);
    // _43 is the z translation of the local matrix, so this is the place relative to the marker's
    // parent and not in the world.
    EXPECT_FLOAT_EQ(scene->find_marker("Spot")->get_local_matrix()->_43, 2.0f);
    OBJ3D_BASE* ground = scene->find_obj("Scene.GRD");
    ASSERT_TRUE(ground && ground->get_type() == OBJ3D_BASE::TYPE_GROUND);
    EXPECT_EQ(static_cast<OBJ_GROUND*>(ground)->get_blocks_across(), 2);
    EXPECT_EQ(scene->find_simple("Glass")->get_render_job()->layer, 2);
    EXPECT_TRUE(scene->find_simple("Glass")->get_render_job()->transparent);
    // get_posip returns a pointer to the interpolator pointer, hence the two dereferences.
    EXPECT_EQ((*scene->find_collection("Spinner")->get_posip())->get_type(), POS_INTERPOLATOR::KIND_ROTATION_IP);
    EXPECT_EQ((*scene->find_collection("Glider")->get_posip())->get_type(), POS_INTERPOLATOR::KIND_SPLINE_IP);
    // Covers all five loads of the tool's scene, expect_stable's four included: none may have
    // written to the log.
    EXPECT_EQ(folder.log_lines(), 0) << folder.log_text();
}
