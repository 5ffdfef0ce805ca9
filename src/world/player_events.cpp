/*
 * Turns the text of the player events into changes to the two players' records, vehicles, weapons
 * and input sets. An event's load keeps the parameters; a one-shot event applies them in start,
 * while a watch compares the game's state in update and fires its holder. Events that name no
 * player look up the acting vehicle or record when they run, so one event can serve either player.
 * Rank changes travel through two static flags: add_rank_score_to sets them and
 * EV_ON_REACH_NEWRANK consumes them. The values are read by position, so each load must keep the
 * order of the words in the body.
 */
#include "world/player_events.h"

#include "actors/heli.h"
#include "actors/player_vehicles.h"
#include "actors/shot_weapons.h"
#include "foundation/names.h"
#include "shell/game.h"
#include "shell/ktinput_handler.h"
#include "world/actor.h"
#include "world/event_values.h"

using namespace event_values;

// The record of a shot names an object too, so a set object pointer is not enough: only valid == 1
// permits the downcast to ACTOR. Callers must expect null.
ACTOR* event_values::owner_actor()
{
    OWNER_INFO* record = owner_record();
    if (!record || !record->object || record->valid != 1) return nullptr;
    return static_cast<ACTOR*>(record->object);
}

namespace {

ACTOR* acting_vehicle() { return PLAYER::get_instance()->find_acting_vehicle(nullptr); }
PLAYER::SCORE* acting_score() { return PLAYER::get_instance()->get_acting_score(); }

// The life state of a player vehicle; null for any other actor.
PLAYER::VEHICLE_STATE* life_state_of(ACTOR* vehicle)
{
    // The vehicle is recognised by comparing its pointer with the player's own vehicles, and that
    // match is what makes each static_cast below correct.
    PLAYER* player = PLAYER::get_instance();
    if (!vehicle) return nullptr;
    if (vehicle == player->get_heli()) return static_cast<PLAYER::HELI*>(vehicle)->get_life_state();
    if (vehicle == player->get_jeep() || vehicle == player->get_boat()) {
        return static_cast<PLAYER_DRIVEN_VEHICLE*>(vehicle)->get_life_state();
    }
    return nullptr;
}

// Callers use the record's input set without a test of their own, so the check for a null set here
// must stay. The record itself must not be null.
BOOL is_playing(PLAYER::SCORE* record)
{
    return record->get_status() == PLAYER::SCORE::PLAYING && record->get_inputset() ? TRUE : FALSE;
}

// Banked score plus this level's pending score. The sum saturates, so a huge score cannot wrap to
// a negative total and miss its thresholds.
int total_of(PLAYER::SCORE* record) { return PLAYER::SCORE::saturated_sum(record->get_score(), record->get_pending_score()); }

// The owner's sequence text, read only when an actor loads the event; null
// otherwise or without memory.
SHOT_MNGR::SEQUENCE* read_sequence(FILE_DESC* file)
{
    if (!owner_actor()) return nullptr;
    auto* seq = new (std::nothrow) SHOT_MNGR::SEQUENCE();
    if (seq) seq->load(file);
    return seq;
}

// The string keeps its earlier value when the body ends before the word.
void read_word_into(FILE_DESC* file, ID_STRING* out)
{
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    if (file->read_word(word)) out->copy(word);
}

}  // namespace

void add_rank_score_to(PLAYER::SCORE* record, int n)
{
    if (!record) return;
    GAME* game = GAME::get_instance();
    ID_STRING before(game->get_rank_name(record->get_rank_score()));
    record->add_rank_score(n);
    const char* after = game->get_rank_name(record->get_rank_score());
    // Names are compared, not scores, so points that stay within one rank set no flag, while a
    // negative n that lowers the rank does. A missing name counts as empty text.
    if (str_equal(before.c_str(), after ? after : "")) return;
    if (record == PLAYER::get_instance()->get_score1()) {
        EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_heli = TRUE;
    } else {
        // Any record other than player 1's is taken as the jeep/boat player's.
        EVENT_MNGR::EV_ON_REACH_NEWRANK::new_rank_jeep_boat = TRUE;
    }
}

// ---- Scores, ranks, lives, continues ---------------------------------------------

void COUNT_EVENT::load(FILE_DESC* file)
{
    read_name(file);
    read_int(file, &count_);
}

