#pragma once
// The OpenGL device, shared by the device_gl*.cpp files only: a fixed-function
// compatibility context made on the game's window, drawing into the window's
// own buffers when they are what the present parameters ask, else into a frame
// buffer object of the present parameters' size that present() blits to the
// window.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/device_gl_cleared.h"
#include "platform/device_gl_profile.h"
#include "platform/device_resources.h"
#include "platform/device_state.h"

struct SDL_Window;

namespace platform {

class DEVICE_GL;

// What every GL resource shares: the link to its device, which the device cuts
// when it goes first, and the GL names it owns.
class RESOURCE_LINK_GL {
public:
    DEVICE_GL* device = nullptr;  // guarded by the device's resource mutex
    virtual void drop_gl_objects() = 0;  // on the device's thread with its context current
    virtual ~RESOURCE_LINK_GL() = default;
};

// A vertex or index buffer: its bytes in memory, and for static buffers a GL
// buffer object of `target` uploaded again whenever the bytes changed.
template <class BASE, GLenum TARGET>
class BUFFER_GL : public BASE, public RESOURCE_LINK_GL {
public:
    BUFFER_GL(DEVICE_GL* d, UINT length, DWORD usage, POOL pool);
    void release() override;
    POOL get_pool() const override { return store.pool; }
    HRESULT lock(UINT offset, UINT size, BYTE** out, DWORD flags) override { return store.lock(offset, size, out); }
    HRESULT unlock() override { return store.unlock(); }
    void drop_gl_objects() override;
    // Binds the buffer's target and returns the base pointer for the arrays:
    // the buffer's own memory for dynamic buffers, offset 0 of the uploaded
    // buffer object else.
    const BYTE* bind_for_draw();

    BUFFER_STORE store;
    GLuint name = 0;
    unsigned uploaded = 0;
};

class VERTEX_BUFFER_GL final : public BUFFER_GL<VERTEX_BUFFER, GL_ARRAY_BUFFER> {
public:
    VERTEX_BUFFER_GL(DEVICE_GL* d, UINT length, DWORD usage, DWORD fvf_, POOL pool)
        : BUFFER_GL(d, length, usage, pool), fvf(fvf_)
    {
    }
    HRESULT get_desc(VERTEX_BUFFER_DESC* out) const override;

    DWORD fvf;
};

class INDEX_BUFFER_GL final : public BUFFER_GL<INDEX_BUFFER, GL_ELEMENT_ARRAY_BUFFER> {
public:
    INDEX_BUFFER_GL(DEVICE_GL* d, UINT length, DWORD usage, FORMAT format_, POOL pool)
        : BUFFER_GL(d, length, usage, pool), format(format_)
    {
    }
    HRESULT get_desc(INDEX_BUFFER_DESC* out) const override;

    FORMAT format;
};

class TEXTURE_GL final : public TEXTURE_2D, public RESOURCE_LINK_GL {
public:
    TEXTURE_GL(DEVICE_GL* d, UINT w, UINT h, UINT levels, DWORD usage, FORMAT format, POOL pool);
    void release() override;
    POOL get_pool() const override { return store.pool; }
    DWORD get_level_count() const override { return static_cast<DWORD>(store.levels.size()); }
    HRESULT get_level_desc(UINT level, SURFACE_DESC* out) const override { return store.level_desc(level, out); }
    HRESULT lock_rect(UINT level, LOCKED_RECT* out, const RECT* rect, DWORD flags) override
    {
        return store.lock(level, out, rect);
    }
    HRESULT unlock_rect(UINT level) override { return store.unlock(level); }
    void drop_gl_objects() override;
    // Uploads changed levels and binds the texture on the active unit.
    void bind_for_draw(bool has_s3tc);
    // Sampler state of a stage applied to this texture (cached per texture).
    void apply_sampler(const DWORD* stage_states, bool has_aniso, float max_aniso);

    TEXTURE_STORE store;
    GLuint name = 0;
    unsigned uploaded = 0;
    DWORD sampler_key[8] = {};
    bool sampler_valid = false;
};

class DEVICE_GL final : public DEVICE {
public:
    DEVICE_GL(SDL_Window* window, void* context, const PRESENT_PARAMETERS& params);
    ~DEVICE_GL() override;
    // Makes the frame buffer; false (one log line) when GL cannot give it.
    bool make_targets();
    // Whether the device draws into the window's own buffers (no frame buffer object).
    bool draws_into_window() const { return m_direct; }

