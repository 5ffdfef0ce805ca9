/*
 * Fills device textures from image files, from compressed caches beside them, from other textures,
 * or as empty render targets. load first tries the cache through read_dxt_cache; when that
 * declines, fill_from_image decodes the image, create makes the texture and copy_into_levels fills
 * it, and write_dxt_cache may then store the result. The member replace_cache_ carries the verdict
 * on a refused cache from the reading step to the writing step of the same load. Textures made by
 * create live in the managed pool, whereas render targets join the resource manager's notify list
 * so that they can be dropped and made again around a device reset.
 */
#include "graphics/texture.h"

#include <cstdio>
#include <cstring>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/format_info.h"
#include "graphics/texture_manager.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"

using namespace platform;

// While this is FALSE, load leaves the cache name empty and so neither reads nor writes a cache.
BOOL UseCompressedTextures = TRUE;

namespace {

D3D_RENDERER* renderer() { return D3D_RENDERER::get_instance(); }
DEVICE* device() { return renderer()->get_device(); }

constexpr int PATH_LENGTH = FILENAME::LENGTH;
// Four 32-bit values: blocks across, blocks down, bytes a block and the level count, in the order
// write_dxt_cache writes them.
constexpr uint32_t CACHE_HEADER_BYTES = 16;

void copy_path(char* out, const char* path)
{
    std::snprintf(out, PATH_LENGTH, "%s", path ? path : "");
}

// The extension starts at the last '.' of the file name (a dot in a folder name
// does not count); null when the name has none.
char* find_extension(char* path)
{
    // In "a.b\pic" the last dot lies before the last separator, so the name has no extension. The
    // pointer returned leads into the caller's buffer, which lets load replace the extension in
    // place.
    char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    const char* forward = std::strrchr(path, '/');
    if (forward > slash) slash = forward;
    return dot && (!slash || dot > slash) ? dot : nullptr;
}

// Bytes of the cached levels after the header, following the halving of the file
// layout; 0 when the count overflows what any texture could hold.
uint64_t cached_level_bytes(uint32_t blocks_x, uint32_t blocks_y, uint32_t block_bytes, uint32_t levels)
{
    // Sides are halved in blocks and stop at one. A level 0 of 4 x 2 blocks of 8 bytes with four
    // levels adds 64 + 16 + 8 + 8 = 96 bytes. The sum is 64 bits wide so that large sides do not
    // wrap.
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        total += uint64_t(blocks_x) * blocks_y * block_bytes;
        blocks_x = blocks_x / 2 ? blocks_x / 2 : 1;
        blocks_y = blocks_y / 2 ? blocks_y / 2 : 1;
    }
    return total;
}

// Subtracting one flips the lowest set bit and all below it, so the AND is zero for a single bit:
// 8 & 7 is 0, while 6 & 5 is 4. Zero is refused separately.
bool is_power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

// What is wrong with a cache header read from a file of file_size bytes, or null
// when it holds together.
const char* cache_header_problem(const uint32_t header[4], uint32_t want_block_bytes, long file_size)
{
    // The order of the checks matters: sides and level count are bounded before they are
    // multiplied, so arbitrary header values cannot overflow the size computed from them.
    const uint32_t bx = header[0], by = header[1], block_bytes = header[2], levels = header[3];
    const uint32_t max_blocks = MAX_IMAGE_SIDE / 4;
    if (block_bytes != want_block_bytes) {
        return "its block size does not match its name";
    }
    if (!is_power_of_two(bx) || !is_power_of_two(by) || bx > max_blocks || by > max_blocks) {
        return "its size is not a texture size";
    }
    if (levels == 0 || levels > uint32_t(full_mip_count(int(bx * 4), int(by * 4)))) {
        return "its level count does not fit its size";
    }
    // The file must have exactly this size. A shorter one lacks level data, and a longer one was
    // not laid out as its header says.
    const uint64_t want = CACHE_HEADER_BYTES + cached_level_bytes(bx, by, block_bytes, levels);
    if (uint64_t(file_size) < want) {
        return "it is truncated";
    }
    if (uint64_t(file_size) > want) {
        return "it is longer than its levels";
    }
    return nullptr;
}

