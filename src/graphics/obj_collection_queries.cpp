// OBJ_COLLECTION: the finders, switches, visitors, collectors, picking and
// collision queries, scaling and the debug box.
#include "foundation/container.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/mesh.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "motion/math_helpers.h"
#include "motion/pos_interpolator.h"

namespace {

// D3DCOLOR keeps alpha in the top byte: the line is opaque, while the fill's 0x50 is 80 of 255,
// about 31 percent, and needs the blending that render_bbox switches on.
constexpr D3DCOLOR DEFAULT_LINE = 0xFFC86464;
constexpr D3DCOLOR DEFAULT_FILL = 0x50FFFFFF;

// Decides by type code alone, so a derived class that keeps TYPE_COLLECTION passes too. Null is
// accepted, which lets find_collection hand over find_obj's answer unchecked.
OBJ_COLLECTION* as_collection(OBJ3D_BASE* obj)
{
    return obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION ? static_cast<OBJ_COLLECTION*>(obj) : nullptr;
}

// A simple leaf that has a mesh; the others are left out of boxes, tests,
// collectors and scaling.
OBJ_SIMPLE* as_simple(OBJ3D_BASE* obj)
{
    // Unlike as_collection, this reads obj at once, so it must not be null; the callers pass
    // children straight from the list.
    return obj->get_type() == OBJ3D_BASE::TYPE_SIMPLE && obj->get_mesh() ? static_cast<OBJ_SIMPLE*>(obj) : nullptr;
}

// The same test for tween leaves, also with a mesh required. Only pick_mesh uses it; the collision
// queries do not consider tweens.
OBJ_SIMPLE_TWEEN* as_tween(OBJ3D_BASE* obj)
{
    return obj->get_type() == OBJ3D_BASE::TYPE_SIMPLE_TWEEN && obj->get_mesh() ? static_cast<OBJ_SIMPLE_TWEEN*>(obj)
                                                                                 : nullptr;
}

// The world ray in the space of an object placed by world (rigid).
RAY ray_into(const RAY* ray, const D3DXMATRIX* world)
{
    D3DXMATRIX inverse;
    // A rigid inverse holds only for rotation plus translation. Such a transform keeps lengths, so
    // a distance measured in one object's space can be compared with those of its siblings.
    invert_rigid(&inverse, world);
    RAY local;
    ray->transform_to(&local, &inverse);
    return local;
}

}  // namespace

// ---------------------------------------------------------------------------
OBJ3D_BASE* OBJ_COLLECTION::find_obj(const char* id)
{
    if (!id) return nullptr;
    if (str_equal(id, id_)) return this;
    // Direct children are tried before any descent: with a nested collection A holding an X,
    // followed by a direct child X, the direct X is returned although A comes first in the list.
    if (OBJ3D_BASE* found = children_.find(id)) return found;
    children_.reset_iterator();
    // The cursor only supplies the first child; the walk then follows the next pointers, so it can
    // return in the middle. Nested collections are searched depth first, in list order.
    for (OBJ3D_BASE* c = children_.get_next(); c; c = c->next) {
        OBJ_COLLECTION* col = as_collection(c);
        if (OBJ3D_BASE* found = col ? col->find_obj(id) : nullptr) return found;
    }
    return nullptr;
}

OBJ_COLLECTION* OBJ_COLLECTION::find_collection(const char* id) { return as_collection(find_obj(id)); }

MARKER* OBJ_COLLECTION::find_marker(const char* id)
{
    // The search stops at the first id match of whatever type. If a simple leaf with the same id
    // is found before the marker, the result is null.
    OBJ3D_BASE* found = find_obj(id);
    return found && found->get_type() == TYPE_MARKER ? static_cast<MARKER*>(found) : nullptr;
}

// Checks the type but not the mesh, unlike as_simple, so a caller may receive a leaf whose
// get_mesh() is null.
OBJ_SIMPLE* OBJ_COLLECTION::find_simple(const char* id)
{
    OBJ3D_BASE* found = find_obj(id);
    return found && found->get_type() == TYPE_SIMPLE ? static_cast<OBJ_SIMPLE*>(found) : nullptr;
}

