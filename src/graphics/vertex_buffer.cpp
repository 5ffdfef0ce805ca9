/*
 * Wraps device vertex buffers in two kinds. The dynamic kind is filled like a ring: each lock
 * appends a batch or starts over at the front, and the following draw unlocks, draws and moves
 * past it. The static kind keeps a system memory copy, which is what gets edited, measured, saved
 * and uploaded. Both live in the default pool, so they are released when the device is lost and
 * made again on reset from the stored count, stride and format; the resource manager's listener
 * list delivers these events. Only the static kind gets its contents back.
 */
#include "graphics/vertex_buffer.h"

#include <cstring>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "graphics/d3d_error_info.h"
#include "graphics/d3d_renderer.h"
#include "graphics/index_buffer.h"
#include "motion/geometry.h"
#include "platform/d3dx_math.h"

using namespace platform;

namespace {

// The dynamic usage is what permits the discard and no-overwrite locks below. Write-only buffers
// are not to be read back, which is why static buffers keep their own copy.
constexpr DWORD USAGE_DYNAMIC_VB = USAGE_WRITEONLY | USAGE_DYNAMIC;
constexpr DWORD USAGE_STATIC_VB = USAGE_WRITEONLY;

DEVICE* device() { return D3D_RENDERER::get_instance()->get_device(); }
RESOURCE_MANAGER* resources() { return D3D_RENDERER::get_instance()->get_resource_manager(); }

// A listed listener is in the resource manager's list, which outlives it (the
// renderer empties the list when it is destroyed), so this never touches a
// renderer that is gone.
void unregister(NOTIFY_BASE* listener)
{
    // Without this test the resource manager would be fetched even for a buffer that was never
    // registered.
    if (listener->listed) {
        resources()->remove_notify(listener);
    }
}

// Byte offset of one element: position (12), normal (12), pre-transformed
// position (16), diffuse (4), specular (4), then up to four coordinate sets of
// two floats, each present only when its bit is set.
int element_offset(DWORD fvf, DWORD element)
{
    // Bits 8 to 11 of the format hold the number of coordinate sets.
    const int tex_count = static_cast<int>((fvf >> 8) & 15);
    int offset = 0;
    struct PART {
        DWORD bit;
        int size;
    };
    // The order is the order in memory, since offsets are summed along it. For format 0x112
    // (position, normal, one set) the normal 0x010 is at 12 and the first set, 0x100, at 24.
    constexpr PART PARTS[] = {{0x002, 12}, {0x010, 12}, {0x004, 16}, {0x040, 4}, {0x080, 4}};
    for (const PART& p : PARTS) {
        if (element == p.bit) {
            // An element missing from the format gives -1, which callers must test before using it
            // as an offset.
            return (fvf & p.bit) ? offset : -1;
        }
        if (fvf & p.bit) {
            offset += p.size;
        }
    }
    // A coordinate set is asked for by its number shifted left by 8. In format 0x212 the second
    // set, 0x200, lies at 24 + 8 = 32; asking for a third gives -1.
    const int set = static_cast<int>(element >> 8);
    if ((element & 0xFF) != 0 || set < 1 || set > 4 || tex_count < 1 || tex_count > 4 || set > tex_count) {
        return -1;
    }
    return offset + 8 * (set - 1);
}

// Positions by m; with normals, normals by the inverse transpose, renormalised.
void transform_vertices(const D3DXMATRIX* m, BYTE* vertices, int count, int stride, DWORD fvf, BOOL normals)
{
    // Positions sit at the start of each vertex, so the stride alone finds them.
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3* p = reinterpret_cast<D3DXVECTOR3*>(vertices + i * stride);
        D3DXVECTOR3 in = *p;
        D3DXVec3TransformCoord(p, &in, m);
    }
    const int normal = element_offset(fvf, 0x010);
    if (!normals || normal < 0) {
        return;
    }
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns the slope with normal (1,1,0) into one with normal (0.5,1,0); the plain matrix would
    // give (2,1,0).
    D3DXMATRIX inverse, n;
    D3DXMatrixInverse(&inverse, nullptr, m);
    D3DXMatrixTranspose(&n, &inverse);
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3* v = reinterpret_cast<D3DXVECTOR3*>(vertices + i * stride + normal);
        D3DXVECTOR3 in = *v;
        D3DXVec3TransformNormal(v, &in, &n);
        in = *v;
        // The scale in the matrix changes the length, so it is brought back to 1.
        D3DXVec3Normalize(v, &in);
    }
}

}  // namespace

