/*
 * Runs the loading screen of a level from construction to destruction: the constructor reads the
 * screen's scene and settings, starts the screen and loads the level, and returns only when the
 * level is loaded. The load runs either on a worker, while the constructing thread pumps messages
 * and redraws, or on the constructing thread itself, where a load callback does the redraws. Each
 * redraw updates the scene, draws the render list and the briefing, and measures progress for the
 * next frame. The destructor exports the assets if asked, drops waiting input and stores the file
 * count that the next load of this level measures its bar against.
 */
#include "world/level_loader.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "effects/font3d.h"
#include "effects/level_lights.h"
#include "foundation/file_desc.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "foundation/stand_in_calls.h"
#include "foundation/test_info.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/render_list.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "platform/system_messages.h"
#include "platform/system_process.h"
#include "platform/system_window.h"
#include "shell/game_test_mode.h"
#include "world/level.h"

namespace {

constexpr const char* SCENE_FILE = "LevelLoader.Dsc";
constexpr const char* SETTINGS_FILE = "LevelLoader.txt";
constexpr const char* BRIEFING_FILE = "Briefing.txt";
constexpr const char* NO_EXPORT = "none";
// A negative redraw interval: no redraw while loading.
constexpr int NEVER = 99999999;
constexpr float LISTENER_MAX_SPEED = 100.0f;

PATH_INTERFACE* level_paths() { return LEVEL::get_instance()->get_path_interface(); }

std::string level_file(const char* name)
{
    return std::string(level_paths()->get_path(LEVEL::FOLDER_KIND, name));
}

FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }
float game_time() { return timer()->get_time(FALSE); }

// The level loop's present: the test mode's clock and frame count come with it.
void present_frame()
{
    TEST_MODE::before_present();
    D3D_RENDERER::get_instance()->present(0);
    TEST_MODE::after_present();
}

// Copies a whole file, replacing the target; false (one log line) on failure.
bool copy_file(const char* from, const char* to)
{
    std::string data;
    if (!platform::fs_read_whole_file(from, &data)) {
        log_printf("LEVEL_LOADER: export: %s cannot be read; it is skipped", from);
        return false;
    }
    if (!platform::fs_write_whole_file(to, data.data(), data.size())) {
        log_printf("LEVEL_LOADER: export: %s cannot be written; it is skipped", to);
        return false;
    }
    return true;
}

// name with its extension (after the last dot, else appended) replaced.
std::string with_extension(const char* name, const char* extension)
{
    std::string out(name);
    const size_t slash = out.find_last_of("\\/");
    const size_t dot = out.find_last_of('.');
    // Only a dot after the last slash starts an extension: "maps\wall.tga" with "DXT1" gives
    // "maps\wall.DXT1", while "set.1\wall" keeps its folder's dot and gives "set.1\wall.DXT1".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.erase(dot);
    return out + "." + extension;
}

}  // namespace

// ---- The briefing ---------------------------------------------------------------

void LEVEL_LOADER::BRIEFING::load(OBJ_COLLECTION* scene)
{
    // Without a scene there are no markers to place text on. The returns before the loop leave the
    // markers unset, and start() then turns the briefing off.
    if (!scene) return;
    PATH_INTERFACE* paths = level_paths();
    font_ = FONT3D_MNGR::get_instance()->get_font("Font1.fon", paths);
    const std::string path = level_file(BRIEFING_FILE);
    if (!platform::fs_exists(path.c_str())) {
        log_printf("LEVEL_LOADER: %s is missing; the loading screen has no briefing", path.c_str());
        return;
    }
    FILE_DESC file;
    if (!file.open_read(path.c_str())) return;
    sound_.set_sound("CountChars.wav", paths);
    for (int i = 0; i < BRIEFING_LINES; ++i) {
        LINE* line = &lines_[i];
        line->typed = 0;
        // A line longer than the buffer is cut; a missing one stays empty.
        if (!file.read_string(line->text, LINE_LENGTH)) line->text[0] = 0;
        char name[32];
        // Marker names count from zero, so the first line of text belongs to "MARK_Line0". A
        // missing marker is only logged here; the other lines are still read, and start() makes
        // the decision.
        std::snprintf(name, sizeof name, "%s%d", "MARK_Line", i);
        line->marker = scene->find_marker(name);
        if (!line->marker) log_printf("LEVEL_LOADER: the loading scene has no marker \"%s\"; no briefing", name);
    }
}

