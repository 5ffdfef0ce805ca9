// The geometry tests that need the graphics engine: rays and spheres against a
// mesh's triangles, boxes against the active camera, and the debug drawing of
// rays and boxes through the pooled position+colour buffer.
#include <cmath>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh.h"
#include "motion/geometry.h"

namespace {

// The three corners of triangle i, false when an index lies outside the
// vertices (a mesh the loader checked never has one).
bool triangle(const MESH* mesh, int i, D3DXVECTOR3 const** a, D3DXVECTOR3 const** b, D3DXVECTOR3 const** c)
{
    const WORD* idx = mesh->get_indices() + 3 * i;
    const int n = mesh->get_vertex_count();
    if (idx[0] >= n || idx[1] >= n || idx[2] >= n) return false;
    const MESH_VERTEX* v = mesh->get_vertices();
    *a = &v[idx[0]].position;
    *b = &v[idx[1]].position;
    *c = &v[idx[2]].position;
    return true;
}

int triangle_count(const MESH* mesh)
{
    return mesh->get_vertices() && mesh->get_indices() ? mesh->get_triangle_count() : 0;
}

const CAMERA* active_camera() { return D3D_RENDERER::get_instance()->get_camera(); }

VERTEXBUFFER_DYN* line_buffer(int count)
{
    return D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf,
                                                                           static_cast<DWORD>(count));
}

// Writes count vertices into the buffer's next lock; false when it gave no memory.
bool fill(VERTEXBUFFER_DYN* vb, const COLL::LINE_VERTEX* corners, const int* order, int count, D3DCOLOR colour)
{
    void* bits = nullptr;
    vb->lock(count, &bits);
    if (!bits) return false;
    COLL::LINE_VERTEX* out = static_cast<COLL::LINE_VERTEX*>(bits);
    for (int i = 0; i < count; ++i) {
        out[i] = corners[order[i]];
        out[i].colour = colour;
    }
    return true;
}

// The box's edges as line pairs and its faces as triangles, in the corner order
// of COLL::BBOX::get_corners; faces wound clockwise seen from outside.
const int EDGES[24] = {0, 1, 1, 2, 2, 3, 3, 0, 5, 4, 4, 7, 7, 6, 6, 5, 0, 4, 1, 5, 2, 6, 3, 7};
const int FACES[36] = {
    0, 1, 2, 0, 2, 3,  // -z
    5, 4, 7, 5, 7, 6,  // +z
    4, 0, 3, 4, 3, 7,  // -x
    1, 5, 6, 1, 6, 2,  // +x
    4, 5, 1, 4, 1, 0,  // +y
    3, 2, 6, 3, 6, 7,  // -y
};

}  // namespace

// ---------------------------------------------------------------------------
namespace {

// The nearest triangle along the ray into *best (which starts at the limit);
// with front_only only hits in front of the origin count.
BOOL nearest_triangle(const RAY* ray, const MESH* mesh, bool front_only, float* best)
{
    BOOL found = FALSE;
    const int n = triangle_count(mesh);
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 *a, *b, *c;
        float hit = 0.0f;
        if (triangle(mesh, i, &a, &b, &c) && intersect_ray_triangle(ray, a, b, c, &hit) && hit < *best &&
            (!front_only || hit > 0.0f)) {
            *best = hit;
            found = TRUE;
        }
    }
    return found;
}

}  // namespace

BOOL intersect_ray_object(const RAY* ray, MESH* mesh, float max_t, float* t)
{
    const COLL::BBOX* box = mesh->get_bbox();
    if (!COLL::BBOX::contains(box, &ray->origin)) {
        float box_t = 0.0f;
        if (!COLL::BBOX::intersects_ray(box, ray, &box_t) || box_t > max_t) return FALSE;
    }
    float best = GEOMETRY_HUGE;
    const BOOL found = nearest_triangle(ray, mesh, false, &best);
    if (best > max_t) return FALSE;
    if (t) *t = best;
    return found;
}

BOOL intersect_ray_object_front(const RAY* ray, MESH* mesh, float* t)
{
    if (!COLL::BBOX::intersects_ray(mesh->get_bbox(), ray, nullptr)) return FALSE;
    float best = GEOMETRY_HUGE;
    const BOOL found = nearest_triangle(ray, mesh, true, &best);
    if (found && t) *t = best;
    return found;
}

BOOL intersect_sphere_object(const BOUNDING_SPHERE* sphere, MESH* mesh, float* dist)
{
    if (!COLL::BBOX::intersects_sphere(sphere, mesh->get_bbox())) return FALSE;
    const MESH_VERTEX* v = mesh->get_vertices();
    const int n = v ? mesh->get_vertex_count() : 0;
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 d = v[i].position - sphere->world_centre;
        const float d_sq = D3DXVec3LengthSq(&d);
        if (d_sq < sphere->radius_sq) {
            if (dist) *dist = std::sqrt(d_sq);
            return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
void RAY::render(const D3DXVECTOR3* to, D3DCOLOR colour) const
{
    VERTEXBUFFER_DYN* vb = line_buffer(2);
    if (!vb) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_world_identity();
    D3D_RENDERER::clear_texture(0);
    DWORD alpha_test = 0, z_enable = 0;
    r->get_render_state(platform::RS_ALPHATESTENABLE, &alpha_test);
    r->get_render_state(platform::RS_ZENABLE, &z_enable);
    r->set_render_state(platform::RS_ALPHATESTENABLE, 0);
    r->set_render_state(platform::RS_ZENABLE, 0);
    const COLL::LINE_VERTEX ends[2] = {{origin.x, origin.y, origin.z, colour}, {to->x, to->y, to->z, colour}};
    const int order[2] = {0, 1};
    if (fill(vb, ends, order, 2, colour)) vb->draw_lines();
    r->set_render_state(platform::RS_ALPHATESTENABLE, alpha_test);
    r->set_render_state(platform::RS_ZENABLE, z_enable);
}

namespace COLL {

BOOL BBOX::is_visible() const
{
    const CAMERA* camera = active_camera();
    return camera ? FRUSTUM::is_bbox_visible(camera->get_frustum(), this) : TRUE;
}

BOOL BBOX::contains_camera(const BBOX* box)
{
    const CAMERA* camera = active_camera();
    if (!camera) return FALSE;
    const D3DXVECTOR3 eye = camera->get_position();
    return contains(box, &eye);
}

void BBOX::render(const D3DXMATRIX* world_matrix, D3DCOLOR line_colour, D3DCOLOR face_colour, BOOL world_frame) const
{
    VERTEXBUFFER_DYN* vb = line_buffer(36);
    if (!vb) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (world_matrix) {
        r->set_world(world_matrix);
    } else {
        r->set_world_identity();
    }
    D3D_RENDERER::clear_texture(0);
    LINE_VERTEX corners[8];
    get_corner_vertices(corners, line_colour, world_frame);
    if (fill(vb, corners, EDGES, 24, line_colour)) vb->draw_lines();
    if (fill(vb, corners, FACES, 36, face_colour)) vb->draw_list();
}

}  // namespace COLL
