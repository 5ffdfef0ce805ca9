/*
 * Runs one level from loading to teardown on a single shared object. The run method sets the name
 * and paths, has the loader fill the managers, calls start, then repeats pump, update, render and
 * present while the state is RUNNING, and finishes with end. Messages reach the game inside the
 * pump, and the state they set is what stops the loop. Update moves the scroll position first and
 * queues render jobs; render draws that queue and empties it, so jobs live for one frame. The
 * frame timer, the render list and the managers are shared singletons that outlive a level, so
 * start resets them and end clears them.
 */
#include "world/level_loader.h"
#include "world/landscape.h"
#include "world/level.h"

#include <cstring>
#include <string>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "effects/font3d.h"
#include "effects/level_lights.h"
#include "effects/particles.h"
#include "foundation/exit_trace.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/bgobj_manager.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/flat_shadow.h"
#include "graphics/obj_collection.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "platform/system_window.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "shell/cockpit.h"
#include "shell/menu_manager.h"
#include "world/collision_manager.h"
#include "world/level_passes.h"

namespace {

// The codes, in the order they are tested; none holds another.
enum CHEAT { MORE_CONTINUES, MORE_LIVES, ALL_WEAPONS, NO_FIRING, FAST_SCROLL, INVINCIBLE, CHEAT_COUNT };
// Indexed by CHEAT, so both lists must keep the same order. A code must also fit in the TYPED_KEYS
// window of 16 characters; the longest, with 14, is still found after two more keys.
constexpr const char* CHEAT_CODES[CHEAT_COUNT] = {
    "ONEMORE",         // 7
    "EXTRALIVES",      // 10
    "HEAVYARTILLERY",  // 14
    "SILENT",          // 6
    "FASTLANE",        // 8
    "IRONCLADHULLS",   // 13
};
constexpr float CHEAT_SECONDS = 45.0f;
constexpr float CHEAT_SCROLL_SPEED = 10.0f;
constexpr int INVINCIBLE_STATE = 4;

constexpr float LISTENER_MAX_SPEED = 100.0f;
constexpr D3DCOLOR INFO_TEXT_COLOUR = 0xFFFFFF00;  // opaque yellow

}  // namespace

// ---- Input holders ----------------------------------------------------------

void LEVEL::INPUT_EVENTHOLDER::set_input(const char* keyword)
{
    // One keyword and what it waits for. The key stays 0 for mouse and joystick entries, because
    // matches compares it for key messages only.
    struct INPUT {
        const char* keyword;
        UINT message;
        int key;
    };
    // Letters and digits have their upper-case character as key code, whatever
    // the keyboard layout puts them on.
    static constexpr INPUT INPUTS[] = {
        {"MOUSEMOVE", WM_MOUSEMOVE, 0},     {"LBUTTONDOWN", WM_LBUTTONDOWN, 0}, {"LBUTTONUP", WM_LBUTTONUP, 0},
        {"RBUTTONDOWN", WM_RBUTTONDOWN, 0}, {"RBUTTONUP", WM_RBUTTONUP, 0},     {"JOYSTICKBUTTON1", WM_USER + 1, 0},
        {"JOYSTICKBUTTON2", WM_USER + 2, 0}, {"JOYSTICKBUTTON3", WM_USER + 3, 0}, {"JOYSTICKBUTTON4", WM_USER + 4, 0},
        {"JOYSTICKBUTTON5", WM_USER + 5, 0}, {"SPACEDOWN", WM_KEYDOWN, VK_SPACE}, {"SPACEUP", WM_KEYUP, VK_SPACE},
        {"RETURNDOWN", WM_KEYDOWN, VK_RETURN}, {"RETURNUP", WM_KEYUP, VK_RETURN}, {"1DOWN", WM_KEYDOWN, '1'},
        {"2DOWN", WM_KEYDOWN, '2'},         {"3DOWN", WM_KEYDOWN, '3'},         {"4DOWN", WM_KEYDOWN, '4'},
        {"5DOWN", WM_KEYDOWN, '5'},         {"KDOWN", WM_KEYDOWN, 'K'},         {"F1DOWN", WM_KEYDOWN, VK_F1},
        {"F2DOWN", WM_KEYDOWN, VK_F2},      {"F3DOWN", WM_KEYDOWN, VK_F3},      {"F4DOWN", WM_KEYDOWN, VK_F4},
        {"F5DOWN", WM_KEYDOWN, VK_F5},      {"F6DOWN", WM_KEYDOWN, VK_F6},      {"F7DOWN", WM_KEYDOWN, VK_F7},
        {"F8DOWN", WM_KEYDOWN, VK_F8},
    };
    // Cleared before the search, so an unknown keyword leaves message at 0 even when the holder
    // had an input before; matches refuses 0.
    message = 0;
    key = 0;
    for (const INPUT& in : INPUTS) {
        if (str_equal(keyword, in.keyword)) {
            message = in.message;
            key = in.key;
            return;
        }
    }
}

