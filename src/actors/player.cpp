/*
 * Runs both players through a level: it builds their vehicles, lets them join with fire, counts
 * lives and continues, and ends the game when both are out. Each frame update handles the timers,
 * then the input sets, then joining, then the vehicles in play, so a player who joins is already
 * moving in that frame. A record's status, together with the level's water flag for player 2,
 * decides which vehicle is updated, checked and drawn. Every spawn retires the old vehicle and
 * loads a fresh one. The busy_ count keeps retired vehicles in memory while an update or contact
 * check may still be running inside them.
 */
#include "actors/player.h"

#include <algorithm>
#include <cstdio>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "actors/player_vehicles.h"
#include "effects/light_actions.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "shell/game.h"
#include "shell/menu_manager.h"
#include "world/event_manager.h"
#include "world/level.h"

namespace {

// The order in which create_vehicles replaces and loads the three vehicles.
constexpr PLAYER::VEHICLE VEHICLE_ORDER[] = {PLAYER::JEEP_VEHICLE, PLAYER::HELI_VEHICLE, PLAYER::BOAT_VEHICLE};
constexpr float GAME_OVER_AFTER = 1e7f;       // the end of the game comes once
// This is 100 hours, in practice without end for a game that is already over.
constexpr float FIRE_BLOCK_SECONDS = 360000.0f;
constexpr int SPOTLIGHT_PRIORITY = 100;

// The vehicle's files: "<name>.dsc" and its settings.
const char* vehicle_name(PLAYER::VEHICLE kind)
{
    // The name serves twice: as the stem of the ".dsc" file and as the id passed to the vehicle's
    // load. Any kind but the first two counts as the boat.
    switch (kind) {
    case PLAYER::JEEP_VEHICLE: return "Jeep";
    case PLAYER::HELI_VEHICLE: return "Heli";
    default: return "Boat";
    }
}

// The life state, weapons and game-over timers all read this one clock, so their end times can be
// compared with it directly.
float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(TRUE); }

BOOL is_level(const char* name) { return str_equal(LEVEL::get_instance()->get_level_name(), name); }

// The vehicles' spot lights outrank the level's lights.
class MYCREATER : public ACTION::CREATER_BASE {
public:
    ACTION::AC_LOOP_BASE* create(const char* keyword) override
    {
        // Only this keyword is answered; null tells the caller that nothing was made for the
        // others.
        if (!str_equal(keyword, "AC_ANIMATED_SPOTLIGHT")) return nullptr;
        auto* spot = NEW ACTION::AC_ANIMATED_SPOTLIGHT;
        if (spot) spot->get_light()->set_priority(SPOTLIGHT_PRIORITY);
        return spot;
    }
};

}  // namespace

// ---- Life states ----------------------------------------------------------------------

void PLAYER::VEHICLE_STATE::set_state(int s)
{
    // Returning here keeps a running timer as it is: a vehicle set to DYING again while it is
    // dying does not die later.
    if (s == state) return;
    state = s;
    // A spawn that begins at game time 10 ends at 13.
    if (s == SPAWNING) end_time = game_time() + SPAWN_SECONDS;
    // dying_time is read at this moment, so the settings must be loaded before the vehicle starts
    // to die; a later change does not move the end.
    if (s == DYING) end_time = game_time() + dying_time;
}

void PLAYER::VEHICLE_STATE::update()
{
    // The next state is assigned directly because ALIVE and DEAD have no end time to compute. With
    // a dying time of 0 the vehicle is DEAD at the first update after it began to die.
    if ((state == SPAWNING || state == DYING) && game_time() >= end_time) state = state == SPAWNING ? ALIVE : DEAD;
}

// ---- Construction -----------------------------------------------------------------------

PLAYER* PLAYER::get_instance()
{
    // Built at the first call, and the constructor asks the game for its input sets, so that list
    // must exist by then.
    static PLAYER instance;
    return &instance;
}

