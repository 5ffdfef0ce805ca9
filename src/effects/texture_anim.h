#pragma once
// One textured quad that shows one frame of a texture sheet at a time. The quad
// sits in its owner's space (an offset and two half-edge vectors), or faces the
// camera with the same edge lengths as a billboard, and may be drawn from both
// sides. Its owner (the texture-animation action) loads and saves it, steps the
// frame when its trigger fires, and draws it from its render job with the
// owner's world matrix: the animation itself keeps no time.
//
// The frame always lies inside the frame rectangles; without rectangles, before
// load or without a drawable texture nothing is drawn. The rectangles belong to
// the animation, the vertex buffer to the resource manager's pool and the
// texture to the texture manager. Main thread only.
//
// Descriptor block, key words skipped unread:
//   Offset= x y z / XYDir= x edge, y edge / Texture= name ("None": no texture) /
//   SubTextureCount= frames (0..4096) / StartUV= u v of the first frame /
//   DeltaUV= frame width and height / Flags= two-sided billboard / Renderstates=
#include <cstdint>

#include "foundation/buffers.h"
#include "graphics/render_states.h"
#include "motion/math_helpers.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;

namespace OTHER_FX {

class TEX_ANIM {
public:
    enum FLAG : uint64_t { BILLBOARD = 1u << 0, TWO_SIDED = 1u << 1 };
    // More frames than this are not read: a sheet holds a few dozen.
    static constexpr int MAX_FRAMES = 4096;

    TEX_ANIM() = default;
    TEX_ANIM(const TEX_ANIM&) = delete;
    TEX_ANIM& operator=(const TEX_ANIM&) = delete;
    virtual ~TEX_ANIM() = default;

    // The block above; the frame goes back to 0. A count outside 0..4096 is
    // brought inside with one log line.
    void load(FILE_DESC* f, PATH_INTERFACE* paths);
    // The first rectangle's corner and size as StartUV= and DeltaUV=, so that
    // loading the block again gives the same rectangles.
    void save(FILE_DESC* f) const;

    void reset_frame() { frame_ = 0; }
    // The next frame, 0 after the last one (and always 0 without rectangles).
    int next_frame();
    // The current frame; world is the owner's world matrix.
    void render(const D3DXMATRIX* world);
    // Everything but the frame, which is kept unless it lies past the copied
    // rectangles (then 0).
    void copy_to(TEX_ANIM* other) const;

    int get_frame() const { return frame_; }
    int get_frame_count() const { return rects_.get_count(); }
    const UV_RECT* get_rect(int frame) const;
    uint64_t get_flags() const { return flags_; }
    TEXTURE* get_texture() const { return texture_; }
    VERTEXBUFFER_DYN* get_vertex_buffer() const { return vb_; }
    RENDERSTATES* get_render_states() { return &states_; }
    // The owner moves and scales the quad through these.
    D3DXVECTOR3* get_offset() { return &offset_; }
    D3DXVECTOR3* get_x_edge() { return &x_edge_; }
    D3DXVECTOR3* get_y_edge() { return &y_edge_; }

private:
    // Corners top left, top right, bottom right, bottom left; sets the world matrix.
    void place_corners(const D3DXMATRIX* world, D3DXVECTOR3 corners[4]) const;

    VERTEXBUFFER_DYN* vb_ = nullptr;
    D3DXVECTOR3 offset_{0, 0, 0};
    D3DXVECTOR3 x_edge_{1, 0, 0};
    D3DXVECTOR3 y_edge_{0, 1, 0};
    TEXTURE* texture_ = nullptr;
    MEMBUFFER<UV_RECT> rects_;
    int frame_ = 0;
    uint64_t flags_ = 0;
    RENDERSTATES states_;
};

}  // namespace OTHER_FX
