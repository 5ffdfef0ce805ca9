#pragma once
// Bounding volumes, rays, planes, the view frustum and the oriented collision
// box, with the hit tests between them. Plain records on caller-owned storage:
// nothing here allocates, so the tests can run many times a frame.
#include "foundation/container.h"
#include "motion/math_helpers.h"
#include "platform/vertex_format.h"

class FILE_DESC;
class MESH;
struct PLANE;
namespace COLL {
struct BBOX;
}

struct BOUNDING_SPHERE {
    D3DXVECTOR3 local_centre;  // object space
    D3DXVECTOR3 world_centre;  // after the last transform
    float radius;
    float radius_sq;  // radius * radius of the last computation

    // Mean of the positions and the largest distance from it; all zero when the
    // vertices have no positions (logged).
    void calc(const void* vertices, int count, DWORD fvf);
    void transform(const D3DXMATRIX* m);
    // Contact when the squared centre distance is at most the sum of the squared
    // radii (not the square of the summed radii: a deliberately tight test).
    static BOOL intersects(const BOUNDING_SPHERE* a, const BOUNDING_SPHERE* b);
};

struct AABB {
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;

    void set(const D3DXVECTOR3* min_corner, const D3DXVECTOR3* max_corner);
    void calc(const void* vertices, int count, DWORD fvf);
    void get_bbox(COLL::BBOX* out) const;
    // Uses the sphere's world centre; dist (when given) is the distance from the
    // centre to the box, 0 inside.
    static BOOL intersects_sphere(const AABB* box, const BOUNDING_SPHERE* s, float* dist);
    // True when the whole box lies on the positive side of the plane.
    static BOOL is_outside_plane(const AABB* box, const PLANE* plane);
};

// A point p is on the positive (outer) side when a*p.x + b*p.y + c*p.z + d > 0;
// (a, b, c) is a unit normal after every builder.
struct PLANE {
    float a, b, c, d;

    // Normal normalise(dir_a x dir_b) through point.
    void set_from_vectors(const D3DXVECTOR3* point, const D3DXVECTOR3* dir_a, const D3DXVECTOR3* dir_b);
    void set_from_normal(const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
    // Through p1, normal (p1 - p2) x (p1 - p0).
    void set_from_points(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2);
    static float get_distance(const PLANE* plane, const D3DXVECTOR3* p);
    D3DXVECTOR3 normal() const { return D3DXVECTOR3(a, b, c); }
};

struct RAY {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;  // unit length after set, scaled by transform_to

    void set(const D3DXVECTOR3* from, const D3DXVECTOR3* dir);
    // length (when given) := |to - from|
    void set_from_points(const D3DXVECTOR3* from, const D3DXVECTOR3* to, float* length);
    D3DXVECTOR3* get_point(D3DXVECTOR3* out, float t) const;
    // Takes the ray into another space (a pick ray into an object's space with the
    // inverse world matrix); the direction is not re-normalised, so t stays in
    // the original units.
    RAY* transform_to(RAY* out, const D3DXMATRIX* m) const;
    // False when the ray runs within 0.0002 of parallel; t may be negative.
    static BOOL intersect_plane(const RAY* ray, const PLANE* plane, float* t);
    // Also 0 < t < max_t; t is written only on success.
    static BOOL intersect_plane_within(const RAY* ray, const PLANE* plane, float max_t, float* t);
    // Squared distance from p to the ray's point nearest to it with t in [t_min, t_max].
    static float distance_sq_to_point(const D3DXVECTOR3* p, const RAY* ray, float t_min, float t_max);
    // A debug line from the origin to `to` in world space, through the pooled
    // position+colour buffer (which start-up must have made), with alpha test and
    // depth test off for the line and restored after it.
    void render(const D3DXVECTOR3* to, D3DCOLOR colour) const;
};

// Two-sided: hits from either face. t is the ray parameter (not checked against 0).
BOOL intersect_ray_triangle(const RAY* ray, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c,
                            float* t);

// Triangle-exact tests against a static mesh, in the mesh's own space, over the
// CPU copies of its buffers (never a locked device buffer) and only after its
// kept box passed. The nearest triangle along the ray counts, one behind the
// origin too when the origin is inside the box; t (when given) is its distance.
BOOL intersect_ray_object(const RAY* ray, MESH* mesh, float max_t, float* t);
// Only hits in front of the origin (t > 0), with no distance limit.
BOOL intersect_ray_object_front(const RAY* ray, MESH* mesh, float* t);
// The first vertex in buffer order strictly inside the sphere (not the nearest
// one); dist (when given) is its distance from the centre.
BOOL intersect_sphere_object(const BOUNDING_SPHERE* sphere, MESH* mesh, float* dist);

// The camera's view volume: apex at the eye, no near distance of its own.
struct FRUSTUM {
    enum POINT_INDEX { APEX, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, POINT_COUNT };
    // Every normal points out of the volume.
    enum PLANE_INDEX { LEFT, RIGHT, FAR, NEAR, BOTTOM, TOP, PLANE_COUNT };

