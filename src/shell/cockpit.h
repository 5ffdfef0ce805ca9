#pragma once
// The in-game display drawn over the level. The scene "Cockpit\Cockpit.dsc"
// (folder kind 9) is placed before the camera every frame, so it stays fixed on
// screen while the level scrolls. For each vehicle it has a display part (the
// collections "Heli", "Jeep" and "Boat"): the player's score at "MARK_Score",
// the hit-point bar "<part>_HP" (textures HP_0.tga full .. HP_11.tga, the empty
// bar blinking between HP_xblink0.tga and HP_xblink1.tga), one stamp of
// "<part>_Life" per spare life from "MARK_Life", the optional flash "Flash"
// and the row of weapon-upgrade icons "Upgrades" (cockpit_upgrades.cpp). For
// each player a group ("Continue_Heli", "Continue_JB") shows the input-set icon
// Steer_<n> and, while the player is not in play, a blinking text at
// "MARK_Text".
//
// Layers: the scene 2000, the input-set icon 2030, texts, stamps and icons 2040.
// Nothing is queued while a menu is open or in the level "Credits".
//
// A part, group, marker or object the scene lacks is logged once (at load or at
// reset) and what needs it is left out; a scene file without its OBJECTS block
// or collection is logged too. Without the scene file the level runs quietly
// without a cockpit. The forwarders do nothing without a scene.
//
// create runs inside the level load (possibly on the loader's thread) and makes
// no device object; everything else runs on the main thread.
#include <climits>

#include "actors/player.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "graphics/obj_collection.h"
#include "world/actor.h"

class FONT3D;
class MARKER;
class OBJ_SIMPLE;

class COCKPIT {
public:
    class CP;
    class PLAYER_CP;
    class UPGRADEBOX;
    class UPGRADE;

    static constexpr int FOLDER_KIND = 9;  // PATH_INTERFACE::COCKPIT
    static constexpr int SCENE_LAYER = 2000;
    static constexpr int STEER_LAYER = 2030;
    static constexpr int TEXT_LAYER = 2040;
    // Spare-life stamps drawn at most: a damaged record may hold any count.
    static constexpr int MAX_STAMPS = 50;
    static constexpr float BLINK_PERIOD = 0.3f;
    static constexpr float FLASH_TIME = 0.1f;

    static COCKPIT* get_instance();
    virtual ~COCKPIT();

    // Level load: a new scene from its file (the old one, if any, goes first).
    void create();
    // Level start: the scene, its parts and the input-set icons.
    void reset();
    // Every frame, unless a menu is open or the level is "Credits".
    void update();
    // Level end: the scene with all its parts and icons.
    void destroy();

    // The vehicles' calls; each is also noted (foundation/stand_in_calls.h) as
    // "COCKPIT::flash_player <vehicle>", "COCKPIT::add_upgrade <vehicle> <weapon>"
    // ("none" for a null one), which the vehicles' tests count.
    void flash_player(ACTOR* vehicle);
    void add_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void remove_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void clear_upgrades(ACTOR* vehicle);

    CP* get_cp() const { return cp_; }

    // The idle icons of every row, owning: built in the program's start-up table,
    // emptied by a row's destructor, whatever is left deleted at exit.
    static LIST2D<UPGRADE*>* get_upgrade_pool();

private:
    COCKPIT() = default;

    CP* cp_ = nullptr;
};

// The whole scene.
class COCKPIT::CP : public OBJ_COLLECTION {
public:
    // Draws the waiting texts of both players.
    class RJOB_TEXT : public RENDER_LIST::RENDER_JOB {
    public:
        explicit RJOB_TEXT(CP* owner);
        void render() override;

    private:
        CP* owner_;
    };

    // While the scene loads: "Heli", "Jeep", "Boat" make display parts and
    // "Upgrades" an upgrade row (collections only, any case); the rest is the
    // standard factory's.
    class MYCREATER : public OBJ3D_BASE::CREATER_BASE {
    public:
        explicit MYCREATER(CP* cp) : cp_(cp) {}
        OBJ3D_BASE* create(const char* keyword, char* id) override;
        BOOL allow_default() override { return TRUE; }

