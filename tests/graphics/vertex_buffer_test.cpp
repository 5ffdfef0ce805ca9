// Vertex and index buffers and the resource manager on the recording fake.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_renderer_fixture.h"
#include "foundation/file_bin.h"
#include "graphics/index_buffer.h"
#include "graphics/resource_manager.h"
#include "motion/geometry.h"

using namespace platform;
using kt_test::g_caught;

namespace {

// Checks the dynamic and static vertex buffers, the index buffers and the resource manager's pool
// by comparing the device calls they cause with exact expected lists. Each test gets a renderer on
// the fake device, takes buffers from the manager or builds them as locals, and then reads the log
// back through sys. The log is shared by the whole test, so it is cleared after setup wherever
// only later calls should count. Dynamic buffers are used in the order begin_frame, lock, draw,
// and the draw moves the write position. Fatal errors are recorded in g_caught instead of ending
// the process, which lets a test go on and look at the message.
class BUFFERS : public kt_test::FAKE_RENDERER_TEST {
protected:
    void SetUp() override
    {
        FAKE_RENDERER_TEST::SetUp();
        // The ini text must be final by this point, because the device is configured from it here.
        // A derived fixture therefore assigns ini before calling this SetUp.
        create(ini);
        rm = renderer->get_resource_manager();
    }
    // The lock calls of the vertex buffers: offset, size, flags.
    std::vector<std::vector<DWORD>> locks() const
    {
        std::vector<std::vector<DWORD>> out;
        for (const FAKE_CALL& c : sys.calls_of(FAKE_OP::VB_LOCK)) {
            // Argument 0 is left out, so a test with several buffers can't tell from this list
            // which one was locked.
            out.push_back({c.args[1], c.args[2], c.args[3]});
        }
        return out;
    }
    // Lists the unindexed draw calls as primitive type, first vertex and primitive count. Indexed
    // draws are logged under another operation and don't appear here.
    std::vector<std::vector<DWORD>> draws() const
    {
        std::vector<std::vector<DWORD>> out;
        for (const FAKE_CALL& c : sys.calls_of(FAKE_OP::DRAW_PRIMITIVE)) {
            out.push_back({c.args[0], c.args[1], c.args[2]});
        }
        return out;
    }

    const char* ini = "";
    RESOURCE_MANAGER* rm = nullptr;
};

// The format takes 16 bytes a vertex, so 100 vertices lock 1600 bytes. The first lock of the frame
// discards and later ones append without overwriting.
TEST_F(BUFFERS, batches_append_after_a_discard_at_the_start_of_the_frame)
{
    VERTEXBUFFER_DYN* vb = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
    sys.clear_calls();
    rm->begin_frame();
    void* p = nullptr;
    vb->lock(100, &p);
    ASSERT_NE(p, nullptr);
    vb->draw_list();
    vb->lock(100, &p);
    vb->draw_list();
    // A lock alone reserves nothing. The position stays at 200, so the next lock starts at byte
    // 3200 again and reuses the same space.
    vb->lock(50, &p);  // locked, never drawn
    vb->unlock();
    vb->lock(100, &p);
    vb->draw_strip();
    EXPECT_EQ(locks(), (std::vector<std::vector<DWORD>>{
                           {0, 1600, LOCK_DISCARD | LOCK_NOSYSLOCK},
                           {1600, 1600, LOCK_NOOVERWRITE | LOCK_NOSYSLOCK},
                           {3200, 800, LOCK_NOOVERWRITE | LOCK_NOSYSLOCK},
                           {3200, 1600, LOCK_NOOVERWRITE | LOCK_NOSYSLOCK},
                       }));
    // A list of 100 vertices holds 100 / 3 = 33 whole triangles and a strip holds 100 - 2 = 98.
    // The second draw starts at vertex 100, not 99, because the position moves by the locked count
    // and not by the vertices used.
    EXPECT_EQ(draws(), (std::vector<std::vector<DWORD>>{{PT_TRIANGLELIST, 0, 33},
                                                        {PT_TRIANGLELIST, 100, 33},
                                                        {PT_TRIANGLESTRIP, 200, 98}}));
    EXPECT_EQ(vb->get_write_position(), 300);
}

// A lock appends only while position + count stays strictly below the capacity. Here 200 + 100
// equals 300, so the lock discards and starts again at byte 0.
TEST_F(BUFFERS, a_lock_ending_exactly_at_the_capacity_discards)
{
    VERTEXBUFFER_DYN* vb = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 300);
    rm->begin_frame();
    void* p = nullptr;
    vb->lock(200, &p);
    vb->draw_list();
    sys.clear_calls();
    vb->lock(100, &p);
    EXPECT_EQ(locks(), (std::vector<std::vector<DWORD>>{{0, 1600, LOCK_DISCARD | LOCK_NOSYSLOCK}}));
    EXPECT_EQ(vb->get_write_position(), 0);
    // The 100 vertices locked before were not drawn, so the position is still 0 when these 99 are
    // locked. The draw then moves it to 99.
    vb->lock(99, &p);
    vb->draw_list();
    vb->lock(1, &p);  // 99 + 1 < 300 again
    EXPECT_EQ(sys.calls_of(FAKE_OP::VB_LOCK).back().args[3], LOCK_NOOVERWRITE | LOCK_NOSYSLOCK);
}

