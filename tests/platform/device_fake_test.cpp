// The recording fake: calls are logged in order, states answer from the table,
// and injected failures hit exactly the calls they name.
#include <gtest/gtest.h>

#include "platform/device_fake.h"
#include "platform/log_capture.h"

using namespace platform;

namespace {

// Back buffer width and height stay 0 from the zero initialisation; the tests here depend only on
// the formats and on the depth buffer being asked for.
PRESENT_PARAMETERS windowed_params()
{
    PRESENT_PARAMETERS p{};
    p.back_buffer_format = FMT_X8R8G8B8;
    p.windowed = TRUE;
    p.enable_auto_depth_stencil = TRUE;
    p.auto_depth_stencil_format = FMT_D16;
    return p;
}

TEST(FAKE_DEVICE, logs_every_call_in_order_with_its_arguments)
{
    FAKE_GRAPHICS sys;
    PRESENT_PARAMETERS p = windowed_params();
    DEVICE* d = nullptr;
    ASSERT_EQ(sys.create_device(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING | CREATE_MULTITHREADED, &p, &d),
              S_OK);
    // Drops the entry for create_device, so that the list compared below holds just the three
    // calls that follow.
    sys.clear_calls();
    d->set_render_state(RS_ALPHAREF, 1);
    d->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
    d->draw_primitive(PT_TRIANGLELIST, 100, 2);
    // Enum arguments are logged as plain numbers: RS_ALPHAREF appears as 24, TSS_COLOROP as 1,
    // TOP_MODULATE and PT_TRIANGLELIST both as 4. A successful call has no result behind it.
    EXPECT_EQ(sys.call_texts(), (std::vector<std::string>{"set_render_state(24, 1)",
                                                           "set_texture_stage_state(0, 1, 4)",
                                                           "draw_primitive(4, 100, 2)"}));
    delete d;
    // Deleting the device also clears the pointer the fake system keeps to it.
    EXPECT_EQ(sys.device(), nullptr);
}

TEST(FAKE_DEVICE, a_failure_can_target_one_creation_mode_and_shows_in_the_log)
{
    FAKE_GRAPHICS sys;
    // The last two arguments are a value and a mask that pick the calls to fail. 0x44 & 0xE0 is
    // 0x40, hardware vertex processing, so the first creation fails; 0x84 & 0xE0 is 0x80, so the
    // second goes through.
    sys.fail(FAKE_OP::CREATE_DEVICE, ERR_NOTAVAILABLE, -1, CREATE_HARDWARE_VERTEXPROCESSING, 0xE0);
    PRESENT_PARAMETERS p = windowed_params();
    DEVICE* d = nullptr;
    EXPECT_EQ(sys.create_device(0, DEVTYPE_HAL, nullptr, 0x44, &p, &d), ERR_NOTAVAILABLE);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(sys.create_device(0, DEVTYPE_HAL, nullptr, 0x84, &p, &d), S_OK);
    ASSERT_NE(d, nullptr);
    // A failed call is logged too, with its result appended. The flags are printed in decimal: 68
    // is 0x44.
    EXPECT_EQ(sys.calls().front().text(), "create_device(68, 80, 0, 1) -> 0x8876086A");
    delete d;
}

TEST(FAKE_DEVICE, counted_failures_run_out)
{
    FAKE_GRAPHICS sys;
    PRESENT_PARAMETERS p = windowed_params();
    DEVICE* d = nullptr;
    sys.create_device(0, DEVTYPE_HAL, nullptr, 0x24, &p, &d);
    VERTEX_BUFFER* vb = nullptr;
    ASSERT_EQ(d->create_vertex_buffer(1600, USAGE_DYNAMIC | USAGE_WRITEONLY, 0x42, POOL_DEFAULT, &vb), S_OK);
    // The 1 is how many calls fail: the next lock uses it up and the one after succeeds.
    sys.fail(FAKE_OP::VB_LOCK, E_FAIL, 1);
    // Starts as a non-null junk pointer, so the null check below proves that the failed lock wrote
    // to it.
    BYTE* out = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(vb->lock(0, 160, &out, LOCK_DISCARD), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(vb->lock(160, 160, &out, LOCK_NOOVERWRITE | LOCK_NOSYSLOCK), S_OK);
    ASSERT_NE(out, nullptr);
    // The lock covers 160 bytes, so index 159 is the last one that may be written.
    out[159] = 7;  // real memory behind a lock
    const auto locks = sys.calls_of(FAKE_OP::VB_LOCK);
    // Both locks are in the log, the failed one first, which makes locks[1] the successful one.
    // Its flags are 0x1000 | 0x800 = 0x1800.
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[1].args[1], 160u);
    EXPECT_EQ(locks[1].args[3], 0x1800u);
    vb->unlock();
    vb->release();
    delete d;
}

TEST(FAKE_DEVICE, format_and_multisample_checks_answer_from_the_configuration)
{
    FAKE_GRAPHICS sys;
    sys.config.depth_formats = {FMT_D16};
    // Pairs of a format and a sample count. Four samples are refused below because just 2 is
    // listed for this format.
    sys.config.multisample = {{FMT_X8R8G8B8, 2}, {FMT_D16, 2}};
    EXPECT_EQ(sys.check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24S8),
              ERR_NOTAVAILABLE);
    EXPECT_EQ(sys.check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16), S_OK);
    EXPECT_EQ(sys.check_device_multisample_type(0, DEVTYPE_HAL, FMT_X8R8G8B8, TRUE, 4), ERR_NOTAVAILABLE);
    EXPECT_EQ(sys.check_device_multisample_type(0, DEVTYPE_HAL, FMT_X8R8G8B8, TRUE, 2), S_OK);
    // The configuration can still be changed after earlier queries. Mode indices run from 0 to
    // count - 1, so index 1 is the 85 Hz entry and index 2 is an invalid call.
    sys.config.modes = {{1024, 768, 60, FMT_R5G6B5}, {1024, 768, 85, FMT_R5G6B5}};
    ASSERT_EQ(sys.get_adapter_mode_count(0), 2u);
    DISPLAY_MODE m;
    ASSERT_EQ(sys.enum_adapter_modes(0, 1, &m), S_OK);
    EXPECT_EQ(m.refresh_rate, 85u);
    EXPECT_EQ(sys.enum_adapter_modes(0, 2, &m), ERR_INVALIDCALL);
}

