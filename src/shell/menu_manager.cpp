/*
 * Loads the menus with their lights and pointer, shows one menu at a time and carries out the
 * change to the next. set_menu() stores a request; a running menu first plays out its close
 * through die() and update(), and its stop() then calls switch_menu(), which starts the requested
 * menu or, without one, takes the level off pause. The current, requested and previous menu are
 * plain pointers into the list the manager owns, so init() must build that list before a menu can
 * be asked for.
 */
#include "shell/menu_manager.h"

#include <string>

#include "effects/level_lights.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "platform/system_window.h"
#include "shell/ktinput_handler.h"
#include "world/level.h"

namespace {

// Read only by init(), so a test has to set it before that call; null means make_menu().
MENU_MNGR::MAKE_MENU g_make_menu_for_tests = nullptr;

const FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }

// The active camera's world matrix; null without a camera.
const D3DXMATRIX* camera_world()
{
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    return camera ? camera->get_world_matrix() : nullptr;
}

std::string menu_path(const char* file_name)
{
    const char* path = LEVEL::get_instance()->get_path_interface()->get_path(MENU_MNGR::MENU::FOLDER_KIND, file_name);
    return path ? path : "";
}

// Opens a scene of the menu folder and reads up to the id word of its first
// "OBJ_COLLECTION" section, so that the collection body is next. False (one
// log line naming who and the file) when the file is missing, has no
// "OBJECTS" block or no such section.
BOOL open_scene(FILE_DESC* file, const char* file_name, const char* who, char* id, int id_size)
{
    const std::string path = menu_path(file_name);
    if (path.empty() || !LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str()) ||
        !file->open_read(path.c_str())) {
        log_printf("%s: no scene \"%s\"; it stays empty", who, path.c_str());
        return FALSE;
    }
    if (!file->find_objects_block()) {
        log_printf("%s: \"%s\" has no OBJECTS block; it stays empty", who, path.c_str());
        return FALSE;
    }
    char section[FILE_DESC::NAME_LENGTH];
    while (file->read_section(section)) {
        if (!str_equal(section, "OBJ_COLLECTION")) continue;
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        id[0] = '\0';
        file->read_word(id, id_size);
        return TRUE;
    }
    log_printf("%s: \"%s\" has no OBJ_COLLECTION section; it stays empty", who, path.c_str());
    return FALSE;
}

// Installs a creater for the life of the scope and puts the one before back.
class CREATER_SCOPE {
public:
    // The old creater is saved before the body replaces it, so scopes can nest and each puts back
    // what it found.
    explicit CREATER_SCOPE(ACTION::CREATER_BASE* creater) : previous_(ACTION::get_creater())
    {
        ACTION::set_creater(creater);
    }
    ~CREATER_SCOPE() { ACTION::set_creater(previous_); }

private:
    ACTION::CREATER_BASE* previous_;
};

MENU_MNGR::MENU_CREATER g_menu_creater;

}  // namespace

// ---- The light switch ---------------------------------------------------------

MENU_MNGR::RJOB_TOGGLE_TO_MENU_LIGHTS::RJOB_TOGGLE_TO_MENU_LIGHTS()
{
    depth = 1e9f;
    transparent = TRUE;
    layer = LAYER;
    sub_order = 0;
}

// Runs when the render list gets to the job, not when update() adds it, so the change of lights
// falls within the frame's drawing.
void MENU_MNGR::RJOB_TOGGLE_TO_MENU_LIGHTS::render() { MENU_MNGR::get_instance()->activate_menu_lights(); }

// ---- Menu actions ---------------------------------------------------------------

BOOL MENU_MNGR::M_AC_TEXTURE_ANIM::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    // The trigger is looked up after the base load and may still be missing. Real time keeps the
    // animation going while the level is paused.
    const BOOL ok = AC_TEXTURE_ANIM::load(file, id, paths);
    if (get_trigger()) get_trigger()->set_real_time(TRUE);
    return ok;
}

MENU_MNGR::M_AC_ANIMATED_POINTLIGHT::M_AC_ANIMATED_POINTLIGHT() { get_colors()->set_real_time(TRUE); }