// Moves `rows` rows of `row_bytes` between a locked level and a flat buffer.
void copy_rows(BYTE* dst, int dst_pitch, const BYTE* src, int src_pitch, int row_bytes, int rows)
{
    for (int y = 0; y < rows; ++y) {
        // Copying row by row leaves out the padding, since the pitch of a locked level may be
        // larger than its row of data.
        std::memcpy(dst + size_t(y) * size_t(dst_pitch), src + size_t(y) * size_t(src_pitch), size_t(row_bytes));
    }
}

}  // namespace

// The listener points back at this object, so the texture must stay at its address while it is
// listed; release takes it off the list.
TEXTURE::TEXTURE() { listener_.owner = this; }

TEXTURE::~TEXTURE() { release(); }

void TEXTURE::release()
{
    // A render target stays listed through a device loss, texture or not.
    if (listener_.listed && D3D_RENDERER::device_exists()) {
        // A texture can be destroyed after the renderer has gone; the device_exists test keeps
        // this call from reaching for a manager at that point.
        renderer()->get_resource_manager()->remove_notify(&listener_);
    }
    render_target_ = FALSE;
    if (texture_) {
        texture_->release();
        texture_ = nullptr;
    }
    levels_ = 0;
    description_ = SURFACE_DESC{};
}

void TEXTURE::take_description()
{
    // Needs a texture. The values come from the device rather than from the request, because it
    // may have granted another format or level count.
    levels_ = int(texture_->get_level_count());
    texture_->get_level_desc(0, &description_);
}

void TEXTURE::load(const char* path, int width, int height, FORMAT format, BOOL mipmaps)
{
    // Whatever goes wrong later, the old picture is gone from here on. has_alpha_ is not touched
    // by release, so the choice made in load_default survives.
    release();
    if (!path || !path[0]) {
        return;  // a path that was not built (its builder logged it): the texture stays empty
    }
    char p[PATH_LENGTH];
    copy_path(p, path);
    if (char* ext = find_extension(p)) {
        // A caller may name the compressed form; the image is the ".bmp" or ".tga".
        if (str_equal(ext, ".DXT1")) {
            // The size passed is what remains of p from the extension on. The new extension is one
            // character shorter than the old one, so it fits.
            std::snprintf(ext, size_t(p + PATH_LENGTH - ext), ".bmp");
        } else if (str_equal(ext, ".DXT5")) {
            std::snprintf(ext, size_t(p + PATH_LENGTH - ext), ".tga");
        }
    }
    FILENAME file(p);
    name_.copy(file.get_name());

    TEXTURE_MANAGER* manager = renderer()->get_texture_manager();
    const BOOL compressible = manager ? manager->is_compressible(name_) : TRUE;
    if (!compressible) {
        // An image the manager excludes from compression gets an uncompressed format: 24 bits when
        // DXT1 was asked for, and 32 bits with alpha for anything else.
        format = format == FMT_DXT1 ? FMT_R8G8B8 : FMT_A8R8G8B8;
    }
    // Cleared for every load; read_dxt_cache sets it when it rejects an existing cache, and that
    // permits write_dxt_cache to overwrite the file.
    replace_cache_ = false;
    // The compressed cache beside the image; none when its name would not fit
    // (logged once, here).
    char cache[PATH_LENGTH] = "";
    if (UseCompressedTextures) {
        make_dxt_cache_name(p, cache);
    }
    const BOOL use_cache = cache[0] != 0;
    // The cache is tried before the image is looked for, so a cache whose image is absent can
    // still supply the texture.
    if (use_cache && compressible && read_dxt_cache(p, mipmaps)) {
        return;
    }
    if (!fs_exists(p)) {
        if (str_equal(file.get_name(), "Default.bmp")) {
            // The stand-in for missing images is missing itself: stay empty.
            log_printf("TEXTURE::load: %s is missing, the texture stays empty", p);
            return;
        }
        // The stand-in must fit whole: a cut name no longer ends in
        // "Default.bmp", and its own load would look for a stand-in again.
        char fallback[PATH_LENGTH];
        const int length = std::snprintf(fallback, sizeof fallback, "%sDefault.bmp", file.get_folder());
        if (length < 0 || length >= PATH_LENGTH) {
            log_printf("TEXTURE::load: %s is missing and Default.bmp of its folder is a path too long, the texture "
                       "stays empty",
                       p);
            return;
        }
        load(fallback, width, height, format, mipmaps);
        return;
    }
    if (!fill_from_image(p, width, height, format, mipmaps)) {
        return;
    }
    if (use_cache) {
        // No test of the format is needed here: write_dxt_cache returns by itself when the texture
        // made is not a compressed one.
        write_dxt_cache(p);
    }
}

