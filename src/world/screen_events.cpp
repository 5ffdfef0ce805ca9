/*
 * Runs the events that change what the screen shows: camera shake, full-screen blend, texture
 * flips, menus and camera or debug modes. load reads the parameters, start applies them or begins
 * a timed effect, and update carries that effect on from frame to frame. The shake rewrites the
 * active camera's matrix, while the blend puts a render job in the shared render list and learns
 * from the drawing itself whether to go on. Timed effects compare game_time() with stored end or
 * change times.
 */
#include "world/screen_events.h"

#include <cstdlib>

#include "effects/particles.h"
#include "graphics/camera.h"
#include "graphics/mesh_base.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "graphics/texture_manager.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "shell/game.h"
#include "shell/menu_manager.h"
#include "world/actor.h"
#include "world/event_values.h"
#include "world/level.h"
#include "world/level_loader.h"

using namespace event_values;

namespace {

constexpr float PI = 3.1415927f;

CAMERA* active_camera() { return D3D_RENDERER::get_instance()->get_camera(); }

}  // namespace

// ---- Camera shake -------------------------------------------------------------------

void EVENT_MNGR::EV_RUMBLE::load(FILE_DESC* file)
{
    read_name(file);
    read_float(file, &duration_);
    read_float(file, &strength_);
    read_float(file, &longest_interval_ms_);
}

void EVENT_MNGR::EV_RUMBLE::draw_rates()
{
    // Degrees per second for yaw, pitch and roll. A strength of 50 gives rates between -90 and 90.
    for (float& rate : rates_) rate = random_float(-180.0f, 180.0f) * strength_ / 100.0f;
    // Converted from milliseconds to seconds: a longest interval of 200 draws from 0.03 to 0.2 s.
    change_interval_ = random_float(0.03f, longest_interval_ms_ / 1000.0f);
}

void EVENT_MNGR::EV_RUMBLE::start()
{
    CAMERA* camera = active_camera();
    // A start while shaking keeps the orientation the shake began with.
    if (!running_ && camera) start_orientation_ = *camera->get_matrix();
    running_ = TRUE;
    // Zero makes the first update draw new rates at once.
    next_change_ = 0.0f;
    draw_rates();
    // A start during a shake sets a new end counted from now, so it does not add to the time left.
    end_time_ = game_time() + duration_;
}

// Does nothing unless a shake is running, since otherwise the stored orientation would be stale or
// unset and would overwrite the camera.
void EVENT_MNGR::EV_RUMBLE::stop()
{
    if (!running_) return;
    running_ = FALSE;
    CAMERA* camera = active_camera();
    if (!camera) return;
    // The orientation comes back; the position stays where the camera is now.
    D3DXMATRIX m = start_orientation_;
    const D3DXMATRIX* now = camera->get_matrix();
    // The fourth row of the matrix holds the position.
    m._41 = now->_41;
    m._42 = now->_42;
    m._43 = now->_43;
    camera->set_placement(&m);
}

void EVENT_MNGR::EV_RUMBLE::update()
{
    if (!running_) return;
    const float now = game_time();
    if (now >= end_time_) {
        stop();
        return;
    }
    if (now >= next_change_) {
        // Uses the interval drawn last time; the draw after it picks the interval for the
        // following change.
        next_change_ = now + change_interval_;
        draw_rates();
    }
    CAMERA* camera = active_camera();
    if (!camera) return;
    // Scales degrees per second to radians for this frame, so the speed of the shake does not
    // depend on the frame rate. A rate of 90 over 0.02 s turns 1.8 degrees.
    const float step = frame_time() * PI / 180.0f;
    D3DXMATRIX turn, m;
    D3DXMatrixRotationYawPitchRoll(&turn, rates_[0] * step, rates_[1] * step, rates_[2] * step);
    // The turn comes first in the product, so the camera rotates about its own axes and its
    // position is unchanged. Turns accumulate over the frames, which is why stop has to restore
    // the orientation.
    D3DXMatrixMultiply(&m, &turn, camera->get_matrix());
    camera->set_placement(&m);
}

// ---- The game -----------------------------------------------------------------------

void EVENT_MNGR::EV_TOGGLE_DEBUGMODE::start()
{
    GAME* game = GAME::get_instance();
    // Cycles 0, 1, 2 and back to 0.
    game->set_debug_mode((game->get_debug_mode() + 1) % 3);
}

void EVENT_MNGR::EV_TOGGLE_FREECAM::start()
{
    GAME::MYCAMERA_MOVE* mover = GAME::get_instance()->get_camera_move();
    // Any mode but WALK switches to WALK, so leaving it goes to LEVEL_CAMERA, not to the mode
    // before. The mover is synced with the camera only on entering.
    if (mover->mode != GAME::MYCAMERA_MOVE::WALK) {
        mover->mode = GAME::MYCAMERA_MOVE::WALK;
        if (CAMERA* camera = active_camera()) mover->sync(camera);
    } else {
        mover->mode = GAME::MYCAMERA_MOVE::LEVEL_CAMERA;
    }
}

void EVENT_MNGR::EV_SETTESTFLAGS::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &on_);
}

void EVENT_MNGR::EV_SETTESTFLAGS::start() { PS2::render_enabled = on_; }

void EVENT_MNGR::EV_SET_MENU::load(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    if (file->read_word(word)) menu_.copy(word);
    read_bool(file, &pause_);
}

void EVENT_MNGR::EV_SET_MENU::start()
{
    LEVEL::get_instance()->set_pause(pause_);
    // The word "none" is passed on as a null menu. The pause flag is applied either way.
    MENU_MNGR::get_instance()->set_menu(str_equal(menu_.c_str(), "none") ? nullptr : menu_.c_str());
}

