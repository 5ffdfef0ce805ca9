/*
 * Turns the sections of a settings file into event objects and starts them in groups. Loading goes
 * from a path through read_sections, which looks each section name up in a keyword table, makes
 * the matching event, puts it in the manager's list and lets it read its own values. A holder then
 * resolves event names against that list, so the manager must be loaded before its holders. Firing
 * a holder starts its events in order; since an event may fire further holders, two counters per
 * thread limit the nesting and the total number of starts.
 */
#include "world/event_manager.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "world/level.h"
#include "world/level_pace_events.h"
#include "world/owner_events.h"
#include "world/player_events.h"
#include "world/screen_events.h"
#include "world/sound_events.h"
#include "world/spawn_events.h"
#include "world/script_events.h"

namespace {

// Gives each event class a plain function that fits MAKE_EVENT, so a table can store it. Without
// memory it returns null instead of throwing, and read_sections then passes over the section.
template <class EV>
EVENT_MNGR::EV_BASE* make_event()
{
    return new (std::nothrow) EV;
}

// KEYWORD_COUNT fixes the table's size and must change with its rows: one row too many does not
// compile, while one too few leaves an entry with a null keyword and a null maker.
struct KEYWORD {
    const char* keyword;
    EVENT_MNGR::MAKE_EVENT make;
};

// The order create_event compares them in, each with its class's maker.
constexpr KEYWORD KEYWORDS[EVENT_MNGR::KEYWORD_COUNT] = {
    {"ADD_SHOT_TO_ENEMY", &make_event<EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY>},
    {"ADD_SHOT_TO_PLAYER", &make_event<EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER>},
    {"SUB_SHOT_FROM_PLAYER", &make_event<EVENT_MNGR::EV_SUB_SHOT_FROM_PLAYER>},
    {"ADD_SCORE", &make_event<EVENT_MNGR::EV_ADD_SCORE>},
    {"ADD_SCORE_TO_PLAYER", &make_event<EVENT_MNGR::EV_ADD_SCORE_TO_PLAYER>},
    {"START_EVENTS", &make_event<EVENT_MNGR::EV_STARTEVENTS>},
    {"STARTEVENTS_LOADREACHED", &make_event<EVENT_MNGR::EV_STARTEVENTS_LOADREACHED>},
    {"RUMBLE", &make_event<EVENT_MNGR::EV_RUMBLE>},
    {"SCREENBLENDER", &make_event<EVENT_MNGR::EV_SCREENBLENDER>},
    {"SET_FRONT_VELOCITY", &make_event<EVENT_MNGR::EV_SET_FRONT_VELOCITY>},
    {"SPAWN_DYNE", &make_event<EVENT_MNGR::EV_SPAWN_DYNE>},
    {"SPAWN_BONUS", &make_event<EVENT_MNGR::EV_SPAWN_BONUS>},
    {"KILL_PARENT", &make_event<EVENT_MNGR::EV_KILL_PARENT>},
    {"ON_GAMEOVER", &make_event<EVENT_MNGR::EV_ON_GAMEOVER>},
    {"ON_KEYUP", &make_event<EVENT_MNGR::EV_ON_KEYUP>},
    {"DEFINE_COLLISION", &make_event<EVENT_MNGR::EV_DEFINE_COLLISION>},
    {"PAUSE_ACTION", &make_event<EVENT_MNGR::EV_PAUSE_ACTION>},
    {"TOGGLE_PAUSE_ACTION", &make_event<EVENT_MNGR::EV_TOGGLE_PAUSE_ACTION>},
    {"PAUSE_ON_START_ACTIONS", &make_event<EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS>},
    {"PAUSE_ON_HIT_ACTIONS", &make_event<EVENT_MNGR::EV_PAUSE_ON_HIT_ACTIONS>},
    {"PAUSE_ON_SHOOT_ACTIONS", &make_event<EVENT_MNGR::EV_PAUSE_ON_SHOOT_ACTIONS>},
    {"PAUSE_ON_DIE_ACTIONS", &make_event<EVENT_MNGR::EV_PAUSE_ON_DIE_ACTIONS>},
    {"DISABLE_COLLISION", &make_event<EVENT_MNGR::EV_DISABLE_COLLISION>},
    {"TOGGLE_COLLISION", &make_event<EVENT_MNGR::EV_TOGGLE_COLLISION>},
    {"DISABLE_UPDATE", &make_event<EVENT_MNGR::EV_DISABLE_UPDATE>},
    {"DISABLE_MOVEMENT", &make_event<EVENT_MNGR::EV_DISABLE_MOVEMENT>},
    {"TOGGLE_INVINCIBILITY", &make_event<EVENT_MNGR::EV_TOGGLE_INVINCIBILITY>},
    {"TOGGLE_INVINCIBILITY_PLAYER", &make_event<EVENT_MNGR::EV_TOGGLE_INVINCIBILITY_PLAYER>},
    {"SET_POSIP_TO_ACTOR", &make_event<EVENT_MNGR::EV_SET_POSIP_TO_ACTOR>},
    {"BOX", &make_event<EVENT_MNGR::EV_BOX>},
    {"TOGGLE_DEBUGMODE", &make_event<EVENT_MNGR::EV_TOGGLE_DEBUGMODE>},
    {"TOGGLE_FREECAM", &make_event<EVENT_MNGR::EV_TOGGLE_FREECAM>},
    {"ACTIVATE_PLAYER", &make_event<EVENT_MNGR::EV_ACTIVATE_PLAYER>},
    {"ON_REACH_SCORE", &make_event<EVENT_MNGR::EV_ON_REACH_SCORE>},
    {"PLAY_PLAYERMOVEMENT", &make_event<EVENT_MNGR::EV_PLAY_PLAYERMOVEMENT>},
    {"STOP_RECPLAY_PLAYERMOVEMENT", &make_event<EVENT_MNGR::EV_STOP_RECPLAY_PLAYERMOVEMENT>},
    {"RECORD_PLAYERMOVEMENT", &make_event<EVENT_MNGR::EV_RECORD_PLAYERMOVEMENT>},
    {"SET_MENU", &make_event<EVENT_MNGR::EV_SET_MENU>},
    {"EXIT", &make_event<EVENT_MNGR::EV_EXIT>},
    {"ADD_RANKSCORE", &make_event<EVENT_MNGR::EV_ADD_RANKSCORE>},
    {"ADD_RANKSCORE_TO_PLAYER", &make_event<EVENT_MNGR::EV_ADD_RANKSCORE_TO_PLAYER>},
    {"ON_REACH_NEWRANK", &make_event<EVENT_MNGR::EV_ON_REACH_NEWRANK>},
    {"PLAYMUSIC", &make_event<EVENT_MNGR::EV_PLAYMUSIC>},
    {"SOUNDSETTINGS", &make_event<EVENT_MNGR::EV_SOUNDSETTINGS>},
    {"SETTESTFLAGS", &make_event<EVENT_MNGR::EV_SETTESTFLAGS>},
    {"ON_NO_DYNE", &make_event<EVENT_MNGR::EV_ON_NO_DYNE>},
    {"SET_CAM_ON_SPLINE", &make_event<EVENT_MNGR::EV_SET_CAM_ON_SPLINE>},
    {"ADD_LIFE", &make_event<EVENT_MNGR::EV_ADD_LIFE>},
    {"ADD_HP", &make_event<EVENT_MNGR::EV_ADD_HP>},
    {"ADD_SPEED", &make_event<EVENT_MNGR::EV_ADD_SPEED>},
    {"ADD_CONTINUE", &make_event<EVENT_MNGR::EV_ADD_CONTINUE>},
    {"FLIP_TEXTURE", &make_event<EVENT_MNGR::EV_FLIP_TEXTURE>},
    {"SETMODPOS", &make_event<EVENT_MNGR::EV_SETMODPOS>},
    {"STARTEVENTS_MODCOMMAND", &make_event<EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND>},
    {"SETMODCHANNELVOLUME", &make_event<EVENT_MNGR::EV_SETMODCHANNELVOLUME>},
    {"SET_PL_INVINCIBLE", &make_event<EVENT_MNGR::EV_SET_PL_INVINCIBLE>},
    {"GAME_FINISHED", &make_event<EVENT_MNGR::EV_GAME_FINISHED>},
    {"PAUSE_DYNE_CREATION", &make_event<EVENT_MNGR::EV_PAUSE_DYNE_CREATION>},
};

// Holds its own copy of the keyword, so the text passed at registration need not outlive the call.
struct TEST_KEYWORD {
    std::string keyword;
    EVENT_MNGR::MAKE_EVENT make;
};

// The list is built on the first call, so it can be used at any point of the program's start-up.
std::vector<TEST_KEYWORD>& test_keywords()
{
    static std::vector<TEST_KEYWORD> list;
    return list;
}

// Fires in progress on this thread, the outermost one counting 1, and the
// events the outermost one and those inside it have started.
thread_local int g_fire_depth = 0;
thread_local int g_chain_starts = 0;

// Counts one fire for as long as it runs and takes it back on every way out, the early return in
// the middle of a list included.
struct DEPTH_SCOPE {
    DEPTH_SCOPE()
    {
        // Only the outermost fire clears the start count. Fires nested in it, side by side or one
        // inside the other, draw on the same budget, and the count stays as it was after the chain
        // ends.
        if (g_fire_depth++ == 0) g_chain_starts = 0;
    }
    ~DEPTH_SCOPE() { --g_fire_depth; }
    DEPTH_SCOPE(const DEPTH_SCOPE&) = delete;
    DEPTH_SCOPE& operator=(const DEPTH_SCOPE&) = delete;
};

const char* source_or(const char* fallback)
{
    return EVENT_MNGR::source_path ? EVENT_MNGR::source_path : fallback;
}

}  // namespace

