#pragma once
// Position interpolators: the small objects that move or turn a placement
// matrix once per frame. Every 3D object owns exactly one (the shared NO_IP when
// it does not move) and hands it its local matrix each frame.
//
// Kinds are made by keyword from the "Interpolator=" line of a descriptor. The
// game installs its own factory (a CREATER_BASE) around each of its loads; the
// factory is asked first, then the engine's own words. Owners release their
// interpolator with delete_posip, which never deletes the shared NO_IP.
//
// Time is the renderer's frame timer: the game frame time, 0 while paused.
// Main thread, or the level loader while it reads (never both at once: the
// factory slot and the shared NO_IP are process-wide and unlocked).
#include "foundation/list2d.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class OBJ3D_BASE;

namespace POS_INTERPOLATOR {

// The kind numbers of the engine's interpolators; the game's kinds use their own.
enum KIND { KIND_NO_IP = 0, KIND_SPLINE_IP = 1, KIND_ROTATION_IP = 2 };

class POS_IP_BASE {
public:
    POS_IP_BASE() = default;
    POS_IP_BASE(const POS_IP_BASE&) = delete;
    POS_IP_BASE& operator=(const POS_IP_BASE&) = delete;

    // The game layer derives its many kinds from this table: keep the order.
    virtual ~POS_IP_BASE() = default;
    // The one embedded link, whatever the list id (the game's pool of named interpolators).
    virtual LIST2D_LINK<POS_IP_BASE*>* get_link(int list_id) { return &link_; }
    // Reads the kind's values that follow the "Interpolator=" line.
    virtual void load(FILE_DESC* file, PATH_INTERFACE* paths) = 0;
    // With header: "Interpolator=" and the kind word first. arg comes from the
    // owner's save and is the game kinds' own.
    virtual void save(FILE_DESC* file, int arg, BOOL header) {}
    // Binds the interpolator to the objects it will move (game menu and enemy kinds).
    virtual void attach(D3DXMATRIX* start, OBJ3D_BASE* object, OBJ3D_BASE* other) {}
    // Starts a motion from a start placement (game shot and bonus kinds).
    virtual void launch(const D3DXMATRIX* start, DWORD value) {}
    // Back to the start; may write the start placement into m.
    virtual void reset(D3DXMATRIX* m) {}
    // Once per frame: changes m; true when the motion has finished.
    virtual BOOL update(D3DXMATRIX* m) = 0;
    // The owner was transformed by t: the whole motion moves with it.
    virtual void transform(const D3DXMATRIX* t) {}
    // Moves the motion so that it starts at m.
    virtual void place_at(const D3DXMATRIX* m) {}
    virtual int get_type() const = 0;
    // A new interpolator with the same settings; null when it cannot be made.
    virtual POS_IP_BASE* clone() { return nullptr; }
    // The name the pool finds it by (any case); null for none.
    virtual const char* get_id() const { return nullptr; }
    virtual void change_speed(float delta) {}
    // While paused, update leaves m alone.
    virtual void set_paused(BOOL paused) {}
    virtual void detach() {}

private:
    LIST2D_LINK<POS_IP_BASE*> link_;
};

// The game's factory: create answers null for a word it does not know.
class CREATER_BASE {
public:
    virtual ~CREATER_BASE() = default;
    virtual POS_IP_BASE* create(const char* kind) = 0;
};

// The shared do-nothing interpolator of everything that does not move. Built on
// first use, alive to the end of the process, never deleted and never listed.
class NO_IP : public POS_IP_BASE {
public:
    static NO_IP* get_instance();

    void load(FILE_DESC* file, PATH_INTERFACE* paths) override {}
    void save(FILE_DESC* file, int arg, BOOL header) override;
    BOOL update(D3DXMATRIX* m) override { return FALSE; }
    int get_type() const override { return KIND_NO_IP; }
    POS_IP_BASE* clone() override { return this; }
};

// Turns at constant speeds about the object's own axes, keeping its position.
class ROTATION_IP : public POS_IP_BASE {
public:
    ROTATION_IP() = default;

    // "RotVelocitysXYZ=" and three speeds; a broken line keeps the speeds (logged).
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    // Speeds all within +-0.0002 save as "NO_IP".
    void save(FILE_DESC* file, int arg, BOOL header) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return KIND_ROTATION_IP; }
    POS_IP_BASE* clone() override;
    // An axis that does not turn keeps not turning.
    void change_speed(float delta) override;
    void set_paused(BOOL paused) override { paused_ = paused; }

    void set_speeds(float x, float y, float z);
    const float* get_speeds() const { return speed_; }
    BOOL is_paused() const { return paused_; }

protected:
    float speed_[3] = {0.0f, 0.0f, 0.0f};  // degrees per second of game time about x, y, z
    BOOL paused_ = FALSE;
};

// The "Interpolator=" line of a block with the kind word. A kind with nothing
// to move saves as NO_IP does, so that it reloads as the shared instance.
void write_header(FILE_DESC* file, const char* kind);

void set_creater(CREATER_BASE* creater);
CREATER_BASE* get_creater();
// The installed factory first (a non-null answer wins, the engine's words
// included), then "SPLINE_IP" and "ROTATION_IP" in any case; any other word
// gives the shared NO_IP (logged unless it is "NO_IP"). Null only when memory
// runs out.
POS_IP_BASE* create_posip(const char* kind);
// The "Interpolator=" line and the kind's values. Null (nothing read after the
// line) only when the kind cannot be made.
POS_IP_BASE* load_posip(FILE_DESC* file, PATH_INTERFACE* paths);
// Deletes ip unless it is null or the shared NO_IP.
void delete_posip(POS_IP_BASE* ip);

}  // namespace POS_INTERPOLATOR
