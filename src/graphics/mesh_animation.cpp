#include "graphics/mesh_animation.h"

#include <cmath>

namespace MESHES {

namespace {
const float PI = 3.1415927f;
}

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

BOOL MESH_ANIMATION::ONE_ANIM::update_weight()
{
    // A clip without length is over as soon as it starts, so it never holds
    // the list or divides by zero.
    float r = duration > 0.0f ? time / duration : 2.0f;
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
    if (clips_.get_count() <= 0) {
        return;
    }
    const ONE_ANIM* clip = clips_.get_data() + current_;
    *key_from = static_cast<int>(clip->key_from);
    *key_to = static_cast<int>(clip->key_to);
    *weight = clip->weight;
}

}  // namespace MESHES
