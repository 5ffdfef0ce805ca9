/*
 * Places, animates and draws single meshes for the two leaf kinds. What they have in common is
 * written once, as templates in OBJ_LEAF_OPS that reach the same-named members of either class. A
 * new mesh comes in through take_mesh, which keeps the alpha flags and the box in step with it. In
 * a frame, update lets the interpolator write local_, derives world_ and box_ from it and queues
 * the render job; render later draws from that stored state. Cached meshes are shared between
 * objects, so level of detail and animation pose are set again just before each draw.
 */
#include "graphics/obj_simple.h"

#include <cstdio>
#include <cstring>

#include "effects/level_lights.h"
#include "foundation/container.h"
#include "foundation/file_desc.h"
#include "foundation/memory.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/flat_shadow.h"
#include "graphics/mesh.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_leaf_block.h"
#include "motion/pos_interpolator.h"

namespace {

// As alpha, red, green, blue: the line is opaque with 200, 100, 100; the fill is white at alpha 80
// of 255, which shows as see-through only with blending on.
constexpr D3DCOLOR DEFAULT_LINE = 0xFFC86464;
constexpr D3DCOLOR DEFAULT_FILL = 0x50FFFFFF;

D3DXVECTOR3 position_of(const D3DXMATRIX* m) { return D3DXVECTOR3(m->_41, m->_42, m->_43); }

// Kept as long as mesh names are (the cache's names are ID_STRINGs).
void set_missing(char* buffer, MESH_BASE* mesh, const char* name)
{
    // With a mesh the buffer becomes empty. The precision cuts a long name to leave room for the
    // terminator.
    std::snprintf(buffer, ID_STRING::LENGTH, "%.*s", ID_STRING::LENGTH - 1, mesh ? "" : name);
}

// The box in the debug colours; for an opaque object alpha is switched on
// around it (the render list has it off for opaque jobs).
void draw_box(const COLL::BBOX* box, D3DCOLOR line, D3DCOLOR fill, BOOL opaque)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (opaque) {
        r->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);
        r->set_render_state(platform::RS_ALPHATESTENABLE, TRUE);
    }
    // Zero stands for the default, so colour 0 itself cannot be asked for; opaque black,
    // 0xFF000000, passes through.
    box->render(nullptr, line ? line : DEFAULT_LINE, fill ? fill : DEFAULT_FILL, 1);
    if (opaque) {
        r->set_render_state(platform::RS_ALPHABLENDENABLE, FALSE);
        r->set_render_state(platform::RS_ALPHATESTENABLE, FALSE);
    }
}

// Lights for the box when the states light, the level of detail and the world.
void prepare_draw(const RENDERSTATES* states, MESH_BASE* mesh, const D3DXMATRIX* world, const COLL::BBOX* box)
{
    states->apply();
    const D3DXVECTOR3 pos = position_of(world);
    // Lights chosen here stay on until the caller's disable_lights after the mesh is drawn.
    if (states->has(RENDERSTATES::LIGHTING)) LEVELLIGHTS::get_instance()->select_lights_for_bbox(&pos, box);
    // Another object may have drawn the same cached mesh last, with its own position.
    mesh->set_lod_position(&pos);
}

}  // namespace

// The bodies that OBJ_SIMPLE and OBJ_SIMPLE_TWEEN share, over their members of
// the same names.
struct OBJ_LEAF_OPS {
    // The order matters after the block is read: take_mesh looks at shadow_mode_ and overwrites
    // the blend flag, so it must come after read has stored both.
    template <class OBJ>
    static void load(OBJ* o, FILE_DESC* file, const char* id, PATH_INTERFACE* paths, const char* who)
    {
        o->begin_load(id);
        obj_leaf::FIELDS f;
        f.local = &o->local_;
        f.shadow_mode = &o->shadow_mode_;
        f.states = &o->render_states;
        f.posip = &o->posip_;
        f.job = &o->render_job_;
        obj_leaf::read(file, who, o->id_, paths, &f);
        // An empty name means the block gave none, so the cache is not asked and no second log
        // line appears.
        MESH_BASE* mesh = f.mesh_name[0] ? obj_leaf::find_mesh(who, o->id_, f.mesh_name, paths) : nullptr;
        // take_mesh ignores null, so without this a reload with a refused name would keep showing
        // the former mesh.
        o->mesh_ = nullptr;
        set_missing(o->missing_mesh_, mesh, f.mesh_name);
        take_mesh(o, mesh, paths, TRUE);
        o->env_map_ = obj_leaf::find_env_map(f.env_name, paths);
        o->world_ = o->local_;
    }

