// The level light grid: which lights an object gets in which cell, the limit of
// eight, priorities, range tests, broken grid blocks and the renewal after a
// device reset, against the recording fake device.
#include "effects/level_lights.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/renderer_fixture.h"
#include "support/test_support.h"

using LIGHTS::LIGHT_BASE;

namespace {

// The grid is the single shared instance, so what one test leaves in its cells and its active list
// would reach the next; SetUp and TearDown renew both. The ambient colour is not touched here.
class LEVEL_LIGHTS_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = kt_test::make_temp_folder("level_lights");
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
        // Cells of 100 in a block of 4 by 1 by 4, centred on the origin: x and z run from -200 to
        // 200, y from -50 to 50. Most positions below are chosen against these bounds.
        grid->init_grid(100, 100, 100, 4, 1, 4);
        grid->next_frame();
    }
    // Runs before the fixture's members are destroyed, so the grid's active list is emptied while
    // lights_ still owns the lights.
    void TearDown() override { grid->disable_lights(); }

    // A point light at p with priority, inserted into this frame's grid.
    LIGHTS::POINT* add_light(float x, float y, float z, int priority = 0, float range = 1000.0f)
    {
        // Each light is allocated on its own because the grid refers to it by address; growing the
        // vector then moves only the owning pointers.
        lights_.push_back(std::make_unique<LIGHTS::POINT>());
        LIGHTS::POINT* light = lights_.back().get();
        const D3DXVECTOR3 p(x, y, z);
        light->set_position(&p, TRUE);
        light->set_range(range, TRUE);
        light->set_priority(priority);
        // The position is passed apart from the light's own, which lets a later test insert a
        // light at another place without moving it.
        grid->insert_light(light, &p);
        return light;
    }
    // The priorities of the lights that are on, as the device sees them.
    std::set<int> lit() const
    {
        std::set<int> on;
        for (const auto& l : lights_) {
            // Slots emptied by a test that destroys a light are passed over. The result is a set,
            // so lights of equal priority would merge into one; tests that tell lights apart give
            // each its own priority.
            if (l && renderer.light_on(l->get_index())) on.insert(l->get_priority());
        }
        return on;
    }
    std::string log() { return kt_test::read_file(dir_ + "/log.txt"); }
    BOOL load(const std::string& text)
    {
        path_ = dir_ + "\\Level.DSC";  // a game path: the file is dir_/Level.DSC
        kt_test::write_file(dir_ + "/Level.DSC", text);
        FILE_DESC f;
        // A failed open is recorded but does not stop the helper, so the load below still runs.
        EXPECT_TRUE(f.open_read(path_.c_str()));
        return grid->load(&f, path_.c_str());
    }

    // Declared first, so it is built before the lights and destroyed after them.
    kt_test::FAKE_RENDERER renderer;
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    std::vector<std::unique_ptr<LIGHTS::POINT>> lights_;
    std::string dir_;
    std::string path_;
};

}  // namespace

// The origin is minus half the extent: 4 * 100 / 2 = 200 along x and z, 1 * 100 / 2 = 50 along y.
// The light at x 10 then falls into cell (10 + 200) / 100 = 2, and likewise along z.
TEST_F(LEVEL_LIGHTS_TEST, GridIsCentredAndALightGoesIntoTheCellOfItsPosition)
{
    const float* origin = grid->get_grid()->get_origin();
    EXPECT_FLOAT_EQ(origin[0], -200.0f);
    EXPECT_FLOAT_EQ(origin[1], -50.0f);
    EXPECT_FLOAT_EQ(origin[2], -200.0f);
    LIGHT_BASE* light = add_light(10, 0, 10);
    WD3D_QUADER<LIGHT_BASE*>* cell = grid->get_grid()->get_cell(2, 0, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->first, light);
}