// One row of the table below: the draw method, the vertices to lock, an optional smaller count,
// and the call expected on the device. A set_count of -1 means that set_count() is not called.
struct DRAW_CASE {
    void (VERTEXBUFFER_DYN::*draw)();
    int locked;
    int set_count;
    PRIMITIVE_TYPE type;
    DWORD primitives;
};

TEST_F(BUFFERS, each_draw_counts_its_primitives_and_moves_by_the_locked_vertices)
{
    // Seven vertices leave a remainder for the list and the line list: 7 / 3 = 2 triangles and 7 /
    // 2 = 3 lines. The strips give 7 - 2 = 5 triangles and 7 - 1 = 6 lines.
    const DRAW_CASE cases[] = {
        {&VERTEXBUFFER_DYN::draw_list, 7, -1, PT_TRIANGLELIST, 2},
        {&VERTEXBUFFER_DYN::draw_strip, 7, -1, PT_TRIANGLESTRIP, 5},
        {&VERTEXBUFFER_DYN::draw_lines, 7, -1, PT_LINELIST, 3},
        {&VERTEXBUFFER_DYN::draw_line_strip, 7, -1, PT_LINESTRIP, 6},
        {&VERTEXBUFFER_DYN::draw_list, 12, 6, PT_TRIANGLELIST, 2},
    };
    VERTEXBUFFER_DYN* vb = rm->create_vb_dyn(&VF_XYZ_TEX1, 1000);
    rm->begin_frame();
    // The rows share one buffer, so each draw has to start where the last one ended: 0, 7, 14, 21
    // and 28, ending at 34. Reordering the rows changes these start vertices but not the logic.
    int position = 0;
    for (const DRAW_CASE& c : cases) {
        void* p = nullptr;
        sys.clear_calls();
        vb->lock(c.locked, &p);
        // This must come between lock and draw. In the last row it lowers 12 locked vertices to 6,
        // which gives 2 triangles and moves the position by 6 instead of 12.
        if (c.set_count >= 0) vb->set_count(c.set_count);
        (vb->*c.draw)();
        EXPECT_EQ(draws(), (std::vector<std::vector<DWORD>>{{c.type, static_cast<DWORD>(position), c.primitives}}));
        EXPECT_EQ(sys.calls_of(FAKE_OP::SET_VERTEX_SHADER)[0].args[0], VF_XYZ_TEX1.fvf);
        EXPECT_EQ(sys.calls_of(FAKE_OP::SET_STREAM_SOURCE)[0].args[2], VF_XYZ_TEX1.stride);
        position += c.set_count >= 0 ? c.set_count : c.locked;
        EXPECT_EQ(vb->get_write_position(), position);
        EXPECT_FALSE(vb->is_locked());
    }
}