PLAYER::PLAYER()
{
    score1_.set_vehicle_flag(TRUE);
    score2_.set_vehicle_flag(FALSE);
    choose_input_sets();
    // Room for the usual few replacements without reallocation; the list may still grow beyond it.
    retired_.reserve(4);
}

PLAYER::~PLAYER()
{
    free_retired();
    delete jeep_;
    delete heli_;
    delete boat_;
}

void PLAYER::choose_input_sets()
{
    // A set the configuration lacks is passed on as null, which set_inputset turns into the
    // default set. Both records can therefore hold the same set, a case update allows for.
    LIST2D<KTINPUT_HANDLER::SET*>* sets = GAME::get_instance()->get_input_sets();
    score1_.set_inputset(sets->find("MouseKeys"));
    score2_.set_inputset(sets->find("KeysOnly"));
}


PLAYER::BUSY::~BUSY()
{
    // Only the outermost guard brings the count to 0. With a contact check nested in an update it
    // goes 1, 2, 1, 0, and the retired vehicles are freed at the last step.
    if (--player_->busy_ == 0) player_->free_retired();
}

// These getters are defined here because turning a HELI, JEEP or BOAT pointer into an ACTOR
// pointer needs the full class, which player.h only declares.
ACTOR* PLAYER::get_heli() const { return heli_; }
ACTOR* PLAYER::get_jeep() const { return jeep_; }
ACTOR* PLAYER::get_boat() const { return boat_; }

ACTOR* PLAYER::get_vehicle(VEHICLE kind) const
{
    return kind == JEEP_VEHICLE ? get_jeep() : kind == HELI_VEHICLE ? get_heli() : get_boat();
}

void PLAYER::forget_vehicle(VEHICLE kind)
{
    // Clears the pointer without deleting: the object must have been retired first or nothing
    // would own it any more.
    if (kind == JEEP_VEHICLE) jeep_ = nullptr;
    if (kind == HELI_VEHICLE) heli_ = nullptr;
    if (kind == BOAT_VEHICLE) boat_ = nullptr;
}

// ---- Vehicles of a level ------------------------------------------------------------------

void PLAYER::create_vehicles()
{
    // Every level end releases all sounds: the explosion is looked up anew.
    explosion_sound_.sound = nullptr;
    explosion_sound_.set_sound("Player_xpl.wav", LEVEL::get_instance()->get_path_interface());
    for (const VEHICLE kind : VEHICLE_ORDER) {
        // Retire comes before forget because the member is the only pointer to the old object. At
        // the first level load it is null and retire_vehicle ignores it.
        retire_vehicle(get_vehicle(kind));
        forget_vehicle(kind);
        make_vehicle(kind);
        ID_STRING name(vehicle_name(kind));
        if (ACTOR* made = get_vehicle(kind)) load(made, &name);
    }
    // If an update or contact check is under way, its guard frees them instead.
    if (busy_ == 0) free_retired();
}

void PLAYER::release()
{
    // Unlike a spawn, this deletes at once without looking at busy_, so no vehicle's own operation
    // may be on the call stack.
    free_retired();
    delete jeep_;
    delete heli_;
    delete boat_;
    jeep_ = nullptr;
    heli_ = nullptr;
    boat_ = nullptr;
    // It could name one of the vehicles just deleted.
    processed_actor_ = nullptr;
    shot_slots_.clear();
    explosion_sound_.sound = nullptr;
}

void PLAYER::retire_vehicle(ACTOR* vehicle)
{
    if (!vehicle) return;
    // The retired object no longer acts for its player, so effects are not credited through it.
    if (processed_actor_ == vehicle) processed_actor_ = nullptr;
    vehicle->stop();
    // A vehicle entered twice would be deleted twice.
    if (std::find(retired_.begin(), retired_.end(), vehicle) == retired_.end()) retired_.push_back(vehicle);
}

void PLAYER::free_retired()
{
    while (!retired_.empty()) {
        ACTOR* v = retired_.back();
        // Taken off the list before the delete, so the list never names an object that is already
        // gone.
        retired_.pop_back();
        delete v;
    }
}