void LEVEL_LOADER::BRIEFING::start()
{
    // One missing marker turns off the whole briefing, not just its own line. In the state NOTHING
    // update() does no typing, so typed stays 0 and draw() skips the lines.
    for (const LINE& line : lines_) {
        if (!line.marker) {
            state_ = NOTHING;
            return;
        }
    }
    state_ = LINE_PAUSE;
    // The first line gets no LINE_PAUSE_SECONDS before it, unlike those that next_line()
    // schedules. Zero fits because start_screen() resets the timer before it calls start().
    next_step_time_ = 0.0f;
    current_line_ = 0;
    next_blink_time_ = 0.0f;
    cursor_visible_ = TRUE;
}

// Picks what follows a fully typed line. The last index is BRIEFING_LINES - 1, so current_line_
// never passes the end of lines_; from there the briefing goes to its final pause instead.
void LEVEL_LOADER::BRIEFING::next_line(float now)
{
    if (current_line_ < BRIEFING_LINES - 1) {
        ++current_line_;
        state_ = LINE_PAUSE;
        next_step_time_ = now + LINE_PAUSE_SECONDS;
    } else {
        state_ = FINAL_PAUSE;
        next_step_time_ = now + FINAL_PAUSE_SECONDS;
    }
}

// Moves the typing on by at most one step per call, so the text can appear no faster than the
// screen is redrawn. A line goes from LINE_PAUSE to TYPING, and next_line() then chooses the next
// pause.
void LEVEL_LOADER::BRIEFING::update()
{
    FRAMETIMER* clock = timer();
    switch (state_) {
    case LINE_PAUSE:
        if (clock->check_interval(&next_step_time_, STEP_SECONDS)) state_ = TYPING;
        break;
    case TYPING:
        if (clock->check_interval(&next_step_time_, STEP_SECONDS)) {
            LINE* line = &lines_[current_line_];
            sound_.play(FALSE);
            // An empty line ends at its first step, without reading past its end.
            const int length = static_cast<int>(std::strlen(line->text));
            if (line->typed < length) ++line->typed;
            // Tested after the increment, so the line ends on the step that shows its last
            // character: with "AB", the first step sets typed to 1 and the second sets it to 2 and
            // calls next_line(). That call sets next_step_time_ anew, so it has to come after the
            // interval check that uses the same variable.
            if (line->typed >= length) next_line(clock->get_time(FALSE));
        }
        break;
    case FINAL_PAUSE:
        if (clock->check_interval(&next_step_time_, 0.0f)) state_ = FINISHED;
        break;
    default:
        break;
    }
}

// Writes the typed part of line i, plus the cursor if it is visible and i is the last line with
// typed text. An index out of range or a line not yet begun gives an empty string. The caller must
// pass a buffer of at least one byte, as the terminator is written before size is checked.
void LEVEL_LOADER::BRIEFING::get_drawn_text(int i, char* out, int size) const
{
    out[0] = 0;
    if (i < 0 || i >= BRIEFING_LINES || size < 2 || lines_[i].typed <= 0) return;
    int last = -1;
    for (int j = 0; j < BRIEFING_LINES; ++j) {
        if (lines_[j].typed > 0) last = j;
    }
    // Two bytes are kept back, for the cursor and the terminator: a buffer of 10 takes at most 8
    // characters of text. With the LINE_LENGTH + 1 bytes that draw() passes, a full line of
    // LINE_LENGTH - 1 characters still fits with its cursor.
    int n = lines_[i].typed < size - 2 ? lines_[i].typed : size - 2;
    std::memcpy(out, lines_[i].text, n);
    if (cursor_visible_ && i == last) out[n++] = static_cast<char>(CURSOR_GLYPH);
    out[n] = 0;
}

