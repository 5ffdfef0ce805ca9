#pragma once
// Events: small objects made from keyword sections of a settings file that do
// one thing when started (add score, start a blend, end the game) or watch for
// something every frame and then start other events. Every actor, the level,
// the level loader and every shot owns an event manager; holders are the named
// lists by which code starts events (an actor's "OnStart" .. "OnDie", the
// level's start list and input holders, the holders inside watching events).
//
// Event sections of a settings file (the owner reads its own sections in a
// second pass; each pass skips the other's sections):
//   [KEYWORD]  Label= name  Label= value ...   one event; label words are read
//                                              and never compared
//   [*END*]                                    nothing after it is read
// Any other section name is skipped with its body. Keywords ignore case; the
// same keyword may stand any number of times. A holder list inside a body is a
// label word and event names up to "END"; it sees only the events standing
// before it in the file (and the event whose body holds it).
//
// Slot conventions of the event classes:
//   one-shot  start does the whole work; update and reset do nothing.
//   watching  start arms; update tests while armed and fires its holder;
//             reset disarms.
//   timed     start begins a run; update advances it; reset stops it without
//             undoing what it changed.
//
// EVENT_MNGR::current is the manager whose events are being loaded, started,
// updated or reset; each such call sets it and puts the previous one back. It is
// kept per thread: the level loader's thread loads managers while the main
// thread runs the loader's events. Everything else is main-thread only, except
// load, which the loader's thread runs on managers nobody updates yet.
#include <cstdint>

#include "foundation/container.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/win_types.h"

class FILE_DESC;
struct OWNER_INFO;

class EVENT_MNGR {
public:
    // Number of the game's own keywords; extra keywords of tests come after them.
    static constexpr int KEYWORD_COUNT = 58;
    // Fires nested deeper than this (a script cycle through the actors' hooks)
    // are refused, and so are fires after one fire and those nested in it
    // have started this many events (a cycle whose lists name events twice
    // would otherwise double its work at every step).
    static constexpr int MAX_FIRE_DEPTH = 32;
    static constexpr int MAX_CHAIN_STARTS = 10000;

    class EV_BASE {
    public:
        EV_BASE() = default;
        EV_BASE(const EV_BASE&) = delete;
        EV_BASE& operator=(const EV_BASE&) = delete;
        virtual ~EV_BASE() = default;
        virtual LIST2D_LINK<EV_BASE*>* get_link(int) { return &link; }
        // The section's body; every class reads the label word and the name
        // first (read_name), then its values.
        virtual void load(FILE_DESC* file) {}
        virtual void start() {}
        virtual void update() {}
        virtual void reset() {}

        ID_STRING* get_id() { return &name; }

        LIST2D_LINK<EV_BASE*> link;
        ID_STRING name;  // "AutoCreatedID<n>" until the body names it

    protected:
        // One label word, then the name. A body cut before the name keeps the
        // automatic one.
        void read_name(FILE_DESC* file);
    };

    // The event classes, one per keyword, in the factory's order. Each is
    // defined beside the others of its kind (world/script_events.h, ...).
    class EV_ADD_SHOT_TO_ENEMY;
    class EV_ADD_SHOT_TO_PLAYER;
    class EV_SUB_SHOT_FROM_PLAYER;
    class EV_ADD_SCORE;
    class EV_ADD_SCORE_TO_PLAYER;
    class EV_STARTEVENTS;
    class EV_STARTEVENTS_LOADREACHED;
    class EV_RUMBLE;
    class EV_SCREENBLENDER;
    class EV_SET_FRONT_VELOCITY;
    class EV_SPAWN_DYNE;
    class EV_SPAWN_BONUS;
    class EV_KILL_PARENT;
    class EV_ON_GAMEOVER;
    class EV_ON_KEYUP;
    class EV_DEFINE_COLLISION;
    class EV_PAUSE_ACTION;
    class EV_TOGGLE_PAUSE_ACTION;
    class EV_PAUSE_ON_START_ACTIONS;
    class EV_PAUSE_ON_HIT_ACTIONS;
    class EV_PAUSE_ON_SHOOT_ACTIONS;
    class EV_PAUSE_ON_DIE_ACTIONS;
    class EV_DISABLE_COLLISION;
    class EV_TOGGLE_COLLISION;
    class EV_DISABLE_UPDATE;
    class EV_DISABLE_MOVEMENT;
    class EV_TOGGLE_INVINCIBILITY;
    class EV_TOGGLE_INVINCIBILITY_PLAYER;
    class EV_SET_POSIP_TO_ACTOR;
    class EV_BOX;
    class EV_TOGGLE_DEBUGMODE;
    class EV_TOGGLE_FREECAM;
    class EV_ACTIVATE_PLAYER;
    class EV_ON_REACH_SCORE;
    class EV_PLAY_PLAYERMOVEMENT;
    class EV_STOP_RECPLAY_PLAYERMOVEMENT;
    class EV_RECORD_PLAYERMOVEMENT;
    class EV_SET_MENU;
    class EV_EXIT;
    class EV_ADD_RANKSCORE;
    class EV_ADD_RANKSCORE_TO_PLAYER;
    class EV_ON_REACH_NEWRANK;
    class EV_PLAYMUSIC;
    class EV_SOUNDSETTINGS;
    class EV_SETTESTFLAGS;
    class EV_ON_NO_DYNE;
    class EV_SET_CAM_ON_SPLINE;
    class EV_ADD_LIFE;
    class EV_ADD_HP;
    class EV_ADD_SPEED;
    class EV_ADD_CONTINUE;
    class EV_FLIP_TEXTURE;
    class EV_SETMODPOS;
    class EV_STARTEVENTS_MODCOMMAND;
    class EV_SETMODCHANNELVOLUME;
    class EV_SET_PL_INVINCIBLE;
    class EV_GAME_FINISHED;
    class EV_PAUSE_DYNE_CREATION;