void PLAYER::park(ACTOR* vehicle)
{
    // Parking only moves the vehicle; what keeps it from being updated and drawn is its player's
    // status.
    const D3DXVECTOR3 out_of_sight(0.0f, 0.0f, PARKED_Z);
    if (vehicle) vehicle->set_pos(&out_of_sight);
}

void PLAYER::load(ACTOR* vehicle, ID_STRING* name)
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    // The extra 8 characters hold ".dsc" and the terminating zero after a name of full length.
    char file_name[ID_STRING::LENGTH + 8];
    std::snprintf(file_name, sizeof file_name, "%s.dsc", name ? name->c_str() : "");
    const char* path = paths->get_path(FOLDER_KIND, file_name);
    FILE_DESC file;
    // A missing file is logged by the reader; the vehicle then has no parts.
    if (!file.open_read(path)) return;
    if (!file.find_objects_block()) {
        log_printf("PLAYER::load: %s has no OBJECTS block; the vehicle has no parts", path);
        return;
    }
    MYCREATER creater;
    ACTION::CREATER_BASE* previous = ACTION::get_creater();
    // The creater lives on this stack frame and is installed for the reading loop only. The early
    // returns above come before it, and any new way out of the loop must still put the previous
    // one back.
    ACTION::set_creater(&creater);
    char section[FILE_DESC::NAME_LENGTH];
    BOOL found = FALSE;
    // Sections before the first OBJ_COLLECTION are passed over, and reading stops after that one.
    while (!found && file.read_section(section)) {
        if (!str_equal(section, "OBJ_COLLECTION")) continue;
        char word[FILE_DESC::NAME_LENGTH];
        file.read_word(word);  // the label
        file.read_word(word);  // the object's own name; the vehicle keeps its own
        vehicle->load(&file, name ? name->c_str() : nullptr, paths);
        found = TRUE;
    }
    ACTION::set_creater(previous);
    if (!found) log_printf("PLAYER::load: %s holds no OBJ_COLLECTION; the vehicle has no parts", path);
}

// ---- Level start and frames -----------------------------------------------------------------

void PLAYER::start_level()
{
    weapons_end_time_ = NEVER;
    game_over_time_ = NEVER;
    game_over_ = FALSE;
    // The main menu is where a new game begins, so the banked values go too; on other levels they
    // carry over.
    if (is_level("MainMenu")) {
        score1_.reset();
        score2_.reset();
    }
    processed_actor_ = nullptr;
    // The next spawn becomes free, so joining a level costs no life. The vehicles from
    // create_vehicles wait parked until a join replaces them.
    score1_.deactivate();
    score2_.deactivate();
    park(get_heli());
    park(get_jeep());
    park(get_boat());
}

void PLAYER::update()
{
    // Must be the first local: it is destroyed last, after every vehicle call below has returned.
    BUSY busy(this);
    if (game_time() >= weapons_end_time_) {
        set_weapons_enabled(FALSE, 0.0f);
        // Switching off does not touch the end time, so without this the switch would be thrown
        // again every frame.
        weapons_end_time_ = NEVER;
    }
    update_game_over();
    // Both records may steer with one set: it is polled, recorded or replayed
    // once a frame all the same.
    KTINPUT_HANDLER::SET* heli_set = score1_.get_inputset();
    KTINPUT_HANDLER::SET* jeep_boat_set = score2_.get_inputset();
    heli_set->update();
    if (jeep_boat_set != heli_set) jeep_boat_set->update();
    // Joining reads the fire action, so it has to follow the polling of the sets.
    try_join_heli();
    try_join_jeep();
    // Each pointer is read again: an update may have replaced a vehicle.
    if (is_heli_active() && heli_) heli_->update(nullptr);
    if (is_jeep_active() && jeep_) jeep_->update(nullptr);
    if (is_boat_active() && boat_) boat_->update(nullptr);
}