void LEVEL_LOADER::BRIEFING::draw()
{
    if (timer()->check_interval(&next_blink_time_, BLINK_SECONDS)) cursor_visible_ = !cursor_visible_;
    if (!font_) return;
    // The list leaves the alpha states as its last job needed them; text drawn
    // after it is see-through whatever that job was.
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    renderer->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);
    renderer->set_render_state(platform::RS_ALPHATESTENABLE, TRUE);
    for (int i = 0; i < BRIEFING_LINES; ++i) {
        if (!lines_[i].marker || lines_[i].typed <= 0) continue;
        char text[LINE_LENGTH + 1];
        get_drawn_text(i, text, sizeof text);
        const D3DXMATRIX* world = lines_[i].marker->get_world_matrix();
        if (!world) continue;
        // The marker's matrix places the text: its fourth row is the position and its first row
        // the writing direction. The second row points up, so it is negated to get the direction
        // down the glyphs.
        const D3DXVECTOR3 pos(world->_41, world->_42, world->_43);
        const D3DXVECTOR3 right(world->_11, world->_12, world->_13);
        const D3DXVECTOR3 down(-world->_21, -world->_22, -world->_23);
        font_->draw_text(text, &pos, &right, &down, TEXT_SIZE, 0xffffffff, FALSE);
    }
}

// ---- The loader -----------------------------------------------------------------

LEVEL_LOADER::LEVEL_LOADER()
{
    // Cleared before anything is loaded. It turns TRUE when a threaded load has been joined, or in
    // the destructor after a load on the main thread.
    loading_finished.store(FALSE, std::memory_order_release);
    current = this;
    // Where the level's run notes its loading (the order tests of the run read it).
    STAND_IN::record("LEVEL_LOADER::LEVEL_LOADER");
    // Defaults that have to be set before load_screen(), because load_settings() may replace the
    // interval from the file.
    redraw_interval_ = 1;
    redraw_counter_ = 0;
    load_screen();
    start_screen();
    if (threaded_ && TEST_MODE::is_active() && !TEST_MODE::allows_threaded_loading()) {
        static bool said = false;
        if (!said) log_line("LEVEL_LOADER: the test mode loads on the main thread; the threaded setting is ignored");
        said = true;
        threaded_ = FALSE;
    }
    // A FALSE from run_threaded() means that the worker never started, so the level has not been
    // touched and can be loaded below. After a TRUE a second load must not follow.
    if (threaded_ && run_threaded()) return;
    load_on_main_thread();
}

// Builds the screen in two passes over the same file: the background takes its "Bg_" objects by
// path, then the descriptor looks for the collection "Loading". The briefing and the settings are
// read only when that collection was found, so a level without it also runs with the default
// times, thread choice and export folder.
void LEVEL_LOADER::load_screen()
{
    const std::string path = level_file(SCENE_FILE);
    // The loading screen is optional: without its scene the screen stays black.
    if (!platform::fs_exists(path.c_str())) return;
    background_.load(path.c_str(), level_paths(), "Bg_");
    FILE_DESC file;
    if (!file.open_read(path.c_str())) return;
    if (!file.find_objects_block()) {
        log_printf("LEVEL_LOADER: %s has no [*OBJECTS*] block; the loading screen is black", path.c_str());
        return;
    }
    char keyword[FILE_DESC::NAME_LENGTH];
    while (file.read_section(keyword)) {
        if (!str_equal(keyword, "OBJ_COLLECTION")) continue;
        char label[FILE_DESC::NAME_LENGTH];
        char id[ID_STRING::LENGTH];
        // The id has to be read before the test, as the collection's load() is handed it and goes
        // on from this point in the file. A section cut off before its id ends the search.
        if (!file.read_word(label) || !file.read_word(id, sizeof id)) break;
        if (!str_equal(id, "Loading")) continue;
        scene_ = new (std::nothrow) OBJ_COLLECTION;
        if (scene_) scene_->load(&file, id, level_paths());
        break;
    }
    if (!scene_) {
        log_printf("LEVEL_LOADER: %s has no collection \"Loading\"; the loading screen is black", path.c_str());
        return;
    }
    bar_ = scene_->find_collection("LoadingBar");
    end_marker_ = scene_->find_marker("MARK_EndLoad");
    if (bar_ && end_marker_) {
        const D3DXMATRIX* bar = bar_->get_local_matrix();
        const D3DXMATRIX* end = end_marker_->get_local_matrix();
        // The bar's path is taken once from local translations, before update_bar() moves the bar.
        // The bar and the end marker therefore need the same parent, or the bar would not finish
        // at the marker.
        bar_start_ = D3DXVECTOR3(bar->_41, bar->_42, bar->_43);
        bar_travel_ = D3DXVECTOR3(end->_41, end->_42, end->_43) - bar_start_;
    } else {
        log_printf("LEVEL_LOADER: the loading scene has no %s; the screen shows no bar",
                   bar_ ? "\"MARK_EndLoad\"" : "\"LoadingBar\"");
        bar_ = end_marker_ = nullptr;
    }
    briefing_.load(scene_);
    load_settings();
}

