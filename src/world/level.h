#pragma once
// The level: the one object that runs every screen of the game. The main menu,
// the credits and each campaign level are levels, told apart only by their name
// and their data folder. GAME::run calls run with a name again and again; one
// call loads that level, starts it, runs its frames with its own message pump
// until the level is left (state 1) or the program is to quit (state 2), and
// tears it down again. The level keeps the scroll position the whole world is
// laid out against, the pause, the cheat codes and the input event holders, and
// updates every manager of the game world and the actors in a fixed order.
//
// Main thread only, except load, which the level loader may run on its worker
// thread while the main thread draws the loading screen.
#include <atomic>
#include <set>
#include <string>

#include "effects/sound_actions.h"
#include "effects/sound_manager.h"
#include "foundation/container.h"
#include "foundation/list.h"
#include "foundation/list2d.h"
#include "foundation/path_interface.h"
#include "graphics/render_list.h"
#include "motion/geometry.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_types.h"
#include "platform/system_messages.h"
#include "world/event_manager.h"
#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/container.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/ktinput_handler.h"

class ACTOR;
class CAMERA;
class FILE_DESC;
class OBJ_COLLECTION;

class LEVEL {
public:
    enum STATE { RUNNING = 0, LEAVE = 1, QUIT = 2 };
    // The folder kind of the level's own files ("Levels\<name>\").
    static constexpr int FOLDER_KIND = PATH_INTERFACE::LEVEL;
    // Cheat codes look at this many of the last typed keys.
    static constexpr int TYPED_KEYS = 16;

    // The level camera ([CAMERA] of "Level.txt"): a fixed offset from the scroll
    // position, pitched down, following the players sideways within limits.
    // The values stay until another level's file sets them.
    struct CAM_SETTINGS {
        D3DXVECTOR3 offset{0.0f, 60.0f, 10.0f};  // from the scroll position
        float pitch = 45.0f;                      // degrees about the x axis
        float lateral_limit = 0.0f;               // |x| of the camera at most this
        D3DXVECTOR3 spread_factor{0.0f, 0.0f, 0.0f};  // times the players' spread
        float smoothing = 1.0f;                   // speed of the follow

        // Label word and three floats (offset), then one label word before each
        // of pitch, lateral limit, spread factor (three floats) and smoothing.
        void load(FILE_DESC* file);
        // At level start: placed at the scroll position + offset, pitched (in
        // "Credits" turned to look back along the scroll) and made active.
        void apply(CAMERA* camera);
        // Every frame in camera mode 0: a step from the camera's place towards
        // the target, t = smoothing x 30 x game frame time, clamped to 0 .. 1.
        void follow(CAMERA* camera);
        // Scroll position + offset, x moved by the players' centre and spread,
        // then clamped to the lateral limit.
        D3DXVECTOR3* get_target(D3DXVECTOR3* out);
        // The mean position of the active vehicles ((0, 0, 0) with none); spread
        // (when not null): |x of the last one - centre x|.
        D3DXVECTOR3* get_player_centre(D3DXVECTOR3* out, float* spread);
    };

    // Event holder fired by a window message. Holders read later from the
    // level's settings come first and win while their delay allows.
    class INPUT_EVENTHOLDER : public EVENT_MNGR::HOLDER {
    public:
        // The message (and for keys the key) from one keyword of the level's
        // settings ("SPACEDOWN", "LBUTTONUP", "F3DOWN", ...), any case; an
        // unknown keyword waits for no message.
        void set_input(const char* keyword);
        void set_delay(float seconds) { delay = seconds; }
        // [INPUT_EVENTHOLDER]: label word, input keyword; label word, delay in
        // seconds; then the holder list.
        void load(FILE_DESC* file, EVENT_MNGR* mngr) override;
        // The message is the one waited for; key messages must carry the key.
        BOOL matches(UINT msg, WPARAM wparam) const;

        UINT message = 0;
        float delay = 0.0f;      // seconds between two firings
        float next_time = 0.0f;  // game time from which it may fire again
        int key = 0;
        INPUT_EVENTHOLDER* next = nullptr;  // the level's holder list
    };

