// The OpenGL graphics system and the device's life: context, frame buffer,
// present, clear, reset, read-back and the resources' bookkeeping.
#include "platform/device_gl.h"
#include "platform/device_gl_checks.h"
#include "platform/library_pin.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/log_hook.h"
#include "platform/system_window_internal.h"

namespace platform {
namespace {

// Both bit counts stay 0 for a colour format, so depth_bits also tells the two kinds apart:
// make_targets() refuses a back-buffer format that has depth bits and a depth format that has
// none.
struct TARGET_FORMAT {
    GLenum internal;
    int depth_bits;
    int stencil_bits;
};

// The GL storage of a back-buffer or depth-stencil format (internal 0: none).
TARGET_FORMAT target_format(FORMAT f)
{
    switch (f) {
    case FMT_A8R8G8B8:
        return {GL_RGBA8, 0, 0};
    case FMT_X8R8G8B8:
    case FMT_R8G8B8:
        return {GL_RGB8, 0, 0};  // no alpha: blending reads a destination alpha of one
    case FMT_R5G6B5:
        return {GL_RGB565, 0, 0};
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
        return {GL_RGB5_A1, 0, 0};
    case FMT_D16:
    case FMT_D16_LOCKABLE:
        return {GL_DEPTH_COMPONENT16, 16, 0};
    case FMT_D24X8:
        return {GL_DEPTH_COMPONENT24, 24, 0};
    case FMT_D24S8:
        return {GL_DEPTH24_STENCIL8, 24, 8};
    case FMT_D32:
        return {GL_DEPTH_COMPONENT32, 32, 0};
    // Anything else gets internal 0, which callers must test before they hand the format to GL.
    default:
        return {0, 0, 0};
    }
}

// Depth formats without an exact GL twin take the nearest one with as many stencil bits.
FORMAT depth_storage(FORMAT f) { return f == FMT_D15S1 || f == FMT_D24X4S4 ? FMT_D24S8 : f; }

// Creates a renderbuffer of `f` with `samples` and says whether GL gave exactly
// that (bits and sample count); needs a current context.
bool renderbuffer_exact(FORMAT f, int samples)
{
    const TARGET_FORMAT t = target_format(f);
    if (!t.internal) return false;
    // Old errors are drained first, so that the glGetError() after the allocation speaks for this
    // renderbuffer alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Four by four pixels are enough: only the format and sample count are in question, not the
    // size.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, t.internal, 4, 4);
    bool ok = glGetError() == GL_NO_ERROR;
    GLint v = 0;
    if (ok) {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &v);
        // GL may round a sample count up to one it supports. Asked for 3 it may give 4, and then 3
        // is reported as not available.
        ok = v == samples;
    }
    if (ok && t.depth_bits) {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &v);
        ok = v == t.depth_bits;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_STENCIL_SIZE, &v);
        ok = ok && v == t.stencil_bits;
    } else if (ok && f == FMT_R5G6B5) {
        // Green tells the 16-bit layouts from wider storage: 5-6-5 must answer 6 here and the
        // 15-bit formats 5, while a driver that stores them in 8 bits per channel answers 8 and
        // fails.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_GREEN_SIZE, &v);
        ok = v == 6;
    } else if (ok && (f == FMT_X1R5G5B5 || f == FMT_A1R5G5B5)) {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_GREEN_SIZE, &v);
        ok = v == 5;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    return ok;
}

// Only the depth is looked at: 16 bits per pixel becomes R5G6B5 and any other depth X8R8G8B8,
// whatever the channel order.
FORMAT format_of_sdl(Uint32 pixel_format)
{
    return SDL_BITSPERPIXEL(pixel_format) == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
}

// Answers questions about the one adapter and creates its device. The mode list and the GL facts
// are each gathered on first need and kept, so they do not follow later changes of the display.
// Whatever needs GL goes through probe(), which finds or makes a context for the asking.
class SYSTEM_GL final : public GRAPHICS_SYSTEM {
public:
    SYSTEM_GL() = default;
    // Gives back the reference that create_gl_graphics_system() took for this object.
    ~SYSTEM_GL() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    UINT get_adapter_count() const override { return 1; }
    HRESULT get_adapter_identifier(UINT adapter, DWORD flags, ADAPTER_IDENTIFIER* out) override
    {
        if (adapter != 0 || !out) return ERR_INVALIDCALL;
        probe();
        *out = m_identifier;
        return S_OK;
    }
    UINT get_adapter_mode_count(UINT adapter) override
    {
        if (adapter != 0) return 0;
        list_modes();
        return static_cast<UINT>(m_modes.size());
    }
    HRESULT enum_adapter_modes(UINT adapter, UINT mode, DISPLAY_MODE* out) override
    {
        list_modes();
        // The list has to be filled before this check, since the range of mode depends on its
        // size.
        if (adapter != 0 || !out || mode >= m_modes.size()) return ERR_INVALIDCALL;
        *out = m_modes[mode];
        return S_OK;
    }
    HRESULT get_adapter_display_mode(UINT adapter, DISPLAY_MODE* out) override
    {
        if (adapter != 0 || !out) return ERR_INVALIDCALL;
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
            log_printf("graphics: no desktop display mode: %s", SDL_GetError());
            return ERR_NOTAVAILABLE;
        }
        *out = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate),
                format_of_sdl(m.format)};
        return S_OK;
    }
    HRESULT check_device_format(UINT adapter, DEVICE_TYPE type, FORMAT adapter_format, DWORD usage,
                                RESOURCE_TYPE resource_type, FORMAT check_format) override
    {
        if (adapter != 0) return ERR_INVALIDCALL;
        // Depth-stencil usage is decided before the resource type is looked at. The pair with 0
        // samples stands for the plain, single-sampled form of the format.
        if (usage & USAGE_DEPTHSTENCIL) {
            probe();
            return m_exact.count({check_format, 0}) ? S_OK : ERR_NOTAVAILABLE;
        }
        if (resource_type == RTYPE_TEXTURE || resource_type == RTYPE_SURFACE) {
            if (usage & USAGE_RENDERTARGET) {
                probe();
                return m_exact.count({check_format, 0}) ? S_OK : ERR_NOTAVAILABLE;
            }
            // A plain texture needs no render target, so this answer comes without a context and
            // without probe().
            return is_texture_format(check_format) ? S_OK : ERR_NOTAVAILABLE;
        }
        return ERR_NOTAVAILABLE;
    }
    HRESULT check_device_multisample_type(UINT adapter, DEVICE_TYPE type, FORMAT format, BOOL windowed,
                                          MULTISAMPLE_TYPE samples) override
    {
        if (adapter != 0) return ERR_INVALIDCALL;
        // No multisampling is accepted for every format without asking GL; whether the format
        // itself works is check_device_format()'s question.
        if (samples == 0) return S_OK;
        probe();
        return m_exact.count({format, samples}) ? S_OK : ERR_NOTAVAILABLE;
    }
    HRESULT get_device_caps(UINT adapter, DEVICE_TYPE type, DEVICE_CAPS* out) override
    {
        if (adapter != 0 || !out) return ERR_INVALIDCALL;
        probe();
        *out = m_caps;
        return S_OK;
    }
    HRESULT create_device(UINT adapter, DEVICE_TYPE type, HWND window, DWORD flags, PRESENT_PARAMETERS* params,
                          DEVICE** out) override;

    bool m_video = false;

