/*
 * Supplies the shapes and tests for collision and view culling: spheres, boxes, planes, rays and
 * the view frustum. Spheres and oriented boxes hold a local and a world pose; transform derives
 * the world pose from the local one and the tests read the world one, so transform has to run
 * after a shape moves. Planes have unit normals, which makes their distances signed lengths, and
 * culling relies on the frustum's normals pointing outward. An axis-aligned box has a single pose
 * and also helps the oriented box with bounds and the sphere test.
 */
#include "motion/geometry.h"

#include <cmath>

#include "foundation/log_file.h"

namespace {

D3DXVECTOR3 transformed_point(const D3DXVECTOR3& p, const D3DXMATRIX* m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, m);
    return out;
}

D3DXVECTOR3 transformed_direction(const D3DXVECTOR3& v, const D3DXMATRIX* m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, m);
    return out;
}

// Bounding computations refuse an empty or position-less vertex list; the
// result is then all zero and the caller goes on.
bool bounding_failed(HRESULT hr, const char* who, int count, DWORD fvf)
{
    if (SUCCEEDED(hr)) return false;
    log_printf("%s: no bounding volume for %d vertices of format 0x%X", who, count, static_cast<unsigned>(fvf));
    return true;
}

DWORD vertex_count(int count) { return count > 0 ? static_cast<DWORD>(count) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
void BOUNDING_SPHERE::calc(const void* vertices, int count, DWORD fvf)
{
    const HRESULT hr = D3DXComputeBoundingSphere(vertices, vertex_count(count), fvf, &world_centre, &radius);
    bounding_failed(hr, "BOUNDING_SPHERE::calc", count, fvf);
    local_centre = world_centre;
    radius_sq = radius * radius;
}

// Starts from the local centre, so repeated calls do not add up. The radius stays as it was, so a
// scale in m does not reach it.
void BOUNDING_SPHERE::transform(const D3DXMATRIX* m) { world_centre = transformed_point(local_centre, m); }

BOOL BOUNDING_SPHERE::intersects(const BOUNDING_SPHERE* a, const BOUNDING_SPHERE* b)
{
    const D3DXVECTOR3 d = a->world_centre - b->world_centre;
    return D3DXVec3LengthSq(&d) <= a->radius_sq + b->radius_sq;
}

// ---------------------------------------------------------------------------
void AABB::set(const D3DXVECTOR3* min_corner, const D3DXVECTOR3* max_corner)
{
    min = *min_corner;
    max = *max_corner;
}

void AABB::calc(const void* vertices, int count, DWORD fvf)
{
    const HRESULT hr = D3DXComputeBoundingBox(vertices, vertex_count(count), fvf, &min, &max);
    bounding_failed(hr, "AABB::calc", count, fvf);
}

void AABB::get_bbox(COLL::BBOX* out) const
{
    const D3DXVECTOR3 half = (max - min) * 0.5f;
    const D3DXVECTOR3 centre = min + half;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    out->set(&centre, &x, &y, &z, half.x, half.y, half.z);
}

// Sums the squared distance from the centre to the nearest point of the box; an axis on which the
// centre lies within the box adds nothing. With the box ending at x = 1 and the centre level with
// it at x = 3 the sum is 4, so a radius of 2 just touches and counts as a hit. dist is not written
// on a miss.
BOOL AABB::intersects_sphere(const AABB* box, const BOUNDING_SPHERE* s, float* dist)
{
    const float c[3] = {s->world_centre.x, s->world_centre.y, s->world_centre.z};
    const float lo[3] = {box->min.x, box->min.y, box->min.z};
    const float hi[3] = {box->max.x, box->max.y, box->max.z};
    float sq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (c[i] < lo[i]) {
            sq += (lo[i] - c[i]) * (lo[i] - c[i]);
        } else if (c[i] > hi[i]) {
            sq += (c[i] - hi[i]) * (c[i] - hi[i]);
        }
    }
    if (s->radius_sq < sq) return FALSE;
    if (dist) *dist = std::sqrt(sq);
    return TRUE;
}