// ---- VERTEXBUFFER_BASE ---------------------------------------------------------

int VERTEXBUFFER_BASE::get_element_offset(DWORD fvf_element) const { return element_offset(m_fvf, fvf_element); }

// Stores count, stride and format before trying the device, so a later reset can rebuild from them
// even if this attempt fails. It overwrites m_buffer without releasing it; the caller must have
// let go of an earlier buffer.
HRESULT VERTEXBUFFER_BASE::make_buffer(const VFORMAT* format, int count, DWORD usage)
{
    m_count = count;
    m_stride = static_cast<int>(format->stride);
    m_fvf = format->fvf;
    DEVICE* d = device();
    if (!d) {
        return ERR_INVALIDCALL;
    }
    return d->create_vertex_buffer(static_cast<UINT>(m_stride * m_count), usage, m_fvf, POOL_DEFAULT, &m_buffer);
}

void VERTEXBUFFER_BASE::release_buffer()
{
    if (m_buffer) {
        m_buffer->release();
        m_buffer = nullptr;
    }
}

// Uses the device unchecked; callers make sure first that m_buffer exists. The format code takes
// the place of a shader handle and selects the fixed vertex pipeline.
void VERTEXBUFFER_BASE::bind_stream()
{
    DEVICE* d = device();
    d->set_stream_source(0, m_buffer, static_cast<UINT>(m_stride));
    d->set_vertex_shader(m_fvf);
}

// ---- VERTEXBUFFER_DYN ----------------------------------------------------------

VERTEXBUFFER_DYN::VERTEXBUFFER_DYN()
{
    m_notify.owner = this;
    resources()->add_notify(&m_notify);
}

// The listener is a member, so it has to leave the manager's list before this object's memory
// goes.
VERTEXBUFFER_DYN::~VERTEXBUFFER_DYN()
{
    release();
    unregister(&m_notify);
}

void VERTEXBUFFER_DYN::create(const VFORMAT* format, int count)
{
    HRESULT hr = make_buffer(format, count, USAGE_DYNAMIC_VB);
    if (FAILED(hr)) {
        D3D_ERRORINFO::get_instance()->fatal(hr, "VERTEXBUFFER_DYN::create(...)");
    }
    // A position at the end leaves no room to append, so the first lock starts at the front with a
    // discard.
    m_position = m_count;
    m_locked_count = 0;
    m_locked = FALSE;
}

void VERTEXBUFFER_DYN::begin_frame()
{
    m_locked_count = 0;
    // Closes a lock whose batch was never drawn, then the position moves to the end so that the
    // frame's first lock discards.
    unlock();
    m_position = m_count;
}