    // A list of events of one manager, started together. It does not own them
    // and lives no longer than their manager.
    class HOLDER {
    public:
        HOLDER() { events_.set_owner(FALSE); }
        HOLDER(const HOLDER&) = delete;
        HOLDER& operator=(const HOLDER&) = delete;
        virtual ~HOLDER() = default;
        // One label word, then names up to "END" (any case) or the end of the
        // file, each looked up in mngr when read: found ones are held in list
        // order (twice when named twice); a name without event is logged and
        // skipped. What the holder held before is dropped.
        virtual void load(FILE_DESC* file, EVENT_MNGR* mngr);
        // Starts every held event in order with the holder's manager as the
        // current one. A fire nested more than MAX_FIRE_DEPTH deep, or one
        // after MAX_CHAIN_STARTS starts of its outermost fire, is refused
        // (each logged once per holder).
        virtual void fire();
        virtual CONTAINER<EV_BASE*, 12, 32>* get_events() { return &events_; }

        EVENT_MNGR* get_mngr() const { return mngr_; }
        // Fires that started the held events (refused ones do not count).
        int get_fire_count() const { return fire_count_; }
        // Drops the held events; the manager stays.
        void clear() { events_.clear(); }

    private:
        void refuse_chain();

        CONTAINER<EV_BASE*, 12, 32> events_;  // not owning
        EVENT_MNGR* mngr_ = nullptr;
        int fire_count_ = 0;
        BOOL depth_logged_ = FALSE;
        BOOL chain_logged_ = FALSE;
    };

    // Sets EVENT_MNGR::current for its scope and puts the previous value back.
    class CURRENT_SCOPE {
    public:
        explicit CURRENT_SCOPE(EVENT_MNGR* mngr) : previous_(current) { current = mngr; }
        ~CURRENT_SCOPE() { current = previous_; }
        CURRENT_SCOPE(const CURRENT_SCOPE&) = delete;
        CURRENT_SCOPE& operator=(const CURRENT_SCOPE&) = delete;

    private:
        EVENT_MNGR* previous_;
    };

    // Names the file a settings reader is in, for the log lines of holders read
    // in its scope (the event manager's pass and the owner's own one). Per thread.
    class SOURCE_SCOPE {
    public:
        explicit SOURCE_SCOPE(const char* path) : previous_(source_path) { source_path = path; }
        ~SOURCE_SCOPE() { source_path = previous_; }
        SOURCE_SCOPE(const SOURCE_SCOPE&) = delete;
        SOURCE_SCOPE& operator=(const SOURCE_SCOPE&) = delete;

    private:
        const char* previous_;
    };

    using MAKE_EVENT = EV_BASE* (*)();

    // The manager whose events run on this thread; null outside its calls.
    static inline thread_local EVENT_MNGR* current = nullptr;
    static inline thread_local const char* source_path = nullptr;

    EVENT_MNGR();
    // Makes a new event for keyword (any case): the game's keywords in their
    // order, then the keywords tests registered. Null for any other word or
    // without memory.
    virtual EV_BASE* create_event(const char* keyword);
    virtual ~EVENT_MNGR();
    EVENT_MNGR(const EVENT_MNGR&) = delete;
    EVENT_MNGR& operator=(const EVENT_MNGR&) = delete;

    // Every event section of `file` in the folder kind `folder` of the level's
    // folder table, appended in file order. owner is kept also when the file is
    // missing (the descriptor reader logs it; the owner runs without events).
    void load(const char* file, int folder, OWNER_INFO* owner);
    // The same with a whole path.
    void load_path(const char* path, OWNER_INFO* owner);
    // Each event's update (reset) in list order, this manager current.
    void update();
    void reset();
    // Deletes every event; holders that held them must be emptied too.
    void clear();
    // The first event of that name in file order, any case; null for null.
    EV_BASE* find_event(const char* name) const;

    OWNER_INFO* get_owner() const { return owner_; }
    void set_owner(OWNER_INFO* owner) { owner_ = owner; }
    LIST2D<EV_BASE*>* get_events() { return &events_; }

    // The position of keyword in the table (0 .. KEYWORD_COUNT - 1 for the
    // game's, beyond for tests' ones), -1 when it is none.
    static int find_keyword(const char* keyword);
    // The game's keywords by position; null outside 0 .. KEYWORD_COUNT - 1.
    static const char* get_keyword(int index);

    // Tests and fuzz targets script what later classes will do with keywords of
    // their own, asked after the game's. Register before any load; the game
    // registers none. A keyword of the game's table is refused.
    static BOOL register_test_keyword(const char* keyword, MAKE_EVENT make);
    static void clear_test_keywords();

private:
    void read_sections(FILE_DESC* file, const char* path);

    OWNER_INFO* owner_ = nullptr;
    LIST2D<EV_BASE*> events_;  // owning, in file order
};
