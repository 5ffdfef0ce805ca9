#include "shell/game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "actors/player.h"
#include "effects/level_lights.h"
#include "effects/particles.h"
#include "effects/sound_manager.h"
#include "foundation/exit_trace.h"
#include "foundation/file_bin.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "foundation/system_helpers.h"
#include "foundation/test_info.h"
#include "graphics/d3d_renderer.h"
#include "graphics/flat_shadow.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj3d_base.h"
#include "graphics/shadow_registry.h"
#include "graphics/texture.h"
#include "graphics/vertex_buffer.h"
#include "motion/physik_engine.h"
#include "platform/file_system.h"
#include "platform/system_window.h"
#include "shell/game_test_mode.h"
#include "world/level_loader.h"
#include "world/level.h"

namespace {

constexpr const char* SETTINGS_FILE = "Game.ini";
constexpr const char* AREAS[] = {"Desert", "Rural", "Suburbs"};
constexpr int LEVELS_PER_AREA = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr float LEVEL_LIGHT_CELL = 1e20f;

std::string working_directory()
{
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// The data root below the working directory, as the level's paths start.
constexpr const char* DATA_ROOT = "\\Data\\";

// The files the game opens by names of its own, in their folder kinds (the data
// files name the others, and a path of theirs that does not fit is logged where
// it is built).
struct OWN_FILE {
    int kind;
    const char* name;
};
constexpr OWN_FILE OWN_FILES[] = {
    {PATH_INTERFACE::LEVEL, "Level.DSC"},        {PATH_INTERFACE::LEVEL, "Level.txt"},
    {PATH_INTERFACE::LEVEL, "Heli.rec"},         {PATH_INTERFACE::LEVEL, "JeepBoat.rec"},
    {PATH_INTERFACE::LEVEL, "Exceeded.rec"},     {PATH_INTERFACE::LEVEL_PLAYER, "Heli.dsc"},
    {PATH_INTERFACE::LEVEL_PLAYER, "Jeep.dsc"},  {PATH_INTERFACE::LEVEL_PLAYER, "Boat.dsc"},
    {PATH_INTERFACE::LEVEL_PLAYER, "Heli.txt"},  {PATH_INTERFACE::LEVEL_PLAYER, "Jeep.txt"},
    {PATH_INTERFACE::LEVEL_PLAYER, "Boat.txt"},  {PATH_INTERFACE::LEVEL, "Enemies.txt"},
    {PATH_INTERFACE::LEVEL, "Landscape.txt"},    {PATH_INTERFACE::LEVEL, "PreCreate.txt"},
    {PATH_INTERFACE::LEVEL, "POSIPCollection.txt"},
    {PATH_INTERFACE::SOUNDS, "Player_xpl.wav"}, {PATH_INTERFACE::SOUNDS, "cheat.wav"},
    {PATH_INTERFACE::TEXTURES, "Default.bmp"},
};

}  // namespace

// ---- The camera mover -------------------------------------------------------------

GAME::MYCAMERA_MOVE::MYCAMERA_MOVE()
{
    set_speed(get_speed() * SPEED_FACTOR);
    set_pitch_limits(-PITCH_LIMIT, PITCH_LIMIT);
}

void GAME::MYCAMERA_MOVE::move(CAMERA* camera)
{
    if (!LEVEL_LOADER::loading_finished.load(std::memory_order_acquire)) return;
    if (mode == WALK) {
        CAMERA_MOVE_WALK::move(camera);
    } else if (mode == LEVEL_CAMERA) {
        LEVEL::get_instance()->move_camera(camera);
    }
}

void GAME::MYCAMERA_MOVE::sync(CAMERA* camera)
{
    if (LEVEL_LOADER::loading_finished.load(std::memory_order_acquire) && mode == WALK) {
        CAMERA_MOVE_WALK::sync(camera);
    }
}

// ---- Construction -----------------------------------------------------------------

GAME* GAME::get_instance()
{
    static GAME instance;
    return &instance;
}

GAME::GAME()
{
    for (const char* area : AREAS) {
        for (int i = 0; i < LEVELS_PER_AREA; ++i) {
            char name[ID_STRING::LENGTH];
            std::snprintf(name, sizeof name, "%s%02d", area, i);
            level_order_.add(NEW ID_STRING(name));
        }
    }
    const std::string folder = working_directory();
    if (working_directory_fits(nullptr, 0)) {
        std::snprintf(root_path_, sizeof root_path_, "%s\\Data", folder.c_str());
        std::snprintf(data_root_path_, sizeof data_root_path_, "%s", root_path_);
    } else {
        log_printf("GAME: the working directory %s is longer than %d characters; the data root stays empty",
                   folder.c_str(), max_working_directory());
    }
    const D3DXVECTOR3 gravity(0.0f, -9.81f, 0.0f);
    PHYSIKENGINE::get_instance()->set_gravity(&gravity);
}

GAME::~GAME() { EXIT_TRACE::note("GAME"); }

int GAME::max_working_directory()
{
    int longest_tail = 0;
    for (const OWN_FILE& file : OWN_FILES) {
        const int tail = PATH_INTERFACE::longest_folder(file.kind) + static_cast<int>(std::strlen(file.name));
        if (tail > longest_tail) longest_tail = tail;
    }
    return PATH_INTERFACE::PATH_LENGTH - 1 - static_cast<int>(std::strlen(DATA_ROOT)) - longest_tail;
}

BOOL GAME::working_directory_fits(char* folder, int folder_size)
{
    const std::string cwd = working_directory();
    if (folder && folder_size > 0) std::snprintf(folder, static_cast<size_t>(folder_size), "%s", cwd.c_str());
    return !cwd.empty() && cwd.size() <= static_cast<size_t>(max_working_directory()) ? TRUE : FALSE;
}

// ---- Start, run, shutdown ---------------------------------------------------------

void GAME::init()
{
    // Ctrl+C in a terminal and a desktop logout close the window as its close
    // box does, so the level ends and the volumes are written; one that comes
    // before the window is made closes it at once.
    platform::close_on_termination_signals(nullptr);
    hide_cursor();
    set_cursor_pos(nullptr, 0, 0);
    FILE_INI ini(SETTINGS_FILE);
    set_level(ini.get_string("Settings", "StartLevel", "MainMenu"));
    UseCompressedTextures = ini.get_bool("Grafics", "UseCompressedTextures", TRUE);
    reflections_on_ = ini.get_bool("Grafics", "Reflexions", TRUE);
    shadows_on_ = ini.get_bool("Grafics", "Shadows", TRUE);
    STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(FALSE);
    create_window(ini.get_bool("Grafics", "Windowed", TRUE));
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    renderer->create(get_hwnd(), SETTINGS_FILE);
    create_pooled_buffers();
    if (ini.get_bool("Settings", "StartWireframed", FALSE)) toggle_wireframe();
    camera_.init(&camera_move_, 0.0f, 0.0f, 0.0f, 0.1f, 200.0f);
    camera_.activate();
    start_sound();
    // A test run has no joystick, whatever is plugged in.
    if (!TEST_MODE::is_active()) KTINPUT_HANDLER::get_instance()->init();
    PS2::PMANAGER::get_instance()->set_render_layer(1010);
    load_config();
    LEVELLIGHTS::get_instance()->init_grid(LEVEL_LIGHT_CELL, LEVEL_LIGHT_CELL, LEVEL_LIGHT_CELL, 1, 1, 1);
    center_on_desktop(0, 0);
}

void GAME::create_window(BOOL windowed)
{
    // A window left by an earlier start in the same process (tests) goes first.
    if (get_hwnd() && platform::is_window(get_hwnd())) platform::destroy_window(get_hwnd());
    // The full-screen style makes the window cover the screen; the device sets
    // the display mode of "Game.ini". There is no icon resource here.
    const DWORD style = windowed ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_MAXIMIZE);
    create("KorvanTide", 0, 0, 1024, 768, 0, style, 0, nullptr, IDC_ARROW, HOLLOW_BRUSH, nullptr, TRUE);
    platform::close_on_termination_signals(get_hwnd());
}