// Reads the file twice: first its events, by path, then [Settings], whose start holder is loaded
// with those events. The values after the holder are read by position, each behind a label that is
// not compared, so their order in the file matters: expected files, minimum time, threaded, export
// folder, redraw interval.
void LEVEL_LOADER::load_settings()
{
    const std::string path = level_file(SETTINGS_FILE);
    if (!platform::fs_exists(path.c_str())) {
        log_printf("LEVEL_LOADER: %s is missing; the loader keeps its defaults", path.c_str());
        return;
    }
    events_.load_path(path.c_str(), nullptr);
    FILE_DESC file;
    if (!file.open_read(path.c_str())) return;
    char section[FILE_DESC::NAME_LENGTH];
    BOOL found = FALSE;
    while (file.read_section(section)) {
        if (str_equal(section, "Settings")) {
            found = TRUE;
            break;
        }
    }
    if (!found) {
        log_printf("LEVEL_LOADER: %s has no [Settings]; the loader keeps its defaults", path.c_str());
        return;
    }
    EVENT_MNGR::SOURCE_SCOPE source(path.c_str());
    start_holder_.load(&file, &events_);
    char label[FILE_DESC::NAME_LENGTH];
    // "ExpectFiles=" (the settings writer's "key=value" line) is one label word.
    file.read_word(label);
    int expected = 0;
    file.read_int(&expected);
    expected_files_ = expected;
    file.read_word(label);
    float min_time = min_display_time;
    // A missing number becomes 0 here, not the default the variable started with. The comparison
    // with itself fails only for NaN, which would otherwise pass the upper limit unnoticed.
    if (!file.read_float(&min_time) || !(min_time == min_time)) min_time = 0.0f;
    // A negative time waits for nothing; a huge one would keep the screen for
    // ever (nothing is read while the main thread loads).
    if (min_time > MAX_DISPLAY_SECONDS) {
        log_printf("LEVEL_LOADER: %s: a minimum display time of %g s is cut to %g s", path.c_str(), min_time,
                   MAX_DISPLAY_SECONDS);
        min_time = MAX_DISPLAY_SECONDS;
    }
    min_display_time = min_time > 0.0f ? min_time : 0.0f;
    file.read_word(label);
    file.read_bool(&threaded_);
    file.read_word(label);
    char folder[FOLDER_LENGTH];
    if (file.read_word(folder, sizeof folder)) std::snprintf(export_folder_, sizeof export_folder_, "%s", folder);
    file.read_word(label);
    int interval = 1;
    file.read_int(&interval);
    redraw_interval_ = interval;
    // Set only after [Settings] was found and read. write_expected_files() depends on it, so a
    // level without these settings gets no count written.
    settings_read_ = TRUE;
}