bool TEXTURE::fill_from_image(const char* path, int width, int height, FORMAT format, BOOL mipmaps)
{
    IMAGE image;
    if (!decode_image_file(path, &image)) {
        return false;  // the image code has logged what was wrong with the file
    }
    int w = 0, h = 0;
    if (!texture_image_size(image, width, height, &w, &h)) {
        log_printf("TEXTURE::load: %s cannot be made at %d x %d", path, w, h);
        return false;
    }
    const BOOL alpha = has_alpha_;  // a load keeps what load_default decided
    create(w, h, format, mipmaps);
    // create has just set has_alpha_ from the format the device made, so the earlier value is put
    // back, also when the creation failed.
    has_alpha_ = alpha;
    if (!texture_) {
        return false;
    }
    // The device may have made another format than the one asked for: the
    // levels are encoded in the format and level count it answered.
    TEXTURE_IMAGE levels;
    if (!make_texture_image(image, w, h, get_format(), levels_, path, &levels) || !copy_into_levels(levels.levels)) {
        log_printf("TEXTURE::load: %s does not fit the texture made for it", path);
        release();
        return false;
    }
    return true;
}

bool TEXTURE::copy_into_levels(const std::vector<std::vector<uint8_t>>& levels)
{
    // Spare levels in the source are ignored, but too few are refused before anything is written.
    if (levels.size() < size_t(levels_)) {
        return false;
    }
    for (int i = 0; i < levels_; ++i) {
        SURFACE_DESC desc{};
        texture_->get_level_desc(UINT(i), &desc);
        const int row_bytes = int(format_pitch(desc.format, desc.width));
        const int rows = int(format_rows(desc.format, desc.height));
        // Checked before the lock, so this exit leaves no level locked. Earlier levels may already
        // be filled; fill_from_image therefore releases the texture when it gets false.
        if (levels[size_t(i)].size() != size_t(row_bytes) * size_t(rows)) {
            return false;
        }
        int pitch = 0;
        BYTE* bits = static_cast<BYTE*>(lock(&pitch, i));
        if (!bits) {
            return false;
        }
        copy_rows(bits, pitch, levels[size_t(i)].data(), row_bytes, row_bytes, rows);
        unlock(i);
    }
    return true;
}

void TEXTURE::load_default(const char* path)
{
    // Set before load, which keeps this value while filling from the image. The same answer picks
    // the alpha or the opaque format of the manipulator.
    has_alpha_ = FORMAT_INFO::is_alpha_file(path);
    const TEXTURELOAD_MANIPULATOR* s = renderer()->get_textureload_manipulator();
    load(path, s->get_width(), s->get_height(), has_alpha_ ? s->get_format_alpha() : s->get_format_opaque(),
         s->get_mipmaps());
}