// Reserves count vertices and returns where to write them, or null if nothing can be written,
// which callers must test. The count is not checked against the buffer size, so it must not exceed
// m_count. Each lock is meant for one draw.
void VERTEXBUFFER_DYN::lock(int count, void** out)
{
    *out = nullptr;
    m_locked_count = count;
    if (!m_buffer) {
        // Lost with the device and not made again: nothing to write into.
        log_line("VERTEXBUFFER_DYN::lock: the buffer is gone with the device, nothing is drawn");
        m_locked_count = 0;
        return;
    }
    const UINT bytes = static_cast<UINT>(count * m_stride);
    BYTE* bits = nullptr;
    // With software vertex processing each batch goes to the front under a plain lock, without the
    // append and discard flags.
    if (D3D_RENDERER::get_instance()->get_vertex_processing() == CREATE_SOFTWARE_VERTEXPROCESSING) {
        m_position = 0;
        // No-overwrite promises the driver that vertices of earlier draws stay untouched, so it
        // need not wait for them. With m_count 1000 and position 600, a batch of 300 is appended
        // and ends at 900.
        m_buffer->lock(0, bytes, &bits, 0);
    } else if (m_position + count < m_count) {
        HRESULT hr = m_buffer->lock(static_cast<UINT>(m_position * m_stride), bytes, &bits,
                                    LOCK_NOOVERWRITE | LOCK_NOSYSLOCK);
        if (FAILED(hr)) {
            D3D_ERRORINFO::get_instance()->fatal(hr, "VERTEXBUFFER_DYN::lock1(...)");
            return;
        }
    } else {
        // Discard hands out fresh memory while earlier draws finish with the old. The test above
        // is strict: at position 600 of 1000, a batch of 400 would end exactly at the end and also
        // starts over here.
        m_position = 0;
        HRESULT hr = m_buffer->lock(0, bytes, &bits, LOCK_DISCARD | LOCK_NOSYSLOCK);
        if (FAILED(hr)) {
            D3D_ERRORINFO::get_instance()->fatal(hr, "VERTEXBUFFER_DYN::lock2(...)");
            return;
        }
    }
    *out = bits;
    m_locked = bits != nullptr;
}

// The flag lets draws, begin_frame and release all call this without unlocking twice.
void VERTEXBUFFER_DYN::unlock()
{
    if (m_locked && m_buffer) {
        m_buffer->unlock();
    }
    m_locked = FALSE;
}

// For a caller that wrote fewer vertices than it locked, between lock and draw. After lock(300)
// and set_count(120), draw_list draws 40 triangles and the next batch starts 120 vertices on, not
// 300.
void VERTEXBUFFER_DYN::set_count(int n) { m_locked_count = n; }

void VERTEXBUFFER_DYN::draw(PRIMITIVE_TYPE type, UINT primitives)
{
    // The device must not draw from a buffer that is still locked.
    unlock();
    if (m_buffer && m_locked_count > 0) {
        bind_stream();
        device()->draw_primitive(type, static_cast<UINT>(m_position), primitives);
    }
    // Moves past the batch even if nothing was drawn; a second draw without a new lock would start
    // behind the vertices just written.
    m_position += m_locked_count;
}

// Counts are unsigned as the device takes them; a short batch draws nothing.
void VERTEXBUFFER_DYN::draw_list() { draw(PT_TRIANGLELIST, static_cast<UINT>(m_locked_count) / 3); }
// Each vertex after the second adds a triangle, so 5 vertices give 3. The test keeps a negative
// count from becoming a huge unsigned one.
void VERTEXBUFFER_DYN::draw_strip() { draw(PT_TRIANGLESTRIP, m_locked_count >= 3 ? m_locked_count - 2 : 0); }
void VERTEXBUFFER_DYN::draw_lines() { draw(PT_LINELIST, static_cast<UINT>(m_locked_count) / 2); }
void VERTEXBUFFER_DYN::draw_line_strip() { draw(PT_LINESTRIP, m_locked_count >= 2 ? m_locked_count - 1 : 0); }

void VERTEXBUFFER_DYN::draw_indexed(INDEXBUFFER_STATIC* ib, int start_index, int primitive_count)
{
    unlock();
    if (m_buffer && ib && m_locked_count > 0) {
        // Indices count from 0 within the batch; the base shifts them to where it was placed. With
        // position 600, index 5 reads vertex 605.
        ib->set_indices(m_position);
        bind_stream();
        device()->draw_indexed_primitive(PT_TRIANGLELIST, 0, static_cast<UINT>(m_locked_count),
                                         static_cast<UINT>(start_index), static_cast<UINT>(primitive_count));
    }
    m_position += m_locked_count;
}

void VERTEXBUFFER_DYN::release()
{
    unlock();
    release_buffer();
    // Leaves the list as well, so a released buffer isn't made again on a device reset.
    unregister(&m_notify);
}

// Count, stride and format stay for the reset, and so does the registration.
void VERTEXBUFFER_DYN::on_device_lost()
{
    unlock();
    release_buffer();
}