BOOL LEVEL::INPUT_EVENTHOLDER::matches(UINT msg, WPARAM wparam) const
{
    // The test for 0 comes first because 0 is itself a message number (WM_NULL): a holder without
    // input would otherwise answer to it.
    if (message == 0 || msg != message) return FALSE;
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) return wparam == static_cast<WPARAM>(key) ? TRUE : FALSE;
    return TRUE;
}

// ---- Construction -------------------------------------------------------------

LEVEL* LEVEL::get_instance()
{
    // Built on the first call and destroyed at program exit, in reverse order of construction. The
    // singletons that the constructor calls up are finished before this one is, and therefore go
    // after it.
    static LEVEL instance;
    return &instance;
}

LEVEL::LEVEL()
{
    paused_sounds_.set_owner(FALSE);
    shadow_casters_.set_owner(FALSE);
    frontline_.set_owner(TRUE);
    // The level's destructor deletes collections, which release meshes and
    // render jobs: the renderer and the render list must outlive it.
    D3D_RENDERER::get_instance();
    RENDER_LIST::get_instance();
}

LEVEL::~LEVEL() { EXIT_TRACE::note("LEVEL"); }

// ---- The run ------------------------------------------------------------------

void LEVEL::run(const char* level_name)
{
    KTINPUT_HANDLER::get_instance()->reset();
    // Set before loading, since the run before left LEAVE or QUIT here. A state set while the
    // loader works is kept: the loop then runs no frame, but start and end still run as a pair.
    set_state(RUNNING);
    // A null name becomes an empty one. The name and the paths must stand before the loader is
    // built, because load reads both.
    level_name_.set(level_name ? level_name : "");
    GAME* game = GAME::get_instance();
    paths_.set_roots(game->get_root_path(), game->get_data_root_path());
    paths_.set_level(level_name_.c_str());
    {
        // The loader lives only inside this block, so it is destroyed before start resets the
        // managers it had filled.
        LEVEL_LOADER loader;
    }
    start();
    TEST_MODE::level_started(level_name_.c_str());
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    // The state is tested only between frames. When the pump or update changes it, the rest of
    // that frame still runs, with render dropping its jobs instead of drawing them.
    while (get_state() == RUNNING) {
        pump_messages();
        update();
        render();
        TEST_MODE::before_present();
        renderer->present(0);
        TEST_MODE::after_present();
    }
    end();
    TEST_MODE::level_ended(level_name_.c_str());
}

void LEVEL::pump_messages()
{
    MSG msg;
    // With no window given, this takes the messages of all windows of the thread, and WM_QUIT too.
    // The queue is emptied before the frame goes on.
    while (platform::peek_message(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leaves the level, unless a close request of this pump already quits the game.
            if (get_state() == RUNNING) set_state(LEAVE);
            continue;
        }
        platform::translate_message(&msg);
        platform::dispatch_message(&msg);
    }
}