// Along each axis the search covers the two cells that meet at the boundary nearest to the object.
// For x 10 that is the boundary at 0, so cells 1 and 2; for x 60 it is the one at 100, so cells 2
// and 3. At x -160 the nearest boundary is the outer edge, and only cell 0 is left.
TEST_F(LEVEL_LIGHTS_TEST, AnObjectGetsTheLightsOfTheCellsAroundIt)
{
    // Cells are 100 wide from -200: x cells 0..3 span -200..200.
    add_light(-150, 0, 10, 1);  // cell x 0: two cells from the object
    add_light(-50, 0, 10, 2);   // cell x 1
    add_light(50, 0, 10, 3);    // cell x 2
    add_light(150, 0, 10, 4);   // cell x 3: two cells away
    add_light(50, 0, 150, 5);   // cell z 3: two cells away
    add_light(500, 0, 10, 6);   // outside the grid: never found
    const struct {
        D3DXVECTOR3 at;
        std::set<int> expected;
    } cases[] = {
        {D3DXVECTOR3(10, 0, 10), {2, 3}},
        {D3DXVECTOR3(-160, 0, 10), {1}},         // nearest boundary is the grid's edge
        {D3DXVECTOR3(60, 0, 60), {3, 4, 5}},     // boundary x 3 and z 3: cells 2..3
        {D3DXVECTOR3(1e6f, 0, 10), {}},          // outside: nothing
    };
    // Nothing is switched off between the cases, so each selection also has to put out the lights
    // of the one before: 2 and 3 must be dark again when only 1 is expected.
    for (const auto& c : cases) {
        grid->select_lights(&c.at);
        EXPECT_EQ(lit(), c.expected) << c.at.x << " " << c.at.z;
    }
    grid->disable_lights();
    EXPECT_EQ(lit(), std::set<int>{});
    EXPECT_EQ(grid->get_active()->get_count(), 0);
}