    template <class OBJ>
    static void save(OBJ* o, FILE_DESC* file, int flags, const char* keyword)
    {
        obj_leaf::write(file, flags,
                        {keyword, o->id_, o->mesh_ ? o->mesh_->get_name() : o->missing_mesh_, &o->local_,
                         o->shadow_mode_, &o->render_states, o->posip_, &o->render_job_, o->env_map_});
    }

    // The mesh and what follows it: the alpha flags, the box and, when asked
    // and the mode is 1, the shadow data. Null keeps the old mesh.
    template <class OBJ>
    static void take_mesh(OBJ* o, MESH_BASE* m, PATH_INTERFACE* paths, BOOL shadows)
    {
        if (!m) return;
        o->mesh_ = m;
        o->missing_mesh_[0] = '\0';
        // Both flags take the same answer; render_bbox later goes by transparent to decide whether
        // it must switch alpha on.
        o->render_job_.transparent = m->has_alpha();
        o->render_states.set(RENDERSTATES::BLEND, m->has_alpha());
        // A copy, because update transforms the box for this object alone while the mesh's own box
        // serves every user of the mesh.
        o->box_ = *m->get_bbox();
        // setup passes FALSE, so for an object made that way set_shadow_mode has to follow setup
        // to build the data.
        if (shadows && o->shadow_mode_ == 1) obj_leaf::build_shadow_data(m, paths);
    }

    template <class OBJ>
    static void set_mesh(OBJ* o, const char* mesh_name, PATH_INTERFACE* paths)
    {
        // A null name and a refused one both reach take_mesh as null, which leaves mesh, box and
        // flags alone.
        take_mesh(o, mesh_name ? MESH_MANAGER::get_instance()->get_mesh(mesh_name, paths) : nullptr, paths, TRUE);
    }

    template <class OBJ>
    static void setup(OBJ* o, const char* id, const char* mesh_name, PATH_INTERFACE* paths, const char* who)
    {
        o->id_.set(id);
        // The log line and set_missing both print the name, so it must be a real string.
        if (!mesh_name) mesh_name = "";
        MESH_BASE* mesh = obj_leaf::find_mesh(who, o->id_, mesh_name, paths);
        // Unlike set_mesh, a refused name drops the old mesh here.
        if (!mesh) o->mesh_ = nullptr;
        set_missing(o->missing_mesh_, mesh, mesh_name);
        take_mesh(o, mesh, paths, FALSE);
    }

    template <class OBJ>
    static void set_shadow_mode(OBJ* o, int mode, PATH_INTERFACE* paths)
    {
        o->shadow_mode_ = mode;
        // Other modes are only stored; data built earlier stays with the mesh. A missing mesh is
        // passed over by the callee.
        if (mode == 1) obj_leaf::build_shadow_data(o->mesh_, paths);
    }

    template <class OBJ>
    static BOOL render_shadow_volume(OBJ* o, const STENCIL_SHADOW_MANAGER::REG_LIGHT* light)
    {
        return o->mesh_ && light ? o->mesh_->render_shadow_volume(&o->world_, &light->position) : FALSE;
    }

    template <class OBJ>
    static void transform(OBJ* o, const D3DXMATRIX* m)
    {
        // m goes on the right, so it acts after the present placement. The interpolator gets it
        // too, or its next update could write the old path back into local_.
        D3DXMatrixMultiply(&o->local_, &o->local_, m);
        o->posip_->transform(m);
    }

    template <class OBJ>
    static void flatten(OBJ* o, CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent)
    {
        // The parent is baked into local_, so the object must not be updated under that parent
        // afterwards. Local x 2 and parent x 10 make both matrices 12; the same parent again would
        // give 22.
        if (parent) o->transform(parent);
        o->world_ = o->local_;
        if (out) out->add(o);
    }

    // Id, shadow mode, the cached mesh by name, matrices, render states, a copy
    // of the interpolator, the env map.
    template <class OBJ>
    static OBJ3D_BASE* clone(OBJ* o)
    {
        OBJ* copy = NEW OBJ;
        if (!copy) return nullptr;
        copy->id_.set(&o->id_);
        // Copied before the mesh, since take_mesh reads the mode to decide on shadow data.
        copy->shadow_mode_ = o->shadow_mode_;
        if (o->mesh_) {
            // The virtual set_mesh also fills the box and alpha flags and, for the tweened kind,
            // the copy's own clip list.
            copy->set_mesh(o->mesh_->get_name(), nullptr);
        } else {
            std::memcpy(copy->missing_mesh_, o->missing_mesh_, sizeof o->missing_mesh_);
        }
        copy->world_ = o->world_;
        copy->local_ = o->local_;
        // Comes after set_mesh, which sets the blend flag from the mesh; this way a flag changed
        // on the original carries over.
        copy->render_states = o->render_states;
        // Each object deletes its interpolator, so the two must not share one. The NO_IP replaced
        // here is the shared one and needs no release.
        copy->posip_ = obj_leaf::clone_posip(o->posip_);
        copy->env_map_ = o->env_map_;
        return copy;
    }
};

