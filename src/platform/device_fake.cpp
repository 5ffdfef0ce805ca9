/*
 * Stands in for the graphics system in tests: it draws nothing, and instead logs the calls made on
 * it, its device and its resources. Most methods first work out the result a call would have, then
 * pass it to FAKE_GRAPHICS::record, which may swap in a scripted failure and appends the call to
 * the log. The device keeps a real state table and the resources keep real memory, so states can
 * be read back and locked data can be written. Device and resources hold a plain pointer to the
 * system plus a weak pointer to its flag; once the flag has expired they stop logging and work
 * from their own data alone.
 */
#include "platform/device_fake.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/device_resources.h"
#include "platform/device_state.h"

namespace platform {
namespace {

// Indexed by the numeric value of FAKE_OP, so the order here must follow the enum. The assertion
// below compares only the counts: a missing name or a lost comma fails the build, but two swapped
// names would compile and mislabel the log.
constexpr const char* OP_NAMES[] = {
    "get_adapter_identifier", "get_adapter_mode_count", "enum_adapter_modes", "get_adapter_display_mode",
    "check_device_format", "check_device_multisample_type", "get_system_caps", "create_device",
    "test_cooperative_level", "reset", "begin_scene", "end_scene", "present", "clear", "get_back_buffer_desc",
    "get_device_caps", "get_display_mode", "set_render_state", "get_render_state", "set_texture_stage_state",
    "get_texture_stage_state", "set_texture", "set_transform", "get_transform", "set_material", "get_material",
    "set_light", "get_light", "light_enable", "get_light_enable", "set_clip_plane", "get_clip_plane",
    "set_vertex_shader", "set_stream_source", "set_indices", "draw_primitive", "draw_indexed_primitive",
    "draw_primitive_up", "draw_indexed_primitive_up", "create_vertex_buffer", "create_index_buffer",
    "create_texture", "read_back_buffer", "vb_lock", "vb_unlock", "vb_release", "ib_lock", "ib_unlock",
    "ib_release", "tex_lock", "tex_unlock", "tex_release"};
static_assert(sizeof OP_NAMES / sizeof OP_NAMES[0] == static_cast<size_t>(FAKE_OP::COUNT));

// How many arguments each operation shows in its text.
int shown_args(FAKE_OP op)
{
    // Limits only the text form; a call keeps its other arguments in the log. A clear, for
    // example, shows flags, colour and stencil, while the depth value is recorded as the fourth
    // argument and left out of the text.
    switch (op) {
    case FAKE_OP::TEST_COOPERATIVE_LEVEL:
    case FAKE_OP::BEGIN_SCENE:
    case FAKE_OP::END_SCENE:
    case FAKE_OP::PRESENT:
    case FAKE_OP::GET_BACK_BUFFER_DESC:
    case FAKE_OP::GET_DEVICE_CAPS:
    case FAKE_OP::GET_DISPLAY_MODE:
    case FAKE_OP::SET_MATERIAL:
    case FAKE_OP::GET_MATERIAL:
    case FAKE_OP::READ_BACK_BUFFER:
        return 0;
    case FAKE_OP::GET_ADAPTER_IDENTIFIER:
    case FAKE_OP::GET_ADAPTER_MODE_COUNT:
    case FAKE_OP::GET_ADAPTER_DISPLAY_MODE:
    case FAKE_OP::GET_SYSTEM_CAPS:
    case FAKE_OP::SET_VERTEX_SHADER:
    case FAKE_OP::GET_RENDER_STATE:
    case FAKE_OP::GET_LIGHT:
    case FAKE_OP::GET_LIGHT_ENABLE:
    case FAKE_OP::GET_CLIP_PLANE:
    case FAKE_OP::SET_CLIP_PLANE:
    case FAKE_OP::GET_TRANSFORM:
    case FAKE_OP::SET_TRANSFORM:
    case FAKE_OP::SET_LIGHT:
    case FAKE_OP::VB_UNLOCK:
    case FAKE_OP::VB_RELEASE:
    case FAKE_OP::IB_UNLOCK:
    case FAKE_OP::IB_RELEASE:
    case FAKE_OP::TEX_RELEASE:
        return 1;
    case FAKE_OP::ENUM_ADAPTER_MODES:
    case FAKE_OP::SET_RENDER_STATE:
    case FAKE_OP::SET_TEXTURE:
    case FAKE_OP::LIGHT_ENABLE:
    case FAKE_OP::GET_TEXTURE_STAGE_STATE:
    case FAKE_OP::SET_INDICES:
    case FAKE_OP::TEX_UNLOCK:
        return 2;
    case FAKE_OP::SET_TEXTURE_STAGE_STATE:
    case FAKE_OP::SET_STREAM_SOURCE:
    case FAKE_OP::DRAW_PRIMITIVE:
    case FAKE_OP::DRAW_PRIMITIVE_UP:
    case FAKE_OP::CHECK_DEVICE_MULTISAMPLE_TYPE:
    case FAKE_OP::CLEAR:
    case FAKE_OP::TEX_LOCK:
        return 3;
    // Operations without a case show all four slots, used or not: a reset to 800 by 600 reads
    // "reset(800, 600, 0, 0)". A new operation lands here until it gets a case.
    default:
        return 4;
    }
}

class FAKE_DEVICE;

// Vertex and index buffers differ only in their description and log names.
template <class BASE, class DESC, FAKE_OP LOCK, FAKE_OP UNLOCK, FAKE_OP RELEASE>
class FAKE_BUFFER final : public BASE {
public:
    // Calls into the system at once, for the id and the live count, so the device's create methods
    // construct a buffer only while the flag holds.
    FAKE_BUFFER(FAKE_GRAPHICS* sys, std::weak_ptr<bool> alive, UINT length, DWORD usage, DWORD kind, POOL pool)
        : m_sys(sys), m_alive(std::move(alive)), m_id(sys->next_resource_id()), m_kind(kind)
    {
        m_store.init(length, usage, pool);
        m_sys->resource_born(pool, 1);
    }
    DWORD id() const { return m_id; }
    // Always destroys the buffer, so the pointer is dead afterwards. The result of the record is
    // not used: a scripted failure of a release shows in the log but keeps nothing alive. The live
    // count goes down in the same pool it went up in.
    void release() override
    {
        if (!m_alive.expired()) {
            m_sys->record(RELEASE, S_OK, m_id);
            m_sys->resource_born(m_store.pool, -1);
        }
        delete this;
    }
    POOL get_pool() const override { return m_store.pool; }
    // *out is nulled first, so a scripted failure leaves the caller a null pointer and the store
    // unlocked. The log entry is written before the store is asked; an error from the store itself
    // is returned but does not appear in the log.
    HRESULT lock(UINT offset, UINT size, BYTE** out, DWORD flags) override
    {
        if (out) *out = nullptr;
        HRESULT hr = m_alive.expired() ? S_OK : m_sys->record(LOCK, S_OK, m_id, offset, size, flags);
        return FAILED(hr) ? hr : m_store.lock(offset, size, out);
    }
    // The store is unlocked whatever the record returns, and the caller gets the store's result.
    HRESULT unlock() override
    {
        if (!m_alive.expired()) m_sys->record(UNLOCK, S_OK, m_id);
        return m_store.unlock();
    }
    HRESULT get_desc(DESC* out) const override
    {
        if (!out) return ERR_INVALIDCALL;
        const UINT size = static_cast<UINT>(m_store.bytes.size());
        // The two descriptions list their fields in a different order and type, so each
        // instantiation compiles only its own branch. The size is that of the store's memory.
        if constexpr (std::is_same_v<DESC, VERTEX_BUFFER_DESC>) {
            *out = {m_store.usage, m_store.pool, size, m_kind};
        } else {
            *out = {static_cast<FORMAT>(m_kind), m_store.usage, m_store.pool, size};
        }
        return S_OK;
    }

private:
    FAKE_GRAPHICS* m_sys;
    // Guards m_sys: the pointer is used only while this has not expired.
    std::weak_ptr<bool> m_alive;
    // The first argument of the buffer's own log entries and the number by which set_stream_source
    // and set_indices show it.
    DWORD m_id;
    DWORD m_kind;  // the vertex format or the index format
    BUFFER_STORE m_store;
};
using FAKE_VERTEX_BUFFER =
    FAKE_BUFFER<VERTEX_BUFFER, VERTEX_BUFFER_DESC, FAKE_OP::VB_LOCK, FAKE_OP::VB_UNLOCK, FAKE_OP::VB_RELEASE>;
using FAKE_INDEX_BUFFER =
    FAKE_BUFFER<INDEX_BUFFER, INDEX_BUFFER_DESC, FAKE_OP::IB_LOCK, FAKE_OP::IB_UNLOCK, FAKE_OP::IB_RELEASE>;

// The texture counterpart of the buffers, with the same rules for the flag, the live count and
// scripted failures, but locked one mip level at a time.
class FAKE_TEXTURE final : public TEXTURE_2D {
public:
    FAKE_TEXTURE(FAKE_GRAPHICS* sys, std::weak_ptr<bool> alive, UINT w, UINT h, UINT levels, DWORD usage,
                 FORMAT format, POOL pool)
        : m_sys(sys), m_alive(std::move(alive)), m_id(sys->next_resource_id())
    {
        m_store.init(w, h, levels, usage, format, pool);
        m_sys->resource_born(pool, 1);
    }
    DWORD id() const { return m_id; }
    void release() override
    {
        if (!m_alive.expired()) {
            m_sys->record(FAKE_OP::TEX_RELEASE, S_OK, m_id);
            m_sys->resource_born(m_store.pool, -1);
        }
        delete this;
    }
    POOL get_pool() const override { return m_store.pool; }
    DWORD get_level_count() const override { return static_cast<DWORD>(m_store.levels.size()); }
    HRESULT get_level_desc(UINT level, SURFACE_DESC* out) const override { return m_store.level_desc(level, out); }
    // The log takes the level and the flags but not the rectangle, so locks of a part and of the
    // whole level look alike there. A scripted failure returns before the store is touched, with
    // *out already cleared.
    HRESULT lock_rect(UINT level, LOCKED_RECT* out, const RECT* rect, DWORD flags) override
    {
        if (out) *out = {0, nullptr};
        HRESULT hr = m_alive.expired() ? S_OK : m_sys->record(FAKE_OP::TEX_LOCK, S_OK, m_id, level, flags);
        return FAILED(hr) ? hr : m_store.lock(level, out, rect);
    }
    HRESULT unlock_rect(UINT level) override
    {
        if (!m_alive.expired()) m_sys->record(FAKE_OP::TEX_UNLOCK, S_OK, m_id, level);
        return m_store.unlock(level);
    }

private:
    FAKE_GRAPHICS* m_sys;
    std::weak_ptr<bool> m_alive;
    DWORD m_id;
    TEXTURE_STORE m_store;
};

// Gives null the id 0, so unbinding a texture from stage 0 reads "set_texture(0, 0)". The
// interfaces have no id(), so callers cast down to the fake's classes first; that is valid only
// for resources made by this fake.
template <class T>
DWORD id_of(T* r)
{
    return r ? static_cast<DWORD>(r->id()) : 0;
}

class FAKE_DEVICE final : public DEVICE {
public:
    // Copies the parameters, so the caller's structure need not outlive the call. Whether an
    // automatic depth buffer was asked for decides the default states, here and again in reset.
    FAKE_DEVICE(FAKE_GRAPHICS* sys, std::weak_ptr<bool> alive, const PRESENT_PARAMETERS& pp)
        : m_sys(sys), m_alive(std::move(alive)), m_params(pp)
    {
        m_state.set_defaults(pp.enable_auto_depth_stencil != FALSE);
    }
    ~FAKE_DEVICE() override
    {
        if (!m_alive.expired()) m_sys->device_gone();
    }