// One of the two files is enough. With FALSE, load skips the scene and settings readers but still
// sets up all the managers, so the level can run empty.
BOOL LEVEL::level_folder_has_files()
{
    const std::string folder = platform::native_path(paths_.get_folder(FOLDER_KIND));
    if (!platform::fs_is_folder(folder.c_str())) {
        log_printf("LEVEL::load: the level folder %s is missing; level \"%s\" runs empty", folder.c_str(),
                   level_name_.c_str());
        return FALSE;
    }
    const BOOL scene = platform::fs_exists(paths_.get_path(FOLDER_KIND, "Level.DSC"));
    const BOOL settings = platform::fs_exists(paths_.get_path(FOLDER_KIND, "Level.txt"));
    if (!scene && !settings) {
        log_printf("LEVEL::load: the level folder %s holds neither Level.DSC nor Level.txt; level \"%s\" runs empty",
                   folder.c_str(), level_name_.c_str());
        return FALSE;
    }
    return TRUE;
}

void LEVEL::load()
{
    // A level without its folder runs empty, and says so once.
    const BOOL has_files = level_folder_has_files();
    // Set here as well as in start, so that whatever reads the scroll position during loading sees
    // the level's beginning and not the place where the last level stopped.
    scroll_pos_ = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    // The sounds of the level before are gone (its end released them all). The
    // cheat sound is one of the game's sounds, there for an empty level too.
    cheat_sound_.sound = nullptr;
    cheat_sound_.set_sound("cheat.wav", &paths_);
    // An empty level has said so once; its missing level files say nothing more.
    if (has_files) {
        // A missing "Level.DSC" is logged once, by the frontline reader's open;
        // the background reader is not sent after it.
        if (load_frontline_collections()) {
            STRING<PATH_INTERFACE::PATH_LENGTH> scene;
            scene.set(paths_.get_path(FOLDER_KIND, "Level.DSC"));
            BGOBJ_MNGR::get_instance()->load(scene.c_str(), &paths_, "Bg_");
        }
        load_level_txt();
    }
    COCKPIT::get_instance()->create();
    MENU_MNGR::get_instance()->init();
    LANDSCAPE::get_instance()->load();
    PLAYER::get_instance()->create_vehicles();
    ENEMY_MNGR::get_instance()->load();
    load_precreate();
    // The camera belongs to the main thread: a threaded load's loader sets it.
    if (!LEVEL_LOADER::is_loading_thread()) apply_camera_clip();
}

void LEVEL::apply_camera_clip()
{
    if (CAMERA* camera = D3D_RENDERER::get_instance()->get_camera()) camera->set_clip(0.1f, 200.0f);
}

// Brings the managers from loaded to ready. It relies on load having run, and its order counts:
// clearing comes first, then the resets that build on it, and the start events last.
void LEVEL::start()
{
    RENDER_LIST* render_list = RENDER_LIST::get_instance();
    render_list->clear();
    GAME::get_instance()->get_camera_move()->reset_mode();
    scroll_pos_ = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    // Written directly and not through set_pause, which would return early when the flag is
    // already FALSE and would otherwise walk the loop sounds. The timer's half of the pause is
    // undone separately below.
    paused_ = FALSE;
    // Must come before the players start and the landscape adds its collider; clearing later would
    // throw away what they register.
    COLLISION_MNGR::get_instance()->clear();
    render_list->clear();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->reset();
    // A level left during its pause set the game frame time to 0, which the
    // clock's reset keeps: the next level would stand still for ten frames.
    timer->pause(FALSE);
    start_camera();
    check_stencil();
    COCKPIT::get_instance()->reset();
    MENU_MNGR::get_instance()->reset();
    BGOBJ_MNGR::get_instance()->reset();
    PLAYER::get_instance()->start_level();
    ENEMY_MNGR::get_instance()->reset_sequence();
    LANDSCAPE::get_instance()->add_collider();
    // Lifts a firing block that the SILENT code may have left running when the level before ended.
    SHOT_MNGR::get_instance()->allow_fire();
    for (int i = 0; i < frontline_.get_count(); ++i) frontline_.get_unchecked(i)->reset();
    // Fired last, so the level's start events act on managers, camera and frontline that are
    // already reset.
    start_holder_.fire();
}

