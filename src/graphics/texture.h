#pragma once
// The engine's one texture class: a named device texture loaded from a ".bmp" or
// ".tga" image, created empty, copied from another, or made as a render target.
//
// Compressing an image to DXT is slow, so the compressed levels are kept on disk
// beside the image ("rock.bmp" -> "rock.DXT1", "sky.tga" -> "sky.DXT5") and later
// loads read them instead of the image. A cache file is little-endian: blocks_x
// (width / 4), blocks_y (height / 4), block_bytes (8 for DXT1, 16 else) and the
// level count as uint32, then every level as blocks_y rows of blocks_x *
// block_bytes bytes, blocks_x and blocks_y halving per level (at least 1). A cache
// that does not hold together (short, too long, a header that contradicts its
// name or its image) is ignored and written anew from the image.
//
// Textures normally come from the TEXTURE_MANAGER, which owns them; nobody
// deletes a single shared texture. Loading may run on the level-loading thread:
// the device texture keeps its levels in memory and uploads them when drawn.
// Textures use the renderer's device, texture manager and load settings.
#include <cstdint>
#include <vector>

#include "foundation/names.h"
#include "graphics/device_notify.h"
#include "platform/device.h"

class TEXTURE_MANAGER;

// Cache files are read and written while this is on (Game.ini [Grafics]
// "UseCompressedTextures", on by default).
extern BOOL UseCompressedTextures;

class TEXTURE {
public:
    using NOTIFY_DEVICELOST = NOTIFY_RESOURCE<TEXTURE>;

    TEXTURE();
    TEXTURE(const TEXTURE&) = delete;
    TEXTURE& operator=(const TEXTURE&) = delete;
    virtual ~TEXTURE();

    virtual void release();
    virtual const char* get_name() const { return name_; }
    // Loads the image at path (a ".DXT1" or ".DXT5" path names its ".bmp" or
    // ".tga"); width and height 0 take the image's size, rounded up to powers of
    // two. A missing image loads "Default.bmp" of the same folder instead; when
    // that is missing too the texture stays empty.
    virtual void load(const char* path, int width, int height, platform::FORMAT format, BOOL mipmaps);
    // load with the renderer's settings, the alpha format for ".tga" names.
    virtual void load_default(const char* path);
    virtual void copy_from(TEXTURE* src);
    // A format the device lacks is made in the nearest one it has (A8R3G3B2 as
    // A8R8G8B8): get_format, the locks and the cache follow the format made.
    virtual void create(int width, int height, platform::FORMAT format, BOOL mipmaps);
    // Lives in the default pool: dropped when the device is lost and made again,
    // empty, after the reset.
    virtual void create_as_rendertarget(int width, int height, platform::FORMAT format);
    virtual int get_width() const { return int(description_.width); }
    virtual int get_height() const { return int(description_.height); }
    virtual platform::FORMAT get_format() const { return description_.format; }
    virtual int get_size_in_bytes() const;
    virtual BOOL has_alpha() const { return has_alpha_; }
    // Level 0's bytes, times 1.33 with mip levels.
    virtual int get_memory_estimate() const;
    virtual void set_to_stage(DWORD stage);
    virtual void log_info();
    // Null (pitch 0) when there is no texture or no such level.
    virtual void* lock_read(int* pitch, int level);
    virtual void* lock(int* pitch, int level);
    virtual void unlock(int level);
    virtual void on_device_lost();
    virtual void on_device_reset();

    BOOL is_dxt() const;
    int get_level_count() const { return levels_; }
    platform::TEXTURE_2D* get_texture() const { return texture_; }
    BOOL is_render_target() const { return render_target_; }

    void write_dxt_cache(const char* path);
    BOOL read_dxt_cache(const char* path, BOOL mipmaps);
    // The cache file of an image path, empty when that would not fit; out holds
    // at least 256 bytes.
    static void make_dxt_cache_name(const char* path, char* out);

    const ID_STRING& get_id() const { return name_; }
    TEXTURE* next = nullptr;  // the manager's cache list

private:
    void take_description();
    void* lock_level(int* pitch, int level, DWORD flags);
    bool fill_from_image(const char* path, int width, int height, platform::FORMAT format, BOOL mipmaps);
    bool copy_into_levels(const std::vector<std::vector<uint8_t>>& levels);
    bool cache_fits_image(const char* path, UINT cache_width, UINT cache_height);
    void refilter_from_level0();

    NOTIFY_DEVICELOST listener_;  // registered while a render target exists
    ID_STRING name_;
    platform::TEXTURE_2D* texture_ = nullptr;
    platform::SURFACE_DESC description_{};
    int levels_ = 0;
    BOOL has_alpha_ = FALSE;
    BOOL render_target_ = FALSE;  // made by create_as_rendertarget: rebuilt after a reset
    // The load found a cache it would not trust: the next write replaces it.
    bool replace_cache_ = false;
    // The size and format that a render target is made again with.
    int target_width_ = 0;
    int target_height_ = 0;
    platform::FORMAT target_format_ = platform::FMT_UNKNOWN;
};
