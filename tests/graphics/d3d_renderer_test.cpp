// The renderer on the recording fake: what it makes of the settings file, the
// fall-backs of device creation, its default states and wrappers, and the
// lost-device protocol.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_renderer_fixture.h"
#include "graphics/index_buffer.h"
#include "platform/d3dx_math.h"
#include "platform/system_clock.h"

using namespace platform;
using kt_test::g_caught;

namespace {

// Checks device creation, default states, wrappers and recovery from a lost device by driving one
// renderer and reading back the calls it made and the state it left. A test first arranges sys
// (modes, caps, failures to inject), then calls create with the text of a settings file, and last
// compares present parameters, device state or recorded calls. Two parameterised fixtures run
// tables of creation cases, one for devices that get made and one for failures that end the
// process. The lost-device fixture adds live buffers, listeners and a hand-moved clock kept in
// globals, and there begin_scene is the call that notices a loss and performs the reset.
class RENDERER : public kt_test::FAKE_RENDERER_TEST {};

// One row of the creation table: the settings text and fake set-up go in, the remaining fields are
// what the present parameters must hold afterwards. The last entry of attempts is the one that
// succeeded, so the vertex processing mode expected of the renderer is taken from it.
struct CREATION_CASE {
    const char* name;
    const char* ini;
    void (*setup)(FAKE_CONFIG* config, FAKE_GRAPHICS* sys);
    std::vector<DWORD> attempts;  // creation flags in the order tried
    DWORD depth;
    DWORD samples;
    BOOL windowed;
    UINT width, height;
    FORMAT back_buffer;
};

// Stands in for rows that need no preparation; the test calls setup without a null check, so a row
// must name some function.
void no_setup(FAKE_CONFIG*, FAKE_GRAPHICS*) {}

// Flags combine a vertex processing bit with 0x04, which is in every attempt: 0x44 is hardware,
// 0x84 mixed, 0x24 software. Windowed rows expect a size of 0 by 0, which in Direct3D leaves the
// back buffer to take the size of the window's client area.
const CREATION_CASE CREATION_CASES[] = {
    {"no_grafics_section_gives_the_windowed_defaults", "[Other]\nX=1\n", no_setup, {0x84}, FMT_D16, 0, TRUE, 0, 0,
     FMT_X8R8G8B8},
    {"hardware_refused_falls_back_to_mixed_without_a_box", "[Grafics]\nVertexProcessing=64\n",
     [](FAKE_CONFIG*, FAKE_GRAPHICS* sys) {
         // The mask 0xE0 picks out the vertex processing bits before the comparison. The first
         // attempt, 0x44, masks to 0x40 and is refused; the second, 0x84, masks to 0x80 and goes
         // through.
         sys->fail(FAKE_OP::CREATE_DEVICE, ERR_NOTAVAILABLE, -1, CREATE_HARDWARE_VERTEXPROCESSING, 0xE0);
     },
     {0x44, 0x84}, FMT_D16, 0, TRUE, 0, 0, FMT_X8R8G8B8},
    {"hardware_and_mixed_refused_end_in_software", "[Grafics]\nVertexProcessing=64\n",
     [](FAKE_CONFIG*, FAKE_GRAPHICS* sys) {
         // Two failures are registered side by side, one for each mode, so the attempts run
         // through 0x44 and 0x84 before 0x24 succeeds.
         sys->fail(FAKE_OP::CREATE_DEVICE, ERR_NOTAVAILABLE, -1, CREATE_HARDWARE_VERTEXPROCESSING, 0xE0);
         sys->fail(FAKE_OP::CREATE_DEVICE, ERR_NOTAVAILABLE, -1, CREATE_MIXED_VERTEXPROCESSING, 0xE0);
     },
     {0x44, 0x84, 0x24}, FMT_D16, 0, TRUE, 0, 0, FMT_X8R8G8B8},
    {"any_other_mode_starts_with_software", "[Grafics]\nVertexProcessing=7\n", no_setup, {0x24}, FMT_D16, 0, TRUE, 0,
     0, FMT_X8R8G8B8},
    {"full_screen_mode_not_listed_runs_at_640_by_480", "[Grafics]\nWindowed=No\nXres=1280\nYres=1024\n",
     [](FAKE_CONFIG* c, FAKE_GRAPHICS*) { c->modes = {{1024, 768, 60, FMT_R5G6B5}}; }, {0x84}, FMT_D16, 0, FALSE, 640,
     480, FMT_R5G6B5},
    {"full_screen_takes_the_listed_mode_with_the_highest_rate",
     "[Grafics]\nWindowed=No\nXres=1024\nYres=768\nFormat=23\n",
     [](FAKE_CONFIG* c, FAKE_GRAPHICS*) {
         // Format 23 is FMT_R5G6B5, so the 100 Hz mode, listed in another format, must not win
         // although its rate is the highest of the four. This table checks only the size and
         // format taken; the rate has its own test below.
         c->modes = {{1024, 768, 60, FMT_R5G6B5}, {1024, 768, 85, FMT_R5G6B5}, {1024, 768, 75, FMT_R5G6B5},
                     {1024, 768, 100, FMT_X8R8G8B8}};
     },
     {0x84}, FMT_D16, 0, FALSE, 1024, 768, FMT_R5G6B5},
    {"four_samples_asked_two_supported_gives_two", "[Grafics]\nMultisampling=4\nZBufferFormat=75\n",
     [](FAKE_CONFIG* c, FAKE_GRAPHICS*) {
         // Four samples are listed for the colour format but not for FMT_D24S8, while two are
         // listed for both. The count has to suit the back buffer and the depth buffer together,
         // so 4 drops to 2.
         c->multisample = {{FMT_X8R8G8B8, 2}, {FMT_D24S8, 2}, {FMT_X8R8G8B8, 4}};
     },
     {0x84}, FMT_D24S8, 2, TRUE, 0, 0, FMT_X8R8G8B8},
    {"one_sample_means_none", "[Grafics]\nMultisampling=1\n",
     [](FAKE_CONFIG* c, FAKE_GRAPHICS*) { c->multisample = {{FMT_X8R8G8B8, 2}, {FMT_D16, 2}}; }, {0x84}, FMT_D16, 0,
     TRUE, 0, 0, FMT_X8R8G8B8},
    {"unsupported_depth_falls_back_to_d16", "[Grafics]\nZBufferFormat=75\n",
     [](FAKE_CONFIG* c, FAKE_GRAPHICS*) { c->depth_formats = {FMT_D16}; }, {0x84}, FMT_D16, 0, TRUE, 0, 0,
     FMT_X8R8G8B8},
};

// Joins the fake renderer set-up with the table, so each row runs as a test of its own with a
// fresh fixture.
class RENDERER_CREATION : public RENDERER, public ::testing::WithParamInterface<CREATION_CASE> {};

// The set-up must run before create, because creation is when the renderer asks for modes, formats
// and sample counts. Comparing the whole list of flags also catches a needless extra attempt, not
// just a wrong final mode.
TEST_P(RENDERER_CREATION, makes_the_device_the_settings_ask_for)
{
    const CREATION_CASE& c = GetParam();
    c.setup(&sys.config, &sys);
    create(c.ini);
    ASSERT_NE(renderer->get_device(), nullptr);
    // A refused mode that has a fall-back must stay silent; a message box is for failures the
    // fatal and adapter tests cover.
    EXPECT_TRUE(g_caught.boxes.empty());
    EXPECT_EQ(creation_flags(), c.attempts);
    // Masking with 0xE0 drops the 0x04 flag, so an attempt of 0x84 is reported as 0x80.
    EXPECT_EQ(renderer->get_vertex_processing(), c.attempts.back() & 0xE0);
    const PRESENT_PARAMETERS* p = renderer->get_present_parameters();
    EXPECT_EQ(p->auto_depth_stencil_format, c.depth);
    EXPECT_EQ(p->multisample_type, c.samples);
    EXPECT_EQ(p->windowed, c.windowed);
    EXPECT_EQ(p->back_buffer_width, c.width);
    EXPECT_EQ(p->back_buffer_height, c.height);
    EXPECT_EQ(p->back_buffer_format, c.back_buffer);
    EXPECT_EQ(p->swap_effect, SWAPEFFECT_DISCARD);
    // A windowed device is expected to leave the back buffer count at 0, a full-screen one to ask
    // for exactly one.
    EXPECT_EQ(p->back_buffer_count, c.windowed ? 0u : 1u);
    EXPECT_EQ(renderer->is_fullscreen(), !c.windowed);
    EXPECT_TRUE(D3D_RENDERER::device_exists());
}

// The row's name becomes the test's name, so names in the table must be unique and hold only
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(, RENDERER_CREATION, ::testing::ValuesIn(CREATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The 85 Hz mode stands in the middle of the list, so taking simply the first or the last match
// would give 60 or 75 and fail.
TEST_F(RENDERER, full_screen_refresh_rate_is_the_best_listed_one)
{
    sys.config.modes = {{1024, 768, 60, FMT_R5G6B5}, {1024, 768, 85, FMT_R5G6B5}, {1024, 768, 75, FMT_R5G6B5}};
    create("[Grafics]\nWindowed=No\nXres=1024\nYres=768\n");
    EXPECT_EQ(renderer->get_present_parameters()->fullscreen_refresh_rate, 85u);
}

// The file asks for 800 by 600 but the device ends up at 640 by 480. The getters must report what
// was obtained, since code that lays things out by the requested size would miss the real screen.
TEST_F(RENDERER, the_screen_size_is_the_back_buffer_the_device_made)
{
    create("[Grafics]\nWindowed=No\nXres=800\nYres=600\n");
    EXPECT_EQ(renderer->get_width(), 640);
    EXPECT_EQ(renderer->get_height(), 480);
}

// A newly built manipulator and a settings file without texture keys give different values: DXT1,
// DXT5 and mipmaps on against R5G6B5, A4R4G4B4 and mipmaps off. Creation therefore overwrites the
// constructor's values even where the file is silent.
TEST_F(RENDERER, texture_settings_come_from_the_file_with_their_defaults)
{
    const TEXTURELOAD_MANIPULATOR fresh;
    EXPECT_EQ(fresh.get_format_opaque(), FMT_DXT1);
    EXPECT_EQ(fresh.get_format_alpha(), FMT_DXT5);
    EXPECT_EQ(fresh.get_mipmaps(), TRUE);
    create("[Grafics]\nWindowed=Yes\n");
    TEXTURELOAD_MANIPULATOR* t = renderer->get_textureload_manipulator();
    EXPECT_EQ(t->get_format_opaque(), FMT_R5G6B5);
    EXPECT_EQ(t->get_format_alpha(), FMT_A4R4G4B4);
    EXPECT_EQ(t->get_mipmaps(), FALSE);
    EXPECT_EQ(t->get_width(), 0);
    renderer->destroy();
    create("[Grafics]\nTextureNonAlphaFormat=22\nTextureAlphaFormat=21\nGenerateMipMaps=Yes\n");
    // The pointer t was fetched before destroy and is still used here, so the manipulator must
    // outlive the device and take the new settings in place.
    EXPECT_EQ(t->get_format_opaque(), FMT_X8R8G8B8);
    EXPECT_EQ(t->get_format_alpha(), FMT_A8R8G8B8);
    EXPECT_EQ(t->get_mipmaps(), TRUE);
}

// Looks for the order of the first matching calls: clear the target, clear depth and stencil,
// present. The colour 4278190080 is 0xFF000000, opaque black; the flags are 1 for the target and 6
// for depth (2) plus stencil (4).
TEST_F(RENDERER, creation_shows_black_at_once)
{
    create("");
    const std::vector<std::string> calls = sys.call_texts();
    // Gives the index of the first recorded call that starts with the prefix, or -1 when there is
    // none. Searching backwards from position 0 can match only at the start of the text.
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        }
        return -1;
    };
    const int target = at("clear(1, 4278190080");
    const int depth = at("clear(6,");
    const int present = at("present(");
    // Only the target needs a check against -1: the two comparisons that follow demand larger
    // indices, so a missing depth clear or present fails them.
    ASSERT_GE(target, 0);
    EXPECT_GT(depth, target);
    EXPECT_GT(present, depth);
}

// A row holds the failure to inject and the box expected for it: text is the name of the error
// code, caption the call that failed.
struct FATAL_CASE {
    const char* name;
    void (*setup)(FAKE_GRAPHICS* sys);
    const char* text;
    const char* caption;
};

// The first row gives no mask, so hardware, mixed and software attempts are refused alike and no
// fall-back is left.
const FATAL_CASE FATAL_CASES[] = {
    {"every_vertex_processing_mode_refused",
     [](FAKE_GRAPHICS* sys) { sys->fail(FAKE_OP::CREATE_DEVICE, ERR_NOTAVAILABLE); }, "D3DERR_NOTAVAILABLE",
     "CreateDevice()"},
    {"desktop_mode_unknown",
     [](FAKE_GRAPHICS* sys) { sys->fail(FAKE_OP::GET_ADAPTER_DISPLAY_MODE, ERR_INVALIDCALL); }, "D3DERR_INVALIDCALL",
     "GetAdapterDisplayMode()"},
};

class RENDERER_FATAL : public RENDERER, public ::testing::WithParamInterface<FATAL_CASE> {};

// The exit is recorded in g_caught instead of ending the test program, so control comes back here
// and the state left behind can be examined: one box, one exit with code 0 and no device.
TEST_P(RENDERER_FATAL, shows_a_box_and_ends_the_process)
{
    GetParam().setup(&sys);
    create("");
    ASSERT_EQ(g_caught.boxes.size(), 1u);
    EXPECT_EQ(g_caught.boxes[0].first, GetParam().text);
    EXPECT_EQ(g_caught.boxes[0].second, GetParam().caption);
    EXPECT_EQ(g_caught.exits, std::vector<int>{0});
    EXPECT_EQ(renderer->get_device(), nullptr);
    EXPECT_FALSE(D3D_RENDERER::device_exists());
}

INSTANTIATE_TEST_SUITE_P(, RENDERER_FATAL, ::testing::ValuesIn(FATAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Contrast with the fatal cases: these two failures each show a box, but no exit follows. The mode
// enumeration fails once only, and the wanted 1024 by 768 mode must still be found, so one failed
// entry may not end the search.
TEST_F(RENDERER, adapter_failures_are_shown_and_creation_goes_on)
{
    sys.config.modes = {{800, 600, 60, FMT_R5G6B5}, {1024, 768, 60, FMT_R5G6B5}};
    sys.fail(FAKE_OP::GET_ADAPTER_IDENTIFIER, E_FAIL);
    sys.fail(FAKE_OP::ENUM_ADAPTER_MODES, E_FAIL, 1);
    create("[Grafics]\nWindowed=No\nXres=1024\nYres=768\n");
    ASSERT_EQ(g_caught.boxes.size(), 2u);
    EXPECT_EQ(g_caught.boxes[0], (std::pair<std::string, std::string>{"E_FAIL", "GetAdapterIdentifier()"}));
    EXPECT_EQ(g_caught.boxes[1], (std::pair<std::string, std::string>{"E_FAIL", "EnumAdapterModes()"}));
    EXPECT_TRUE(g_caught.exits.empty());
    EXPECT_EQ(renderer->get_present_parameters()->back_buffer_width, 1024u);
}

// Pins the states that drawing code may rely on without setting them. Depth testing is expected as
// ZB_USEW rather than plain TRUE, and the lost-device test checks that same state again after a
// reset.
TEST_F(RENDERER, default_states_are_set_after_creation)
{
    create("");
    struct EXPECTED {
        RENDER_STATE state;
        DWORD value;
    };
    const EXPECTED expected[] = {
        {RS_ALPHAREF, 1},           {RS_FILLMODE, FILL_SOLID},     {RS_LIGHTING, TRUE},
        {RS_CULLMODE, CULL_CCW},    {RS_DITHERENABLE, TRUE},       {RS_AMBIENT, 0xFFFFFFFF},
        {RS_SHADEMODE, SHADE_GOURAUD}, {RS_COLORVERTEX, TRUE},     {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHAFUNC, CMP_GREATEREQUAL}, {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA},
        {RS_LOCALVIEWER, FALSE},    {RS_NORMALIZENORMALS, FALSE},  {RS_SPECULARENABLE, TRUE},
        {RS_ZENABLE, ZB_USEW},      {RS_STENCILENABLE, FALSE},
    };
    for (const EXPECTED& e : expected) {
        EXPECT_EQ(state(e.state), e.value) << "state " << e.state;
    }
    DEVICE* d = renderer->get_device();
    DWORD v = 0;
    d->get_texture_stage_state(0, TSS_COLORARG1, &v);
    EXPECT_EQ(v, TA_TEXTURE);
    d->get_texture_stage_state(0, TSS_ALPHAOP, &v);
    EXPECT_EQ(v, TOP_MODULATE);
    d->get_texture_stage_state(0, TSS_MIPFILTER, &v);
    EXPECT_EQ(v, TEXF_LINEAR);
    DEVICE_MATERIAL m{};
    d->get_material(&m);
    EXPECT_EQ(m.diffuse.r, 1.0f);
    EXPECT_EQ(m.ambient.g, 1.0f);
    EXPECT_EQ(m.specular.b, 0.0f);
    // Two elements tell an identity matrix from a zeroed or translated one: _11 must be 1 and _41,
    // the x translation, 0.
    D3DXMATRIX world;
    d->get_transform(transform_world(0), &world);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
}

// The device's limit decides the filter: 1 gives linear filtering with anisotropy 1, and 4 gives
// anisotropic filtering with 4. The caps are changed before create and the renderer destroyed
// after each round, so the second round makes its own device.
TEST_F(RENDERER, filtering_follows_the_devices_anisotropy)
{
    for (DWORD anisotropy : {1u, 4u}) {
        sys.config.caps.max_anisotropy = anisotropy;
        create("");
        DWORD min = 0, mag = 0, max_aniso = 0;
        renderer->get_device()->get_texture_stage_state(0, TSS_MINFILTER, &min);
        renderer->get_device()->get_texture_stage_state(0, TSS_MAGFILTER, &mag);
        renderer->get_device()->get_texture_stage_state(0, TSS_MAXANISOTROPY, &max_aniso);
        const DWORD filter = anisotropy < 4 ? TEXF_LINEAR : TEXF_ANISOTROPIC;
        EXPECT_EQ(min, filter);
        EXPECT_EQ(mag, filter);
        EXPECT_EQ(max_aniso, anisotropy < 4 ? 1u : 4u);
        renderer->destroy();
    }
}

// Compares the complete list of calls, so order and surplus calls count too. State 7 is the depth
// buffer switch, and switching it on sends 2 (ZB_USEW), not 1; 4279246896 is 0xFF102030 in
// decimal.
TEST_F(RENDERER, wrappers_reach_the_device)
{
    create("");
    sys.clear_calls();
    renderer->enable_zbuffer(FALSE);
    renderer->enable_zbuffer(TRUE);
    renderer->enable_lighting(FALSE);
    renderer->clear_target(0xFF102030);
    renderer->clear_zbuffer();
    renderer->clear_zbuffer_stencil();
    D3D_RENDERER::clear_texture(1);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._41 = 5.0f;
    // World matrices are numbered from 256, so index 2 arrives at the device as transform 258
    // while the renderer's own copy stays the identity.
    renderer->set_world(&m, 2);
    EXPECT_EQ(renderer->get_world()->_41, 0.0f);  // only index 0 is kept
    renderer->set_world(&m, 0);
    EXPECT_EQ(renderer->get_world()->_41, 5.0f);
    EXPECT_EQ(sys.call_texts(),
              (std::vector<std::string>{"set_render_state(7, 0)", "set_render_state(7, 2)", "set_render_state(137, 0)",
                                        "clear(1, 4279246896, 0)", "clear(2, 0, 0)", "clear(6, 0, 0)", "set_texture(1, 0)", "set_transform(258)",
                                        "set_transform(256)"}));
}

// The renderer remembers the last reference it sent and skips equal values. It starts at 0, so
// setting 0 sends nothing, and setting 2 twice sends one call.
TEST_F(RENDERER, stencil_reference_is_sent_only_when_it_changes)
{
    create("");
    sys.clear_calls();
    renderer->set_stencil_ref(0);
    EXPECT_EQ(sys.count_of(FAKE_OP::SET_RENDER_STATE), 0u);
    renderer->set_stencil_ref(2);
    renderer->set_stencil_ref(2);
    EXPECT_EQ(sys.count_of(FAKE_OP::SET_RENDER_STATE), 1u);
    EXPECT_EQ(state(RS_STENCILREF), 2u);
    // A reset puts the device's reference back to 0; the cache follows it.
    renderer->get_device()->inject_device_loss(ERR_DEVICENOTRESET);
    // The reset happens inside this call. If the remembered value stayed at 2 while the device
    // fell back to 0, the next set_stencil_ref(2) would be skipped and the device would keep 0.
    renderer->begin_scene();
    EXPECT_EQ(state(RS_STENCILREF), 0u);
    renderer->set_stencil_ref(2);
    EXPECT_EQ(state(RS_STENCILREF), 2u);
}

// A pooled buffer is made first so that destroy has something beyond the device to release. The
// second destroy must be harmless, and begin_scene without a device must answer false rather than
// reach for it.
TEST_F(RENDERER, destroy_releases_everything_once)
{
    create("");
    renderer->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 100);
    renderer->destroy();
    EXPECT_EQ(sys.device(), nullptr);
    EXPECT_EQ(sys.live_resources(false), 0);
    EXPECT_FALSE(D3D_RENDERER::device_exists());
    EXPECT_EQ(renderer->get_resource_manager()->get_pool_count(), 0);
    renderer->destroy();
    EXPECT_FALSE(renderer->begin_scene());
}

// ---- Lost device -------------------------------------------------------------

struct COUNTING_LISTENER : NOTIFY_BASE {
    // Records 1 for a restored device and 0 otherwise, so a test can check both the number of
    // notices and their sense.
    void on_device_event(int kind, BOOL restored) override { events.push_back(restored ? 1 : 0); }
    std::vector<int> events;
};

// A clock the test moves by hand, at the frame timer's own frequency.
int64_t g_ticks = 1;
// Replaced in SetUp by the frame timer's frequency; tick differences then convert to the right
// number of seconds.
int64_t g_frequency = 1000;
int64_t g_ticks_per_read = 0;  // a clock that also moves whenever it is read

// Gives each test a running device with a static vertex buffer, a static index buffer, the frame
// pool and two listeners, so a reset has resources to release and rebuild.
class LOST_DEVICE : public RENDERER {
protected:
    void SetUp() override
    {
        RENDERER::SetUp();
        g_frequency = renderer->get_frametimer()->get_frequency();
        // Static because the clock is installed by address and is read long after SetUp returns.
        // Its functions capture nothing and work on the globals, which lets a test move the time
        // directly.
        static const CLOCK_SOURCE clock{
            [](int64_t* t) {
                g_ticks += g_ticks_per_read;
                *t = g_ticks;
                return true;
            },
            [](int64_t* f) {
                *f = g_frequency;
                return true;
            },
            [] { return static_cast<DWORD>(g_ticks * 1000 / g_frequency); }};
        set_clock_source_for_tests(&clock);
        create("[Grafics]\nZBufferFormat=75\n");
        renderer->get_resource_manager()->create_frame_pool();
        const float vertices[3 * 6] = {0, 0, 0, 1, 2, 3, 1, 0, 0, 4, 5, 6, 0, 1, 0, 7, 8, 9};
        vb.create(&VF_XYZ_TEX1, 3, vertices);
        const WORD indices[3] = {2, 1, 0};
        ib.create(3, indices);
        renderer->add_notify(&first);
        renderer->add_notify(&second);
    }
    void TearDown() override
    {
        // The buffers are released and the clock put back before the base class tears down, while
        // the device they were made on still exists.
        vb.release();
        ib.release();
        set_clock_source_for_tests(nullptr);
        RENDERER::TearDown();
    }
    // Plays one turn of a game loop 20 ms long. present is called even when begin_scene refuses,
    // since that is where the frame timer gets sampled; end_scene must follow only a scene that
    // was begun.
    void frame()
    {
        g_ticks += g_frequency / 50;
        if (renderer->begin_scene()) {
            renderer->end_scene();
        }
        renderer->present(0);
    }

    VERTEXBUFFER_STATIC vb;
    INDEXBUFFER_STATIC ib;
    COUNTING_LISTENER first, second;
};

// ERR_DEVICELOST means the device cannot be reset yet, so no reset may be attempted and no
// listener told. The clock still advances 20 ms in each of the 20 frames, yet game time must equal
// the earlier value exactly, which works only while the timer is paused.
TEST_F(LOST_DEVICE, frames_are_skipped_and_game_time_stops_while_lost)
{
    for (int i = 0; i < 10; ++i) frame();
    const float before = renderer->get_frametimer()->get_time(FALSE);
    renderer->get_device()->inject_device_loss(ERR_DEVICELOST);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(renderer->begin_scene());
        frame();
    }
    EXPECT_FALSE(renderer->is_device_ok());
    EXPECT_TRUE(renderer->get_frametimer()->is_paused());
    EXPECT_EQ(renderer->get_frametimer()->get_frame_time(), 0.0f);
    EXPECT_EQ(renderer->get_frametimer()->get_time(FALSE), before);
    EXPECT_EQ(sys.count_of(FAKE_OP::RESET), 0u);
    EXPECT_TRUE(first.events.empty());
}

// Direct3D refuses a reset while default pool resources exist, so a result of S_OK shows they were
// released first. The count of 6 before and after shows each was made again.
TEST_F(LOST_DEVICE, reset_releases_default_pool_resources_and_rebuilds_them)
{
    const int live = sys.live_resources(true);
    EXPECT_EQ(live, 6);
    renderer->get_device()->inject_device_loss(ERR_DEVICENOTRESET);
    sys.clear_calls();
    EXPECT_FALSE(renderer->begin_scene());  // the frame of the reset is skipped
    EXPECT_EQ(sys.count_of(FAKE_OP::RESET), 1u);
    EXPECT_EQ(sys.calls_of(FAKE_OP::RESET)[0].result, S_OK);  // nothing of the default pool was left
    EXPECT_EQ(sys.live_resources(true), live);
    // A single 1 means one notice per listener, sent with the device restored.
    EXPECT_EQ(first.events, std::vector<int>{1});
    EXPECT_EQ(second.events, std::vector<int>{1});
    EXPECT_TRUE(renderer->is_device_ok());
    EXPECT_FALSE(renderer->get_frametimer()->is_paused());
    EXPECT_EQ(state(RS_ZENABLE), ZB_USEW);  // defaults set again

    // The rebuilt buffers hold the kept copies.
    BYTE* bits = nullptr;
    ASSERT_EQ(vb.get_buffer()->lock(0, 0, &bits, 0), S_OK);
    // Three vertices of five floats, a position and one texture coordinate pair, make 60 bytes.
    EXPECT_EQ(std::memcmp(bits, vb.get_data(), 60), 0);
    vb.get_buffer()->unlock();
    ASSERT_EQ(ib.get_buffer()->lock(0, 0, &bits, 0), S_OK);
    EXPECT_EQ(reinterpret_cast<WORD*>(bits)[0], 2);
    ib.get_buffer()->unlock();
    // The pool survives and serves the next frame.
    EXPECT_NE(renderer->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 100)->get_buffer(), nullptr);
    EXPECT_TRUE(renderer->begin_scene());
}

