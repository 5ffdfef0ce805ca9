#pragma once
// Materials and lights over the device's fixed-function lighting.
//
// A light owns one device light index from construction to destruction. It is
// dark until enabled; the level light grid (LEVELLIGHTS) switches on the lights
// an object needs just before it is drawn and off again afterwards, so no more
// than 8 are on at a time. Without a device (before creation, after destroy)
// lights keep their values and every device call is skipped.
//
// Light blocks in descriptors, each label on a new line after a tab (labels are
// skipped unread on input, only their order counts):
//   every light      LightDiffuse_RGB= r g b
//   point and spot   PositionXYZ= x y z / Att_LQ= linear quadratic / Range= range
//   spot             Angle_InnerCone= inner outer (degrees) / Direction= x y z
// Main thread only.
#include "foundation/file_bin.h"
#include "foundation/file_desc.h"
#include "motion/geometry.h"
#include "platform/device.h"

namespace LIGHTS {

// Reads the items of a descriptor block (a label word and its numbers) and keeps
// the first one that could not be read: after it nothing more is read, so what
// follows keeps the caller's values. A word where a number stands, or the end of
// the file, fails the item; an item is stored whole or not at all.
class DESC_READER {
public:
    // source names the file in the log line (null: "a descriptor").
    DESC_READER(FILE_DESC* f, const char* source) : f_(f), source_(source ? source : "a descriptor") {}

    BOOL floats(const char* item, float* out, int count);
    // Whole numbers within +-1e9 (a fraction fails the item).
    BOOL ints(const char* item, int* out, int count);
    // A whole number of things that follow in the file, within 0..max.
    BOOL count(const char* item, int* out, int max);
    // Only the label word of an item whose values follow as rows of their own.
    BOOL label(const char* item);
    // More numbers of the item whose label was read: any count, stored as they
    // come, so a failed row leaves a part of it in out for the caller to drop.
    BOOL values(const char* item, float* out, int count);
    // The word after a label (a kind or shape name); only the end of the file
    // fails it.
    BOOL word(const char* item, char* out, int size);
    // A label and a "Yes" (any case) or any other word for no.
    BOOL flag(const char* item, BOOL* out);
    BOOL ok() const { return failed_ == nullptr; }
    // Fails the block for a reason of the caller's (a value out of range).
    void fail(const char* item) { if (!failed_) failed_ = item; }
    // One log line: who, the file, the item and where, and what was done instead.
    void report(const char* who, const char* fallback) const;

private:
    FILE_DESC* f_;
    const char* source_;
    const char* failed_ = nullptr;
    long failed_at_ = 0;
    // A count out of its range: the value and the largest allowed.
    bool out_of_range_ = false;
    int bad_count_ = 0;
    int max_count_ = 0;
};

// The device of the renderer when one exists, else null.
platform::DEVICE* live_device();

class MATERIAL {
public:
    MATERIAL();
    virtual ~MATERIAL() = default;

    void set_diffuse(float r, float g, float b) { material_.diffuse = {r, g, b, 1.0f}; }
    void set_ambient(float r, float g, float b) { material_.ambient = {r, g, b, 1.0f}; }
    void set_specular(float r, float g, float b) { material_.specular = {r, g, b, 1.0f}; }
    void set_power(float power) { material_.power = power; }
    // A material taken from a file always has an opaque diffuse colour and an
    // ambient colour equal to it.
    void set(const platform::DEVICE_MATERIAL* m);
    // The 68-byte material block of the mesh files (17 little-endian floats).
    // A truncated block leaves the material unchanged and answers false.
    BOOL read(FILE_BIN* f);
    BOOL write(FILE_BIN* f) const;
    void apply() const;

    const platform::DEVICE_MATERIAL* get() const { return &material_; }

private:
    platform::DEVICE_MATERIAL material_;
};

class LIGHT_BASE;

// The level light grid as a light sees it: told when a light it knows ends, so
// that no cell chain or selection of the grid keeps a freed light.
class LIGHT_GRID {
public:
    virtual void forget_light(LIGHT_BASE* light) = 0;

protected:
    ~LIGHT_GRID() = default;
};

// Kept in each light by the grid that knows it (LEVELLIGHTS), never by the light.
struct LIGHT_GRID_LINKS {
    LIGHT_GRID* grid = nullptr;   // the grid that knows the light; null when none
    LIGHT_BASE* next = nullptr;   // the next light of the same cell in `round`
    LIGHT_BASE** slot = nullptr;  // the link that points at this light in `round`
    unsigned round = 0;           // the grid's round of the last insertion
    LIGHT_BASE* newer = nullptr;  // the grid's list of the lights it knows
    LIGHT_BASE* older = nullptr;
};

class LIGHT_BASE {
public:
    LIGHT_BASE();
    LIGHT_BASE(const LIGHT_BASE&) = delete;
    LIGHT_BASE& operator=(const LIGHT_BASE&) = delete;
    virtual ~LIGHT_BASE();

    // Process-wide indices 0 to 1023; when all are taken, 1023 is shared.
    static constexpr DWORD INDEX_COUNT = 1024;
    static DWORD alloc_index();
    void free_index();
    DWORD get_index() const { return index_; }