void PLAYER::update_game_over()
{
    const float now = game_time();
    if (game_over_ && now >= game_over_time_) {
        // Both players out at time 100 set the end to 105. The first frame from then on opens the
        // menu and moves the time ten million seconds on, so this branch does not run again.
        // game_over_ stays set until start_level.
        game_over_time_ += GAME_OVER_AFTER;
        LEVEL::get_instance()->set_scroll_speed(0.0f);
        ENEMY_MNGR::get_instance()->set_creation_paused(TRUE);
        SHOT_MNGR::get_instance()->block_fire(FIRE_BLOCK_SECONDS);
        MENU_MNGR::get_instance()->set_menu("ResultsMenu");
    } else if (!game_over_ && is_game_over()) {
        game_over_ = TRUE;
        game_over_time_ = now + GAME_OVER_DELAY;
    }
}

void PLAYER::check_collisions()
{
    BUSY busy(this);
    // Status and pointer are tested anew for each vehicle, since the check before it may have
    // ended a life or replaced an object.
    if (is_heli_active() && heli_) heli_->check_collisions();
    if (is_jeep_active() && jeep_) jeep_->check_collisions();
    if (is_boat_active() && boat_) boat_->check_collisions();
}

void PLAYER::render_low_shadows(const D3DXPLANE* plane)
{
    // The pointer is tested besides the status because a player can be PLAYING without a vehicle
    // when memory for it ran out.
    if (is_heli_active() && heli_) heli_->render_low_shadows(plane);
    if (is_jeep_active() && jeep_) jeep_->render_low_shadows(plane);
    if (is_boat_active() && boat_) boat_->render_low_shadows(plane);
}

void PLAYER::render_high_shadows(const D3DXPLANE* plane)
{
    if (is_heli_active() && heli_) heli_->render_high_shadows(plane);
    if (is_jeep_active() && jeep_) jeep_->render_high_shadows(plane);
    if (is_boat_active() && boat_) boat_->render_high_shadows(plane);
}

void PLAYER::render_reflections(const D3DXMATRIX* mirror)
{
    if (is_heli_active() && heli_) heli_->render_projected_all(mirror);
    if (is_jeep_active() && jeep_) jeep_->render_projected_all(mirror);
    if (is_boat_active() && boat_) boat_->render_projected_all(mirror);
}

void PLAYER::render_bounding_boxes()
{
    if (is_heli_active() && heli_) heli_->render_bbox(0, 0);
    if (is_jeep_active() && jeep_) jeep_->render_bbox(0, 0);
    if (is_boat_active() && boat_) boat_->render_bbox(0, 0);
}

// ---- Who plays --------------------------------------------------------------------------------

BOOL PLAYER::is_heli_active() const { return score1_.get_status() == SCORE::PLAYING; }

BOOL PLAYER::is_jeep_active() const
{
    // The water flag makes the jeep and the boat exclusive: player 2 never has both in play.
    return score2_.get_status() == SCORE::PLAYING && !LEVEL::get_instance()->water_enabled;
}

BOOL PLAYER::is_boat_active() const
{
    return score2_.get_status() == SCORE::PLAYING && LEVEL::get_instance()->water_enabled;
}

BOOL PLAYER::is_game_over() const
{
    // A player who has not joined is not out and still holds off the end of the game.
    return score1_.get_status() == SCORE::OUT && score2_.get_status() == SCORE::OUT;
}

// ---- Lives ------------------------------------------------------------------------------------

void PLAYER::next_life_heli(BOOL after_death)
{
    SCORE& s = score1_;
    if (s.get_status() == SCORE::OUT) return;
    // The first spawn of a level is free, so 5 lives mean five vehicles: the join leaves 5, the
    // deaths leave 4, 3, 2, 1, and the fifth leaves 0.
    if (s.get_free_spawn()) {
        s.set_free_spawn(FALSE);
    } else {
        s.add_lives(-1);
    }
    if (s.get_lives() >= 1) {
        spawn_heli();
    } else if (s.get_continues() < 1) {
        s.set_status(SCORE::OUT);
        park(get_heli());
    } else if (after_death) {
        // The player has continues left but must ask for one: fire brings him back through
        // try_join_heli with after_death false.
        s.set_status(SCORE::NOT_JOINED);
        park(get_heli());
    } else {
        s.clear_score();
        // The join has already taken a life by now. After a last death at 0 the count goes to -1,
        // then to 4.
        s.add_lives(5);
        s.add_continues(-1);
        spawn_heli();
    }
}