    // The flat-shadow light of the level's own scene (world/level_passes.h).
    class AC_FLAT_SHADOW_CASTER;

    // The level's own interpolator kinds, made by create_posip (world/level_posips.h):
    // enemy motions, the crash of a destroyed enemy, turrets, swinging parts and
    // the helicopter's loop.
    class EN_ROTATION_IP;
    class EN_CRASH_IP;
    class EN_FOLLOW_PLAYER_IP;
    class EN_RESTRICTED_ROT_IP;
    class EN_SPLINE_IP;
    class HELI_SPLINE_IP;
    // Interpolators above this count per "POS_IPS" line are not made.
    static constexpr int MAX_POOLED_PER_LINE = 1000;
    // Interpolator names and file names longer than these are refused (a cut
    // one would find another interpolator).
    static constexpr int MAX_POSIP_NAME = ID_STRING::LENGTH - 1;
    static constexpr int MAX_POSIP_FILE = 259;
    // The interpolators of menu objects (shell/menu_posips.h).
    class MBUTTON_SIMPLE_IP;
    class MBUTTON_EXPLODE_IP;
    class MROTKNOB_IP;
    class MEXPLODE_IP;

    // The shadow and water passes; queued by update, never owned by the list.
    class RJOB_LOWSHADOWS : public RENDER_LIST::RENDER_JOB {
    public:
        RJOB_LOWSHADOWS();
        void render() override;
    };
    class RJOB_HIGHSHADOWS : public RENDER_LIST::RENDER_JOB {
    public:
        RJOB_HIGHSHADOWS();
        void render() override;
    };
    class RJOB_WATER : public RENDER_LIST::RENDER_JOB {
    public:
        RJOB_WATER();
        void render() override;
    };

    // Built by the game's configuration load, destroyed at program exit.
    static LEVEL* get_instance();
    virtual ~LEVEL();
    LEVEL(const LEVEL&) = delete;
    LEVEL& operator=(const LEVEL&) = delete;

    // One whole level; only GAME::run calls it.
    void run(const char* level_name);
    // The level's files and managers; the level loader calls it.
    void load();
    // The level camera's near and far planes; the end of load on the main thread.
    void apply_camera_clip();
    void start();
    void update();
    void render();
    void end();

    void set_state(int state) { state_.store(state, std::memory_order_relaxed); }
    int get_state() const { return state_.load(std::memory_order_relaxed); }
    // The pause menu's restart: both players' pending values are dropped and
    // the level is left without a new name, so it runs again.
    void abandon();
    // Escape, the menu manager and the set-menu event. Pausing when paused (or
    // resuming when running) changes nothing.
    void set_pause(BOOL paused);
    // The sound half of the pause: looping sounds that were paused before stay
    // paused after it.
    void pause_loop_sounds(BOOL paused);
    // The level's share of every window message while no menu is open.
    void on_message(UINT msg, WPARAM wparam, LPARAM lparam);
    // Fires the first matching input holder whose delay has passed.
    void dispatch_input(UINT msg, WPARAM wparam, LPARAM lparam);
    // The upper-case text of the last typed letters and digits: the first code
    // found in its last 16 characters takes effect and plays the cheat sound.
    BOOL check_cheat_codes(const char* typed);
    // The level camera's follow step and view limits (camera mode 0).
    void move_camera(CAMERA* camera);
    // view_top_z and view_bottom_z from the active camera's frustum.
    void update_view_limits();
    // The bodies of the three passes and the mirrored actors of the water.
    void render_low_shadows();
    void render_high_shadows();
    void render_water();
    void render_reflections();

    // The level's files (level_files.cpp).
    // FALSE when "Level.DSC" cannot be opened (logged once, by the reader).
    BOOL load_frontline_collections();
    void load_level_txt();
    void load_shadows(FILE_DESC* file);
    void load_water(FILE_DESC* file);
    // [AVOID_IMPACT_ON_LSE]: the program-wide prefixes replaced by the words up to "END".
    static void load_avoid_impact(FILE_DESC* file);
    // "PreCreate.txt" of the level folder: [SHOTS] to the shot manager,
    // [ENEMIES_DYN] to the enemy manager, [POS_IPS] to the interpolator pool,
    // [BONI] to the bonus manager's pool; other sections are skipped.
    // A level without the file pre-creates nothing, silently.
    void load_precreate();

