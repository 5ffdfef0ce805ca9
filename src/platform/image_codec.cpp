/*
 * Turns encoded image files into 32-bit pixels with alpha in the top byte, and turns those pixels
 * into the byte layouts of texture formats and back. A texture load runs from the file's bytes
 * through header, size and length checks to the stb_image decoder, then through power-of-two
 * sizing and a chain of halved levels, each encoded in turn. Packed formats go through a table of
 * bit fields, block-compressed ones through the DXT codec. Failed loads and conversions return
 * false, mostly with a log line, and no state is kept between calls.
 */
#include "platform/image_codec.h"

#include <climits>
#include <cstdlib>
#include <cstdio>

#include "platform/dxt_codec.h"
#include "platform/file_system.h"
#include "platform/log_hook.h"

// The game's images are BMP and TGA; PNG and JPEG come for free. The other readers
// stay out: nothing uses them and each is more code for a corrupt file to reach.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 16384
// A crafted file can make the PNG inflater ask for any amount of memory however
// small the picture claims to be; no decode may take more than this.
#define STBI_MALLOC(size) bounded_image_malloc(size)
#define STBI_REALLOC(p, size) bounded_image_realloc(p, size)
// stb_image wants its malloc, realloc and free macros defined together, and before its header is
// included. All three here work on the C heap, so a block from one can go to another.
#define STBI_FREE(p) std::free(p)
namespace {
// The limit applies to a single request. At four bytes a pixel, 8192 x 8192 needs exactly 256 MiB
// and still passes, while 16384 x 16384 needs 1 GiB and is refused even though both sides are
// within the side limit.
constexpr size_t MAX_IMAGE_ALLOCATION = size_t(256) << 20;
void* bounded_image_malloc(size_t size) { return size > MAX_IMAGE_ALLOCATION ? nullptr : std::malloc(size); }
// A refused request leaves the old block valid and still owned by the caller, just as a failed
// realloc does.
void* bounded_image_realloc(void* p, size_t size)
{
    return size > MAX_IMAGE_ALLOCATION ? nullptr : std::realloc(p, size);
}
}  // namespace
#include <stb_image.h>