ACTION::AC_LOOP_BASE* MENU_MNGR::MENU_CREATER::create(const char* keyword)
{
    if (str_equal(keyword, "AC_ANIMATED_POINTLIGHT")) return NEW M_AC_ANIMATED_POINTLIGHT;
    if (str_equal(keyword, "AC_TEXTURE_ANIM")) return NEW M_AC_TEXTURE_ANIM;
    return nullptr;
}

// ---- A menu ---------------------------------------------------------------------

MENU_MNGR::MENU::MENU() { collider.kind = COLLISION_MNGR::KIND_NONE; }

void MENU_MNGR::MENU::load(const char* name)
{
    menu_name_.set(name);
    FILE_DESC file;
    char id[ID_STRING::LENGTH];
    const std::string file_name = std::string(name ? name : "") + ".dsc";
    if (!open_scene(&file, file_name.c_str(), "MENU_MNGR::MENU::load", id, sizeof id)) return;
    {
        CREATER_SCOPE creater(&g_menu_creater);
        // The menu is loaded under the name it was asked for, not the id in the scene, since
        // find_menu() searches by that name.
        ACTOR::load(&file, name, LEVEL::get_instance()->get_path_interface());
    }
    set_render_priority(LAYER, 0);
}

// load() does not call this, and it must come after load(), which sets the name used here. The
// events are read before the sections because the hooks are loaded against them.
BOOL MENU_MNGR::MENU::load_settings()
{
    const std::string path = menu_path((std::string(menu_name_.c_str()) + ".Menu").c_str());
    // The event pass logs a missing file; the hooks then stay empty.
    events.load_path(path.c_str(), &owner_info);
    FILE_DESC file;
    if (path.empty() || !LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str()) ||
        !file.open_read(path.c_str())) {
        return FALSE;
    }
    EVENT_MNGR::SOURCE_SCOPE source(path.c_str());
    read_settings(&file);
    return TRUE;
}

void MENU_MNGR::MENU::read_settings(FILE_DESC* file)
{
    char section[FILE_DESC::NAME_LENGTH];
    while (file->read_section(section)) {
        if (!str_equal(section, "SETTINGS")) continue;
        // The order is fixed: start hooks, close hooks, then a label and the duration. A later
        // section's duration replaces an earlier one.
        on_start_events.load(file, &events);
        on_die_events.load(file, &events);
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        float duration = 0.0f;
        file->read_float(&duration);
        // A duration that is no number, or below 0, closes at once.
        close_duration_ = duration > 0.0f && duration < 1e30f ? duration : 0.0f;
    }
}

void MENU_MNGR::MENU::reset()
{
    input_enabled_ = TRUE;
    // Listeners last for one showing and must register again after each reset().
    notifies_.clear();
    closing_ = FALSE;
    owner_info.active = 1;
    OBJ_COLLECTION::set_flags(TRUE);
    update_matrix(camera_world());
    OBJ_COLLECTION::reset();
    set_actions_paused("OnStart", FALSE);
    for (const char* group : {"OnHit", "OnHitInv", "OnShoot", "OnDie"}) set_actions_paused(group, TRUE);
    // Fired last, when flags, matrix and actions have their starting state, so nothing here
    // overwrites what an event changes.
    on_start_events.fire();
}

void MENU_MNGR::MENU::update(const D3DXMATRIX* parent_world)
{
    if (closing_ && timer()->check_interval_real(&close_end_, 0.0f)) {
        // stop() may already have started the next menu through the manager, so nothing more of
        // this one may run.
        stop();
        return;
    }
    ACTOR::update(parent_world);
}

void MENU_MNGR::MENU::die()
{
    // A copy: a notify may register or drop others while it is told.
    const std::vector<NOTIFY*> told = notifies_;
    for (NOTIFY* n : told) n->on_menu_closing();
    closing_ = TRUE;
    // With a duration of 0.5 and a real time of 10, the menu goes on updating until the clock
    // reaches 10.5, and update() then stops it.
    close_end_ = timer()->get_real_time() + close_duration_;
    ACTOR::die();
}

void MENU_MNGR::MENU::stop()
{
    // The old menu must be finished first, because switch_menu() resets the next one, which can be
    // this same menu.
    stop_menu();
    MENU_MNGR::get_instance()->switch_menu();
}

