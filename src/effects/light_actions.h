#pragma once
// Actions that carry a dynamic light: it follows the owner, takes its colour and
// range from colour steps, and shines only in frames in which the action puts it
// into the level light grid (LEVELLIGHTS), so a stopped, paused or deleted
// action simply leaves the level unlit by it from the next frame on. The steps
// advance with the game frame time (standing still while the game is paused)
// unless their real-time flag is set, as the menus do.
//
// A range the device would refuse (0 or less, not a finite number) keeps the
// light dark and out of the grid for that frame; the first such frame of an
// action is logged.
//
// Spot light entry after "Action=" and "ID=" (labels skipped unread):
//   LightDiffuse_RGB= r g b / PositionXYZ= x y z / Att_LQ= linear quadratic /
//   Range= range / Angle_InnerCone= inner outer / Direction= x y z
//   KeepDirection= Yes|No
//   StepCount= n, then n lines Step= red green blue value duration
// The position and direction are in the owner's space.
// Point light entry:
//   Deltapos= x y z, then the colour steps; the light's other values are its defaults.
// Main thread only.
#include "effects/action.h"
#include "graphics/lights.h"
#include "motion/color_interpolator.h"

namespace ACTION {

class AC_ANIMATED_SPOTLIGHT : public AC_LOOP_BASE {
public:
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // The light block with the loaded (local) position and direction, whatever
    // the light did since.
    void save(FILE_DESC* file, int flags) override;
    // Back to the first colour step.
    void start() override;
    // Places, colours and inserts the light; nothing while paused.
    void update() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_ANIMATED_SPOTLIGHT; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }
    // Id, light (with its priority), placement, keep-direction flag and the
    // colour steps where they stand; not the pause.
    virtual void copy_to(AC_ANIMATED_SPOTLIGHT* dst);

    LIGHTS::SPOT* get_light() { return &light_; }
    COLOR_INTERPOLATOR* get_colors() { return &colors_; }
    const D3DXVECTOR3& get_offset() const { return offset_; }
    const D3DXVECTOR3& get_direction() const { return direction_; }
    BOOL keeps_direction() const { return keep_direction_; }

protected:
    LIGHTS::SPOT light_;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, 1.0f};
    COLOR_INTERPOLATOR colors_;
    // The light keeps the loaded direction instead of turning with the owner.
    BOOL keep_direction_ = FALSE;
    BOOL paused_ = FALSE;
    BOOL bad_range_logged_ = FALSE;
};

class AC_ANIMATED_POINTLIGHT : public AC_LOOP_BASE {
public:
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    void start() override;
    // The light shines when not paused, and while a triggered run lasts.
    void update() override;
    // Rewinds the steps and runs them once, even while paused, until they reach
    // their last step; TRUE.
    BOOL trigger() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_ANIMATED_POINTLIGHT; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }
    // One frame of the light from `colors`: colour, range, place, insertion. A
    // derived class may give it other steps.
    virtual void update_light(COLOR_INTERPOLATOR* colors);
    virtual void reserved_light_op() {}
    // Id, light (with its priority), offset and the colour steps where they
    // stand; not the pause or a triggered run.
    virtual void copy_to(AC_ANIMATED_POINTLIGHT* dst);

    LIGHTS::POINT* get_light() { return &light_; }
    COLOR_INTERPOLATOR* get_colors() { return &colors_; }
    const D3DXVECTOR3& get_offset() const { return offset_; }
    BOOL is_triggered() const { return triggered_; }

protected:
    LIGHTS::POINT light_;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    COLOR_INTERPOLATOR colors_;
    BOOL paused_ = FALSE;
    BOOL triggered_ = FALSE;
    BOOL bad_range_logged_ = FALSE;
};

}  // namespace ACTION
