#pragma once
// The level's own interpolator kinds, made by keyword by LEVEL::create_posip
// and kept by name in the level's pool. ACTOR::set_posip places one (place_at)
// and binds it (attach with the start matrix, the actor and the moved object,
// the actor itself or one of its parts); the holder then calls update with its
// local matrix every frame. Each kind starts over at attach; one back in the
// pool keeps its last state until then.
//
// dt is the game frame time (0 while paused); angles in files are degrees.
// Main thread, except load, which the level loader's thread may run.
#include "foundation/names.h"
#include "motion/pos_interpolator.h"
#include "motion/spline_ip.h"
#include "world/collision_manager.h"
#include "world/level.h"

// The name the level's pool finds an interpolator by; the readers set it.
class LEVEL_POSIP_NAME {
public:
    virtual ~LEVEL_POSIP_NAME() = default;
    void set_name(const char* name) { name_.set(name); }

protected:
    ID_STRING name_{""};
};

// The engine's constant rotation with a name.
class LEVEL::EN_ROTATION_IP : public POS_INTERPOLATOR::ROTATION_IP, public LEVEL_POSIP_NAME {
public:
    const char* get_id() const override { return name_.c_str(); }
};

// The fall of a destroyed enemy: accelerated, spinning at a randomly spread
// angular acceleration, optionally nose along its velocity, until its box
// centre drops below the ground (2.0, or the water height while the level has
// water) or it touches a landscape object whose name is not avoided.
class LEVEL::EN_CRASH_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 106;
    enum CRASH { NONE = 0, GROUND = 1, LANDSCAPE_OBJECT = 2 };

    // Label and acceleration, start angular speed, angular acceleration, its
    // spread (vectors, degrees for the angles), align ("Yes"/"No").
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    // Starts from the actor's velocity; without an actor at rest, and it never
    // reports an impact.
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    const char* get_id() const override { return name_.c_str(); }

    // Raised once at the impact; the enemy reads it and sets it back to 0.
    int get_crash_state() const { return crash_state_; }
    void set_crash_state(int state) { crash_state_ = state; }
    BOOL is_finished() const { return finished_; }
    const D3DXVECTOR3* get_velocity() const { return &velocity_; }

private:
    ACTOR* actor_ = nullptr;
    D3DXVECTOR3 acceleration_{0.0f, 0.0f, 0.0f};       // units/s²
    D3DXVECTOR3 angular_acceleration_base_{0.0f, 0.0f, 0.0f};  // degrees/s²
    D3DXVECTOR3 angular_acceleration_spread_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 start_angular_speed_{0.0f, 0.0f, 0.0f};  // degrees/s
    BOOL align_ = FALSE;
    BOOL finished_ = FALSE;
    D3DXVECTOR3 angular_acceleration_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity_{0.0f, 0.0f, 0.0f};  // units/s
    D3DXVECTOR3 angular_speed_{0.0f, 0.0f, 0.0f};
    int crash_state_ = NONE;
};

// A turret: turns the actor's yaw part about y and its pitch part about x
// toward what the actor's weapons can hit nearest its aim, leading a moving
// target. The matrix it is given is never changed.
class LEVEL::EN_FOLLOW_PLAYER_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 107;
    // The speed of the shot the lead is reckoned for, units per second.
    static constexpr float SHOT_SPEED = 130.0f;

    // Labels and yaw part, pitch part, aim height, yaw speed, pitch speed (degrees
    // per second), yaw minimum and maximum, pitch minimum and maximum (degrees).
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    const char* get_id() const override { return name_.c_str(); }
    void set_paused(BOOL paused) override { paused_ = paused; }

    // The collider the actor can hit nearest the pitch part's flattened aim; null for none.
    COLLISION_MNGR::COLLIDER* find_target();

private:
    void turn_yaw(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float dt);
    void turn_pitch(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float dt);

    ID_STRING yaw_part_name_{""};
    ID_STRING pitch_part_name_{""};
    ACTOR* actor_ = nullptr;
    OBJ3D_BASE* yaw_part_ = nullptr;    // not owned
    OBJ3D_BASE* pitch_part_ = nullptr;  // not owned
    BOOL paused_ = FALSE;
    float aim_height_ = 0.0f;
    float yaw_speed_ = 0.0f;
    float pitch_speed_ = 0.0f;
    float pitch_min_ = 0.0f;
    float pitch_max_ = 0.0f;
    float yaw_min_ = 0.0f;
    float yaw_max_ = 0.0f;
};

// Swings a part about an axis between two angles and back, eased at both ends;
// one swing takes 360 / (the file's speed) seconds. Detach puts the part back.
class LEVEL::EN_RESTRICTED_ROT_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 105;

    // Labels and axis (a zero axis is (0, 0, 1), logged), minimum and maximum
    // angle, swing speed.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    const char* get_id() const override { return name_.c_str(); }
    void detach() override;

    const D3DXVECTOR3* get_axis() const { return &axis_; }
    float get_phase() const { return phase_; }

private:
    D3DXVECTOR3 axis_{0.0f, 0.0f, 1.0f};  // unit length
    ACTOR* actor_ = nullptr;
    float min_angle_ = 0.0f;    // degrees
    float max_angle_ = 360.0f;  // degrees
    float direction_ = 1.0f;
    float phase_ = 0.0f;  // 0 at the minimum, 1 at the maximum
    float speed_ = 0.0f;  // phase per second
    D3DXMATRIX start_;
    OBJ3D_BASE* object_ = nullptr;  // not owned
};

// An enemy's path. Read from a text file it has a height: below 0 the enemy
// stops for good at its first contact with the ground or a landscape object;
// from 0 on it flies that high above the water, or when lower than 15 above
// the ground under it, else above 0.
class LEVEL::EN_SPLINE_IP : public POS_INTERPOLATOR::SPLINE_IP, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 104;
    // Heights below this follow the ground; higher ones keep to 0.
    static constexpr float GROUND_FOLLOW_LIMIT = 15.0f;

    // The path, then in text mode a label and the height.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    // The path from its start; contact and height are left alone for the first update.
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    const char* get_id() const override { return name_.c_str(); }

    float get_height() const { return height_; }

private:
    ACTOR* actor_ = nullptr;
    BOOL checks_armed_ = FALSE;
    float height_ = -1.0f;
};

// The helicopter's loop: the path, and one value after it that is read and
// not used.
class LEVEL::HELI_SPLINE_IP : public POS_INTERPOLATOR::SPLINE_IP, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 112;

    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    const char* get_id() const override { return name_.c_str(); }
};

// The impact tests the crash and the enemy spline share.
namespace LEVEL_IMPACT {
// The actor's box centre is below 2.0, or below the water height while the
// level has water.
BOOL is_on_ground(ACTOR* actor);
// The actor touches a registered landscape object (kind 3) other than its own
// collider whose name is not on the level's avoid list.
BOOL hits_landscape_object(ACTOR* actor);
}  // namespace LEVEL_IMPACT