void MENU_MNGR::MENU::stop_menu()
{
    // The list is emptied before the calls, so a second stop tells nobody again and a listener
    // that registers during its call is not wiped.
    const std::vector<NOTIFY*> told = notifies_;
    notifies_.clear();
    for (NOTIFY* n : told) n->on_menu_closed();
    OBJ_COLLECTION::stop();
    restore_posips();
    events.reset();
}

void MENU_MNGR::MENU::on_char(WPARAM code, LPARAM)
{
    // 27 is the Escape key as WM_CHAR delivers it.
    if (code == 27) MENU_MNGR::get_instance()->go_back();
}

// ---- Lights and pointer ---------------------------------------------------------

void MENU_MNGR::MENU_LIGHTS::load()
{
    FILE_DESC file;
    char id[ID_STRING::LENGTH];
    if (!open_scene(&file, "MenuLights.dsc", "MENU_MNGR::MENU_LIGHTS::load", id, sizeof id)) return;
    OBJ_COLLECTION::load(&file, id, LEVEL::get_instance()->get_path_interface());
}

void MENU_MNGR::MOUSE::load()
{
    FILE_DESC file;
    char id[ID_STRING::LENGTH];
    if (!open_scene(&file, "Mouse.dsc", "MENU_MNGR::MOUSE::load", id, sizeof id)) return;
    {
        CREATER_SCOPE creater(&g_menu_creater);
        OBJ_COLLECTION::load(&file, id, LEVEL::get_instance()->get_path_interface());
    }
    // Half a unit nearer than the pointer's z in the scene: a z of 5 gives 4.5. update() puts the
    // object at this distance along the cursor ray.
    pointer_distance_ = get_local_matrix()->_43 - 0.5f;
    set_render_priority(3050, 0);
}

void MENU_MNGR::MOUSE::update(const D3DXMATRIX*)
{
    RAY ray;
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    // This also covers the camera used below: without one there is no ray.
    if (!get_cursor_ray(&ray)) return;
    D3DXVECTOR3 p, ahead, forward, up, right;
    ray.get_point(&p, pointer_distance_);
    ray.get_point(&ahead, pointer_distance_ + 1.0f);
    forward = ahead - p;
    const D3DXMATRIX* cam = camera->get_world_matrix();
    const D3DXVECTOR3 x_axis(cam->_11, cam->_12, cam->_13);
    // Builds axes that point along the ray without rolling against the camera. With forward on z
    // and the camera's x axis on x, z cross x gives y for up, and y cross z gives x for right; the
    // order of the factors decides the signs.
    D3DXVec3Cross(&up, &forward, &x_axis);
    D3DXVec3Cross(&right, &up, &forward);
    D3DXVec3Normalize(&forward, &forward);
    D3DXVec3Normalize(&up, &up);
    D3DXVec3Normalize(&right, &right);
    D3DXMATRIX* m = get_local_matrix();
    D3DXMatrixIdentity(m);
    m->_11 = right.x, m->_12 = right.y, m->_13 = right.z;
    m->_21 = up.x, m->_22 = up.y, m->_23 = up.z;
    m->_31 = forward.x, m->_32 = forward.y, m->_33 = forward.z;
    m->_41 = p.x, m->_42 = p.y, m->_43 = p.z;
    // No parent is passed because the matrix is already in world space.
    OBJ_COLLECTION::update(nullptr);
}

// ---- The manager ----------------------------------------------------------------

BOOL MENU_MNGR::get_cursor_ray(RAY* out)
{
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera || !out) return FALSE;
    const KTINPUT_HANDLER* input = KTINPUT_HANDLER::get_instance();
    camera->get_pick_ray(out, input->get_cursor_x(), input->get_cursor_y());
    return TRUE;
}

MENU_MNGR* MENU_MNGR::get_instance()
{
    static MENU_MNGR instance;
    return &instance;
}

MENU_MNGR::~MENU_MNGR() = default;

void MENU_MNGR::set_menu_maker_for_tests(MAKE_MENU make) { g_make_menu_for_tests = make; }

