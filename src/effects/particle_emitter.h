#pragma once
// The cone emitter: makes the particles of one description from a start area
// and a cone of directions in its owner's space. Its owner (the particle action)
// gives it the owner's world matrix every frame and calls one emission mode:
// by time (emit), all at once (emit_burst), along the path the owner travelled
// (emit_chain) or as a line along the direction (emit_shot). Particles stay in
// world space, or with "OnWorld= No" live in the owner's space and move with it.
//
// The emitter block of a descriptor file, labels skipped unread on input:
//   EmitterDesc= origin x y z, direction x y z, cone angle (full, degrees),
//                axis 1 x y z, axis 2 x y z, extent 1, extent 2
//   MinMaxVelocity= min max / ParticlesPerSecond= rate / OnWorld= Yes|No
//   then the "PDescType=" block of its particle description.
// Main thread only.
#include "effects/particles.h"
#include "platform/d3dx_types.h"

class FILE_DESC;
class PATH_INTERFACE;

namespace PS2 {

class EMITTER_DESC {
public:
    // A half-angle of this marks emission in any direction.
    static constexpr float ANY_DIRECTION = 365.0f;

    EMITTER_DESC();

    void init_default();
    // Normalised; the world direction follows until the next set_matrix.
    void set_direction(const D3DXVECTOR3* dir);
    // The full cone angle in degrees: below 0 emits along the direction only,
    // above 178 in any direction.
    void set_angle(float full_angle);
    float get_angle() const { return half_angle * 2.0f; }
    // The world values from the owner's matrix; the old world origin becomes the
    // previous origin. A null matrix changes nothing.
    void set_matrix(const D3DXMATRIX* m);
    // Bakes m into the local values (the world values are not touched).
    void transform(const D3DXMATRIX* m);
    // Random draws, in this order: any direction x, y, z; else the axis 2 then
    // the axis 1 offset. The start: the axis 2 then the axis 1 offset.
    D3DXVECTOR3* random_direction(D3DXVECTOR3* out) const;
    void random_start(D3DXVECTOR3* out) const;
    // The "EmitterDesc=" item; a value missing ends the reading there (one log
    // line naming source) and keeps the rest. False then.
    BOOL load(FILE_DESC* f, const char* source = nullptr);
    void save(FILE_DESC* f) const;

    D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};  // in the owner's space
    D3DXVECTOR3 direction{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 axis1{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axis2{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 world_origin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 world_direction{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 world_axis1{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 world_axis2{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 previous_origin{0.0f, 0.0f, 0.0f};  // world origin before the last set_matrix
    float half_angle = 45.0f;                        // degrees
    float extent1 = 0.0f;  // half-widths of the start area; in shot mode the line length
    float extent2 = 0.0f;  // ... and in shot mode the particles per line
    float tangent = 1.0f;  // of the half-angle
};

class PEMITTER_CONE_LOOP {
public:
    // One call emits at most this many particles; the rest are dropped.
    static constexpr int MAX_PER_CALL = 4096;

    // No description until load or init_default; such an emitter emits nothing.
    PEMITTER_CONE_LOOP();
    PEMITTER_CONE_LOOP(const PEMITTER_CONE_LOOP&) = delete;
    PEMITTER_CONE_LOOP& operator=(const PEMITTER_CONE_LOOP&) = delete;
    // The description dies with its last particle.
    virtual ~PEMITTER_CONE_LOOP();

    // The block and the description after it. source names the file in the log
    // lines; a block cut short or an unknown particle kind leaves the emitter
    // without description. False then.
    virtual BOOL load(FILE_DESC* f, PATH_INTERFACE* paths, const char* source = nullptr);
    virtual void save(FILE_DESC* f);
    // Null when memory is exhausted.
    virtual PEMITTER_CONE_LOOP* clone();
    // Every field, then other gets no debt and a clone of the description.
    virtual void copy_to(PEMITTER_CONE_LOOP* other);
    // The next chain emission measures from the current origin.
    virtual void reset_chain();
    virtual void emit();
    virtual void emit_burst();
    virtual void emit_chain();
    virtual void emit_shot();
    // The owner's world matrix; null is ignored.
    virtual void set_matrix(const D3DXMATRIX* m);

    void init_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths);
    PDESC_BASE* get_desc() const { return desc_; }
    void copy_fields(const PEMITTER_CONE_LOOP* src);

    EMITTER_DESC* get_emitter_desc() { return &emitter_; }
    float get_accumulator() const { return accumulator_; }
    const D3DXMATRIX* get_matrix() const { return &matrix_; }
    void set_speed(float min, float max) { min_speed_ = min, max_speed_ = max; }
    void get_speed(float* min, float* max) const { *min = min_speed_, *max = max_speed_; }
    // Per second; per unit of distance in chain mode; lines per second in shot mode.
    void set_rate(float rate) { rate_ = rate; }
    float get_rate() const { return rate_; }
    void set_base_velocity(const D3DXVECTOR3* v) { base_velocity_ = *v; }
    const D3DXVECTOR3* get_base_velocity() const { return &base_velocity_; }
    void set_on_world(BOOL on) { on_world_ = on ? TRUE : FALSE; }
    BOOL is_on_world() const { return on_world_; }

private:
    // The old description (if another) dies with its particles.
    void replace_desc(PDESC_BASE* desc);
    // How many of `due` particles one call emits: 0 for a value that is no
    // number or infinite, at most MAX_PER_CALL. One log line per emitter.
    int emission_count(float due, const char* mode);
    // start null: a random start. inverse: owner space from world space, when
    // the particles live in the owner's space. False when no particle was had.
    bool emit_one(const D3DXVECTOR3* start, const D3DXMATRIX* inverse);
    void emit_random_starts(int n);
    // Adds amount to the debt and takes the whole particles (or lines) due off
    // it: 0 when less than one is due, or when the debt is no number (it is
    // cleared then).
    float take_due(float amount, const char* mode);
    const D3DXMATRIX* owner_inverse(D3DXMATRIX* out) const;

    PDESC_BASE* desc_ = nullptr;  // owned by the manager
    EMITTER_DESC emitter_;
    float accumulator_ = 0.0f;  // particles (chain: distance times rate) owed
    D3DXMATRIX matrix_;
    float min_speed_ = 2.0f;
    float max_speed_ = 2.0f;
    float rate_ = 10.0f;
    D3DXVECTOR3 base_velocity_{0.0f, 0.0f, 0.0f};
    BOOL on_world_ = TRUE;
    bool told_limit_ = false;
};

}  // namespace PS2
