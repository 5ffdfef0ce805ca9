/*
 * Builds the device from the settings file, runs the frame cycle on it and rebuilds its state
 * after a loss. Creation picks a graphics system, fills m_params for a window or the full screen,
 * then tries the vertex processing modes; a reset uses the same m_params again. Each frame goes
 * through begin_scene, drawing, end_scene and present, and a loss is noticed and repaired only in
 * begin_scene. The state wrappers forward to the device and answer ERR_INVALIDCALL while there is
 * none.
 */
#include "graphics/d3d_renderer.h"

#include <atomic>

#include "foundation/exit_trace.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/system_helpers.h"
#include "graphics/d3d_error_info.h"
#include "graphics/d3d_font.h"
#include "platform/d3dx_math.h"
#include "platform/system_window.h"

using namespace platform;

// Fall-backs for a program without the camera code, which can have no active camera.
[[gnu::weak]] void camera_update_for_renderer(CAMERA*) {}
// The weak attribute lets a normal definition linked into the same program replace this one
// without a duplicate symbol error.
[[gnu::weak]] void camera_activate_for_renderer(CAMERA*) {}

namespace {

// Read by the level loader's thread while the main thread creates or destroys.
std::atomic<BOOL> g_device_exists{FALSE};

constexpr const char* SECTION = "Grafics";
constexpr D3DCOLOR OPAQUE_BLACK = 0xFF000000;
constexpr D3DCOLOR WHITE = 0xFFFFFFFF;
constexpr int FONT_HEIGHT = 20;

}  // namespace

D3D_RENDERER* D3D_RENDERER::get_instance()
{
    // Built on the first call and destroyed at program exit in reverse order of construction, so a
    // static object that calls this in its constructor is destroyed before the renderer.
    static D3D_RENDERER instance;
    return &instance;
}

// The acquire load pairs with the release store in create_device: a thread that reads TRUE also
// sees the device set up before that store.
BOOL D3D_RENDERER::device_exists() { return g_device_exists.load(std::memory_order_acquire); }

D3D_RENDERER::D3D_RENDERER() { D3DXMatrixIdentity(&m_world); }

D3D_RENDERER::~D3D_RENDERER()
{
    destroy();
    EXIT_TRACE::note("D3D_RENDERER");
}

// Only remembered here; a running device keeps its system until the next create() reaches
// open_system.
void D3D_RENDERER::set_graphics_system(GRAPHICS_SYSTEM* system) { m_given_system = system; }

// ---- Creation ------------------------------------------------------------------

void D3D_RENDERER::create(HWND window, const char* ini_file)
{
    // An earlier device must go first: open_system overwrites the system pointers, and the loop in
    // create_device runs only while m_device is null.
    destroy();
    FILE_INI ini(ini_file ? ini_file : "Game.ini");
    const BOOL windowed = ini.get_bool(SECTION, "Windowed", TRUE);
    // Size and format count only for full screen; a window takes the desktop's format and leaves
    // the size fields at 0.
    const int xres = ini.get_int(SECTION, "Xres", 800);
    const int yres = ini.get_int(SECTION, "Yres", 600);
    const int format = ini.get_int(SECTION, "Format", FMT_R5G6B5);
    const int multisampling = ini.get_int(SECTION, "Multisampling", 0);
    const int vertex_processing = ini.get_int(SECTION, "VertexProcessing", CREATE_MIXED_VERTEXPROCESSING);
    // These fall-backs replace the class defaults even when the keys are absent: without settings,
    // textures load as R5G6B5 or A4R4G4B4 without mipmaps, not as DXT with them.
    m_texture_settings_value.format_opaque =
        static_cast<FORMAT>(ini.get_int(SECTION, "TextureNonAlphaFormat", FMT_R5G6B5));
    m_texture_settings_value.format_alpha = static_cast<FORMAT>(ini.get_int(SECTION, "TextureAlphaFormat", FMT_A4R4G4B4));
    m_texture_settings_value.mipmaps = ini.get_bool(SECTION, "GenerateMipMaps", FALSE);
    const FORMAT z_format = static_cast<FORMAT>(ini.get_int(SECTION, "ZBufferFormat", FMT_D16));

    if (windowed) {
        create_windowed(window, multisampling, vertex_processing, z_format);
    } else {
        const VIDEOMODE wanted{static_cast<UINT>(xres), static_cast<UINT>(yres), 0, static_cast<FORMAT>(format)};
        create_fullscreen(window, wanted, multisampling, vertex_processing, z_format);
    }
}

