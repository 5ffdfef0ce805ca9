#pragma once
// The wave enemies of a level. The manager owns every one of them: a pool of
// idle enemies made while the level loads, the list of active ones, and the
// level's wave script "Enemies.txt", a grid of characters whose rows it
// releases one at a time (each letter an enemy type placed across the screen
// by its column, or a row that is a command). Landscape markers and script
// events take enemies from it too and activate them at an object, a spawn
// event's as children of the enemy that owns it.
//
// "Enemies.txt" in the level's folder, sections in any order up to "*END*":
//   [SETTINGS]  Label= name code ... END   the enemy of each grid code (a later
//                                          entry of the same code wins)
//   [SEQUENCE]  one grid row per line up to the first line holding "END"
//               (capital letters, anywhere in the line); the first word of a
//               line fills its row (25 cells); blank lines give empty rows at
//               the grid's end; a second [SEQUENCE] replaces the grid.
// Rows beginning "y=", "z=", "Delay=", "Vel=" or "Dx=" (any case) are commands
// with the number after them; in other rows every letter is an enemy, every
// other character an empty cell.
//
// An enemy moves pool -> active (spawned or activated) -> pool (its lifetime
// or dying time over) and is deleted only when the level ends (clear). An
// enemy whose model has the marker "MARK_HP" carries a hit-point bar that
// faces the camera there.
//
// load and load_pool (and the enemies' and bars' loads) may run on the level
// loader's thread; everything else runs on the main thread inside the frame.
#include <set>
#include <string>

#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/container.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/ktinput_handler.h"
#include "foundation/buffers.h"
#include "foundation/list.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "foundation/path_interface.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/actor.h"
#include "world/event_manager.h"

class FILE_DESC;
class MARKER;
class TEXTURE;

class ENEMY_MNGR {
public:
    static constexpr int GRID_WIDTH = 25;
    // Column 13 lies at x = 0: the columns run from -13 to +11 spacings.
    static constexpr int CENTRE_COLUMN = (GRID_WIDTH + 1) / 2;
    static constexpr float DEFAULT_SPACING = 10.0f;
    // "ENEMIES_DYN" counts above this are cut to it (one log line).
    static constexpr int MAX_POOL_COUNT = 1000;
    // The enemies' files ("DynE\").
    static constexpr int FOLDER_KIND = PATH_INTERFACE::DYNAMIC_ENEMIES;

    // The wave grid: GRID_WIDTH cells a row, one row per line of [SEQUENCE];
    // cells are characters, 0 for empty.
    class SEQ {
    public:
        SEQ() = default;
        SEQ(const SEQ&) = delete;
        SEQ& operator=(const SEQ&) = delete;
        virtual ~SEQ() = default;

        int get_row_count() const { return grid.get_height(); }
        // The row's text up to its first empty cell (at most GRID_WIDTH
        // characters) into out, which holds GRID_WIDTH + 1.
        void get_row_text(int row, char* out) const;

        ARRAY2D<unsigned char> grid;
    };

    // One entry of [SETTINGS]: the enemy a one-character grid code stands for.
    // Its id is the code, so the code list's find looks codes up.
    class SHORT_ID {
    public:
        ID_STRING* get_id() { return &code; }

        ID_STRING name;  // the enemy's object and settings files
        ID_STRING code;  // a longer code never matches a cell
        SHORT_ID* next = nullptr;
    };

    class HP_DISPLAY;

    // A wave enemy: an actor of object type 105 and collision kind 2 (enemy),
    // loaded from "<name>.dsc" and "<name>.end" of "DynE\" and recycled through
    // the manager's pool. It dies when its hit points fall below 0, when its
    // parent dies or when a script kills it: the acting player is credited with
    // its kill points and it lingers for its dying time. When its lifetime runs
    // out alive it goes back to the pool without dying.
    //
    // "<name>.end" [SETTINGS], label words before each value:
    //   seven hook lists ("OnStart", "OnHit", "OnHitInv", "OnShoot", "OnDie",
    //   "OnImpactGround", "OnImpactLSE"), each label, event names, END;
    //   energy; lifetime (s); dying time (s); contact damage dealt, contact
    //   damage taken; kill points.
    // Without the file or its [SETTINGS] the enemy lives DEFAULT_LIFETIME,
    // dies in DEFAULT_DYING_TIME and deals, takes and is worth nothing.
    class ENEMY : public ACTOR {
    public:
        static constexpr int TYPE = 105;
        // Higher enemies have no mirror image in the water.
        static constexpr float REFLECTION_MAX_Y = 15.0f;
        static constexpr float DEFAULT_LIFETIME = 60.0f;
        static constexpr float DEFAULT_DYING_TIME = 1.0f;
        // Shots left that mean "never runs dry".
        static constexpr int UNLIMITED_SHOTS = 2147483647;

        // The object that carries a child enemy and the parent enemy; both
        // null for an enemy without a parent. Neither is owned.
        struct PARENT_LINK {
            OBJ3D_BASE* attach_object = nullptr;
            ENEMY* parent = nullptr;
        };