// Puts renderer, timer, camera and background into a known state before the first frame. The timer
// is reset before the start events are fired and the briefing is started, so both begin on the new
// clock, and load_on_main_thread() takes its end times from it afterwards.
void LEVEL_LOADER::start_screen()
{
    progress = 0.0f;
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    RENDER_LIST::get_instance()->clear();
    renderer->set_default_states();
    LEVELLIGHTS::get_instance()->add_notify();
    renderer->clear_zbuffer_stencil();
    renderer->clear_target(0xff000000);
    renderer->set_render_state(platform::RS_STENCILFUNC, platform::CMP_ALWAYS);
    renderer->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
    renderer->set_stencil_ref(0);
    timer()->reset();
    if (CAMERA* camera = renderer->get_camera()) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        camera->set_matrix(&identity);
    }
    background_.reset();
    start_holder_.fire();
    briefing_.start();
    renderer->set_render_state(platform::RS_AMBIENT, 0xffffffff);
}

// Shows the screen for a short lead-in, loads the level, then holds the screen until the minimum
// time is over and the briefing is done. The minimum time is counted from before the load: with a
// minimum of 5 s, a load of 3 s leaves about 2 s to wait, and one of 8 s leaves none. While the
// timer is paused the briefing is not waited for, only the real time.
void LEVEL_LOADER::load_on_main_thread()
{
    // The game time stops while the device is lost: the real time ends the
    // lead-in and the wait then, so a device that stays lost cannot hold the
    // program on its loading screen.
    const float lead_in_end = game_time() + LEAD_IN_SECONDS;
    const float real_lead_in_end = timer()->get_real_time() + LEAD_IN_SECONDS;
    while (game_time() < lead_in_end && timer()->get_real_time() < real_lead_in_end) {
        update_screen();
        render_screen();
        ++redraws_;
        present_frame();
    }
    const float end = game_time() + min_display_time;
    const float real_end = timer()->get_real_time() + min_display_time;
    if (redraw_interval_ >= 0) {
        redraw_counter_ = redraw_interval_ + 1;  // the first loaded object redraws
    } else {
        redraw_counter_ = 0;
        redraw_interval_ = NEVER;
    }
    // Set after the lead-in and only on this path, since the threaded load redraws from its own
    // loop. The destructor takes it back, because callback_ belongs to this object and must not be
    // called after it is gone.
    OBJ3D_BASE::set_load_callback(&callback_);
    LEVEL::get_instance()->load();
    // The wait redraws on every pass, whatever the interval: else a long
    // interval would move the clock (and the briefing) only once per interval.
    do {
        redraw(TRUE);
    } while (!timer()->is_paused() ? (!briefing_.is_done() || game_time() < end)
                                   : timer()->get_real_time() < real_end);
}

void LEVEL_LOADER::on_file_loaded(const char*)
{
    // Counts up to the interval: with 3, two loaded objects pass and the third redraws and
    // restarts the count. An interval of 0 or 1 redraws for each object.
    if (++redraw_counter_ < redraw_interval_) return;
    redraw_counter_ = 0;
    redraw(TRUE);
}

void LEVEL_LOADER::redraw(BOOL with_progress)
{
    update_screen();
    render_screen();
    // Progress is measured after the frame is drawn, so the bar shows the value of the redraw
    // before. The lead-in does not come through here, and its bar stays at the start.
    if (with_progress) draw_progress();
    ++redraws_;
    present_frame();
}

void LEVEL_LOADER::update_screen()
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    SOUND_MNGR::get_instance()->update_listener(LISTENER_MAX_SPEED);
    if (TESTINFO::get_instance()->wireframe) renderer->clear_target(0xff000000);
    // Fog is switched off just for the background and then restored to what it was, so the level's
    // own setting outlives the loading screen. FALSE is the value put back if the query writes
    // nothing.
    DWORD fog = FALSE;
    renderer->get_render_state(platform::RS_FOGENABLE, &fog);
    renderer->set_render_state(platform::RS_FOGENABLE, FALSE);
    background_.render();
    renderer->set_render_state(platform::RS_FOGENABLE, fog);
    update_bar();
    background_.update();
    events_.update();
    briefing_.update();
}