bool D3D_RENDERER::open_system(const char* failure_text)
{
    // A system handed in wins and is never stored in m_own_system, so destroy() does not delete
    // it. On false the caller must stop, as m_system is null.
    m_system = m_given_system;
    if (!m_system) {
        m_own_system = create_gl_graphics_system();
        m_system = m_own_system;
    }
    if (!m_system) {
        D3D_ERRORINFO::get_instance()->fatal_text(failure_text);
        return false;
    }
    return true;
}

void D3D_RENDERER::create_windowed(HWND window, int multisampling, int vertex_processing, FORMAT z_format)
{
    if (!open_system("Failed: \t(D3D_SDK_VERSION);")) {
        return;
    }
    m_fullscreen = FALSE;
    m_window = window;
    ADAPTERINFO adapter;
    adapter.init(m_system, 0);
    DISPLAY_MODE desktop{};
    HRESULT hr = m_system->get_adapter_display_mode(0, &desktop);
    if (FAILED(hr)) {
        D3D_ERRORINFO::get_instance()->fatal(hr, "GetAdapterDisplayMode()");
        return;
    }
    // Starts from zeroed fields, so nothing of an earlier full-screen setup, such as its size or
    // refresh rate, survives into the window.
    m_params = PRESENT_PARAMETERS{};
    m_params.back_buffer_format = desktop.format;
    m_params.swap_effect = SWAPEFFECT_DISCARD;
    m_params.device_window = window;
    m_params.windowed = TRUE;
    m_params.enable_auto_depth_stencil = TRUE;
    // The depth format must be settled before the sample check below, which tests it together with
    // the colour format.
    m_params.auto_depth_stencil_format = adapter.choose_depth_format(desktop.format, z_format);
    m_params.multisample_type =
        check_multisample(&adapter, desktop.format, m_params.auto_depth_stencil_format, TRUE, multisampling);
    create_device(vertex_processing);
}

void D3D_RENDERER::create_fullscreen(HWND window, const VIDEOMODE& wanted, int multisampling,
                                     int vertex_processing, FORMAT z_format)
{
    if (!open_system("Failed: Direct3DCreate8(D3D_SDK_VERSION);")) {
        return;
    }
    m_fullscreen = TRUE;
    m_window = window;
    ADAPTERINFO adapter;
    adapter.init(m_system, 0);
    const VIDEOMODE* found = adapter.find_mode(&wanted);
    // Without a match the mode falls back to 640x480 in R5G6B5 with refresh rate 0; the configured
    // size is then ignored.
    const VIDEOMODE mode = found ? *found : VIDEOMODE{640, 480, 0, FMT_R5G6B5};
    m_params = PRESENT_PARAMETERS{};
    m_params.back_buffer_width = mode.width;
    m_params.back_buffer_height = mode.height;
    m_params.back_buffer_format = mode.format;
    m_params.back_buffer_count = 1;
    // Direct3D allows multisampling only with the discard effect, which leaves the back buffer's
    // contents undefined after each present.
    m_params.swap_effect = SWAPEFFECT_DISCARD;
    m_params.device_window = window;
    m_params.windowed = FALSE;
    m_params.enable_auto_depth_stencil = TRUE;
    m_params.auto_depth_stencil_format = adapter.choose_depth_format(mode.format, z_format);
    m_params.flags = 0;
    m_params.fullscreen_refresh_rate = mode.refresh_rate;
    m_params.presentation_interval = PRESENT_INTERVAL_DEFAULT;
    m_params.multisample_type =
        check_multisample(&adapter, mode.format, m_params.auto_depth_stencil_format, FALSE, multisampling);
    create_device(vertex_processing);
}