        ENEMY();
        // The bar goes with the enemy.
        ~ENEMY() override;

        // Live again: hit points from the unscaled maximum times the
        // difficulty's factor, the base's reset, weapons unlimited, the impact
        // groups paused, the lifetime started, the bar reset.
        void reset() override;
        // Parent, scene and weapons, stencil reference, bar, end of life.
        void update(const D3DXMATRIX* parent_world) override;
        void stop() override;
        int get_type() override { return TYPE; }
        // The mirror image only up to REFLECTION_MAX_Y.
        void render_projected_all(const D3DXMATRIX* m) override;
        BOOL load_settings() override;
        // Once: dead, the dying time started, the acting player credited (when
        // the kill is worth points), then the base's death.
        void die() override;
        float get_contact_damage() override { return contact_damage; }
        float get_contact_damage_taken() override { return contact_damage_taken; }

        // The crash reports of the enemy's motion: the group's actions
        // unpaused and its hook list fired.
        virtual void on_impact_ground();
        virtual void on_impact_lse();
        using ACTOR::load;
        // The enemy's files, once, when the manager makes it.
        virtual void load(ID_STRING* name);
        // Local and world matrix; its motion starts from there.
        virtual void set_matrix(const D3DXMATRIX* m);
        virtual int get_kill_points() { return kill_points; }
        virtual void set_parent(ENEMY* parent, OBJ3D_BASE* attach_object);
        // The parent's death, when there is a parent ("KILL_PARENT").
        virtual void kill_parent();
        virtual BOOL is_dead() { return dead; }

        LIST2D_LINK<ENEMY*>* get_link(int) { return &link_; }
        const PARENT_LINK* get_parent_link() const { return &parent_link; }
        HP_DISPLAY* get_hp_display() const { return hp_display; }
        float get_end_time() const { return end_time; }
        float get_lifetime() const { return lifetime; }
        float get_dying_time() const { return dying_time; }
        float get_max_hp() const { return max_hp; }
        EVENT_MNGR::HOLDER* get_on_die_events() { return &on_die_events; }
        EVENT_MNGR::HOLDER* get_impact_events(BOOL ground)
        {
            return ground ? &on_impact_ground_events : &on_impact_lse_events;
        }

    protected:
        // The end of its time: stopped, into the pool, its events afresh.
        void release();
        // A crash motion's impact, if it has one to tell: its hook list fired.
        void report_crash();
        // [SETTINGS] of the open settings file.
        void read_settings(FILE_DESC* file);

        PARENT_LINK parent_link;
        BOOL dead = FALSE;
        float end_time = 0.0f;  // game time: the lifetime's end, or the dying time's once dead
        float lifetime = DEFAULT_LIFETIME;
        float dying_time = DEFAULT_DYING_TIME;
        float contact_damage_taken = 0.0f;
        float contact_damage = 0.0f;
        int kill_points = 0;
        EVENT_MNGR::HOLDER on_impact_ground_events;
        EVENT_MNGR::HOLDER on_impact_lse_events;
        HP_DISPLAY* hp_display = nullptr;  // owned

    private:
        friend class ENEMY_MNGR;
        enum PLACE { NOWHERE, ACTIVE, POOLED };

        LIST2D_LINK<ENEMY*> link_;
        PLACE place_ = NOWHERE;  // which of the manager's lists holds it
    };

    // The hit-point bar of an enemy: the scene "HP.dsc" of "DynE\", placed at
    // the enemy's "MARK_HP" marker with the camera's orientation, whose part
    // "Enemy_HP" shows one of BAR_TEXTURES textures by the share of hit points
    // left ("Enemy_HP_00.tga" full to "Enemy_HP_19.tga" empty). The table is
    // shared by every bar and fetched again after a bar is destroyed.
    class HP_DISPLAY : public OBJ_COLLECTION {
    public:
        static constexpr int BAR_TEXTURES = 20;
        static constexpr int LAYER = 1020;

        // Picks the bar's texture just before the bar draws.
        class MYRENDERCALLBACK : public OBJ_SIMPLE::RENDERCALLBACK {
        public:
            void before_render(OBJ_SIMPLE*) override { display->select_texture(); }
            void after_render(OBJ_SIMPLE*) override {}

            HP_DISPLAY* display = nullptr;
        };

        // Fetches the shared table when it is not loaded.
        HP_DISPLAY(ENEMY* enemy, MARKER* marker);
        // The next bar made fetches the table again.
        ~HP_DISPLAY() override;

        using OBJ_COLLECTION::load;
        // "HP.dsc": the scene, its bar part, layer LAYER.
        void load();
        // full_hp := the enemy's hit points.
        void reset() override;
        // Nothing once the enemy is dead; else at the marker, facing the camera.
        void update(const D3DXMATRIX* parent_world) override;
        // The bar's mesh gets the table's entry for the hit points left.
        void select_texture();
        // That entry: 0 for full hit points, one more for every twentieth lost
        // (to the nearest), 19 at 0 or fewer, and 19 when the bar's full value
        // is 0 or less.
        int choose_entry() const;