private:
    void list_modes();
    void probe();
    void probe_current_context();

    // Set before the work starts, so a probe that found no context is not tried again by each
    // later question.
    bool m_probed = false;
    ADAPTER_IDENTIFIER m_identifier{};
    DEVICE_CAPS m_caps{};
    std::set<std::pair<DWORD, DWORD>> m_exact;  // (format, samples) GL gives exactly
    std::vector<DISPLAY_MODE> m_modes;
    bool m_listed = false;
};

// Builds the list once: the display's own modes, then a copy of each in both 16-bit formats. Three
// distinct 32-bit modes become 3 + 3 + 3 = 9 entries. The order is what callers index into with
// enum_adapter_modes().
void SYSTEM_GL::list_modes()
{
    if (m_listed) return;
    m_listed = true;
    // SDL answers a negative number on failure; the loop below then does not run and the desktop
    // mode alone is left to fill the list.
    const int n = SDL_GetNumDisplayModes(0);
    std::vector<DISPLAY_MODE> native;
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0) {
            native.push_back({static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate),
                              format_of_sdl(m.format)});
        }
    }
    // The desktop's own mode is always one, even when the server lists no modes
    // (a bare X server without mode lines answers none now and then).
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0) {
        DISPLAY_MODE d = {static_cast<UINT>(desk.w), static_cast<UINT>(desk.h), static_cast<UINT>(desk.refresh_rate),
                          format_of_sdl(desk.format)};
        // The refresh rate is left out of this comparison: a desktop of 1920x1080 at 60 counts as
        // listed when the display lists that size and format at 59.
        if (std::none_of(native.begin(), native.end(), [&](const DISPLAY_MODE& o) {
                return o.width == d.width && o.height == d.height && o.format == d.format;
            })) {
            native.insert(native.begin(), d);
        }
    }
    // Every mode is offered in the 16-bit formats too: the settings file asks
    // for R5G6B5 by default, and the frame buffer object can be 16-bit on any
    // desktop.
    m_modes = native;
    for (FORMAT f : {FMT_R5G6B5, FMT_X1R5G5B5}) {
        // The loop runs over native and appends to m_modes. Walking m_modes itself would break its
        // iterators when push_back() moves the storage, and would copy the copies.
        for (DISPLAY_MODE m : native) {
            m.format = f;
            // Here the refresh rate does count, so 800x600 at 60 and at 75 each get their 16-bit
            // entry. A display that is 16-bit already does not get the same mode twice.
            if (std::find_if(m_modes.begin(), m_modes.end(), [&](const DISPLAY_MODE& o) {
                    return o.width == m.width && o.height == m.height && o.refresh_rate == m.refresh_rate &&
                           o.format == m.format;
                }) == m_modes.end()) {
                m_modes.push_back(m);
            }
        }
    }
}