TEST(FAKE_DEVICE, a_loss_holds_until_a_reset_which_needs_the_default_pool_empty)
{
    FAKE_GRAPHICS sys;
    PRESENT_PARAMETERS p = windowed_params();
    DEVICE* d = nullptr;
    sys.create_device(0, DEVTYPE_HAL, nullptr, 0x84, &p, &d);
    // Moved away from its default, so that the read at the end can tell that the reset restored
    // it.
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    INDEX_BUFFER* ib = nullptr;
    // Placed in the default pool on purpose: a reset is refused while such a resource is alive.
    d->create_index_buffer(6, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &ib);
    d->inject_device_loss(ERR_DEVICENOTRESET);
    EXPECT_EQ(d->test_cooperative_level(), ERR_DEVICENOTRESET);
    EXPECT_EQ(d->reset(&p), ERR_INVALIDCALL);  // the index buffer is still there
    // The refused reset must not end the loss; the caller can release its resources and try again.
    EXPECT_EQ(d->test_cooperative_level(), ERR_DEVICENOTRESET);
    ib->release();
    EXPECT_EQ(d->reset(&p), S_OK);
    EXPECT_EQ(d->test_cooperative_level(), S_OK);
    DWORD cull = 0;
    d->get_render_state(RS_CULLMODE, &cull);
    EXPECT_EQ(cull, CULL_CCW);  // defaults again
    delete d;
}

TEST(FAKE_DEVICE, resources_outliving_the_system_release_quietly)
{
    // Declared outside the block so that the texture is used and released after both the device
    // and the system are gone.
    TEXTURE_2D* t = nullptr;
    {
        FAKE_GRAPHICS sys;
        PRESENT_PARAMETERS p = windowed_params();
        DEVICE* d = nullptr;
        sys.create_device(0, DEVTYPE_HAL, nullptr, 0x84, &p, &d);
        // A level count of 0 asks for the whole mip chain. The longer side goes 256, 128, ... 1,
        // which makes 9 levels, the last at index 8.
        ASSERT_EQ(d->create_texture(256, 128, 0, 0, FMT_DXT1, POOL_MANAGED, &t), S_OK);
        EXPECT_EQ(t->get_level_count(), 9u);
        SURFACE_DESC desc;
        t->get_level_desc(8, &desc);
        EXPECT_EQ(desc.width, 1u);
        EXPECT_EQ(desc.size, 8u);  // one 4x4 block
        delete d;
    }
    LOCKED_RECT r;
    EXPECT_EQ(t->lock_rect(0, &r, nullptr, 0), S_OK);
    // Rows of a block-compressed level are rows of blocks: 256 / 4 = 64 blocks of 8 bytes, so 512
    // bytes.
    EXPECT_EQ(r.pitch, 64 * 8);
    t->release();
}

