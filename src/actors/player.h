#pragma once
// The two human players: their records, their three vehicles and the rules of
// joining, lives, continues and the end of the game. Player 1 flies the
// helicopter; player 2 drives the jeep, or the boat on a level with water (the
// level's water flag decides, and it does not change within a level). Every
// frame the player manager runs both input sets and the active vehicles, and
// it tells events, enemies and bonuses which player an effect belongs to.
//
// The records (PLAYER::SCORE, actors/player_score.cpp) hold a banked value and
// the running level's change of every counter, so that a finished level is
// committed and an abandoned one dropped; their binary form is the save files
// and the highscore rows.
//
// Vehicles are replaced by new objects at every spawn. The object replaced
// may be running (its own update, events, contact check or hit respawned it):
// it is stopped at once and freed only when the outermost update or contact
// check of the player manager returns, or at the level's end.
//
// Main thread only.
#include <climits>
#include <vector>

#include "actors/shot_weapons.h"
#include "effects/sound_manager.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/ktinput_handler.h"

class ACTOR;
class FILE_BIN;
class MEMORY_SINK;
class OBJ3D_BASE;

// The difficulty of the running game: wave enemies' hit points and the speed of
// homing shots that no player fired are scaled by them. 1.0 at program start;
// the start menu sets them and every record read puts its stored pair in force.
inline float enemy_hp_factor = 1.0f;
inline float enemy_shot_speed_factor = 1.0f;

class PLAYER {
public:
    // The life state every player vehicle embeds.
    class VEHICLE_STATE {
    public:
        enum STATE { SPAWNING = 0, ALIVE = 1, DYING = 2, DEAD = 3, INVINCIBLE = 4, NOT_STARTED = 5 };
        static constexpr float SPAWN_SECONDS = 3.0f;

        // Spawning (0) ends SPAWN_SECONDS of game time after it began, dying (2)
        // dying_time after; the other states take no time. Setting the state it
        // is in does nothing.
        void set_state(int state);
        // Once per frame from the vehicle's update: a timed state that is over
        // goes on (0 -> 1, 2 -> 3).
        void update();
        int get_state() const { return state; }

        float end_time = 0.0f;  // game time at which the timed state ends
        int state = NOT_STARTED;
        float dying_time = 1.0f;  // seconds; the vehicle's settings file gives it
    };

    // One player's record.
    class SCORE {
    public:
        enum STATUS { NOT_JOINED = 0, PLAYING = 1, OUT = 2 };
        static constexpr int INITIALS_LENGTH = 40;

        // Kills of one enemy kind: the enemy's name cut before its first "_".
        class COUNTED_ITEM {
        public:
            COUNTED_ITEM() = default;
            explicit COUNTED_ITEM(const char* kind) : name(kind) {}
            virtual ~COUNTED_ITEM() = default;

            // Name and all three counts.
            void copy_to(COUNTED_ITEM* dst) const;
            // Name and banked total only.
            void write(FILE_BIN& file) const;
            // False, the item unchanged, when the file ends inside it.
            BOOL read(FILE_BIN& file);

            LIST2D_LINK<COUNTED_ITEM*>* get_link(int) { return &link; }
            ID_STRING* get_id() { return &name; }

            LIST2D_LINK<COUNTED_ITEM*> link;
            ID_STRING name;
            int count_level = 0;  // kills in the running level
            int count_total = 0;  // banked kills
            int points = 0;       // points of the last kill
        };

        // The default input set and a new game's values.
        SCORE();
        virtual ~SCORE() = default;
        SCORE(const SCORE&) = delete;
        SCORE& operator=(const SCORE&) = delete;

        // A new game: 5 lives, no continues, level 0, initials "AAA", no score;
        // the input set and the vehicle flag stay.
        void reset();
        // Score, rank score and every item.
        void clear_score();
        // At every level start: not joined, the next spawn free.
        void deactivate();
        // Each level part into its banked value; the items' level counts into
        // their totals.
        void commit();
        // The running level's parts dropped; the banked values stay.
        void discard_pending();
        // commit, then the level reached is the game's number of the running level.
        void finish_level();

        // Every sum of counts stops at the ends of the int range: a save file
        // or a script may hold any count, and a count never wraps.
        void add_score(int n) { score_level = saturated_sum(score_level, n); }
        void add_rank_score(int n) { rank_score_level = saturated_sum(rank_score_level, n); }
        void add_lives(int n) { lives_level = saturated_sum(lives_level, n); }
        void add_continues(int n) { continues_level = saturated_sum(continues_level, n); }
        // Only while playing: one more kill of the kind (cut before its first
        // "_"), worth `points`.
        void count_kill(ID_STRING* kind, int points);
        // The first item whose name begins with kind (cut before its first "_"),
        // any case; null when none.
        COUNTED_ITEM* find_item(const char* kind);
        // Most kills of the running level first: 1 when a has fewer than b.
        static int compare_items(COUNTED_ITEM* const* a, COUNTED_ITEM* const* b);
        void sort_items();