// Fills the identifier, the caps and the set of exact formats from whichever context is current;
// probe() sees to it that there is one.
void SYSTEM_GL::probe_current_context()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString() can answer null, which must not reach "%s". snprintf() cuts a long name to fit
    // and still ends it with a zero.
    std::snprintf(m_identifier.description, sizeof m_identifier.description, "%s", renderer ? renderer : "OpenGL");
    std::snprintf(m_identifier.driver, sizeof m_identifier.driver, "%s %s", vendor ? vendor : "",
                  version ? version : "");
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    m_caps.max_texture_width = m_caps.max_texture_height = static_cast<DWORD>(v);
    // One means no anisotropic filtering and stays so unless the extension is found on a renderer
    // that is not a software one. The device's constructor applies the same rule to itself.
    m_caps.max_anisotropy = 1;
    GLint n_ext = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n_ext);
    for (GLint i = 0; i < n_ext; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (e && !is_software_rasterizer(renderer) && (!std::strcmp(e, "GL_EXT_texture_filter_anisotropic") ||
                                                       !std::strcmp(e, "GL_ARB_texture_filter_anisotropic"))) {
            float a = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
            m_caps.max_anisotropy = static_cast<DWORD>(a);
        }
    }
    m_caps.max_active_lights = MAX_ACTIVE_LIGHTS;
    m_caps.max_user_clip_planes = MAX_CLIP_PLANES;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &v);
    // The smaller of what the fixed-function pipeline offers and what this layer keeps state for:
    // with 4 units and room for 8 stages the answer is 4.
    m_caps.max_texture_blend_stages = m_caps.max_simultaneous_textures =
        static_cast<DWORD>(std::min<GLint>(v, MAX_TEXTURE_STAGES));
    m_caps.max_primitive_count = 0xFFFFFF;
    m_caps.max_vertex_index = 0xFFFFFF;
    m_caps.max_streams = 1;
    // Starts at one, so a query that writes nothing still leaves a usable point size.
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    m_caps.max_point_size = range[1];

    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    for (FORMAT f : {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_D16, FMT_D24X8,
                     FMT_D24S8, FMT_D32}) {
        // A format that is not exact without samples is dropped altogether; its multisampled forms
        // are not tried.
        if (!renderbuffer_exact(f, 0)) continue;
        m_exact.insert({f, 0});
        // Counts run from 2 to at most 16, so a request for exactly 1 sample finds no entry. With
        // a limit of 8 and a driver that knows 2, 4 and 8, the counts 3, 5, 6 and 7 are rounded up
        // by GL and left out.
        for (int s = 2; s <= std::min(max_samples, 16); ++s) {
            if (renderbuffer_exact(f, s)) m_exact.insert({f, static_cast<DWORD>(s)});
        }
    }
    // Refused formats leave errors behind; they are cleared so that the next code to ask does not
    // take them for its own.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void SYSTEM_GL::probe()
{
    if (m_probed) return;
    m_probed = true;
    // Answers need a context; the caller has none before its device exists, so
    // a small hidden window lends one and goes again.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // With a context already current on this thread, its own answers are used and nothing has to
    // be created or put back.
    if (previous) {
        probe_current_context();
        return;
    }
    // The caps ask for fixed-function limits such as GL_MAX_TEXTURE_UNITS, which a core profile
    // does not have.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) {
        log_printf("graphics: no OpenGL context to ask about formats: %s", SDL_GetError());
    } else {
        pin_loaded_libraries();
        probe_current_context();
        // Previous is null on this path, so this leaves no context current before the borrowed one
        // is deleted.
        SDL_GL_MakeCurrent(previous_window, previous);
        SDL_GL_DeleteContext(c);
    }
    if (w) SDL_DestroyWindow(w);
}

// Makes a context on the caller's window, goes full screen if asked, then builds the device and
// its targets. The size really used is written back into params. On failure *out is null, and the
// device, if it got that far, is deleted along with its context.
HRESULT SYSTEM_GL::create_device(UINT adapter, DEVICE_TYPE type, HWND window, DWORD flags,
                                 PRESENT_PARAMETERS* params, DEVICE** out)
{
    if (out) *out = nullptr;
    if (adapter != 0 || !params || !out) return ERR_INVALIDCALL;
    // A window named in the parameters wins over the one passed as an argument.
    SDL_Window* w = sdl_window_of(params->device_window ? params->device_window : window);
    // SDL can only make a context on a window created with the OpenGL flag, so this is checked
    // before anything is set up.
    if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) {
        log_printf("graphics: the window was not made for OpenGL; no device");
        return ERR_NOTAVAILABLE;
    }
    // Asked before the device's context exists, so that the hidden window and its context have
    // come and gone by the time the real one is made current.
    probe();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        log_printf("graphics: no OpenGL context: %s", SDL_GetError());
        return ERR_NOTAVAILABLE;
    }
    pin_loaded_libraries();
    SDL_GL_MakeCurrent(w, c);
    if (!params->windowed) {
        SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, static_cast<int>(params->back_buffer_width),
                             static_cast<int>(params->back_buffer_height),
                             static_cast<int>(params->fullscreen_refresh_rate), nullptr};
        // A refused mode is logged and not treated as failure. The back buffer keeps the size
        // asked for, and present() scales it to whatever size the window has.
        if (SDL_SetWindowDisplayMode(w, &mode) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
            log_printf("graphics: full screen %ux%u refused (%s); staying in a window", params->back_buffer_width,
                       params->back_buffer_height, SDL_GetError());
        }
    }
    // From here on the device owns the context: its destructor deletes it, so the failure path
    // below only has to delete the device.
    auto* device = new DEVICE_GL(w, c, *params);
    if (!device->make_targets()) {
        delete device;
        return ERR_NOTAVAILABLE;
    }
    SURFACE_DESC d;
    // A width or height of 0 asks for the window's drawable size. The caller learns the result
    // here: 0x0 on a 1280x720 window comes back as 1280x720.
    device->get_back_buffer_desc(&d);
    params->back_buffer_width = d.width;
    params->back_buffer_height = d.height;
    *out = device;
    return S_OK;
}

}  // namespace

// The caller owns the object returned, and gets null when SDL's video part cannot start. The first
// reference goes back with the object; the second is taken once per program and never returned.
GRAPHICS_SYSTEM* create_gl_graphics_system()
{
    // Reference-counted by SDL, so the window layer's own start-up is unaffected.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_printf("graphics: video start failed: %s", SDL_GetError());
        return nullptr;
    }
    // One more reference held for the program's life keeps the display and the
    // GL driver loaded: reloading it per device costs time, and a driver that
    // is unloaded leaves its own allocations unnamed for the leak checker.
    static const bool kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)kept;
    return new SYSTEM_GL();
}