ACTION::AC_LOOP_BASE* OBJ_COLLECTION::find_action(const char* id)
{
    if (!id) return nullptr;
    // Own actions win over those of nested collections, which are then searched depth first in
    // list order. Ids of objects play no part here.
    if (ACTION::AC_LOOP_BASE* found = actions_.find(id)) return found;
    children_.reset_iterator();
    for (OBJ3D_BASE* c = children_.get_next(); c; c = c->next) {
        OBJ_COLLECTION* col = as_collection(c);
        if (ACTION::AC_LOOP_BASE* found = col ? col->find_action(id) : nullptr) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::set_pivot(const D3DXMATRIX* m)
{
    D3DXMATRIX t;
    invert_rigid(&t, m);
    // t = local x inverse(m) is what the contents need to stay put, since t x m gives the old
    // local back. With local at x = 5 and m at x = 2, t is +3: a child at 1 moves to 4, and 4 + 2
    // equals the former 1 + 5. It must be computed before local_ is overwritten.
    D3DXMatrixMultiply(&t, &local_, &t);
    local_ = *m;
    children_.for_each([&t](OBJ3D_BASE* c) { c->transform(&t); });
    actions_.for_each([&t](ACTION::AC_LOOP_BASE* a) { a->transform(&t); });
}

void OBJ_COLLECTION::set_actions_paused(const char* collection_id, BOOL paused)
{
    // Only this one collection's action list is switched; collections nested in it keep their
    // state. The id may also be this collection's own, as find_obj tests itself first.
    if (OBJ_COLLECTION* col = find_collection(collection_id)) col->actions_.for_each_arg(ACTION::set_paused_cb, paused);
}

void OBJ_COLLECTION::set_all_actions_paused(BOOL paused)
{
    actions_.for_each_arg(ACTION::set_paused_cb, paused);
    // Goes down through the nested collections, so the whole tree ends up in the same state
    // whatever the single collections were set to before.
    children_.for_each([paused](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) col->set_all_actions_paused(paused);
    });
}

void OBJ_COLLECTION::set_flags_of(const char* id, BOOL on)
{
    // set_flags works on the whole subtree below the match, not only on the collection found. An
    // unknown id changes nothing.
    if (OBJ_COLLECTION* col = find_collection(id)) col->set_flags(on);
}

void OBJ_COLLECTION::set_render_priority(int layer, int sub_order)
{
    render_job_.layer = layer;
    render_job_.sub_order = sub_order;
    children_.for_each([=](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) {
            // The recursion also writes the nested collection's own job. Only layer and sub_order
            // are replaced; the other fields of each job stay as they are.
            col->set_render_priority(layer, sub_order);
        } else if (RENDER_LIST::RENDER_JOB* job = c->get_render_job()) {
            job->layer = layer;
            job->sub_order = sub_order;
        }
    });
}

void OBJ_COLLECTION::set_stencil_ref(int ref)
{
    children_.for_each([ref](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) col->set_stencil_ref(ref);
        // The type is tested directly instead of through as_simple, so a simple leaf gets the
        // value even while it has no mesh. Other leaf types are passed over.
        if (c->get_type() == TYPE_SIMPLE) static_cast<OBJ_SIMPLE*>(c)->stencil_ref = static_cast<DWORD>(ref);
    });
}

D3DXVECTOR3* OBJ_COLLECTION::get_velocity(D3DXVECTOR3* out)
{
    *out = velocity_;
    return out;
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::for_each_obj(FOR_EACH_OBJ_CALLBACK* cb)
{
    cb->call(this);
    children_.for_each([cb](OBJ3D_BASE* c) {
        // A nested collection reports itself as the first step of its own for_each_obj. Calling cb
        // for it here as well would visit it twice.
        if (OBJ_COLLECTION* col = as_collection(c)) {
            col->for_each_obj(cb);
        } else {
            cb->call(c);
        }
    });
}

void OBJ_COLLECTION::for_each_action(FOR_EACH_ACTION_CALLBACK* cb)
{
    // Own actions come before those of nested collections. The callback runs inside the walk of
    // actions_, so it must not start another walk of the same list.
    actions_.for_each([cb](ACTION::AC_LOOP_BASE* a) { cb->call(a); });
    children_.for_each([cb](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) col->for_each_action(cb);
    });
}

void OBJ_COLLECTION::collect_simple(CONTAINER_BASE<OBJ_SIMPLE*>* out)
{
    children_.for_each([out](OBJ3D_BASE* c) {
        // Leaves are added as they come, nested ones at the place of their collection, so the
        // result follows the tree's list order.
        if (OBJ_SIMPLE* s = as_simple(c)) out->add(s);
        if (OBJ_COLLECTION* col = as_collection(c)) col->collect_simple(out);
    });
}