namespace platform {
namespace {

// Both limits must agree, or the decoder would refuse sizes that the checks below accept, or the
// reverse.
static_assert(STBI_MAX_DIMENSIONS == MAX_IMAGE_SIDE);

inline int channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// Each argument must lie in 0..255, because nothing is masked and a larger value would spill into
// the channel above.
inline uint32_t pack(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// How a packed format holds its channels. Luminance formats keep L in the r fields.
struct LAYOUT {
    // Stored size of a pixel; encode_level and decode_level move this many bytes, lowest first.
    int bytes;
    // Zero a_bits means no alpha is stored, and decoding then gives 255.
    int a_bits, a_shift;
    // Zero r_bits marks a format that holds alpha alone. A non-luminance format with red bits must
    // have green and blue bits too, since expand divides by a value made from the width.
    int r_bits, r_shift;
    int g_bits, g_shift;
    int b_bits, b_shift;
    bool luminance;
    uint32_t fill;  // the X bits, always set
};

// Null means the format has no packed layout, which includes the block-compressed ones, so callers
// test for those first. The tables are static, so the pointer stays valid. Reading r5g6b5 as an
// example: 2 bytes, no alpha, 5 red bits from bit 11, 6 green from bit 5, 5 blue from bit 0.
const LAYOUT* find_layout(FORMAT f)
{
    static const LAYOUT r8g8b8{3, 0, 0, 8, 16, 8, 8, 8, 0, false, 0};
    static const LAYOUT a8r8g8b8{4, 8, 24, 8, 16, 8, 8, 8, 0, false, 0};
    static const LAYOUT x8r8g8b8{4, 0, 0, 8, 16, 8, 8, 8, 0, false, 0xFF000000u};
    static const LAYOUT r5g6b5{2, 0, 0, 5, 11, 6, 5, 5, 0, false, 0};
    static const LAYOUT x1r5g5b5{2, 0, 0, 5, 10, 5, 5, 5, 0, false, 0x8000};
    static const LAYOUT a1r5g5b5{2, 1, 15, 5, 10, 5, 5, 5, 0, false, 0};
    static const LAYOUT a4r4g4b4{2, 4, 12, 4, 8, 4, 4, 4, 0, false, 0};
    static const LAYOUT x4r4g4b4{2, 0, 0, 4, 8, 4, 4, 4, 0, false, 0xF000};
    static const LAYOUT r3g3b2{1, 0, 0, 3, 5, 3, 2, 2, 0, false, 0};
    static const LAYOUT a8r3g3b2{2, 8, 8, 3, 5, 3, 2, 2, 0, false, 0};
    static const LAYOUT a8{1, 8, 0, 0, 0, 0, 0, 0, 0, false, 0};
    static const LAYOUT l8{1, 0, 0, 8, 0, 0, 0, 0, 0, true, 0};
    static const LAYOUT a8l8{2, 8, 8, 8, 0, 0, 0, 0, 0, true, 0};
    static const LAYOUT a4l4{1, 4, 4, 4, 0, 0, 0, 0, 0, true, 0};
    switch (f) {
    case FMT_R8G8B8: return &r8g8b8;
    case FMT_A8R8G8B8: return &a8r8g8b8;
    case FMT_X8R8G8B8: return &x8r8g8b8;
    case FMT_R5G6B5: return &r5g6b5;
    case FMT_X1R5G5B5: return &x1r5g5b5;
    case FMT_A1R5G5B5: return &a1r5g5b5;
    case FMT_A4R4G4B4: return &a4r4g4b4;
    case FMT_X4R4G4B4: return &x4r4g4b4;
    case FMT_R3G3B2: return &r3g3b2;
    case FMT_A8R3G3B2: return &a8r3g3b2;
    case FMT_A8: return &a8;
    case FMT_L8: return &l8;
    case FMT_A8L8: return &a8l8;
    case FMT_A4L4: return &a4l4;
    default: return nullptr;
    }
}

// Scales 0..255 down to the given number of bits, rounding to nearest: 128 in 5 bits is (128 * 31
// + 127) / 255 = 16.
inline uint32_t quantize(int v, int bits) { return uint32_t((v * ((1 << bits) - 1) + 127) / 255); }

// Widens a field back to 0..255 with rounding, so 16 in 5 bits becomes (16 * 255 + 15) / 31 = 132.
// Bits above the field are masked off here, so callers only shift. A width of zero would divide by
// zero and must be ruled out first.
inline int expand(uint32_t q, int bits)
{
    int max = (1 << bits) - 1;
    return int((q & uint32_t(max)) * 255 + uint32_t(max / 2)) / max;
}

// The weights add up to 256, so the shift by 8 restores the range and a grey pixel keeps its exact
// value.
inline int luminance(uint32_t p)
{
    return (channel(p, 16) * 54 + channel(p, 8) * 183 + channel(p, 0) * 19 + 128) >> 8;
}

// Opaque orange 0xFFFF8000 in r5g6b5 gives red 31 << 11 and green 32 << 5, together 0xFC00.
// Channels the format lacks are dropped.
uint32_t encode_pixel(const LAYOUT& l, uint32_t p)
{
    uint32_t v = l.fill;
    if (l.a_bits) {
        v |= quantize(channel(p, 24), l.a_bits) << l.a_shift;
    }
    if (l.luminance) {
        v |= quantize(luminance(p), l.r_bits) << l.r_shift;
    } else if (l.r_bits) {
        v |= quantize(channel(p, 16), l.r_bits) << l.r_shift;
        v |= quantize(channel(p, 8), l.g_bits) << l.g_shift;
        v |= quantize(channel(p, 0), l.b_bits) << l.b_shift;
    }
    return v;
}

uint32_t decode_pixel(const LAYOUT& l, uint32_t v)
{
    int a = l.a_bits ? expand(v >> l.a_shift, l.a_bits) : 255;
    if (l.luminance) {
        int lum = expand(v >> l.r_shift, l.r_bits);
        return pack(a, lum, lum, lum);
    }
    // Alpha-only formats decode to black with the stored alpha.
    if (!l.r_bits) {
        return pack(a, 0, 0, 0);
    }
    return pack(a, expand(v >> l.r_shift, l.r_bits), expand(v >> l.g_shift, l.g_bits),
                expand(v >> l.b_shift, l.b_bits));
}

bool usable_size(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

// Takes at most four bytes and does no bounds check; the caller must have checked the length.
inline uint32_t read_le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= uint32_t(p[i]) << (8 * i);
    }
    return v;
}

// The BMP and TGA readers fill missing pixel data with zeros and report success, so
// the files' own sizes are checked first. Null when the data is all there.
const char* bmp_short_of_data(const uint8_t* p, size_t size)
{
    // 26 bytes reach the end of the last field read for the 12-byte header form.
    if (size < 26) {
        return "the header is cut short";
    }
    uint32_t offset = read_le(p + 10, 4), header = read_le(p + 14, 4);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    // The short header form has 16-bit sizes and no compression field, so compression stays 0.
    if (header == 12) {
        width = read_le(p + 18, 2);
        height = int16_t(read_le(p + 20, 2));
        bits = read_le(p + 24, 2);
    } else {
        // The compression field ends at byte 34.
        if (size < 34) {
            return "the header is cut short";
        }
        width = int32_t(read_le(p + 18, 4));
        height = int32_t(read_le(p + 22, 4));
        bits = read_le(p + 28, 2);
        compression = read_le(p + 30, 4);
    }
    if (compression != 0 && compression != 3) {
        return nullptr;  // run-length data; its reader checks as it goes
    }
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which round up to 96, or 12
    // bytes. A negative height means the top row is stored first, so only its magnitude counts.
    uint64_t row = (uint64_t(width < 0 ? -width : width) * bits + 31) / 32 * 4;
    uint64_t needed = uint64_t(offset) + row * uint64_t(height < 0 ? -height : height);
    return needed > size ? "the pixel data is cut short" : nullptr;
}

const char* tga_short_of_data(const uint8_t* p, size_t size)
{
    if (size < 18) {
        return "the header is cut short";
    }
    int type = p[2];
    bool indexed = type == 1 || type == 9;
    // Pixel data starts after the 18-byte header and an identification field of p[0] bytes; an
    // indexed file also has its palette in between.
    uint64_t at = 18 + uint64_t(p[0]);
    if (indexed) {
        at += uint64_t(read_le(p + 3, 2)) + uint64_t(read_le(p + 5, 2)) * ((p[7] + 7u) / 8);
    }
    uint64_t pixels = uint64_t(read_le(p + 12, 2)) * read_le(p + 14, 2);
    // Odd depths round up to whole bytes, so 15 bits take 2.
    uint64_t pixel_bytes = (p[16] + 7u) / 8;
    // Types below 8 store their pixels plainly, so one multiplication settles it; the others must
    // be walked packet by packet.
    if (type < 8) {
        return at + pixels * pixel_bytes > size ? "the pixel data is cut short" : nullptr;
    }
    // Run-length packets: a count byte, then one pixel (a run) or count pixels.
    for (uint64_t done = 0; done < pixels;) {
        if (at >= size) {
            return "the run-length data is cut short";
        }
        // The low seven bits hold the count less one. With 3-byte pixels, 0x82 is a run of 3
        // pixels in 4 bytes and 0x02 is 3 separate pixels in 10 bytes. Each packet moves forward
        // by at least one byte, so the walk ends even on bad data.
        uint64_t count = (p[at] & 127u) + 1;
        at += 1 + ((p[at] & 128) ? pixel_bytes : count * pixel_bytes);
        done += count;
    }
    // The loop checks only that a count byte is present, so the last packet's pixels may still
    // reach past the end.
    return at > size ? "the run-length data is cut short" : nullptr;
}

// TGA has no leading signature, so whatever is not BMP, PNG or JPEG is measured as TGA. That guess
// only makes sense after stb_image has accepted the header.
const char* short_of_data(const uint8_t* p, size_t size)
{
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') {
        return bmp_short_of_data(p, size);
    }
    bool png = size >= 4 && p[0] == 0x89 && p[1] == 'P';
    bool jpeg = size >= 2 && p[0] == 0xFF && p[1] == 0xD8;
    return png || jpeg ? nullptr : tga_short_of_data(p, size);
}

}  // namespace

