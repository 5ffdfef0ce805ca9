#pragma once
// The process-wide record of gravity, scaled to the current frame. The game sets
// the gravity once at start-up; the background-object manager calls update once
// per frame. Main thread only.
#include "platform/d3dx_types.h"

class PHYSIKENGINE {
public:
    static PHYSIKENGINE* get_instance();
    virtual ~PHYSIKENGINE() = default;

    // Units per second squared.
    void set_gravity(const D3DXVECTOR3* g);
    // Gravity per frame := gravity * the game frame time (0 while paused).
    void update();

    const D3DXVECTOR3* get_gravity() const { return &gravity_; }
    float get_gravity_length() const { return gravity_length_; }
    const D3DXVECTOR3* get_gravity_per_frame() const { return &gravity_per_frame_; }

private:
    PHYSIKENGINE() = default;

    D3DXVECTOR3 gravity_{0.0f, 0.0f, 0.0f};
    float gravity_length_ = 0.0f;
    D3DXVECTOR3 gravity_per_frame_{0.0f, 0.0f, 0.0f};
};