    private:
        CP* cp_;
    };

    CP();
    ~CP() override;
    CP(const CP&) = delete;
    CP& operator=(const CP&) = delete;

    // "Cockpit.dsc" of the cockpit folder; a missing file or block leaves the
    // scene empty (a missing block with one log line).
    void load();
    // The same from a whole path (tests and tools).
    void load_path(const char* path, PATH_INTERFACE* paths);
    void reset() override;
    OBJ3D_BASE* create_part(const char* keyword, const char* id);

    PLAYER_CP* get_hud(ACTOR* vehicle);
    PLAYER_CP* get_heli_hud() const { return heli_hud_; }
    PLAYER_CP* get_jeep_hud() const { return jeep_hud_; }
    PLAYER_CP* get_boat_hud() const { return boat_hud_; }

    void add_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void remove_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void clear_upgrades(ACTOR* vehicle);
    void flash_player(ACTOR* vehicle);

    void update_steer_icons();
    void show_steer_icon(OBJ_COLLECTION* group, PLAYER::SCORE* record);
    static OBJ3D_BASE* find_steer_object(OBJ_COLLECTION* group, int n);
    void update_hud();
    void render_texts();

    RJOB_TEXT* get_text_job() { return &text_job_; }
    BOOL get_blink_on() const { return blink_on_; }

private:
    void render_waiting_text(OBJ_COLLECTION* group, PLAYER::SCORE* record);

    RJOB_TEXT text_job_;
    FONT3D* font_ = nullptr;
    OBJ_COLLECTION* continue_heli_ = nullptr;
    OBJ_COLLECTION* continue_jb_ = nullptr;
    float blink_time_ = 0.0f;
    BOOL blink_on_ = FALSE;
    PLAYER_CP* heli_hud_ = nullptr;  // children of the scene
    PLAYER_CP* boat_hud_ = nullptr;
    PLAYER_CP* jeep_hud_ = nullptr;
};

// One vehicle's display part.
class COCKPIT::PLAYER_CP : public ACTOR {
public:
    enum ROLE { HELI_ROLE, JEEP_ROLE, BOAT_ROLE };

    class RJOB_TEXT : public RENDER_LIST::RENDER_JOB {
    public:
        explicit RJOB_TEXT(PLAYER_CP* owner);
        void render() override;

        PLAYER_CP* owner;
    };

    static constexpr int EMPTY_BAR = 12;
    static constexpr float LIFE_STEP = 0.35f;
    static constexpr float NO_FLASH = 1.0e20f;

    explicit PLAYER_CP(ROLE role);
    ~PLAYER_CP() override;

    // Showing a part never shows its life stamp, and a running flash survives it.
    void set_flags(BOOL on) override;
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    BOOL load_settings() override { return TRUE; }

    ACTOR* get_vehicle();
    PLAYER::SCORE* get_record();
    UPGRADEBOX* get_upgradebox() const { return upgradebox_; }
    ROLE get_role() const { return role_; }
    void flash();
    void update_hp_display();
    void update_flash();
    void render_texts();

    int get_hp_index() const { return hp_index_; }
    int get_hp_blink_frame() const { return hp_blink_frame_; }
    BOOL is_flashing() const { return flash_end_ < NO_FLASH; }
    OBJ_SIMPLE* get_hp_object() const { return hp_object_; }
    OBJ_SIMPLE* get_life_object() const { return life_object_; }
    OBJ_COLLECTION* get_flash_part() const { return flash_part_; }
    // The stamps the last text job drew.
    int get_stamps_drawn() const { return stamps_drawn_; }
    // The score text the last text job drew ("" when none), and how often the
    // text job ran.
    const char* get_score_text() const { return score_text_; }
    int get_text_draws() const { return text_draws_; }
    RJOB_TEXT* get_text_job() { return &text_job_; }

private:
    void set_bar_texture(const char* name);
    void look_up_parts();