void MENU_MNGR::init()
{
    // Lets a second init() start from nothing instead of adding to the old list.
    delete_menus();
    menu_lights_ = std::make_unique<MENU_LIGHTS>();
    menu_lights_->load();
    mouse_ = std::make_unique<MOUSE>();
    mouse_->load();
    current_menu_ = requested_menu_ = previous_menu_ = nullptr;
    for (const char* name : MENU_NAMES) {
        MENU* menu = g_make_menu_for_tests ? g_make_menu_for_tests(name) : make_menu(name);
        if (!menu) continue;
        menu->load(name);
        menus_.emplace_back(menu);
    }
}

// Forgets the menus without stopping them: no listener is told, and the level's pause stays as it
// is.
void MENU_MNGR::reset() { current_menu_ = requested_menu_ = previous_menu_ = nullptr; }

void MENU_MNGR::update()
{
    if (!current_menu_) return;
    current_menu_->update(camera_world());
    // The menu's update may have stopped it and resumed the game.
    if (!current_menu_) return;
    if (mouse_) mouse_->update(nullptr);
    RENDER_LIST::get_instance()->add_job(&lights_job_);
}

void MENU_MNGR::release()
{
    // A request made during the close must not start a menu that is deleted
    // below without its stop.
    requested_menu_ = nullptr;
    // With no request left, the switch_menu() inside stop() clears current_menu_ and takes the
    // level off pause, so the level must still exist here.
    if (current_menu_) {
        current_menu_->stop();
        if (mouse_) mouse_->stop();
        if (menu_lights_) menu_lights_->stop();
    }
    delete_menus();
}

void MENU_MNGR::delete_menus()
{
    menus_.clear();
    mouse_.reset();
    menu_lights_.reset();
    current_menu_ = requested_menu_ = previous_menu_ = nullptr;
}

void MENU_MNGR::render_bounding_box()
{
    if (current_menu_) current_menu_->render_bbox(0, 0);
}

MENU_MNGR::MENU* MENU_MNGR::find_menu(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& menu : menus_) {
        if (str_equal(menu->get_id()->c_str(), name)) return menu.get();
    }
    return nullptr;
}

void MENU_MNGR::set_menu(const char* name)
{
    // An unknown or null name gives null, which asks for no menu at all.
    requested_menu_ = find_menu(name);
    if (requested_menu_ == current_menu_) return;
    if (current_menu_) {
        // During a close only the target changes: with A closing, a request for B and then C opens
        // C, and the close does not start over. Asking for the closing menu itself opens it anew.
        if (!current_menu_->is_closing()) current_menu_->die();
    } else {
        switch_menu();
    }
}

void MENU_MNGR::switch_menu()
{
    // Only one step is remembered: going back from B to A makes B the previous menu, so going back
    // again returns to B.
    previous_menu_ = current_menu_;
    current_menu_ = requested_menu_;
    requested_menu_ = nullptr;
    if (current_menu_) {
        current_menu_->reset();
        if (mouse_) mouse_->reset();
        if (menu_lights_) menu_lights_->reset();
    } else {
        LEVEL::get_instance()->set_pause(FALSE);
    }
}

void MENU_MNGR::go_back() { set_menu(previous_menu_ ? previous_menu_->get_id()->c_str() : nullptr); }

LRESULT MENU_MNGR::handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (!current_menu_) return platform::def_window_proc(hwnd, msg, wparam, lparam);
    switch (msg) {
    // Returning 0 keeps WM_CLOSE from the default procedure, which would destroy the window at
    // once; here only the level's state is set to QUIT.
    case WM_CLOSE:
        LEVEL::get_instance()->set_state(LEVEL::QUIT);
        return 0;
    case WM_CHAR:
        current_menu_->on_char(wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        current_menu_->on_lbutton_down();
        return 0;
    case WM_LBUTTONUP:
        current_menu_->on_lbutton_up();
        return 0;
    default:
        return platform::def_window_proc(hwnd, msg, wparam, lparam);
    }
}

void MENU_MNGR::activate_menu_lights()
{
    LEVELLIGHTS::get_instance()->next_frame();
    // The camera's matrix as parent makes the menu lights move with the view.
    if (menu_lights_) menu_lights_->update(camera_world());
}