void OBJ_COLLECTION::collect_meshes(CONTAINER_BASE<MESH*>* out)
{
    children_.for_each([out](OBJ3D_BASE* c) {
        OBJ_SIMPLE* s = as_simple(c);
        // Several leaves may share one mesh, hence add_unique; scale_meshes depends on it. A
        // simple leaf without a static mesh adds nothing.
        if (MESH* m = s ? s->get_static_mesh() : nullptr) out->add_unique(m);
        if (OBJ_COLLECTION* col = as_collection(c)) col->collect_meshes(out);
    });
}

void OBJ_COLLECTION::collect_posips(CONTAINER_BASE<POS_INTERPOLATOR::POS_IP_BASE*>* out)
{
    // Plain add, without a check for repeats: the shared NO_IP appears once for each collection
    // that uses it. The collections keep ownership of their interpolators, so out must not delete
    // its entries.
    out->add(posip_);
    children_.for_each([out](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) {
            col->collect_posips(out);
            return;
        }
        POS_INTERPOLATOR::POS_IP_BASE** ip = c->get_posip();
        // A leaf may have no interpolator slot at all, or an empty one; both are skipped.
        if (ip && *ip) out->add(*ip);
    });
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::scale_local(float s)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    // The scaling is multiplied on the right, so it acts on the translation too: with s = 2 a
    // position of x = 3 becomes 6. Unless s is 1, local_ is no longer rigid afterwards. Children
    // and actions are not touched.
    D3DXMatrixMultiply(&local_, &local_, &m);
}

void OBJ_COLLECTION::scale(float s)
{
    children_.for_each([s](OBJ3D_BASE* c) {
        if (OBJ_SIMPLE* simple = as_simple(c)) simple->scale(s);
        if (OBJ_COLLECTION* col = as_collection(c)) col->scale(s);
    });
    actions_.for_each([s](ACTION::AC_LOOP_BASE* a) { a->scale(s); });
    // Only the translation is scaled; the rotation part stays, so a rigid local_ remains rigid.
    // Since every nested collection does the same, distances add up correctly: without rotation,
    // offsets of 10 and 4 become 5 and 2 for s = 0.5, and the sum goes from 14 to 7.
    local_._41 *= s;
    local_._42 *= s;
    local_._43 *= s;
    // Comes last because the box is built from the children's boxes, which the calls above may
    // have changed.
    calc_bbox();
}

void OBJ_COLLECTION::scale_meshes(float s)
{
    CONTAINER<MESH*, 200, 100> meshes;
    // The container only borrows the meshes; as an owner it would delete them when it goes out of
    // scope.
    meshes.set_owner(FALSE);
    collect_meshes(&meshes);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    // Each mesh is transformed once however many leaves show it. With s = 2, a mesh shared by two
    // leaves would otherwise grow fourfold.
    for (int i = 0; i < meshes.get_count(); ++i) meshes.get_unchecked(i)->transform(&m, FALSE);
    scale(s);
}

// ---------------------------------------------------------------------------
BOOL OBJ_COLLECTION::pick_mesh(const RAY* ray, float* out_dist, MESH_BASE** out_mesh)
{
    float best = GEOMETRY_HUGE;
    MESH_BASE* best_mesh = nullptr;
    BOOL found = FALSE;
    children_.for_each([&](OBJ3D_BASE* c) {
        float t = 0.0f;
        MESH_BASE* m = nullptr;
        BOOL hit = FALSE;
        if (OBJ_SIMPLE* s = as_simple(c)) {
            const RAY local = ray_into(ray, s->get_world_matrix());
            MESH* mesh = s->get_static_mesh();
            hit = mesh && intersect_ray_object_front(&local, mesh, &t);
            m = s->get_mesh();
        } else if (OBJ_SIMPLE_TWEEN* tw = as_tween(c)) {
            // Tweens are picked by their box, not by triangles, and with the world ray. A box that
            // contains the camera is never picked.
            hit = !COLL::BBOX::contains_camera(tw->get_bbox()) && COLL::BBOX::intersects_ray(tw->get_bbox(), ray, &t);
            m = tw->get_mesh();
        } else if (OBJ_COLLECTION* col = as_collection(c)) {
            hit = col->pick_mesh(ray, &t, &m);
        }
        // The strict comparison keeps the first child in list order on a tie: distances 7, 4, 4
        // give the second child.
        if (hit && t < best) {
            best = t;
            best_mesh = m;
            found = TRUE;
        }
    });
    if (!found) return FALSE;
    *out_dist = best;
    *out_mesh = best_mesh;
    return TRUE;
}