    RJOB_TEXT text_job_;
    ROLE role_;
    MARKER* score_marker_ = nullptr;
    UPGRADEBOX* upgradebox_ = nullptr;
    OBJ_SIMPLE* hp_object_ = nullptr;
    FONT3D* font_ = nullptr;
    OBJ_SIMPLE* life_object_ = nullptr;
    MARKER* life_marker_ = nullptr;
    OBJ_COLLECTION* flash_part_ = nullptr;
    float max_hp_ = 0.0f;
    float hp_blink_time_ = 0.0f;
    int hp_blink_frame_ = 0;
    float flash_end_ = NO_FLASH;
    int hp_index_ = -1;
    int stamps_drawn_ = 0;
    int text_draws_ = 0;
    char score_text_[24] = {};
};

// The row of weapon-upgrade icons of a display part ("Upgrades").
class COCKPIT::UPGRADEBOX : public ACTOR {
public:
    static constexpr float ICON_SPACING = 0.52f;

    UPGRADEBOX();
    // The pool's icons, then the row's own.
    ~UPGRADEBOX() override;

    BOOL load_settings() override { return TRUE; }
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;

    void add_upgrade(ID_STRING* weapon);
    void remove_upgrade(ID_STRING* weapon);
    // Every icon to the pool at once, without closing.
    void clear();
    // The icon to the pool; the others close up.
    void remove_icon(UPGRADE* icon);
    void render_counts();
    void set_owner(PLAYER_CP* owner) { owner_ = owner; }
    PLAYER_CP* get_owner() const { return owner_; }

    static BOOL has_icon(ID_STRING* weapon);
    static BOOL icon_exists(ID_STRING* weapon);
    D3DXMATRIX* get_next_matrix(D3DXMATRIX* out);
    void place_icons();

    UPGRADE* find_icon(ID_STRING* weapon);
    LIST2D<UPGRADE*>* get_icons() { return &icons_; }

private:
    D3DXMATRIX icon_matrix(int place);

    LIST2D<UPGRADE*> icons_;  // owning, top to bottom
    MARKER* first_marker_ = nullptr;
    PLAYER_CP* owner_ = nullptr;
    BOOL marker_logged_ = FALSE;
};

// One icon; its id is the weapon's name.
class COCKPIT::UPGRADE : public ACTOR {
public:
    static constexpr float HELI_COUNT_X = -0.68f;
    static constexpr float OTHER_COUNT_X = 0.2f;

    UPGRADE();
    ~UPGRADE() override = default;

    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    // "<id>.upg": events, then [SETTINGS]: OnStart, OnDie, close delay.
    BOOL load_settings() override;
    void die() override;

    static BOOL is_counted_weapon(ID_STRING* weapon);
    // "<weapon>.dsc" of the cockpit folder.
    void load_icon(ID_STRING* weapon);
    void set_matrix(const D3DXMATRIX* m) { local_ = *m; }
    void activate(UPGRADEBOX* box);
    void add_count() { count_ = count_ < INT_MAX ? count_ + 1 : count_; }
    int remove_count() { return --count_; }
    int get_count() const { return count_; }
    int get_display_count();
    void render_count();
    // The count text the last draw gave ("" when none).
    const char* get_count_text() const { return count_text_; }

    BOOL is_dying() const { return dying_; }
    float get_close_delay() const { return close_delay_; }
    LIST2D_LINK<UPGRADE*>* get_link(int) { return &link_; }

private:
    FONT3D* font_ = nullptr;
    UPGRADEBOX* box_ = nullptr;
    LIST2D_LINK<UPGRADE*> link_;
    float close_delay_ = 0.0f;
    BOOL dying_ = FALSE;
    float end_time_ = 0.0f;
    BOOL counted_ = FALSE;
    int count_ = 0;
    char count_text_[16] = {};
};