// ---- Device life ------------------------------------------------------------

DEVICE_GL::DEVICE_GL(SDL_Window* window, void* context, const PRESENT_PARAMETERS& params)
    : m_window(window), m_context(context), m_thread(std::this_thread::get_id()), m_params(params)
{
    // The window stays alive, even once destroyed, until this device is gone.
    hold_window(m_window);
    // The queries from here on need the device's context to be current, which create_device()
    // arranges just before construction.
    GLint n_ext = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n_ext);
    for (GLint i = 0; i < n_ext; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (!e) continue;
        if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) m_has_s3tc = true;
        if (!std::strcmp(e, "GL_EXT_texture_filter_anisotropic") || !std::strcmp(e, "GL_ARB_texture_filter_anisotropic")) {
            m_aniso_extension = true;
        }
    }
    m_software = is_software_rasterizer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The extension and its use are recorded apart: a software rasterizer may offer anisotropic
    // filtering, but it is left off there.
    m_has_aniso = m_aniso_extension && !m_software;
    if (m_has_aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_max_aniso);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &m_max_units);
    m_max_units = std::min<int>(m_max_units, MAX_TEXTURE_STAGES);
    // Rows are packed without padding. A row of five 16-bit pixels is 10 bytes, while GL's default
    // alignment of 4 would step 12 bytes from row to row and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The specular colour is added after texturing, so highlights are not darkened by the texture
    // beneath them.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex's colour
    glEnableClientState(GL_VERTEX_ARRAY);
    // Swaps wait for the display only in full screen, and not even there when the immediate
    // interval is asked for; in a window they never wait.
    SDL_GL_SetSwapInterval(!params.windowed && params.presentation_interval != PRESENT_INTERVAL_IMMEDIATE ? 1 : 0);
    m_state.set_defaults(params.enable_auto_depth_stencil != FALSE);
}

// The order matters. The context is made current for the GL deletions, resources are cut loose
// while it still exists, and the window is let go last because the calls before it use it.
DEVICE_GL::~DEVICE_GL()
{
    SDL_GL_MakeCurrent(m_window, m_context);
    m_profile.report();
    {
        // The lock ends with this block because collect_garbage() takes the same mutex, which
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_resource_mutex);
        for (RESOURCE_LINK_GL* r : m_resources) {
            r->drop_gl_objects();
            // The resource itself lives on in its owner's hands. With no device, its later
            // release() only frees its own memory.
            r->device = nullptr;
        }
        m_resources.clear();
    }
    collect_garbage();
    destroy_targets();
    if (!m_params.windowed) SDL_SetWindowFullscreen(m_window, 0);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
    let_go_window(m_window);
}

void DEVICE_GL::destroy_targets()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint fbos[2] = {m_fbo, m_resolve_fbo};
    GLuint rbs[3] = {m_color_rb, m_depth_rb, m_resolve_rb};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(3, rbs);
    // Zero is also the name of the window's own frame buffer, so code that binds m_fbo draws into
    // the window when there is no off-screen target. GL ignores zeros on deletion, so calling this
    // again does no harm.
    m_fbo = m_resolve_fbo = m_color_rb = m_depth_rb = m_resolve_rb = 0;
}

// Whether the window's own buffers are what the present parameters ask: the
// same size, no samples, and colour, depth and stencil of exactly the bits the
// formats have (a colour format without alpha wants a window without it, so
// that blending reads a destination alpha of one, as the off-screen buffer does).
bool DEVICE_GL::window_buffers_match(FORMAT depth_format, int drawable_w, int drawable_h) const
{
    struct COLOUR_BITS {
        GLint r, g, b, a;
    };
    COLOUR_BITS want{};
    switch (m_params.back_buffer_format) {
    case FMT_X8R8G8B8:
    case FMT_R8G8B8: want = {8, 8, 8, 0}; break;
    case FMT_A8R8G8B8: want = {8, 8, 8, 8}; break;
    case FMT_R5G6B5: want = {5, 6, 5, 0}; break;
    // The remaining formats, the 15-bit ones among them, go off-screen whatever the window has.
    default: return false;
    }
    if (m_params.multisample_type != 0 || drawable_w != static_cast<int>(m_width) ||
        drawable_h != static_cast<int>(m_height)) {
        return false;
    }
    // Without a depth buffer the wanted bits are all 0, so a window that has depth or stencil does
    // not match. Likewise D16 on a window with 24 depth bits goes off-screen, to keep the
    // precision asked for.
    const TARGET_FORMAT depth = m_params.enable_auto_depth_stencil ? target_format(depth_format) : TARGET_FORMAT{};
    // The bit counts below describe the frame buffer bound at the time, so the window's has to be
    // bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    COLOUR_BITS got{};
    GLint depth_bits = 0, stencil_bits = 0, sample_buffers = 0;
    glGetIntegerv(GL_RED_BITS, &got.r);
    glGetIntegerv(GL_GREEN_BITS, &got.g);
    glGetIntegerv(GL_BLUE_BITS, &got.b);
    glGetIntegerv(GL_ALPHA_BITS, &got.a);
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
    return got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a &&
           depth_bits == depth.depth_bits && stencil_bits == depth.stencil_bits && sample_buffers == 0;
}

