#pragma once
// Procedural meshes for the mesh tool, the tests and the demo data: boxes,
// cylinders, cones, spheres, prisms, quads, flat grids and inward-facing cubes,
// each placed by its own transform and added to one mesh; and tweened meshes
// made of keyframes of one topology with coarser copies as levels of detail.
// Engine conventions throughout: left-handed, y up, +z forward; front faces
// wound clockwise seen from outside; unit normals; texture origin top left.
// Every shape is centred on the origin before its transform.
#include <vector>

#include "graphics/mesh_file.h"
#include "graphics/tween_file.h"

// Scale, then rotation (degrees: roll about z, then pitch about x, then yaw
// about y), then translation. A mirroring scale keeps faces pointing outward.
struct SHAPE_TRANSFORM {
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 rotation{0.0f, 0.0f, 0.0f};  // pitch (x), yaw (y), roll (z) in degrees
    D3DXVECTOR3 translation{0.0f, 0.0f, 0.0f};

    D3DXVECTOR3 apply_point(const D3DXVECTOR3& p) const;
    D3DXVECTOR3 apply_normal(const D3DXVECTOR3& n) const;
    BOOL mirrors() const { return scale.x * scale.y * scale.z < 0.0f; }
};

class MESH_BUILDER {
public:
    // Sizes are full extents; segment counts are raised to their minimum.
    void add_box(float size_x, float size_y, float size_z, const SHAPE_TRANSFORM* t = nullptr);
    // Faces seen from inside, normals inward: a sky box or a room.
    void add_inward_cube(float size, const SHAPE_TRANSFORM* t = nullptr);
    // Axis along y, smooth sides in `rings` bands, flat caps.
    void add_cylinder(float radius, float height, int segments, int rings = 1, const SHAPE_TRANSFORM* t = nullptr);
    // Base at -height / 2, tip at +height / 2.
    void add_cone(float radius, float height, int segments, const SHAPE_TRANSFORM* t = nullptr);
    void add_sphere(float radius, int slices, int stacks, const SHAPE_TRANSFORM* t = nullptr);
    // A column with `sides` flat sides (radius to the corners), axis along y.
    void add_prism(float radius, float height, int sides, const SHAPE_TRANSFORM* t = nullptr);
    // In the x-y plane, facing -z (towards a viewer looking forward).
    void add_quad(float width, float height, const SHAPE_TRANSFORM* t = nullptr);
    // In the x-z plane, facing up; the far (+z) edge is the top of the texture.
    void add_grid(float width, float depth, int cells_x, int cells_z, const SHAPE_TRANSFORM* t = nullptr);

    // Moves every vertex by fn (position in, position out) and recomputes the
    // normals from the moved faces.
    void deform(D3DXVECTOR3 (*fn)(const D3DXVECTOR3& p, const void* ctx), const void* ctx);
    // Each vertex normal := the normalised sum of the faces that use it.
    void recompute_normals();

    // FALSE (log line) when the mesh has more than 65535 vertices.
    BOOL to_mesh(MESH_FILE_DATA* out, const MESH_FILE_HEAD* head = nullptr) const;
    void clear();

    int get_vertex_count() const { return static_cast<int>(vertices_.size()); }
    int get_triangle_count() const { return static_cast<int>(indices_.size() / 3); }

private:
    // Starts a shape: its vertices and triangles follow until end_shape.
    void begin_shape();
    void end_shape(const SHAPE_TRANSFORM* t);
    int add_vertex(const D3DXVECTOR3& p, const D3DXVECTOR3& n, float u, float v);
    // Adds the triangle wound so that its front faces `outward`.
    void add_triangle(int a, int b, int c, const D3DXVECTOR3& outward);
    // A rectangle seen from the side `front`: up is the texture's up.
    void add_face(const D3DXVECTOR3& centre, const D3DXVECTOR3& front, const D3DXVECTOR3& up, float half_w,
                  float half_h, int cells_w = 1, int cells_h = 1);
    void add_cap(float radius, float y, int segments, BOOL top, float angle_offset);

    std::vector<MESH_VERTEX> vertices_;
    std::vector<int> indices_;
    size_t shape_first_vertex_ = 0;
    size_t shape_first_index_ = 0;
};

// A tweened mesh made by the builder: a flapping wing or a bending column.
struct TWEEN_SHAPE {
    enum KIND { FLAP, BEND };
    KIND kind = FLAP;
    float size = 2.0f;        // wing span or column height
    int detail = 16;          // cells or segments of the nearest level
    int keyframes = 3;        // from one extreme to the other
    int levels = 2;           // each further level halves the detail
    float lod_distance = 30.0f;  // level i is used up to (i + 1) times this
    float amplitude = 40.0f;  // degrees at the extremes
    float period = 1.0f;      // seconds of one there-and-back cycle
};

// Fills `out` with levels of the shape and one looping clip list that runs
// through the keyframes and back. FALSE (log line) when a level cannot be made.
BOOL build_tween_shape(const TWEEN_SHAPE& shape, const MESH_FILE_HEAD* head, TWEEN_FILE_DATA* out);
// One keyframe (0..keyframes-1) of one level of the shape as a static mesh.
BOOL build_tween_keyframe(const TWEEN_SHAPE& shape, int level, int keyframe, MESH_FILE_DATA* out);