// Overwrites all pixels with fill instead of keeping the old picture. A side of zero or less
// leaves no pixels, though width and height still hold the values given.
void IMAGE::resize(int w, int h, uint32_t fill)
{
    width = w;
    height = h;
    pixels.assign(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0), fill);
}

// If the file cannot be read, out is left as it was; once the bytes are in, decode_image_memory
// clears it first.
bool decode_image_file(const char* path, IMAGE* out)
{
    std::string bytes;
    if (!fs_read_whole_file(path, &bytes)) {
        log_printf("image %s cannot be opened", path);
        return false;
    }
    return decode_image_memory(bytes.data(), bytes.size(), path, out);
}

bool decode_image_memory(const void* data, size_t size, const char* name, IMAGE* out, int max_side)
{
    *out = IMAGE();
    if (size == 0) {
        log_printf("image %s is empty", name);
        return false;
    }
    // stb_image takes the length as an int.
    if (size > size_t(INT_MAX)) {
        log_printf("image %s is too large to read (%zu bytes)", name, size);
        return false;
    }
    const auto* bytes = static_cast<const stbi_uc*>(data);
    int width = 0, height = 0, channels = 0;
    // Only the header is parsed here, so a bad size or missing data is rejected before the full
    // decode allocates its pixels.
    if (!stbi_info_from_memory(bytes, int(size), &width, &height, &channels)) {
        log_printf("image %s is not a readable image (%s)", name, stbi_failure_reason());
        return false;
    }
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
        log_printf("image %s has an unusable size of %d x %d (at most %d a side)", name, width, height, max_side);
        return false;
    }
    if (const char* problem = short_of_data(bytes, size)) {
        log_printf("image %s is truncated: %s", name, problem);
        return false;
    }
    int w = 0, h = 0;
    // Asks for four channels whatever the file has, while channels still reports the file's own
    // count, which decides has_alpha below.
    stbi_uc* rgba = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (!rgba || w != width || h != height) {
        log_printf("image %s is corrupt or truncated (%s)", name, rgba ? "size changed" : stbi_failure_reason());
        stbi_image_free(rgba);
        return false;
    }
    out->resize(w, h);
    // Two channels are grey with alpha, four are colour with alpha.
    out->has_alpha = channels == 2 || channels == 4;
    for (size_t i = 0; i < out->pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        out->pixels[i] = pack(out->has_alpha ? p[3] : 255, p[0], p[1], p[2]);
    }
    stbi_image_free(rgba);
    return true;
}