TEST_F(LEVEL_LIGHTS_TEST, AtMostEightLightsTheHighestPrioritiesFirst)
{
    for (int p = 0; p < 12; ++p) add_light(10, 0, 10, p);
    const D3DXVECTOR3 at(10, 0, 10);
    grid->select_lights(&at);
    EXPECT_EQ(lit(), (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    // The active list holds all twelve lights found; the limit of eight applies to what is
    // switched on.
    EXPECT_EQ(grid->get_active()->get_count(), 12);
}

TEST_F(LEVEL_LIGHTS_TEST, AfterNextFrameNoLightIsFoundUntilInsertedAgain)
{
    LIGHT_BASE* light = add_light(10, 0, 10, 1);
    const D3DXVECTOR3 at(10, 0, 10);
    grid->next_frame();
    grid->select_lights(&at);
    EXPECT_EQ(lit(), std::set<int>{});
    grid->insert_light(light, light->get_position());
    grid->select_lights(&at);
    EXPECT_EQ(lit(), std::set<int>{1});
}

// By the second insertion a is no longer the head: the chain runs 2, 1. Linking a in front once
// more would give 1, 2, 1 and a walk without end.
TEST_F(LEVEL_LIGHTS_TEST, ALightInsertedTwiceInOneFrameIsFoundOnce)
{
    LIGHT_BASE* a = add_light(10, 0, 10, 1);
    add_light(10, 0, 10, 2);
    grid->insert_light(a, a->get_position());  // would make a loop of the chain
    const D3DXVECTOR3 at(10, 0, 10);
    grid->select_lights(&at);
    EXPECT_EQ(grid->get_active()->get_count(), 2);
    EXPECT_EQ(lit(), (std::set<int>{1, 2}));
}

TEST_F(LEVEL_LIGHTS_TEST, ALightDestroyedInAnyOrderLeavesNothingOfItInTheGrid)
{
    // Three lights in one cell (the chain runs 3, 2, 1); one of them is
    // destroyed at some point of the frame, as an enemy killed during the update
    // deletes the light of its action. The others are found as before.
    const D3DXVECTOR3 at(10, 0, 10);
    const D3DXVECTOR3 elsewhere(-150, 0, -150);
    // Lights are added in the order 1, 2, 3, so priority p sits at index p - 1. The slot stays in
    // place, empty, so the other indices hold.
    auto destroy = [&](int priority) { lights_[priority - 1].reset(); };
    auto insert_again = [&](int priority) {
        if (lights_[priority - 1]) grid->insert_light(lights_[priority - 1].get(), &at);
    };
    const struct {
        const char* what;
        std::function<void()> steps;
        std::set<int> found;
    } cases[] = {
        {"the head of the chain", [&] { destroy(3); }, {1, 2}},
        {"the middle of the chain", [&] { destroy(2); }, {1, 3}},
        {"the tail of the chain", [&] { destroy(1); }, {2, 3}},
        {"a light of the last selection",
         [&] {
             // Light 2 is in the active list when it is destroyed. The list has to lose it at
             // once, or switching off the selection would touch a deleted light.
             grid->select_lights(&at);
             destroy(2);
             grid->disable_lights();
             EXPECT_EQ(grid->get_active()->get_count(), 0);
         },
         {1, 3}},
        {"a light in another cell this frame than the last",
         [&] {
             // Light 2 moves from the cell at (10, 10) to the one at (-150, -150), while 1 and 3
             // are not inserted in this frame. Its removal must act on the cell it is in now.
             grid->next_frame();
             grid->insert_light(lights_[1].get(), &elsewhere);
             destroy(2);
             grid->next_frame();
             for (int p : {1, 2, 3}) insert_again(p);
         },
         {1, 3}},
        {"a light of a grid loaded since",
         [&] {
             // The lights were inserted before the cells were replaced, so destroying light 2 must
             // not reach for the cell that held it.
             grid->init_grid(100, 100, 100, 4, 1, 4);
             destroy(2);
             grid->next_frame();
             for (int p : {1, 2, 3}) insert_again(p);
         },
         {1, 3}},
    };
    for (const auto& c : cases) {
        // The grid is renewed while the lights of the previous case still exist, and only then are
        // they destroyed. Clearing the vector also restores the match between priority and index.
        grid->init_grid(100, 100, 100, 4, 1, 4);
        grid->next_frame();
        lights_.clear();
        for (int p : {1, 2, 3}) add_light(10, 0, 10, p);
        c.steps();
        grid->select_lights(&at);
        EXPECT_EQ(lit(), c.found) << c.what;
        EXPECT_EQ(grid->get_active()->get_count(), static_cast<int>(c.found.size())) << c.what;
        grid->disable_lights();
    }
}

// Two separate grids are used instead of the shared one, because their destruction is part of the
// test. Reaching the end without touching freed memory matters as much as the counts.
TEST_F(LEVEL_LIGHTS_TEST, ALightOutlivingItsGridOrMovingToAnotherEndsSafely)
{
    auto first = std::make_unique<LEVELLIGHTS>();
    auto second = std::make_unique<LEVELLIGHTS>();
    for (LEVELLIGHTS* g : {first.get(), second.get()}) {
        g->init_grid(100, 100, 100, 4, 1, 4);
        g->next_frame();
    }
    const D3DXVECTOR3 at(10, 0, 10);
    auto moved = std::make_unique<LIGHTS::POINT>();
    auto kept = std::make_unique<LIGHTS::POINT>();
    first->insert_light(moved.get(), &at);
    first->insert_light(kept.get(), &at);
    // A light is linked into one grid at a time: this takes it out of the first, where only the
    // kept light is found afterwards.
    second->insert_light(moved.get(), &at);  // leaves the first grid
    first->select_lights(&at);
    EXPECT_EQ(first->get_active()->get_count(), 1);
    first->disable_lights();
    first.reset();  // the grid ends before its light
    // Its grid is already gone, so the light's destructor must find no link left to undo.
    kept.reset();
    second->select_lights(&at);
    EXPECT_EQ(second->get_active()->get_count(), 1);
    second->disable_lights();
    second.reset();
    moved.reset();
}

// Light 1 reaches from x 10 to 15 and misses the box starting at 60. Light 2 reaches from 30 to 80
// and touches it. Both are in a cell searched from x 61, so only the range test separates them.
TEST_F(LEVEL_LIGHTS_TEST, BoundedSelectionsCountOnlyLightsThatReachTheBox)
{
    add_light(10, 0, 10, 1, 5.0f);
    add_light(30, 0, 10, 2, 50.0f);
    AABB box;
    box.min = D3DXVECTOR3(60, -1, 9);
    box.max = D3DXVECTOR3(62, 1, 11);
    const D3DXVECTOR3 at(61, 0, 10);
    grid->select_lights_for_aabb(&at, &box);
    EXPECT_EQ(lit(), std::set<int>{2});
    COLL::BBOX bbox;
    // Moved to x 200, the box lies beyond light 2's reach of 80 as well, while the point of the
    // search stays the same.
    box.min.x = 200;
    box.max.x = 210;
    box.get_bbox(&bbox);
    grid->select_lights_for_bbox(&at, &bbox);
    EXPECT_EQ(lit(), std::set<int>{});
    // The range test decides only what is lit; both lights found in the cells remain in the active
    // list.
    EXPECT_EQ(grid->get_active()->get_count(), 2);
    grid->disable_lights();
    EXPECT_EQ(grid->get_active()->get_count(), 0);
}

// With one cell of 1e20 on each axis, any position in the game lies in the same cell, so the
// search finds every inserted light.
TEST_F(LEVEL_LIGHTS_TEST, StartUpGridFindsEveryLightFromAnywhere)
{
    grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
    grid->next_frame();
    add_light(-5000, 300, 9000, 1);
    add_light(7, 7, 7, 2);
    const D3DXVECTOR3 at(123456, -7, 0);
    grid->select_lights(&at);
    EXPECT_EQ(lit(), (std::set<int>{1, 2}));
}

TEST_F(LEVEL_LIGHTS_TEST, GridBlockIsReadWithItsAmbientColour)
{
    EXPECT_TRUE(load("CellSize= 50 50 50\nCellCount= 2 3 4\nOrigin= 9 9 9\nAmbient= 0.5 0.25 0\n"));
    const WD3D_GRID<LIGHT_BASE*>* g = grid->get_grid();
    EXPECT_EQ(g->get_count(0), 2);
    EXPECT_EQ(g->get_count(2), 4);
    // The origin in the file, 9 9 9, is not used: the grid centres itself, and 3 cells of 50 start
    // at -75.
    EXPECT_FLOAT_EQ(g->get_origin()[1], -75.0f);
    EXPECT_FLOAT_EQ(grid->get_ambient()->g, 0.25f);
    EXPECT_EQ(log(), "");
}

TEST_F(LEVEL_LIGHTS_TEST, AbsurdOrBrokenGridBlocksAreRefusedForTheStartUpGrid)
{
    // The wrapping case is 2^29 * 2^29 * 2^6 = 2^64, which leaves 0 in 64 bits and would pass a
    // plain check against an upper limit.
    const struct {
        const char* text;
        const char* reason;  // null: not checked
    } blocks[] = {
        {"CellSize= 50 50 50\nCellCount= -2 3 4\nOrigin= 0 0 0\nAmbient= 1 1 1\n", "below 1"},
        {"CellSize= 50 50 50\nCellCount= 100000 100000 100000\nOrigin= 0 0 0\nAmbient= 1 1 1\n", "too many cells"},
        {"CellSize= 50 50 50\nCellCount= 2000000000 1 1\nOrigin= 0 0 0\nAmbient= 1 1 1\n", nullptr},
        // Products beyond 64 bits; the second wraps to 0 when multiplied at once.
        {"CellSize= 50 50 50\nCellCount= 1000000000 1000000000 1000000000\nOrigin= 0 0 0\nAmbient= 1 1 1\n",
         "too many cells"},
        {"CellSize= 50 50 50\nCellCount= 536870912 536870912 64\nOrigin= 0 0 0\nAmbient= 1 1 1\n", "too many cells"},
        {"CellSize= 0 50 50\nCellCount= 2 2 2\nOrigin= 0 0 0\nAmbient= 1 1 1\n", "cell size"},
        {"CellSize= 50 50 50\nCellCount= two 2 2\nOrigin= 0 0 0\nAmbient= 1 1 1\n", nullptr},
        {"CellSize= 50 50 50\nCellCount= 2.5 2 2\n", nullptr},
        {"CellSize= 50 50\n", nullptr},
    };
    for (const auto& block : blocks) {
        const char* text = block.text;
        // Run again by hand for each block, this brings back the grid of 4 cells along x, so that
        // the count of 1 below shows the start-up grid took its place. It also redirects the log
        // again.
        SetUp();
        EXPECT_FALSE(load(text)) << text;
        const std::string line = log();
        EXPECT_NE(line.find("Level.DSC"), std::string::npos) << text << line;
        if (block.reason) {
            EXPECT_NE(line.find(block.reason), std::string::npos) << text << line;
        }
        // The first line break must be the last character. An empty log would make both sides
        // npos, but the file name check above already fails for that.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line for " << text << ":\n" << line;
        EXPECT_EQ(grid->get_grid()->get_count(0), 1) << text;
        grid->next_frame();
        add_light(-1e6f, 0, 1e6f, 1);
        const D3DXVECTOR3 at(0, 0, 0);
        grid->select_lights(&at);
        EXPECT_EQ(lit(), std::set<int>{1}) << text;
        grid->disable_lights();
        // The next block adds another light of priority 1, which the set could not tell from this
        // one.
        lights_.clear();
    }
}

// The test never applies the ambient colour itself, so the render state can only come from the
// reset. The green of 0.5 becomes 127.5 and is cut to 0x7F.
TEST_F(LEVEL_LIGHTS_TEST, AfterADeviceResetTheAmbientColourAndTheLitLightsAreSetAgain)
{
    grid->get_ambient()->set(1.0f, 0.5f, 0.0f);
    grid->add_notify();
    LIGHT_BASE* light = add_light(10, 0, 10, 1);
    const D3DXVECTOR3 at(10, 0, 10);
    grid->select_lights(&at);
    renderer.lose_and_reset();
    DWORD ambient = 0;
    renderer.device()->get_render_state(platform::RS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0xFFFF7F00u);
    EXPECT_TRUE(renderer.light_on(light->get_index()));
    platform::DEVICE_LIGHT got{};
    ASSERT_EQ(renderer.device()->get_light(light->get_index(), &got), S_OK);
    EXPECT_FLOAT_EQ(got.position.x, 10.0f);
    // The shared grid outlives this test and its renderer, so it must not stay registered, and the
    // ambient colour goes back to white.
    grid->remove_notify();
    grid->get_ambient()->set(1, 1, 1);
}
