#pragma once
// The CPU side of device resources, shared by the devices: every buffer and
// texture keeps its bytes in memory in the classic layout, so a lock hands out
// that memory and the OpenGL device uploads it at first use after an unlock.
// Lock and unlock may come from any thread; `generation` tells the drawing
// thread that the bytes changed.
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "platform/device_types.h"

namespace platform {

struct BUFFER_STORE {
    std::vector<BYTE> bytes;
    DWORD usage = 0;
    POOL pool = POOL_DEFAULT;
    bool locked = false;
    std::atomic<unsigned> generation{1};

    void init(UINT length, DWORD usage_, POOL pool_);
    // offset and size 0 lock everything; a range past the end is refused.
    HRESULT lock(UINT offset, UINT size, BYTE** out);
    HRESULT unlock();
};

struct TEXTURE_STORE {
    UINT width = 0;
    UINT height = 0;
    FORMAT format = FMT_UNKNOWN;
    DWORD usage = 0;
    POOL pool = POOL_MANAGED;
    std::vector<std::vector<BYTE>> levels;
    std::vector<bool> locked;
    std::atomic<unsigned> generation{1};

    // levels 0: the full chain down to 1 x 1.
    void init(UINT w, UINT h, UINT level_count, DWORD usage_, FORMAT f, POOL pool_);
    UINT level_width(UINT level) const { return width >> level ? width >> level : 1; }
    UINT level_height(UINT level) const { return height >> level ? height >> level : 1; }
    HRESULT level_desc(UINT level, SURFACE_DESC* out) const;
    HRESULT lock(UINT level, LOCKED_RECT* out, const RECT* rect);
    HRESULT unlock(UINT level);
};

// Formats that both devices hold textures in exactly, their memory layout kept.
bool is_texture_format(FORMAT f);
// The format a texture asked for in `asked` is made in: `asked` itself when it
// is a texture format, else the nearest texture format that keeps its channels
// with no fewer bits each (A8R3G3B2 -> A8R8G8B8); FMT_UNKNOWN when there is none
// (palette, bump, depth and YUV formats).
FORMAT nearest_texture_format(FORMAT asked);

// A device's record of the texture formats it made in place of others: the
// first time a format is made as another, one log line says so. Any thread.
class TEXTURE_FORMAT_CHOICE {
public:
    // nearest_texture_format (asked), with the log line.
    FORMAT choose(FORMAT asked) { return note(asked, nearest_texture_format(asked)); }
    // Records that `asked` is made as `made` and returns `made`.
    FORMAT note(FORMAT asked, FORMAT made);

private:
    std::mutex m_mutex;
    std::set<DWORD> m_told;
};

}  // namespace platform
