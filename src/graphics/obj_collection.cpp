// OBJ_COLLECTION: life cycle, the per-frame step, the flags, load, save, clone
// and flatten. The queries, collectors and scaling are in obj_collection_queries.cpp.
#include "graphics/obj_collection.h"

#include <cstdio>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "graphics/obj_leaf_block.h"
#include "graphics/obj_simple.h"
#include "motion/pos_interpolator.h"

namespace {

// How many collection loads are under way on this thread, the current one
// included. The level loader's thread keeps its own count.
thread_local int g_load_depth = 0;

// Tied to the scope of load, so the depth drops again however load is left.
struct LOAD_LEVEL {
    LOAD_LEVEL() { ++g_load_depth; }
    ~LOAD_LEVEL() { --g_load_depth; }
};

// The box of a collection that has nothing to measure: a new one, or one whose children give no
// box.
void set_unit_box(COLL::BBOX* box)
{
    const D3DXVECTOR3 centre(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    box->set(&centre, &x, &y, &z, 1.0f, 1.0f, 1.0f);
}

// The id for the comment lines of a saved block: the reader looks for the next
// '[', so brackets of an id must not stand there.
void comment_id(char* out, int size, const char* id)
{
    std::snprintf(out, static_cast<size_t>(size), "%s", id);
    for (char* c = out; *c; ++c) {
        if (*c == '[') *c = '(';
        if (*c == ']') *c = ')';
    }
}

}  // namespace

// posip_ starts at the shared NO_IP object, so reset, update and save call it without a null test.
// load keeps this rule by putting NO_IP back when no interpolator comes from the file.
OBJ_COLLECTION::OBJ_COLLECTION() : posip_(POS_INTERPOLATOR::NO_IP::get_instance())
{
    D3DXMatrixIdentity(&world_);
    D3DXMatrixIdentity(&local_);
    // frame_ points into this very object, and the actions read it through set_frame. A copy
    // therefore has to hand out its own frame_.
    frame_.world = &world_;
    frame_.velocity = &velocity_;
    set_unit_box(&box_);
}

OBJ_COLLECTION::~OBJ_COLLECTION()
{
    POS_INTERPOLATOR::delete_posip(posip_);
    posip_ = POS_INTERPOLATOR::NO_IP::get_instance();
    actions_.clear();
    children_.clear();
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::set_visible(BOOL on)
{
    visible_ = on;
    // The call is virtual, so a nested collection passes the value on to its own children. It is a
    // single push: a child can be switched on its own afterwards.
    children_.for_each([on](OBJ3D_BASE* c) { c->set_visible(on); });
}

void OBJ_COLLECTION::set_shadow(BOOL on)
{
    shadow_ = on;
    children_.for_each([on](OBJ3D_BASE* c) { c->set_shadow(on); });
}

void OBJ_COLLECTION::set_collision(BOOL on)
{
    collision_ = on;
    children_.for_each([on](OBJ3D_BASE* c) { c->set_collision(on); });
}

void OBJ_COLLECTION::set_flags(BOOL on)
{
    // The single-flag setters leave actions_active_ alone. With it off, update still moves the
    // children but skips the actions.
    visible_ = collision_ = shadow_ = actions_active_ = on;
    children_.for_each([on](OBJ3D_BASE* c) { c->set_flags(on); });
}

void OBJ_COLLECTION::set_always_draw(BOOL on)
{
    always_draw_ = on;
    children_.for_each([on](OBJ3D_BASE* c) { c->set_always_draw(on); });
}

// ---------------------------------------------------------------------------
void OBJ_COLLECTION::reset()
{
    posip_->reset(&local_);
    velocity_ = D3DXVECTOR3(0, 0, 0);
    children_.for_each([](OBJ3D_BASE* c) { c->reset(); });
    // Actions are started whatever actions_active_ says; the flag only decides whether update runs
    // them.
    actions_.for_each([](ACTION::AC_LOOP_BASE* a) { a->start(); });
}

void OBJ_COLLECTION::stop()
{
    children_.for_each([](OBJ3D_BASE* c) { c->stop(); });
    actions_.for_each([](ACTION::AC_LOOP_BASE* a) { a->stop(); });
}

// The order matters: the old position is saved before place overwrites world_, the children need
// the new world_, and the actions run last, when the whole tree has been placed.
void OBJ_COLLECTION::update(const D3DXMATRIX* parent_world)
{
    const D3DXVECTOR3 old(world_._41, world_._42, world_._43);
    posip_->update(&local_);
    obj_leaf::place(&world_, &local_, parent_world);
    if (recalc_bbox) calc_bbox();
    box_.transform(&world_);
    // Not measured on a paused or degenerate frame.
    const float t = D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
    // A frame time of 0.02 gives k = 50, so a move of 0.1 along x becomes a velocity of 5. At
    // 0.001 or less k is 0 and so is the velocity.
    const float k = t > 0.001f ? 1.0f / t : 0.0f;
    velocity_ = D3DXVECTOR3((world_._41 - old.x) * k, (world_._42 - old.y) * k, (world_._43 - old.z) * k);
    children_.for_each([this](OBJ3D_BASE* c) { c->update(&world_); });
    if (actions_active_) actions_.for_each(ACTION::update_cb);
}

// The velocity is not measured here, but world_ does change, so the next update measures its move
// from the position set now.
void OBJ_COLLECTION::update_matrix(const D3DXMATRIX* parent_world)
{
    obj_leaf::place(&world_, &local_, parent_world);
    box_.transform(&world_);
    children_.for_each([this](OBJ3D_BASE* c) { c->update_matrix(&world_); });
}

void OBJ_COLLECTION::transform(const D3DXMATRIX* m)
{
    D3DXMatrixMultiply(&local_, &local_, m);
    // The interpolator gets the same m because update hands it local_ every frame; without this it
    // would go on working from the old placement.
    posip_->transform(m);
}

// Rebuilds the box from the children, in this collection's own space: each child box is placed by
// the child's local matrix alone. The caller applies world_ afterwards where it needs that.
void OBJ_COLLECTION::calc_bbox()
{
    CONTAINER<COLL::BBOX*, 64, 128> boxes;
    // The boxes belong to the children, so the container must not delete them.
    boxes.set_owner(FALSE);
    children_.for_each([&](OBJ3D_BASE* c) {
        COLL::BBOX* box = nullptr;
        // The type decides the cast, since static_cast checks nothing itself. Objects answering
        // other codes, game classes included, add no box.
        const int type = c->get_type();
        if (type == TYPE_SIMPLE && c->get_mesh()) box = static_cast<OBJ_SIMPLE*>(c)->get_bbox();
        if (type == TYPE_SIMPLE_TWEEN && c->get_mesh()) box = static_cast<OBJ_SIMPLE_TWEEN*>(c)->get_bbox();
        if (type == TYPE_COLLECTION) {
            OBJ_COLLECTION* col = static_cast<OBJ_COLLECTION*>(c);
            // Nested collections are measured first, because their box is an input to this one.
            col->calc_bbox();
            box = col->get_bbox();
        }
        if (!box) return;
        // Written into the child's world part until its next update.
        box->transform(c->get_local_matrix());
        boxes.add(box);
    });
    if (boxes.get_count() > 0) {
        box_.calc_from_boxes(&boxes, 1);
    } else {
        set_unit_box(&box_);
    }
}

void OBJ_COLLECTION::render_flat_shadows(const D3DXPLANE* ground_plane, BOOL enabled)
{
    if (!enabled) return;
    children_.for_each([&](OBJ3D_BASE* c) { c->render_flat_shadows(ground_plane, enabled); });
}

// ---------------------------------------------------------------------------
OBJ3D_BASE* OBJ_COLLECTION::load_object(FILE_DESC* file, const char* keyword, PATH_INTERFACE* paths)
{
    char label[FILE_DESC::NAME_LENGTH];
    char id[ID_STRING::LENGTH];
    // The first word is the "Id=" label; it is read past and not compared.
    if (!file->read_word(label) || !file->read_word(id, sizeof id)) {
        log_printf("OBJ_COLLECTION::load: the file ends inside the head of the section \"%s\" (byte %ld); "
                   "no object is made",
                   keyword, file->tell());
        return nullptr;
    }
    OBJ3D_BASE* obj = create(keyword, id);
    if (!obj) {
        log_printf("OBJ_COLLECTION::load: no object is made for the section \"%s\" (id \"%s\", near byte %ld); "
                   "what follows is read as the outer collection's",
                   keyword, id, file->tell());
        return nullptr;
    }
    // The type can be asked only of a finished object, so one nested too deep is made and then
    // deleted. The outermost load runs at depth 1, so at most MAX_DEPTH levels are loaded, that
    // one included.
    if (obj->get_type() == TYPE_COLLECTION && g_load_depth >= MAX_DEPTH) {
        log_printf("OBJ_COLLECTION::load: the collection \"%s\" (near byte %ld) is nested deeper than %d; "
                   "it is not made and what follows is read as the outer collection's",
                   id, file->tell(), MAX_DEPTH);
        delete obj;
        return nullptr;
    }
    obj->load(file, id, paths);
    return obj;
}

// Reads in the order save writes: matrix, interpolator, then children and actions up to END. The
// box comes last because it is built from the loaded children.
void OBJ_COLLECTION::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    LOAD_LEVEL level;
    begin_load(id);
    char source[ID_STRING::LENGTH + 16];
    // Uses id_ rather than id, which may be null; begin_load has to run first.
    std::snprintf(source, sizeof source, "collection \"%s\"", id_.c_str());
    LIGHTS::DESC_READER r(file, source);
    D3DXMATRIX m;
    BOOL whole = TRUE;
    // Rows go into a temporary, and local_ is replaced only when all four are complete, so a
    // matrix cut short never leaves a mixture of old and new rows.
    for (int row = 0; row < 4 && whole; ++row) whole = r.floats("Matrix=", m.m[row], 4);
    if (whole) local_ = m;
    // After a failed matrix the interpolator is not looked for, and the present one stays.
    if (r.ok()) {
        POS_INTERPOLATOR::delete_posip(posip_);
        POS_INTERPOLATOR::POS_IP_BASE* ip = POS_INTERPOLATOR::load_posip(file, paths);
        posip_ = ip ? ip : POS_INTERPOLATOR::NO_IP::get_instance();
    }
    r.report("OBJ_COLLECTION::load", "the values not read keep their defaults; the children are read");
    // The parent's matrix is not known while loading; the first update or update_matrix with a
    // parent puts the real placement here.
    world_ = local_;
    load_children(file, paths);
    calc_bbox();
}

void OBJ_COLLECTION::load_children(FILE_DESC* file, PATH_INTERFACE* paths)
{
    char word[FILE_DESC::NAME_LENGTH];
    // Also ends when no further section is found; the children read so far are kept.
    while (file->read_section(word, sizeof word) && !is_end(word)) {
        if (is_actions(word)) {
            ACTION::load_actions(file, &actions_, paths);
            // Walks the whole list, so actions from an earlier ACTIONS section are given the same
            // frame again.
            actions_.for_each([this](ACTION::AC_LOOP_BASE* a) { a->set_frame(&frame_); });
            continue;
        }
        // Each child goes in front: sections A, B, C end up in the list as C, B, A.
        if (OBJ3D_BASE* child = load_object(file, word, paths)) children_.push_front(child);
    }
}

void OBJ_COLLECTION::save(FILE_DESC* file, int flags)
{
    save_header(file, "OBJ_COLLECTION");
    file->write_matrix(local_);
    posip_->save(file, flags, TRUE);
    char id[ID_STRING::LENGTH];
    comment_id(id, sizeof id, id_.c_str());
    char text[ID_STRING::LENGTH + 64];
    std::snprintf(text, sizeof text, "\n\n//Start of OBJ_COLLECTION:  %s\n", id);
    file->write_raw(text);
    children_.for_each([&](OBJ3D_BASE* c) { c->save(file, flags); });
    file->write_section("ACTIONS");
    ACTION::save_actions(file, &actions_, flags);
    std::snprintf(text, sizeof text, "\n\n//End  of OBJ_COLLECTION:  %s\n", id);
    file->write_raw(text);
    // load_children stops at this section. Without it the blocks that follow would be read as
    // children of this collection.
    file->write_section("END");
}

// ---------------------------------------------------------------------------
OBJ3D_BASE* OBJ_COLLECTION::clone()
{
    OBJ_COLLECTION* copy = NEW OBJ_COLLECTION;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    copy->world_ = world_;
    copy->local_ = local_;
    copy->posip_ = obj_leaf::clone_posip(posip_);
    children_.for_each([copy](OBJ3D_BASE* c) {
        // A child that cannot be cloned is left out of the copy.
        if (OBJ3D_BASE* k = c->clone()) copy->children_.push_front(k);
    });
    // Pushing in front turned A, B, C into C, B, A; this restores the order of the source.
    copy->children_.reverse();
    actions_.for_each([copy](ACTION::AC_LOOP_BASE* a) {
        if (ACTION::AC_LOOP_BASE* k = a->clone()) copy->actions_.push_front(k);
    });
    copy->actions_.reverse();
    // Without this the cloned actions would not be tied to the copy's own matrix and velocity.
    copy->actions_.for_each([copy](ACTION::AC_LOOP_BASE* a) { a->set_frame(&copy->frame_); });
    copy->velocity_ = velocity_;
    copy->box_ = box_;
    copy->actions_active_ = actions_active_;
    return copy;
}

void OBJ_COLLECTION::flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent)
{
    // Folds the parent's placement into local_, so world_ = local_ below is the full placement
    // passed to the children.
    if (parent) transform(parent);
    world_ = local_;
    children_.reset_iterator();
    OBJ3D_BASE* child = children_.get_next();
    while (child) {
        // Read before the child is flattened, because the child may be deleted below and its link
        // would be gone.
        OBJ3D_BASE* following = child->next;
        const int before = out ? out->get_count() : 0;
        child->flatten(out, &world_);
        BOOL handed = FALSE;
        // Searches just the entries this child added. With 5 entries before and a nested
        // collection adding 3 leaves, 5 to 7 are compared; none is the collection itself, so it is
        // deleted, its own list already emptied.
        for (int i = before; out && i < out->get_count() && !handed; ++i) handed = out->get_unchecked(i) == child;
        // Nobody holds what did not go to out: emptied collections, markers,
        // grounds, every leaf when out is null.
        if (!handed) delete child;
        child = following;
    }
    // The children are now held by out or deleted, so the list must drop its pointers without
    // deleting them. Ownership then returns for children added later.
    children_.set_owner(FALSE);
    children_.clear();
    children_.set_owner(TRUE);
}