// ---- Events ---------------------------------------------------------------------

void EVENT_MNGR::EV_BASE::read_name(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(word)) return;  // the label
    // Without a second word the event keeps the name it had.
    if (file->read_word(word)) name.copy(word);
}

// ---- Holders ----------------------------------------------------------------------

void EVENT_MNGR::HOLDER::load(FILE_DESC* file, EVENT_MNGR* mngr)
{
    // Stored before the file is looked at, so the holder knows its manager even when it ends up
    // with no events.
    mngr_ = mngr;
    events_.clear();
    char word[FILE_DESC::NAME_LENGTH];
    if (!file || !file->read_word(word)) return;  // the label
    // Names are resolved here, once: an event added to the manager later is not picked up. With a
    // null manager every name is logged and skipped.
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        if (EV_BASE* event = mngr ? mngr->find_event(word) : nullptr) {
            events_.add(event);
        } else {
            log_printf("event holder in %s: no event named \"%s\" stands before it; the name is skipped",
                       source_or("a settings file"), word);
        }
    }
}

void EVENT_MNGR::HOLDER::fire()
{
    // The limit is tested before this fire is counted, so at most MAX_FIRE_DEPTH fires run inside
    // each other. The log line names the depth this one would have had.
    if (g_fire_depth >= MAX_FIRE_DEPTH) {
        if (!depth_logged_) {
            log_printf("event holder: a fire nested %d deep is refused (the events start each other in a cycle)",
                       g_fire_depth + 1);
        }
        depth_logged_ = TRUE;
        return;
    }
    // The depth limit alone would not stop a list that names a cycling event twice: three levels
    // already make 2 + 4 + 8 = 14 starts, and each further level doubles the last term. An
    // outermost fire skips this test because the count is still that of the previous chain until
    // DEPTH_SCOPE clears it.
    if (g_fire_depth > 0 && g_chain_starts >= MAX_CHAIN_STARTS) {
        refuse_chain();
        return;
    }
    DEPTH_SCOPE depth;
    CURRENT_SCOPE scope(mngr_);
    // Fires refused above are not counted; one cut short inside the loop is.
    ++fire_count_;
    for (int i = 0; i < events_.get_count(); ++i) {
        // Tested again for each event, because the one just started may have used up the budget
        // through fires of its own.
        if (g_chain_starts >= MAX_CHAIN_STARTS) {
            refuse_chain();
            return;
        }
        // Counted before the start, so that fires nested in it already see this event in the
        // total.
        ++g_chain_starts;
        events_.get_unchecked(i)->start();
    }
}

