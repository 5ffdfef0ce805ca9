/*
 * Loads a level's background objects, loop actions, light grid and sky box id, then runs them each
 * frame. load may work on another thread: it fills reading_ and moves the result to handed_ under
 * a lock, and join_loaded later moves that into the live lists. The public calls that use the live
 * lists join first, so new data appears at their start. reset must follow a load, as it installs
 * the grid and moves the sky box object from the list into SKYBOX, which then owns it.
 */
#include "graphics/bgobj_manager.h"

#include "effects/particles.h"
#include "effects/sound_actions.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "graphics/shadow_registry.h"
#include "motion/physik_engine.h"
#include "motion/pos_interpolator.h"

// ---------------------------------------------------------------------------
void SKYBOX::attach(OBJ_COLLECTION* c)
{
    // Attaching the same collection again must do nothing, as the delete below would destroy the
    // object being kept.
    if (c == collection_) return;
    delete collection_;
    collection_ = c;
}

void SKYBOX::release()
{
    delete collection_;
    collection_ = nullptr;
}

void SKYBOX::render()
{
    if (!collection_) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    RENDER_LIST* list = RENDER_LIST::get_instance();
    list->clear();
    if (const CAMERA* camera = r->get_camera()) {
        const D3DXVECTOR3 p = camera->get_position();
        // Placing the box at the camera keeps it centred on the viewer, so it never seems to come
        // nearer. Both matrices get the position before update runs.
        for (D3DXMATRIX* m : {collection_->get_local_matrix(), collection_->get_world_matrix()}) {
            m->_41 = p.x;
            m->_42 = p.y;
            m->_43 = p.z;
        }
    }
    collection_->update(nullptr);
    r->clear_zbuffer_stencil();
    if (r->begin_scene()) {
        // Starts as FALSE so that a failed query leaves the fog state alone; fog is switched back
        // on only if it was on before.
        DWORD fog = FALSE;
        r->get_render_state(platform::RS_FOGENABLE, &fog);
        if (fog) r->set_render_state(platform::RS_FOGENABLE, FALSE);
        list->render();
        if (fog) r->set_render_state(platform::RS_FOGENABLE, TRUE);
        r->end_scene();
    }
    list->clear();
}

// ---------------------------------------------------------------------------
BGOBJ_MANAGER::BGOBJ_MANAGER()
{
    D3DXMatrixIdentity(&frame_matrix_);
    // frame_ points at this object's own members, and loaded actions get a pointer to frame_, so
    // the manager must stay at one address while they live.
    frame_.world = &frame_matrix_;
    frame_.velocity = &frame_velocity_;
}

BGOBJ_MANAGER::~BGOBJ_MANAGER()
{
    actions_.clear();
    objects_.clear();
    sky_.release();
}

void BGOBJ_MANAGER::load(const char* file_name, PATH_INTERFACE* paths, const char* id_prefix)
{
    FILE_DESC file;
    if (!file_name) {
        log_printf("BGOBJ_MANAGER::load: no level file named; no background is loaded");
        return;
    }
    // The reader logs the name of a file that does not open.
    if (!file.open_read(file_name)) return;
    reading_name_ = file_name;
    char block[FILE_DESC::BLOCK_NAME_LENGTH];
    while (file.read_next_block(block, sizeof block)) {
        if (str_equal(block, "OBJECTS")) {
            load_objects(&file, paths, id_prefix);
        } else if (str_equal(block, "ACTIONS")) {
            load_actions(&file, paths, id_prefix);
        } else if (str_equal(block, "GLOBALS")) {
            load_globals(&file, paths);
        }
    }
    file.close();
    // The name was borrowed from the caller and may not outlive this call, so a lasting text takes
    // its place.
    reading_name_ = "a level file";
    {
        // The file is read before the lock is taken, so the other thread waits only for the lists
        // to be moved, not for the disk.
        std::lock_guard<std::mutex> lock(handed_lock_);
        move_loaded(&reading_, &handed_);
        has_handed_.store(true, std::memory_order_release);
    }
}