void LEVEL_LOADER::update_bar()
{
    if (!scene_) return;
    if (bar_ && end_marker_) {
        // More files than expected can be loaded, for example 60 against a stored 50, which makes
        // progress 120; the limit stops the bar at the marker.
        const float p = progress < 100.0f ? progress : 100.0f;
        D3DXMATRIX* local = bar_->get_local_matrix();
        // With the bar starting at x = -4 and the marker at x = 6 the travel is 10, so a progress
        // of 25 puts the bar at x = -1.5.
        const D3DXVECTOR3 at = bar_start_ + bar_travel_ * (p / 100.0f);
        local->_41 = at.x;
        local->_42 = at.y;
        local->_43 = at.z;
    }
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    scene_->update(camera ? camera->get_world_matrix() : nullptr);
}

void LEVEL_LOADER::render_screen()
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    RENDER_LIST* render_list = RENDER_LIST::get_instance();
    renderer->clear_zbuffer_stencil();
    renderer->clear_target(0xff000000);
    if (renderer->begin_scene()) {
        render_list->render_sorted();
        briefing_.draw();
        renderer->end_scene();
    }
    // Cleared even when the scene could not begin, so the jobs of a frame that was not drawn do
    // not pile up in the next one.
    render_list->clear();
}

void LEVEL_LOADER::draw_progress()
{
    // Until a count is known (a new settings file) the bar stays at its start.
    if (expected_files_ <= 0) {
        progress = 0.0f;
        return;
    }
    // Meshes and textures count alike: 20 meshes and 10 textures against 50 expected files give 60
    // percent. The division is done in float, as whole numbers would give 0 until the count
    // reached the expected one.
    progress = static_cast<float>(get_loaded_file_count()) / static_cast<float>(expected_files_) * 100.0f;
}

int LEVEL_LOADER::get_loaded_file_count()
{
    return MESH_MANAGER::get_instance()->get_mesh_count() +
           D3D_RENDERER::get_instance()->get_texture_manager()->get_texture_count();
}

// ---- The threaded load ----------------------------------------------------------