    // `ok` is the result the call has on its own merits. It comes back unchanged unless a scripted
    // failure replaces it, or directly when the system's flag has expired.
    HRESULT rec(FAKE_OP op, HRESULT ok, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0, DWORD e = 0)
    {
        return m_alive.expired() ? ok : m_sys->record(op, ok, a, b, c, d, e);
    }

    // Reports the injected code itself, unless a scripted failure for this operation takes
    // precedence.
    HRESULT test_cooperative_level() override { return rec(FAKE_OP::TEST_COOPERATIVE_LEVEL, m_loss); }
    // A failed reset leaves the parameters, the state table and the injected loss as they were. A
    // successful one puts all states back to defaults, so callers have to set theirs again, and
    // ends the loss.
    HRESULT reset(const PRESENT_PARAMETERS* params) override
    {
        // As on the classic device, a reset needs every default-pool resource gone.
        HRESULT ok = !params ? ERR_INVALIDCALL
                             : (!m_alive.expired() && m_sys->live_resources(true) > 0) ? ERR_INVALIDCALL : S_OK;
        HRESULT hr = rec(FAKE_OP::RESET, ok, params ? params->back_buffer_width : 0,
                         params ? params->back_buffer_height : 0);
        if (SUCCEEDED(hr)) {
            m_params = *params;
            m_state.set_defaults(m_params.enable_auto_depth_stencil != FALSE);
            m_loss = S_OK;
        }
        return hr;
    }
    HRESULT begin_scene() override { return rec(FAKE_OP::BEGIN_SCENE, S_OK); }
    HRESULT end_scene() override { return rec(FAKE_OP::END_SCENE, S_OK); }
    // Any injected code other than S_OK turns into ERR_DEVICELOST here, while
    // test_cooperative_level passes on the code as given.
    HRESULT present() override { return rec(FAKE_OP::PRESENT, m_loss == S_OK ? S_OK : ERR_DEVICELOST); }
    // The rectangles and their count are not recorded, so a partial clear looks like a full one in
    // the log.
    HRESULT clear(DWORD rect_count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        return rec(FAKE_OP::CLEAR, S_OK, flags, color, stencil, float_state(z));
    }
    HRESULT get_back_buffer_desc(SURFACE_DESC* out) const override
    {
        // Logging changes the system, not this device's state, yet rec is not const. The cast is
        // legal because create_device makes the device as a non-const object. The other const
        // getters do the same.
        const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_BACK_BUFFER_DESC, S_OK);
        if (!out) return ERR_INVALIDCALL;
        // Width and height fall back separately: 800 by 0 is described as 800 by 768. The size is
        // reckoned at four bytes a pixel whatever the format, so 1024 by 768 gives 3145728.
        const UINT w = m_params.back_buffer_width ? m_params.back_buffer_width : 1024;
        const UINT h = m_params.back_buffer_height ? m_params.back_buffer_height : 768;
        *out = {m_params.back_buffer_format, RTYPE_SURFACE, USAGE_RENDERTARGET, POOL_DEFAULT,
                w * h * 4, m_params.multisample_type, w, h};
        return S_OK;
    }
    // A null `out` is accepted and still logged. Without the system the caps come back zeroed, as
    // the configuration can no longer be read.
    HRESULT get_device_caps(DEVICE_CAPS* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_DEVICE_CAPS, S_OK);
        if (SUCCEEDED(hr) && out) *out = m_alive.expired() ? DEVICE_CAPS{} : m_sys->config.caps;
        return hr;
    }
    HRESULT get_display_mode(DISPLAY_MODE* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_DISPLAY_MODE, S_OK);
        if (SUCCEEDED(hr) && out && !m_alive.expired()) *out = m_sys->config.desktop;
        return hr;
    }

    // Logs first and stores second, so a scripted failure leaves the old value in the table. A
    // refusal by the table itself is returned to the caller but logged as a success. Stage states
    // and light_enable follow the same order.
    HRESULT set_render_state(RENDER_STATE s, DWORD v) override
    {
        HRESULT hr = rec(FAKE_OP::SET_RENDER_STATE, S_OK, s, v);
        return FAILED(hr) ? hr : m_state.set_render_state(s, v);
    }
    HRESULT get_render_state(RENDER_STATE s, DWORD* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_RENDER_STATE, S_OK, s);
        return FAILED(hr) ? hr : m_state.get_render_state(s, out);
    }
    HRESULT set_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE s, DWORD v) override
    {
        HRESULT hr = rec(FAKE_OP::SET_TEXTURE_STAGE_STATE, S_OK, stage, s, v);
        return FAILED(hr) ? hr : m_state.set_stage_state(stage, s, v);
    }
    HRESULT get_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE s, DWORD* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_TEXTURE_STAGE_STATE, S_OK, stage, s);
        return FAILED(hr) ? hr : m_state.get_stage_state(stage, s, out);
    }
    // The device does not remember the texture; the id in the log is the only trace of the
    // binding, and the stage is checked against the limit.
    HRESULT set_texture(DWORD stage, TEXTURE_2D* t) override
    {
        return rec(FAKE_OP::SET_TEXTURE, stage < MAX_TEXTURE_STAGES ? S_OK : ERR_INVALIDCALL, stage,
                   id_of(static_cast<FAKE_TEXTURE*>(t)));
    }
    // A type for which the table has no slot, or a null matrix, is logged as an invalid call. The
    // log shows only the type, so a test that needs the matrix has to read it back with
    // get_transform.
    HRESULT set_transform(DWORD type, const D3DXMATRIX* m) override
    {
        D3DXMATRIX* slot = m_state.transform_slot(type);
        HRESULT hr = rec(FAKE_OP::SET_TRANSFORM, slot && m ? S_OK : ERR_INVALIDCALL, type);
        if (SUCCEEDED(hr)) *slot = *m;
        return hr;
    }
    HRESULT get_transform(DWORD type, D3DXMATRIX* out) const override
    {
        const D3DXMATRIX* slot = m_state.transform_slot(type);
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_TRANSFORM, slot && out ? S_OK : ERR_INVALIDCALL,
                                                         type);
        if (SUCCEEDED(hr)) *out = *slot;
        return hr;
    }
    HRESULT set_material(const DEVICE_MATERIAL* m) override
    {
        HRESULT hr = rec(FAKE_OP::SET_MATERIAL, m ? S_OK : ERR_INVALIDCALL);
        if (SUCCEEDED(hr)) m_state.material = *m;
        return hr;
    }
    HRESULT get_material(DEVICE_MATERIAL* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_MATERIAL, out ? S_OK : ERR_INVALIDCALL);
        if (SUCCEEDED(hr)) *out = m_state.material;
        return hr;
    }
    HRESULT set_light(DWORD index, const DEVICE_LIGHT* l) override
    {
        HRESULT hr = rec(FAKE_OP::SET_LIGHT, l ? S_OK : ERR_INVALIDCALL, index);
        // Assigns only the light's description; the rest of the entry stays as it was.
        if (SUCCEEDED(hr)) m_state.lights[index].light = *l;
        return hr;
    }
    HRESULT get_light(DWORD index, DEVICE_LIGHT* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_LIGHT, S_OK, index);
        return FAILED(hr) ? hr : m_state.get_light(index, out);
    }
    HRESULT light_enable(DWORD index, BOOL on) override
    {
        HRESULT hr = rec(FAKE_OP::LIGHT_ENABLE, S_OK, index, on);
        return FAILED(hr) ? hr : m_state.light_enable(index, on);
    }
    HRESULT get_light_enable(DWORD index, BOOL* out) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_LIGHT_ENABLE, S_OK, index);
        return FAILED(hr) ? hr : m_state.get_light_enable(index, out);
    }
    HRESULT set_clip_plane(DWORD index, const float plane[4]) override
    {
        HRESULT hr = rec(FAKE_OP::SET_CLIP_PLANE, index < MAX_CLIP_PLANES && plane ? S_OK : ERR_INVALIDCALL, index);
        // The size is spelled out because an array parameter is really a pointer, so sizeof plane
        // would give the size of a pointer and not of four floats.
        if (SUCCEEDED(hr)) std::memcpy(m_state.clip_planes[index], plane, sizeof(float) * 4);
        return hr;
    }
    HRESULT get_clip_plane(DWORD index, float out[4]) const override
    {
        HRESULT hr = const_cast<FAKE_DEVICE*>(this)->rec(FAKE_OP::GET_CLIP_PLANE,
                                                         index < MAX_CLIP_PLANES && out ? S_OK : ERR_INVALIDCALL, index);
        if (SUCCEEDED(hr)) std::memcpy(out, m_state.clip_planes[index], sizeof(float) * 4);
        return hr;
    }

    HRESULT set_vertex_shader(DWORD fvf) override { return rec(FAKE_OP::SET_VERTEX_SHADER, S_OK, fvf); }
    // Only stream 0 is accepted; any other is logged as an invalid call. As with textures, the
    // binding is kept nowhere but in the log.
    HRESULT set_stream_source(UINT stream, VERTEX_BUFFER* b, UINT stride) override
    {
        return rec(FAKE_OP::SET_STREAM_SOURCE, stream == 0 ? S_OK : ERR_INVALIDCALL, stream,
                   id_of(static_cast<FAKE_VERTEX_BUFFER*>(b)), stride);
    }
    HRESULT set_indices(INDEX_BUFFER* b, UINT base_vertex) override
    {
        return rec(FAKE_OP::SET_INDICES, S_OK, id_of(static_cast<FAKE_INDEX_BUFFER*>(b)), base_vertex);
    }
    // Nothing checks that a scene is open or that buffers are bound: a test has to judge that from
    // the order of the log.
    HRESULT draw_primitive(PRIMITIVE_TYPE t, UINT start, UINT count) override
    {
        return rec(FAKE_OP::DRAW_PRIMITIVE, S_OK, t, start, count);
    }
    HRESULT draw_indexed_primitive(PRIMITIVE_TYPE t, UINT min_index, UINT vertex_count, UINT start_index,
                                   UINT count) override
    {
        return rec(FAKE_OP::DRAW_INDEXED_PRIMITIVE, S_OK, t, min_index, vertex_count, start_index,
                   count);  // the primitive count is the fifth argument and not shown
    }
    HRESULT draw_primitive_up(PRIMITIVE_TYPE t, UINT count, const void* v, UINT stride) override
    {
        return rec(FAKE_OP::DRAW_PRIMITIVE_UP, v ? S_OK : ERR_INVALIDCALL, t, count, stride);
    }
    // The minimum index and the index format are not recorded. One quad with 28-byte vertices
    // shows its type, then 4, 2, 28: vertex count, primitive count and stride. The vertex and
    // index memory is only tested for null, never read.
    HRESULT draw_indexed_primitive_up(PRIMITIVE_TYPE t, UINT min_index, UINT vertex_count, UINT count,
                                      const void* indices, FORMAT index_format, const void* v, UINT stride) override
    {
        return rec(FAKE_OP::DRAW_INDEXED_PRIMITIVE_UP, v && indices ? S_OK : ERR_INVALIDCALL, t, vertex_count, count,
                   stride);
    }

    // The id is taken in the buffer's constructor, after the call has been recorded as a success,
    // so a failed creation uses up no id. The entry itself does not show the id.
    HRESULT create_vertex_buffer(UINT length, DWORD usage, DWORD fvf, POOL pool, VERTEX_BUFFER** out) override
    {
        if (out) *out = nullptr;
        HRESULT hr = rec(FAKE_OP::CREATE_VERTEX_BUFFER, out && length ? S_OK : ERR_INVALIDCALL, length, usage, fvf,
                         pool);
        if (SUCCEEDED(hr) && !m_alive.expired()) *out = new FAKE_VERTEX_BUFFER(m_sys, m_alive, length, usage, fvf, pool);
        return hr;
    }
    HRESULT create_index_buffer(UINT length, DWORD usage, FORMAT format, POOL pool, INDEX_BUFFER** out) override
    {
        if (out) *out = nullptr;
        // An index buffer needs one of the two index formats as well as a length and a place for
        // the result.
        const bool ok = out && length && (format == FMT_INDEX16 || format == FMT_INDEX32);
        HRESULT hr = rec(FAKE_OP::CREATE_INDEX_BUFFER, ok ? S_OK : ERR_INVALIDCALL, length, usage, format, pool);
        if (SUCCEEDED(hr) && !m_alive.expired()) *out = new FAKE_INDEX_BUFFER(m_sys, m_alive, length, usage, format, pool);
        return hr;
    }
    HRESULT create_texture(UINT w, UINT h, UINT levels, DWORD usage, FORMAT format, POOL pool,
                           TEXTURE_2D** out) override
    {
        if (out) *out = nullptr;
        // The log shows the format asked for; the texture's description the one made.
        FORMAT made = nearest_texture_format(format);
        // The test's configuration overrides the nearest format. With an entry from format A to B,
        // asking for A gives a texture described as B; an entry that leads to FMT_UNKNOWN makes
        // the creation fail.
        if (!m_alive.expired()) {
            const auto taken = m_sys->config.texture_formats_made.find(format);
            if (taken != m_sys->config.texture_formats_made.end()) made = static_cast<FORMAT>(taken->second);
        }
        const bool ok = out && w && h && made != FMT_UNKNOWN;
        // Usage and pool are left out here, unlike in the entries for buffers.
        HRESULT hr = rec(FAKE_OP::CREATE_TEXTURE, ok ? S_OK : ERR_INVALIDCALL, w, h, levels, format);
        if (SUCCEEDED(hr) && !m_alive.expired()) {
            *out = new FAKE_TEXTURE(m_sys, m_alive, w, h, levels, usage, m_texture_formats.note(format, made), pool);
        }
        return hr;
    }

    // There is no picture to read, so the call is logged as not available and the outputs stay
    // untouched.
    HRESULT read_back_buffer(std::vector<uint8_t>* rgba, UINT* w, UINT* h) override
    {
        return rec(FAKE_OP::READ_BACK_BUFFER, ERR_NOTAVAILABLE);
    }
    // Stays in force until a reset succeeds or another code is injected, and leaves no entry in
    // the log.
    void inject_device_loss(HRESULT code) override { m_loss = code; }