// Throws away the old targets, settles the size, checks both formats and then chooses between the
// window's own buffers and an off-screen frame buffer. Used at creation and by reset(). After
// false there is nothing to draw to that can be relied on.
bool DEVICE_GL::make_targets()
{
    destroy_targets();
    // The remembered clear values belong to the old buffers; kept, they would make clear() skip
    // buffers whose contents are unknown.
    m_cleared.forget();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    // The lower bound of 1 keeps a window with no drawable area from giving a back buffer of size
    // 0.
    m_width = m_params.back_buffer_width ? m_params.back_buffer_width : static_cast<UINT>(std::max(dw, 1));
    m_height = m_params.back_buffer_height ? m_params.back_buffer_height : static_cast<UINT>(std::max(dh, 1));
    const TARGET_FORMAT color = target_format(m_params.back_buffer_format);
    if (!color.internal || color.depth_bits) {
        log_printf("graphics: back-buffer format %u cannot be drawn to", static_cast<unsigned>(m_params.back_buffer_format));
        return false;
    }
    const FORMAT depth_format = depth_storage(m_params.auto_depth_stencil_format);
    // The depth format is judged only when a depth buffer is wanted; otherwise any value may stand
    // there.
    if (m_params.enable_auto_depth_stencil && !target_format(depth_format).depth_bits) {
        log_printf("graphics: depth format %u is not a depth format", static_cast<unsigned>(depth_format));
        return false;
    }
    // Drawing straight into the window saves copying every frame to it.
    m_direct = window_buffers_match(depth_format, dw, dh);
    if (m_direct) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glViewport(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
        return true;
    }
    return make_offscreen(depth_format);
}