// The indices of a batch count from its own first vertex. The buffer's write position is passed to
// the device as the base, so the same index buffer works wherever the batch lands.
TEST_F(BUFFERS, indexed_dynamic_draw_counts_indices_from_the_lock)
{
    VERTEXBUFFER_DYN* vb = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 1000);
    INDEXBUFFER_STATIC ib;
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    ib.create(6, indices);
    rm->begin_frame();
    void* p = nullptr;
    vb->lock(10, &p);
    // Ten vertices are used up first so that the base index differs from zero and a missing base
    // would show.
    vb->draw_list();
    sys.clear_calls();
    vb->lock(4, &p);
    vb->draw_indexed(&ib, 0, 2);
    ASSERT_EQ(sys.count_of(FAKE_OP::SET_INDICES), 1u);
    EXPECT_EQ(sys.calls_of(FAKE_OP::SET_INDICES)[0].args[1], 10u);
    // The 4 is the number of vertices locked, not the 6 indices. The zeros beside it are the
    // lowest index and the first index to read.
    const FAKE_CALL draw = sys.calls_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE).at(0);
    EXPECT_EQ((std::vector<DWORD>{draw.args[0], draw.args[1], draw.args[2], draw.args[3]}),
              (std::vector<DWORD>{PT_TRIANGLELIST, 0, 4, 0}));
    // The position moves by the 4 vertices of the batch, from 10 to 14, however many indices refer
    // to them.
    EXPECT_EQ(vb->get_write_position(), 14);
}

class SOFTWARE_BUFFERS : public BUFFERS {
protected:
    void SetUp() override
    {
        ini = "[Grafics]\nVertexProcessing=32\n";
        BUFFERS::SetUp();
    }
};

// With this setting each lock starts at offset 0 with no flags, even after a draw. Ten vertices of
// 16 bytes give the same 160-byte lock twice, where the default setup would append the second at
// 160.
TEST_F(SOFTWARE_BUFFERS, software_processing_always_locks_from_the_start)
{
    VERTEXBUFFER_DYN* vb = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 1000);
    rm->begin_frame();
    sys.clear_calls();
    void* p = nullptr;
    vb->lock(10, &p);
    vb->draw_list();
    vb->lock(10, &p);
    EXPECT_EQ(locks(), (std::vector<std::vector<DWORD>>{{0, 160, 0}, {0, 160, 0}}));
}

// Both diffuse buffers can hold 50 vertices, but the large one was created later and is found
// first. The textured buffer is newer still and is passed over because its format differs. A
// request equal to the capacity, 100 of 100, still fits.
TEST_F(BUFFERS, the_pool_is_searched_by_format_and_size_newest_first)
{
    VERTEXBUFFER_DYN* small = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 100);
    VERTEXBUFFER_DYN* large = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
    VERTEXBUFFER_DYN* textured = rm->create_vb_dyn(&VF_XYZ_TEX1, 100);
    EXPECT_EQ(rm->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 50), large);
    EXPECT_EQ(rm->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 1000), large);
    EXPECT_EQ(rm->get_vb_dyn(VF_XYZ_TEX1.fvf, 100), textured);
    EXPECT_NE(small, nullptr);
    EXPECT_TRUE(g_caught.boxes.empty());
}

// The first request fails on the format and the second on the size, 101 against a capacity of 100.
// As the exit is only recorded, the calls return here with null.
TEST_F(BUFFERS, a_format_not_pooled_ends_the_program)
{
    rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 100);
    EXPECT_EQ(rm->get_vb_dyn(VF_XYZ_NORMAL_TEX1.fvf, 10), nullptr);
    EXPECT_EQ(rm->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 101), nullptr);
    ASSERT_EQ(g_caught.boxes.size(), 2u);
    EXPECT_EQ(g_caught.boxes[0].first, "VERTEXBUFFER_DYN* RESOURCE_MANAGER::get_vb_dyn(DWORD vformat, DWORD minsize)");
    EXPECT_EQ(g_caught.boxes[0].second, "D3D Error (Title)");
    EXPECT_EQ(g_caught.exits, (std::vector<int>{0, 0}));
}