private:
    FAKE_GRAPHICS* m_sys;
    std::weak_ptr<bool> m_alive;
    PRESENT_PARAMETERS m_params;
    DEVICE_STATE m_state;
    HRESULT m_loss = S_OK;
    TEXTURE_FORMAT_CHOICE m_texture_formats;
};

}  // namespace

// The cast to an unsigned type lets one comparison catch negative values too; COUNT and anything
// beyond it give "?".
const char* fake_op_name(FAKE_OP op)
{
    const auto i = static_cast<size_t>(op);
    return i < static_cast<size_t>(FAKE_OP::COUNT) ? OP_NAMES[i] : "?";
}

// Arguments are printed in decimal, so the colour 0xFF000000 appears as 4278190080. Only failures
// show their result: a begin_scene that returned 0x80004005 reads "begin_scene() -> 0x80004005".
std::string FAKE_CALL::text() const
{
    // snprintf returns the length it wanted to write, so n is a valid offset only while everything
    // fits. The longest name has 29 characters; with four ten-digit arguments, separators and a
    // result the text stays below 100.
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, "%s(", fake_op_name(op));
    const int count = shown_args(op);
    for (int i = 0; i < count; ++i) {
        n += std::snprintf(buf + n, sizeof buf - n, i ? ", %u" : "%u", static_cast<unsigned>(args[i]));
    }
    n += std::snprintf(buf + n, sizeof buf - n, ")");
    if (FAILED(result)) {
        std::snprintf(buf + n, sizeof buf - n, " -> 0x%08X", static_cast<unsigned>(result));
    }
    return buf;
}

