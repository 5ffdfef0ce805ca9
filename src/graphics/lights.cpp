/*
 * Keeps the material, the point and spot lights and the ambient colour as records in memory and
 * sends them to the device with apply. A light takes a device index from a shared bitmap when it
 * is built and returns it when destroyed. Setters send the record only when apply_now is set, so
 * several changes can share one device call. Descriptions are read through DESC_READER, which
 * holds on to the first failure and refuses further items, so the values not reached stay as they
 * were. Without a live device the device calls are skipped.
 */
#include "graphics/lights.h"

#include <cmath>
#include <cstring>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "graphics/d3d_renderer.h"

namespace LIGHTS {

namespace {

constexpr float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;
constexpr float RADIANS_TO_DEGREES = 180.0f / 3.1415927f;
// Below the largest int (2147483647), so the conversion in ints() is always defined.
constexpr float LARGEST_WHOLE = 1e9f;

// Bit i set: device light index i is taken.
DWORD g_index_bits[33] = {};

void set_rgb(D3DCOLORVALUE* c, float r, float g, float b)
{
    c->r = r;
    c->g = g;
    c->b = b;
}

// A null colour leaves the old one in place. Neither form touches alpha.
void set_rgb(D3DCOLORVALUE* c, const float* rgb)
{
    if (rgb) set_rgb(c, rgb[0], rgb[1], rgb[2]);
}

// The low byte of channel * 255, truncated; values far outside any colour give 0
// rather than an undefined conversion.
DWORD channel_byte(float channel)
{
    // 0.5 gives 127.5 and so 127; 1.5 gives 382, whose low byte is 126, as values wrap rather than
    // clamp. The negated test also catches NaN, for which the comparison is false.
    const float v = channel * 255.0f;
    if (!(std::fabs(v) < 2147483648.0f)) return 0;
    return static_cast<DWORD>(static_cast<int>(v)) & 0xFFu;
}

}  // namespace

// device_exists is asked first, so get_instance is not called when there is no device, as can
// happen when lights are destroyed late.
platform::DEVICE* live_device()
{
    return D3D_RENDERER::device_exists() ? D3D_RENDERER::get_instance()->get_device() : nullptr;
}

// ---------------------------------------------------------------------------
BOOL DESC_READER::floats(const char* item, float* out, int count)
{
    // One label word is read and then count values, at most 4. The label is not compared with
    // item, so items are recognised by their order alone; item is only the name for the report.
    // The pointer is kept, so it must stay valid until report has run.
    if (failed_) return FALSE;
    char label[FILE_DESC::NAME_LENGTH];
    float values[4];
    bool ok = count <= 4 && f_->read_word(label);
    for (int i = 0; ok && i < count; ++i) {
        // The reader has no "nan": a value still NaN was not there.
        values[i] = NAN;
        f_->read_float(&values[i]);
        ok = !std::isnan(values[i]);
    }
    if (!ok) {
        failed_ = item;
        failed_at_ = f_->tell();
        return FALSE;
    }
    // Copied only once the whole item was read; a failed item leaves out untouched.
    std::memcpy(out, values, sizeof(float) * count);
    return TRUE;
}

// Reads through floats and accepts whole numbers only: 3.0 passes, 2.5 fails. The values are
// checked before the first is stored, so a failed item changes nothing in out. Infinity passes the
// trunc test but is stopped by the size limit.
BOOL DESC_READER::ints(const char* item, int* out, int count)
{
    float values[4];
    if (count > 4 || !floats(item, values, count)) return FALSE;
    for (int i = 0; i < count; ++i) {
        if (values[i] != std::trunc(values[i]) || std::fabs(values[i]) > LARGEST_WHOLE) {
            failed_ = item;
            failed_at_ = f_->tell();
            return FALSE;
        }
    }
    for (int i = 0; i < count; ++i) out[i] = static_cast<int>(values[i]);
    return TRUE;
}

BOOL DESC_READER::count(const char* item, int* out, int max)
{
    int n = 0;
    if (!ints(item, &n, 1)) return FALSE;
    // Both ends are allowed. out_of_range_ makes report give the number and its limit instead of
    // calling the item missing.
    if (n < 0 || n > max) {
        failed_ = item;
        failed_at_ = f_->tell();
        out_of_range_ = true;
        bad_count_ = n;
        max_count_ = max;
        return FALSE;
    }
    *out = n;
    return TRUE;
}

// Steps over one word whatever it says; only the end of the input fails.
BOOL DESC_READER::label(const char* item)
{
    if (failed_) return FALSE;
    char text[FILE_DESC::NAME_LENGTH];
    if (f_->read_word(text)) return TRUE;
    failed_ = item;
    failed_at_ = f_->tell();
    return FALSE;
}

// Reads values without a label and, unlike floats, with no limit of 4. They go straight to out: if
// the third is missing, the first two have already been stored.
BOOL DESC_READER::values(const char* item, float* out, int count)
{
    for (int i = 0; i < count && !failed_; ++i) {
        float v = NAN;
        f_->read_float(&v);
        if (std::isnan(v)) {
            failed_ = item;
            failed_at_ = f_->tell();
        } else {
            out[i] = v;
        }
    }
    return ok();
}

BOOL DESC_READER::word(const char* item, char* out, int size)
{
    if (failed_) return FALSE;
    if (f_->read_word(out, size)) return TRUE;
    failed_ = item;
    failed_at_ = f_->tell();
    return FALSE;
}

// A label and then one word. A word other than "Yes" gives FALSE in out but still counts as read,
// so the result tells whether the item was there, not its value.
BOOL DESC_READER::flag(const char* item, BOOL* out)
{
    char text[8];
    if (!label(item) || !word(item, text, sizeof text)) return FALSE;
    *out = str_equal(text, "Yes");
    return TRUE;
}

// Silent when nothing failed, so callers need not check first.
void DESC_READER::report(const char* who, const char* fallback) const
{
    if (failed_ && out_of_range_) {
        log_printf("%s: %s: \"%s\" %d is outside 0..%d (near byte %ld); %s", who, source_, failed_, bad_count_,
                   max_count_, failed_at_, fallback);
    } else if (failed_) {
        log_printf("%s: %s: \"%s\" is missing or not a number (near byte %ld); %s", who, source_, failed_,
                   failed_at_, fallback);
    }
}

// ---------------------------------------------------------------------------
MATERIAL::MATERIAL()
{
    std::memset(&material_, 0, sizeof material_);
    material_.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material_.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material_.specular = {0.0f, 0.0f, 0.0f, 1.0f};
}

// The ambient colour passed in is ignored: ambient follows diffuse, and both get alpha 1.
void MATERIAL::set(const platform::DEVICE_MATERIAL* m)
{
    material_ = *m;
    material_.diffuse.a = 1.0f;
    material_.ambient = {material_.diffuse.r, material_.diffuse.g, material_.diffuse.b, 1.0f};
}

BOOL MATERIAL::read(FILE_BIN* f)
{
    // Read into a copy, so a short file leaves the material as it was. The struct's memory layout
    // is the file format, and set() then replaces the stored ambient.
    platform::DEVICE_MATERIAL m = material_;
    if (!f->read(&m, sizeof m)) return FALSE;
    set(&m);
    return TRUE;
}

BOOL MATERIAL::write(FILE_BIN* f) const
{
    return f->write(&material_, sizeof material_);
}

void MATERIAL::apply() const
{
    if (platform::DEVICE* device = live_device()) device->set_material(&material_);
}

// ---------------------------------------------------------------------------
LIGHT_BASE::LIGHT_BASE()
{
    std::memset(&light_, 0, sizeof light_);
    // Only a light that set its bit may clear it: the shared last index has none.
    index_ = take_index(&owns_index_);
    light_.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light_.specular = light_.diffuse;
    light_.position = D3DXVECTOR3(1e20f, 1e20f, 1e20f);
}

LIGHT_BASE::~LIGHT_BASE()
{
    // The order matters: the grid drops its pointer while the light still exists, and the light is
    // switched off before its index is freed, so the next light to get that index does not find it
    // still on.
    if (grid_.grid) grid_.grid->forget_light(this);
    enable(FALSE);
    free_index();
}

// Hands out the lowest free index; index 37 is bit 5 of word 1. When none is free, the last index
// is shared and owned is false, so lights using it overwrite each other's values on the device.
DWORD LIGHT_BASE::take_index(bool* owned)
{
    for (DWORD i = 0; i < INDEX_COUNT; ++i) {
        DWORD& word = g_index_bits[i / 32];
        const DWORD bit = 1u << (i % 32);
        if (!(word & bit)) {
            word |= bit;
            *owned = true;
            return i;
        }
    }
    *owned = false;
    return INDEX_COUNT - 1;
}

DWORD LIGHT_BASE::alloc_index()
{
    bool owned;
    return take_index(&owned);
}

// Clearing the flag along with the bit makes a second call harmless, even if the index has gone to
// another light since.
void LIGHT_BASE::free_index()
{
    if (owns_index_) {
        g_index_bits[index_ / 32] &= ~(1u << (index_ % 32));
        owns_index_ = false;
    }
}

void LIGHT_BASE::restore()
{
    apply();
    const BOOL was_on = enabled_;
    // The device has forgotten its light states, but enabled_ still holds the old one. Without
    // this line enable() would see no change and return early.
    enabled_ = FALSE;
    enable(was_on);
}

void LIGHT_BASE::enable(BOOL on)
{
    // Brought to exactly TRUE or FALSE because it is compared with the stored state below.
    on = on ? TRUE : FALSE;
    if (on == enabled_) return;
    platform::DEVICE* device = live_device();
    // enabled_ changes only when the device accepted the call, so after a failure or without a
    // device the same request is tried again next time.
    if (device && SUCCEEDED(device->light_enable(index_, on))) enabled_ = on;
}

void LIGHT_BASE::set_specular(float r, float g, float b, BOOL apply_now)
{
    set_rgb(&light_.specular, r, g, b);
    if (apply_now) apply();
}

void LIGHT_BASE::set_ambient(float r, float g, float b, BOOL apply_now)
{
    set_rgb(&light_.ambient, r, g, b);
    if (apply_now) apply();
}

void LIGHT_BASE::set_diffuse(float r, float g, float b, BOOL apply_now)
{
    set_rgb(&light_.diffuse, r, g, b);
    if (apply_now) apply();
}

void LIGHT_BASE::apply()
{
    if (platform::DEVICE* device = live_device()) device->set_light(index_, &light_);
}

void LIGHT_BASE::set_colors(const float* diffuse, const float* ambient, const float* specular)
{
    set_rgb(&light_.diffuse, diffuse);
    set_rgb(&light_.ambient, ambient);
    set_rgb(&light_.specular, specular);
}

// Orders a sort from high to low priority: 5 against 2 gives -1, which puts the 5 first.
int LIGHT_BASE::compare_priority(LIGHT_BASE* const* a, LIGHT_BASE* const* b)
{
    if ((*a)->priority_ == (*b)->priority_) return 0;
    return (*a)->priority_ < (*b)->priority_ ? 1 : -1;
}

BOOL LIGHT_BASE::load(FILE_DESC* f, const char* source)
{
    DESC_READER r(f, source);
    read_items(&r);
    // The description has no specular item, so specular follows diffuse. This and the steps below
    // also run after a failed read: the items read before the fault take effect, and the device
    // gets the record once.
    light_.specular = light_.diffuse;
    after_load();
    apply();
    r.report("LIGHTS::load", "the rest of the light keeps its defaults");
    return r.ok();
}

void LIGHT_BASE::save(FILE_DESC* f) const
{
    write_items(f);
}

// Derived lights call their base version first and then read their own items. Since labels are not
// compared, write_items must put out the same items in the same order.
void LIGHT_BASE::read_items(DESC_READER* r)
{
    float rgb[3];
    if (r->floats("LightDiffuse_RGB=", rgb, 3)) set_rgb(&light_.diffuse, rgb);
}

void LIGHT_BASE::write_items(FILE_DESC* f) const
{
    const float rgb[3] = {light_.diffuse.r, light_.diffuse.g, light_.diffuse.b};
    write_item(f, "LightDiffuse_RGB=", rgb, 3);
}

void LIGHT_BASE::write_item(FILE_DESC* f, const char* label, const float* values, int count)
{
    // The form DESC_READER::floats expects: one label, then the values.
    f->write_string(label, TRUE);
    for (int i = 0; i < count; ++i) f->write_float(values[i]);
}

// ---------------------------------------------------------------------------
POINT::POINT()
{
    light_.type = platform::LIGHT_POINT;
    light_.attenuation0 = 1.0f;
    light_.range = 1000.0f;
    update_sphere();
}

// Has to follow each change of position or range, because the touches_ tests look at this sphere
// and not at light_.
void POINT::update_sphere()
{
    sphere_.local_centre = light_.position;
    sphere_.world_centre = light_.position;
    sphere_.radius = light_.range;
    sphere_.radius_sq = light_.range * light_.range;
}

void POINT::set_attenuation(float linear, float quadratic, BOOL apply_now)
{
    light_.attenuation1 = linear;
    light_.attenuation2 = quadratic;
    if (apply_now) apply();
}

void POINT::set_range(float range, BOOL apply_now)
{
    light_.range = range;
    update_sphere();
    if (apply_now) apply();
}

void POINT::set_position(const D3DXVECTOR3* p, BOOL apply_now)
{
    light_.position = *p;
    update_sphere();
    if (apply_now) apply();
}

// Copies the light values and the sphere, but not the device index, enabled state, priority or
// grid place. apply therefore sends the values to dst's own index.
void POINT::copy_to(POINT* dst) const
{
    dst->sphere_ = sphere_;
    dst->light_ = light_;
    dst->apply();
}

void POINT::set_point_values(const float* diffuse, const float* ambient, const float* specular,
                             const D3DXVECTOR3* position, float att_linear, float att_quadratic, float range)
{
    set_colors(diffuse, ambient, specular);
    light_.position = *position;
    light_.attenuation1 = att_linear;
    light_.attenuation2 = att_quadratic;
    light_.range = range;
    update_sphere();
}

void POINT::setup(const float* diffuse, const float* ambient, const float* specular, const D3DXVECTOR3* position,
                  float att_linear, float att_quadratic, float range)
{
    set_point_values(diffuse, ambient, specular, position, att_linear, att_quadratic, range);
    apply();
}

// The copy takes a device index of its own and belongs to the caller; null when memory runs out.
LIGHT_BASE* POINT::clone() const
{
    POINT* copy = NEW POINT;
    if (copy) copy_to(copy);
    return copy;
}

BOOL POINT::touches_aabb(const AABB* box) const
{
    return AABB::intersects_sphere(box, &sphere_, nullptr);
}

BOOL POINT::touches_bbox(const COLL::BBOX* box) const
{
    return COLL::BBOX::intersects_sphere(&sphere_, box);
}

BOOL POINT::touches_sphere(const BOUNDING_SPHERE* s) const
{
    return BOUNDING_SPHERE::intersects(&sphere_, s);
}

void POINT::read_items(DESC_READER* r)
{
    // Each item is stored as soon as it is read. If "Att_LQ=" is broken, the position comes from
    // the file, while attenuation and range keep their old values.
    LIGHT_BASE::read_items(r);
    float v[3];
    if (r->floats("PositionXYZ=", v, 3)) light_.position = D3DXVECTOR3(v[0], v[1], v[2]);
    if (r->floats("Att_LQ=", v, 2)) {
        light_.attenuation1 = v[0];
        light_.attenuation2 = v[1];
    }
    if (r->floats("Range=", v, 1)) light_.range = v[0];
}

void POINT::write_items(FILE_DESC* f) const
{
    LIGHT_BASE::write_items(f);
    const float position[3] = {light_.position.x, light_.position.y, light_.position.z};
    const float attenuation[2] = {light_.attenuation1, light_.attenuation2};
    write_item(f, "PositionXYZ=", position, 3);
    write_item(f, "Att_LQ=", attenuation, 2);
    write_item(f, "Range=", &light_.range, 1);
}

// ---------------------------------------------------------------------------
SPOT::SPOT()
{
    light_.type = platform::LIGHT_SPOT;
    // The device wants the full cone angles in radians, the inner one no larger than the outer: 20
    // degrees become about 0.349 and 30 about 0.524.
    light_.theta = 20.0f * DEGREES_TO_RADIANS;
    light_.phi = 30.0f * DEGREES_TO_RADIANS;
    light_.falloff = 1.0f;
    light_.direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
}

void SPOT::copy_to(SPOT* dst) const
{
    dst->sphere_ = sphere_;
    dst->light_ = light_;
    dst->apply();
}

void SPOT::setup(const float* diffuse, const float* ambient, const float* specular, const D3DXVECTOR3* position,
                 float att_linear, float att_quadratic, float range, float inner_degrees, float outer_degrees,
                 const float* direction)
{
    set_point_values(diffuse, ambient, specular, position, att_linear, att_quadratic, range);
    light_.theta = inner_degrees * DEGREES_TO_RADIANS;
    light_.phi = outer_degrees * DEGREES_TO_RADIANS;
    // direction must point to three floats; unlike the colours, it may not be null.
    light_.direction = D3DXVECTOR3(direction[0], direction[1], direction[2]);
    apply();
}

void SPOT::set_direction(const float* dir, BOOL apply_now)
{
    light_.direction = D3DXVECTOR3(dir[0], dir[1], dir[2]);
    if (apply_now) apply();
}

LIGHT_BASE* SPOT::clone() const
{
    SPOT* copy = NEW SPOT;
    if (copy) copy_to(copy);
    return copy;
}

void SPOT::read_items(DESC_READER* r)
{
    POINT::read_items(r);
    float v[3];
    // One label covers both angles, inner first, in degrees.
    if (r->floats("Angle_InnerCone=", v, 2)) {
        light_.theta = v[0] * DEGREES_TO_RADIANS;
        light_.phi = v[1] * DEGREES_TO_RADIANS;
    }
    if (r->floats("Direction=", v, 3)) light_.direction = D3DXVECTOR3(v[0], v[1], v[2]);
}

void SPOT::write_items(FILE_DESC* f) const
{
    POINT::write_items(f);
    // Back to degrees, the unit read_items expects; a saved angle returns the same but for
    // rounding.
    const float cone[2] = {light_.theta * RADIANS_TO_DEGREES, light_.phi * RADIANS_TO_DEGREES};
    const float direction[3] = {light_.direction.x, light_.direction.y, light_.direction.z};
    write_item(f, "Angle_InnerCone=", cone, 2);
    write_item(f, "Direction=", direction, 3);
}

// ---------------------------------------------------------------------------
D3DCOLOR AMBIENT::get_color() const
{
    // Alpha is always 255: the colour (1, 0.5, 0) gives 0xFFFF7F00.
    return 0xFF000000u | channel_byte(r) << 16 | channel_byte(g) << 8 | channel_byte(b);
}

void AMBIENT::apply() const
{
    if (platform::DEVICE* device = live_device()) device->set_render_state(platform::RS_AMBIENT, get_color());
}

BOOL AMBIENT::load(FILE_DESC* f, const char* source)
{
    DESC_READER reader(f, source);
    float rgb[3];
    // The colour is set only when the three values were read, so a broken entry does not mix old
    // and new channels.
    if (reader.floats("ambient colour", rgb, 3)) set(rgb[0], rgb[1], rgb[2]);
    reader.report("LIGHTS::AMBIENT::load", "the ambient colour stays as it was");
    return reader.ok();
}

}  // namespace LIGHTS