void TEXTURE::create(int width, int height, FORMAT format, BOOL mipmaps)
{
    release();
    if (!device()) {
        log_printf("TEXTURE::create: no device for %s", name_.c_str());
        return;
    }
    // A level count of 0 asks Direct3D for the full chain down to 1 x 1, and 1 asks for a single
    // level. The size tests come first, so the device is not called with a zero or negative side.
    if (width <= 0 || height <= 0 ||
        device()->create_texture(UINT(width), UINT(height), mipmaps ? 0 : 1, 0, format, POOL_MANAGED, &texture_) !=
            S_OK) {
        log_printf("TEXTURE::create: %s cannot be made at %d x %d in %s", name_.c_str(), width, height,
                   FORMAT_INFO::get_format_name(format));
        texture_ = nullptr;
        return;
    }
    take_description();
    has_alpha_ = FORMAT_INFO::has_alpha(description_.format);
}

void TEXTURE::create_as_rendertarget(int width, int height, FORMAT format)
{
    release();
    target_width_ = width;
    target_height_ = height;
    target_format_ = format;
    // Must follow release, which clears the flag. The flag and the size and format kept above are
    // what on_device_reset needs to make the target again.
    render_target_ = TRUE;
    // Render targets have to live in the default pool, whose contents do not survive a device
    // reset. Managed textures are restored by Direct3D, which is why create registers no listener.
    if (!device() || width <= 0 || height <= 0 ||
        device()->create_texture(UINT(width), UINT(height), 1, USAGE_RENDERTARGET, format, POOL_DEFAULT,
                                 &texture_) != S_OK) {
        log_printf("TEXTURE_RT::create_as_rendertarget(): %s cannot be made at %d x %d in %s", name_.c_str(),
                   width, height, FORMAT_INFO::get_format_name(format));
        texture_ = nullptr;
        return;
    }
    take_description();
    has_alpha_ = FORMAT_INFO::has_alpha(description_.format);
    renderer()->get_resource_manager()->add_notify(&listener_);  // listed once, however often made
}

void TEXTURE::copy_from(TEXTURE* src)
{
    // A null, empty or identical source leaves this texture empty rather than unchanged.
    if (!src || src == this || !src->texture_) {
        release();
        return;
    }
    create(src->get_width(), src->get_height(), src->get_format(), src->levels_ >= 2);
    if (!texture_) {
        return;
    }
    // The new chain may differ in length from the source's, for example when the source holds
    // fewer levels than a full chain, so the shorter one sets the limit.
    const int levels = levels_ < src->levels_ ? levels_ : src->levels_;
    for (int i = 0; i < levels; ++i) {
        SURFACE_DESC desc{};
        texture_->get_level_desc(UINT(i), &desc);
        int src_pitch = 0, dst_pitch = 0;
        const BYTE* from = static_cast<const BYTE*>(src->lock_read(&src_pitch, i));
        BYTE* to = static_cast<BYTE*>(lock(&dst_pitch, i));
        if (from && to) {
            std::memcpy(to, from, desc.size);
        }
        src->unlock(i);
        unlock(i);
    }
}

int TEXTURE::get_size_in_bytes() const
{
    const FORMAT f = get_format();
    int w = get_width(), h = get_height();
    int total = 0;
    if (is_dxt()) {
        // Compressed levels are counted in 4 x 4 blocks. A 256 x 256 DXT1 texture has 64 x 64
        // blocks of 8 bytes, 32768 bytes for level 0, and 43704 for all nine levels, the last
        // three taking one block each.
        int bx = w / 4, by = h / 4;
        const int block = f == FMT_DXT1 ? 8 : 16;
        for (int i = 0; i < levels_; ++i) {
            total += bx * by * block;
            bx = bx / 2 ? bx / 2 : 1;
            by = by / 2 ? by / 2 : 1;
        }
        return total;
    }
    const int bpp = FORMAT_INFO::get_bytes_per_pixel(f);
    // At 4 bytes a pixel a 4 x 2 texture with three levels adds 32 + 8 + 4 = 44 bytes.
    for (int i = 0; i < levels_; ++i) {
        total += bpp * w * h;
        w = w / 2 ? w / 2 : 1;
        h = h / 2 ? h / 2 : 1;
    }
    return total;
}