// A failure case runs in two steps around the injected error: prepare runs while the device still
// works, and act must run into the failure. The name becomes part of the test name, and the
// caption is the expected title of the message box.
struct BUFFER_FAILURE {
    const char* name;
    FAKE_OP op;
    void (*prepare)(VERTEXBUFFER_DYN* pooled);
    void (*act)(VERTEXBUFFER_DYN* pooled);
    const char* caption;
};

void nothing(VERTEXBUFFER_DYN*) {}
void lock_three(VERTEXBUFFER_DYN* vb)
{
    void* p = nullptr;
    vb->lock(3, &p);
}

// The two lock rows differ only in prepare. Drawing three vertices first moves the position to 3,
// so the next lock appends since 3 + 3 < 100. Without that the position is 0 and the lock
// discards. Each path reports its own caption.
const BUFFER_FAILURE BUFFER_FAILURES[] = {
    {"dynamic_creation", FAKE_OP::CREATE_VERTEX_BUFFER, nothing,
     [](VERTEXBUFFER_DYN*) { D3D_RENDERER::get_instance()->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 100); },
     "VERTEXBUFFER_DYN::create(...)"},
    {"append_lock", FAKE_OP::VB_LOCK,
     [](VERTEXBUFFER_DYN* vb) {
         lock_three(vb);
         vb->draw_list();
     },
     lock_three, "VERTEXBUFFER_DYN::lock1(...)"},
    {"discard_lock", FAKE_OP::VB_LOCK, nothing, lock_three, "VERTEXBUFFER_DYN::lock2(...)"},
    {"static_creation", FAKE_OP::CREATE_VERTEX_BUFFER, nothing,
     [](VERTEXBUFFER_DYN*) {
         VERTEXBUFFER_STATIC vb;
         vb.create_default(&VF_XYZ_NORMAL_TEX1);
     },
     "VERTEXBUFFER_STATIC::create(...)"},
    {"index_creation", FAKE_OP::CREATE_INDEX_BUFFER, nothing,
     [](VERTEXBUFFER_DYN*) {
         INDEXBUFFER_STATIC ib;
         const WORD i[6] = {};
         ib.create(6, i);
     },
     "INDEXBUFFER_STATIC::create()1"},
    {"index_default", FAKE_OP::CREATE_INDEX_BUFFER, nothing,
     [](VERTEXBUFFER_DYN*) {
         INDEXBUFFER_STATIC ib;
         // A count of zero still creates a device buffer, for the default triangle, so this path
         // can fail although no file is given.
         ib.load(0, nullptr);
     },
     "INDEXBUFFER_STATIC::load()"},
};

class BUFFER_FATAL : public BUFFERS, public ::testing::WithParamInterface<BUFFER_FAILURE> {};

TEST_P(BUFFER_FATAL, device_failures_end_the_program_with_the_operation_named)
{
    VERTEXBUFFER_DYN* pooled = rm->create_vb_dyn(&VF_XYZ_TEX1, 100);
    rm->begin_frame();
    const BUFFER_FAILURE& f = GetParam();
    f.prepare(pooled);
    // The failure is armed only after the pooled buffer exists and prepare has run. Armed earlier,
    // it would hit the setup instead of the operation under test.
    sys.fail(f.op, ERR_OUTOFVIDEOMEMORY, 1);
    f.act(pooled);
    ASSERT_EQ(g_caught.boxes.size(), 1u);
    EXPECT_EQ(g_caught.boxes[0].first, "D3DERR_OUTOFVIDEOMEMORY");
    EXPECT_EQ(g_caught.boxes[0].second, f.caption);
    EXPECT_EQ(g_caught.exits, std::vector<int>{0});
}

// The name generator turns each row's name into the test suffix, so names must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, BUFFER_FATAL, ::testing::ValuesIn(BUFFER_FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