FAKE_GRAPHICS::FAKE_GRAPHICS() = default;
FAKE_GRAPHICS::~FAKE_GRAPHICS() = default;

// Scripts a failure for later calls of `op`. A positive `times` is the number of calls it hits, a
// negative one never runs out. `match` is compared with the first argument after masking, or ANY
// takes every call. Entries of one operation are tried in the order they were added.
void FAKE_GRAPHICS::fail(FAKE_OP op, HRESULT hr, int times, DWORD match, DWORD match_mask)
{
    m_failures[static_cast<int>(op)].push_back({hr, times, match, match_mask});
    m_any_failure = true;
}

void FAKE_GRAPHICS::clear_failures()
{
    for (auto& f : m_failures) f.clear();
    m_any_failure = false;
}

// The single point where results are decided and logged. The result logged is the one returned, so
// the log shows what the caller saw.
HRESULT FAKE_GRAPHICS::record(FAKE_OP op, HRESULT ok, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e)
{
    HRESULT hr = ok;
    if (m_any_failure) {
        for (FAILURE& f : m_failures[static_cast<int>(op)]) {
            // Passes over spent entries and those whose masked first argument differs: match 0x10
            // with mask 0xF0 takes 0x1F but not 0x2F. Only the first fitting entry is used up. Two
            // entries with times 2 and 1 thus fail calls one and two with the first code, call
            // three with the second, and let call four through.
            if (f.times == 0 || (f.match != ANY && (a & f.mask) != f.match)) continue;
            if (f.times > 0) --f.times;
            hr = f.hr;
            break;
        }
    }
    // Scripted failures apply and count down even while recording is off. The fifth argument sits
    // apart from the four that the text can show.
    if (m_recording) m_calls.push_back(FAKE_CALL{op, {a, b, c, d}, hr, e});
    return hr;
}