BOOL LEVEL_LOADER::pump_messages()
{
    MSG msg;
    while (platform::peek_message(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const BOOL ends = msg.message == WM_QUIT || msg.message == WM_CLOSE ||
                          (msg.message == WM_KEYUP && msg.wparam == static_cast<WPARAM>(VK_ESCAPE));
        platform::translate_message(&msg);
        if (ends) return FALSE;
        platform::dispatch_message(&msg);
    }
    return TRUE;
}

// Loads the level on a worker while this thread keeps the window responsive and the screen moving.
// Returns FALSE only if the thread could not be started. The worker holds a reference to the local
// flag running, so the function must not return before the join once the thread exists.
BOOL LEVEL_LOADER::run_threaded()
{
    // Written once by the worker as its very last action.
    std::atomic<bool> running{true};
    auto work = [&running] {
        on_worker_ = true;
        // Taken before the load, so loading time counts towards the minimum. The worker then
        // yields until the game time gets there, while the other thread's redraws go on. Unlike
        // the main thread's wait, this one does not look at the briefing.
        const float end = game_time() + min_display_time;
        LEVEL::get_instance()->load();
        while (game_time() < end) std::this_thread::yield();
        // The release pairs with the acquire in the loop below: once that loop sees false, what
        // the worker wrote during the load is visible to the other thread.
        running.store(false, std::memory_order_release);
    };
    std::thread worker;
    try {
        if (fail_thread_start_for_tests) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        worker = std::thread(work);
    } catch (const std::system_error& e) {
        log_printf("LEVEL_LOADER: the loading thread cannot start (%s); the level loads on the main thread", e.what());
        return FALSE;
    }
    bool ended = false;
    while (running.load(std::memory_order_acquire)) {
        // Once exit_process() has come back, ended stops the pumping, so a further close message
        // cannot ask for the exit again; the redraws go on until the worker finishes.
        if (!ended && !pump_messages()) {
            // The worker is not waited for and nothing is saved. Only a
            // test's exit hook comes back here: the load then runs to its end.
            platform::exit_process(0);
            ended = true;
        }
        redraw(TRUE);
    }
    worker.join();
    // Done after the join, when the load is complete and the worker can no longer be using the
    // level.
    LEVEL::get_instance()->apply_camera_clip();
    loading_finished.store(TRUE, std::memory_order_release);
    return TRUE;
}

// ---- The finish -----------------------------------------------------------------

LEVEL_LOADER::~LEVEL_LOADER()
{
    STAND_IN::record("LEVEL_LOADER::~LEVEL_LOADER");
    delete scene_;
    scene_ = nullptr;
    // Both pointers were found inside the scene just deleted, so they are cleared with it.
    bar_ = end_marker_ = nullptr;
    export_assets();
    OBJ3D_BASE::set_load_callback(nullptr);
    background_.clear();
    RENDER_LIST::get_instance()->clear();
    MSG msg;
    // Keys and mouse input that piled up during the load are thrown away, so that a key pressed on
    // the loading screen does not act in the level. Other messages stay in the queue.
    while (platform::peek_message(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (platform::peek_message(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    write_expected_files();
    loading_finished.store(TRUE, std::memory_order_release);
    current = nullptr;
}

void LEVEL_LOADER::write_expected_files()
{
    // Only a level that has a loading screen keeps the count.
    if (!settings_read_) return;
    const std::string path = level_file(SETTINGS_FILE);
    char value[32];
    // The leading spaces keep the number apart from "ExpectFiles=", which load_settings() reads as
    // one label word before it reads the number. Without them label and number would run together
    // into one word.
    std::snprintf(value, sizeof value, "   %d", get_loaded_file_count());
    FILE_INI ini(path.c_str());
    ini.write_string("Settings", "ExpectFiles", value);
}

// Copies the files of the loaded meshes and textures into the export folder, unless that is
// "none". It works from the managers' lists, so only what is loaded at this moment is copied. A
// file that fails is logged and skipped, and a failed mesh folder does not stop the textures.
void LEVEL_LOADER::export_assets()
{
    if (str_equal(export_folder_, NO_EXPORT) || skip_export_for_tests) return;
    const std::string folder = export_folder_;
    const std::string meshes = folder + "\\Meshes";
    const std::string textures = folder + "\\Textures";
    if (!platform::fs_make_folder(meshes.c_str())) {
        log_printf("LEVEL_LOADER: export: the folder %s cannot be made; the meshes are skipped", meshes.c_str());
    } else {
        PATH_INTERFACE* paths = level_paths();
        LIST<MESH_BASE*>* list = MESH_MANAGER::get_instance()->get_meshes();
        list->for_each([&](MESH_BASE* mesh) {
            const std::string from = paths->get_path(PATH_INTERFACE::MESHES, mesh->get_name());
            copy_file(from.c_str(), (meshes + "\\" + mesh->get_name()).c_str());
        });
    }
    if (!platform::fs_make_folder(textures.c_str())) {
        log_printf("LEVEL_LOADER: export: the folder %s cannot be made; the textures are skipped", textures.c_str());
        return;
    }
    PATH_INTERFACE* paths = level_paths();
    LIST<TEXTURE*>* list = D3D_RENDERER::get_instance()->get_texture_manager()->get_textures();
    list->for_each([&](TEXTURE* texture) {
        // The texture's name is not the file to copy: its extension is replaced on both sides by
        // the compressed format, so "wall.tga" is copied as "wall.DXT5" if it has alpha and as
        // "wall.DXT1" if not.
        const char* extension = texture->has_alpha() ? "DXT5" : "DXT1";
        const std::string from = with_extension(paths->get_path(PATH_INTERFACE::TEXTURES, texture->get_name()), extension);
        const std::string to = with_extension((textures + "\\" + texture->get_name()).c_str(), extension);
        copy_file(from.c_str(), to.c_str());
    });
}