// The frame buffer object of the back buffer's size, format and samples.
bool DEVICE_GL::make_offscreen(FORMAT depth_format)
{
    const TARGET_FORMAT color = target_format(m_params.back_buffer_format);
    // With 0 samples the multisample call below allocates plain storage, so one path serves both
    // cases.
    const GLsizei samples = static_cast<GLsizei>(m_params.multisample_type);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_color_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color_rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color.internal, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color_rb);
    if (m_params.enable_auto_depth_stencil) {
        const TARGET_FORMAT depth = target_format(depth_format);
        glGenRenderbuffers(1, &m_depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth_rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth.internal, m_width, m_height);
        // A driver without a 32-bit depth renderbuffer gets a 24-bit one in the same object. Other
        // formats have no substitute and are left to the completeness check.
        if (glGetError() != GL_NO_ERROR && depth_format == FMT_D32) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, m_width, m_height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth_rb);
        // Depth and stencil share one packed renderbuffer, so the same name is attached at both
        // points.
        if (depth.stencil_bits) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth_rb);
        }
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log_printf("graphics: frame buffer %ux%u, format %u, depth %u, %u samples is incomplete", m_width, m_height,
                   static_cast<unsigned>(m_params.back_buffer_format),
                   static_cast<unsigned>(m_params.auto_depth_stencil_format), static_cast<unsigned>(samples));
        // What was made so far stays in the members, where the next destroy_targets() finds and
        // deletes it.
        return false;
    }
    // GL can neither scale a multisampled buffer in a blit nor read its pixels directly, so
    // present() and read_back_buffer() go through this single-sampled copy. It needs no depth.
    if (samples > 0) {
        glGenFramebuffers(1, &m_resolve_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolve_fbo);
        glGenRenderbuffers(1, &m_resolve_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolve_rb);
        glRenderbufferStorage(GL_RENDERBUFFER, color.internal, m_width, m_height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolve_rb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Making the resolve buffer left that one bound; drawing has to go to the main one.
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    return true;
}

// The back buffer keeps its size when the window changes: a device drawing
// into the window goes off-screen then, taking along what the frame has so far.
void DEVICE_GL::keep_back_buffer_size()
{
    // An off-screen buffer does not depend on the window's size, so only direct drawing has
    // anything to do here.
    if (!m_direct) return;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    if (dw == static_cast<int>(m_width) && dh == static_cast<int>(m_height)) return;
    m_direct = false;
    // The new buffers start with unknown contents, whatever the window's were last cleared to.
    m_cleared.forget();
    log_printf("graphics: the window is now %dx%d; the %ux%u back buffer is drawn off-screen", dw, dh, m_width, m_height);
    // While drawing directly there are no off-screen objects, so none are overwritten and leaked
    // here.
    if (!make_offscreen(depth_storage(m_params.auto_depth_stencil_format))) {
        log_printf("graphics: the window is now %dx%d and no %ux%u back buffer can be made; the device is lost", dw, dh,
                   m_width, m_height);
        destroy_targets();
        // present() answers ERR_DEVICELOST from now on, until a successful reset() sets this back
        // to S_OK.
        m_loss = ERR_DEVICELOST;
        return;
    }
    // Only the area both have can be copied, counted from GL's bottom left corner. With a 1024x768
    // back buffer and a window shrunk to 800x600, that is 800x600 pixels.
    const GLint w = std::min(dw, static_cast<int>(m_width)), h = std::min(dh, static_cast<int>(m_height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    // GL allows only GL_NEAREST when depth or stencil is copied. The bit for a stencil buffer that
    // is not there is ignored.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | (m_depth_rb ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0),
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

// Rebuilds the targets from the new parameters and returns the device to its defaults with nothing
// bound. When the targets cannot be made it stops before touching the states, the bindings or the
// loss mark.
HRESULT DEVICE_GL::reset(const PRESENT_PARAMETERS* params)
{
    if (!params) return ERR_INVALIDCALL;
    m_params = *params;
    if (!make_targets()) return ERR_NOTAVAILABLE;
    m_state.set_defaults(m_params.enable_auto_depth_stencil != FALSE);
    // Releases queued by other threads are settled now. Left waiting, one of their addresses could
    // later match a new resource bound in the same place and unbind it.
    apply_releases();
    for (auto& t : m_textures) t = nullptr;
    m_stream = nullptr;
    m_indices = nullptr;
    m_dirty = D_ALL;
    // This value stands for no vertex format at all, so the next comparison with a real one
    // differs and the arrays and lighting are set up afresh.
    m_array_fvf = 0xFFFFFFFFu;
    m_lit_fvf = 0xFFFFFFFFu;
    m_loss = S_OK;
    return S_OK;
}

// Scenes do not nest: a second begin without an end is refused and changes nothing. The start of a
// scene is also where a changed window size is noticed and GL objects of released resources are
// deleted.
HRESULT DEVICE_GL::begin_scene()
{
    if (m_in_scene) return ERR_INVALIDCALL;
    m_in_scene = true;
    ++m_scene_in_frame;
    keep_back_buffer_size();
    collect_garbage();
    return S_OK;
}

HRESULT DEVICE_GL::end_scene()
{
    if (!m_in_scene) return ERR_INVALIDCALL;
    m_in_scene = false;
    return S_OK;
}

// The frame buffer that holds the finished picture: a multisampled target is
// resolved into its single-sample twin first.
GLuint DEVICE_GL::resolve_samples()
{
    // With no samples the drawing buffer is already the answer. Otherwise the read and draw
    // bindings are left changed, so callers must bind m_fbo again when they are done.
    if (!m_resolve_fbo) return m_fbo;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolve_fbo);
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return m_resolve_fbo;
}

// Copies the off-screen picture to the window if there is one, swaps, and closes the books on the
// frame. Drawing directly, the swap alone shows the picture.
HRESULT DEVICE_GL::present()
{
    if (m_loss != S_OK) return ERR_DEVICELOST;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    m_profile.begin(PASS_PRESENT);
    // The window may have changed size since the last check. The picture so far then moves
    // off-screen and takes the copying path below.
    keep_back_buffer_size();
    if (!m_direct) {
        const GLuint source = resolve_samples();
        // The back buffer keeps its size; a window of another size shows it scaled.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool same = dw == static_cast<int>(m_width) && dh == static_cast<int>(m_height);
        // Equal sizes are copied pixel for pixel; an 800x600 picture in a 1600x1200 window is
        // stretched with smoothing.
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(m_window);
    m_profile.end();
    m_profile.end_frame();
    m_scenes_last_frame = m_scene_in_frame;
    m_scene_in_frame = 0;
    m_cleared.forget();  // a swapped window need not keep its depth and stencil
    // When drawing directly m_fbo is 0, so this binds the window again.
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    collect_garbage();
    return S_OK;
}

// Gathers the buffers that really need clearing into one mask, then clears the whole target or
// each rectangle. Depth and stencil are skipped when m_cleared shows that they hold the value
// throughout; colour is cleared whenever it is asked for.
HRESULT DEVICE_GL::clear(DWORD rect_count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    keep_back_buffer_size();
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear() obeys the write masks, so a mask left closed by a draw would keep old pixels.
        // The same goes for depth and stencil below.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF336699 gives
        // red 0.2, green 0.4, blue 0.6 and alpha 1.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
    }
    // A buffer the back buffer does not have is skipped, not refused; one that
    // holds the value everywhere already is left as it is.
    const FORMAT depth = m_params.auto_depth_stencil_format;
    // A count without a list, or a list with count 0, means the whole target.
    const bool whole = !(rect_count && rects);
    // GL clamps the depth to this range itself. Doing it here makes the remembered value the one
    // actually stored, so 1.5 and 1.0 compare as equal.
    const float depth_value = std::clamp(z, 0.0f, 1.0f);
    const auto stencil_value = static_cast<uint8_t>(stencil & 0xFF);
    const bool clear_depth = (flags & CLEAR_ZBUFFER) && m_params.enable_auto_depth_stencil;
    const bool clear_stencil = (flags & CLEAR_STENCIL) && m_params.enable_auto_depth_stencil && format_stencil_bits(depth);
    // A clear by rectangles is always carried out; the shortcut holds only for the whole buffer.
    if (clear_depth && (!whole || m_cleared.depth_differs(depth_value))) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(depth_value);
    }
    if (clear_stencil && (!whole || m_cleared.stencil_differs(stencil_value))) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(stencil_value);
    }
    if (whole) {
        if (clear_depth) m_cleared.depth_cleared(depth_value);
        if (clear_stencil) m_cleared.stencil_cleared(stencil_value);
    } else if (clear_depth || clear_stencil) {
        // After a partial clear a buffer may hold more than one value, so none can be remembered
        // for it.
        m_cleared.forget();
    }
    // Everything asked for was absent or already in place. No mask was opened on this path, so no
    // state has to be marked for restoring.
    if (!mask) return S_OK;
    if (rect_count && rects) {
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < rect_count; ++i) {
            const RECT& r = rects[i];
            // Rectangles count from the top, GL from the bottom. At a height of 600, a rectangle
            // from top 100 to bottom 250 becomes y = 600 - 250 = 350 with height 150.
            glScissor(r.left, static_cast<GLint>(m_height) - r.bottom, r.right - r.left, r.bottom - r.top);
            m_profile.begin(PASS_CLEAR);
            glClear(mask);
            m_profile.end();
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
        m_profile.begin(PASS_CLEAR);
        glClear(mask);
        m_profile.end();
    }
    // The scissor must not stay on: blits obey it too, and would copy only the last rectangle.
    glDisable(GL_SCISSOR_TEST);
    // The masks opened here go back to the table's values at the next draw.
    m_dirty |= D_COLORWRITE | D_DEPTH | D_STENCIL;
    return S_OK;
}

// Reports the format that was asked for, not the GL storage behind it, and the size after zeros
// were filled in from the window.
HRESULT DEVICE_GL::get_back_buffer_desc(SURFACE_DESC* out) const
{
    if (!out) return ERR_INVALIDCALL;
    *out = {m_params.back_buffer_format, RTYPE_SURFACE, USAGE_RENDERTARGET, POOL_DEFAULT,
            format_level_size(m_params.back_buffer_format, m_width, m_height), m_params.multisample_type, m_width,
            m_height};
    return S_OK;
}

HRESULT DEVICE_GL::get_device_caps(DEVICE_CAPS* out) const
{
    if (!out) return ERR_INVALIDCALL;
    // Asks the current context afresh. The values below are matched to DEVICE_CAPS by position, so
    // their order must follow the struct's.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    *out = {static_cast<DWORD>(size), static_cast<DWORD>(size), static_cast<DWORD>(m_has_aniso ? m_max_aniso : 1),
            MAX_ACTIVE_LIGHTS, MAX_CLIP_PLANES, static_cast<DWORD>(m_max_units), static_cast<DWORD>(m_max_units),
            0xFFFFFF, 0xFFFFFF, 1, range[1]};
    return S_OK;
}