void VERTEXBUFFER_DYN::on_device_reset()
{
    const VFORMAT format{m_fvf, static_cast<DWORD>(m_stride)};
    // The old contents are not restored; create puts the position at the end, so the next lock
    // starts afresh.
    create(&format, m_count);
}

// ---- VERTEXBUFFER_STATIC -------------------------------------------------------

VERTEXBUFFER_STATIC::VERTEXBUFFER_STATIC() { m_notify.owner = this; }

VERTEXBUFFER_STATIC::~VERTEXBUFFER_STATIC() { release(); }

// Called last, once there is something to restore. The paths to it release first, which takes the
// listener off the list, so it isn't listed twice.
void VERTEXBUFFER_STATIC::register_notify() { resources()->add_notify(&m_notify); }

void VERTEXBUFFER_STATIC::create_buffer(const VFORMAT* format, int count)
{
    HRESULT hr = make_buffer(format, count, USAGE_STATIC_VB);
    if (FAILED(hr)) {
        D3D_ERRORINFO::get_instance()->fatal(hr, "VERTEXBUFFER_STATIC::create(...)");
    }
}

// Leaves a zeroed copy and an empty device buffer for the caller to fill and upload. False means
// that the default triangle has been made, uploaded and registered instead, so the caller has
// nothing left to do.
bool VERTEXBUFFER_STATIC::make_copy(const VFORMAT* format, int count)
{
    release();
    if (count <= 0 || !m_copy.resize(static_cast<int>(format->stride) * count)) {
        create_default(format);
        return false;
    }
    // Zeroes the copy so that a short read leaves defined values.
    std::memset(m_copy.get_data(), 0, static_cast<size_t>(m_copy.get_byte_size()));
    create_buffer(format, count);
    return true;
}

void VERTEXBUFFER_STATIC::load(const VFORMAT* format, int count, FILE_BIN* file)
{
    if (!make_copy(format, count)) {
        return;
    }
    // A null file counts as a failed read: the vertices are all zero, but the buffer is still
    // uploaded and registered.
    if (!file || !file->read(m_copy.get_data(), m_copy.get_byte_size())) {
        // A truncated file: the missing vertices stay at the origin.
        log_printf("VERTEXBUFFER_STATIC::load: %d vertices of format 0x%03X not all in the file", count,
                   static_cast<unsigned>(format->fvf));
    }
    upload();
    register_notify();
}

// The source must not point into this buffer's own copy, because make_copy frees that before the
// vertices are read.
void VERTEXBUFFER_STATIC::create(const VFORMAT* format, int count, const void* vertices)
{
    // Null vertices are passed on as a count of 0, which yields the default triangle.
    if (!make_copy(format, vertices ? count : 0)) {
        return;
    }
    m_copy.copy_from(vertices);
    upload();
    register_notify();
}

// Three vertices at the same point make a valid buffer that covers no pixels, so drawing code
// needs no special case for an empty mesh.
void VERTEXBUFFER_STATIC::create_default(const VFORMAT* format)
{
    release();
    const int stride = static_cast<int>(format->stride);
    if (!m_copy.resize(stride * 3)) {
        return;
    }
    std::memset(m_copy.get_data(), 0, static_cast<size_t>(m_copy.get_byte_size()));
    // With 12 bytes of position first, float 5 is the z of the normal, at byte 20.
    if (format->fvf == VF_XYZ_NORMAL_TEX1.fvf) {
        for (int i = 0; i < 3; ++i) {
            // position (0,0,0), normal (0,0,1), texture coordinates (0,0)
            reinterpret_cast<float*>(m_copy.get_data() + i * stride)[5] = 1.0f;
        }
    }
    create_buffer(format, 3);
    upload();
    register_notify();
}

