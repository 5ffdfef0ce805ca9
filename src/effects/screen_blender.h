#pragma once
// A full-screen textured quad whose alpha fades from a start value towards fully
// opaque or fully transparent, holds there for a while and then switches itself
// off. It runs on real time, which goes on while the game is paused, so a fade
// started from a pause menu still finishes. The owner (a level event) starts it
// and draws it from a transparent render job of its own, with its own render
// states applied first, until render answers 0.
//
// The vertex buffer belongs to the resource manager's pool and the texture to
// the texture manager: the blender releases neither. Without a texture the
// blender steps and ends as usual but draws nothing. Main thread only.
#include "platform/win_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;

namespace OTHER_FX {

class SCREEN_BLENDER {
public:
    enum STATE { IDLE = 0, FADING = 1, HOLDING = 2 };

    SCREEN_BLENDER() = default;
    SCREEN_BLENDER(const SCREEN_BLENDER&) = delete;
    SCREEN_BLENDER& operator=(const SCREEN_BLENDER&) = delete;
    virtual ~SCREEN_BLENDER() = default;

    // start_alpha 0..255 unscaled; speed in percent of full alpha per second,
    // negative (or 0) fades out; hold in seconds. Takes a pooled buffer of the
    // diffuse-textured format. The state is not changed.
    void init(TEXTURE* texture, int start_alpha, float speed_percent, float u_left, float v_top, float u_right,
              float v_bottom, float hold);
    // A label word, the texture name, start alpha, speed, the four texture
    // coordinates and the hold time, then init. Nothing is written back.
    void load(FILE_DESC* f, PATH_INTERFACE* paths);
    // Restarts the fade from the start alpha, whatever the state.
    void start();
    // fade_time < 0: by the real frame time and the speed; otherwise fade_time is
    // the percentage of the way from the start alpha to the end.
    void step(float fade_time);
    // step, then the quad over the whole screen (nothing without a texture);
    // 0 once idle, 1 while fading or holding.
    BOOL render(float fade_time);

    int get_state() const { return state_; }
    float get_alpha() const { return alpha_; }
    float get_speed() const { return speed_; }
    float get_start_alpha() const { return start_alpha_; }
    float get_hold() const { return hold_; }
    TEXTURE* get_texture() const { return texture_; }
    void get_rect(float* u_left, float* v_top, float* u_right, float* v_bottom) const;

private:
    void draw_quad();

    VERTEXBUFFER_DYN* vb_ = nullptr;
    TEXTURE* texture_ = nullptr;
    float alpha_ = 0.0f;
    float speed_ = 0.0f;  // alpha units per second
    float start_alpha_ = 0.0f;
    float u_left_ = 0.0f, v_top_ = 0.0f, u_right_ = 1.0f, v_bottom_ = 1.0f;
    float hold_ = 0.0f;
    float hold_end_ = 0.0f;  // real time in seconds
    int state_ = IDLE;
};

}  // namespace OTHER_FX