    HRESULT test_cooperative_level() override { return m_loss; }
    HRESULT reset(const PRESENT_PARAMETERS* params) override;
    HRESULT begin_scene() override;
    HRESULT end_scene() override;
    HRESULT present() override;
    HRESULT clear(DWORD rect_count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT get_back_buffer_desc(SURFACE_DESC* out) const override;
    HRESULT get_device_caps(DEVICE_CAPS* out) const override;
    HRESULT get_display_mode(DISPLAY_MODE* out) const override;

    HRESULT set_render_state(RENDER_STATE state, DWORD value) override;
    HRESULT get_render_state(RENDER_STATE state, DWORD* out) const override { return m_state.get_render_state(state, out); }
    HRESULT set_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD value) override;
    HRESULT get_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD* out) const override
    {
        return m_state.get_stage_state(stage, state, out);
    }
    HRESULT set_texture(DWORD stage, TEXTURE_2D* texture) override;
    HRESULT set_transform(DWORD type, const D3DXMATRIX* m) override;
    HRESULT get_transform(DWORD type, D3DXMATRIX* out) const override;
    HRESULT set_material(const DEVICE_MATERIAL* m) override;
    HRESULT get_material(DEVICE_MATERIAL* out) const override;
    HRESULT set_light(DWORD index, const DEVICE_LIGHT* light) override;
    HRESULT get_light(DWORD index, DEVICE_LIGHT* out) const override { return m_state.get_light(index, out); }
    HRESULT light_enable(DWORD index, BOOL on) override;
    HRESULT get_light_enable(DWORD index, BOOL* out) const override { return m_state.get_light_enable(index, out); }
    HRESULT set_clip_plane(DWORD index, const float plane[4]) override;
    HRESULT get_clip_plane(DWORD index, float out[4]) const override;

    HRESULT set_vertex_shader(DWORD fvf) override;
    HRESULT set_stream_source(UINT stream, VERTEX_BUFFER* buffer, UINT stride) override;
    HRESULT set_indices(INDEX_BUFFER* buffer, UINT base_vertex) override;
    HRESULT draw_primitive(PRIMITIVE_TYPE type, UINT start_vertex, UINT primitive_count) override;
    HRESULT draw_indexed_primitive(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                   UINT primitive_count) override;
    HRESULT draw_primitive_up(PRIMITIVE_TYPE type, UINT primitive_count, const void* vertices, UINT stride) override;
    HRESULT draw_indexed_primitive_up(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count, UINT primitive_count,
                                      const void* indices, FORMAT index_format, const void* vertices,
                                      UINT stride) override;

    HRESULT create_vertex_buffer(UINT length, DWORD usage, DWORD fvf, POOL pool, VERTEX_BUFFER** out) override;
    HRESULT create_index_buffer(UINT length, DWORD usage, FORMAT format, POOL pool, INDEX_BUFFER** out) override;
    HRESULT create_texture(UINT width, UINT height, UINT levels, DWORD usage, FORMAT format, POOL pool,
                           TEXTURE_2D** out) override;

    HRESULT read_back_buffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) override;
    void inject_device_loss(HRESULT code) override { m_loss = code; }

    // The hazards of the textures GL has bound for the next draw, as GL holds
    // their state (device_gl_checks.h); debug builds log each new one at a draw.
    std::vector<std::string> audit_bound_textures();

    // Resource bookkeeping (any thread).
    void adopt(RESOURCE_LINK_GL* r);
    // Unlinks a released resource; its GL names die at the next frame. On the
    // device's thread its bindings go at once; from another thread they go
    // before the device thread next binds or draws (a draw holds the resource
    // lock, so a release waits for a draw in progress).
    void forget(RESOURCE_LINK_GL* r, GLuint buffer, GLuint texture);
    bool on_device_thread() const { return std::this_thread::get_id() == m_thread; }

    // Dirty groups of the fixed-function state (device_gl_state.cpp).
    enum DIRTY : uint32_t {
        D_DEPTH = 1u << 0,
        D_BLEND = 1u << 1,
        D_ALPHATEST = 1u << 2,
        D_CULL = 1u << 3,
        D_FILL = 1u << 4,
        D_STENCIL = 1u << 5,
        D_FOG = 1u << 6,
        D_LIGHTING = 1u << 7,   // lighting switches, material, colour sources
        D_LIGHTS = 1u << 8,     // light records and enables
        D_CLIP = 1u << 9,
        D_COLORWRITE = 1u << 10,
        D_MISC = 1u << 11,      // dither, shading, point size, multisample, zbias
        D_STAGES = 1u << 12,
        D_VIEW = 1u << 13,
        D_WORLD = 1u << 14,
        D_PROJECTION = 1u << 15,
        D_ALL = 0xFFFFFFFFu,
    };