void BGOBJ_MANAGER::load_objects(FILE_DESC* file, PATH_INTERFACE* paths, const char* id_prefix)
{
    char keyword[FILE_DESC::NAME_LENGTH];
    while (file->read_section(keyword, sizeof keyword)) {
        if (OBJ3D_BASE::is_end(keyword) || OBJ3D_BASE::is_actions(keyword)) continue;
        char label[FILE_DESC::NAME_LENGTH];
        char id[ID_STRING::LENGTH];
        if (!file->read_word(label) || !file->read_word(id, sizeof id)) {
            log_printf("BGOBJ_MANAGER::load: %s ends inside the head of the section \"%s\"; no object is made",
                       reading_name_, keyword);
            return;
        }
        // Not ours: the level's own objects. Nothing more of it is read.
        if (id_prefix && !str_starts_with(id, id_prefix)) continue;
        OBJ3D_BASE* obj = OBJ3D_BASE::create(keyword, id);
        if (!obj) {
            log_printf("BGOBJ_MANAGER::load: %s: no object is made for the section \"%s\" (id \"%s\", near byte %ld); "
                       "its sections are read as top-level ones",
                       reading_name_, keyword, id, file->tell());
            continue;
        }
        obj->load(file, id, paths);
        // Pushing to the front reverses the file order: A, B, C are kept as C, B, A.
        reading_.objects.push_front(obj);
    }
}

void BGOBJ_MANAGER::load_actions(FILE_DESC* file, PATH_INTERFACE* paths, const char* id_prefix)
{
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_section(name, sizeof name)) {
        if (!str_equal(name, "LOOP_ACTIONS")) continue;
        // A separate list lets set_frame reach just the actions of this section before they join
        // the others. The return below means that only the first LOOP_ACTIONS section of a block
        // counts.
        LIST<ACTION::AC_LOOP_BASE*> read;
        ACTION::load_actions(file, &read, paths);
        read.for_each([this](ACTION::AC_LOOP_BASE* a) { a->set_frame(&frame_); });
        reading_.actions.take_front(&read);
        return;
    }
}

void BGOBJ_MANAGER::load_globals(FILE_DESC* file, PATH_INTERFACE* paths)
{
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_section(name, sizeof name)) {
        if (str_equal(name, "LEVELLIGHTS")) {
            // Read into reading_ and not into the shared LEVELLIGHTS, which the main thread may be
            // using; reset installs it later.
            LEVELLIGHTS::read_block(file, &reading_.grid, reading_name_);
            reading_.has_grid = TRUE;
        } else if (str_equal(name, "SKYBOX")) {
            char label[FILE_DESC::NAME_LENGTH];
            char id[ID_STRING::LENGTH];
            if (!file->read_word(label) || !file->read_word(id, sizeof id)) {
                log_printf("BGOBJ_MANAGER::load: %s ends inside the section \"SKYBOX\"; the sky box stays as it was",
                           reading_name_);
                return;
            }
            reading_.sky_id.copy(id);
            reading_.has_sky_id = TRUE;
        }
    }
}

void BGOBJ_MANAGER::move_loaded(LOADED* from, LOADED* to)
{
    to->objects.take_front(&from->objects);
    to->actions.take_front(&from->actions);
    // When two loads come before a join, their lists add up while the later sky id and grid
    // replace the earlier. A file without one of them leaves the waiting one in place, since the
    // flags are combined with "or".
    if (from->has_sky_id) to->sky_id = from->sky_id;
    if (from->has_grid) to->grid = from->grid;
    to->has_sky_id = to->has_sky_id || from->has_sky_id;
    to->has_grid = to->has_grid || from->has_grid;
    from->has_sky_id = FALSE;
    from->has_grid = FALSE;
}

