#pragma once
// The graphics device the engine draws through: a system object that answers
// adapter questions and creates devices, the device with its fixed-function
// state, and its resources (vertex and index buffers, textures).
//
// Two implementations: OpenGL (create_gl_graphics_system, device_gl.h) and the
// recording fake of the tests (device_fake.h).
//
// Threads: the device and every drawing or state call belong to the thread that
// created the device (the main thread). Creating, locking, unlocking and
// releasing resources is safe from any thread (the level loader does it while the
// main thread draws); their GPU copies are made on the main thread at first use.
//
// Ownership: create_* hands out a resource the caller owns; release() destroys
// it. A resource may outlive its device; after the device is gone it only keeps
// its memory. Reading a state answers from the device's own table.
#include <cstdint>
#include <vector>

#include "platform/device_types.h"

namespace platform {

class DEVICE_RESOURCE {
public:
    virtual void release() = 0;
    virtual POOL get_pool() const = 0;

protected:
    virtual ~DEVICE_RESOURCE() = default;
};

class VERTEX_BUFFER : public DEVICE_RESOURCE {
public:
    // size 0 with offset 0 locks the whole buffer.
    virtual HRESULT lock(UINT offset, UINT size, BYTE** out, DWORD flags) = 0;
    virtual HRESULT unlock() = 0;
    virtual HRESULT get_desc(VERTEX_BUFFER_DESC* out) const = 0;
};

class INDEX_BUFFER : public DEVICE_RESOURCE {
public:
    virtual HRESULT lock(UINT offset, UINT size, BYTE** out, DWORD flags) = 0;
    virtual HRESULT unlock() = 0;
    virtual HRESULT get_desc(INDEX_BUFFER_DESC* out) const = 0;
};

// A 2D texture with its mip levels. Locked levels use the memory layout of the
// format (A8R8G8B8 is the bytes B, G, R, A; DXT levels are rows of 4x4 blocks).
class TEXTURE_2D : public DEVICE_RESOURCE {
public:
    virtual DWORD get_level_count() const = 0;
    virtual HRESULT get_level_desc(UINT level, SURFACE_DESC* out) const = 0;
    // rect null: the whole level.
    virtual HRESULT lock_rect(UINT level, LOCKED_RECT* out, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT unlock_rect(UINT level) = 0;
};

class DEVICE {
public:
    virtual ~DEVICE() = default;

    // Frame and device life.
    virtual HRESULT test_cooperative_level() = 0;
    virtual HRESULT reset(const PRESENT_PARAMETERS* params) = 0;
    virtual HRESULT begin_scene() = 0;
    virtual HRESULT end_scene() = 0;
    virtual HRESULT present() = 0;
    // Clears the whole target (rects null) or the listed rectangles, whatever the
    // colour, depth and stencil write masks say.
    virtual HRESULT clear(DWORD rect_count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT get_back_buffer_desc(SURFACE_DESC* out) const = 0;
    virtual HRESULT get_device_caps(DEVICE_CAPS* out) const = 0;
    virtual HRESULT get_display_mode(DISPLAY_MODE* out) const = 0;

    // Fixed-function state.
    virtual HRESULT set_render_state(RENDER_STATE state, DWORD value) = 0;
    virtual HRESULT get_render_state(RENDER_STATE state, DWORD* out) const = 0;
    virtual HRESULT set_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD value) = 0;
    virtual HRESULT get_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD* out) const = 0;
    virtual HRESULT set_texture(DWORD stage, TEXTURE_2D* texture) = 0;
    virtual HRESULT set_transform(DWORD type, const D3DXMATRIX* m) = 0;
    virtual HRESULT get_transform(DWORD type, D3DXMATRIX* out) const = 0;
    virtual HRESULT set_material(const DEVICE_MATERIAL* m) = 0;
    virtual HRESULT get_material(DEVICE_MATERIAL* out) const = 0;
    // Lights and clip planes are given in world space. Any index may name a light.
    virtual HRESULT set_light(DWORD index, const DEVICE_LIGHT* light) = 0;
    virtual HRESULT get_light(DWORD index, DEVICE_LIGHT* out) const = 0;
    virtual HRESULT light_enable(DWORD index, BOOL on) = 0;
    virtual HRESULT get_light_enable(DWORD index, BOOL* out) const = 0;
    virtual HRESULT set_clip_plane(DWORD index, const float plane[4]) = 0;
    virtual HRESULT get_clip_plane(DWORD index, float out[4]) const = 0;