BOOL AABB::is_outside_plane(const AABB* box, const PLANE* plane)
{
    // The corner deepest on the inner side.
    const D3DXVECTOR3 inner(plane->a >= 0.0f ? box->min.x : box->max.x, plane->b >= 0.0f ? box->min.y : box->max.y,
                            plane->c >= 0.0f ? box->min.z : box->max.z);
    return PLANE::get_distance(plane, &inner) > 0.0f;
}

// ---------------------------------------------------------------------------
void PLANE::set_from_vectors(const D3DXVECTOR3* point, const D3DXVECTOR3* dir_a, const D3DXVECTOR3* dir_b)
{
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, dir_a, dir_b);
    set_from_normal(point, &n);
}

// Normalising first makes a, b, c a unit normal, and d then makes the distance 0 at point. The
// normal (0,2,0) through (0,3,0) gives d = -3, and (0,5,0) lies at distance 2.
void PLANE::set_from_normal(const D3DXVECTOR3* point, const D3DXVECTOR3* normal_in)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, normal_in);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -D3DXVec3Dot(&n, point);
}

// The order of the points decides which way the normal faces: (0,0,0), (1,0,0), (1,1,0) give
// (0,0,1), and swapping the first and last turns it round. FRUSTUM::update depends on this.
void PLANE::set_from_points(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2)
{
    const D3DXVECTOR3 da = *p1 - *p2, db = *p1 - *p0;
    set_from_vectors(p1, &da, &db);
}

float PLANE::get_distance(const PLANE* plane, const D3DXVECTOR3* p)
{
    return plane->a * p->x + plane->b * p->y + plane->c * p->z + plane->d;
}

// ---------------------------------------------------------------------------
void RAY::set(const D3DXVECTOR3* from, const D3DXVECTOR3* dir)
{
    origin = *from;
    D3DXVec3Normalize(&direction, dir);
}

void RAY::set_from_points(const D3DXVECTOR3* from, const D3DXVECTOR3* to, float* length)
{
    const D3DXVECTOR3 d = *to - *from;
    set(from, &d);
    if (length) *length = D3DXVec3Length(&d);
}

D3DXVECTOR3* RAY::get_point(D3DXVECTOR3* out, float t) const
{
    *out = origin + direction * t;
    return out;
}

RAY* RAY::transform_to(RAY* out, const D3DXMATRIX* m) const
{
    // The copy lets out be this ray. The direction is not normalised again, so after a scale in m,
    // t no longer counts in units of length.
    const RAY src = *this;
    out->origin = transformed_point(src.origin, m);
    out->direction = transformed_direction(src.direction, m);
    return out;
}

// Puts origin + t * direction into the plane equation and solves for t. A ray almost parallel to
// the plane answers FALSE and leaves t unwritten; t is negative when the plane lies behind the
// origin.
BOOL RAY::intersect_plane(const RAY* ray, const PLANE* plane, float* t)
{
    const D3DXVECTOR3 n = plane->normal();
    const float dn = D3DXVec3Dot(&n, &ray->direction);
    if (-GEOMETRY_EPSILON < dn && dn < GEOMETRY_EPSILON) return FALSE;
    *t = (-plane->d - D3DXVec3Dot(&n, &ray->origin)) / dn;
    return TRUE;
}

BOOL RAY::intersect_plane_within(const RAY* ray, const PLANE* plane, float max_t, float* t)
{
    float hit;
    if (!intersect_plane(ray, plane, &hit) || !(0.0f < hit && hit < max_t)) return FALSE;
    if (t) *t = hit;
    return TRUE;
}

// Projects the point onto the ray, which needs a direction of unit length, and keeps t within the
// limits. For a ray from the origin along x with limits 0 and 10, the point (12,3,0) has t = 12,
// cut to 10; the offset (2,3,0) gives 13.
float RAY::distance_sq_to_point(const D3DXVECTOR3* p, const RAY* ray, float t_min, float t_max)
{
    const D3DXVECTOR3 to_p = *p - ray->origin;
    float t = D3DXVec3Dot(&to_p, &ray->direction);
    if (t < t_min) {
        t = t_min;
    } else if (t > t_max) {
        t = t_max;
    }
    const D3DXVECTOR3 off = to_p - ray->direction * t;
    return D3DXVec3LengthSq(&off);
}

