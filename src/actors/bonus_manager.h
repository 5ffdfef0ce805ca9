#pragma once
// The bonuses: collectable objects that script events drop into the level. A
// bonus may be thrown along a short path, lands on the ground (on water levels
// only on the water), waits for its lifetime and leaves. A vehicle allowed to
// take it collects it by touching it; a shot can destroy it instead. What it
// gives is up to the hook lists of its settings file, whose events act for
// the vehicle that collected or destroyed it.
//
// The manager owns every bonus: a pool of idle ones (filled from the level's
// "PreCreate.txt" [BONI], grown by spawns the pool could not serve) and the
// list of those in play. A bonus moves pool -> in play (spawn) -> pool (its
// end time reached) and is deleted only at the level's end (clear).
//
// "Boni\<name>.dsc": the bonus's scene, the first "OBJ_COLLECTION" of its
// "OBJECTS" block. "Boni\<name>.Bon": its events, then up to "*END*":
//   [SETTINGS]  label and Yes/No each: collectable by the helicopter, the jeep,
//               the boat; the hook lists OnStart, OnHit, OnHitInv, OnDie,
//               OnShoot (collected); label and number each: energy, lifetime
//               (s), remove delay (s), contact damage dealt followed by the
//               contact damage taken.
//   [MOVE]      one motion block: "THROW" (speed, flatten = never lands,
//               acceleration x y z, orient along the velocity) or any engine
//               kind; without it the bonus stays where it was spawned.
// A bonus whose scene or settings are missing, short or not numbers is
// collectable by nobody, leaves at its first update and deals and takes no
// damage (logged once per level and name).
//
// load_pool (and the bonuses' loads) may run on the level loader's thread;
// everything else runs on the main thread inside the frame.
#include <set>
#include <string>

#include "actors/shot_manager.h"
#include "effects/sound_manager.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "foundation/path_interface.h"
#include "motion/geometry.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/actor.h"

class FILE_DESC;

class BONUS_MNGR {
public:
    // The bonuses' files ("Boni\").
    static constexpr int FOLDER_KIND = PATH_INTERFACE::BONI;
    // "BONI" counts above this are cut to it (one log line).
    static constexpr int MAX_POOL_COUNT = 1000;

    class POSIP_THROW;

    class BONUS : public ACTOR {
    public:
        BONUS();

        // Live again: no collector, not collected, hit points = energy; the
        // base's reset; the motion launched from the world matrix without a
        // carrier; the lifetime started.
        void reset() override;
        // As the manager's current bonus: the base's update; the stencil
        // reference by height; at its end time stopped, pooled, events afresh.
        void update(const D3DXMATRIX* parent_world) override;
        // "<id>.Bon" of "Boni\": its events, [SETTINGS] and [MOVE].
        BOOL load_settings() override;
        // Collected: collision off, the acting vehicle as collector, the remove
        // delay started, "OnShoot" fired, the "OnDie" group shown and "OnStart"
        // hidden, the collect sound once. Hit points and "OnDie" events stay.
        void on_shoot() override;
        // Shot down: collision off, the acting vehicle as collector, the remove
        // delay started, the base's death.
        void die() override;
        // A touch: with an invulnerable part "OnHitInv" only; else "OnHit", the
        // damage taken, and collected once the hit points fall below 0.
        void on_contact(float damage, OBJ3D_BASE* other) override;
        float get_contact_damage() override { return contact_damage; }
        float get_contact_damage_taken() override { return contact_damage_taken; }

        // The [MOVE] block of the open file as the collection's motion, made by
        // the bonus's own factory ("THROW") or the engine's.
        virtual void load_posip(FILE_DESC* file);
        using ACTOR::load;
        // "<name>.dsc" of "Boni\" and then the settings; the collect sound.
        virtual void load(ID_STRING* name);
        // Local and world matrix.
        virtual void set_matrix(const D3DXMATRIX* m);

        // Whether the player manager's vehicle may collect this bonus.
        BOOL is_collectable_by(ACTOR* vehicle) const;
        ACTOR* get_collector() const { return collector; }
        BOOL is_collected() const { return collected; }
        float get_end_time() const { return end_time; }
        float get_lifetime() const { return lifetime; }
        float get_remove_delay() const { return remove_delay; }
        float get_energy() const { return energy; }
        const SOUND_MNGR::SND_2DSETTINGS* get_collect_sound() const { return &collect_sound; }
        LIST2D_LINK<BONUS*>* get_link(int) { return &link; }