BOOL OBJ_COLLECTION::intersect_ray(BOOL boxes_only, const RAY* ray, float max_dist, float* out_dist)
{
    // A miss of the own box ends the query for the whole subtree, so box_ has to enclose the
    // children for their hits to be found.
    if (!collision_ || !COLL::BBOX::intersects_ray(&box_, ray, nullptr)) return FALSE;
    float best = GEOMETRY_HUGE;
    BOOL found = FALSE;
    children_.for_each([&](OBJ3D_BASE* c) {
        if (!c->has_collision()) return;
        float t = 0.0f;
        BOOL hit = FALSE;
        if (OBJ_SIMPLE* s = as_simple(c)) {
            if (boxes_only) {
                // The box test knows no limit, so max_dist is applied here; the triangle test
                // below receives it as an argument.
                hit = COLL::BBOX::intersects_ray(s->get_bbox(), ray, &t) && t < max_dist;
            } else if (MESH* mesh = s->get_static_mesh()) {
                const RAY local = ray_into(ray, s->get_world_matrix());
                hit = intersect_ray_object(&local, mesh, max_dist, &t);
            }
        } else if (OBJ_COLLECTION* col = as_collection(c)) {
            hit = col->intersect_ray(boxes_only, ray, max_dist, &t);
        }
        if (hit && t < best) {
            best = t;
            found = TRUE;
        }
    });
    // out_dist may be null when only the yes or no matters; pick_mesh, in contrast, needs both its
    // out pointers.
    if (found && out_dist) *out_dist = best;
    return found;
}

BOOL OBJ_COLLECTION::intersect_sphere(BOOL boxes_only, const BOUNDING_SPHERE* s)
{
    if (!collision_) return FALSE;
    BOUNDING_SPHERE own;
    box_.get_bounding_sphere(&own, 1);
    // Coarse rejection by the sphere around the own box, before any child is looked at.
    if (!BOUNDING_SPHERE::intersects(s, &own)) return FALSE;
    children_.reset_iterator();
    // A plain loop instead of for_each, because the first contact settles the answer and returns.
    for (OBJ3D_BASE* c = children_.get_next(); c; c = c->next) {
        if (!c->has_collision()) continue;
        if (OBJ_SIMPLE* simple = as_simple(c)) {
            if (boxes_only) {
                BOUNDING_SPHERE box_sphere;
                simple->get_bbox()->get_bounding_sphere(&box_sphere, 1);
                if (BOUNDING_SPHERE::intersects(s, &box_sphere)) return TRUE;
            } else if (MESH* mesh = simple->get_static_mesh()) {
                D3DXMATRIX inverse;
                invert_rigid(&inverse, simple->get_world_matrix());
                BOUNDING_SPHERE local = *s;
                // The world centre is entered as the local one so that the inverse carries it from
                // world into mesh space. This is done on a copy; s stays in world space for the
                // remaining children.
                local.local_centre = s->world_centre;
                local.transform(&inverse);
                if (intersect_sphere_object(&local, mesh, nullptr)) return TRUE;
            }
        } else if (OBJ_COLLECTION* col = as_collection(c)) {
            if (col->intersect_sphere(boxes_only, s)) return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::render_projected_all(const D3DXMATRIX* m)
{
    children_.for_each([m](OBJ3D_BASE* c) {
        if (OBJ_COLLECTION* col = as_collection(c)) {
            col->render_projected_all(m);
        } else {
            // No flag is tested in this walk: leaving out hidden leaves or those without a shadow
            // is up to render_projected.
            c->render_projected(m);
        }
    });
}

void OBJ_COLLECTION::render_bbox(D3DCOLOR line, D3DCOLOR fill)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    DWORD blend = FALSE, test = FALSE;
    // Both states are read first and put back after drawing, so the debug box does not change how
    // later objects are blended or alpha tested.
    r->get_render_state(platform::RS_ALPHABLENDENABLE, &blend);
    r->get_render_state(platform::RS_ALPHATESTENABLE, &test);
    r->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);
    r->set_render_state(platform::RS_ALPHATESTENABLE, TRUE);
    box_.render(nullptr, line ? line : DEFAULT_LINE, fill ? fill : DEFAULT_FILL, 1);
    r->set_render_state(platform::RS_ALPHABLENDENABLE, blend);
    r->set_render_state(platform::RS_ALPHATESTENABLE, test);
}