    D3DXVECTOR3 camera_points[POINT_COUNT];
    D3DXVECTOR3 world_points[POINT_COUNT];
    PLANE planes[PLANE_COUNT];

    // fov_deg is the vertical field of view; aspect = width / height.
    void set_projection(float far_distance, float fov_deg, float aspect);
    void update(const D3DXMATRIX* view_to_world);
    // False as soon as one plane has the whole box outside (far, near, left,
    // right, bottom, top).
    static BOOL is_bbox_visible(const FRUSTUM* f, const COLL::BBOX* box);
    static BOOL is_aabb_visible(const FRUSTUM* f, const AABB* box);
};

namespace COLL {

// A vertex of the debug lines: position and colour.
struct LINE_VERTEX {
    float x, y, z;
    D3DCOLOR colour;
};

// Oriented box centre +- ex*x +- ey*y +- ez*z. set and calc normalise the axes;
// transform does not, so a scaling matrix gives scaled world axes while the
// extents stay in object units.
struct BBOX {
    struct FRAME {
        D3DXVECTOR3 centre;
        D3DXVECTOR3 axis[3];  // x, y, z
    };
    FRAME local;
    FRAME world;
    float extent[3];  // half extents along x, y, z

    void set(const D3DXVECTOR3* centre, const D3DXVECTOR3* x_axis, const D3DXVECTOR3* y_axis,
             const D3DXVECTOR3* z_axis, float ex, float ey, float ez);
    void calc(const void* vertices, int count, DWORD fvf);
    // The axis-aligned box around every corner of `boxes` (world corners when
    // world is 1); null places are skipped. No boxes give centre 0 and extents
    // -1e20: a box that holds nothing.
    void calc_from_boxes(const CONTAINER_BASE<BBOX*>* boxes, BOOL world);
    void transform(const D3DXMATRIX* m);
    // dst := this box's local frame and extents, in both of dst's frames.
    void copy_to(BBOX* dst) const;
    // Corner i: 0 -X+Y-Z, 1 +X+Y-Z, 2 +X-Y-Z, 3 -X-Y-Z, then the same four at +Z.
    // The world frame only when world is exactly 1.
    void get_corners(D3DXVECTOR3 out[8], BOOL world) const;
    void get_corner_vertices(LINE_VERTEX out[8], D3DCOLOR colour, BOOL world) const;
    // Half the diagonal.
    float get_radius() const;
    void get_bounding_sphere(BOUNDING_SPHERE* out, BOOL world) const;
    // The plane through point parallel to the box face nearest to it.
    void get_nearest_face_plane(const D3DXVECTOR3* point, PLANE* out) const;
    // The descriptor block, of the world frame when world is non-zero.
    void write(FILE_DESC* f, BOOL world) const;
    // Reads the block and sets the box (axes normalised). A block cut short by the
    // end of the file is logged, keeps the unit box's values for what is missing
    // and answers false.
    BOOL read(FILE_DESC* f);

    // World frame; faces count as inside.
    static BOOL contains(const BBOX* box, const D3DXVECTOR3* point);
    // Separating-axis test; touching counts as intersecting.
    static BOOL intersects(const BBOX* a, const BBOX* b);
    // Slab test; dist (when given) is where the ray enters, 0 from inside.
    static BOOL intersects_ray(const BBOX* box, const RAY* ray, float* dist);
    static BOOL intersects_sphere(const BOUNDING_SPHERE* s, const BBOX* box);
    // True when the whole box lies on the positive side.
    static BOOL is_outside_plane(const BBOX* box, const PLANE* plane);

    // Against the renderer's active camera at the moment of the call. Without
    // one a box is visible and holds no camera.
    BOOL is_visible() const;
    static BOOL contains_camera(const BBOX* box);
    // Debug drawing through the pooled position+colour buffer: the 12 edges in
    // line_colour, then the 6 faces in face_colour, placed by world (identity
    // when null), of the world frame when world_frame is 1. Render states are
    // the caller's.
    void render(const D3DXMATRIX* world, D3DCOLOR line_colour, D3DCOLOR face_colour, BOOL world_frame) const;
};

}  // namespace COLL