    protected:
        // [SETTINGS] of the open file: false (the safe values kept) when it is
        // short or a value is no finite number.
        BOOL read_settings(FILE_DESC* file);
        // Collected or shot down: collision off, collector, end time.
        void take();

        BOOL collectable_by_heli = FALSE;
        BOOL collectable_by_jeep = FALSE;
        BOOL collectable_by_boat = FALSE;
        LIST2D_LINK<BONUS*> link;
        BOOL collected = FALSE;
        float end_time = 0.0f;
        float lifetime = 0.0f;
        float remove_delay = 0.0f;
        float energy = 0.0f;
        float contact_damage = 0.0f;
        float contact_damage_taken = 0.0f;
        ACTOR* collector = nullptr;  // not owned
        SOUND_MNGR::SND_2DSETTINGS collect_sound;

    private:
        friend class BONUS_MNGR;
        enum PLACE { NOWHERE, ACTIVE, POOLED };
        PLACE place_ = NOWHERE;  // which of the manager's lists holds it
    };

    static BONUS_MNGR* get_instance();
    // The object is a bonus (any actor may carry the bonus collision kind).
    static BONUS* as_bonus(ACTOR* actor) { return dynamic_cast<BONUS*>(actor); }
    BONUS_MNGR();
    virtual ~BONUS_MNGR();
    BONUS_MNGR(const BONUS_MNGR&) = delete;
    BONUS_MNGR& operator=(const BONUS_MNGR&) = delete;

    // [BONI] of "PreCreate.txt", the file standing after the header: pairs of
    // name and count up to "END" or the end of the file; that many bonuses of
    // each name loaded and pooled. A count of 0 or less makes none; counts
    // above MAX_POOL_COUNT are cut to it.
    void load_pool(FILE_DESC* file);
    // A pooled bonus of that name (any case), taken out of the pool; else a
    // new one loaded now. In no list until it is spawned.
    BONUS* get_bonus(ID_STRING* name);
    // The bonus of that name at m, reset, in play.
    void spawn(ID_STRING* name, const D3DXMATRIX* m);
    // The same for a bonus taken from get_bonus (or made by the caller, whom
    // the manager then owns it from).
    void spawn(BONUS* bonus, const D3DXMATRIX* m);
    // Out of play into the pool.
    void release_bonus(BONUS* bonus);
    // Every bonus in play, in spawn order; one may release itself meanwhile.
    void update();
    // The level's end: every bonus deleted, none current.
    void clear();
    // Debug mode 2: every bonus in play's box.
    void render_bounding_boxes();
    // The level's passes over the bonuses in play: flat shadows by height and
    // the mirror images of the water.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_mirrored(const D3DXMATRIX* mirror);

    // The bonus whose update runs; null at all other times.
    BONUS* get_current_bonus() const { return current_; }
    void set_current_bonus(BONUS* bonus) { current_ = bonus; }
    LIST2D<BONUS*>* get_active() { return &active_; }
    LIST2D<BONUS*>* get_pool() { return &pool_; }

    // True the first time in a level a fault of that key is met, so each is
    // logged once per level and name, however many bonuses meet it.
    BOOL first_report(const std::string& key);

private:
    BONUS* make_bonus(ID_STRING* name);

    LIST2D<BONUS*> active_;  // owning
    LIST2D<BONUS*> pool_;    // owning
    BONUS* current_ = nullptr;
    std::set<std::string> reported_;  // faults logged in this level
};

// The thrown motion of a bonus (type 7): the shots' thrown motion without a
// carrier's share, which stops on the ground (on a level with water, on the
// water plane only) at its last position above it. Flattened it never stops.
class BONUS_MNGR::POSIP_THROW : public SHOT_MNGR::POSIP_THROW {
public:
    static constexpr int TYPE = 7;

    POSIP_THROW() = default;
    // Speed, flatten, acceleration, orient; each after one label word.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void launch(const D3DXMATRIX* start, const D3DXVECTOR3* carrier_velocity) override;
    using SHOT_MNGR::POSIP_THROW::launch;
    // One step; on landing back to the previous matrix and paused. Always false.
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }

    const D3DXMATRIX* get_prev_matrix() const { return &prev_matrix; }
    float get_segment_length() const { return segment_length; }

private:
    // From the current position back to the previous one.
    void set_ray();
    BOOL lands() const;

    D3DXMATRIX prev_matrix{};
    RAY ray{};
    float segment_length = 0.0f;
};