MULTISAMPLE_TYPE D3D_RENDERER::check_multisample(ADAPTERINFO* adapter, FORMAT back_buffer, FORMAT depth,
                                                 BOOL windowed, int requested)
{
    GRAPHICS_SYSTEM* system = adapter->get_system();
    const UINT index = static_cast<UINT>(adapter->get_adapter());
    // Colour and depth must both accept the same count. Requested 4 with a depth format that stops
    // at 2 fails at 4 and 3 and returns 2; requested 1 or 0 skips the loop and returns 0.
    for (int n = requested; n >= 2; --n) {
        const MULTISAMPLE_TYPE samples = static_cast<MULTISAMPLE_TYPE>(n);
        if (SUCCEEDED(system->check_device_multisample_type(index, DEVTYPE_HAL, back_buffer, windowed, samples)) &&
            SUCCEEDED(system->check_device_multisample_type(index, DEVTYPE_HAL, depth, windowed, samples))) {
            return samples;
        }
    }
    return 0;
}

void D3D_RENDERER::create_device(int vertex_processing)
{
    // Tried in this order from the configured mode down: hardware, mixed, software.
    constexpr DWORD MODES[] = {CREATE_HARDWARE_VERTEXPROCESSING, CREATE_MIXED_VERTEXPROCESSING,
                               CREATE_SOFTWARE_VERTEXPROCESSING};
    // The configured mode is the best one tried: mixed starts at index 1 and can fall to software,
    // but never rises to hardware. Any unknown value starts at 2, software only.
    int first = vertex_processing == CREATE_HARDWARE_VERTEXPROCESSING ? 0
                : vertex_processing == CREATE_MIXED_VERTEXPROCESSING  ? 1
                                                                      : 2;
    HRESULT hr = E_FAIL;
    for (int i = first; i < 3 && !m_device; ++i) {
        m_vertex_processing = MODES[i];
        // The multithreaded flag goes with every mode because the level loader makes textures and
        // buffers on its own thread.
        hr = m_system->create_device(0, DEVTYPE_HAL, m_window, MODES[i] | CREATE_MULTITHREADED, &m_params, &m_device);
        if (FAILED(hr)) {
            // Keeps the loop condition and the test below right, whatever a failed call left in
            // the pointer.
            m_device = nullptr;
        }
    }
    if (!m_device) {
        D3D_ERRORINFO::get_instance()->fatal(hr, "CreateDevice()");
        return;
    }
    // Both queries must precede set_default_states, which picks the texture filter from m_caps and
    // centres the cursor by the back buffer size.
    m_device->get_back_buffer_desc(&m_back_buffer);
    m_device->get_device_caps(&m_caps);
    // The window shows black at once, not whatever the desktop left in it.
    m_device->clear(0, nullptr, CLEAR_TARGET, OPAQUE_BLACK, 1.0f, 0);
    m_device->clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 1.0f, 0);
    m_device->present();

    m_device_ok = TRUE;
    m_stencil_ref = 0;
    set_default_states();
    m_timer.reset();
    // Stored last, so another thread sees TRUE only once the device has its default states.
    g_device_exists.store(TRUE, std::memory_order_release);
}

void D3D_RENDERER::destroy()
{
    // Whatever holds device objects goes before the device, and the device before the system that
    // made it. The existence flag stays TRUE until the end, because resources test it before they
    // talk to the device during their release.
    m_resources.release_all(TRUE);
    m_notify.clear();
    delete m_font;
    m_font = nullptr;
    if (m_device) {
        delete m_device;
        m_device = nullptr;
        // The device was the last user of a window closed meanwhile.
        release_destroyed_windows();
    }
    // Null when the system was handed in. m_given_system is kept, so a later create() uses that
    // system again.
    delete m_own_system;
    m_own_system = nullptr;
    m_system = nullptr;
    m_back_buffer = {};  // no device, no back buffer to measure
    g_device_exists.store(FALSE, std::memory_order_release);
}

// ---- Default states -------------------------------------------------------------