    // Sets the light again and, when it was on, switches it on again (after a
    // device reset, whose new device knows neither).
    virtual void restore();
    // Reads the light's block and applies it. Values the block lacks or holds as
    // words keep their defaults; one log line names the file (source) and the
    // item. False for such a block.
    virtual BOOL load(FILE_DESC* f, const char* source = nullptr);
    virtual void save(FILE_DESC* f) const;
    // Calls the device only for a change and only while a device exists; the
    // state changes only when the device takes it (it refuses a ninth light).
    virtual void enable(BOOL on);
    virtual BOOL is_enabled() const { return enabled_; }
    virtual void toggle() { enable(!enabled_); }
    // Set r, g, b of that colour (alpha stays); applied when apply_now.
    virtual void set_specular(float r, float g, float b, BOOL apply_now);
    virtual void set_ambient(float r, float g, float b, BOOL apply_now);
    virtual void set_diffuse(float r, float g, float b, BOOL apply_now);
    virtual void apply();
    // Each non-null triple replaces r, g, b of that colour; nothing is applied.
    virtual void set_colors(const float* diffuse, const float* ambient, const float* specular);
    // A new light of the same kind with its own index; null without memory.
    virtual LIGHT_BASE* clone() const = 0;

    virtual platform::LIGHT_TYPE get_type() const { return light_.type; }
    virtual platform::DEVICE_LIGHT* get_d3dlight() { return &light_; }
    virtual BOOL touches_aabb(const AABB* box) const = 0;
    virtual BOOL touches_bbox(const COLL::BBOX* box) const = 0;
    virtual BOOL touches_sphere(const BOUNDING_SPHERE* s) const = 0;
    virtual const D3DXVECTOR3* get_position() const { return &light_.position; }
    virtual const D3DXVECTOR3* get_direction() const { return &light_.direction; }
    virtual void set_priority(int priority) { priority_ = priority; }
    virtual int get_priority() const { return priority_; }

    // For sorting LIGHT_BASE* places: the higher priority first.
    static int compare_priority(LIGHT_BASE* const* a, LIGHT_BASE* const* b);

    // The next light of the same grid cell this frame, and the grid's round in
    // which the light was last inserted (both kept by LEVELLIGHTS). A light
    // that ends tells its grid first, whichever of the two goes first.
    LIGHT_BASE* get_grid_link() const { return grid_.next; }
    unsigned get_grid_round() const { return grid_.round; }
    LIGHT_GRID_LINKS* grid_links() { return &grid_; }

protected:
    // The block's items after the label of the first, in file order.
    virtual void read_items(DESC_READER* r);
    virtual void write_items(FILE_DESC* f) const;
    // After the items are read, before the light is applied.
    virtual void after_load() {}
    static void write_item(FILE_DESC* f, const char* label, const float* values, int count);

    platform::DEVICE_LIGHT light_;

private:
    static DWORD take_index(bool* owned);

    BOOL enabled_ = FALSE;
    DWORD index_;
    bool owns_index_ = false;  // false for the shared last index
    int priority_ = 0;
    LIGHT_GRID_LINKS grid_;
};

class POINT : public LIGHT_BASE {
public:
    POINT();

    virtual void set_attenuation(float linear, float quadratic, BOOL apply_now);
    virtual void set_range(float range, BOOL apply_now);
    virtual void set_position(const D3DXVECTOR3* p, BOOL apply_now);
    // Sphere and whole device light, not index, state or priority; dst applied.
    virtual void copy_to(POINT* dst) const;
    void setup(const float* diffuse, const float* ambient, const float* specular, const D3DXVECTOR3* position,
               float att_linear, float att_quadratic, float range);

    LIGHT_BASE* clone() const override;
    BOOL touches_aabb(const AABB* box) const override;
    BOOL touches_bbox(const COLL::BBOX* box) const override;
    BOOL touches_sphere(const BOUNDING_SPHERE* s) const override;
    const BOUNDING_SPHERE* get_sphere() const { return &sphere_; }

protected:
    void read_items(DESC_READER* r) override;
    void write_items(FILE_DESC* f) const override;
    void after_load() override { update_sphere(); }
    void set_point_values(const float* diffuse, const float* ambient, const float* specular,
                          const D3DXVECTOR3* position, float att_linear, float att_quadratic, float range);
    void update_sphere();

    BOUNDING_SPHERE sphere_;
};

class SPOT : public POINT {
public:
    SPOT();

    // A spot copies only into a spot (copy_to of a SPOT*).
    void copy_to(POINT*) const override {}
    virtual void copy_to(SPOT* dst) const;
    void setup(const float* diffuse, const float* ambient, const float* specular, const D3DXVECTOR3* position,
               float att_linear, float att_quadratic, float range, float inner_degrees, float outer_degrees,
               const float* direction);
    void set_direction(const float* dir, BOOL apply_now);

    LIGHT_BASE* clone() const override;

protected:
    void read_items(DESC_READER* r) override;
    void write_items(FILE_DESC* f) const override;
};

// The ambient colour of a level.
class AMBIENT {
public:
    virtual ~AMBIENT() = default;

    // RS_AMBIENT := opaque R, G, B, each the low byte of channel * 255 (a channel
    // above 1 wraps).
    void apply() const;
    // A label word, then r, g, b. What is missing keeps its value (logged).
    BOOL load(FILE_DESC* f, const char* source = nullptr);
    void set(float red, float green, float blue) { r = red, g = green, b = blue; }
    D3DCOLOR get_color() const;

    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

}  // namespace LIGHTS