// ---------------------------------------------------------------------------
void OBJ_SIMPLE::OCCLUDER::render_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light)
{
    // The constructor stored an OBJ_SIMPLE as owner, so the cast holds; the call is virtual and
    // reaches a derived class's override.
    static_cast<OBJ_SIMPLE*>(owner)->render_shadow_volume(light);
}

OBJ_SIMPLE::OBJ_SIMPLE() : posip_(POS_INTERPOLATOR::NO_IP::get_instance()), occluder_(this)
{
    // D3DXMATRIX does not initialise itself, and setup leaves the matrices alone.
    D3DXMatrixIdentity(&world_);
    D3DXMatrixIdentity(&local_);
}

OBJ_SIMPLE::~OBJ_SIMPLE()
{
    POS_INTERPOLATOR::delete_posip(posip_);
    posip_ = POS_INTERPOLATOR::NO_IP::get_instance();
}

void OBJ_SIMPLE::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::load(this, file, id, paths, "OBJ_SIMPLE::load");
}

void OBJ_SIMPLE::save(FILE_DESC* file, int flags) { OBJ_LEAF_OPS::save(this, file, flags, "OBJ_SIMPLE"); }

void OBJ_SIMPLE::setup(const char* id, const char* mesh_name, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::setup(this, id, mesh_name, paths, "OBJ_SIMPLE::setup");
}

void OBJ_SIMPLE::set_mesh(const char* mesh_name, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::set_mesh(this, mesh_name, paths);
}

void OBJ_SIMPLE::set_shadow_mode(int mode, PATH_INTERFACE* paths) { OBJ_LEAF_OPS::set_shadow_mode(this, mode, paths); }

BOOL OBJ_SIMPLE::render_shadow_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light)
{
    return OBJ_LEAF_OPS::render_shadow_volume(this, light);
}

MESH* OBJ_SIMPLE::get_static_mesh()
{
    return mesh_ && mesh_->get_type() == MESH_BASE::TYPE_MESH ? static_cast<MESH*>(mesh_) : nullptr;
}

// Only local_ is handed over; world_ and box_ follow at the next update or update_matrix.
void OBJ_SIMPLE::reset() { posip_->reset(&local_); }

// Each step feeds the next: local_ gives world_, world_ moves box_, and box_ decides whether the
// job is queued. always_draw_ skips only the view test, not the mesh or visible_ test.
void OBJ_SIMPLE::update(const D3DXMATRIX* parent_world)
{
    posip_->update(&local_);
    obj_leaf::place(&world_, &local_, parent_world);
    box_.transform(&world_);
    if (mesh_ && visible_ && (always_draw_ || box_.is_visible())) obj_leaf::queue(&render_job_, &world_);
}

void OBJ_SIMPLE::update_matrix(const D3DXMATRIX* parent_world)
{
    // Re-places the object without advancing the interpolator or queueing it.
    obj_leaf::place(&world_, &local_, parent_world);
    box_.transform(&world_);
}

// Needs a mesh; both callers test for one first.
void OBJ_SIMPLE::draw(BOOL set_stencil)
{
    // Runs before the states are applied, so what the hook changes in render_states or stencil_ref
    // counts for this very draw.
    if (render_callback) render_callback->before_render(this);
    prepare_draw(&render_states, mesh_, &world_, &box_);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (set_stencil) r->set_stencil_ref(stencil_ref);
    r->set_world(&world_, 0);
    mesh_->render(env_map_);
    LEVELLIGHTS::get_instance()->disable_lights();
    if (render_callback) render_callback->after_render(this);
}

void OBJ_SIMPLE::render()
{
    if (!mesh_) return;
    draw(TRUE);
    if (debug_boxes) render_bbox(0, 0);
}

void OBJ_SIMPLE::render_projected(const D3DXMATRIX* m)
{
    if (!mesh_ || !visible_ || !shadow_) return;
    // draw takes its placement from world_, so the member is swapped for the call and put back. A
    // null m draws at the object's own place.
    const D3DXMATRIX saved = world_;
    if (m) D3DXMatrixMultiply(&world_, &saved, m);
    draw(FALSE);
    world_ = saved;
}