void PLAYERS_COUNT_EVENT::load(FILE_DESC* file)
{
    read_name(file);
    read_int(file, &jeep_boat_);
    read_int(file, &heli_);
}

void EVENT_MNGR::EV_ADD_SCORE::start()
{
    if (PLAYER::SCORE* record = acting_score()) record->add_score(count_);
}

void EVENT_MNGR::EV_ADD_SCORE_TO_PLAYER::start()
{
    // Both records are used without a null test, unlike the acting record, which may be absent.
    PLAYER::get_instance()->get_score2()->add_score(jeep_boat_);
    PLAYER::get_instance()->get_score1()->add_score(heli_);
}

void EVENT_MNGR::EV_ADD_RANKSCORE::start() { add_rank_score_to(acting_score(), count_); }

void EVENT_MNGR::EV_ADD_RANKSCORE_TO_PLAYER::start()
{
    add_rank_score_to(PLAYER::get_instance()->get_score2(), jeep_boat_);
    add_rank_score_to(PLAYER::get_instance()->get_score1(), heli_);
}

void EVENT_MNGR::EV_ADD_LIFE::start()
{
    if (PLAYER::SCORE* record = acting_score()) record->add_lives(count_);
}

void EVENT_MNGR::EV_ADD_CONTINUE::start()
{
    if (PLAYER::SCORE* record = acting_score()) record->add_continues(count_);
}

void EVENT_MNGR::EV_ACTIVATE_PLAYER::load(FILE_DESC* file)
{
    read_name(file);
    read_bool(file, &jeep_boat_);
    read_bool(file, &heli_);
}

void EVENT_MNGR::EV_ACTIVATE_PLAYER::start()
{
    // The helicopter goes first although its flag is read last.
    if (heli_) PLAYER::get_instance()->next_life_heli(FALSE);
    if (jeep_boat_) PLAYER::get_instance()->next_life_jeep(FALSE);
}

// ---- Watches ----------------------------------------------------------------------

void EVENT_MNGR::EV_ON_REACH_SCORE::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    for (int& t : thresholds_) read_int(file, &t);
}

// There is no armed test, so this works before any start. Once start or reset clears the marks, a
// threshold that is still reached fires again at the next update.
void EVENT_MNGR::EV_ON_REACH_SCORE::update()
{
    PLAYER* player = PLAYER::get_instance();
    const int heli = total_of(player->get_score1());
    const int jeep_boat = total_of(player->get_score2());
    // One entry for each threshold. With thresholds 1000, 5000 and 8000, a jeep/boat total of 5200
    // and a helicopter total of 3000, the entries are 5200, 5200 and 8200, so the holder fires
    // three times in this one update.
    const int reached[3] = {jeep_boat, jeep_boat, PLAYER::SCORE::saturated_sum(jeep_boat, heli)};
    for (int i = 0; i < 3; ++i) {
        if (thresholds_[i] > 0 && !fired_[i] && reached[i] >= thresholds_[i]) {
            // Marked before firing, so that if a fired event starts or resets this one, the
            // cleared mark stands.
            fired_[i] = TRUE;
            holder_.fire();
        }
    }
}

void EVENT_MNGR::EV_ON_REACH_NEWRANK::load(FILE_DESC* file)
{
    read_name(file);
    jeep_boat_holder_.load(file, EVENT_MNGR::current);
    heli_holder_.load(file, EVENT_MNGR::current);
}

void EVENT_MNGR::EV_ON_REACH_NEWRANK::update()
{
    // While unarmed the flags are left set, so a rank gained before the start still fires after
    // it.
    if (!armed_) return;
    if (new_rank_jeep_boat) {
        // Cleared before firing, so a rank change caused by the fired events is kept for a later
        // update. The flags are shared by the whole program: of several armed watches, the first
        // to update takes the change.
        new_rank_jeep_boat = FALSE;
        jeep_boat_holder_.fire();
    }
    if (new_rank_heli) {
        new_rank_heli = FALSE;
        heli_holder_.fire();
    }
}

void EVENT_MNGR::EV_ON_GAMEOVER::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
}

void EVENT_MNGR::EV_ON_GAMEOVER::update()
{
    if (is_armed() && PLAYER::get_instance()->is_game_over()) fire_once();
}