    // Geometry.
    virtual HRESULT set_vertex_shader(DWORD fvf) = 0;
    virtual HRESULT set_stream_source(UINT stream, VERTEX_BUFFER* buffer, UINT stride) = 0;
    // Index values are relative to base_vertex.
    virtual HRESULT set_indices(INDEX_BUFFER* buffer, UINT base_vertex) = 0;
    virtual HRESULT draw_primitive(PRIMITIVE_TYPE type, UINT start_vertex, UINT primitive_count) = 0;
    virtual HRESULT draw_indexed_primitive(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count,
                                           UINT start_index, UINT primitive_count) = 0;
    // From caller memory; the stream source and indices are unset afterwards.
    virtual HRESULT draw_primitive_up(PRIMITIVE_TYPE type, UINT primitive_count, const void* vertices,
                                      UINT stride) = 0;
    virtual HRESULT draw_indexed_primitive_up(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count,
                                              UINT primitive_count, const void* indices, FORMAT index_format,
                                              const void* vertices, UINT stride) = 0;

    // Resources (levels 0: a full mip chain).
    virtual HRESULT create_vertex_buffer(UINT length, DWORD usage, DWORD fvf, POOL pool, VERTEX_BUFFER** out) = 0;
    virtual HRESULT create_index_buffer(UINT length, DWORD usage, FORMAT format, POOL pool, INDEX_BUFFER** out) = 0;
    virtual HRESULT create_texture(UINT width, UINT height, UINT levels, DWORD usage, FORMAT format, POOL pool,
                                   TEXTURE_2D** out) = 0;

    // Beyond the classic device: the back buffer as rows of R, G, B, A bytes, top
    // row first (screenshots and tests); and a test hook that makes the
    // cooperative-level test report `code` until a reset succeeds (S_OK ends it).
    virtual HRESULT read_back_buffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) = 0;
    virtual void inject_device_loss(HRESULT code) = 0;
};

class GRAPHICS_SYSTEM {
public:
    virtual ~GRAPHICS_SYSTEM() = default;
    virtual UINT get_adapter_count() const = 0;
    virtual HRESULT get_adapter_identifier(UINT adapter, DWORD flags, ADAPTER_IDENTIFIER* out) = 0;
    virtual UINT get_adapter_mode_count(UINT adapter) = 0;
    virtual HRESULT enum_adapter_modes(UINT adapter, UINT mode, DISPLAY_MODE* out) = 0;
    virtual HRESULT get_adapter_display_mode(UINT adapter, DISPLAY_MODE* out) = 0;
    virtual HRESULT check_device_format(UINT adapter, DEVICE_TYPE type, FORMAT adapter_format, DWORD usage,
                                        RESOURCE_TYPE resource_type, FORMAT check_format) = 0;
    virtual HRESULT check_device_multisample_type(UINT adapter, DEVICE_TYPE type, FORMAT format, BOOL windowed,
                                                  MULTISAMPLE_TYPE samples) = 0;
    virtual HRESULT get_device_caps(UINT adapter, DEVICE_TYPE type, DEVICE_CAPS* out) = 0;
    virtual HRESULT create_device(UINT adapter, DEVICE_TYPE type, HWND window, DWORD flags,
                                  PRESENT_PARAMETERS* params, DEVICE** out) = 0;
};

// The OpenGL system. Null (one log line) when the video subsystem cannot start.
GRAPHICS_SYSTEM* create_gl_graphics_system();

}  // namespace platform
