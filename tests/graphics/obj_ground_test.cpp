// The ground object on the recording fake device: where its blocks and quads
// lie, what it loads from its file and what a refused file leaves, the view
// test per block, the lights per block, its render job, clone and save.
#include "graphics/obj_ground.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/level_lights.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/mesh_file.h"
#include "graphics/render_list.h"
#include "graphics/renderer_fixture.h"
#include "graphics/vertex_buffer.h"
#include "ground_fixture.h"
#include "mesh_draw_fixture.h"
#include "platform/message_box.h"
#include "platform/system_process.h"
#include "support/maths_expect.h"

using namespace kt_test;
using platform::FAKE_OP;

namespace {

// Filled by the message box sink and the exit hook, so a test can check what would have been
// shown, and whether an exit was asked for, without a dialog or the process ending.
struct BOXES {
    std::vector<std::pair<std::string, std::string>> shown;  // text, caption
    std::vector<int> exits;
};
// At namespace scope because the hook lambdas capture nothing and can only reach a global. It
// outlives each fixture, so SetUp empties it.
BOXES g_boxes;

// The 4 x 2 ground of quads of 10 in two blocks of 2 x 2; cell (c, r) shows tile
// 7 - (r * 4 + c) of a 4 x 2 atlas, so no cell shows its own place.
const std::vector<int> REVERSED = {7, 6, 5, 4, 3, 2, 1, 0};

class OBJ_GROUND_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes = BOXES{};
        set_message_box_sink([](const char* text, const char* caption) {
            g_boxes.shown.emplace_back(text, caption);
        });
        platform::set_exit_hook_for_tests([](int code) { g_boxes.exits.push_back(code); });
        make_mesh_pool();
        write_atlas("Tex/atlas.bmp", 4, 2, {0xFF000000, 0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040, 0xFF505050,
                                            0xFF606060, 0xFF707070});
        GROUND_FILE_DATA g;
        // Four quads of 10 across and two along give a ground of 40 x 20 around the origin: x from
        // -20 to 20, z from -10 to 10. With blocks of 2 x 2 that makes two blocks side by side.
        make_ground(&g, "atlas.bmp", 4, 2, 2, 10.0f, REVERSED, 4, 2);
        // A failed save is fatal here, so gtest skips the test body rather than running it without
        // its ground file.
        ASSERT_TRUE(g.save("Meshes\\Level.GND"));
        // Drops what the set-up itself recorded, so that tests counting calls, such as textures
        // created, start from zero.
        fake.graphics.clear_calls();
    }
    // The renderer, the render list and the lights are singletons that outlive the test, so
    // whatever a test set in them is undone here. The load callback in particular may still point
    // at a local of the test body, which is gone by now.
    void TearDown() override
    {
        D3D_RENDERER::get_instance()->set_camera(nullptr);
        RENDER_LIST::get_instance()->clear();
        OBJ3D_BASE::set_load_callback(nullptr);
        LEVELLIGHTS::get_instance()->disable_lights();
        set_message_box_sink({});
        platform::set_exit_hook_for_tests(nullptr);
    }
    // Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value. The
    // result is therefore never null, but after a refused file it is a ground without content.
    std::unique_ptr<OBJ_GROUND> load(const char* name = "Level.GND")
    {
        auto ground = std::make_unique<OBJ_GROUND>();
        EXPECT_TRUE(ground->load_ground(name, &folder.paths, nullptr)) << folder.log_text();
        return ground;
    }
    // A camera 15 above (x, 0, z) looking straight down, +z up the screen.
    void look_down_at(CAMERA* camera, float x, float z)
    {
        camera->init(nullptr, 0, 0, 0, 1.0f, 100.0f);
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        // The rows of the matrix are right, up, look and position. Right stays (1, 0, 0), which
        // equals up x look for (0, 0, 1) and (0, -1, 0), so the view is turned and not mirrored.
        m._22 = 0, m._23 = 1;   // up: +z
        m._32 = -1, m._33 = 0;  // look: -y
        m._41 = x, m._42 = 15, m._43 = z;
        camera->set_matrix(&m);
        camera->activate();
    }
    // Holds the draws since the last clear_calls(), so a test that renders more than once clears
    // the record between passes.
    std::vector<platform::FAKE_CALL> draws() const { return fake.graphics.calls_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE); }

    MESH_DATA_FOLDER folder{"ground"};
    FAKE_RENDERER fake;
};