void BGOBJ_MANAGER::join_loaded()
{
    // This check avoids the lock in frames where nothing was handed over.
    if (!has_handed_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(handed_lock_);
    objects_.take_front(&handed_.objects);
    actions_.take_front(&handed_.actions);
    if (handed_.has_sky_id) sky_.get_id()->set(&handed_.sky_id);
    if (handed_.has_grid) {
        grid_ = handed_.grid;
        has_grid_ = TRUE;
    }
    handed_.has_sky_id = FALSE;
    handed_.has_grid = FALSE;
    // Cleared while the lock is still held: after unlocking, a load could hand over new data and
    // set the flag, and clearing it then would leave that data waiting.
    has_handed_.store(false, std::memory_order_release);
}

BOOL BGOBJ_MANAGER::has_pending_grid()
{
    join_loaded();
    return has_grid_;
}

// ---------------------------------------------------------------------------
void BGOBJ_MANAGER::reset()
{
    join_loaded();
    LEVELLIGHTS* lights = LEVELLIGHTS::get_instance();
    // A grid is installed once per load; a later reset skips this and only applies the ambient
    // light again.
    if (has_grid_) {
        lights->install(grid_);
        has_grid_ = FALSE;
    }
    lights->apply_ambient();
    objects_.for_each([](OBJ3D_BASE* o) { o->reset(); });
    actions_.for_each([](ACTION::AC_LOOP_BASE* a) { a->start(); });
    OBJ3D_BASE* sky = objects_.find(sky_.get_id()->c_str());
    // The type is checked before the cast below. On a repeated reset the sky object is no longer
    // in the list, so the search normally finds nothing and the attached box stays.
    if (!sky || sky->get_type() != OBJ3D_BASE::TYPE_COLLECTION) return;
    // Ownership is switched off around the removal so that the list does not delete the object
    // SKYBOX is about to take. Afterwards update and find_obj no longer reach it through objects_.
    objects_.set_owner(FALSE);
    objects_.remove(sky);
    objects_.set_owner(TRUE);
    sky_.attach(static_cast<OBJ_COLLECTION*>(sky));
}

void BGOBJ_MANAGER::render()
{
    join_loaded();
    PHYSIKENGINE::get_instance()->update();
    LEVELLIGHTS* lights = LEVELLIGHTS::get_instance();
    // The light grid steps once before the sky box and once after it, so the sky box and what is
    // drawn later fall into separate light frames.
    lights->next_frame();
    sky_.render();
    lights->next_frame();
    PS2::PMANAGER::get_instance()->update();
}

void BGOBJ_MANAGER::update()
{
    join_loaded();
    objects_.for_each([](OBJ3D_BASE* o) { o->update(nullptr); });
    actions_.for_each(ACTION::update_cb);
}

void BGOBJ_MANAGER::clear()
{
    join_loaded();
    // Objects and actions are all stopped before the first of them is deleted. The sky box left
    // objects_ in reset, so it needs its own release.
    objects_.for_each([](OBJ3D_BASE* o) { o->stop(); });
    actions_.for_each([](ACTION::AC_LOOP_BASE* a) { a->stop(); });
    objects_.clear();
    actions_.clear();
    sky_.release();
}

LIST<ACTION::AC_LOOP_BASE*>* BGOBJ_MANAGER::get_actions()
{
    join_loaded();
    return &actions_;
}

LIST<OBJ3D_BASE*>* BGOBJ_MANAGER::get_objects()
{
    join_loaded();
    return &objects_;
}

OBJ3D_BASE* BGOBJ_MANAGER::find_obj(const char* id)
{
    join_loaded();
    if (!id) return nullptr;
    // A top-level object wins over one of the same id inside a collection. Otherwise the
    // collections are searched in list order and the first hit ends the loop.
    if (OBJ3D_BASE* top = objects_.find(id)) return top;
    OBJ3D_BASE* found = nullptr;
    for (OBJ3D_BASE* o = objects_.get_first(); o && !found; o = o->next) {
        if (o->get_type() == OBJ3D_BASE::TYPE_COLLECTION) found = static_cast<OBJ_COLLECTION*>(o)->find_obj(id);
    }
    return found;
}

// ---------------------------------------------------------------------------
BGOBJ_MNGR::BGOBJ_MNGR()
{
    // Function statics are destroyed in reverse order of completed construction. Asking for these
    // here completes such statics before this manager, so they still exist when its destructor
    // deletes objects and actions.
    D3D_RENDERER::get_instance();
    RENDER_LIST::get_instance();
    LEVELLIGHTS::get_instance();
    PS2::PMANAGER::get_instance();
    STENCIL_SHADOW_MANAGER::get_instance();
    POS_INTERPOLATOR::NO_IP::get_instance();
    ACTION::AC_LOOPSOUND::get_active_list();
}

BGOBJ_MNGR* BGOBJ_MNGR::get_instance()
{
    static BGOBJ_MNGR instance;
    return &instance;
}