// Finds the hit as a + u * e1 + v * e2, with u and v still multiplied by det so that the division
// waits until the hit is certain. Both faces count. t comes out negative for a triangle behind the
// origin, so its sign is the caller's to test.
BOOL intersect_ray_triangle(const RAY* ray, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c,
                            float* t)
{
    const D3DXVECTOR3 e1 = *b - *a, e2 = *c - *a;
    D3DXVECTOR3 p;
    D3DXVec3Cross(&p, &ray->direction, &e2);
    float det = D3DXVec3Dot(&e1, &p);
    D3DXVECTOR3 s;
    if (det > 0.0f) {
        s = ray->origin - *a;
    } else {  // seen from the back: mirror the test
        s = *a - ray->origin;
        // Turning s round flips u, v and the numerator of t as well, so with det made positive the
        // same range checks serve both faces.
        det = -det;
    }
    if (det < 1e-20f) return FALSE;
    const float u = D3DXVec3Dot(&s, &p);
    if (u < 0.0f || u > det) return FALSE;
    D3DXVECTOR3 q;
    D3DXVec3Cross(&q, &s, &e1);
    const float v = D3DXVec3Dot(&ray->direction, &q);
    if (v < 0.0f || u + v > det) return FALSE;
    *t = D3DXVec3Dot(&e2, &q) / det;
    return TRUE;
}

// ---------------------------------------------------------------------------
void FRUSTUM::set_projection(float far_distance, float fov_deg, float aspect)
{
    // The angle is the full vertical one in degrees: 90 with a far_distance of 100 gives a half
    // height of 100, and an aspect of 1.5 then a half width of 150. The camera looks along +z.
    const float hh = far_distance * std::tan(fov_deg * 0.5f * 3.1415927f / 180.0f);
    const float hw = hh * aspect;
    camera_points[APEX] = D3DXVECTOR3(0, 0, 0);
    camera_points[TOP_LEFT] = D3DXVECTOR3(-hw, hh, far_distance);
    camera_points[TOP_RIGHT] = D3DXVECTOR3(hw, hh, far_distance);
    camera_points[BOTTOM_LEFT] = D3DXVECTOR3(-hw, -hh, far_distance);
    camera_points[BOTTOM_RIGHT] = D3DXVECTOR3(hw, -hh, far_distance);
    D3DXMATRIX identity;
    update(D3DXMatrixIdentity(&identity));
}

// Moves the points first and builds the planes from them, so the normals need no transform of
// their own. The order of the points in each call makes that normal face out of the frustum;
// reversing one would make culling reject what is visible.
void FRUSTUM::update(const D3DXMATRIX* view_to_world)
{
    for (int i = 0; i < POINT_COUNT; ++i) world_points[i] = transformed_point(camera_points[i], view_to_world);
    const D3DXVECTOR3* w = world_points;
    planes[LEFT].set_from_points(&w[APEX], &w[BOTTOM_LEFT], &w[TOP_LEFT]);
    planes[TOP].set_from_points(&w[APEX], &w[TOP_LEFT], &w[TOP_RIGHT]);
    planes[RIGHT].set_from_points(&w[APEX], &w[TOP_RIGHT], &w[BOTTOM_RIGHT]);
    planes[BOTTOM].set_from_points(&w[APEX], &w[BOTTOM_RIGHT], &w[BOTTOM_LEFT]);
    planes[FAR].set_from_points(&w[TOP_RIGHT], &w[TOP_LEFT], &w[BOTTOM_LEFT]);
    // Parallel to the far plane through the eye.
    const D3DXVECTOR3 across = w[TOP_RIGHT] - w[TOP_LEFT], down = w[BOTTOM_LEFT] - w[TOP_LEFT];
    planes[NEAR].set_from_vectors(&w[APEX], &across, &down);
}