// Registered in the order 1, 2 and heard as 2, 1. The second frame has no reset, so it must add
// nothing, and the repeated registration of b must not yield a second 2.
TEST_F(LOST_DEVICE, renderer_listeners_hear_of_the_reset_newest_first_and_once)
{
    std::vector<int> order;
    struct ORDERED : NOTIFY_BASE {
        std::vector<int>* order;
        int id;
        void on_device_event(int, BOOL) override { order->push_back(id); }
    } a, b;
    a.order = b.order = &order;
    a.id = 1;
    b.id = 2;
    renderer->add_notify(&a);
    renderer->add_notify(&b);
    renderer->add_notify(&b);  // listed already: stays once
    renderer->get_device()->inject_device_loss(ERR_DEVICENOTRESET);
    frame();
    frame();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // The listeners are locals of this test; leaving them registered would let the renderer keep
    // pointers to destroyed objects.
    renderer->remove_notify(&a);
    renderer->remove_notify(&b);
}

// The injected failure is used up by the first reset. After it the renderer must stay paused and
// tell nobody; the next frame's begin_scene tries again, succeeds and sends the only notice.
TEST_F(LOST_DEVICE, a_failed_reset_is_tried_again_next_frame)
{
    sys.fail(FAKE_OP::RESET, ERR_DEVICELOST, 1);
    renderer->get_device()->inject_device_loss(ERR_DEVICENOTRESET);
    frame();
    EXPECT_FALSE(renderer->is_device_ok());
    EXPECT_TRUE(renderer->get_frametimer()->is_paused());
    EXPECT_TRUE(first.events.empty());
    frame();
    EXPECT_TRUE(renderer->is_device_ok());
    EXPECT_EQ(first.events, std::vector<int>{1});
    EXPECT_EQ(sys.count_of(FAKE_OP::RESET), 2u);
}