// The ids the loads told, in order.
struct COUNTING_CALLBACK : OBJ3D_BASE::LOAD_CALLBACK {
    std::vector<std::string> ids;
    void on_load(const char* id) override { ids.emplace_back(id); }
};

}  // namespace

TEST_F(OBJ_GROUND_TEST, TheFourByTwoGroundSpansMinus20To20AndEachQuadTakesItsCell)
{
    std::unique_ptr<OBJ_GROUND> ground = load();
    ASSERT_EQ(ground->get_blocks_across(), 2);
    ASSERT_EQ(ground->get_blocks_along(), 1);
    AABB box;
    // Block (0, 0) is two quads of 10 wide from the left edge, so x runs from -20 to 0. The flat
    // ground still gets a box 0.0001 thick to either side of y = 0.
    ground->get_block_box(0, 0, &box);
    EXPECT_TRUE(vec3_near(box.min, D3DXVECTOR3(-20, -0.0001f, -10)));
    EXPECT_TRUE(vec3_near(box.max, D3DXVECTOR3(0, 0.0001f, 10)));
    ground->get_block_box(1, 0, &box);
    EXPECT_TRUE(vec3_near(box.min, D3DXVECTOR3(0, -0.0001f, -10)));
    EXPECT_TRUE(vec3_near(box.max, D3DXVECTOR3(20, 0.0001f, 10)));

    // The cell follows from c = block * 2 + quad % 2 and r = quad / 2. Block 1, quad 3 is cell (3,
    // 1), and its tile is 7 - (1 * 4 + 3) = 0. Row 0 lies at +z.
    const struct {
        int block, quad;       // block across, quad k = r * 2 + c of the block
        D3DXVECTOR3 a, c;      // corners A (-x, +z) and C (+x, -z)
        int tile;              // of the 4 x 2 atlas: column tile % 4, row tile / 4
    } cases[] = {
        {0, 0, {-20, 0, 10}, {-10, 0, 0}, 7},  // cell (0, 0)
        {0, 1, {-10, 0, 10}, {0, 0, 0}, 6},    // cell (1, 0)
        {0, 2, {-20, 0, 0}, {-10, 0, -10}, 3}, // cell (0, 1)
        {1, 0, {0, 0, 10}, {10, 0, 0}, 5},     // cell (2, 0)
        {1, 3, {10, 0, 0}, {20, 0, -10}, 0},   // cell (3, 1)
    };
    // One block: 2 x 2 quads with four vertices of their own each.
    MESH_VERTEX v[16];
    for (const auto& c : cases) {
        ground->fill_block(c.block, 0, v);
        const MESH_VERTEX* q = v + 4 * c.quad;
        // The integer division picks the atlas row before it is scaled. Tile 6 is column 2, row 1,
        // which gives u from 0.5 to 0.75 and v from 0.5 to 1.
        const float u0 = (c.tile % 4) * 0.25f, u1 = u0 + 0.25f, v0 = (c.tile / 4) * 0.5f, v1 = v0 + 0.5f;
        EXPECT_TRUE(vec3_near(q[0].position, c.a)) << c.block << "/" << c.quad;
        EXPECT_TRUE(vec3_near(q[1].position, D3DXVECTOR3(c.c.x, 0, c.a.z))) << c.block << "/" << c.quad;
        EXPECT_TRUE(vec3_near(q[2].position, c.c)) << c.block << "/" << c.quad;
        EXPECT_TRUE(vec3_near(q[3].position, D3DXVECTOR3(c.a.x, 0, c.c.z))) << c.block << "/" << c.quad;
        // Same corner order as the positions above: A, then +x, then C, then back to -x. v grows
        // as z falls.
        const float want[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(q[k].u, want[2 * k]) << c.block << "/" << c.quad << " corner " << k;
            EXPECT_FLOAT_EQ(q[k].v, want[2 * k + 1]) << c.block << "/" << c.quad << " corner " << k;
            EXPECT_TRUE(vec3_near(q[k].normal, D3DXVECTOR3(0, 1, 0)));
        }
    }
}