void D3D_RENDERER::set_default_states()
{
    if (!m_device) {
        return;
    }
    struct STATE {
        RENDER_STATE state;
        DWORD value;
    };
    // Alpha test and blending are prepared here but not switched on. Once on, alpha 0 fails
    // against reference 1 and alpha 1 of 255 passes; a source alpha of 0.25 mixes a quarter of the
    // new colour with three quarters of the old.
    constexpr STATE STATES[] = {
        {RS_ALPHAREF, 1},
        {RS_FILLMODE, FILL_SOLID},
        {RS_LIGHTING, TRUE},
        {RS_CULLMODE, CULL_CCW},
        {RS_DITHERENABLE, TRUE},
        {RS_AMBIENT, WHITE},
        {RS_SHADEMODE, SHADE_GOURAUD},
        {RS_COLORVERTEX, TRUE},
        {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHAFUNC, CMP_GREATEREQUAL},
        {RS_SRCBLEND, BLEND_SRCALPHA},
        {RS_DESTBLEND, BLEND_INVSRCALPHA},
        {RS_LOCALVIEWER, FALSE},
        {RS_NORMALIZENORMALS, FALSE},
        {RS_SPECULARENABLE, TRUE},
    };
    for (const STATE& s : STATES) {
        m_device->set_render_state(s.state, s.value);
    }
    // Texture and diffuse are multiplied for both alpha and colour: 0.5 times 0.5 gives 0.25, and
    // a white diffuse leaves the texture unchanged.
    m_device->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
    m_device->set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
    m_device->set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
    m_device->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
    m_device->set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
    // Anisotropy is fixed at 4, even on a device that offers 16; one that offers less gets linear
    // filtering.
    if (m_caps.max_anisotropy < 4) {
        m_device->set_texture_stage_state(0, TSS_MINFILTER, TEXF_LINEAR);
        m_device->set_texture_stage_state(0, TSS_MAGFILTER, TEXF_LINEAR);
    } else {
        m_device->set_texture_stage_state(0, TSS_MAXANISOTROPY, 4);
        m_device->set_texture_stage_state(0, TSS_MINFILTER, TEXF_ANISOTROPIC);
        m_device->set_texture_stage_state(0, TSS_MAGFILTER, TEXF_ANISOTROPIC);
    }
    m_device->set_texture_stage_state(0, TSS_MIPFILTER, TEXF_LINEAR);

    // The engine's default material: white diffuse and ambient, no specular.
    DEVICE_MATERIAL material{};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    m_device->set_material(&material);

    // Goes through set_world, so the copy in m_world is reset along with the device's matrix.
    set_world_identity();
    enable_zbuffer(TRUE);
    if (m_window) {
        // An 800x600 back buffer puts the cursor at (400, 300). This happens again after every
        // successful reset.
        set_cursor_pos(m_window, get_width() / 2, get_height() / 2);
    }
}

// ---- Frame ----------------------------------------------------------------------

BOOL D3D_RENDERER::begin_scene()
{
    if (!m_device) {
        return FALSE;
    }
    const HRESULT hr = m_device->test_cooperative_level();
    if (SUCCEEDED(hr)) {
        m_device->begin_scene();
        m_resources.begin_frame();
        return TRUE;
    }
    // m_device_ok is still TRUE only on the first failed frame, so a loss is logged once; the test
    // must stay ahead of the assignment below.
    if (m_device_ok) {
        log_printf("D3D_RENDERER::begin_scene: device lost (%s), frames are skipped until it is reset",
                   D3D_ERRORINFO::get_error_name(hr));
    }
    m_device_ok = FALSE;
    m_timer.pause(TRUE);
    // While the device is reported as lost a reset cannot succeed, so the frame is just skipped
    // and the state is asked again next time.
    if (hr != ERR_DEVICELOST) {
        // Not-reset, and any other failure: a reset is the only way back.
        reset();
    }
    // FALSE even after a successful reset: the device's own begin_scene was not called in this
    // pass, so drawing has to wait for the next frame.
    return FALSE;
}

void D3D_RENDERER::reset()
{
    // Direct3D refuses a reset while default-pool objects exist, so resources and font let go
    // first. A failed reset brings this call again next time, so listeners must bear repeated loss
    // notices. The next draw_text makes a new font.
    m_resources.on_device_lost(TRUE);
    delete m_font;
    m_font = nullptr;
    if (FAILED(m_device->reset(&m_params))) {
        return;  // tried again by the next begin_scene
    }
    // The device is back at its own defaults, the stencil reference 0 among them.
    m_stencil_ref = 0;
    // Resources are rebuilt before the other listeners hear of the reset, so those find them
    // ready. The camera comes after the default states, since it supplies the view and projection
    // that these do not set.
    m_resources.on_device_reset();
    set_default_states();
    m_notify.notify(TRUE);
    m_timer.pause(FALSE);
    if (m_camera) {
        camera_activate_for_renderer(m_camera);
    }
    m_device_ok = TRUE;
    log_line("D3D_RENDERER::reset: device reset, drawing again");
}

