#include "graphics/render_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using JOB = RENDER_LIST::RENDER_JOB;

// A job that writes its name into the frame's log when drawn.
struct STUB_JOB : JOB {
    std::string name;
    std::vector<std::string>* drawn = nullptr;
    STUB_JOB(std::string n, int layer_, BOOL transparent_, float depth_, int sub_order_ = 0) : name(std::move(n))
    {
        layer = layer_;
        transparent = transparent_;
        depth = depth_;
        sub_order = sub_order_;
    }
    void render() override { drawn->push_back(name); }
};

struct RENDER_LIST_ORDER : ::testing::Test {
    RENDER_LIST list;
    std::vector<std::string> drawn;
    std::vector<STUB_JOB> jobs;

    // Queues every job in the order given.
    void queue()
    {
        for (STUB_JOB& j : jobs) {
            j.drawn = &drawn;
            list.add_job(&j);
        }
    }
};

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST_F(RENDER_LIST_ORDER, SortedRunDrawsByLayerThenOpaqueNearToFarThenTransparentFarToNear)
{
    jobs = {
        {"L1 glass far", 1, TRUE, 90},  {"L0 wall mid", 0, FALSE, 40},  {"L2 rock", 2, FALSE, 1},
        {"L0 smoke near", 0, TRUE, 5},  {"L1 tree near", 1, FALSE, 3},  {"L0 wall near", 0, FALSE, 2},
        {"L0 smoke far", 0, TRUE, 70},  {"L1 glass near", 1, TRUE, 8},  {"L0 wall far", 0, FALSE, 80},
        {"L-1 sky", -1, FALSE, 500},    {"L1 tree far", 1, FALSE, 60},  {"L2 spark", 2, TRUE, 100},
    };
    queue();
    list.render_sorted();
    const std::vector<std::string> want = {
        "L-1 sky",      "L0 wall near", "L0 wall mid",   "L0 wall far",  "L0 smoke far", "L0 smoke near",
        "L1 tree near", "L1 tree far",  "L1 glass far",  "L1 glass near", "L2 rock",     "L2 spark",
    };
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(list.get_opaque_count(), 0);
    EXPECT_EQ(list.get_transparent_count(), 0);
}

TEST_F(RENDER_LIST_ORDER, TwoPassesDrawOpaqueByDepthAloneThenTransparentByLayer)
{
    jobs = {
        {"opaque L5 near", 5, FALSE, 1}, {"opaque L0 far", 0, FALSE, 50}, {"opaque L2 mid", 2, FALSE, 10},
        {"glass L1 near", 1, TRUE, 2},   {"glass L0 near", 0, TRUE, 3},   {"glass L1 far", 1, TRUE, 40},
        {"glass L0 far", 0, TRUE, 30},
    };
    queue();
    list.render();
    const std::vector<std::string> want = {
        "opaque L5 near", "opaque L2 mid", "opaque L0 far", "glass L0 far",
        "glass L0 near",  "glass L1 far",  "glass L1 near",
    };
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(list.get_opaque_count() + list.get_transparent_count(), 0);
}

TEST_F(RENDER_LIST_ORDER, TransparentJobsWithinOneSquaredUnitGoBySubOrder)
{
    jobs = {
        {"B far, sub 1", 0, TRUE, 11.0f, 1}, {"A near, sub 0", 0, TRUE, 10.0f, 0},   // 1.0 apart: sub-order
        {"D far, sub 1", 0, TRUE, 31.01f, 1}, {"C near, sub 0", 0, TRUE, 30.0f, 0},  // 1.01 apart: depth
    };
    queue();
    list.render_transparent();
    const std::vector<std::string> want = {"D far, sub 1", "C near, sub 0", "A near, sub 0", "B far, sub 1"};
    EXPECT_EQ(drawn, want);
}