    BOOL is_paused() const { return paused_; }
    D3DXVECTOR3* get_scroll_pos(D3DXVECTOR3* out) const
    {
        *out = scroll_pos_;
        return out;
    }
    float get_scroll_speed() const { return scroll_speed_; }
    void set_scroll_speed(float speed) { scroll_speed_ = speed; }
    // Tests and fuzz targets move the scroll without running whole frames.
    void set_scroll_pos(const D3DXVECTOR3* pos) { scroll_pos_ = *pos; }
    float get_view_top_z() const { return view_top_z_; }
    float get_view_bottom_z() const { return view_bottom_z_; }
    float get_water_height() const { return water_height_; }
    const PLANE* get_water_plane() const { return &water_plane_; }
    EVENT_MNGR* get_event_mngr() { return &event_mngr_; }
    PATH_INTERFACE* get_path_interface() { return &paths_; }
    int get_folder_kind() const { return FOLDER_KIND; }
    // The name given to the running (or last) run.
    const char* get_level_name() const { return level_name_.c_str(); }

    // The "LvL_" collections that travel with the scroll; the level owns them.
    CONTAINER<OBJ_COLLECTION*, 10, 10>* get_frontline() { return &frontline_; }
    // The flat-shadow casters of the frontline collections (not owned).
    LIST2D<AC_FLAT_SHADOW_CASTER*>* get_shadow_casters() { return &shadow_casters_; }
    CAM_SETTINGS* get_cam_settings() { return &cam_settings_; }
    const D3DXPLANE* get_shadow_plane() const { return &shadow_plane_; }
    LIST<INPUT_EVENTHOLDER*>* get_input_holders() { return &input_holders_; }
    // The name prefixes of landscape objects a crashing enemy does not crash
    // into ([AVOID_IMPACT_ON_LSE]); program-wide, owning, kept from level to level.
    static CONTAINER<ID_STRING*, 64, 128>* get_avoid_impact_prefixes();
    // The name begins with one of those prefixes (any case).
    static BOOL is_avoid_impact(const char* name);
    // Tests: the values of [SHADOWS], [WATER], [CAMERA] and [AVOID_IMPACT_ON_LSE]
    // as at program start, so one test's level does not carry into the next.
    void reset_level_values_for_tests();
    // Tests of the scrolling landscape: where the scroll stands and the view's
    // z limits, as the level's update and passes would set them.
    void set_scroll_pos_for_tests(const D3DXVECTOR3& pos) { scroll_pos_ = pos; }
    void set_view_z_for_tests(float bottom, float top)
    {
        view_bottom_z_ = bottom;
        view_top_z_ = top;
    }
    // The holder goes to the front; the level owns it.
    void add_input_holder(INPUT_EVENTHOLDER* holder) { input_holders_.push_front(holder); }
    EVENT_MNGR::HOLDER* get_start_holder() { return &start_holder_; }
    // The interpolator pool (world/level_posip_pool.cpp): named, ready-made
    // interpolators of the level, owned by it and emptied at its end. Several
    // may share a name (found in any case); they leave through take and come
    // back through put (replaced or refused ones too), keeping their state
    // until their next attach.
    //
    // The first pooled one of that name, unlinked; else a fresh one from the
    // file (null when it cannot be loaded), which does not join the pool.
    POS_INTERPOLATOR::POS_IP_BASE* take_pooled_posip(const char* file, const char* name);
    // Appended; null and the shared do-nothing one are not kept.
    void put_pooled_posip(POS_INTERPOLATOR::POS_IP_BASE* ip);
    // Moves the actor's part (null or "none": the actor) along an interpolator
    // taken from the pool; a refused one goes to the pool's end.
    void attach_posip(ACTOR* actor, ID_STRING* part, const char* file, const char* name);
    // By the file name's last extension: ".dsc" (any case) a scene, anything
    // else a text file. Null when the file, the name or its kind is missing
    // (one log line for each file and name).
    POS_INTERPOLATOR::POS_IP_BASE* load_posip(const char* file, const char* name);
    // The [POS_IP] section of that name in "Other\" or else the level folder.
    // Quiet when absent: neither a missing file nor a missing section is
    // logged (a kind the level lacks still is).
    POS_INTERPOLATOR::POS_IP_BASE* load_posip_from_txt(const char* file, const char* name,
                                                       BOOL quiet_when_absent = FALSE);
    // The interpolator of the scene object of that id in the level folder; the
    // level's kinds are asked first while it reads.
    POS_INTERPOLATOR::POS_IP_BASE* load_posip_from_dsc(const char* file, const char* name);
    // A new, unloaded instance of one of the level's kinds (the caller owns
    // it); null for any other word.
    POS_INTERPOLATOR::POS_IP_BASE* create_posip(const char* keyword);
    // The body of [POS_IPS]: file, name and count up to "END".
    void load_pooled_posips(FILE_DESC* file);
    // The last interpolator reader was the text one (not the scene one); the
    // enemy spline reads its height only then. Never reset between levels.
    static BOOL is_posip_text_mode() { return posip_text_mode_.load(std::memory_order_relaxed); }
    LIST2D<POS_INTERPOLATOR::POS_IP_BASE*>* get_posip_pool() { return &posip_pool_; }