void VERTEXBUFFER_STATIC::upload()
{
    // Without a device buffer the copy stays the valid state; on_device_reset uploads it later.
    if (!m_buffer || !m_copy.get_data()) {
        return;
    }
    BYTE* bits = nullptr;
    // Offset and size 0 lock the whole buffer.
    m_buffer->lock(0, 0, &bits, LOCK_NOSYSLOCK);
    if (bits) {
        std::memcpy(bits, m_copy.get_data(), static_cast<size_t>(get_size()));
        m_buffer->unlock();
    }
}

void VERTEXBUFFER_STATIC::write(FILE_BIN* file)
{
    // Writes the copy, so saving also works while the device is lost.
    if (file && m_copy.get_data()) {
        file->write(m_copy.get_data(), get_size());
    }
}

void VERTEXBUFFER_STATIC::transform(const D3DXMATRIX* m, BOOL normals)
{
    if (!m_copy.get_data()) {
        return;
    }
    // Changes the copy for good, so repeated calls add up; the upload then brings the device
    // buffer into line.
    transform_vertices(m, m_copy.get_data(), m_count, m_stride, m_fvf, normals);
    upload();
}

void VERTEXBUFFER_STATIC::calc_bounding_sphere(BOUNDING_SPHERE* out)
{
    // A released buffer has no vertices, and a unit sphere at the origin stands in for it.
    if (m_count > 0 && m_copy.get_data()) {
        out->calc(m_copy.get_data(), m_count, m_fvf);
        return;
    }
    out->local_centre = out->world_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    out->radius = out->radius_sq = 1.0f;
}

void VERTEXBUFFER_STATIC::calc_bbox(COLL::BBOX* out)
{
    if (m_count > 0 && m_copy.get_data()) {
        out->calc(m_copy.get_data(), m_count, m_fvf);
        return;
    }
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    out->set(&origin, &x, &y, &z, 1.0f, 1.0f, 1.0f);
}

void VERTEXBUFFER_STATIC::draw(PRIMITIVE_TYPE type)
{
    if (!m_buffer) {
        return;
    }
    bind_stream();
    // Types other than the triangle list are counted as strip or fan: 8 vertices give 6 triangles,
    // as a list 2. Below two vertices the count is 0 instead of negative.
    const UINT primitives = type == PT_TRIANGLELIST ? static_cast<UINT>(m_count) / 3
                                                    : static_cast<UINT>(m_count >= 2 ? m_count - 2 : 0);
    device()->draw_primitive(type, 0, primitives);
}

// The range is not checked against the vertex count; the caller has to keep it inside the buffer.
void VERTEXBUFFER_STATIC::draw_range(int start_vertex, int primitive_count, PRIMITIVE_TYPE type)
{
    if (!m_buffer) {
        return;
    }
    bind_stream();
    device()->draw_primitive(type, static_cast<UINT>(start_vertex), static_cast<UINT>(primitive_count));
}

// Indices are relative to base_vertex, and vertex_count is the span of vertices they may reach
// from there, so several meshes can share one buffer.
void VERTEXBUFFER_STATIC::draw_indexed(INDEXBUFFER_STATIC* ib, int base_vertex, int vertex_count, int start_index,
                                       int primitive_count)
{
    if (!m_buffer || !ib) {
        return;
    }
    ib->set_indices(base_vertex);
    bind_stream();
    device()->draw_indexed_primitive(PT_TRIANGLELIST, 0, static_cast<UINT>(vertex_count),
                                     static_cast<UINT>(start_index), static_cast<UINT>(primitive_count));
}

void VERTEXBUFFER_STATIC::release()
{
    m_copy.free();
    release_buffer();
    // A count of 0 also makes on_device_reset do nothing.
    m_count = 0;
    unregister(&m_notify);
}

// Only the device side goes; the copy and count remain as the source for the rebuild.
void VERTEXBUFFER_STATIC::on_device_lost() { release_buffer(); }

void VERTEXBUFFER_STATIC::on_device_reset()
{
    if (m_count <= 0) {
        return;
    }
    const VFORMAT format{m_fvf, static_cast<DWORD>(m_stride)};
    // Creates from the stored format and count, then fills from the copy, so transforms made while
    // the device was lost are included.
    create_buffer(&format, m_count);
    upload();
}