void OBJ_SIMPLE::render_bbox(D3DCOLOR line, D3DCOLOR fill)
{
    if (!collision_) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // With KEEP, box pixels that pass leave the stencil value alone. REPLACE is then set as the
    // standing state, not a saved one.
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_KEEP);
    draw_box(&box_, line, fill, !render_job_.transparent);
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
}

void OBJ_SIMPLE::render_flat_shadows(const D3DXPLANE* ground_plane, BOOL enabled)
{
    if (!mesh_ || !shadow_ || !ground_plane) return;
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    const D3DXVECTOR3 pos = position_of(&world_);
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    const LIST2D<FLAT_SHADOW_MANAGER::LIGHT_INFO*>* lights = shadows->get_lights();
    for (FLAT_SHADOW_MANAGER::LIGHT_INFO* light = lights->get_first(); light; light = lights->get_next(light)) {
        // Reach is judged from the object's origin only.
        if (!light->reaches(&pos)) continue;
        D3DXMATRIX shadow;
        light->get_shadow_matrix(&shadow, ground_plane, &world_);
        // The flattened box, given a little thickness and a margin, against the view.
        D3DXVECTOR3 corners[8];
        box_.get_corners(corners, 0);
        for (int i = 0; i < 8; ++i) {
            // TransformCoord divides by w, which a projection away from a point needs.
            D3DXVec3TransformCoord(&corners[i], &corners[i], &shadow);
            // Lifting four of the corners keeps the flattened box from having no height. On ground
            // y = 0 it spans 0 to 0.001, and the margin makes that -1 to 1.001.
            if (i == 0 || i == 1 || i == 4 || i == 5) corners[i].y += 0.001f;
        }
        AABB flat;
        // The position-only format matches an array of bare D3DXVECTOR3, 12 bytes apiece.
        flat.calc(corners, 8, platform::FVF_XYZ);
        const D3DXVECTOR3 margin(1.0f, 1.0f, 1.0f);
        flat.min -= margin;
        flat.max += margin;
        // Without a camera there is no view to test against, and the shadow is drawn.
        if (camera && !FRUSTUM::is_aabb_visible(camera->get_frustum(), &flat)) continue;
        mesh_->render_plain(&shadow, shadows->get_shadow_color());
    }
}

void OBJ_SIMPLE::scale(float s)
{
    if (mesh_) box_ = *mesh_->get_bbox();
    // A translation of (2, 0, 4) with s = 1.5 becomes (3, 0, 6). The rotation rows stay, as the
    // mesh carries the new size itself; world_ follows at the next update.
    local_._41 *= s;
    local_._42 *= s;
    local_._43 *= s;
}

void OBJ_SIMPLE::transform(const D3DXMATRIX* m) { OBJ_LEAF_OPS::transform(this, m); }

void OBJ_SIMPLE::flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent)
{
    OBJ_LEAF_OPS::flatten(this, out, parent);
}

// The template makes a plain OBJ_SIMPLE, so a derived class that wants its own kind copied must
// override this.
OBJ3D_BASE* OBJ_SIMPLE::clone() { return OBJ_LEAF_OPS::clone(this); }

// ---------------------------------------------------------------------------
void OBJ_SIMPLE_TWEEN::OCCLUDER::render_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light)
{
    static_cast<OBJ_SIMPLE_TWEEN*>(owner)->render_shadow_volume(light);
}

// animation_ points into this very object; clone therefore builds a new object, whose pointer
// leads to its own animation.
OBJ_SIMPLE_TWEEN::OBJ_SIMPLE_TWEEN()
    : animation_(&own_animation_), posip_(POS_INTERPOLATOR::NO_IP::get_instance()), occluder_(this)
{
    D3DXMatrixIdentity(&world_);
    D3DXMatrixIdentity(&local_);
}

OBJ_SIMPLE_TWEEN::~OBJ_SIMPLE_TWEEN()
{
    // The manager would walk this freed occluder at its next registration.
    if (registered_) STENCIL_SHADOW_MANAGER::get_instance()->get_occluders()->remove(&occluder_);
    POS_INTERPOLATOR::delete_posip(posip_);
    posip_ = POS_INTERPOLATOR::NO_IP::get_instance();
}

void OBJ_SIMPLE_TWEEN::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::load(this, file, id, paths, "OBJ_SIMPLE_TWEEN::load");
    // The shared body knows nothing of clips, so they are fetched once the mesh is in place.
    if (mesh_) mesh_->get_animation(&own_animation_, 0);
}

