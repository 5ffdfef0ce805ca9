// The object factory, its hook and the load callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/marker.h"
#include "graphics/obj3d_base.h"
#include "scene_fixture.h"

using namespace kt_test;

namespace {

// A leaf the game would make: answers a code of its own.
class GAME_LEAF : public MARKER {
public:
    // Differs from the engine's types in these tests, so the result shows who made the object.
    int get_type() override { return 105; }
};

// Answers a GAME_LEAF for the words it knows, null for the rest.
class TEST_CREATER : public OBJ3D_BASE::CREATER_BASE {
public:
    TEST_CREATER(std::vector<std::string> words, BOOL allow) : words_(std::move(words)), allow_(allow) {}
    OBJ3D_BASE* create(const char* keyword, char* id) override
    {
        // Noted before the lookup, so that words it does not know are recorded too.
        asked.emplace_back(keyword);
        for (const std::string& w : words_) {
            // The match ignores case: "enemy" finds "ENEMY". The caller owns the new object.
            if (str_equal(keyword, w.c_str())) return new GAME_LEAF;
        }
        return nullptr;
    }
    // Decides whether the factory may try its own keywords after create() has answered null.
    BOOL allow_default() override { return allow_; }

    std::vector<std::string> asked;

private:
    std::vector<std::string> words_;
    BOOL allow_;
};

class RECORD_LOADS : public OBJ3D_BASE::LOAD_CALLBACK {
public:
    // Copies the text, so the record does not depend on how long the id pointer stays valid.
    void on_load(const char* id) override { ids.emplace_back(id); }
    std::vector<std::string> ids;
};

}  // namespace

TEST(Obj3dFactory, MakesTheEngineKindsByExactKeywordInAnyCase)
{
    struct CASE {
        const char* keyword;
        int type;  // -1: nothing made
    } cases[] = {
        {"OBJ_SIMPLE", OBJ3D_BASE::TYPE_SIMPLE},          {"obj_simple", OBJ3D_BASE::TYPE_SIMPLE},
        {"OBJ_SIMPLE_TWEEN", OBJ3D_BASE::TYPE_SIMPLE_TWEEN}, {"Obj_Simple_Tween", OBJ3D_BASE::TYPE_SIMPLE_TWEEN},
        {"obj_collection", OBJ3D_BASE::TYPE_COLLECTION}, {"MARKER", OBJ3D_BASE::TYPE_MARKER},
        {"OBJ_GROUND", OBJ3D_BASE::TYPE_GROUND},          {"OBJ_SIMPLE_TWEENX", -1},
        {"OBJ_SIMPL", -1},                                {"", -1},
        {"ACTIONS", -1},
    };
    for (const CASE& c : cases) {
        // A writable array, because create() takes the id as a plain char pointer.
        char id[] = "x";
        std::unique_ptr<OBJ3D_BASE> obj(OBJ3D_BASE::create(c.keyword, id));
        if (c.type < 0) {
            EXPECT_EQ(obj, nullptr) << c.keyword;
            continue;
        }
        ASSERT_NE(obj, nullptr) << c.keyword;
        EXPECT_EQ(obj->get_type(), c.type) << c.keyword;
        // Made, not loaded: the automatic id stays.
        EXPECT_TRUE(str_starts_with(obj->get_id()->c_str(), "AutoCreatedID")) << c.keyword;
    }
}

