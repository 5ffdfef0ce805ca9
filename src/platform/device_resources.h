#pragma once
// The CPU side of device resources, shared by the devices: every buffer and
// texture keeps its bytes in memory in the classic layout, so a lock hands out
// that memory and the OpenGL device uploads it at first use after an unlock.
// Lock and unlock may come from any thread; `generation` tells the drawing
// thread that the bytes changed.
#include <atomic>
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

// Formats the textures of both devices accept.
bool is_texture_format(FORMAT f);

}  // namespace platform