TEST_F(OBJ_GROUND_TEST, LoadingGivesTheTextureTheSharedIndicesAndThePooledBuffer)
{
    auto ground = std::make_unique<OBJ_GROUND>();
    char texture[GROUND_FILE_DATA::TEXTURE_NAME_LENGTH];
    ASSERT_TRUE(ground->load_ground("Level.GND", &folder.paths, texture));
    EXPECT_STREQ(texture, "atlas.bmp");
    EXPECT_NE(ground->get_texture()->get_texture(), nullptr);
    EXPECT_EQ(ground->get_texture()->get_width(), 64);
    ASSERT_NE(ground->get_vertex_buffer(), nullptr);
    EXPECT_EQ(ground->get_vertex_buffer()->get_fvf(), VF_XYZ_NORMAL_TEX1.fvf);

    // Two triangles per quad over its own four vertices: (v, v+1, v+3), (v+1, v+2, v+3).
    const INDEXBUFFER_STATIC* ib = ground->get_index_buffer();
    // Indices for a single block, 24 in all, although the ground has two. It is fatal because the
    // reads below rely on that length.
    ASSERT_EQ(ib->get_count(), 2 * 2 * 6);
    const std::vector<WORD> first_two(ib->get_data(), ib->get_data() + 12);
    EXPECT_EQ(first_two, (std::vector<WORD>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
    // The last quad starts at vertex 12, so its second triangle is (13, 14, 15) and ends on the
    // block's last vertex.
    EXPECT_EQ(ib->get_data()[23], 15);
    EXPECT_EQ(folder.log_lines(), 0) << folder.log_text();
}

TEST_F(OBJ_GROUND_TEST, ItsBlockLoadsTheFileOfItsIdAndNeverTellsTheLoadCallback)
{
    write_file("Scene.DSC", "[OBJ_GROUND]\nId= Level.GND\n");
    FILE_DESC f;
    ASSERT_TRUE(f.open_read("Scene.DSC"));
    char section[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[FILE_DESC::NAME_LENGTH];
    // The section, the label and the id are read first, in this order; load() is then handed the
    // id and the file standing just behind it.
    ASSERT_TRUE(f.read_section(section));
    ASSERT_TRUE(f.read_word(label) && f.read_word(id));
    COUNTING_CALLBACK told;
    OBJ3D_BASE::set_load_callback(&told);

    OBJ_GROUND ground;
    ground.load(&f, id, &folder.paths);
    EXPECT_TRUE(told.ids.empty());
    EXPECT_STREQ(ground.get_id()->c_str(), "Level.GND");
    EXPECT_EQ(ground.get_blocks_across(), 2);
    EXPECT_EQ(ground.get_type(), OBJ3D_BASE::TYPE_GROUND);
}

TEST_F(OBJ_GROUND_TEST, ARefusedFileLeavesTheGroundAsItWasTextureIncluded)
{
    write_file("Meshes/Bad.GND", GROUND_BYTES().name("other.bmp").head(200, 1, 1, 200, 200, 1.0f).bytes);
    // The texture named by the refused file does exist, so a missing picture cannot be the reason
    // that none gets loaded.
    write_atlas("Tex/other.bmp", 1, 1, {0xFFFFFFFF}, 8);

    // A fresh ground: no texture made, nothing asked of the pool, nothing drawn.
    OBJ_GROUND fresh;
    // Starts with text in it, so that even an emptied name would show as a change.
    char out[GROUND_FILE_DATA::TEXTURE_NAME_LENGTH] = "untouched";
    EXPECT_FALSE(fresh.load_ground("Bad.GND", &folder.paths, out));
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(fresh.get_texture()->get_texture(), nullptr);
    EXPECT_EQ(fake.graphics.count_of(FAKE_OP::CREATE_TEXTURE), 0u);
    fresh.render();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(folder.log_lines(), 1) << folder.log_text();
    EXPECT_NE(folder.log_text().find("block size 200"), std::string::npos);

    // A loaded ground keeps its layout, cells and texture.
    std::unique_ptr<OBJ_GROUND> ground = load();
    const platform::TEXTURE_2D* texture_before = ground->get_texture()->get_texture();
    // A copy and not the pointer, since the comparison after the refused load needs the old bytes
    // even if the cells were overwritten.
    const GROUND_QUAD cell = *ground->get_cells()->get_linear(5);
    EXPECT_FALSE(ground->load_ground("Bad.GND", &folder.paths, out));
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(ground->get_texture()->get_texture(), texture_before);
    EXPECT_STREQ(ground->get_texture()->get_name(), "atlas.bmp");
    EXPECT_EQ(ground->get_block_size(), 2);
    EXPECT_EQ(ground->get_cells()->get_width(), 4);
    EXPECT_EQ(std::memcmp(ground->get_cells()->get_linear(5), &cell, sizeof cell), 0);
    // One line for each refusal, and none from the good load in between.
    EXPECT_EQ(folder.log_lines(), 2);
    EXPECT_TRUE(g_boxes.shown.empty());
    EXPECT_TRUE(g_boxes.exits.empty());
}

TEST_F(OBJ_GROUND_TEST, OnlyTheBlocksInViewAreLockedAndDrawn)
{
    std::unique_ptr<OBJ_GROUND> ground = load();
    // The right block covers x from 0 to 20. From above x = 10 only that block is seen, from x = 0
    // both are, and from x = 500 neither. Without a camera there is no view test and both are
    // drawn.
    const struct {
        const char* what;
        bool camera;
        float x;
        size_t blocks;
    } cases[] = {
        {"no camera", false, 0, 2},
        {"over the right block", true, 10, 1},
        {"over the middle", true, 0, 2},
        {"far away", true, 500, 0},
    };
    for (const auto& c : cases) {
        CAMERA camera;
        if (c.camera) look_down_at(&camera, c.x, 0);
        fake.graphics.clear_calls();
        D3D_RENDERER::get_instance()->get_resource_manager()->begin_frame();
        ground->render();
        // One lock per drawn block: a block out of view must not cost a lock either.
        EXPECT_EQ(fake.graphics.count_of(FAKE_OP::VB_LOCK), c.blocks) << c.what;
        const std::vector<platform::FAKE_CALL> drawn = draws();
        ASSERT_EQ(drawn.size(), c.blocks) << c.what;
        for (const platform::FAKE_CALL& d : drawn) {
            EXPECT_EQ(d.args[2], 16u) << c.what;  // vertices of one block
        }
        // The camera is local to this pass, so the renderer has to let go of it before it is
        // destroyed. If the ASSERT above leaves early, TearDown does this.
        D3D_RENDERER::get_instance()->set_camera(nullptr);
    }
    // Read back from the device, which keeps the material last set on it.
    platform::DEVICE_MATERIAL m{};
    fake.device()->get_material(&m);
    EXPECT_FLOAT_EQ(m.specular.r, 0.1f);
    EXPECT_FLOAT_EQ(m.power, 10.0f);
}

TEST_F(OBJ_GROUND_TEST, AGridLightIsOnOnlyWhileTheBlockItReachesIsDrawn)
{
    std::unique_ptr<OBJ_GROUND> ground = load();
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    grid->init_grid(100, 100, 100, 4, 1, 4);
    grid->next_frame();
    LIGHTS::POINT light;
    // The point of the ground below the light is 5 away, within the range of 6. The nearest point
    // of the left block, (0, 0, 0), is about 11.2 away.
    const D3DXVECTOR3 at(10, 5, 0);  // over the right block, out of the left one's reach
    light.set_position(&at, TRUE);
    light.set_range(6.0f, TRUE);
    grid->insert_light(&light, &at);
    fake.graphics.clear_calls();

    ground->render();
    std::vector<std::string> order;
    for (const platform::FAKE_CALL& c : fake.graphics.calls()) {
        if (c.op == FAKE_OP::DRAW_INDEXED_PRIMITIVE) order.push_back("draw");
        // Filtered by the light's own index, so that switching any other light does not disturb
        // the order.
        if (c.op == FAKE_OP::LIGHT_ENABLE && c.args[0] == light.get_index()) order.push_back(c.args[1] ? "on" : "off");
    }
    // No camera is set, so both blocks are drawn: the left one first and unlit, then the right one
    // between the light's on and off.
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "on", "draw", "off"}));
    // The grid was given the address of a local light, so the frame is moved on while that light
    // still exists.
    grid->next_frame();
}