// Creating again with the same count keeps the device buffer and overwrites its contents. Another
// count releases the old buffer before creating the new one. In both cases the buffer stays
// registered just once for device loss, until release() takes it off the list.
TEST_F(BUFFERS, the_same_index_count_refills_the_buffer_a_new_count_replaces_it)
{
    INDEXBUFFER_STATIC ib;
    const int listeners = rm->get_notify_count();
    const WORD a[6] = {0, 1, 2, 3, 4, 5};
    const WORD b[6] = {5, 4, 3, 2, 1, 0};
    ib.create(6, a);
    ib.create(6, b);
    EXPECT_EQ(sys.count_of(FAKE_OP::CREATE_INDEX_BUFFER), 1u);
    EXPECT_EQ(rm->get_notify_count(), listeners + 1);
    EXPECT_EQ(ib.get_data()[0], 5);
    // get_data() reads the copy in memory, so the device buffer is locked as well to show that the
    // refill reached it.
    BYTE* bits = nullptr;
    ib.get_buffer()->lock(0, 0, &bits, 0);
    EXPECT_EQ(reinterpret_cast<WORD*>(bits)[0], 5);
    ib.get_buffer()->unlock();

    sys.clear_calls();
    const WORD c[3] = {0, 1, 2};
    ib.create(3, c);
    const std::vector<std::string> calls = sys.call_texts();
    ASSERT_GE(calls.size(), 2u);
    // rfind with position 0 matches only at the start of the text, which makes it a prefix test.
    // The 6 in the next check is in bytes: 3 indices of 2 bytes each.
    EXPECT_EQ(calls[0].rfind("ib_release", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("create_index_buffer(6", 0), 0u) << calls[1];
    EXPECT_EQ(rm->get_notify_count(), listeners + 1);
    ib.release();
    EXPECT_EQ(rm->get_notify_count(), listeners);
}

TEST_F(BUFFERS, a_count_of_zero_gives_the_default_triangle)
{
    VERTEXBUFFER_STATIC vb;
    vb.load(&VF_XYZ_NORMAL_TEX1, 0, nullptr);
    ASSERT_EQ(vb.get_count(), 3);
    // This is one 32-byte vertex: position at the origin, normal along +z, texture coordinates
    // zero. All three vertices are the same, so the default triangle has no area.
    const float expected[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(vb.get_data() + 32 * i, expected, 32), 0) << i;
    }
    vb.load(&VF_XYZ_DIFFUSE, 0, nullptr);
    const BYTE zeros[48] = {};
    EXPECT_EQ(std::memcmp(vb.get_data(), zeros, 48), 0);

    // The substitute triangle names vertex 0 alone: invisible over the default
    // vertices and never past the vertices of a mesh that has only one.
    INDEXBUFFER_STATIC ib;
    ib.load(0, nullptr);
    ASSERT_EQ(ib.get_count(), 3);
    EXPECT_EQ((std::vector<WORD>(ib.get_data(), ib.get_data() + 3)), (std::vector<WORD>{0, 0, 0}));
    const WORD unused[3] = {4, 5, 6};
    // With a count of zero the data passed in is ignored, and the result matches load() without a
    // file.
    ib.create(0, unused);
    ASSERT_EQ(ib.get_count(), 3);
    EXPECT_EQ((std::vector<WORD>(ib.get_data(), ib.get_data() + 3)), (std::vector<WORD>{0, 0, 0}));
}