std::vector<std::string> FAKE_GRAPHICS::call_texts() const
{
    std::vector<std::string> out;
    out.reserve(m_calls.size());
    for (const auto& c : m_calls) out.push_back(c.text());
    return out;
}

std::vector<FAKE_CALL> FAKE_GRAPHICS::calls_of(FAKE_OP op) const
{
    std::vector<FAKE_CALL> out;
    for (const auto& c : m_calls) {
        if (c.op == op) out.push_back(c);
    }
    return out;
}

size_t FAKE_GRAPHICS::count_of(FAKE_OP op) const
{
    size_t n = 0;
    for (const auto& c : m_calls) n += c.op == op ? 1 : 0;
    return n;
}

// Called with 1 at creation and -1 at release. Both must name the same pool, or the default-pool
// count drifts and FAKE_DEVICE::reset, which demands zero, gives the wrong answer.
void FAKE_GRAPHICS::resource_born(POOL pool, int delta)
{
    m_live += delta;
    if (pool == POOL_DEFAULT) m_live_default += delta;
}

// False counts the resources of every pool, those in the default pool included.
int FAKE_GRAPHICS::live_resources(bool default_pool) const
{
    return default_pool ? m_live_default : m_live;
}

// Adapter 0 is the only one. The structure is zeroed first, so fields not filled in here read as
// zero.
HRESULT FAKE_GRAPHICS::get_adapter_identifier(UINT adapter, DWORD flags, ADAPTER_IDENTIFIER* out)
{
    HRESULT hr = record(FAKE_OP::GET_ADAPTER_IDENTIFIER, adapter == 0 && out ? S_OK : ERR_INVALIDCALL, adapter);
    if (SUCCEEDED(hr)) {
        std::memset(out, 0, sizeof *out);
        std::snprintf(out->driver, sizeof out->driver, "fake");
        std::snprintf(out->description, sizeof out->description, "Recording test device");
    }
    return hr;
}