TEST(Obj3dFactory, AsksTheInstalledCreaterFirst)
{
    struct CASE {
        std::vector<std::string> creater_words;
        BOOL allow_default;
        const char* keyword;
        int type;  // -1: nothing made
    } cases[] = {
        {{"OBJ_SIMPLE"}, TRUE, "OBJ_SIMPLE", 105},  // the creater wins over the engine's word
        {{}, TRUE, "MARKER", OBJ3D_BASE::TYPE_MARKER},
        {{}, FALSE, "MARKER", -1},
        {{"ENEMY"}, FALSE, "enemy", 105},
        {{"ENEMY"}, TRUE, "TREE", -1},
    };
    for (const CASE& c : cases) {
        TEST_CREATER creater(c.creater_words, c.allow_default);
        OBJ3D_BASE::set_creater(&creater);
        char id[] = "x";
        std::unique_ptr<OBJ3D_BASE> obj(OBJ3D_BASE::create(c.keyword, id));
        // Taken out before any check: the creater is a local of this loop, and a failing ASSERT
        // would return and leave the factory with a pointer to a dead object.
        OBJ3D_BASE::set_creater(nullptr);
        // Asked exactly once with the keyword as written, even where it declines and the engine's
        // own kind or nothing is the result.
        EXPECT_EQ(creater.asked, std::vector<std::string>{c.keyword});
        if (c.type < 0) {
            EXPECT_EQ(obj, nullptr) << c.keyword;
        } else {
            ASSERT_NE(obj, nullptr) << c.keyword;
            EXPECT_EQ(obj->get_type(), c.type) << c.keyword;
        }
    }
}

TEST(Obj3dFactory, AFreshObjectIsVisibleCollidesCastsShadowAndSortsFirst)
{
    char id[] = "x";
    for (const char* keyword : {"OBJ_SIMPLE", "OBJ_SIMPLE_TWEEN", "OBJ_COLLECTION", "MARKER"}) {
        std::unique_ptr<OBJ3D_BASE> obj(OBJ3D_BASE::create(keyword, id));
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(obj->is_visible() && obj->has_collision() && obj->has_shadow()) << keyword;
        EXPECT_FALSE(obj->get_always_draw()) << keyword;
        EXPECT_EQ(obj->get_render_job()->layer, 0) << keyword;
        EXPECT_EQ(obj->get_render_job()->sub_order, 0) << keyword;
        // The job leads back to its object, so code that holds just the job can reach what it has
        // to draw.
        EXPECT_EQ(static_cast<OBJ3D_BASE::MYRENDERJOB*>(obj->get_render_job())->get_owner(), obj.get()) << keyword;
    }
}

TEST(Obj3dFactory, KeywordTestsIgnoreCaseAndNeedTheWholeWord)
{
    EXPECT_TRUE(OBJ3D_BASE::is_obj_collection("Obj_Collection"));
    EXPECT_TRUE(OBJ3D_BASE::is_obj_simple("obj_simple"));
    // A keyword that merely begins with the right word does not count, otherwise a tweened object
    // would pass for a simple one.
    EXPECT_FALSE(OBJ3D_BASE::is_obj_simple("OBJ_SIMPLE_TWEEN"));
    EXPECT_TRUE(OBJ3D_BASE::is_marker("marker"));
    EXPECT_TRUE(OBJ3D_BASE::is_end("End"));
    EXPECT_TRUE(OBJ3D_BASE::is_actions("actions"));
    // Null is a valid question and matches no keyword.
    EXPECT_FALSE(OBJ3D_BASE::is_end(nullptr));
}

class LOAD_CALLBACK_TEST : public SCENE_TEST {};

TEST_F(LOAD_CALLBACK_TEST, IsToldEveryObjectLoadInFileOrderButTheGrounds)
{
    using namespace scene_text;
    // The nesting is Top { A, ground, T, Inner { M, B }, N }. The ground's block has no closing
    // section of its own.
    const std::string text = collection_head("Top") + simple("A") + "[OBJ_GROUND]\nId= NoSuchGround\n" +
                             leaf("OBJ_SIMPLE_TWEEN", "T", "Flap.TWM") + collection_head("Inner") + marker("M") +
                             simple("B") + end() + marker("N") + end();
    RECORD_LOADS calls;
    OBJ3D_BASE::set_load_callback(&calls);
    std::unique_ptr<OBJ_COLLECTION> top = load(text);
    // The recorder is a local, so it is removed before an ASSERT can leave the test.
    OBJ3D_BASE::set_load_callback(nullptr);
    ASSERT_NE(top, nullptr);
    // A collection is reported before its contents, and N follows once Inner is closed. This is
    // file order, although the child lists themselves are built in reverse.
    EXPECT_EQ(calls.ids, (std::vector<std::string>{"Top", "A", "T", "Inner", "M", "B", "N"}));
    EXPECT_NE(top->find_obj("NoSuchGround"), nullptr) << "the ground is made all the same";
}