int TEXTURE::get_memory_estimate() const
{
    const int size = int(description_.size);
    // Each level has about a quarter of the bytes of the one above, so a full chain approaches 4/3
    // of level 0. With 65536 bytes in level 0 the estimate is 87162. It does not look at the real
    // level count beyond one or more.
    return levels_ >= 2 ? int(float(size) * 1.33f) : size;
}

void TEXTURE::set_to_stage(DWORD stage)
{
    if (device()) {
        // An empty texture passes null, which unbinds whatever the stage held before.
        device()->set_texture(stage, texture_);
    }
}

void TEXTURE::log_info()
{
    log_line(" ");
    log_line("[Texture]");
    log_printf("Id=%s", name_.c_str());
    log_printf("xres= %d", get_width());
    log_printf("yres= %d", get_height());
    log_printf("Format=%s", FORMAT_INFO::get_format_name(get_format()));
    log_printf("LevelCount= %d", levels_);
    log_printf("SizeInBytes= %d", get_size_in_bytes());
}

void* TEXTURE::lock_level(int* pitch, int level, DWORD flags)
{
    *pitch = 0;
    LOCKED_RECT rect{};
    // The null rectangle locks the whole level. On failure the caller gets null and a pitch of 0,
    // so it must test the pointer before copying.
    if (!texture_ || level < 0 || texture_->lock_rect(UINT(level), &rect, nullptr, flags) != S_OK) {
        return nullptr;
    }
    *pitch = rect.pitch;
    return rect.bits;
}

// A read-only lock does not mark the level as changed, which spares a managed texture a needless
// upload.
void* TEXTURE::lock_read(int* pitch, int level) { return lock_level(pitch, level, LOCK_READONLY); }

void* TEXTURE::lock(int* pitch, int level) { return lock_level(pitch, level, 0); }

void TEXTURE::unlock(int level)
{
    if (texture_ && level >= 0) {
        texture_->unlock_rect(UINT(level));
    }
}

void TEXTURE::on_device_lost()
{
    // The device cannot be reset while default-pool resources are alive. Only the texture goes:
    // the listing, the flag and the target's size and format stay for on_device_reset.
    if (texture_) {
        texture_->release();
        texture_ = nullptr;
    }
}

void TEXTURE::on_device_reset()
{
    // A texture that exists already is left alone, since making another would overwrite the
    // pointer and lose the reference to the first.
    if (!render_target_ || !device() || texture_) {
        return;
    }
    if (device()->create_texture(UINT(target_width_), UINT(target_height_), 1, USAGE_RENDERTARGET, target_format_,
                                 POOL_DEFAULT, &texture_) != S_OK) {
        log_printf("TEXTURE_RT::create_as_rendertarget(): %s cannot be made again after the reset",
                   name_.c_str());
        // The listing and the remembered size and format are untouched, so a later reset can try
        // again.
        texture_ = nullptr;
        return;
    }
    take_description();
}

BOOL TEXTURE::is_dxt() const
{
    const FORMAT f = get_format();
    // The pointer is tested as well because the description outlives the texture after a device
    // loss.
    return texture_ && format_block_bytes(f) != 0;
}

void TEXTURE::make_dxt_cache_name(const char* path, char* out)
{
    FILENAME name(path);
    // The extension records the block format, and read_dxt_cache derives its format from the same
    // test. The two must agree, or each cache would fail the block size check.
    name.set_extension(FORMAT_INFO::is_alpha_file(name.get_name()) ? "DXT5" : "DXT1");
    std::snprintf(out, PATH_LENGTH, "%s", name.get_full_path());
}