void D3D_RENDERER::end_scene()
{
    if (m_device) {
        m_device->end_scene();
    }
}

void D3D_RENDERER::present(unsigned max_fps)
{
    if (m_device) {
        m_device->present();  // a loss shows in the next begin_scene
    }
    // Timer and camera advance even without a device; the camera comes last, after the timer has
    // moved on to the new frame.
    m_timer.limit(max_fps);
    m_timer.update();
    if (m_camera) {
        camera_update_for_renderer(m_camera);
    }
}

// ---- State wrappers -------------------------------------------------------------

HRESULT D3D_RENDERER::set_render_state(RENDER_STATE state, DWORD value)
{
    return m_device ? m_device->set_render_state(state, value) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::get_render_state(RENDER_STATE state, DWORD* out)
{
    // Without a device *out is not written, so check the result before using it.
    return m_device ? m_device->get_render_state(state, out) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::set_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD value)
{
    return m_device ? m_device->set_texture_stage_state(stage, state, value) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::clear_texture(DWORD stage)
{
    // Static, so it acts on the shared instance's device, not on that of some other renderer
    // object.
    DEVICE* device = get_instance()->m_device;
    return device ? device->set_texture(stage, nullptr) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::clear_target(D3DCOLOR color)
{
    return m_device ? m_device->clear(0, nullptr, CLEAR_TARGET, color, 1.0f, 0) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::clear_zbuffer()
{
    // Depth 1.0 is the far end, so with the LESSEQUAL test the first surface drawn at a pixel
    // passes.
    return m_device ? m_device->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::clear_zbuffer_stencil()
{
    return m_device ? m_device->clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 1.0f, 0) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::enable_zbuffer(BOOL on) { return set_render_state(RS_ZENABLE, on ? m_z_mode : ZB_FALSE); }

HRESULT D3D_RENDERER::enable_lighting(BOOL on) { return set_render_state(RS_LIGHTING, on ? TRUE : FALSE); }

void D3D_RENDERER::set_stencil_ref(DWORD ref)
{
    // The reference must change only through here: RS_STENCILREF sent by set_render_state leaves
    // m_stencil_ref behind, and a later call with the remembered value would send nothing.
    if (ref != m_stencil_ref) {
        set_render_state(RS_STENCILREF, ref);
        m_stencil_ref = ref;
    }
}

HRESULT D3D_RENDERER::set_world(const D3DXMATRIX* m, int index)
{
    // Kept before the device check, so get_world() follows even without a device. Other indices go
    // to the device only.
    if (index == 0 && m) {
        m_world = *m;
    }
    return m_device ? m_device->set_transform(transform_world(static_cast<DWORD>(index)), m) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::set_world_identity()
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return set_world(&identity, 0);
}

HRESULT D3D_RENDERER::set_view(const D3DXMATRIX* m)
{
    return m_device ? m_device->set_transform(TS_VIEW, m) : ERR_INVALIDCALL;
}

HRESULT D3D_RENDERER::set_projection(const D3DXMATRIX* m)
{
    return m_device ? m_device->set_transform(TS_PROJECTION, m) : ERR_INVALIDCALL;
}

// ---- Text and listeners ----------------------------------------------------------

void D3D_RENDERER::draw_text(int x, int y, const char* text, D3DCOLOR color)
{
    if (!m_device) {
        return;
    }
    if (!m_font) {
        m_font = NEW D3D_FONT;
        if (!m_font) {
            return;
        }
        // The result is not checked: a font that failed to create stays in m_font and draws
        // nothing, and it is not tried again until a reset or destroy() deletes it.
        m_font->create(FONT_HEIGHT);
    }
    m_font->color = color;
    m_font->draw(x, y, text);
}

// destroy() forgets these listeners, and create() begins with destroy(), so register after
// create(). A device reset keeps them.
void D3D_RENDERER::add_notify(NOTIFY_BASE* listener) { m_notify.add(listener); }

void D3D_RENDERER::remove_notify(NOTIFY_BASE* listener) { m_notify.remove(listener); }