// Both loads read on from the file's current position, so the vertices must be loaded before the
// indices, in the order they were written. The file holds 2 vertices of 20 bytes and 2 indices of
// 2 bytes.
TEST_F(BUFFERS, loads_read_the_file_and_a_short_file_leaves_zeros)
{
    const std::string path = folder + "/mesh.bin";
    const float v[5 * 2] = {1, 2, 3, 0.5f, 0.25f, 4, 5, 6, 0.75f, 1};
    const WORD i[2] = {7, 9};
    std::string bytes(reinterpret_cast<const char*>(v), sizeof v);
    bytes.append(reinterpret_cast<const char*>(i), sizeof i);
    kt_test::write_file(path, bytes);

    FILE_BIN file;
    ASSERT_TRUE(file.open_read(path.c_str()));
    VERTEXBUFFER_STATIC vb;
    vb.load(&VF_XYZ_TEX1, 2, &file);
    INDEXBUFFER_STATIC ib;
    ib.load(4, &file);  // two indices short
    EXPECT_EQ(std::memcmp(vb.get_data(), v, sizeof v), 0);
    EXPECT_EQ((std::vector<WORD>(ib.get_data(), ib.get_data() + 4)), (std::vector<WORD>{7, 9, 0, 0}));

    const std::string out_path = folder + "/out.bin";
    FILE_BIN out;
    ASSERT_TRUE(out.open_write(out_path.c_str()));
    vb.write(&out);
    ib.write(&out);
    out.close();
    // Only raw data is written, with no header or count: 40 bytes of vertices and 4 indices of 2
    // bytes, the two zero-filled ones included.
    EXPECT_EQ(kt_test::read_file(out_path).size(), sizeof v + 8);
}

// Six vertices make 6 / 3 = 2 triangles as a list and 6 - 2 = 4 as a strip. draw_range takes the
// first vertex and then the primitive count.
TEST_F(BUFFERS, static_draws_count_primitives_by_type)
{
    VERTEXBUFFER_STATIC vb;
    const float v[6 * 3 * 3] = {};
    vb.create(&VF_XYZ_DIFFUSE, 6, v);
    sys.clear_calls();
    vb.draw(PT_TRIANGLELIST);
    vb.draw(PT_TRIANGLESTRIP);
    vb.draw_range(2, 1, PT_TRIANGLELIST);
    EXPECT_EQ(draws(), (std::vector<std::vector<DWORD>>{
                           {PT_TRIANGLELIST, 0, 2}, {PT_TRIANGLESTRIP, 0, 4}, {PT_TRIANGLELIST, 2, 1}}));
    vb.release();
    sys.clear_calls();
    vb.draw(PT_TRIANGLELIST);  // no buffer, nothing drawn
    EXPECT_EQ(sys.calls().size(), 0u);
}

// An element's offset is the sum of the sizes before it, and -1 if the format lacks it. For 0x342
// and 0x300 that is 12 bytes of position, 4 of diffuse and two texture pairs of 8, giving 32.
TEST_F(BUFFERS, element_offsets_follow_the_vertex_layout)
{
    struct CASE {
        VFORMAT format;
        DWORD element;
        int offset;
    };
    const CASE cases[] = {
        {VF_XYZ_NORMAL_TEX1, 0x100, 24}, {VF_XYZ_DIFFUSE_TEX1, 0x40, 12}, {VF_XYZ_DIFFUSE_TEX1, 0x100, 16},
        {VF_XYZ_DIFFUSE, 0x100, -1},     {VF_XYZ_NORMAL_DIFFUSE, 0x10, 12}, {VF_XYZ_NORMAL_DIFFUSE, 0x40, 24},
        {VF_XYZ_TEX1, 0x200, -1},        {{0x342, 40}, 0x300, 32},          {VF_XYZ_TEX1, 0x80, -1},
    };
    for (const CASE& c : cases) {
        VERTEXBUFFER_STATIC vb;
        vb.create_default(&c.format);
        EXPECT_EQ(vb.get_element_offset(c.element), c.offset) << std::hex << c.format.fvf << " " << c.element;
    }
    VERTEXBUFFER_STATIC vb;
    vb.create_default(&VF_XYZ_NORMAL_DIFFUSE_TEX1);
    EXPECT_TRUE(vb.has_normal());
    EXPECT_TRUE(vb.has_diffuse());
    EXPECT_FALSE(vb.has_specular());
    EXPECT_EQ(vb.get_tex_count(), 1);
    // The default buffer has 3 vertices of 12 + 12 + 4 + 8 = 36 bytes.
    EXPECT_EQ(vb.get_size(), 108);
}

