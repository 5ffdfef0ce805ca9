#pragma once
// Stand-ins of the players, the shot, enemy and bonus managers, until each gets
// its own file. They keep the real names and the calls the level and the game
// make; each call is noted (foundation/stand_in_calls.h). The player record
// keeps the values the game's save files and the cheat codes touch, in a small
// file form of its own. Main thread, except what the level's load calls.
#include "foundation/container.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/shell_stand_ins.h"
#include "world/collision_manager.h"

class ACTOR;
class OBJ3D_BASE;

// What a stand-in manager has in play for the level's shadow and water passes:
// actors a test puts in (not owned). The manager's clear empties it.
// Each pass over it is noted as "<manager>::<pass>".
class STAND_IN_ACTORS {
public:
    explicit STAND_IN_ACTORS(const char* manager) : manager_(manager) { actors_.set_owner(FALSE); }
    CONTAINER<ACTOR*, 16, 16>* get() { return &actors_; }
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_projected_all(const D3DXMATRIX* mirror, const char* pass);
    void clear() { actors_.clear(); }

private:
    const char* manager_;
    CONTAINER<ACTOR*, 16, 16> actors_;
};

class PLAYER {
public:
    // One player's record: what a save file holds.
    class SCORE {
    public:
        SCORE();
        // A new game's values; the input set stays.
        void reset();
        void discard_pending();
        void add_lives(int n);
        void add_continues(int n);
        int get_lives() const { return lives_ + lives_level_; }
        int get_continues() const { return continues_ + continues_level_; }
        int get_level_index() const { return level_reached_; }
        void set_level_index(int index) { level_reached_ = index; }
        KTINPUT_HANDLER::SET* get_inputset() const { return input_set_; }
        void set_inputset(KTINPUT_HANDLER::SET* set) { input_set_ = set; }
        // False (one log line) when the file cannot be written whole.
        BOOL save(const char* path) const;
        // False when the file is missing or ends before the record does; the
        // record is then unchanged.
        BOOL load(const char* path);

    private:
        int level_reached_ = 0;
        int lives_ = 5;
        int continues_ = 0;
        int lives_level_ = 0;
        int continues_level_ = 0;
        KTINPUT_HANDLER::SET* input_set_ = nullptr;
    };

    static PLAYER* get_instance();
    SCORE* get_score1() { return &score1_; }  // the helicopter player
    SCORE* get_score2() { return &score2_; }  // the jeep and boat player

    void create_vehicles();
    void start_level();
    void update();
    void check_collisions();
    void release();
    void set_weapons_enabled(BOOL on, float seconds);
    // Every active vehicle's life state.
    void set_vehicle_state(int state);
    void render_bounding_boxes();
    // The active vehicles' flat shadows (helicopter, jeep, boat) and their
    // mirror images in the water.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_reflections(const D3DXMATRIX* mirror);

    // The vehicles a test puts in play (not owned; release forgets them). The
    // jeep is active off water levels, the boat on them.
    void set_stand_in_vehicles(ACTOR* heli, ACTOR* jeep, ACTOR* boat);
    BOOL is_heli_active() const { return heli_ != nullptr; }
    BOOL is_jeep_active() const;
    BOOL is_boat_active() const;
    ACTOR* get_heli() const { return heli_; }
    ACTOR* get_jeep() const { return jeep_; }
    ACTOR* get_boat() const { return boat_; }

private:
    SCORE score1_;
    SCORE score2_;
    ACTOR* heli_ = nullptr;
    ACTOR* jeep_ = nullptr;
    ACTOR* boat_ = nullptr;
};

class SHOT_MNGR {
public:
    // A weapon's firing sequence as an actor drives it. The stand-in fires
    // nothing; tests derive sequences of their own. Its name is its shot's.
    class SEQUENCE {
    public:
        explicit SEQUENCE(const char* name = nullptr) : name_(name ? name : "") {}
        virtual ~SEQUENCE() = default;
        SEQUENCE(const SEQUENCE&) = delete;
        SEQUENCE& operator=(const SEQUENCE&) = delete;

        LIST2D_LINK<SEQUENCE*>* get_link(int) { return &link_; }
        ID_STRING* get_id() { return &name_; }
        // The owner fires it; show shows or hides its emitter part.
        virtual void attach(ACTOR* owner, BOOL show) {}
        virtual void restart() {}
        // Fires when due; *fired := 1 when a shot left this frame.
        virtual void update(ACTOR* owner, int* fired) {}
        virtual void set_shots_left(int n) { shots_left_ = n; }
        virtual int get_shots_left() const { return shots_left_; }
        // Whether its shots can damage the target (emitter null: any emitter).
        virtual BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter) { return FALSE; }

    private:
        LIST2D_LINK<SEQUENCE*> link_;
        ID_STRING name_;
        int shots_left_ = 2147483647;
    };

    static SHOT_MNGR* get_instance();
    void update();
    void collide();
    void clear();
    void allow_fire();
    void block_fire(float seconds);
    void draw_debug();
    // The live solid shots' flat shadows, by the height of each: low within
    // [-1, 15], high from 15.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    // Live shots a test puts in play (not owned; clear forgets them).
    CONTAINER<OBJ3D_BASE*, 16, 16>* get_stand_in_shots() { return &shots_; }

private:
    CONTAINER<OBJ3D_BASE*, 16, 16> shots_;
};

class ENEMY_MNGR {
public:
    static ENEMY_MNGR* get_instance();
    void load();
    void reset_sequence();
    void update();
    void clear();
    void render_bounding_boxes();
    // The active enemies' flat shadows and mirror images.
    void render_low_shadows(const D3DXPLANE* plane) { active_.render_low_shadows(plane); }
    void render_high_shadows(const D3DXPLANE* plane) { active_.render_high_shadows(plane); }
    void render_mirrored(const D3DXMATRIX* mirror) { active_.render_projected_all(mirror, "render_mirrored"); }
    CONTAINER<ACTOR*, 16, 16>* get_stand_in_actors() { return active_.get(); }

private:
    STAND_IN_ACTORS active_{"ENEMY_MNGR"};
};

class BONUS_MNGR {
public:
    static BONUS_MNGR* get_instance();
    void update();
    void clear();
    void render_bounding_boxes();
    // The active bonuses' flat shadows and mirror images.
    void render_low_shadows(const D3DXPLANE* plane) { active_.render_low_shadows(plane); }
    void render_high_shadows(const D3DXPLANE* plane) { active_.render_high_shadows(plane); }
    void render_mirrored(const D3DXMATRIX* mirror) { active_.render_projected_all(mirror, "render_mirrored"); }
    CONTAINER<ACTOR*, 16, 16>* get_stand_in_actors() { return active_.get(); }

private:
    STAND_IN_ACTORS active_{"BONUS_MNGR"};
};
