/*
 * Changes the level's scroll speed and its music gradually, by a step in each update scaled with
 * the frame time. In both events load reads the values, start arms a state, and update works only
 * while it is armed. The ramp keeps its progress in the event itself, while the music fade works
 * on a level and target shared through this file's two globals.
 */
#include "world/level_pace_events.h"

#include <cstring>

#include "effects/sound_manager.h"
#include "foundation/file_desc.h"
#include "graphics/d3d_renderer.h"
#include "world/event_values.h"
#include "world/level.h"

using namespace event_values;

namespace {

// What every music event of the program shares (main thread).
float g_music_level = -1.0f;
float g_music_target = -1.0f;

}  // namespace

void EVENT_MNGR::EV_SET_FRONT_VELOCITY::load(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    file->read_float(&target_);
    skip_label(file);
    file->read_float(&ramp_);
    if (!(ramp_ >= MIN_RAMP)) ramp_ = MIN_RAMP;  // NaN too
}

void EVENT_MNGR::EV_SET_FRONT_VELOCITY::start()
{
    running_ = TRUE;
    // Taken afresh at each start, so a restart in mid-ramp goes on from the speed reached, without
    // a jump.
    start_speed_ = LEVEL::get_instance()->get_scroll_speed();
    fraction_ = 0.0f;
}

void EVENT_MNGR::EV_SET_FRONT_VELOCITY::update()
{
    if (!running_) return;
    fraction_ += frame_time() / ramp_;
    const float f = fraction_ < 1.0f ? fraction_ : 1.0f;
    // From 4 to 10 over 2 s, one second gives f = 0.5 and speed 7; f is capped at 1 so a long
    // frame cannot overshoot.
    LEVEL::get_instance()->set_scroll_speed(start_speed_ + (target_ - start_speed_) * f);
    if (fraction_ > 1.0f) running_ = FALSE;
}

void EVENT_MNGR::EV_PLAYMUSIC::load(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    // A name too long for the field is refused: a cut one would play another file.
    event_values::read_fitting_word(file, file_, FILE_LENGTH, "PLAYMUSIC");
    skip_label(file);
    file->read_float(&fade_out_);
    file->read_float(&fade_in_);
    skip_label(file);
    file->read_float(&volume_);
    // update divides by both fade times, so neither may stay zero or negative.
    if (!(fade_out_ >= MIN_FADE)) fade_out_ = MIN_FADE;
    if (!(fade_in_ >= MIN_FADE)) fade_in_ = MIN_FADE;
}

void EVENT_MNGR::EV_PLAYMUSIC::play_own_music()
{
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    sound->load_music(file_, LEVEL::get_instance()->get_path_interface());
    sound->play_music();
}

void EVENT_MNGR::EV_PLAYMUSIC::start()
{
    if (state_ != IDLE) return;
    state_ = FADING_OUT;
    // Holds for the initial -1 too, so the first music skips the fade-out.
    if (g_music_level < 0.1f) {
        g_music_level = 0.0f;
        g_music_target = volume_;
        state_ = FADING_IN;
        play_own_music();
        SOUND_MNGR::get_instance()->set_current_music_volume(0.0f);
    }
}

void EVENT_MNGR::EV_PLAYMUSIC::update()
{
    if (state_ == FADING_OUT) {
        // The target is still the earlier volume here: 80 with a fade-out of 2 s falls by 40 a
        // second.
        g_music_level -= g_music_target / fade_out_ * frame_time();
        if (g_music_level < 0.0f) {
            g_music_level = 0.0f;
            SOUND_MNGR::get_instance()->free_music();
            play_own_music();
            state_ = FADING_IN;
            g_music_target = volume_;
        }
        SOUND_MNGR::get_instance()->set_current_music_volume(g_music_level);
    } else if (state_ == FADING_IN) {
        g_music_level += g_music_target / fade_in_ * frame_time();
        // Cuts the last step's overshoot, so the fade ends exactly on the target.
        if (g_music_level > g_music_target) {
            g_music_level = g_music_target;
            state_ = IDLE;
        }
        SOUND_MNGR::get_instance()->set_current_music_volume(g_music_level);
    }
}

float EVENT_MNGR::EV_PLAYMUSIC::get_music_level() { return g_music_level; }
float EVENT_MNGR::EV_PLAYMUSIC::get_music_target() { return g_music_target; }

void EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests()
{
    g_music_level = -1.0f;
    g_music_target = -1.0f;
}