// The geometry that is rebuilt every frame shares one buffer per vertex format.
void GAME::create_pooled_buffers()
{
    D3D_RENDERER::get_instance()->get_resource_manager()->create_frame_pool();
}

void GAME::start_sound()
{
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    sound->init(44100, get_hwnd(), SETTINGS_FILE);
    sound->start();
    FILE_INI ini(SETTINGS_FILE);
    sound->set_sound_volume(ini.get_float("Settings", "SoundVolume", 100.0f));
    sound->set_music_volume(ini.get_float("Settings", "MusicVolume", 100.0f));
}

void GAME::run()
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    renderer->set_render_state(platform::RS_STENCILENABLE, TRUE);
    renderer->set_render_state(platform::RS_STENCILFUNC, platform::CMP_ALWAYS);
    renderer->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
    LEVEL* level = LEVEL::get_instance();
    do {
        level->run(level_name_);
    } while (level->get_state() != LEVEL::QUIT);
}

void GAME::shutdown()
{
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    FILE_INI ini(SETTINGS_FILE);
    ini.write_float("Settings", "SoundVolume", sound->get_sound_volume());
    ini.write_float("Settings", "MusicVolume", sound->get_music_volume());
    FLAT_SHADOW_MANAGER::get_instance()->release_index_buffer();
    MESH_MANAGER::get_instance()->clear();
    sound->shutdown();
    PS2::PMANAGER::get_instance()->release_index_buffer();
    D3D_RENDERER::get_instance()->destroy();
    // A window closed by its close box waited for the device to let it go.
    platform::release_destroyed_windows();
    KTINPUT_HANDLER::get_instance()->release();
}