bool read_image_size(const char* path, int* width, int* height)
{
    // Headers of the readable formats lie well inside the first 64 KiB.
    FILE* file = fs_open(path, "rb");
    if (!file) {
        return false;
    }
    std::vector<stbi_uc> head(size_t(1) << 16);
    size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    int channels = 0;
    // The size is tested only after the header parse succeeds. On a false result the outputs may
    // be untouched or hold a rejected size, so callers must not use them.
    return got > 0 && stbi_info_from_memory(head.data(), int(got), width, height, &channels) && *width > 0 &&
           *height > 0 && *width <= MAX_IMAGE_SIDE && *height <= MAX_IMAGE_SIDE;
}

// Gives 512 for 300, keeps 256 as it is, and gives 1 for anything below 1. It stops at 1 << 30, as
// another shift would overflow an int.
int round_up_power_of_two(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

IMAGE resize_point(const IMAGE& src, int width, int height)
{
    IMAGE out;
    out.has_alpha = src.has_alpha;
    if (src.pixels.empty() || width <= 0 || height <= 0) {
        return out;
    }
    out.resize(width, height);
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Samples at the centre of each target pixel: going from 4 columns to 2 picks columns 1
        // and 3, and from 2 to 4 picks 0, 0, 1, 1. The result stays below src.width because 2 * x
        // + 1 is less than 2 * width.
        columns[size_t(x)] = int((int64_t(2 * x + 1) * src.width) / (int64_t(2) * width));
    }
    for (int y = 0; y < height; ++y) {
        int sy = int((int64_t(2 * y + 1) * src.height) / (int64_t(2) * height));
        uint32_t* row = &out.pixels[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x) {
            row[x] = src.at(columns[size_t(x)], sy);
        }
    }
    return out;
}