// Player 2 is out only with exactly no continues: a negative count (a script
// took more than there were) still buys a continue.
void PLAYER::next_life_jeep(BOOL after_death)
{
    SCORE& s = score2_;
    if (s.get_status() == SCORE::OUT) return;
    const BOOL water = LEVEL::get_instance()->water_enabled;
    // Picked once for parking; the spawns below choose by the same water flag.
    ACTOR* vehicle = water ? get_boat() : get_jeep();
    if (s.get_free_spawn()) {
        s.set_free_spawn(FALSE);
    } else {
        s.add_lives(-1);
    }
    if (s.get_lives() >= 1) {
        water ? spawn_boat() : spawn_jeep();
    } else if (s.get_continues() == 0) {
        s.set_status(SCORE::OUT);
        park(vehicle);
    } else if (after_death) {
        s.set_status(SCORE::NOT_JOINED);
        park(vehicle);
    } else {
        s.clear_score();
        s.add_lives(5);
        s.add_continues(-1);
        water ? spawn_boat() : spawn_jeep();
    }
}

void PLAYER::try_join_heli()
{
    if (is_level("Credits") || score1_.get_status() != SCORE::NOT_JOINED) return;
    // Fire counts while held, so a player who still holds it after his last life uses a continue
    // at the next update.
    if (score1_.get_inputset()->is_active(KTINPUT_HANDLER::SET::FIRE)) next_life_heli(FALSE);
}

void PLAYER::try_join_jeep()
{
    if (is_level("Credits") || score2_.get_status() != SCORE::NOT_JOINED) return;
    if (score2_.get_inputset()->is_active(KTINPUT_HANDLER::SET::FIRE)) next_life_jeep(FALSE);
}

void PLAYER::spawn_heli() { spawn(HELI_VEHICLE); }
void PLAYER::spawn_jeep() { spawn(JEEP_VEHICLE); }
void PLAYER::spawn_boat() { spawn(BOAT_VEHICLE); }

// The old object may be the one whose update, events, contact check or hit
// led here: it is stopped now and freed only when an outermost update or
// contact check of the player manager returns (a spawn from a shot's hit or a
// level event waits for the next one), never while one of its own operations
// may still be running. The member names the new object before it loads, so
// what its load and reset ask of the player manager finds it.
void PLAYER::spawn(VEHICLE kind)
{
    (kind == HELI_VEHICLE ? score1_ : score2_).set_status(SCORE::PLAYING);
    // The status is already PLAYING here, so whatever the load and the start events ask of the
    // active vehicles reaches the new object.
    retire_vehicle(get_vehicle(kind));
    forget_vehicle(kind);
    make_vehicle(kind);
    ACTOR* vehicle = get_vehicle(kind);
    if (!vehicle) {
        log_printf("PLAYER: no memory for a new %s; the player plays without one", vehicle_name(kind));
        return;
    }
    ID_STRING name(vehicle_name(kind));
    load(vehicle, &name);
    // The start events may spawn this player again. That only retires this object, so the local
    // pointer stays valid until the function ends.
    vehicle->reset();
    // A vehicle replaced inside its own reset (its start events joined the
    // player again) registers its collider when that reset goes on: a
    // replaced vehicle can be hit or touched no more.
    for (ACTOR* old : retired_) old->get_collider()->unregister();
}

// ---- Weapons, states, sound -------------------------------------------------------------------