void OBJ_SIMPLE_TWEEN::save(FILE_DESC* file, int flags) { OBJ_LEAF_OPS::save(this, file, flags, "OBJ_SIMPLE_TWEEN"); }

void OBJ_SIMPLE_TWEEN::setup(const char* id, const char* mesh_name, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::setup(this, id, mesh_name, paths, "OBJ_SIMPLE_TWEEN::setup");
    if (mesh_) mesh_->get_animation(&own_animation_, 0);
}

void OBJ_SIMPLE_TWEEN::set_mesh(const char* mesh_name, PATH_INTERFACE* paths)
{
    OBJ_LEAF_OPS::set_mesh(this, mesh_name, paths);
    // animation_ is not touched: an outside animation goes on playing over the new mesh.
    if (mesh_) mesh_->get_animation(&own_animation_, 0);
}

void OBJ_SIMPLE_TWEEN::set_shadow_mode(int mode, PATH_INTERFACE* paths) { OBJ_LEAF_OPS::set_shadow_mode(this, mode, paths); }

BOOL OBJ_SIMPLE_TWEEN::render_shadow_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light)
{
    return OBJ_LEAF_OPS::render_shadow_volume(this, light);
}

// anim must outlive its use here. Null is allowed: draw then applies no animation.
void OBJ_SIMPLE_TWEEN::set_animation(MESHES::MESH_ANIMATION* anim) { animation_ = anim; }

void OBJ_SIMPLE_TWEEN::use_own_animation()
{
    animation_ = &own_animation_;
    own_animation_.restart();
}

// Only the beginning counts: "sh_tree" qualifies, "tree_sh" does not.
BOOL OBJ_SIMPLE_TWEEN::is_shadow_only() { return str_starts_with(id_, "sh_"); }

void OBJ_SIMPLE_TWEEN::reset()
{
    posip_->reset(&local_);
    own_animation_.restart();
}

void OBJ_SIMPLE_TWEEN::update(const D3DXMATRIX* parent_world)
{
    posip_->update(&local_);
    obj_leaf::place(&world_, &local_, parent_world);
    box_.transform(&world_);
    // An outside animation may drive several objects; advancing it in each one's update would run
    // it too fast.
    if (animation_ == &own_animation_) own_animation_.update();
    if (shadow_mode_ == 1) {
        // Registered before the view test and whatever visible_ says, so an object out of view can
        // still cast its shadow into it.
        STENCIL_SHADOW_MANAGER::get_instance()->register_occluder(&occluder_);
        registered_ = TRUE;
    }
    if (mesh_ && visible_ && !is_shadow_only() && box_.is_visible()) obj_leaf::queue(&render_job_, &world_);
}

void OBJ_SIMPLE_TWEEN::update_matrix(const D3DXMATRIX* parent_world)
{
    if (parent_world) D3DXMatrixMultiply(&world_, &local_, parent_world);
}

void OBJ_SIMPLE_TWEEN::draw()
{
    prepare_draw(&render_states, mesh_, &world_, &box_);
    // The cached mesh may still hold the pose of another object, so the pose is applied right
    // before the render.
    if (animation_) mesh_->apply_animation(animation_);
    D3D_RENDERER::get_instance()->set_world(&world_, 0);
    mesh_->render(env_map_);
    LEVELLIGHTS::get_instance()->disable_lights();
}

void OBJ_SIMPLE_TWEEN::render()
{
    if (mesh_) draw();
}

void OBJ_SIMPLE_TWEEN::render_projected(const D3DXMATRIX* m)
{
    if (!mesh_) return;
    // The swap must be undone, since update_matrix without a parent would not restore world_.
    const D3DXMATRIX saved = world_;
    if (m) D3DXMatrixMultiply(&world_, &saved, m);
    draw();
    world_ = saved;
}

void OBJ_SIMPLE_TWEEN::render_bbox(D3DCOLOR line, D3DCOLOR fill)
{
    // Unlike OBJ_SIMPLE's, this leaves the stencil state as it finds it.
    draw_box(&box_, line, fill, !render_job_.transparent);
}

void OBJ_SIMPLE_TWEEN::transform(const D3DXMATRIX* m) { OBJ_LEAF_OPS::transform(this, m); }

void OBJ_SIMPLE_TWEEN::flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent)
{
    OBJ_LEAF_OPS::flatten(this, out, parent);
}

OBJ3D_BASE* OBJ_SIMPLE_TWEEN::clone() { return OBJ_LEAF_OPS::clone(this); }