        OBJ_SIMPLE* get_bar() const { return bar; }
        float get_full_hp() const { return full_hp; }
        static TEXTURE** get_bar_textures() { return bar_textures; }
        static BOOL are_bar_textures_loaded() { return bar_textures_loaded; }

    private:
        MYRENDERCALLBACK callback;
        ENEMY* enemy;    // not owned
        MARKER* marker;  // not owned
        float full_hp = 0.0f;
        OBJ_SIMPLE* bar = nullptr;  // not owned

        // Program-wide, unguarded: filled while a level loads, when no frame runs.
        static inline TEXTURE* bar_textures[BAR_TEXTURES] = {};
        static inline BOOL bar_textures_loaded = FALSE;
    };

    static ENEMY_MNGR* get_instance();
    // The object is a wave enemy that is dying: its contact costs a vehicle
    // nothing and homing shots pass over it.
    static BOOL is_dead_enemy(OBJ3D_BASE* object)
    {
        return object && object->get_type() == ENEMY::TYPE && static_cast<ENEMY*>(object)->is_dead();
    }
    ENEMY_MNGR();
    virtual ~ENEMY_MNGR();
    ENEMY_MNGR(const ENEMY_MNGR&) = delete;
    ENEMY_MNGR& operator=(const ENEMY_MNGR&) = delete;

    // "Enemies.txt" of the level's folder (a missing one: no waves).
    void load();
    // The same from a path.
    void load_path(const char* path);
    // [ENEMIES_DYN] of "PreCreate.txt", the file standing after the header:
    // pairs of name and count up to "END"; that many enemies of each name made
    // and pooled. A negative count makes none; counts above MAX_POOL_COUNT are
    // cut to it.
    void load_pool(FILE_DESC* file);
    // The level's start: the grid from its first row, default spacing and
    // delay, no offset, the first row due now.
    void reset_sequence();
    // Every active enemy's update (those activated meanwhile wait for the next
    // frame), then at most one grid row when it is due.
    void update();
    // A pooled enemy of that name, taken out of the pool; else a new one loaded
    // now. In no list until it is spawned or activated.
    ENEMY* get_enemy(const char* name);
    // Facing down the screen at pos, reset, active.
    void spawn_at(ENEMY* enemy, const D3DXVECTOR3* pos);
    // Without a parent at the object's world matrix; with one, carried by the
    // object at its local matrix. Reset, active.
    void activate(ENEMY* enemy, OBJ3D_BASE* object, ENEMY* parent);
    // Off the active list into the pool.
    void release_enemy(ENEMY* enemy);
    void set_creation_paused(BOOL paused);
    // The level's end: the grid, the codes and every enemy deleted.
    void clear();
    // Debug mode 2: every active enemy's box.
    void render_bounding_boxes();
    // The level's passes over the active enemies: flat shadows by height and
    // the mirror images of the water.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_mirrored(const D3DXMATRIX* mirror);
    // The enemy of the letter's code placed for column c of the grid, relative
    // to the scroll position; nothing for a letter without code.
    void spawn_from_code(int column, char letter);

    LIST2D<ENEMY*>* get_active() { return &active_; }
    LIST2D<ENEMY*>* get_pool() { return &pool_; }
    LIST<SHORT_ID*>* get_codes() { return &codes_; }
    SEQ* get_sequence() { return &seq_; }
    const D3DXVECTOR3* get_spawn_offset() const { return &spawn_offset_; }
    float get_spacing() const { return spacing_; }
    float get_row_delay() const { return row_delay_; }
    int get_row_index() const { return row_index_; }
    BOOL is_creation_paused() const { return creation_paused_; }

    // True the first time in a level a fault of that key is met, so each is
    // logged once per level and name, however many enemies meet it.
    BOOL first_report(const std::string& key);
    // The path of an enemy file ("<name><extension>" in "DynE\") into out, and
    // whether it can be read; a missing one is logged once per level.
    BOOL find_enemy_file(const char* name, const char* extension, char* out, int size);

private:
    void read_codes(FILE_DESC* file);
    void read_grid(FILE_DESC* file);
    // One grid row: a command or cells.
    void process_row(int row);
    BOOL apply_command(const char* text);
    ENEMY* make_enemy(const char* name);
    void make_active(ENEMY* enemy);

    SEQ seq_;
    D3DXVECTOR3 spawn_offset_{0.0f, 0.0f, 0.0f};
    float spacing_ = DEFAULT_SPACING;
    float row_delay_ = 0.0f;
    float next_row_time_ = 0.0f;
    int row_index_ = 0;
    BOOL creation_paused_ = FALSE;
    LIST<SHORT_ID*> codes_;   // owning, newest first
    LIST2D<ENEMY*> active_;   // owning
    LIST2D<ENEMY*> pool_;     // owning
    std::set<std::string> reported_;  // faults logged in this level
};