void EVENT_MNGR::EV_GAME_FINISHED::start() { GAME::get_instance()->set_game_finished(TRUE); }

void EVENT_MNGR::EV_STARTEVENTS_LOADREACHED::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    read_float(file, &percent_);
}

void EVENT_MNGR::EV_STARTEVENTS_LOADREACHED::update()
{
    // This can only fire early if the event is updated while the level is still loading.
    if (is_armed() && LEVEL_LOADER::progress >= percent_) fire_once();
}

// ---- Screen blend ---------------------------------------------------------------------

EVENT_MNGR::EV_SCREENBLENDER::EV_SCREENBLENDER() : job_(this)
{
    render_states_.set_transparent();
    render_states_.src_blend = platform::BLEND_SRCALPHA;
    render_states_.dest_blend = platform::BLEND_INVSRCALPHA;
    // Depth test and write are off, so the blend covers the scene whatever its depth and leaves
    // the depth buffer alone.
    render_states_.set(RENDERSTATES::Z_TEST, FALSE);
    render_states_.set(RENDERSTATES::Z_WRITE, FALSE);
    job_.layer = 9999999;
    job_.depth = 0.001f;
    job_.transparent = TRUE;
}

EVENT_MNGR::EV_SCREENBLENDER::~EV_SCREENBLENDER()
{
    // The list may still hold a pointer to job_, a member about to be destroyed. Clearing drops
    // the other queued jobs as well, so it is done only while queued_ is set.
    if (queued_) RENDER_LIST::get_instance()->clear();
}

void EVENT_MNGR::EV_SCREENBLENDER::load(FILE_DESC* file)
{
    read_name(file);
    blender_.load(file, LEVEL::get_instance()->get_path_interface());
    render_states_.read(file);
}

void EVENT_MNGR::EV_SCREENBLENDER::queue()
{
    // The list takes a job once a pass, so a second start in the frame adds
    // nothing; a pass cleared without drawing (a level's end) does not leave
    // the blend waiting for a render that never comes.
    queued_ = TRUE;
    RENDER_LIST::get_instance()->add_job(&job_);
}

void EVENT_MNGR::EV_SCREENBLENDER::start()
{
    running_ = TRUE;
    blender_.start();
    queue();
}

void EVENT_MNGR::EV_SCREENBLENDER::update()
{
    // The job has to be queued anew for each frame.
    if (running_) queue();
}


void EVENT_MNGR::EV_SCREENBLENDER::MYRENDERJOB::render()
{
    event_->render_states_.apply();
    // The blender's result decides whether update queues another frame; when it returns false the
    // blend ends.
    event_->running_ = event_->blender_.render(-1.0f);
    event_->queued_ = FALSE;
}

// ---- Texture flips --------------------------------------------------------------------

void EVENT_MNGR::EV_FLIP_TEXTURE::load(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    if (file->read_word(word)) object_.copy(word);
    skip_label(file);
    loop_ = file->read_word(word) && str_equal(word, "Loop") ? TRUE : FALSE;
    skip_label(file);
    steps_.clear();
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    int dropped = 0;
    // Pairs of a time and a texture name up to "END"; a time right before "END" is not used.
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        STEP step;
        step.time = static_cast<float>(std::atof(word));
        // The negated test also catches NaN, which would make every later time comparison false.
        if (!(step.time >= 0.0f)) step.time = 0.0f;  // NaN or negative: at once
        if (!file->read_word(word) || FILE_DESC::is_end(word)) break;
        // The limit is tested after both words are read, so surplus pairs are consumed and the
        // reader still reaches "END".
        if (static_cast<int>(steps_.size()) >= MAX_STEPS) {
            ++dropped;
            continue;
        }
        // A step without a texture is kept for its time: update then waits but changes nothing.
        step.texture = textures ? textures->get_texture(word, LEVEL::get_instance()->get_path_interface()) : nullptr;
        steps_.push_back(step);
    }
    if (dropped > 0) {
        log_printf("FLIP_TEXTURE %s: %d steps beyond the first %d are dropped", name.c_str(), dropped, MAX_STEPS);
    }
}

// The object is looked up at each start: in the scene being loaded until loading has finished,
// afterwards in the owner actor. Without an object or steps, no flip begins.
void EVENT_MNGR::EV_FLIP_TEXTURE::start()
{
    OBJ_COLLECTION* scene = nullptr;
    if (!LEVEL_LOADER::loading_finished.load(std::memory_order_acquire)) {
        scene = LEVEL_LOADER::get_loading_scene();
    } else {
        scene = owner_actor();
    }
    target_ = scene ? scene->find_simple(object_.c_str()) : nullptr;
    if (!target_ || steps_.empty()) return;
    index_ = 0;
    next_time_ = game_time() + steps_[0].time;
    running_ = TRUE;
}

void EVENT_MNGR::EV_FLIP_TEXTURE::update()
{
    if (!running_ || !target_) return;
    const float now = game_time();
    if (now < next_time_) return;
    // A step's time is the wait before its texture appears. With steps 1.0 A and 0.5 B, A shows 1
    // s after the start and B 0.5 s later; with "Loop", A returns after another 1 s. Without it
    // the index stays on the last step, whose texture is set again each time its wait ends.
    const STEP& step = steps_[static_cast<size_t>(index_)];
    if (step.texture && target_->get_mesh()) target_->get_mesh()->set_texture(step.texture);
    if (index_ + 1 < static_cast<int>(steps_.size())) {
        ++index_;
    } else if (loop_) {
        index_ = 0;
    }
    // Counted from now, not from the planned time, so after a long frame the steps shift later
    // instead of catching up in a burst.
    next_time_ = now + steps_[static_cast<size_t>(index_)].time;
}