TEST(RenderListCompare, TransparentOrderTable)
{
    struct CASE {
        int layer_a, sub_a;
        float depth_a;
        int layer_b, sub_b;
        float depth_b;
        int want;  // sign: a draws after b when positive
    };
    const CASE cases[] = {
        {1, 0, 1.0f, 0, 0, 100.0f, 1},   // lower layer first, whatever the depth
        {0, 5, 1.0f, 1, 0, 100.0f, -1},
        {0, 2, 5.0f, 0, 1, 6.0f, 1},     // within 1.0: the lower sub-order first
        {0, 1, 6.0f, 0, 2, 5.0f, -1},
        {0, 2, 5.0f, 0, 1, 6.01f, 1},    // beyond 1.0: the farther first
        {0, 1, 5.0f, 0, 2, 6.01f, 1},
        {0, 3, 5.0f, 0, 3, 5.5f, 1},     // same sub-order: by depth
        {0, 3, 5.5f, 0, 3, 5.0f, -1},
        {0, 3, 5.0f, 0, 3, 5.0f, 0},
    };
    for (const CASE& c : cases) {
        STUB_JOB a("a", c.layer_a, TRUE, c.depth_a, c.sub_a), b("b", c.layer_b, TRUE, c.depth_b, c.sub_b);
        JOB* pa = &a;
        JOB* pb = &b;
        EXPECT_EQ(sign(RENDER_LIST::compare_transparent(&pa, &pb)), c.want) << "case " << (&c - cases);
    }
}

TEST(RenderListCompare, SortedAndOpaqueOrdersIgnoreTheSubOrder)
{
    STUB_JOB near_glass("a", 0, TRUE, 5.0f, 9), far_glass("b", 0, TRUE, 5.5f, 0);
    STUB_JOB near_wall("c", 0, FALSE, 5.0f, 9), far_wall("d", 0, FALSE, 5.5f, 0), high_wall("e", 3, FALSE, 0.0f);
    JOB *ng = &near_glass, *fg = &far_glass, *nw = &near_wall, *fw = &far_wall, *hw = &high_wall;
    EXPECT_GT(RENDER_LIST::compare_sorted(&ng, &fg), 0);
    EXPECT_LT(RENDER_LIST::compare_sorted(&nw, &fw), 0);
    EXPECT_LT(RENDER_LIST::compare_sorted(&fw, &ng), 0);  // opaque before transparent in a layer
    EXPECT_GT(RENDER_LIST::compare_sorted(&hw, &fg), 0);
    EXPECT_LT(RENDER_LIST::compare_opaque(&nw, &fw), 0);
    EXPECT_LT(RENDER_LIST::compare_opaque(&hw, &nw), 0);  // the opaque pass looks at depth only
    EXPECT_EQ(RENDER_LIST::compare_opaque(&nw, &nw), 0);
}

TEST_F(RENDER_LIST_ORDER, ManyJobsComeOutInOrder)
{
    // Enough jobs for the sort's merges; distinct depths, so every pair has an
    // order. The layers of a level are a few small numbers; the far-flung ones
    // (and depths below zero, which only an owner sets) take the sort's wide keys.
    struct CASE {
        const char* what;
        std::vector<int> layers;
        float depth_offset;
    } cases[] = {
        {"a level's layers", {0, 1, 2, 3}, 0.0f},
        {"negative layers", {-7, -3, 0, 5}, 0.0f},
        {"the whole int range", {INT_MIN, -1, 0, INT_MAX}, -1000.0f},
    };
    for (const CASE& c : cases) {
        std::mt19937 rng(7);
        std::vector<int> depths(2000);
        for (size_t i = 0; i < depths.size(); ++i) depths[i] = static_cast<int>(i);
        std::shuffle(depths.begin(), depths.end(), rng);
        jobs.clear();
        jobs.reserve(depths.size());
        for (int d : depths) {
            const int layer = c.layers[rng() % c.layers.size()];
            const BOOL transparent = rng() % 3 == 0;
            jobs.emplace_back(std::to_string(jobs.size()), layer, transparent,
                              static_cast<float>(d) * 3.0f + c.depth_offset);
        }
        for (bool sorted_run : {true, false}) {
            drawn.clear();
            queue();
            if (sorted_run) {
                list.render_sorted();
            } else {
                list.render_opaque();
                list.clear();
            }
            std::vector<JOB*> order;
            for (const std::string& name : drawn) order.push_back(&jobs[std::stoul(name)]);
            const size_t want = sorted_run ? jobs.size()
                                           : size_t(std::count_if(jobs.begin(), jobs.end(),
                                                                  [](const STUB_JOB& j) { return !j.transparent; }));
            ASSERT_EQ(order.size(), want) << c.what;
            for (size_t i = 1; i < order.size(); ++i) {
                const int k = sorted_run ? RENDER_LIST::compare_sorted(&order[i - 1], &order[i])
                                         : RENDER_LIST::compare_opaque(&order[i - 1], &order[i]);
                ASSERT_LT(k, 0) << c.what << (sorted_run ? " sorted" : " opaque") << ", places " << i - 1
                                << " and " << i;
            }
        }
    }
}