void PLAYER::set_weapons_enabled(BOOL on, float seconds)
{
    // Switched on at time 20 for 15 seconds, the slots go off at the first update from 35 on. A
    // second call replaces the end time and does not add to it. Only vehicles in play at the call
    // are switched.
    if (on) weapons_end_time_ = game_time() + seconds;
    if (is_heli_active() && heli_) heli_->set_weapons_enabled(on);
    if (is_jeep_active() && jeep_) jeep_->set_weapons_enabled(on);
    if (is_boat_active() && boat_) boat_->set_weapons_enabled(on);
}

void PLAYER::set_vehicle_state(int state)
{
    // Sets the state and its timer only; DYING set this way does not go through the vehicle's die.
    if (is_heli_active() && heli_) heli_->get_life_state()->set_state(state);
    if (is_jeep_active() && jeep_) jeep_->get_life_state()->set_state(state);
    if (is_boat_active() && boat_) boat_->get_life_state()->set_state(state);
}

void PLAYER::play_explosion_sound() { explosion_sound_.play(FALSE); }

// ---- The acting vehicle -----------------------------------------------------------------------

ACTOR* PLAYER::is_player_vehicle(OBJ3D_BASE* o) const
{
    if (!o) return nullptr;
    // Only addresses are compared and o is never read, so an object that has since been replaced
    // simply gives null.
    if (heli_ && o == static_cast<OBJ3D_BASE*>(heli_)) return heli_;
    if (jeep_ && o == static_cast<OBJ3D_BASE*>(jeep_)) return jeep_;
    if (boat_ && o == static_cast<OBJ3D_BASE*>(boat_)) return boat_;
    return nullptr;
}

ACTOR* PLAYER::get_event_owner_vehicle() const
{
    const EVENT_MNGR* running = EVENT_MNGR::current;
    const OWNER_INFO* owner = running ? running->get_owner() : nullptr;
    // The owner's object is looked at only while its valid flag is set.
    return owner && owner->valid ? is_player_vehicle(owner->object) : nullptr;
}

ACTOR* PLAYER::get_processed_vehicle() const { return is_player_vehicle(processed_actor_); }

ACTOR* PLAYER::get_shot_owner_vehicle() const
{
    const SHOT_MNGR::SHOT* shot = SHOT_MNGR::get_instance()->get_current_shot();
    return shot ? is_player_vehicle(shot->get_owner()) : nullptr;
}

ACTOR* PLAYER::get_bonus_collector_vehicle() const
{
    const BONUS_MNGR::BONUS* bonus = BONUS_MNGR::get_instance()->get_current_bonus();
    return bonus ? is_player_vehicle(bonus->get_collector()) : nullptr;
}

ACTOR* PLAYER::find_acting_vehicle(int* source) const
{
    // All four are asked first and the earliest answer wins. If the helicopter's events run while
    // a shot of the jeep is current, the helicopter acts and source becomes 0. With no answer,
    // source is left unchanged.
    ACTOR* const answers[] = {get_event_owner_vehicle(), get_processed_vehicle(), get_shot_owner_vehicle(),
                              get_bonus_collector_vehicle()};
    for (int i = 0; i < 4; ++i) {
        if (!answers[i]) continue;
        if (source) *source = i;
        return answers[i];
    }
    return nullptr;
}

PLAYER::SCORE* PLAYER::get_acting_score()
{
    ACTOR* vehicle = find_acting_vehicle(nullptr);
    if (!vehicle) return nullptr;
    if (vehicle == get_heli()) return &score1_;
    // The acting vehicle is one of the three current ones, so what is not the helicopter is the
    // jeep or the boat, which share this record.
    return &score2_;
}

int PLAYER::get_ammo(ACTOR* vehicle, ID_STRING* shot) const
{
    if (!vehicle) return 0;
    // The comparison picks the member with the vehicle's own type, and also proves it is not null.
    // A retired vehicle matches none and has 0.
    if (vehicle == get_heli()) return heli_->get_ammo(shot);
    if (vehicle == get_jeep()) return jeep_->get_ammo(shot);
    if (vehicle == get_boat()) return boat_->get_ammo(shot);
    return 0;
}