void LEVEL::update()
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    // The scroll moves before anything else, so everything updated below sees the same position
    // within a frame. At a speed of 10 units per second, a frame of 0.05 seconds adds 0.5 to z.
    scroll_pos_.z += renderer->get_frametimer()->scale_by_frame_time(scroll_speed_);
    KTINPUT_HANDLER::get_instance()->update();
    if (SOUND_MNGR* sound = SOUND_MNGR::get_instance()) sound->update_listener(LISTENER_MAX_SPEED);
    BGOBJ_MNGR* background = BGOBJ_MNGR::get_instance();
    background->render();
    background->update();
    RENDER_LIST* render_list = RENDER_LIST::get_instance();
    // Both the level and the player's game setting must allow shadows. The jobs are members of
    // this object and are queued anew each frame, because render empties the list.
    if (shadows_enabled && GAME::get_instance()->is_shadows_on()) {
        render_list->add_job(&rjob_low_shadows_);
        render_list->add_job(&rjob_high_shadows_);
    }
    if (water_enabled) render_list->add_job(&rjob_water_);
    D3DXMATRIX scroll;
    D3DXMatrixTranslation(&scroll, scroll_pos_.x, scroll_pos_.y, scroll_pos_.z);
    // Each collection gets the same translation by the scroll position, which is how the frontline
    // travels along with it.
    for (int i = 0; i < frontline_.get_count(); ++i) frontline_.get_unchecked(i)->update(&scroll);
    event_mngr_.update();
    COCKPIT::get_instance()->update();
    MENU_MNGR::get_instance()->update();
    BONUS_MNGR::get_instance()->update();
    LANDSCAPE::get_instance()->update();
    ENEMY_MNGR::get_instance()->update();
    SHOT_MNGR::get_instance()->update();
    PLAYER::get_instance()->update();
    // Both collision steps wait until enemies, shots and players have been updated, so they test
    // positions of the same frame. Moved further up, they would mix new positions with those of
    // the frame before.
    SHOT_MNGR::get_instance()->collide();
    PLAYER::get_instance()->check_collisions();
}

void LEVEL::render()
{
    RENDER_LIST* render_list = RENDER_LIST::get_instance();
    // The level was left during this frame. The queued jobs are dropped undrawn, so none of them
    // is still in the list when end takes the objects apart.
    if (get_state() != RUNNING) {
        render_list->clear();
        return;
    }
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    renderer->clear_zbuffer_stencil();
    // With the function at ALWAYS and the pass operation at REPLACE, each pixel that passes the
    // depth test writes the reference value, here 0, into the stencil buffer. A job that needs
    // another mark has to set its own reference.
    renderer->set_render_state(platform::RS_STENCILENABLE, TRUE);
    renderer->set_render_state(platform::RS_STENCILFUNC, platform::CMP_ALWAYS);
    renderer->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
    renderer->set_stencil_ref(0);
    // When the scene cannot begin, nothing is drawn and end_scene is not called, but the list is
    // still emptied below. Otherwise the next frame would add its jobs to the old ones.
    if (renderer->begin_scene()) {
        render_list->render_sorted();
        run_debug_views();
        draw_info_text();
        renderer->end_scene();
    }
    render_list->clear();
}

// Runs after the sorted jobs, so these views are drawn over the finished picture. Mode 2 includes
// what mode 1 shows; any value other than 1 and 2 draws nothing.
void LEVEL::run_debug_views()
{
    const int mode = GAME::get_instance()->get_debug_mode();
    if (mode == 1) {
        SHOT_MNGR::get_instance()->draw_debug();
    } else if (mode == 2) {
        SHOT_MNGR::get_instance()->draw_debug();
        LANDSCAPE::get_instance()->draw_debug();
        ENEMY_MNGR::get_instance()->render_bounding_boxes();
        PLAYER::get_instance()->render_bounding_boxes();
        BONUS_MNGR::get_instance()->render_bounding_boxes();
        MENU_MNGR::get_instance()->render_bounding_box();
    }
}