LRESULT GAME::handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return KTINPUT_HANDLER::get_instance()->handle_message(hwnd, msg, wparam, lparam);
}

// ---- Level names and transitions ---------------------------------------------------

void GAME::set_level(const char* name) { std::snprintf(level_name_, sizeof level_name_, "%s", name ? name : ""); }

BOOL GAME::is_main_menu() const { return str_equal(level_name_, "MainMenu"); }

BOOL GAME::is_credits() const { return str_equal(level_name_, "Credits"); }

void GAME::go_to_main_menu()
{
    LEVEL* level = LEVEL::get_instance();
    if (level->get_state() == LEVEL::QUIT) return;
    level->set_state(LEVEL::LEAVE);
    set_level("MainMenu");
}

void GAME::show_credits()
{
    LEVEL::get_instance()->set_state(LEVEL::LEAVE);
    set_level("Credits");
}

const char* GAME::get_level_order_name(int index) const
{
    const ID_STRING* name = level_order_.get(index);
    return name ? name->c_str() : nullptr;
}

int GAME::get_level_number() const
{
    if (is_main_menu() || is_credits()) return 0;
    for (int i = 0; i < level_order_.get_count(); ++i) {
        if (str_equal(level_order_.get_unchecked(i)->c_str(), level_name_)) return i + 1;
    }
    return level_order_.get_count() + 1;
}

void GAME::set_records(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set)
{
    PLAYER* player = PLAYER::get_instance();
    player->get_score1()->set_inputset(heli_set ? heli_set : &default_input_set_);
    player->get_score2()->set_inputset(jeep_set ? jeep_set : &default_input_set_);
}

void GAME::new_game(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set)
{
    delete_saves();
    set_records(heli_set, jeep_set);
    PLAYER::get_instance()->get_score1()->reset();
    PLAYER::get_instance()->get_score2()->reset();
    // A campaign won earlier in this run must not end the new one.
    game_finished_ = FALSE;
    LEVEL::get_instance()->set_state(LEVEL::LEAVE);
    set_level(get_level_order_name(0));
}

namespace {

// One save file into the record; false, with one line naming the file, when
// it cannot be read whole (the record read so far is the caller's to drop).
BOOL read_save(const char* path, PLAYER::SCORE* record)
{
    FILE_BIN file;
    if (!file.open_read(path)) {
        log_printf("GAME::continue_game: the saved game %s cannot be opened; nothing to continue", path);
        return FALSE;
    }
    if (record->read(file)) return TRUE;
    log_printf("GAME::continue_game: the saved game %s ends inside its record; nothing to continue", path);
    return FALSE;
}

// The two new files take the places of the saved pair. The old helicopter
// file waits aside until the jeep file is in place too: when that fails, the
// helicopter file is put back, so the pair is never a new helicopter record
// beside an old jeep record. True when the aside file must stay, because it
// holds the only copy of the old helicopter record.
bool replace_save_pair(const char* heli_new, const char* jeep_boat_new, const char* heli_aside)
{
    const char* heli = GAME::SAVE_FILE_HELI;
    const char* jeep_boat = GAME::SAVE_FILE_JEEP_BOAT;
    const bool had_heli = platform::fs_exists(heli);
    std::string old_heli;
    if (had_heli && (!platform::fs_read_whole_file(heli, &old_heli) ||
                     !platform::fs_write_whole_file(heli_aside, old_heli.data(), old_heli.size()))) {
        log_printf("GAME::save_progress: %s cannot be kept aside; %s and %s stay as they were", heli, heli,
                   jeep_boat);
        return false;
    }
    if (!platform::fs_rename(heli_new, heli)) {
        log_printf("GAME::save_progress: %s cannot be replaced (%s); %s and %s stay as they were", heli,
                   std::strerror(errno), heli, jeep_boat);
        return false;
    }
    if (platform::fs_rename(jeep_boat_new, jeep_boat)) return false;
    const int error = errno;
    if (had_heli ? platform::fs_rename(heli_aside, heli) : platform::fs_remove(heli)) {
        log_printf("GAME::save_progress: %s cannot be replaced (%s); %s %s %s, and %s and %s stay as they were",
                   jeep_boat, std::strerror(error), had_heli ? "the old" : "the new", heli,
                   had_heli ? "is put back" : "is taken away again", heli, jeep_boat);
        return false;
    }
    log_printf("GAME::save_progress: %s cannot be replaced (%s), nor %s put back: %s is new and %s old; the old "
               "%s is kept in %s",
               jeep_boat, std::strerror(error), heli, heli, jeep_boat, heli, heli_aside);
    return had_heli;
}

}  // namespace