// A count has no room for an error code, so a scripted failure shows only in the log and the
// number is returned all the same.
UINT FAKE_GRAPHICS::get_adapter_mode_count(UINT adapter)
{
    record(FAKE_OP::GET_ADAPTER_MODE_COUNT, S_OK, adapter);
    return adapter == 0 ? static_cast<UINT>(config.modes.size()) : 0;
}

HRESULT FAKE_GRAPHICS::enum_adapter_modes(UINT adapter, UINT mode, DISPLAY_MODE* out)
{
    HRESULT hr = record(FAKE_OP::ENUM_ADAPTER_MODES,
                        adapter == 0 && out && mode < config.modes.size() ? S_OK : ERR_INVALIDCALL, adapter, mode);
    if (SUCCEEDED(hr)) *out = config.modes[mode];
    return hr;
}

HRESULT FAKE_GRAPHICS::get_adapter_display_mode(UINT adapter, DISPLAY_MODE* out)
{
    HRESULT hr = record(FAKE_OP::GET_ADAPTER_DISPLAY_MODE, adapter == 0 && out ? S_OK : ERR_INVALIDCALL, adapter);
    if (SUCCEEDED(hr)) *out = config.desktop;
    return hr;
}

// With the depth-stencil usage bit the configured depth formats decide. Otherwise a texture format
// passes only if create_texture would not swap it through the configuration: an entry from A to B
// makes A unavailable, one from A to itself does not. The adapter and device type neither count
// nor get logged.
HRESULT FAKE_GRAPHICS::check_device_format(UINT adapter, DEVICE_TYPE type, FORMAT adapter_format, DWORD usage,
                                           RESOURCE_TYPE resource_type, FORMAT check_format)
{
    bool ok;
    if (usage & USAGE_DEPTHSTENCIL) {
        ok = config.depth_formats.count(check_format) != 0;
    } else {
        const auto taken = config.texture_formats_made.find(check_format);
        ok = is_texture_format(check_format) &&
             (taken == config.texture_formats_made.end() || taken->second == check_format);
    }
    return record(FAKE_OP::CHECK_DEVICE_FORMAT, ok ? S_OK : ERR_NOTAVAILABLE, adapter_format, usage, resource_type,
                  check_format);
}