IMAGE round_up_to_power_of_two(const IMAGE& src)
{
    int w = round_up_power_of_two(src.width), h = round_up_power_of_two(src.height);
    if (w == src.width && h == src.height) {
        return src;
    }
    return resize_point(src, w, h);
}

// Averages blocks of 2 x 2 pixels. An odd side drops its last row or column, so 5 columns become 2
// made from the first 4; a side of 1 stays 1 and its pixels are paired with themselves.
IMAGE box_half(const IMAGE& src)
{
    IMAGE out;
    out.has_alpha = src.has_alpha;
    if (src.pixels.empty()) {
        return out;
    }
    out.resize(src.width > 1 ? src.width / 2 : 1, src.height > 1 ? src.height / 2 : 1);
    for (int y = 0; y < out.height; ++y) {
        int y0 = 2 * y < src.height ? 2 * y : src.height - 1;
        int y1 = y0 + 1 < src.height ? y0 + 1 : y0;
        for (int x = 0; x < out.width; ++x) {
            int x0 = 2 * x < src.width ? 2 * x : src.width - 1;
            int x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            uint32_t a = src.at(x0, y0), b = src.at(x1, y0), c = src.at(x0, y1), d = src.at(x1, y1);
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = channel(a, shift) + channel(b, shift) + channel(c, shift) + channel(d, shift);
                // Adding 2 rounds to nearest: 0, 0, 255 and 255 give 512 / 4 = 128. Alpha is
                // averaged like the colours and does not weight them.
                v |= uint32_t((sum + 2) / 4) << shift;
            }
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = v;
        }
    }
    return out;
}

std::vector<IMAGE> build_mip_chain(const IMAGE& level0, int levels)
{
    int full = full_mip_count(level0.width, level0.height);
    // Zero, a negative count or more levels than the size allows all mean the full chain.
    int count = levels <= 0 || levels > full ? full : levels;
    std::vector<IMAGE> chain;
    chain.reserve(size_t(count));
    chain.push_back(level0);
    while (int(chain.size()) < count) {
        // Each level is made from the one before it, not from level0, so the halvings must run in
        // order.
        chain.push_back(box_half(chain.back()));
    }
    return chain;
}

// Must accept exactly what encode_level can handle, because make_texture_image relies on this
// answer and ignores the result of encode_level.
bool can_encode(FORMAT f) { return find_layout(f) || format_block_bytes(f) != 0; }

bool encode_level(const IMAGE& src, FORMAT f, std::vector<uint8_t>* out)
{
    if (format_block_bytes(f) != 0) {
        compress_dxt(src, f, out);
        return true;
    }
    const LAYOUT* layout = find_layout(f);
    if (!layout) {
        log_printf("texture format %u cannot be made from an image", unsigned(f));
        out->clear();
        return false;
    }
    // Pixels are written without row padding, so src.pixels must hold exactly width times height
    // entries to match this size.
    out->assign(format_level_size(f, UINT(src.width > 0 ? src.width : 0), UINT(src.height > 0 ? src.height : 0)), 0);
    uint8_t* dst = out->data();
    for (uint32_t p : src.pixels) {
        uint32_t v = encode_pixel(*layout, p);
        for (int i = 0; i < layout->bytes; ++i) {
            *dst++ = uint8_t(v >> (8 * i));
        }
    }
    return true;
}