TEST_F(OBJ_GROUND_TEST, UpdateQueuesTheJobEveryFrameBehindTheOpaqueJobsWhateverTheFlags)
{
    std::unique_ptr<OBJ_GROUND> ground = load();
    // With its flags cleared, the ground must still queue its job.
    ground->set_flags(FALSE);
    D3DXMATRIX parent;
    D3DXMatrixTranslation(&parent, 100, 0, 0);
    ground->update(&parent);
    RENDER_LIST* list = RENDER_LIST::get_instance();
    EXPECT_EQ(list->get_opaque_count(), 1);
    EXPECT_EQ(list->get_transparent_count(), 0);
    // The ground counts as an opaque job, and this huge depth is what places it behind the others.
    EXPECT_FLOAT_EQ(ground->get_render_job()->depth, 9999999.0f);
    // Running the list calls the job, which draws both blocks as no camera is set.
    list->render_sorted();
    EXPECT_EQ(draws().size(), 2u);
}

TEST_F(OBJ_GROUND_TEST, CloneSaysItCannotAndGivesNothing)
{
    std::unique_ptr<OBJ_GROUND> ground = load();
    EXPECT_EQ(ground->clone(), nullptr);
    ASSERT_EQ(g_boxes.shown.size(), 1u);
    // The text is matched exactly, so rewording the message in clone() means changing it here too.
    EXPECT_EQ(g_boxes.shown[0].first, "OBJ_GROUND::clone() noch nicht implementiert");
    EXPECT_EQ(g_boxes.shown[0].second, "Message");
}