private:
    bool window_buffers_match(FORMAT depth_format, int drawable_w, int drawable_h) const;
    bool make_offscreen(FORMAT depth_format);
    void keep_back_buffer_size();
    GLuint resolve_samples();
    template <class, GLenum>
    friend class BUFFER_GL;
    friend class TEXTURE_GL;

    // device_gl_state.cpp
    void flush_state(DWORD fvf);
    void emit_render_states(uint32_t dirty, DWORD fvf);
    void emit_test_switches();
    void emit_lights();
    void emit_stages(DWORD fvf);
    void emit_transforms(DWORD fvf);
    // device_gl_draw.cpp
    bool prepare_draw(const void* owner, const BYTE* base, DWORD fvf, UINT stride);
    void log_new_hazards();
    DRAW_PASS pass_of_draw(DWORD fvf) const;
    void setup_arrays(const void* owner, const BYTE* base, DWORD fvf, UINT stride);
    void collect_garbage();
    void destroy_targets();
    // Device thread: drops the bindings of resources released elsewhere.
    // apply_releases takes the resource lock itself; drop_released_locked
    // expects the caller to hold it.
    void apply_releases();
    void drop_released_locked();
    std::unique_lock<std::mutex> hold_resources_for_draw();
    void unbind(const void* resource);

    SDL_Window* m_window;
    void* m_context;
    std::thread::id m_thread;
    PRESENT_PARAMETERS m_params;
    UINT m_width = 0;
    UINT m_height = 0;
    GLuint m_fbo = 0, m_color_rb = 0, m_depth_rb = 0;
    GLuint m_resolve_fbo = 0, m_resolve_rb = 0;
    bool m_direct = false;  // drawing into the window's buffers: m_fbo is 0
    HRESULT m_loss = S_OK;
    bool m_in_scene = false;

    DEVICE_STATE m_state;
    uint32_t m_dirty = D_ALL;
    CLEARED_BUFFERS m_cleared;
    TEST_SWITCHES m_gl_tests{false, false};  // the tests switched on in GL
    TEXTURE_GL* m_textures[MAX_TEXTURE_STAGES] = {};
    int m_units_enabled = 0;  // texture units switched on in GL
    DWORD m_fvf = 0;
    VERTEX_BUFFER_GL* m_stream = nullptr;
    UINT m_stride = 0;
    INDEX_BUFFER_GL* m_indices = nullptr;
    UINT m_base_vertex = 0;
    // Arrays set up last, to skip the pointer calls when a draw repeats them.
    const void* m_array_owner = nullptr;
    const BYTE* m_array_base = nullptr;
    DWORD m_array_fvf = 0xFFFFFFFFu;
    UINT m_array_stride = 0;
    DWORD m_array_coords = 0;
    bool m_pretransformed = false;  // the matrices in GL are the screen-space ones
    DWORD m_lit_fvf = 0xFFFFFFFFu;  // vertex format the lighting set-up was made for

    // Capabilities found at creation. On a software rasterizer anisotropic
    // filtering stays off although GL offers it (device_gl_checks.h).
    bool m_has_s3tc = false;
    bool m_software = false;
    bool m_aniso_extension = false;
    bool m_has_aniso = false;
    float m_max_aniso = 1.0f;
    int m_max_units = 1;

    TEXTURE_FORMAT_CHOICE m_texture_formats;

    std::mutex m_resource_mutex;
    std::set<RESOURCE_LINK_GL*> m_resources;
    std::vector<GLuint> m_dead_buffers;
    std::vector<GLuint> m_dead_textures;
    // Resources released on another thread whose bindings the device thread
    // has not dropped yet (addresses of the whole objects; never dereferenced).
    std::vector<const void*> m_released;
    std::atomic<bool> m_release_pending{false};
    std::set<std::string> m_hazards_logged;
    DRAW_PROFILE m_profile;
    int m_scene_in_frame = 0;     // scenes begun since the last present
    int m_scenes_last_frame = 0;  // scenes of the frame presented last
};

const BYTE* bind_buffer_store(BUFFER_STORE& store, GLenum target, GLuint* name, unsigned* uploaded);

// GL parts of the mapping, shared by the state and texture code.
GLenum gl_compare(DWORD cmp);
GLenum gl_stencil_op(DWORD op);
// Decodes a DXT1 to DXT5 level of w x h pixels into R, G, B, A bytes.
void decode_dxt_level(FORMAT f, const uint8_t* src, UINT w, UINT h, uint8_t* rgba);

}  // namespace platform