TEST_F(BUFFERS, transform_moves_positions_and_turns_normals_then_uploads)
{
    struct V {
        // The fields must match the 32-byte layout of the format, because vertex memory is
        // reinterpreted as this struct below.
        float x, y, z, nx, ny, nz, u, v;
    };
    const V vertices[3] = {{1, 0, 0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0}};
    VERTEXBUFFER_STATIC vb;
    vb.create(&VF_XYZ_NORMAL_TEX1, 3, vertices);
    D3DXMATRIX scale, rotate, m;
    D3DXMatrixScaling(&scale, 2.0f, 1.0f, 1.0f);
    D3DXMatrixRotationZ(&rotate, 1.5707964f);
    // Vectors are multiplied from the left, so the scale applies first: (1,0,0) becomes (2,0,0)
    // and then (0,2,0). With the factors swapped, y would end as 1.
    D3DXMatrixMultiply(&m, &scale, &rotate);
    vb.transform(&m, TRUE);
    const V* out = reinterpret_cast<const V*>(vb.get_data());
    EXPECT_NEAR(out[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(out[0].y, 2.0f, 1e-5f);  // scaled, then turned onto y
    EXPECT_NEAR(out[0].ny, 1.0f, 1e-5f);  // the normal stays unit length
    EXPECT_NEAR(out[1].x, -1.0f, 1e-5f);
    BYTE* bits = nullptr;
    vb.get_buffer()->lock(0, 0, &bits, 0);
    EXPECT_EQ(std::memcmp(bits, out, sizeof vertices), 0);
    vb.get_buffer()->unlock();
}

// Without vertices both calls still fill their results, with radius 1 and extent 1 along the
// standard axes. The structs start zeroed, so the ones can only come from the calls.
TEST_F(BUFFERS, bounds_of_an_empty_buffer_are_the_unit_sphere_and_box)
{
    VERTEXBUFFER_STATIC vb;
    BOUNDING_SPHERE sphere{};
    COLL::BBOX box{};
    vb.calc_bounding_sphere(&sphere);
    vb.calc_bbox(&box);
    EXPECT_EQ(sphere.radius, 1.0f);
    EXPECT_EQ(sphere.local_centre.x, 0.0f);
    EXPECT_EQ(box.extent[0], 1.0f);
    EXPECT_EQ(box.local.axis[2].z, 1.0f);
    const float v[3 * 3] = {-2, 0, 0, 2, 0, 0, 0, 0, 0};
    const VFORMAT xyz{0x002, 12};
    vb.create(&xyz, 3, v);
    vb.calc_bbox(&box);
    // The extent is half the size of the box: x runs from -2 to 2, which gives 2.
    EXPECT_NEAR(box.extent[0], 2.0f, 1e-5f);
}

// A static buffer stays registered through a loss and is restored as a listener. A pooled one
// leaves the list during the loss and is recreated by the manager itself, so the count stays one
// lower after the reset.
TEST_F(BUFFERS, loss_and_reset_go_to_the_listeners_then_the_pool)
{
    VERTEXBUFFER_DYN* pooled = rm->create_vb_dyn(&VF_XYZ_DIFFUSE, 100);
    VERTEXBUFFER_STATIC vb;
    vb.create_default(&VF_XYZ_DIFFUSE);
    const int listeners = rm->get_notify_count();
    rm->on_device_lost(TRUE);
    EXPECT_EQ(vb.get_buffer(), nullptr);
    EXPECT_EQ(pooled->get_buffer(), nullptr);
    EXPECT_EQ(rm->get_notify_count(), listeners - 1);  // the pooled buffer left the list
    EXPECT_EQ(sys.live_resources(true), 0);
    rm->on_device_reset();
    EXPECT_NE(vb.get_buffer(), nullptr);
    EXPECT_NE(pooled->get_buffer(), nullptr);
    // The position is set to the full capacity, so the next lock can't append and has to discard
    // the fresh buffer's contents.
    EXPECT_EQ(pooled->get_write_position(), 100);
    EXPECT_EQ(rm->get_notify_count(), listeners - 1);
}

}  // namespace
