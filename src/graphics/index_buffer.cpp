/*
 * Keeps a list of 16-bit indices twice: in memory (m_copy) and in a device buffer of the default
 * pool. The creating methods release the old state, set m_count, make the buffer, fill the copy,
 * upload it and register for device notices. A lost device costs only the device buffer;
 * on_device_reset rebuilds it from m_copy and m_count. release drops both and ends the
 * registration.
 */
#include "graphics/index_buffer.h"

#include <cstring>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "graphics/d3d_error_info.h"
#include "graphics/d3d_renderer.h"

using namespace platform;

namespace {

constexpr DWORD USAGE_STATIC_IB = USAGE_WRITEONLY | USAGE_DONOTCLIP;

RESOURCE_MANAGER* resources() { return D3D_RENDERER::get_instance()->get_resource_manager(); }

}  // namespace

INDEXBUFFER_STATIC::INDEXBUFFER_STATIC() { m_notify.owner = this; }

INDEXBUFFER_STATIC::~INDEXBUFFER_STATIC() { release(); }

// Sizes the buffer from m_count at two bytes an index, so the caller sets m_count first. A missing
// device is reported as an invalid call.
bool INDEXBUFFER_STATIC::make_buffer(const char* caption)
{
    DEVICE* d = D3D_RENDERER::get_instance()->get_device();
    HRESULT hr = d ? d->create_index_buffer(static_cast<UINT>(2 * m_count), USAGE_STATIC_IB, FMT_INDEX16,
                                            POOL_DEFAULT, &m_buffer)
                   : ERR_INVALIDCALL;
    if (FAILED(hr)) {
        D3D_ERRORINFO::get_instance()->fatal(hr, caption);
        return false;
    }
    return true;
}

void INDEXBUFFER_STATIC::register_notify() { resources()->add_notify(&m_notify); }

void INDEXBUFFER_STATIC::create(int count, const WORD* indices)
{
    if (count <= 0 || !indices) {
        create_default();
        return;
    }
    // With the same count and a live buffer only the contents change; the registration made at
    // creation still stands and is not repeated.
    if (count != m_count || !m_buffer) {
        // release sets m_count to 0, so the new count has to be stored after it.
        release();
        m_count = count;
        if (!make_buffer("INDEXBUFFER_STATIC::create()1") || !m_copy.resize(count)) {
            return;
        }
        m_copy.copy_from(indices);
        upload();
        register_notify();
        return;
    }
    m_copy.copy_from(indices);
    upload();
}

void INDEXBUFFER_STATIC::load(int count, FILE_BIN* file)
{
    if (count <= 0) {
        create_default();
        return;
    }
    release();
    m_count = count;
    if (!make_buffer("INDEXBUFFER_STATIC::load()") || !m_copy.resize(count)) {
        return;
    }
    std::memset(m_copy.get_data(), 0, static_cast<size_t>(m_copy.get_byte_size()));
    if (!file || !file->read(m_copy.get_data(), m_copy.get_byte_size())) {
        // A truncated file: the missing indices name vertex 0, a degenerate triangle.
        log_printf("INDEXBUFFER_STATIC::load: %d indices not all in the file", count);
    }
    upload();
    register_notify();
}

void INDEXBUFFER_STATIC::create_default()
{
    release();
    m_count = 3;
    if (!make_buffer("INDEXBUFFER_STATIC::load()") || !m_copy.resize(3)) {
        return;
    }
    static constexpr WORD DEFAULT_TRIANGLE[3] = {0, 0, 0};
    m_copy.copy_from(DEFAULT_TRIANGLE);
    upload();
    register_notify();
}

// Does nothing without a device buffer; on_device_reset uploads the copy once the buffer exists
// again.
void INDEXBUFFER_STATIC::upload()
{
    if (!m_buffer || !m_copy.get_data()) {
        return;
    }
    BYTE* bits = nullptr;
    m_buffer->lock(0, static_cast<UINT>(2 * m_count), &bits, LOCK_NOSYSLOCK);
    if (bits) {
        std::memcpy(bits, m_copy.get_data(), static_cast<size_t>(2 * m_count));
        m_buffer->unlock();
    }
}

void INDEXBUFFER_STATIC::set_indices(int base_vertex)
{
    DEVICE* d = D3D_RENDERER::get_instance()->get_device();
    if (d) {
        d->set_indices(m_buffer, static_cast<UINT>(base_vertex));
    }
}

// Takes the indices from memory, since the device buffer is created write-only.
void INDEXBUFFER_STATIC::write(FILE_BIN* file)
{
    if (file && m_copy.get_data()) {
        file->write(m_copy.get_data(), 2 * m_count);
    }
}

// May be called again at no cost: each part is given up only if it is still held.
void INDEXBUFFER_STATIC::release()
{
    m_copy.free();
    if (m_buffer) {
        m_buffer->release();
        m_buffer = nullptr;
    }
    // A listed listener is in the resource manager's list, which outlives it.
    if (m_notify.listed) {
        resources()->remove_notify(&m_notify);
    }
    m_count = 0;
}

// Default-pool buffers must be gone before the device can be reset. m_count and m_copy stay for
// the rebuild.
void INDEXBUFFER_STATIC::on_device_lost()
{
    if (m_buffer) {
        m_buffer->release();
        m_buffer = nullptr;
    }
}

void INDEXBUFFER_STATIC::on_device_reset()
{
    if (m_count > 0 && make_buffer("INDEXBUFFER_STATIC::restore()")) {
        upload();
    }
}