bool decode_level(const void* data, size_t size, int width, int height, FORMAT f, IMAGE* out)
{
    *out = IMAGE();
    // The side check comes first so that negative sizes never reach the unsigned casts. Data
    // longer than the level is accepted and the rest ignored.
    if (!usable_size(width, height) || size < format_level_size(f, UINT(width), UINT(height))) {
        log_printf("texture level of %d x %d in format %u is short: %zu of %zu bytes", width, height, unsigned(f),
                   size, size_t(usable_size(width, height) ? format_level_size(f, UINT(width), UINT(height)) : 0));
        return false;
    }
    if (format_block_bytes(f) != 0) {
        return decompress_dxt(data, size, width, height, f, out);
    }
    const LAYOUT* layout = find_layout(f);
    if (!layout) {
        log_printf("texture format %u cannot be decoded", unsigned(f));
        return false;
    }
    out->resize(width, height);
    // Tells whether the format stores alpha, not whether any pixel is transparent.
    out->has_alpha = layout->a_bits != 0;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (uint32_t& p : out->pixels) {
        uint32_t v = 0;
        for (int i = 0; i < layout->bytes; ++i) {
            v |= uint32_t(*src++) << (8 * i);
        }
        p = decode_pixel(*layout, v);
    }
    return true;
}

bool load_texture_image(const char* path, int width, int height, FORMAT format, int levels,
                        TEXTURE_IMAGE* out)
{
    IMAGE image;
    if (!decode_image_file(path, &image)) {
        *out = TEXTURE_IMAGE();
        return false;
    }
    return make_texture_image(image, width, height, format, levels, path, out);
}

// A requested side of zero or less means the image's own: a 300 x 200 image with width 0 and
// height 64 gives 512 x 64. Both outputs are written even on failure, and make_texture_image logs
// them.
bool texture_image_size(const IMAGE& image, int width, int height, int* out_width, int* out_height)
{
    *out_width = round_up_power_of_two(width > 0 ? width : image.width);
    *out_height = round_up_power_of_two(height > 0 ? height : image.height);
    return !image.pixels.empty() && usable_size(*out_width, *out_height);
}

bool make_texture_image(const IMAGE& image, int width, int height, FORMAT format, int levels,
                        const char* name, TEXTURE_IMAGE* out)
{
    *out = TEXTURE_IMAGE();
    int w = 0, h = 0;
    if (!texture_image_size(image, width, height, &w, &h)) {
        log_printf("texture %s: no image or an unusable size of %d x %d", name, w, h);
        return false;
    }
    if (format == FMT_UNKNOWN) {
        format = image.has_alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    }
    // Checked before the chain is built, so a failure leaves out empty, not half filled.
    if (!can_encode(format)) {
        log_printf("texture %s: format %u cannot be made from an image", name, unsigned(format));
        return false;
    }
    // Resizing picks single pixels; averaging starts only with the smaller levels.
    std::vector<IMAGE> chain =
        build_mip_chain(w == image.width && h == image.height ? image : resize_point(image, w, h), levels);
    out->width = w;
    out->height = h;
    out->format = format;
    out->source_has_alpha = image.has_alpha;
    out->levels.resize(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        encode_level(chain[i], format, &out->levels[i]);
    }
    return true;
}

// Rebuilds the smaller levels from the stored bytes of the first, which stay unchanged. For lossy
// formats the new levels therefore start from the decoded pixels, not the original picture.
bool refilter_levels(FORMAT f, int width, int height, std::vector<std::vector<uint8_t>>* levels)
{
    if (levels->empty()) {
        return false;
    }
    IMAGE top;
    const std::vector<uint8_t>& level0 = levels->front();
    if (!decode_level(level0.data(), level0.size(), width, height, f, &top)) {
        return false;
    }
    std::vector<IMAGE> chain = build_mip_chain(top, int(levels->size()));
    // Starts at 1 to keep level 0. The chain stops at the full count for this size, so surplus
    // entries in levels are left alone.
    for (size_t i = 1; i < chain.size(); ++i) {
        encode_level(chain[i], f, &(*levels)[i]);
    }
    return true;
}

}  // namespace platform