        int get_score() const { return score; }
        int get_pending_score() const { return score_level; }
        int get_rank_score() const { return saturated_sum(rank_score, rank_score_level); }
        int get_lives() const { return saturated_sum(lives, lives_level); }
        int get_continues() const { return saturated_sum(continues, continues_level); }
        int get_status() const { return status; }
        void set_status(int s) { status = s; }
        BOOL get_free_spawn() const { return free_spawn; }
        void set_free_spawn(BOOL on) { free_spawn = on; }
        BOOL get_vehicle_flag() const { return vehicle_flag; }
        void set_vehicle_flag(BOOL heli) { vehicle_flag = heli; }
        int get_level_index() const { return level_reached; }
        void set_level_index(int index) { level_reached = index; }
        KTINPUT_HANDLER::SET* get_inputset() const { return input_set; }
        // Null means the game's default set: a record never holds none.
        void set_inputset(KTINPUT_HANDLER::SET* set);
        const char* get_initials() const { return initials; }
        void set_initials(const char* text);
        LIST2D<COUNTED_ITEM*>* get_items() { return &items; }

        // Every field to dst; copies of the items are appended to dst's.
        void copy_to(SCORE* dst) const;
        // The binary form: banked values only, then the difficulty in force.
        void write(FILE_BIN& file) const;
        // The same into memory (actors/memory_sink.h), for a file written whole.
        void write(MEMORY_SINK& out) const;
        // Zeroes the level parts, then reads field by field; a field the file
        // does not hold whole keeps its value. The stored difficulty is put in
        // force when it is a positive number. True when the record was whole.
        BOOL read(FILE_BIN& file);
        // The record goes whole or not at all: a file that cannot be written
        // whole leaves the old one as it was, one log line, false.
        BOOL save(const char* path) const;
        // False, the record unchanged, when the file is missing; false when it
        // ends before the record does (what it held is read).
        BOOL load(const char* path);

        // a + b, held within INT_MIN .. INT_MAX.
        static int saturated_sum(int a, int b)
        {
            const long long sum = static_cast<long long>(a) + b;
            return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
        }

    private:
        // The binary form into a file or into memory.
        template <class SINK>
        void write_fields(SINK& out) const;

        KTINPUT_HANDLER::SET* input_set;  // not owned
        LIST2D<COUNTED_ITEM*> items;      // owning, in order of first kill
        char initials[INITIALS_LENGTH] = "AAA";
        int rank_score = 0;
        int rank_score_level = 0;
        int score = 0;
        int score_level = 0;
        BOOL vehicle_flag = TRUE;  // the helicopter player's record
        int level_reached = 0;    // 1-based number of the last finished campaign level
        int lives = 5;
        int lives_level = 0;
        int continues = 0;
        int continues_level = 0;
        int status = NOT_JOINED;
        BOOL free_spawn = TRUE;
    };

    // The weapon stores that keep a vehicle's upgrades from one life to the
    // next within a level: named lists of sequences (SHOT_MNGR::SLOT used as a
    // store), one set for the helicopter and one the jeep and the boat share.
    class SHOT_SLOTS {
    public:
        SHOT_SLOTS();
        virtual ~SHOT_SLOTS();
        SHOT_SLOTS(const SHOT_SLOTS&) = delete;
        SHOT_SLOTS& operator=(const SHOT_SLOTS&) = delete;

        // The helicopter's stores when owner is the player's helicopter, else
        // the ground vehicles'.
        LIST2D<SHOT_MNGR::SLOT*>* get_stores(ACTOR* owner);
        // The store of that name in the owner's list, appended when missing.
        SHOT_MNGR::SLOT* ensure_store(const char* name, ACTOR* owner);
        // seq at the head of the named store; false (nothing done: the caller
        // still has seq) when the owner has no such store.
        BOOL put(const char* name, SHOT_MNGR::SEQUENCE* seq, ACTOR* owner);
        // The first sequence of that shot in the named store, taken out; null
        // when there is none.
        SHOT_MNGR::SEQUENCE* take(const char* name, const char* shot_name, ACTOR* owner);
        // Level unload: every store and its sequences deleted.
        void clear();

    private:
        LIST2D<SHOT_MNGR::SLOT*> heli_stores_;    // owning
        LIST2D<SHOT_MNGR::SLOT*> ground_stores_;  // owning
    };

    class HELI;
    class JEEP;
    class BOAT;
    class GUN_TURRET;

    enum VEHICLE { JEEP_VEHICLE = 0, HELI_VEHICLE = 1, BOAT_VEHICLE = 2 };
    static constexpr float PARKED_Z = -1000.0f;
    static constexpr float GAME_OVER_DELAY = 5.0f;
    static constexpr float NEVER = 1e20f;
    static constexpr int FOLDER_KIND = 12;