TEST_F(RENDER_LIST_ORDER, AChainOfNearDepthsStaysInsideTheTable)
{
    // Each neighbour is within 1.0 of the next, so the transparent order has no
    // consistent answer; the sort must still draw every job exactly once.
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        jobs.emplace_back(std::to_string(i), 0, TRUE, static_cast<float>(i) * 0.6f, static_cast<int>(rng() % 5));
    }
    std::shuffle(jobs.begin(), jobs.end(), rng);
    queue();
    list.render_transparent();
    std::vector<std::string> names;
    for (const STUB_JOB& j : jobs) names.push_back(j.name);
    std::sort(names.begin(), names.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, names);
}

TEST_F(RENDER_LIST_ORDER, ClearForgetsTheQueueAndCollectGivesTheNewestFirst)
{
    jobs = {{"first", 0, FALSE, 1}, {"second", 0, TRUE, 2}, {"third", 0, FALSE, 3}};
    queue();
    EXPECT_EQ(list.get_opaque_count(), 2);
    EXPECT_EQ(list.get_transparent_count(), 1);
    list.collect(list.get_opaque_list(), TRUE);
    list.collect(list.get_transparent_list(), FALSE);
    CONTAINER_BASE<JOB*>* table = list.get_table();
    ASSERT_EQ(table->get_count(), 3);
    EXPECT_EQ(table->get(0), &jobs[2]);
    EXPECT_EQ(table->get(1), &jobs[0]);
    EXPECT_EQ(table->get(2), &jobs[1]);
    list.clear();
    list.render_sorted();
    EXPECT_TRUE(drawn.empty());
    // A job may be queued again once the list is empty.
    list.add_job(&jobs[0]);
    list.render();
    EXPECT_EQ(drawn, std::vector<std::string>{"first"});
}

// Objects may be updated twice before a pass (the menus over a paused game):
// the job stays where its first queuing put it, and the next pass takes it anew.
TEST_F(RENDER_LIST_ORDER, AJobQueuedAgainBeforeItsPassStaysWhereItIsAndIsDrawnOnce)
{
    jobs = {{"wall far", 0, FALSE, 50}, {"glass", 0, TRUE, 10}, {"wall near", 0, FALSE, 5}};
    queue();
    STUB_JOB& far_wall = jobs[0];
    STUB_JOB& glass = jobs[1];
    STUB_JOB& near_wall = jobs[2];
    list.add_job(&near_wall);  // the head of its list
    list.add_job(&glass);      // alone in its list
    far_wall.transparent = TRUE;
    list.add_job(&far_wall);  // deep in the opaque list, now asking for the other one
    ASSERT_NE(near_wall.next, &near_wall);
    ASSERT_EQ(list.get_opaque_count(), 2);
    ASSERT_EQ(list.get_transparent_count(), 1);
    list.render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"wall near", "wall far", "glass"})) << "in the opaque pass";

    // The next pass: queued again, each once more; a clear forgets them too.
    drawn.clear();
    far_wall.transparent = FALSE;
    queue();
    list.clear();
    queue();
    queue();
    EXPECT_EQ(list.get_opaque_count(), 2);
    EXPECT_EQ(list.get_transparent_count(), 1);
    list.render_sorted();
    EXPECT_EQ(drawn, (std::vector<std::string>{"wall near", "wall far", "glass"}));
}