TEST_F(OBJ_GROUND_TEST, SaveWritesOnlyTheHeaderWhichReadsBackToTheSameGround)
{
    std::unique_ptr<OBJ_GROUND> ground = std::make_unique<OBJ_GROUND>();
    // Nothing is loaded into this ground: the id alone is enough for save().
    ground->get_id()->copy("Level.GND");
    {
        // The inner scope ends the writer's life before the same file is opened for reading.
        FILE_DESC out;
        ASSERT_TRUE(out.open_write("Saved.DSC"));
        ground->save(&out, 0);
    }
    FILE_DESC in;
    ASSERT_TRUE(in.open_read("Saved.DSC"));
    char section[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[FILE_DESC::NAME_LENGTH], more[16];
    ASSERT_TRUE(in.read_section(section));
    EXPECT_STREQ(section, "OBJ_GROUND");
    ASSERT_TRUE(in.read_word(label) && in.read_word(id));
    EXPECT_STREQ(label, "Id=");
    // Nothing follows the id: the cells and the texture stay in the ground file and are not
    // repeated here.
    EXPECT_FALSE(in.read_word(more, sizeof more));
    OBJ_GROUND back;
    // The blocks come from the ground file that SetUp wrote, found again through the id just read:
    // 4 quads across in blocks of 2 make 2.
    back.load(&in, id, &folder.paths);
    EXPECT_EQ(back.get_blocks_across(), 2);
}