void LEVEL::draw_info_text()
{
    if (!str_equal(level_name_.c_str(), "MainMenu")) return;
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    // Placed from the bottom edge: a height of 600 gives y = 580.
    renderer->draw_text(5, renderer->get_height() - 20, "V1.0", INFO_TEXT_COLOUR);
}

// Takes down what load and start built. Recordings and pending events go first, while the players
// and managers they refer to still exist; the sounds go last, after their users have been cleared.
void LEVEL::end()
{
    stop_player_recording();
    event_mngr_.clear();
    LEVELLIGHTS::get_instance()->remove_notify();
    MENU_MNGR::get_instance()->release();
    // All collections are stopped before the container is cleared, because clearing deletes them.
    for (int i = 0; i < frontline_.get_count(); ++i) frontline_.get_unchecked(i)->stop();
    frontline_.clear();
    // These pointers lead into the collections just deleted, so they are dropped at once and must
    // not be followed in between.
    shadow_casters_.clear();
    FLAT_SHADOW_MANAGER::get_instance()->clear_lights();
    BGOBJ_MNGR::get_instance()->clear();
    SHOT_MNGR::get_instance()->clear();
    LANDSCAPE::get_instance()->clear();
    PLAYER::get_instance()->release();
    ENEMY_MNGR::get_instance()->clear();
    BONUS_MNGR::get_instance()->clear();
    COCKPIT::get_instance()->destroy();
    PS2::PMANAGER::get_instance()->clear();
    RENDER_LIST::get_instance()->clear();
    input_holders_.clear();
    // Its events are gone: a next level without [SETTINGS] must not start them.
    start_holder_.clear();
    posip_pool_.clear();
    posip_reports_.clear();
    COLLISION_MNGR::get_instance()->clear();
    paused_sounds_.clear();
    // Every owner has stopped its loop sounds by now; one still running belongs
    // to nothing of the level. The list does not own them: stopping one takes
    // it out.
    ACTION::AC_LOOPSOUND::ACTIVE_LIST* loops = ACTION::AC_LOOPSOUND::get_active_list();
    while (ACTION::AC_LOOPSOUND* loop = loops->get_first()) loop->stop();
    FONT3D_MNGR::get_instance()->clear();
    // Comes after the loop sounds were stopped, which still need their sounds. The cheat sound's
    // pointer is then set to null, as it would otherwise refer to a released sound.
    if (SOUND_MNGR* sound = SOUND_MNGR::get_instance()) sound->release_all();
    cheat_sound_.sound = nullptr;
}

// As the stop script event with both flags: a recording of a playing player
// is written before the level goes.
void LEVEL::stop_player_recording() { KTINPUT_HANDLER::SET::stop_players(TRUE, TRUE); }

void LEVEL::abandon()
{
    // Dropped before the state changes, so the pending values are gone by the time the level is
    // torn down and run again.
    PLAYER::get_instance()->get_score1()->discard_pending();
    PLAYER::get_instance()->get_score2()->discard_pending();
    set_state(LEAVE);
}

// ---- Messages, pause and cheats -------------------------------------------------

void LEVEL::on_message(UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg != WM_MOUSEMOVE) dispatch_input(msg, wparam, lparam);
    if (msg == WM_CLOSE) set_state(QUIT);
    // Acts on the release of the key, so holding Escape down does not repeat it. The credits have
    // no pause and go back to the main menu instead.
    if (msg == WM_KEYUP && wparam == VK_ESCAPE) {
        if (str_equal(level_name_.c_str(), "Credits")) {
            GAME::get_instance()->go_to_main_menu();
        } else {
            set_pause(TRUE);
            MENU_MNGR::get_instance()->set_menu("PauseMenu");
        }
    }
}

