#pragma once
// A lens flare: a row of camera-facing textured quads along the line from an
// anchor point just in front of the camera towards a light. It shows only while
// the light lies inside a cone around the viewing direction, measured at the
// anchor; nothing tests whether geometry hides the light. Its owner (the
// lens-flare action) moves the light every frame, asks is_visible and, when it
// is, draws it from its render job.
//
// The elements belong to the flare, the vertex buffer to the resource manager's
// pool and the texture to the texture manager. Without a drawable texture, or
// without elements, nothing is drawn. Main thread only.
//
// Descriptor block, key words skipped unread:
//   Renderstates= / DeltaVector= anchor in camera space / Lightposition= x y z /
//   MaxFlareAngle= full cone angle in degrees / TextureId= name ("None": none) /
//   StartUV= u v / DeltaUV= du dv / SubTextureCount= rectangles in the sheet (1..80) /
//   FlareInfoCount= n / n times FlareInfo= distance size sub-texture
#include "foundation/buffers.h"
#include "foundation/container.h"
#include "graphics/render_states.h"
#include "motion/math_helpers.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;

namespace OTHER_FX {

class LENSFLARE {
public:
    // One flare element.
    struct LENSINFO {
        float distance = 2.0f;    // along the flare line from the previous element (the first from the anchor)
        float size = 1.0f;        // half-size of the quad in world units
        int sub_texture = 0;      // the sheet's rectangle this element shows
        UV_RECT rect{0, 0, 1, 1};  // that rectangle, filled by load
        D3DXVECTOR3 placed{0, 0, 0};  // world position at the last render
    };

    static constexpr int MAX_SUB_TEXTURES = 80;
    // Text of the shortest "FlareInfo=" entry: four one-character tokens with the
    // white space before each.
    static constexpr int MIN_FLARE_INFO_BYTES = 8;

    LENSFLARE() = default;
    LENSFLARE(const LENSFLARE&) = delete;
    LENSFLARE& operator=(const LENSFLARE&) = delete;

    // top_left := (-R + U) x size, top_right := (R + U) x size and their
    // opposites, with R, U the active camera's right and up axes.
    virtual void calc_corners(D3DXVECTOR3* top_left, D3DXVECTOR3* top_right, D3DXVECTOR3* bottom_right,
                              D3DXVECTOR3* bottom_left, float size);
    virtual ~LENSFLARE() = default;
    // The block above. A sub-texture count outside 1..80 is brought inside, an
    // element naming a rectangle outside the sheet keeps the whole texture, and
    // the elements are the entries up to the end of the file that the largest
    // pooled buffer can draw; each with one log line.
    virtual void load(FILE_DESC* f, PATH_INTERFACE* paths);
    virtual void save(FILE_DESC* f);
    virtual void set_light_position(const D3DXVECTOR3* p) { light_ = *p; }
    virtual D3DXVECTOR3* get_light_position() { return &light_; }
    // Whether the light lies within half the flare angle of the viewing
    // direction, seen from the anchor (equal counts as visible). False without
    // an active camera.
    virtual BOOL is_visible();
    // Places the elements along the line and draws them, the last one first.
    virtual void render();
    virtual void copy_to(LENSFLARE* other);
    // An additive flare of two whole-texture elements (the first at the anchor)
    // 5 units ahead, towards a light 10 units ahead, in a cone of 120 degrees.
    virtual void init_default(const char* texture, PATH_INTERFACE* paths);
    // The elements become copies of the list's.
    virtual void set_flares(CONTAINER_BASE<LENSINFO*>* list);
    virtual void set_texture(const char* name, PATH_INTERFACE* paths);

    // The full cone angle in degrees.
    float get_max_angle() const;
    void set_max_angle(float degrees);
    // For flares built in code: the sheet's rectangles (the count kept within
    // 1..80, as load keeps it) and each element's rectangle from them.
    void set_sheet(float start_u, float start_v, float delta_u, float delta_v, int count);

    int get_flare_count() const { return flares_.get_count(); }
    const LENSINFO* get_flare(int i) const { return i >= 0 && i < flares_.get_count() ? flares_.get_data() + i : nullptr; }
    TEXTURE* get_texture() const { return texture_; }
    VERTEXBUFFER_DYN* get_vertex_buffer() const { return vb_; }
    int get_sub_texture_count() const { return sub_count_; }
    const D3DXVECTOR3* get_delta_vector() const { return &delta_; }
    float get_cosine() const { return cosine_; }
    RENDERSTATES* get_render_states() { return &states_; }

private:
    // The anchor and the unit direction from it to the light; false without a camera.
    bool flare_line(D3DXVECTOR3* anchor, D3DXVECTOR3* dir) const;
    // Reads the entries up to the end of the file, keeping those the pooled
    // buffers can draw.
    void read_flares(FILE_DESC* f, int entries);
    // Each element's rectangle from the sheet.
    void fill_rects();
    // A pooled buffer for every element, or none when the pool holds none that large.
    void take_buffer();

    RENDERSTATES states_;
    D3DXVECTOR3 light_{0, 0, 0};
    D3DXVECTOR3 delta_{0, 0, 5};
    TEXTURE* texture_ = nullptr;
    float cosine_ = 0.5f;  // cos of half the cone angle
    int sub_count_ = 1;
    float start_u_ = 0.0f, start_v_ = 0.0f;
    float delta_u_ = 1.0f, delta_v_ = 1.0f;
    VERTEXBUFFER_DYN* vb_ = nullptr;
    MEMBUFFER<LENSINFO> flares_;
};

}  // namespace OTHER_FX
