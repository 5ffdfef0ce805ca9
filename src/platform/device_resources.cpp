/*
 * Keeps the bytes of buffers and textures in memory and hands out pointers into them. init sizes
 * and zeroes the storage, lock checks the range and returns a pointer, and unlock raises the
 * generation counter once the caller has written through it. The `locked` flags are recorded but
 * refuse nothing here, so a second lock succeeds. Separate functions settle which format stands in
 * for one that textures can't have.
 */
#include "platform/device_resources.h"

#include "platform/log_hook.h"

namespace platform {

void BUFFER_STORE::init(UINT length, DWORD usage_, POOL pool_)
{
    bytes.assign(length, 0);
    usage = usage_;
    pool = pool_;
}

HRESULT BUFFER_STORE::lock(UINT offset, UINT size, BYTE** out)
{
    if (!out) return ERR_INVALIDCALL;
    *out = nullptr;
    // Size 0 means from offset to the end: offset 40 of 100 bytes gives 60. Past the end the
    // subtraction would wrap, so the full size is kept and the next check refuses it.
    if (size == 0) size = static_cast<UINT>(bytes.size()) - (offset <= bytes.size() ? offset : 0);
    // The sum is made in 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
    if (static_cast<uint64_t>(offset) + size > bytes.size()) return ERR_INVALIDCALL;
    locked = true;
    *out = bytes.data() + offset;
    return S_OK;
}

HRESULT BUFFER_STORE::unlock()
{
    // Unlocking a buffer that is not locked is harmless, as on the classic device.
    locked = false;
    generation.fetch_add(1, std::memory_order_release);
    return S_OK;
}

bool is_texture_format(FORMAT f)
{
    switch (f) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5:
    case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_X4R4G4B4: case FMT_R3G3B2: case FMT_A8: case FMT_L8:
    case FMT_A8L8: case FMT_A4L4:
        return true;
    default:
        return format_block_bytes(f) != 0;
    }
}

FORMAT nearest_texture_format(FORMAT asked)
{
    if (is_texture_format(asked)) return asked;
    switch (asked) {
    case FMT_A8R3G3B2: return FMT_A8R8G8B8;  // no packed 8-bit alpha with 3-3-2 colour
    default: return FMT_UNKNOWN;
    }
}

FORMAT TEXTURE_FORMAT_CHOICE::note(FORMAT asked, FORMAT made)
{
    if (made != asked && made != FMT_UNKNOWN) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The set holds the asked format alone, so a later different substitute for it isn't
        // logged.
        if (m_told.insert(asked).second) {
            log_printf("graphics: the device has no texture format %u; such textures are made in format %u",
                       unsigned(asked), unsigned(made));
        }
    }
    return made;
}

void TEXTURE_STORE::init(UINT w, UINT h, UINT level_count, DWORD usage_, FORMAT f, POOL pool_)
{
    width = w;
    height = h;
    format = f;
    usage = usage_;
    pool = pool_;
    UINT full = 1;
    // Halving the longer side counts the chain: 256 x 64 gives 9 levels, and a request for 20 is
    // cut to 9.
    for (UINT s = w > h ? w : h; s > 1; s >>= 1) ++full;
    const UINT n = level_count == 0 || level_count > full ? full : level_count;
    levels.resize(n);
    locked.assign(n, false);
    for (UINT i = 0; i < n; ++i) {
        levels[i].assign(format_level_size(f, level_width(i), level_height(i)), 0);
    }
}

HRESULT TEXTURE_STORE::level_desc(UINT level, SURFACE_DESC* out) const
{
    if (level >= levels.size() || !out) return ERR_INVALIDCALL;
    *out = SURFACE_DESC{format, RTYPE_SURFACE, usage, pool, static_cast<UINT>(levels[level].size()), 0,
                        level_width(level), level_height(level)};
    return S_OK;
}

HRESULT TEXTURE_STORE::lock(UINT level, LOCKED_RECT* out, const RECT* rect)
{
    if (!out) return ERR_INVALIDCALL;
    // Cleared before the other checks, so a refused lock leaves a null pointer.
    out->bits = nullptr;
    out->pitch = 0;
    if (level >= levels.size()) return ERR_INVALIDCALL;
    const UINT pitch = format_pitch(format, level_width(level));
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(level_width(level)) ||
            rect->bottom > static_cast<LONG>(level_height(level)) || rect->left >= rect->right ||
            rect->top >= rect->bottom) {
            return ERR_INVALIDCALL;
        }
        if (format_block_bytes(format)) {
            // The corner is rounded down to its 4 x 4 block: left 8, top 4 with a pitch of 128 and
            // 8-byte blocks gives 128 + 16 = 144.
            offset = static_cast<size_t>(rect->top / 4) * pitch + (rect->left / 4) * format_block_bytes(format);
        } else {
            offset = static_cast<size_t>(rect->top) * pitch + rect->left * format_pixel_bytes(format);
        }
    }
    locked[level] = true;
    out->bits = levels[level].data() + offset;
    out->pitch = static_cast<int>(pitch);
    return S_OK;
}

HRESULT TEXTURE_STORE::unlock(UINT level)
{
    if (level >= levels.size()) return ERR_INVALIDCALL;
    locked[level] = false;
    generation.fetch_add(1, std::memory_order_release);
    return S_OK;
}

}  // namespace platform