BOOL GAME::continue_game(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set)
{
    for (const char* path : {SAVE_FILE_HELI, SAVE_FILE_JEEP_BOAT}) {
        if (file_exists(path)) continue;
        log_printf("GAME::continue_game: the saved game %s is missing; nothing to continue", path);
        return FALSE;
    }
    // Both records are taken only when both files were read whole; reading
    // puts the saved difficulty in force, which a failure takes back.
    const float hp_factor = enemy_hp_factor, shot_speed_factor = enemy_shot_speed_factor;
    PLAYER::SCORE heli;
    PLAYER::SCORE jeep_boat;
    if (!read_save(SAVE_FILE_HELI, &heli) || !read_save(SAVE_FILE_JEEP_BOAT, &jeep_boat)) {
        enemy_hp_factor = hp_factor;
        enemy_shot_speed_factor = shot_speed_factor;
        return FALSE;
    }
    PLAYER* player = PLAYER::get_instance();
    // copy_to appends items: the records' own go first.
    player->get_score1()->clear_score();
    player->get_score2()->clear_score();
    heli.copy_to(player->get_score1());
    jeep_boat.copy_to(player->get_score2());
    set_records(heli_set, jeep_set);
    game_finished_ = FALSE;
    LEVEL::get_instance()->set_state(LEVEL::LEAVE);
    const int index = heli.get_level_index();
    set_level(get_level_order_name(index >= 0 && index < level_order_.get_count() ? index : 0));
    return TRUE;
}

BOOL GAME::has_saved_game() const { return file_exists(SAVE_FILE_HELI); }

void GAME::save_progress()
{
    PLAYER* player = PLAYER::get_instance();
    if (player->get_score1()->get_level_index() >= level_order_.get_count()) {
        delete_saves();
        return;
    }
    const std::string heli_new = platform::fs_temp_name(SAVE_FILE_HELI);
    const std::string jeep_boat_new = platform::fs_temp_name(SAVE_FILE_JEEP_BOAT);
    const std::string heli_aside = platform::fs_temp_name(SAVE_FILE_HELI);
    platform::fs_make_folder("Data");
    bool keep_aside = false;
    if (!player->get_score1()->save(heli_new.c_str()) || !player->get_score2()->save(jeep_boat_new.c_str())) {
        log_printf("GAME::save_progress: the records cannot be written; %s and %s stay as they were",
                   SAVE_FILE_HELI, SAVE_FILE_JEEP_BOAT);
    } else {
        keep_aside = replace_save_pair(heli_new.c_str(), jeep_boat_new.c_str(), heli_aside.c_str());
    }
    platform::fs_remove(heli_new.c_str());
    platform::fs_remove(jeep_boat_new.c_str());
    if (!keep_aside) platform::fs_remove(heli_aside.c_str());
}

void GAME::delete_saves()
{
    platform::fs_remove(SAVE_FILE_HELI);
    platform::fs_remove(SAVE_FILE_JEEP_BOAT);
}

// ---- Debug switches ---------------------------------------------------------------

void GAME::set_debug_mode(int mode)
{
    debug_mode_ = mode;
    // The objects' own boxes belong to the shot view alone; mode 2 shows the game's.
    OBJ3D_BASE::debug_boxes = mode == 1 ? TRUE : FALSE;
}

void GAME::toggle_wireframe()
{
    TESTINFO* info = TESTINFO::get_instance();
    info->wireframe = !info->wireframe;
    D3D_RENDERER::get_instance()->set_render_state(platform::RS_FILLMODE,
                                                   info->wireframe ? platform::FILL_WIREFRAME : platform::FILL_SOLID);
}