    // Read directly by the players, bonuses, shots and enemy motions: player 2
    // drives the boat, and the water plane counts as ground.
    BOOL water_enabled = TRUE;
    BOOL shadows_enabled = TRUE;

private:
    LEVEL();

    void pump_messages();
    void run_debug_views();
    void draw_info_text();
    BOOL level_folder_has_files();
    // A reader's failure for this file and name has not been logged yet in
    // this level (noted now).
    BOOL first_posip_report(const char* what, const char* file, const char* name);
    // The interpolator of the [POS_IP] section of that name of an open file.
    POS_INTERPOLATOR::POS_IP_BASE* read_posip_section(FILE_DESC* desc, const char* file, const char* name,
                                                      BOOL quiet_when_absent = FALSE);
    // The path of the interpolator text file: "Other\" first, then the level folder.
    BOOL find_posip_text_file(const char* file, STRING<PATH_INTERFACE::PATH_LENGTH>* path);
    // The level's start: the camera and its view, and a word on a depth buffer
    // without stencil.
    void start_camera();
    void check_stencil();
    void stop_player_recording();

    CAM_SETTINGS cam_settings_;
    LIST<INPUT_EVENTHOLDER*> input_holders_;      // owning
    CONTAINER<OBJ_COLLECTION*, 10, 10> frontline_;  // owning
    LIST2D<AC_FLAT_SHADOW_CASTER*> shadow_casters_;  // not owning; emptied at level end
    LIST2D<POS_INTERPOLATOR::POS_IP_BASE*> posip_pool_;          // owning: the level's idle interpolators
    std::set<std::string> posip_reports_;  // the failures logged in this level
    static inline std::atomic<BOOL> posip_text_mode_{FALSE};
    CONTAINER<ACTION::AC_LOOPSOUND*, 256, 512> paused_sounds_;  // those the pause paused; not owning
    RJOB_LOWSHADOWS rjob_low_shadows_;
    RJOB_HIGHSHADOWS rjob_high_shadows_;
    D3DXPLANE shadow_plane_{0.0f, 1.0f, 0.0f, -1.0f};
    RJOB_WATER rjob_water_;
    EVENT_MNGR event_mngr_;
    EVENT_MNGR::HOLDER start_holder_;
    PATH_INTERFACE paths_;
    std::atomic<int> state_{RUNNING};
    BOOL paused_ = FALSE;
    float water_height_ = 0.0f;
    PLANE water_plane_{};
    SOUND_MNGR::SND_2DSETTINGS cheat_sound_;
    D3DXVECTOR3 scroll_pos_{0.0f, 0.0f, 1.0f};
    float scroll_speed_ = 0.0f;  // units per second; kept from level to level
    float view_top_z_ = 0.0f;
    float view_bottom_z_ = 0.0f;
    STRING<256> level_name_;
};
