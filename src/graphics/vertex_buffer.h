#pragma once
// Vertex buffers of the engine. Static buffers keep a copy of their vertices in
// memory so they can be rebuilt after the device was lost; dynamic buffers are
// ring buffers shared by everything of one vertex format that is rebuilt every
// frame (particles, sprites, text, screen effects), pooled by the resource
// manager. Both live in the device's default pool and hear of device loss and
// reset through their NOTIFY_DEVICELOST listener.
// Creation and lock failures of the device end the program (an error box first).
#include "foundation/buffers.h"
#include "graphics/device_notify.h"
#include "platform/d3dx_types.h"
#include "platform/device.h"

class FILE_BIN;
class INDEXBUFFER_STATIC;
struct BOUNDING_SPHERE;
namespace COLL {
struct BBOX;
}

// A vertex format: its format bits and the bytes of one vertex.
struct VFORMAT {
    DWORD fvf;
    DWORD stride;
};

inline constexpr VFORMAT VF_XYZ_NORMAL_TEX1{0x112, 32};          // meshes
inline constexpr VFORMAT VF_XYZ_TEX1{0x102, 20};
inline constexpr VFORMAT VF_XYZ_DIFFUSE{0x042, 16};
inline constexpr VFORMAT VF_XYZ_NORMAL_DIFFUSE_TEX1{0x152, 36};
inline constexpr VFORMAT VF_XYZ_DIFFUSE_TEX1{0x142, 24};
inline constexpr VFORMAT VF_XYZ_NORMAL_DIFFUSE{0x052, 28};

class VERTEXBUFFER_BASE {
public:
    VERTEXBUFFER_BASE() = default;
    virtual ~VERTEXBUFFER_BASE() = default;
    VERTEXBUFFER_BASE(const VERTEXBUFFER_BASE&) = delete;
    VERTEXBUFFER_BASE& operator=(const VERTEXBUFFER_BASE&) = delete;

    virtual int get_count() const { return m_count; }
    virtual int get_stride() const { return m_stride; }
    virtual DWORD get_fvf() const { return m_fvf; }
    virtual int get_size() const { return m_stride * m_count; }
    // Byte offset of one element (D3DFVF_NORMAL, D3DFVF_DIFFUSE, D3DFVF_TEX1 for
    // the first coordinate set...) in a vertex of this format; -1 when absent.
    virtual int get_element_offset(DWORD fvf_element) const;
    virtual BOOL has_normal() const { return (m_fvf & 0x10) != 0; }
    virtual int get_tex_count() const { return static_cast<int>((m_fvf >> 8) & 15); }
    virtual BOOL has_diffuse() const { return (m_fvf & 0x40) != 0; }
    virtual BOOL has_specular() const { return (m_fvf & 0x80) != 0; }

    platform::VERTEX_BUFFER* get_buffer() const { return m_buffer; }

protected:
    // Stores the format and count and makes the device buffer; the result of the device.
    HRESULT make_buffer(const VFORMAT* format, int count, DWORD usage);
    void release_buffer();
    void bind_stream();

    platform::VERTEX_BUFFER* m_buffer = nullptr;
    int m_count = 0;
    int m_stride = 0;
    DWORD m_fvf = 0;
};

class VERTEXBUFFER_DYN : public VERTEXBUFFER_BASE {
public:
    class NOTIFY_DEVICELOST : public NOTIFY_RESOURCE<VERTEXBUFFER_DYN> {};

    // Registers its listener with the renderer's resource manager at once.
    VERTEXBUFFER_DYN();
    ~VERTEXBUFFER_DYN() override;

    virtual void create(const VFORMAT* format, int count);
    // The next lock discards: every frame starts with an empty buffer.
    virtual void begin_frame();
    // Locks `count` vertices after the ones drawn so far this frame, or from the
    // start (discarding) when they would not fit. *out gets the memory to fill.
    virtual void lock(int count, void** out);
    virtual void unlock();
    // Draws fewer vertices than were locked.
    virtual void set_count(int n);
    // Each unlocks, draws the locked vertices and moves past them.
    virtual void draw_strip();
    virtual void draw_list();
    virtual void draw_lines();
    virtual void draw_line_strip();
    // Indices count from the first vertex of the lock.
    virtual void draw_indexed(INDEXBUFFER_STATIC* ib, int start_index, int primitive_count);
    virtual BOOL has_fvf(DWORD fvf) const { return m_fvf == fvf; }
    virtual BOOL is_large_enough(DWORD count) const { return static_cast<DWORD>(m_count) >= count; }
    virtual void release();
    virtual void on_device_lost();
    virtual void on_device_reset();

    int get_write_position() const { return m_position; }
    BOOL is_locked() const { return m_locked; }

    VERTEXBUFFER_DYN* next = nullptr;  // the resource manager's pool

private:
    void draw(platform::PRIMITIVE_TYPE type, UINT primitives);

    NOTIFY_DEVICELOST m_notify;
    int m_position = 0;
    int m_locked_count = 0;
    BOOL m_locked = FALSE;
};

class VERTEXBUFFER_STATIC : public VERTEXBUFFER_BASE {
public:
    class NOTIFY_DEVICELOST : public NOTIFY_RESOURCE<VERTEXBUFFER_STATIC> {};

    VERTEXBUFFER_STATIC();
    ~VERTEXBUFFER_STATIC() override;

    // `count` vertices of the format read from the file; count 0 gives the
    // default triangle.
    void load(const VFORMAT* format, int count, FILE_BIN* file);
    // Three equal vertices: a valid, invisible triangle for a mesh without vertices.
    void create_default(const VFORMAT* format);
    // Fills the buffer from memory (the copy keeps `count` vertices of `vertices`).
    void create(const VFORMAT* format, int count, const void* vertices);
    void create_buffer(const VFORMAT* format, int count);
    void upload();
    void write(FILE_BIN* file);
    // Positions by m; normals by the inverse transpose of m, renormalised.
    void transform(const D3DXMATRIX* m, BOOL normals);
    void calc_bounding_sphere(BOUNDING_SPHERE* out);
    void calc_bbox(COLL::BBOX* out);

    virtual void draw(platform::PRIMITIVE_TYPE type);
    virtual void draw_range(int start_vertex, int primitive_count, platform::PRIMITIVE_TYPE type);
    virtual void draw_indexed(INDEXBUFFER_STATIC* ib, int base_vertex, int vertex_count, int start_index,
                              int primitive_count);
    virtual void release();
    virtual void on_device_lost();
    virtual void on_device_reset();

    // The kept copy of the vertices (stride * count bytes).
    BYTE* get_data() { return m_copy.get_data(); }
    const BYTE* get_data() const { return m_copy.get_data(); }

private:
    // Releases, then sizes a zeroed copy and the device buffer; a count of 0 (or
    // no memory) makes the default triangle instead and answers false.
    bool make_copy(const VFORMAT* format, int count);
    void register_notify();

    NOTIFY_DEVICELOST m_notify;
    MEMBUFFER<BYTE> m_copy;
};