void TEXTURE::write_dxt_cache(const char* path)
{
    if (!is_dxt()) {
        return;
    }
    char cache[PATH_LENGTH];
    make_dxt_cache_name(path, cache);
    if (!cache[0]) {
        return;  // the cache's name would not fit: no cache
    }
    // An existing cache is replaced only after read_dxt_cache has rejected it during this load.
    if (fs_exists(cache) && !replace_cache_) {
        return;  // written once, never refreshed
    }
    uint32_t blocks_x = uint32_t(get_width()) / 4, blocks_y = uint32_t(get_height()) / 4;
    // The division rounds down: a 2 x 8 texture would be stored as 0 x 2 blocks.
    if (!blocks_x || !blocks_y) {
        return;  // below 4 pixels a side the header cannot hold the size
    }
    const uint32_t block_bytes = get_format() == FMT_DXT1 ? 8 : 16;
    // Written beside the cache under a name of this writer's own and renamed
    // over it, so a reader never meets half a file and two writers (two game
    // processes) never write into one temporary file.
    const std::string temp_name = fs_temp_name(cache);
    const char* temp = temp_name.c_str();
    FILE_BIN file;
    if (!file.open_write(temp)) {
        log_printf("TEXTURE: the cache %s cannot be written", cache);
        return;
    }
    file.write_dword(blocks_x);
    file.write_dword(blocks_y);
    file.write_dword(block_bytes);
    file.write_dword(DWORD(levels_));
    bool complete = true;
    for (int i = 0; i < levels_; ++i) {
        int pitch = 0;
        const BYTE* bits = static_cast<const BYTE*>(lock_read(&pitch, i));
        const int row_bytes = int(blocks_x * block_bytes);
        for (uint32_t y = 0; bits && y < blocks_y; ++y) {
            file.write(bits + size_t(y) * size_t(pitch), row_bytes);
        }
        // One level that cannot be locked spoils the whole cache, since the file would lack its
        // bytes.
        complete = complete && bits;
        unlock(i);
        blocks_x = blocks_x / 2 ? blocks_x / 2 : 1;
        blocks_y = blocks_y / 2 ? blocks_y / 2 : 1;
    }
    // The stream's error state has to be read before close, while the stream still exists.
    complete = complete && !std::ferror(file.get_file());
    // Closing comes before the size check and the rename: it flushes the buffered bytes, and
    // Windows generally refuses to rename a file that is open.
    file.close();
    // Computed afresh from the texture's size, because the loop has halved blocks_x and blocks_y
    // down to the last level.
    const uint64_t want = CACHE_HEADER_BYTES + cached_level_bytes(uint32_t(get_width()) / 4,
                                                                 uint32_t(get_height()) / 4, block_bytes,
                                                                 uint32_t(levels_));
    // The rename comes last in the chain, so an incomplete or wrongly sized file is never moved
    // over the cache. On failure the temporary file is removed.
    if (!complete || uint64_t(fs_size(temp)) != want || !fs_rename(temp, cache)) {
        log_printf("TEXTURE: the cache %s could not be written whole", cache);
        fs_remove(temp);
        return;
    }
    replace_cache_ = false;
}

bool TEXTURE::cache_fits_image(const char* path, UINT cache_width, UINT cache_height)
{
    int width = 0, height = 0;
    if (!read_image_size(path, &width, &height)) {
        // Answering true lets a cache stand on its own when the image has been left out.
        return true;  // no readable image to hold the cache against
    }
    // Textures have power-of-two sides, so a 200 x 100 image goes with a cache of 256 x 128. An
    // image edited without changing these rounded sides passes this test.
    return UINT(round_up_power_of_two(width)) == cache_width && UINT(round_up_power_of_two(height)) == cache_height;
}