TEST(FAKE_DEVICE, textures_come_in_every_image_format_with_the_nearest_one_where_none_is_held)
{
    FAKE_GRAPHICS sys;
    PRESENT_PARAMETERS p = windowed_params();
    DEVICE* d = nullptr;
    sys.create_device(0, DEVTYPE_HAL, nullptr, 0x84, &p, &d);
    kt_test::LOG_CAPTURE log;
    // Each row gives the format asked for, the one the texture really gets, and the level's size.
    // R8G8B8 takes 4 * 2 * 3 = 24 bytes; a DXT format still needs one whole block, 8 bytes for
    // DXT1 and 16 for DXT5. A8R3G3B2 is the one row where the two formats differ.
    const struct {
        FORMAT asked, made;
        UINT bytes;  // of a 4 x 2 level
    } cases[] = {
        {FMT_R8G8B8, FMT_R8G8B8, 24},       {FMT_A8R8G8B8, FMT_A8R8G8B8, 32}, {FMT_X8R8G8B8, FMT_X8R8G8B8, 32},
        {FMT_R5G6B5, FMT_R5G6B5, 16},       {FMT_X1R5G5B5, FMT_X1R5G5B5, 16}, {FMT_A1R5G5B5, FMT_A1R5G5B5, 16},
        {FMT_A4R4G4B4, FMT_A4R4G4B4, 16},   {FMT_R3G3B2, FMT_R3G3B2, 8},      {FMT_A8, FMT_A8, 8},
        {FMT_A8R3G3B2, FMT_A8R8G8B8, 32},   {FMT_X4R4G4B4, FMT_X4R4G4B4, 16}, {FMT_L8, FMT_L8, 8},
        {FMT_A8L8, FMT_A8L8, 16},           {FMT_A4L4, FMT_A4L4, 8},          {FMT_DXT1, FMT_DXT1, 8},
        {FMT_DXT5, FMT_DXT5, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Twice, to see the fall-back told once only.
        for (int i = 0; i < 2; ++i) {
            TEXTURE_2D* t = nullptr;
            ASSERT_EQ(d->create_texture(4, 2, 1, 0, c.asked, POOL_MANAGED, &t), S_OK);
            SURFACE_DESC desc{};
            ASSERT_EQ(t->get_level_desc(0, &desc), S_OK);
            EXPECT_EQ(desc.format, c.made);
            EXPECT_EQ(desc.size, c.bytes);
            t->release();
        }
        // The format query must agree with creation: a format replaced by another one is reported
        // as not available, although creating a texture with it succeeds.
        const bool held = c.asked == c.made;
        EXPECT_EQ(sys.check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, c.asked) == S_OK, held);
    }
    // The table makes 32 textures, two of them by fall-back, yet one message is expected, naming
    // the asked format 29 and the 21 used instead.
    ASSERT_EQ(log.get().size(), 1u);
    EXPECT_NE(log.get()[0].find("format 29"), std::string::npos) << log.get()[0];
    EXPECT_NE(log.get()[0].find("format 21"), std::string::npos) << log.get()[0];
    // A8R3G3B2 is row 9 of the table and each row creates two textures, so its first creation is
    // call 18.
    EXPECT_EQ(sys.calls_of(FAKE_OP::CREATE_TEXTURE)[18].args[3], DWORD(FMT_A8R3G3B2)) << "the log shows what was asked";

    // Formats no image gives stay refused.
    for (FORMAT f : {FMT_P8, FMT_A8P8, FMT_V8U8, FMT_D16, FMT_UYVY}) {
        TEXTURE_2D* t = nullptr;
        EXPECT_EQ(d->create_texture(4, 4, 1, 0, f, POOL_MANAGED, &t), ERR_INVALIDCALL) << f;
        EXPECT_EQ(t, nullptr);
    }
    delete d;
}

}  // namespace