namespace {

// Cheapest rejections first: most boxes behind the eye or beyond the far plane.
constexpr FRUSTUM::PLANE_INDEX CULL_ORDER[FRUSTUM::PLANE_COUNT] = {FRUSTUM::FAR,   FRUSTUM::NEAR,   FRUSTUM::LEFT,
                                                                   FRUSTUM::RIGHT, FRUSTUM::BOTTOM, FRUSTUM::TOP};

// One plane with the box wholly on its outer side is enough to reject it. A box near a corner of
// the frustum can miss it without being wholly beyond a single plane, so TRUE means possibly
// visible.
template <typename BOX>
BOOL box_in_frustum(const FRUSTUM* f, const BOX* box)
{
    for (FRUSTUM::PLANE_INDEX i : CULL_ORDER) {
        if (BOX::is_outside_plane(box, &f->planes[i])) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL FRUSTUM::is_bbox_visible(const FRUSTUM* f, const COLL::BBOX* box) { return box_in_frustum(f, box); }
BOOL FRUSTUM::is_aabb_visible(const FRUSTUM* f, const AABB* box) { return box_in_frustum(f, box); }

// ---------------------------------------------------------------------------
namespace COLL {

// Only directions are taken from the axes; the half sizes are the extents. Right angles between
// the axes are not checked, yet the tests rely on them. World starts as a copy of local, so the
// box can be used before any transform.
void BBOX::set(const D3DXVECTOR3* centre, const D3DXVECTOR3* x_axis, const D3DXVECTOR3* y_axis,
               const D3DXVECTOR3* z_axis, float ex, float ey, float ez)
{
    local.centre = *centre;
    const D3DXVECTOR3* axes[3] = {x_axis, y_axis, z_axis};
    for (int i = 0; i < 3; ++i) D3DXVec3Normalize(&local.axis[i], axes[i]);
    world = local;
    extent[0] = ex;
    extent[1] = ey;
    extent[2] = ez;
}

void BBOX::calc(const void* vertices, int count, DWORD fvf)
{
    AABB box;
    box.calc(vertices, count, fvf);
    box.get_bbox(this);
}

// The range starts inverted so that the first corner sets both ends. The result is aligned to the
// axes of the chosen frame and written last, so this box may itself be in the list.
void BBOX::calc_from_boxes(const CONTAINER_BASE<BBOX*>* boxes, BOOL world_frame)
{
    D3DXVECTOR3 lo(GEOMETRY_HUGE, GEOMETRY_HUGE, GEOMETRY_HUGE), hi(-GEOMETRY_HUGE, -GEOMETRY_HUGE, -GEOMETRY_HUGE);
    for (int i = 0; i < boxes->get_count(); ++i) {
        const BBOX* box = boxes->get(i);
        if (!box) continue;
        D3DXVECTOR3 corners[8];
        box->get_corners(corners, world_frame);
        for (const D3DXVECTOR3& p : corners) {
            D3DXVec3Minimize(&lo, &lo, &p);
            D3DXVec3Maximize(&hi, &hi, &p);
        }
    }
    AABB box;
    box.set(&lo, &hi);
    box.get_bbox(this);
}

void BBOX::transform(const D3DXMATRIX* m)
{
    world.centre = transformed_point(local.centre, m);
    // Not normalised again: the tests below need unit axes, so m may rotate and move but not
    // scale.
    for (int i = 0; i < 3; ++i) world.axis[i] = transformed_direction(local.axis[i], m);
}

void BBOX::copy_to(BBOX* dst) const
{
    // The copy lets dst be this box. Because set is given the local pose, dst's world pose starts
    // out equal to it, and this box's world pose is not carried over.
    const BBOX src = *this;
    dst->set(&src.local.centre, &src.local.axis[0], &src.local.axis[1], &src.local.axis[2], src.extent[0],
             src.extent[1], src.extent[2]);
}

// Corners 0 to 3 go round the -z face and 4 to 7 repeat that order on +z, so i and i + 4 share an
// edge. In the unit box corner 0 is (-1,1,-1) and corner 6 is (1,-1,1). Only a world_frame of 1
// picks the world pose.
void BBOX::get_corners(D3DXVECTOR3 out[8], BOOL world_frame) const
{
    const FRAME& f = world_frame == 1 ? world : local;
    const D3DXVECTOR3 x = f.axis[0] * extent[0], y = f.axis[1] * extent[1], z = f.axis[2] * extent[2];
    const D3DXVECTOR3 face[4] = {f.centre - x + y, f.centre + x + y, f.centre + x - y, f.centre - x - y};
    for (int i = 0; i < 4; ++i) {
        out[i] = face[i] - z;
        out[i + 4] = face[i] + z;
    }
}

void BBOX::get_corner_vertices(LINE_VERTEX out[8], D3DCOLOR colour, BOOL world_frame) const
{
    D3DXVECTOR3 corners[8];
    get_corners(corners, world_frame);
    for (int i = 0; i < 8; ++i) out[i] = {corners[i].x, corners[i].y, corners[i].z, colour};
}

float BBOX::get_radius() const
{
    const D3DXVECTOR3 half_diagonal = local.axis[0] * extent[0] + local.axis[1] * extent[1] + local.axis[2] * extent[2];
    return D3DXVec3Length(&half_diagonal);
}

void BBOX::get_bounding_sphere(BOUNDING_SPHERE* out, BOOL world_frame) const
{
    out->local_centre = out->world_centre = world_frame ? world.centre : local.centre;
    out->radius = get_radius();
    out->radius_sq = out->radius * out->radius;
}

// p is centre minus point along each axis and q the offset to the face on the point's side; the
// smallest absolute q picks the face. The plane is parallel to that face but runs through the
// point. The sign of p orders the two vectors so that, with right-handed axes, the normal points
// towards the centre's side: for p[1] >= 0, z cross x gives +y.
void BBOX::get_nearest_face_plane(const D3DXVECTOR3* point, PLANE* out) const
{
    const D3DXVECTOR3 d = world.centre - *point;
    float p[3], q[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = D3DXVec3Dot(&world.axis[i], &d);
        q[i] = p[i] >= 0.0f ? p[i] - extent[i] : p[i] + extent[i];
    }
    const D3DXVECTOR3 &x = world.axis[0], &y = world.axis[1], &z = world.axis[2];
    const float qx = std::fabs(q[0]), qy = std::fabs(q[1]), qz = std::fabs(q[2]);
    if (qy <= qx) {
        if (qy < qz) {
            if (p[1] < 0.0f) {
                out->set_from_vectors(point, &x, &z);
            } else {
                out->set_from_vectors(point, &z, &x);
            }
            return;
        }
    } else if (qx < qz) {
        if (p[0] < 0.0f) {
            out->set_from_vectors(point, &z, &y);
        } else {
            out->set_from_vectors(point, &y, &z);
        }
        return;
    }
    if (p[2] >= 0.0f) {
        out->set_from_vectors(point, &x, &y);
    } else {
        out->set_from_vectors(point, &y, &x);
    }
}

BOOL BBOX::contains(const BBOX* box, const D3DXVECTOR3* point)
{
    const D3DXVECTOR3 d = *point - box->world.centre;
    for (int i = 0; i < 3; ++i) {
        const float along = D3DXVec3Dot(&d, &box->world.axis[i]);
        if (along < -box->extent[i] || along > box->extent[i]) return FALSE;
    }
    return TRUE;
}

// Separating axis test: the boxes are apart when their projections are apart on one of 15 axes,
// three of a, three of b and the nine cross products between them. Two level boxes of extent 1
// whose centres are 2 apart on x compare 2 > 2, which fails, so touching counts as a hit.
BOOL BBOX::intersects(const BBOX* a, const BBOX* b)
{
    const float* ea = a->extent;
    const float* eb = b->extent;
    float r[3][3], abs_r[3][3], t[3];
    const D3DXVECTOR3 between = b->world.centre - a->world.centre;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = D3DXVec3Dot(&a->world.axis[i], &b->world.axis[j]);
            abs_r[i][j] = std::fabs(r[i][j]);
        }
        t[i] = D3DXVec3Dot(&between, &a->world.axis[i]);  // in a's frame
    }
    for (int i = 0; i < 3; ++i) {  // a's axes
        const float rb = eb[0] * abs_r[i][0] + eb[1] * abs_r[i][1] + eb[2] * abs_r[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return FALSE;
    }
    for (int j = 0; j < 3; ++j) {  // b's axes
        const float ra = ea[0] * abs_r[0][j] + ea[1] * abs_r[1][j] + ea[2] * abs_r[2][j];
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return FALSE;
    }
    for (int i = 0; i < 3; ++i) {  // a.axis_i x b.axis_j
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
            const float rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
            // The cross product is not normalised, but both sides carry its length, so the
            // comparison holds.
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return FALSE;
        }
    }
    return TRUE;
}

// Cuts the ray with the slab between each pair of faces and keeps the overlap, from the latest
// entry to the earliest exit. For a centre 5 ahead on x and an extent of 1, p = 5 and f = 1 give 6
// and 4, swapped to 4 and 6, so dist is 4.
BOOL BBOX::intersects_ray(const BBOX* box, const RAY* ray, float* dist)
{
    if (contains(box, &ray->origin)) {
        if (dist) *dist = 0.0f;
        return TRUE;
    }
    float t_near = -GEOMETRY_HUGE, t_far = GEOMETRY_HUGE;
    const D3DXVECTOR3 to_centre = box->world.centre - ray->origin;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3& axis = box->world.axis[i];
        const float e = box->extent[i];
        const float p = D3DXVec3Dot(&axis, &to_centre);
        const float f = D3DXVec3Dot(&axis, &ray->direction);
        if (std::fabs(f) <= 0.002f) {  // parallel to this slab: inside it or never
            if (-p < -e || -p > e) return FALSE;
            continue;
        }
        float t1 = (p + e) / f, t2 = (p - e) / f;
        if (t1 > t2) {
            const float swap = t1;
            t1 = t2;
            t2 = swap;
        }
        if (t1 > t_near) t_near = t1;
        if (t2 < t_far) t_far = t2;
    }
    if (t_near > t_far || t_far < 0.0f) return FALSE;
    if (dist) *dist = t_near >= 0.0f ? t_near : t_far;
    return TRUE;
}

BOOL BBOX::intersects_sphere(const BOUNDING_SPHERE* s, const BBOX* box)
{
    BOUNDING_SPHERE in_box = *s;
    const D3DXVECTOR3 d = s->world_centre - box->world.centre;
    // Seen along its own axes the box runs from -extent to +extent, so the axis-aligned test
    // serves; the rotation leaves lengths, and so the radius, unchanged.
    in_box.world_centre = D3DXVECTOR3(D3DXVec3Dot(&d, &box->world.axis[0]), D3DXVec3Dot(&d, &box->world.axis[1]),
                                      D3DXVec3Dot(&d, &box->world.axis[2]));
    AABB local_box;
    local_box.max = D3DXVECTOR3(box->extent[0], box->extent[1], box->extent[2]);
    local_box.min = -local_box.max;
    return AABB::intersects_sphere(&local_box, &in_box, nullptr);
}

BOOL BBOX::is_outside_plane(const BBOX* box, const PLANE* plane)
{
    const float s = PLANE::get_distance(plane, &box->world.centre);
    const D3DXVECTOR3 n = plane->normal();
    // r is how far the box reaches from its centre along the normal. The box is outside only when
    // its centre lies on the outer side by more than that.
    const float r = box->extent[0] * std::fabs(D3DXVec3Dot(&n, &box->world.axis[0])) +
                    box->extent[1] * std::fabs(D3DXVec3Dot(&n, &box->world.axis[1])) +
                    box->extent[2] * std::fabs(D3DXVec3Dot(&n, &box->world.axis[2]));
    return s >= 0.0f && r < s;
}

}  // namespace COLL