HRESULT DEVICE_GL::get_display_mode(DISPLAY_MODE* out) const
{
    if (!out) return ERR_INVALIDCALL;
    SDL_DisplayMode m;
    // The window's full-screen mode is tried first, and the desktop's mode only when that fails.
    if (SDL_GetWindowDisplayMode(m_window, &m) != 0 && SDL_GetDesktopDisplayMode(0, &m) != 0) return ERR_NOTAVAILABLE;
    *out = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate), format_of_sdl(m.format)};
    return S_OK;
}

// Returns the picture as tightly packed RGBA, top row first. The width and height pointers may be
// null.
HRESULT DEVICE_GL::read_back_buffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height)
{
    if (!rgba) return ERR_INVALIDCALL;
    const GLuint source = resolve_samples();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    const size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> bottom_up(row * m_height);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    rgba->resize(bottom_up.size());
    for (UINT y = 0; y < m_height; ++y) {
        // GL hands rows over from the bottom up. At a height of 600, output row 0 is taken from
        // row 599 and output row 599 from row 0.
        std::memcpy(rgba->data() + y * row, bottom_up.data() + (m_height - 1 - y) * row, row);
    }
    if (width) *width = m_width;
    if (height) *height = m_height;
    return S_OK;
}

// ---- Resources --------------------------------------------------------------

// Binds a buffer's GL twin and returns the base pointer for the arrays: the
// buffer's own memory for dynamic buffers (nothing to orphan or wait for), else
// offset 0 of the buffer object, uploaded again when the bytes changed.
const BYTE* bind_buffer_store(BUFFER_STORE& store, GLenum target, GLuint* name, unsigned* uploaded)
{
    if (store.usage & USAGE_DYNAMIC) {
        // With buffer 0 bound, GL takes array pointers as addresses in the program's own memory,
        // which is what the returned pointer is.
        glBindBuffer(target, 0);
        return store.bytes.data();
    }
    // The GL name is made at the first draw, so creating a resource makes no GL call.
    if (!*name) glGenBuffers(1, name);
    glBindBuffer(target, *name);
    // The number is read before the upload and remembered after it. A change that raises it
    // meanwhile leaves the two unequal, and the bytes are sent again at the next draw.
    const unsigned g = store.generation.load(std::memory_order_acquire);
    if (g != *uploaded) {
        glBufferData(target, static_cast<GLsizeiptr>(store.bytes.size()), store.bytes.data(), GL_STATIC_DRAW);
        *uploaded = g;
    }
    return nullptr;
}

// Registers the resource so that the device's destructor can find it and cut the link.
void DEVICE_GL::adopt(RESOURCE_LINK_GL* r)
{
    std::lock_guard<std::mutex> lock(m_resource_mutex);
    r->device = this;
    m_resources.insert(r);
}

// Called by a resource about to be deleted, from any thread. GL names are only queued, since
// deleting them needs the device's context; collect_garbage() does that later.
void DEVICE_GL::forget(RESOURCE_LINK_GL* r, GLuint buffer, GLuint texture)
{
    // The address the device's own pointers hold, taken while r is still alive.
    const void* whole = dynamic_cast<const void*>(r);
    std::lock_guard<std::mutex> lock(m_resource_mutex);
    m_resources.erase(r);
    if (buffer) m_dead_buffers.push_back(buffer);
    if (texture) m_dead_textures.push_back(texture);
    if (on_device_thread()) {
        unbind(whole);
    } else {
        // Recorded before the memory is freed, so before any new resource can
        // take the same address and reach the device thread.
        m_released.push_back(whole);
        m_release_pending.store(true, std::memory_order_release);
    }
}

// A resource drawn last is no longer bound once it is gone, and arrays set up
// from it are set up again even if a new buffer takes its address.
void DEVICE_GL::unbind(const void* resource)
{
    if (static_cast<const void*>(m_stream) == resource) m_stream = nullptr;
    if (static_cast<const void*>(m_indices) == resource) m_indices = nullptr;
    for (auto& t : m_textures) {
        if (static_cast<const void*>(t) == resource) {
            t = nullptr;
            m_dirty |= D_STAGES;
        }
    }
    if (m_array_owner == resource) m_array_owner = nullptr;
    // Cleared whichever resource went, so the arrays are set up again at the cost of one repeat at
    // most.
    m_array_fvf = 0xFFFFFFFFu;
}

