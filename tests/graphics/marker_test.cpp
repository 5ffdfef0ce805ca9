// Markers: the matrix block they read and write, what a broken block leaves,
// where a marker lies under its parent, transform and clone.
#include "graphics/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "mesh_draw_fixture.h"
#include "scene_fixture.h"
#include "platform/d3dx_math.h"
#include "support/maths_expect.h"

using namespace kt_test;

namespace {

// The float nearest a quarter turn in radians. Its cosine is not exactly zero, so positions turned
// by it are compared with vec3_near and not for equality.
constexpr float HALF_PI = 1.5707964f;

// Keeps each id that a load reports, in order, copied into a string of its own. It is registered
// by plain pointer, so it must stay alive while anything loads.
struct TOLD : OBJ3D_BASE::LOAD_CALLBACK {
    std::vector<std::string> ids;
    void on_load(const char* id) override { ids.emplace_back(id); }
};

// Reads the header of the first block of `path` as a collection does, then
// lets a new marker read the rest.
std::unique_ptr<MARKER> read_marker(const char* path)
{
    // A function that returns a value cannot use the ASSERT_ macros. A failed EXPECT_ here is only
    // recorded, and the reading goes on.
    FILE_DESC f;
    EXPECT_TRUE(f.open_read(path));
    char section[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[FILE_DESC::NAME_LENGTH];
    EXPECT_TRUE(f.read_section(section));
    EXPECT_STREQ(section, "MARKER");
    // The id line is two words, as in "Id= Gate": the label goes into `label`, which is not
    // checked, and the name into `id`.
    EXPECT_TRUE(f.read_word(label) && f.read_word(id));
    auto marker = std::make_unique<MARKER>();
    // The header is already used up, so load gets the id as an argument and starts at the Matrix
    // lines.
    marker->load(&f, id, nullptr);
    return marker;
}

// D3DX multiplies row vectors, so the translation stands in the fourth row.
D3DXVECTOR3 position(const D3DXMATRIX* m) { return D3DXVECTOR3(m->_41, m->_42, m->_43); }

class MARKER_TEST : public ::testing::Test {
protected:
    // The load callback is shared by all objects, and a test may have registered one from its own
    // stack. Clearing it here also covers a test that an ASSERT_ ended early.
    void TearDown() override { OBJ3D_BASE::set_load_callback(nullptr); }
    MESH_DATA_FOLDER folder{"marker"};
};

}  // namespace

TEST_F(MARKER_TEST, ASavedMarkerReadsBackToTheSameMatrix)
{
    MARKER saved;
    saved.get_id()->copy("Spawn01");
    D3DXMATRIX turn, move;
    // With row vectors `turn * move` turns first and moves afterwards, so the fourth row stays
    // (12.5, -3.25, 1000) whatever the turn.
    D3DXMatrixRotationYawPitchRoll(&turn, 0.3f, -0.7f, 1.1f);
    D3DXMatrixTranslation(&move, 12.5f, -3.25f, 1000.0f);
    *saved.get_local_matrix() = turn * move;
    {
        // The inner scope ends the output file before the same name is opened for reading.
        FILE_DESC out;
        ASSERT_TRUE(out.open_write("Scene.DSC"));
        saved.save(&out, 0);
    }
    // Registered after the save, so the one expected id can only come from the read.
    TOLD told;
    OBJ3D_BASE::set_load_callback(&told);
    std::unique_ptr<MARKER> back = read_marker("Scene.DSC");
    EXPECT_EQ(told.ids, std::vector<std::string>{"Spawn01"});
    EXPECT_STREQ(back->get_id()->c_str(), "Spawn01");
    // The sixteen floats of the matrix lie one after another, so the address of _11 serves as an
    // array of 16.
    EXPECT_TRUE(floats_near(&back->get_local_matrix()->_11, &saved.get_local_matrix()->_11, 16, 1e-5f));
    // Nothing calls update here: load itself has to leave the world matrix equal to the local one.
    EXPECT_TRUE(floats_near(&back->get_world_matrix()->_11, &saved.get_local_matrix()->_11, 16, 1e-5f));
    EXPECT_EQ(folder.log_lines(), 0) << folder.log_text();
}

// Rows 1 and 2 are taken (2 and 3 on the diagonal). Row 3 breaks at "four", so rows 3 and 4 keep
// their identity values: _33 is 1, and the position is (0, 0, 0) although the line "7 8 9 1" is
// well formed.
TEST_F(MARKER_TEST, AWordInTheThirdRowKeepsTheRowsFromThereWithOneLogLine)
{
    write_file("Scene.DSC",
               "[MARKER]\nId= Gate\n"
               "Matrix= 2 0 0 0\nMatrix= 0 3 0 0\nMatrix= 0 0 four 0\nMatrix= 7 8 9 1\n"
               "[MARKER]\nId= Next\n");
    std::unique_ptr<MARKER> m = read_marker("Scene.DSC");
    const D3DXMATRIX* local = m->get_local_matrix();
    EXPECT_FLOAT_EQ(local->_11, 2.0f);
    EXPECT_FLOAT_EQ(local->_22, 3.0f);
    EXPECT_FLOAT_EQ(local->_33, 1.0f);
    EXPECT_TRUE(vec3_near(position(local), D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(vec3_near(position(m->get_world_matrix()), D3DXVECTOR3(0, 0, 0)));
    const std::string log = folder.log_text();
    // The single line has to lead an editor of the scene to the spot: the kind of block, its id,
    // the row counted from one, and the byte.
    EXPECT_EQ(folder.log_lines(), 1) << log;
    EXPECT_NE(log.find("MARKER"), std::string::npos) << log;
    EXPECT_NE(log.find("Gate"), std::string::npos) << log;
    EXPECT_NE(log.find("row 3"), std::string::npos) << log;
    EXPECT_NE(log.find("byte"), std::string::npos) << log;
}

// The turned parent is the case that proves the order. Local times parent carries (5, 0, 0) to (0,
// 0, -5), while parent times local would leave it at (5, 0, 0). Two pure translations give the
// same result in either order.
TEST_F(MARKER_TEST, TheWorldIsLocalTimesParentInUpdateAndUpdateMatrix)
{
    D3DXMATRIX at_5, up_10, quarter_turn;
    D3DXMatrixTranslation(&at_5, 5, 0, 0);
    D3DXMatrixTranslation(&up_10, 0, 0, 10);
    D3DXMatrixRotationY(&quarter_turn, HALF_PI);  // +x goes to -z
    const struct {
        const char* what;
        const D3DXMATRIX* parent;
        D3DXVECTOR3 world;
    } cases[] = {
        {"no parent", nullptr, {5, 0, 0}},
        {"a parent at (0, 0, 10)", &up_10, {5, 0, 10}},
        {"a parent turned a quarter", &quarter_turn, {0, 0, -5}},
    };
    for (const auto& c : cases) {
        MARKER m;
        *m.get_local_matrix() = at_5;
        m.update(c.parent);
        EXPECT_TRUE(vec3_near(position(m.get_world_matrix()), c.world)) << c.what;
        // A second marker, so that a world matrix left by update cannot satisfy the check of
        // update_matrix.
        MARKER again;
        *again.get_local_matrix() = at_5;
        again.update_matrix(c.parent);
        EXPECT_TRUE(vec3_near(position(again.get_world_matrix()), c.world)) << c.what;
    }
}

TEST_F(MARKER_TEST, TransformAppliesTheMatrixAfterTheLocalOne)
{
    MARKER m;
    D3DXMatrixTranslation(m.get_local_matrix(), 5, 0, 0);
    D3DXMATRIX quarter_turn;
    D3DXMatrixRotationY(&quarter_turn, HALF_PI);
    // The local matrix becomes local times the given one: (5, 0, 0) is turned to (0, 0, -5). In
    // the other order the marker would turn on the spot and stay at (5, 0, 0).
    m.transform(&quarter_turn);
    EXPECT_TRUE(vec3_near(position(m.get_local_matrix()), D3DXVECTOR3(0, 0, -5)));
}

TEST_F(MARKER_TEST, ACloneHasTheIdAndMatricesButFreshFlags)
{
    MARKER m;
    m.get_id()->copy("Exit");
    D3DXMatrixTranslation(m.get_local_matrix(), 1, 2, 3);
    D3DXMATRIX parent;
    D3DXMatrixTranslation(&parent, 10, 0, 0);
    // The parent makes the world position (11, 2, 3) differ from the local (1, 2, 3), so the
    // checks below can tell the two copied matrices apart.
    m.update(&parent);
    // Cleared on the source before cloning; the copy must still come out visible and colliding.
    m.set_flags(FALSE);
    // The caller owns what clone returns.
    std::unique_ptr<OBJ3D_BASE> copy(m.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_type(), OBJ3D_BASE::TYPE_MARKER);
    EXPECT_STREQ(copy->get_id()->c_str(), "Exit");
    EXPECT_TRUE(vec3_near(position(copy->get_local_matrix()), D3DXVECTOR3(1, 2, 3)));
    EXPECT_TRUE(vec3_near(position(copy->get_world_matrix()), D3DXVECTOR3(11, 2, 3)));
    EXPECT_TRUE(copy->is_visible());
    EXPECT_TRUE(copy->has_collision());
    // A change to the source after cloning must not reach the copy, which holds a matrix of its
    // own.
    D3DXMatrixIdentity(m.get_local_matrix());
    EXPECT_TRUE(vec3_near(position(copy->get_local_matrix()), D3DXVECTOR3(1, 2, 3)));
}

namespace {

// A marker of the game's own, as the landscape derives its spawn and event
// markers: its own update on top of the placement, its own destructor.
class SPAWN_MARKER : public MARKER {
public:
    // The counter belongs to whoever creates the marker and is written in the destructor, so it
    // must outlive the marker.
    explicit SPAWN_MARKER(int* destroyed) : destroyed_(destroyed) {}
    ~SPAWN_MARKER() override { ++*destroyed_; }
    void update(const D3DXMATRIX* parent_world) override
    {
        MARKER::update(parent_world);
        ++updates;
    }
    // Counts calls of update alone, which lets the scene test tell a game step from a mere
    // re-placing.
    int updates = 0;

private:
    int* destroyed_;
};

// Supplies the game's own class for the keyword MARKER and null for any other. Its counter is
// shared by the markers it makes.
class SPAWN_CREATER : public OBJ3D_BASE::CREATER_BASE {
public:
    OBJ3D_BASE* create(const char* keyword, char* id) override
    {
        return str_equal(keyword, "MARKER") ? new SPAWN_MARKER(&destroyed) : nullptr;
    }
    int destroyed = 0;
};

class MARKER_IN_SCENE : public SCENE_TEST {};

}  // namespace

TEST_F(MARKER_IN_SCENE, AGameMarkerRunsItsOwnUpdateAtTheHandComputedPlace)
{
    using namespace scene_text;
    // Declared before the collection, so it is destroyed after it: the marker's destructor still
    // writes to `destroyed`, even when an ASSERT_ leaves early.
    SPAWN_CREATER creater;
    OBJ3D_BASE::set_creater(&creater);
    std::unique_ptr<OBJ_COLLECTION> top = load(collection_head("Top", 0, 0, 10) + marker("Spawn", 5, 0, 0) + end());
    // The creater is shared state as well and is needed only while loading.
    OBJ3D_BASE::set_creater(nullptr);
    ASSERT_NE(top, nullptr);
    // The cast gives null for a plain MARKER, so it proves that the creater was asked.
    auto* spawn = dynamic_cast<SPAWN_MARKER*>(top->find_marker("Spawn"));
    ASSERT_NE(spawn, nullptr);

    top->update(nullptr);
    top->update(nullptr);
    EXPECT_EQ(spawn->updates, 2);
    EXPECT_TRUE(vec3_near(position(spawn->get_world_matrix()), D3DXVECTOR3(5, 0, 10)));
    EXPECT_EQ(queued(), 0) << "a marker draws nothing";

    D3DXMatrixTranslation(top->get_local_matrix(), 0, 3, 10);
    // Re-placing reaches the child's world matrix, (5, 0, 0) + (0, 3, 10) = (5, 3, 10), without
    // calling its update.
    top->update_matrix(nullptr);
    EXPECT_EQ(spawn->updates, 2) << "placing again runs no game step";
    EXPECT_TRUE(vec3_near(position(spawn->get_world_matrix()), D3DXVECTOR3(5, 3, 10)));
    // The collection owns the marker, so `spawn` dangles from here on; only the counter may be
    // read.
    top.reset();
    EXPECT_EQ(creater.destroyed, 1);
}
