/*
 * Plays a looping list of clips, each a pair of keys with a weight that follows the time spent in
 * the clip. An update adds the elapsed seconds to the current clip and, once that is over, moves
 * on through the list and carries the surplus into the clip it lands on. get_keys then reports the
 * current clip's keys and weight.
 */
#include "graphics/mesh_animation.h"

#include <cmath>

#include "graphics/d3d_renderer.h"

namespace MESHES {

namespace {
const float PI = 3.1415927f;

float game_frame_time()
{
    return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
}
}  // namespace

void MESH_ANIMATION::ONE_ANIM::copy_from(const ONE_ANIM* src)
{
    key_from = src->key_from;
    key_to = src->key_to;
    duration = src->duration;
    ease_mode = src->ease_mode;
    time = 0.0f;
    weight = 0.0f;
}

void MESH_ANIMATION::ONE_ANIM::start_at(float fraction)
{
    time = duration * fraction;
    update_weight();
}

// Turns the time into a weight and answers FALSE once the clip is over, leaving the old weight. At
// half time LINEAR gives 0.5, EASE_OUT about 0.71 and EASE_IN about 0.29.
BOOL MESH_ANIMATION::ONE_ANIM::update_weight()
{
    // A clip without length is over as soon as it starts, so it never holds
    // the list or divides by zero.
    float r = duration > 0.0f ? time / duration : 2.0f;
    // Negated so that a NaN ratio also ends the clip.
    if (!(r <= 1.0f)) {
        return FALSE;
    }
    switch (ease_mode) {
    case LINEAR: weight = r; break;
    case EASE_OUT: weight = std::sin(r * PI * 0.5f); break;
    case EASE_IN: weight = 1.0f - std::cos(r * PI * 0.5f); break;
    default: break;
    }
    return TRUE;
}

BOOL MESH_ANIMATION::ONE_ANIM::step(BOOL advance)
{
    return step_by(advance ? game_frame_time() : 0.0f);
}

BOOL MESH_ANIMATION::ONE_ANIM::step_by(float seconds)
{
    time += seconds;
    return !update_weight();
}

void MESH_ANIMATION::update()
{
    update_by(game_frame_time());
}

void MESH_ANIMATION::update_by(float seconds)
{
    int count = clips_.get_count();
    if (count <= 0) {
        return;
    }
    ONE_ANIM* clip = clips_.at(current_);
    if (!clip->step_by(seconds)) {
        return;
    }
    // A clip without length counts as one clip run through, with nothing left over.
    float q = clip->duration > 0.0f ? clip->time / clip->duration : 1.0f;
    if (!std::isfinite(q)) {
        q = 1.0f;
    }
    // Whole clips covered; more than a whole round of the list only matters
    // modulo the count, which also keeps the cast in range.
    double whole = std::floor(static_cast<double>(q));
    float fraction = static_cast<float>(q - whole);
    // With three clips, current_ 0, a duration of 2 and a time of 5, q is 2.5 and n is 2: clip 2
    // starts at fraction 0.5, which is half of its own duration, not half a second.
    long long n = whole < 1.0 ? 1 : static_cast<long long>(std::fmod(whole, static_cast<double>(count)));
    current_ = static_cast<int>((current_ + n) % count);
    clips_.at(current_)->start_at(fraction);
}

void MESH_ANIMATION::copy_from(const MESH_ANIMATION* src)
{
    if (!src || src == this) {
        return;
    }
    int count = src->clips_.get_count();
    if (!clips_.resize(count)) {
        current_ = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Each copied clip has its time and weight at zero, so the copy starts its current clip
        // from the beginning.
        clips_.at(i)->copy_from(src->clips_.get_data() + i);
    }
    current_ = count > 0 && src->current_ < count ? src->current_ : 0;
}

BOOL MESH_ANIMATION::read(MESH_FILE_READER* reader)
{
    clips_.free();
    current_ = 0;
    DWORD c = 0;
    if (!reader->read_count(&c, sizeof(ONE_ANIM), 0x3FFFFFFF / sizeof(ONE_ANIM), "clip count")) {
        return FALSE;
    }
    if (!clips_.resize(static_cast<int>(c))) {
        return reader->fail("no memory for %lu clips", static_cast<unsigned long>(c));
    }
    // The records are read as raw bytes, just as write puts them out, so the layout of ONE_ANIM is
    // the file format. A failed read leaves an empty list.
    if (!reader->read_block(clips_.get_data(), clips_.get_byte_size(), "clips")) {
        clips_.free();
        return FALSE;
    }
    return TRUE;
}

void MESH_ANIMATION::write(FILE_BIN* file) const
{
    file->write_dword(static_cast<DWORD>(clips_.get_count()));
    file->write(clips_.get_data(), clips_.get_byte_size());
}

void MESH_ANIMATION::restart()
{
    if (clips_.get_count() > 0) {
        current_ = 0;
        clips_.at(0)->start_at(0.0f);
    }
}

void MESH_ANIMATION::get_keys(int* key_from, int* key_to, float* weight) const
{
    // An empty list leaves the caller's three values untouched.
    if (clips_.get_count() <= 0) {
        return;
    }
    const ONE_ANIM* clip = clips_.get_data() + current_;
    *key_from = static_cast<int>(clip->key_from);
    *key_to = static_cast<int>(clip->key_to);
    *weight = clip->weight;
}

}  // namespace MESHES