// An error that is neither of the two lost-device codes is also answered with a reset. As with any
// reset, that frame is skipped and the following begin_scene succeeds.
TEST_F(LOST_DEVICE, an_unknown_failure_is_recovered_by_a_reset)
{
    renderer->get_device()->inject_device_loss(ERR_DRIVERINTERNALERROR);
    EXPECT_FALSE(renderer->begin_scene());
    EXPECT_TRUE(renderer->is_device_ok());
    EXPECT_FALSE(renderer->get_frametimer()->is_paused());
    EXPECT_TRUE(renderer->begin_scene());
}

// Locking and drawing 30 vertices moves the write position to 30. The next begin_scene must
// replace that with 65535, so no position carries over from one frame to the next.
TEST_F(LOST_DEVICE, begin_scene_starts_every_pooled_buffer_empty)
{
    VERTEXBUFFER_DYN* vb_dyn = renderer->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 10);
    void* p = nullptr;
    ASSERT_TRUE(renderer->begin_scene());
    vb_dyn->lock(30, &p);
    vb_dyn->draw_list();
    EXPECT_EQ(vb_dyn->get_write_position(), 30);
    renderer->end_scene();
    renderer->present(0);
    ASSERT_TRUE(renderer->begin_scene());
    EXPECT_EQ(vb_dyn->get_write_position(), 65535);
}