void EVENT_MNGR::EV_ON_KEYUP::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH] = "";
    file->read_word(word);
    using SET = KTINPUT_HANDLER::SET;
    // A missing word leaves the empty text and so falls to SECOND_WEAPON, like any unknown word.
    action_ = str_equal(word, "Fire")      ? SET::FIRE
              : str_equal(word, "Action1") ? SET::ACTION1
              : str_equal(word, "Action2") ? SET::ACTION2
                                           : SET::SECOND_WEAPON;
}

void EVENT_MNGR::EV_ON_KEYUP::update()
{
    if (!armed_) return;
    // Looked up at each update, since the acting player and the input set can change while the
    // watch is armed. The watch stays armed after firing.
    PLAYER::SCORE* record = acting_score();
    KTINPUT_HANDLER::SET* set = record ? record->get_inputset() : nullptr;
    if (set && set->get_binding(action_)->was_pressed()) holder_.fire();
}

// ---- Recordings -------------------------------------------------------------------

void EVENT_MNGR::EV_PLAY_PLAYERMOVEMENT::read_replay(FILE_DESC* file, REPLAY* replay)
{
    skip_label(file);
    if (!read_fitting_word(file, replay->file, FILE_LENGTH, "PLAY_PLAYERMOVEMENT")) {
        // Refused or missing: no replay for this player.
        std::memcpy(replay->file, "none", 5);
    }
    // The mode follows the file name without a label, so no skip_label here. It is read even after
    // a refused name, to keep the reader in step for the next player; a missing mode gives 2.
    char mode[FILE_DESC::NAME_LENGTH] = "";
    file->read_word(mode);
    replay->end_mode = str_equal(mode, "WRAP")   ? KTINPUT_HANDLER::SET::WRAP
                       : str_equal(mode, "HOLD") ? KTINPUT_HANDLER::SET::HOLD
                                                 : 2;
}

void EVENT_MNGR::EV_PLAY_PLAYERMOVEMENT::load(FILE_DESC* file)
{
    read_name(file);
    read_replay(file, &jeep_boat_);
    read_replay(file, &heli_);
}

void EVENT_MNGR::EV_PLAY_PLAYERMOVEMENT::start()
{
    PLAYER* player = PLAYER::get_instance();
    const struct {
        REPLAY* replay;
        PLAYER::SCORE* record;
    } order[2] = {{&jeep_boat_, player->get_score2()}, {&heli_, player->get_score1()}};
    for (const auto& o : order) {
        if (str_equal(o.replay->file, "none") || !is_playing(o.record)) continue;
        // One static serves both input sets, so it is written for each player just before that
        // player's set_mode. A player who is skipped leaves it untouched.
        KTINPUT_HANDLER::SET::replay_end_mode = o.replay->end_mode;
        o.record->get_inputset()->set_mode(KTINPUT_HANDLER::SET::REPLAYING, o.replay->file);
    }
}

void EVENT_MNGR::EV_RECORD_PLAYERMOVEMENT::start()
{
    PLAYER* player = PLAYER::get_instance();
    // A player who is not playing is passed over; the other still records.
    for (PLAYER::SCORE* record : {player->get_score2(), player->get_score1()}) {
        if (is_playing(record)) record->get_inputset()->set_mode(KTINPUT_HANDLER::SET::RECORDING, nullptr);
    }
}

void EVENT_MNGR::EV_STOP_RECPLAY_PLAYERMOVEMENT::load(FILE_DESC* file)
{
    read_name(file);
    // A body cut before a flag keeps the default Yes.
    char label[FILE_DESC::NAME_LENGTH];
    if (file->read_word(label)) file->read_bool(&jeep_boat_);
    if (file->read_word(label)) file->read_bool(&heli_);
}

void EVENT_MNGR::EV_STOP_RECPLAY_PLAYERMOVEMENT::start() { KTINPUT_HANDLER::SET::stop_players(jeep_boat_, heli_); }

// ---- Vehicles ---------------------------------------------------------------------

void EVENT_MNGR::EV_ADD_HP::load(FILE_DESC* file)
{
    read_name(file);
    read_float(file, &hp_);
    read_bool(file, &no_clamp_);
}

void EVENT_MNGR::EV_ADD_HP::start()
{
    if (ACTOR* vehicle = acting_vehicle()) vehicle->add_hp(hp_, no_clamp_);
}