void LEVEL::dispatch_input(UINT msg, WPARAM wparam, LPARAM)
{
    const FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    for (INPUT_EVENTHOLDER* h = input_holders_.get_first(); h; h = h->next) {
        // The interval is asked only for a matching holder, so other messages do not touch its
        // waiting time. With a delay of 0.5, a holder fired at game time 10.0 is passed over until
        // 10.5, and a later holder for the same input may fire meanwhile. One message fires one
        // holder at most.
        if (h->matches(msg, wparam) && timer->check_interval(&h->next_time, h->delay)) {
            h->fire();
            return;
        }
    }
}

void LEVEL::set_pause(BOOL paused)
{
    // Brought to exactly TRUE or FALSE first, since the comparison below is between numbers: a 5
    // would differ from a stored 1 and pause a second time.
    paused = paused ? TRUE : FALSE;
    // This return also protects the list of paused sounds. A second pause would clear it, then
    // find the sounds already paused and record none, and the resume would leave them silent.
    if (paused == paused_) return;
    paused_ = paused;
    pause_loop_sounds(paused);
    D3D_RENDERER::get_instance()->get_frametimer()->pause(paused);
}

void LEVEL::pause_loop_sounds(BOOL paused)
{
    ACTION::AC_LOOPSOUND::ACTIVE_LIST* loops = ACTION::AC_LOOPSOUND::get_active_list();
    if (paused) {
        paused_sounds_.clear();
        for (ACTION::AC_LOOPSOUND* loop = loops->get_first(); loop; loop = loops->get_next(loop)) {
            // Already paused by something else: it is not recorded, so the resume does not wake
            // it.
            if (loop->is_paused()) continue;
            loop->set_paused(TRUE);
            paused_sounds_.add(loop);
        }
        return;
    }
    // Through the running ones: a sound deleted during the pause is no longer
    // there, and the container's pointer to it is never followed.
    for (ACTION::AC_LOOPSOUND* loop = loops->get_first(); loop; loop = loops->get_next(loop)) {
        if (paused_sounds_.contains(loop)) loop->set_paused(FALSE);
    }
    paused_sounds_.clear();
}

// Returns TRUE when a code took effect. The text is only read, so the same text passed in again
// triggers the same code again.
BOOL LEVEL::check_cheat_codes(const char* typed)
{
    if (!typed) return FALSE;
    const size_t length = std::strlen(typed);
    // Of 20 typed characters the search starts at index 4 and sees the last 16; a shorter text is
    // searched whole.
    const char* recent = length > TYPED_KEYS ? typed + (length - TYPED_KEYS) : typed;
    int found = -1;
    // Stops at the first hit in the order of CHEAT, not at the code typed last. "SILENTONEMORE"
    // holds two codes, and ONEMORE wins because its index is 0.
    for (int i = 0; i < CHEAT_COUNT && found < 0; ++i) {
        if (std::strstr(recent, CHEAT_CODES[i])) found = i;
    }
    PLAYER* player = PLAYER::get_instance();
    switch (found) {
    case MORE_CONTINUES:
        player->get_score1()->add_continues(1);
        player->get_score2()->add_continues(1);
        break;
    case MORE_LIVES:
        player->get_score1()->add_lives(1);
        player->get_score2()->add_lives(1);
        break;
    case ALL_WEAPONS: player->set_weapons_enabled(TRUE, CHEAT_SECONDS); break;
    case NO_FIRING: SHOT_MNGR::get_instance()->block_fire(CHEAT_SECONDS); break;
    case FAST_SCROLL: scroll_speed_ = CHEAT_SCROLL_SPEED; break;
    case INVINCIBLE: player->set_vehicle_state(INVINCIBLE_STATE); break;
    default: return FALSE;
    }
    // Reached only with a code found, since the default case has already returned.
    cheat_sound_.play(FALSE);
    return TRUE;
}