HRESULT FAKE_GRAPHICS::check_device_multisample_type(UINT adapter, DEVICE_TYPE type, FORMAT format, BOOL windowed,
                                                     MULTISAMPLE_TYPE samples)
{
    // No multisampling is always allowed; other sample types need a configured pair with the
    // format. `windowed` is logged but does not affect the answer.
    const bool ok = samples == 0 || config.multisample.count({format, samples}) != 0;
    return record(FAKE_OP::CHECK_DEVICE_MULTISAMPLE_TYPE, ok ? S_OK : ERR_NOTAVAILABLE, format, windowed, samples);
}

HRESULT FAKE_GRAPHICS::get_device_caps(UINT adapter, DEVICE_TYPE type, DEVICE_CAPS* out)
{
    HRESULT hr = record(FAKE_OP::GET_SYSTEM_CAPS, out ? S_OK : ERR_INVALIDCALL, adapter);
    if (SUCCEEDED(hr)) *out = config.caps;
    return hr;
}

// Allows one device at a time and refuses while m_device is set. The log shows the flags, depth
// format, sample type and windowed mode, with zeros for null parameters, but not the back-buffer
// size. The window is ignored.
HRESULT FAKE_GRAPHICS::create_device(UINT adapter, DEVICE_TYPE type, HWND window, DWORD flags,
                                     PRESENT_PARAMETERS* params, DEVICE** out)
{
    if (out) *out = nullptr;
    HRESULT hr = record(FAKE_OP::CREATE_DEVICE, out && params && !m_device ? S_OK : ERR_INVALIDCALL, flags,
                        params ? static_cast<DWORD>(params->auto_depth_stencil_format) : 0u, params ? params->multisample_type : 0,
                        params ? params->windowed : 0);
    if (SUCCEEDED(hr)) {
        auto* device = new FAKE_DEVICE(this, m_alive, *params);
        m_device = device;
        *out = device;
    }
    return hr;
}

}  // namespace platform