// Makes a loss the inverse of an equal gain: 25 gives 1.25 and -25 gives 1 / 1.25 = 0.8, so
// applying both restores the handling. Zero gives 1, and however negative the percentage, the
// factor stays at or above zero instead of turning negative.
float EVENT_MNGR::EV_ADD_SPEED::factor(float percent)
{
    if (percent > 0.0f) return 1.0f + percent / 100.0f;
    // Every comparison with NaN is false, so the negated test catches it where a plain "percent >
    // 0" would let it through.
    if (!(percent <= 0.0f)) return 1.0f;  // NaN changes nothing
    return 1.0f / (1.0f - percent / 100.0f);
}

void EVENT_MNGR::EV_ADD_SPEED::load(FILE_DESC* file)
{
    read_name(file);
    read_float(file, &first_);
    read_float(file, &second_);
}

void EVENT_MNGR::EV_ADD_SPEED::start()
{
    if (ACTOR* vehicle = acting_vehicle()) vehicle->scale_handling(factor(first_), factor(second_));
}

// Only the states ALIVE and INVINCIBLE swap. The else-if matters: a second separate test would see
// the state just set and turn it straight back.
void EVENT_MNGR::EV_TOGGLE_INVINCIBILITY_PLAYER::start()
{
    PLAYER::VEHICLE_STATE* life = life_state_of(acting_vehicle());
    if (!life) return;
    if (life->get_state() == PLAYER::VEHICLE_STATE::ALIVE) {
        life->set_state(PLAYER::VEHICLE_STATE::INVINCIBLE);
    } else if (life->get_state() == PLAYER::VEHICLE_STATE::INVINCIBLE) {
        life->set_state(PLAYER::VEHICLE_STATE::ALIVE);
    }
}

void EVENT_MNGR::EV_SET_PL_INVINCIBLE::start()
{
    PLAYER* player = PLAYER::get_instance();
    // Works on collision, not on the life state, so EV_TOGGLE_INVINCIBILITY_PLAYER does not undo
    // it. Vehicles that do not exist are skipped.
    for (ACTOR* vehicle : {player->get_jeep(), player->get_heli(), player->get_boat()}) {
        if (vehicle) vehicle->set_collision(FALSE);
    }
    // 360000 seconds are 100 hours, in effect the rest of the session.
    SHOT_MNGR::get_instance()->block_fire(360000.0f);
}

// ---- Weapons ----------------------------------------------------------------------

EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY::~EV_ADD_SHOT_TO_ENEMY() { delete sequence_; }

void EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY::load(FILE_DESC* file)
{
    read_name(file);
    delete sequence_;
    // Null when no actor is loading the event; start then does nothing.
    sequence_ = read_sequence(file);
    handed_ = FALSE;
}

void EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY::start()
{
    ACTOR* actor = owner_actor();
    // The sequence itself is handed over, not a copy, so handed_ keeps a repeated start from
    // putting the same pointer in the weapons list twice.
    if (handed_ || !sequence_ || !actor) return;
    handed_ = TRUE;
    actor->add_weapon(nullptr, sequence_);
}

EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER::~EV_ADD_SHOT_TO_PLAYER() { delete sequence_; }

void EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER::load(FILE_DESC* file)
{
    read_name(file);
    read_word_into(file, &slot_);
    delete sequence_;
    // This one stays with the event as a master, and each start clones it, so the event can be
    // started repeatedly.
    sequence_ = read_sequence(file);
}

void EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER::start()
{
    ACTOR* vehicle = acting_vehicle();
    // A clone handed to a list that owns nothing would never be deleted.
    if (!sequence_ || !vehicle || !vehicle->owns_added_weapons()) return;
    // The vehicle takes over the clone, so the event must not delete it. When cloning fails,
    // nothing is added.
    if (SHOT_MNGR::SEQUENCE* copy = sequence_->clone()) vehicle->add_weapon(&slot_, copy);
}

void EVENT_MNGR::EV_SUB_SHOT_FROM_PLAYER::load(FILE_DESC* file)
{
    read_name(file);
    read_word_into(file, &slot_);
    read_word_into(file, &shot_);
}

void EVENT_MNGR::EV_SUB_SHOT_FROM_PLAYER::start()
{
    // Both names are needed: the slot to search and the shot to remove from it.
    if (ACTOR* vehicle = acting_vehicle()) vehicle->remove_weapon(&slot_, &shot_);
}