// The flag keeps a cycle from filling the log, since a refused chain can come through here many
// times as its nested fires unwind. The refusal itself is the caller's return.
void EVENT_MNGR::HOLDER::refuse_chain()
{
    if (!chain_logged_) {
        log_printf("event holder: events are refused after %d started by one fire (a cycle whose lists name events "
                   "twice)",
                   g_chain_starts);
    }
    chain_logged_ = TRUE;
}

// ---- The manager ----------------------------------------------------------------

EVENT_MNGR::EVENT_MNGR() { events_.set_owner(TRUE); }

EVENT_MNGR::~EVENT_MNGR() { events_.clear(); }

// Indices below KEYWORD_COUNT belong to the fixed table, the rest to the registered list:
// KEYWORD_COUNT + 2 is the third registered keyword. Null means an unknown keyword or no memory.
EVENT_MNGR::EV_BASE* EVENT_MNGR::create_event(const char* keyword)
{
    const int index = find_keyword(keyword);
    if (index < 0) return nullptr;
    if (index < KEYWORD_COUNT) return KEYWORDS[index].make();
    return test_keywords()[static_cast<size_t>(index - KEYWORD_COUNT)].make();
}

void EVENT_MNGR::load(const char* file, int folder, OWNER_INFO* owner)
{
    owner_ = owner;
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(LEVEL::get_instance()->get_path_interface()->get_path(folder, file ? file : ""));
    load_path(path.c_str(), owner);
}