// With a clock that moves 1 ms at every read, a frame limit that spins on it
// ends, and the game time between two frame samples shows how long present waited.
TEST_F(LOST_DEVICE, present_waits_out_the_frame_limit_before_the_timer_is_sampled)
{
    g_ticks_per_read = g_frequency / 1000;
    struct CASE {
        unsigned max_fps;
        float least, most;  // seconds between the two frame samples
    };
    // The least wait is one frame period, 1/50 = 0.02 s or 1/25 = 0.04 s, and a limit of 0 means
    // no wait. The 5 ms above it allow for the clock reads themselves, each of which moves time on
    // by 1 ms.
    for (const CASE& c : {CASE{0, 0.0f, 0.005f}, CASE{50, 0.02f, 0.025f}, CASE{25, 0.04f, 0.045f}}) {
        SCOPED_TRACE(c.max_fps);
        // This unlimited present takes the first sample, so the difference below covers just the
        // limited one. Were the timer sampled before the wait, the wait would not show in it.
        renderer->present(0);
        const float before = renderer->get_frametimer()->get_time(FALSE);
        renderer->present(c.max_fps);
        const float waited = renderer->get_frametimer()->get_time(FALSE) - before;
        EXPECT_GE(waited, c.least);
        EXPECT_LE(waited, c.most);
    }
    // The global outlives the test, and the others count on a clock that stands still between
    // frames.
    g_ticks_per_read = 0;
}

// One frame moves the clock by a fiftieth of a second, so game time must grow by 0.02 s; the
// tolerance takes up float rounding.
TEST_F(LOST_DEVICE, present_advances_the_frame_timer)
{
    sys.clear_calls();
    const float before = renderer->get_frametimer()->get_time(FALSE);
    frame();
    EXPECT_EQ(sys.count_of(FAKE_OP::PRESENT), 1u);
    EXPECT_NEAR(renderer->get_frametimer()->get_time(FALSE) - before, 0.02f, 1e-4f);
}

}  // namespace