    static PLAYER* get_instance();
    virtual ~PLAYER();
    PLAYER(const PLAYER&) = delete;
    PLAYER& operator=(const PLAYER&) = delete;

    // Level load: the jeep, the helicopter and the boat, each from its files.
    void create_vehicles();
    // Level end: the vehicles and the weapon stores go.
    void release();
    void start_level();
    // Every frame: the weapons switch, the end of the game, both input sets,
    // joining, the active vehicles.
    void update();
    // Every frame after the shots: each active vehicle's contact check.
    void check_collisions();
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_reflections(const D3DXMATRIX* mirror);
    void render_bounding_boxes();

    BOOL is_heli_active() const;
    BOOL is_jeep_active() const;
    BOOL is_boat_active() const;
    BOOL is_game_over() const;
    SCORE* get_score1() { return &score1_; }  // the helicopter player
    SCORE* get_score2() { return &score2_; }  // the jeep and boat player

    // A join (after_death 0) or the end of a life (1): a spawn, a continue, a
    // wait for fire or the player out.
    void next_life_heli(BOOL after_death);
    void next_life_jeep(BOOL after_death);
    // Fire held while not joined (never in the credits).
    void try_join_heli();
    void try_join_jeep();
    // Status playing, a fresh vehicle object read from its files, reset.
    void spawn_heli();
    void spawn_jeep();
    void spawn_boat();
    // "<name>.dsc" of the level's player folder into the vehicle; a file that
    // is missing or holds no object collection loads nothing (one log line).
    void load(ACTOR* vehicle, ID_STRING* name);
    // The sentinel weapon slots of the active vehicles on or off; on switches
    // them off again `seconds` of game time later.
    void set_weapons_enabled(BOOL on, float seconds);
    void set_vehicle_state(int state);
    void play_explosion_sound();
    void set_processed_actor(ACTOR* actor) { processed_actor_ = actor; }
    ACTOR* get_processed_actor() const { return processed_actor_; }

    // o when it is the current helicopter, jeep or boat, else null.
    ACTOR* is_player_vehicle(OBJ3D_BASE* o) const;
    ACTOR* get_event_owner_vehicle() const;
    ACTOR* get_processed_vehicle() const;
    ACTOR* get_shot_owner_vehicle() const;
    ACTOR* get_bonus_collector_vehicle() const;
    // The vehicle an event, kill or bonus acts for: the running events' owner,
    // the vehicle in its contact check, the current shot's owner, the current
    // bonus's collector. source (when given and one answers): 0 .. 3 by that order.
    ACTOR* find_acting_vehicle(int* source) const;
    // The acting vehicle's record; null when none acts.
    SCORE* get_acting_score();
    int get_ammo(ACTOR* vehicle, ID_STRING* shot) const;
    int get_folder_kind() const { return FOLDER_KIND; }
    SHOT_SLOTS* get_shot_slots() { return &shot_slots_; }

    // Player 1 steers with the configuration's set "MouseKeys", player 2 with
    // "KeysOnly", else the default set: at construction and whenever the game
    // has read its configuration.
    void choose_input_sets();

    // The vehicle objects of the moment (the camera and the cockpit follow
    // them); null before the first level load.
    ACTOR* get_heli() const;
    ACTOR* get_jeep() const;
    ACTOR* get_boat() const;

private:
    PLAYER();

    // Builds a fresh object of the kind into its member; whatever was there is
    // the caller's to retire first. The vehicles' own files build theirs here.
    void make_vehicle(VEHICLE kind);
    ACTOR* get_vehicle(VEHICLE kind) const;
    void forget_vehicle(VEHICLE kind);
    // The object the member names leaves play and waits to be freed.
    void retire_vehicle(ACTOR* vehicle);
    void free_retired();
    void park(ACTOR* vehicle);
    void spawn(VEHICLE kind);
    void update_game_over();

    // Counts the player manager's updates and contact checks under way:
    // replaced vehicles are freed when the outermost one returns.
    class BUSY {
    public:
        explicit BUSY(PLAYER* p) : player_(p) { ++player_->busy_; }
        ~BUSY();
        BUSY(const BUSY&) = delete;
        BUSY& operator=(const BUSY&) = delete;

    private:
        PLAYER* player_;
    };

    JEEP* jeep_ = nullptr;  // owned
    HELI* heli_ = nullptr;  // owned
    BOAT* boat_ = nullptr;  // owned
    SCORE score1_;
    SCORE score2_;
    SHOT_SLOTS shot_slots_;
    SOUND_MNGR::SND_2DSETTINGS explosion_sound_;
    ACTOR* processed_actor_ = nullptr;  // not owned
    float weapons_end_time_ = NEVER;
    float game_over_time_ = NEVER;
    BOOL game_over_ = FALSE;
    std::vector<ACTOR*> retired_;  // owned: replaced vehicles not yet freed
    int busy_ = 0;
};
