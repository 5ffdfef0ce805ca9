#pragma once
// The particle action: makes its owner emit particles. It embeds a cone emitter
// (which feeds one particle description), moves the emitter with the owner
// every frame, takes the emission rate from a looping list of timed rate steps
// and hides its particles while a box around them lies outside the view.
// The id chooses the emission: ids beginning with "Chain" (any case) emit along
// the path the owner travelled, ids beginning with "Shot" emit lines of
// particles, all others emit over time.
//
// Entry in an action list, after "Action= AC_LOOPPARTICLES" and "ID= id":
//   the emitter block with its particle description / the box block (local
//   values) / StepCount= n and n "Step= duration rate" lines / AddObjVel= Yes|No /
//   UseBB= Yes|No
// The rate read with the emitter is replaced every frame by the steps: an
// action without steps emits nothing. Main thread only; the particle manager
// must outlive the action (its emitter points at a description it owns).
#include "effects/action.h"
#include "effects/flex_time_ip.h"
#include "effects/particle_emitter.h"
#include "motion/geometry.h"

namespace ACTION {

class AC_LOOPPARTICLES : public AC_LOOP_BASE {
public:
    enum MODE { MODE_TIMED = 0, MODE_CHAIN = 1, MODE_SHOT = 2 };

    AC_LOOPPARTICLES();
    // The emitter's description dies with its last particle.
    ~AC_LOOPPARTICLES() override = default;

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // Rewinds the steps; the emitter stands at the owner and its chain starts here.
    void start() override;
    // Emitter to the owner, emission at the stepped rate unless paused (a
    // triggered run emits through one pass of the steps even while paused),
    // then the box follows and decides whether the particles are drawn.
    void update() override;
    // start, then one pass of the steps even while paused.
    BOOL trigger() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_LOOPPARTICLES; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }

    // The default emitter and particle description with that texture, rate 10,
    // and the unit box.
    virtual void init_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths);
    virtual FLEX_TIME_IP<1>* get_rate_steps() { return &rate_steps_; }

    // The game tunes the emitter of a loaded action through this.
    PS2::PEMITTER_CONE_LOOP* get_cone_emitter() { return &emitter_; }
    COLL::BBOX* get_box() { return &box_; }
    int get_mode() const { return mode_; }
    // Particles per second of the current frame.
    float get_rate() const { return rate_.value[0]; }
    BOOL is_triggered() const { return triggered_; }
    void set_add_object_velocity(BOOL on) { add_object_velocity_ = on ? TRUE : FALSE; }
    void set_use_box(BOOL on) { use_box_ = on ? TRUE : FALSE; }

    // The mode an id gives.
    static int mode_of(const char* id);

private:
    PS2::PEMITTER_CONE_LOOP emitter_;
    COLL::BBOX box_{};
    FLEX_TIME_IP<1> rate_steps_;
    FLEX_TIME_IP<1>::STEP<1> rate_;
    int mode_ = MODE_TIMED;
    BOOL paused_ = FALSE;
    BOOL triggered_ = FALSE;
    BOOL add_object_velocity_ = FALSE;
    BOOL use_box_ = TRUE;
};

}  // namespace ACTION