void TEXTURE::refilter_from_level0()
{
    // Used when the texture has more levels than the cache file. All levels are copied out because
    // copy_into_levels wants the full set at the right sizes, and each is unlocked again before
    // the writing starts.
    std::vector<std::vector<uint8_t>> levels(static_cast<size_t>(levels_));
    for (int i = 0; i < levels_; ++i) {
        SURFACE_DESC desc{};
        texture_->get_level_desc(UINT(i), &desc);
        int pitch = 0;
        const BYTE* bits = static_cast<const BYTE*>(lock_read(&pitch, i));
        if (bits) {
            levels[size_t(i)].assign(bits, bits + desc.size);
        }
        unlock(i);
    }
    // If the levels cannot be refiltered, the texture stays as it was read.
    if (refilter_levels(get_format(), get_width(), get_height(), &levels)) {
        copy_into_levels(levels);
    }
}

BOOL TEXTURE::read_dxt_cache(const char* path, BOOL mipmaps)
{
    char cache[PATH_LENGTH];
    make_dxt_cache_name(path, cache);
    if (!fs_exists(cache)) {
        return FALSE;
    }
    const BOOL alpha = FORMAT_INFO::is_alpha_file(path);
    const FORMAT format = alpha ? FMT_DXT5 : FMT_DXT1;
    FILE_BIN file;
    uint32_t header[4] = {};
    const char* problem = nullptr;
    if (!file.open_read(cache)) {
        problem = "it cannot be opened";
    } else if (!file.read(header, sizeof header)) {
        problem = "its header is truncated";
    } else {
        problem = cache_header_problem(header, format_block_bytes(format), fs_size(cache));
    }
    // The image is compared only after the header has passed, as its numbers mean nothing before
    // that. Multiplying by 4 turns blocks into pixels.
    if (!problem && !cache_fits_image(path, header[0] * 4, header[1] * 4)) {
        problem = "its size differs from the image";
    }
    if (!problem) {
        uint32_t blocks_x = header[0], blocks_y = header[1];
        const uint32_t block_bytes = header[2], file_levels = header[3];
        create(int(blocks_x * 4), int(blocks_y * 4), format, mipmaps);
        // Failing to make the texture is no fault of the cache, so replace_cache_ stays false and
        // the file is kept.
        if (!texture_) {
            return FALSE;
        }
        if (get_format() != format) {
            // The device holds no such blocks; the image is loaded in what it makes.
            log_printf("TEXTURE: the cache %s is not used: the device makes %s textures as %s", cache,
                       FORMAT_INFO::get_format_name(format), FORMAT_INFO::get_format_name(get_format()));
            // Here too the file is kept: it passed its checks, and what rules it out is the format
            // this device makes.
            release();
            return FALSE;
        }
        // Levels are stored largest first, so reading can stop early. With 9 levels in the file
        // and 1 in the texture just the first is read; with 1 in the file and 9 in the texture the
        // remaining 8 are refiltered.
        const int n = levels_ < int(file_levels) ? levels_ : int(file_levels);
        for (int i = 0; i < n && !problem; ++i) {
            int pitch = 0;
            BYTE* bits = static_cast<BYTE*>(lock(&pitch, i));
            for (uint32_t y = 0; bits && y < blocks_y && !problem; ++y) {
                if (!file.read(bits + size_t(y) * size_t(pitch), int(blocks_x * block_bytes))) {
                    problem = "it ended early";
                }
            }
            // Unlocked even when the read has just failed, so the release below does not meet a
            // locked level.
            unlock(i);
            blocks_x = blocks_x / 2 ? blocks_x / 2 : 1;
            blocks_y = blocks_y / 2 ? blocks_y / 2 : 1;
        }
        if (!problem && levels_ > n) {
            refilter_from_level0();
        }
    }
    if (problem) {
        // Drops a texture that may be half filled. Returning FALSE then sends load on to the
        // image, and the flag set next allows the refused file to be overwritten.
        release();
        replace_cache_ = true;
        log_printf("TEXTURE: the cache %s is not used (%s); it is made again from the image", cache, problem);
        return FALSE;
    }
    return TRUE;
}