// The caller must hold m_resource_mutex. The mutex already orders the list, so the flag needs no
// stronger ordering here.
void DEVICE_GL::drop_released_locked()
{
    for (const void* r : m_released) unbind(r);
    m_released.clear();
    m_release_pending.store(false, std::memory_order_relaxed);
}

void DEVICE_GL::apply_releases()
{
    // The flag spares the lock when nothing is waiting, which is the usual case.
    if (!m_release_pending.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(m_resource_mutex);
    drop_released_locked();
}

// The caller keeps the returned lock for as long as it draws. A release on another thread needs
// the same mutex in forget() before it frees its memory, so bound resources stay alive until then.
std::unique_lock<std::mutex> DEVICE_GL::hold_resources_for_draw()
{
    std::unique_lock<std::mutex> lock(m_resource_mutex);
    if (m_release_pending.load(std::memory_order_relaxed)) drop_released_locked();
    return lock;
}

// Must run where the device's context is current. The lists are taken over under the lock and
// deleted outside it, so other threads do not wait for GL.
void DEVICE_GL::collect_garbage()
{
    std::vector<GLuint> buffers, textures;
    {
        std::lock_guard<std::mutex> lock(m_resource_mutex);
        buffers.swap(m_dead_buffers);
        textures.swap(m_dead_textures);
    }
    if (!buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

HRESULT DEVICE_GL::create_vertex_buffer(UINT length, DWORD usage, DWORD fvf, POOL pool, VERTEX_BUFFER** out)
{
    if (!out) return ERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0) return ERR_INVALIDCALL;
    *out = new VERTEX_BUFFER_GL(this, length, usage, fvf, pool);
    return S_OK;
}

HRESULT DEVICE_GL::create_index_buffer(UINT length, DWORD usage, FORMAT format, POOL pool, INDEX_BUFFER** out)
{
    if (!out) return ERR_INVALIDCALL;
    *out = nullptr;
    // Index buffers hold 16-bit or 32-bit indices; any other format, like a length of 0, is
    // refused with *out left null.
    if (length == 0 || (format != FMT_INDEX16 && format != FMT_INDEX32)) return ERR_INVALIDCALL;
    *out = new INDEX_BUFFER_GL(this, length, usage, format, pool);
    return S_OK;
}

HRESULT DEVICE_GL::create_texture(UINT width, UINT height, UINT levels, DWORD usage, FORMAT format, POOL pool,
                                  TEXTURE_2D** out)
{
    if (!out) return ERR_INVALIDCALL;
    *out = nullptr;
    // A format GL cannot hold is made as the nearest one it can; the texture's
    // description tells the caller which.
    const FORMAT made = width && height ? m_texture_formats.choose(format) : FMT_UNKNOWN;
    // An empty size and a format with no usable substitute end in the same refusal.
    if (made == FMT_UNKNOWN) return ERR_INVALIDCALL;
    *out = new TEXTURE_GL(this, width, height, levels, usage, made, pool);
    return S_OK;
}

template <class BASE, GLenum TARGET>
BUFFER_GL<BASE, TARGET>::BUFFER_GL(DEVICE_GL* d, UINT length, DWORD usage, POOL pool)
{
    store.init(length, usage, pool);
    // Registered only after the store is set up, so the device's list never shows a buffer without
    // its memory settings.
    d->adopt(this);
}

template <class BASE, GLenum TARGET>
void BUFFER_GL<BASE, TARGET>::release()
{
    // Comes before the delete, while the address still belongs to this buffer. Once the device is
    // gone there is nobody to tell, and the GL buffer was already deleted by drop_gl_objects().
    if (device) device->forget(this, name, 0);
    delete this;
}

template <class BASE, GLenum TARGET>
void BUFFER_GL<BASE, TARGET>::drop_gl_objects()
{
    // Deletes at once instead of queueing, so it needs the context current, as it is in the
    // device's destructor.
    if (name) glDeleteBuffers(1, &name);
    name = 0;
}

template <class BASE, GLenum TARGET>
const BYTE* BUFFER_GL<BASE, TARGET>::bind_for_draw()
{
    const unsigned before = uploaded;
    const BYTE* base = bind_buffer_store(store, TARGET, &name, &uploaded);
    // The number changes only when bytes were sent, so dynamic buffers and unchanged ones add
    // nothing to the upload count.
    if (uploaded != before && device) device->m_profile.note_upload(store.bytes.size());
    return base;
}

// The template's bodies are defined here, so the two kinds in use are instantiated here for code
// elsewhere to link to.
template class BUFFER_GL<VERTEX_BUFFER, GL_ARRAY_BUFFER>;
template class BUFFER_GL<INDEX_BUFFER, GL_ELEMENT_ARRAY_BUFFER>;

HRESULT VERTEX_BUFFER_GL::get_desc(VERTEX_BUFFER_DESC* out) const
{
    if (!out) return ERR_INVALIDCALL;
    *out = {store.usage, store.pool, static_cast<UINT>(store.bytes.size()), fvf};
    return S_OK;
}

HRESULT INDEX_BUFFER_GL::get_desc(INDEX_BUFFER_DESC* out) const
{
    if (!out) return ERR_INVALIDCALL;
    *out = {format, store.usage, store.pool, static_cast<UINT>(store.bytes.size())};
    return S_OK;
}

}  // namespace platform