// Adds to the events already held; a caller that wants a fresh set calls clear first.
void EVENT_MNGR::load_path(const char* path, OWNER_INFO* owner)
{
    // Set before any early return, so the owner is known even when no events get loaded.
    owner_ = owner;
    FILE_DESC file;
    if (!path) {
        log_line("EVENT_MNGR::load: no file is named; its owner runs without events");
        return;
    }
    // A missing file is logged by the descriptor reader; its owner runs without events.
    if (!file.open_read(path)) return;
    CURRENT_SCOPE scope(this);
    SOURCE_SCOPE source(path);
    read_sections(&file, path);
}

void EVENT_MNGR::read_sections(FILE_DESC* file, const char*)
{
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_section(name)) {
        EV_BASE* event = create_event(name);
        if (!event) continue;  // another section, or no memory
        // The event joins the list before it reads its values, so the manager already owns it
        // during its load. A name looked up meanwhile can only match sections read so far, not
        // those further down the file.
        events_.add(event);
        event->load(file);
    }
}

// Walks the manager's own list, not a holder's: an event is updated once per call whether no
// holder names it or several do.
void EVENT_MNGR::update()
{
    CURRENT_SCOPE scope(this);
    events_.for_each([](EV_BASE* e) { e->update(); });
}

void EVENT_MNGR::reset()
{
    CURRENT_SCOPE scope(this);
    events_.for_each([](EV_BASE* e) { e->reset(); });
}

// Holders keep the pointers they got from find_event, so after this they must be loaded again
// before they fire.
void EVENT_MNGR::clear() { events_.clear(); }

EVENT_MNGR::EV_BASE* EVENT_MNGR::find_event(const char* name) const { return events_.find(name); }

// ---- The keyword table ------------------------------------------------------------

int EVENT_MNGR::find_keyword(const char* keyword)
{
    if (!keyword) return -1;
    // The fixed table is searched first and its indices stay below KEYWORD_COUNT; create_event and
    // register_test_keyword tell the two kinds apart by that.
    for (int i = 0; i < KEYWORD_COUNT; ++i) {
        if (str_equal(keyword, KEYWORDS[i].keyword)) return i;
    }
    const std::vector<TEST_KEYWORD>& extra = test_keywords();
    for (size_t i = 0; i < extra.size(); ++i) {
        if (str_equal(keyword, extra[i].keyword.c_str())) return KEYWORD_COUNT + static_cast<int>(i);
    }
    return -1;
}

// Covers the fixed table only; the index of a registered test keyword gives null, like one out of
// range.
const char* EVENT_MNGR::get_keyword(int index)
{
    return index >= 0 && index < KEYWORD_COUNT ? KEYWORDS[index].keyword : nullptr;
}

// Refuses a null or empty keyword, a null maker and any keyword of the fixed table, so built-in
// events cannot be replaced. Registering a test keyword again swaps its maker and keeps its index.
BOOL EVENT_MNGR::register_test_keyword(const char* keyword, MAKE_EVENT make)
{
    if (!keyword || !*keyword || !make) return FALSE;
    const int index = find_keyword(keyword);
    if (index >= 0 && index < KEYWORD_COUNT) return FALSE;
    if (index >= KEYWORD_COUNT) {
        test_keywords()[static_cast<size_t>(index - KEYWORD_COUNT)].make = make;
        return TRUE;
    }
    test_keywords().push_back({keyword, make});
    return TRUE;
}

// Indices from find_keyword at or above KEYWORD_COUNT are void after this; events already made are
// not touched.
void EVENT_MNGR::clear_test_keywords() { test_keywords().clear(); }
