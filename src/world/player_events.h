#pragma once
// The event classes that act on the players: their scores, ranks, lives and
// continues, their joining, their recordings, their vehicles and weapons, and
// the watches on scores, ranks, the end of the game and a key. Each body
// begins with a label word and the event's name; every value after it has a
// label word of its own, but for the end modes of "PLAY_PLAYERMOVEMENT", which
// follow their file names directly:
//   [ADD_SCORE]                 Name= n  Points= p
//   [ADD_SCORE_TO_PLAYER]       Name= n  JeepBoat= p  Heli= p
//   [ADD_RANKSCORE]             Name= n  Points= p
//   [ADD_RANKSCORE_TO_PLAYER]   Name= n  JeepBoat= p  Heli= p
//   [ADD_LIFE] / [ADD_CONTINUE] Name= n  Count= c
//   [ACTIVATE_PLAYER]           Name= n  JeepBoat= Yes  Heli= Yes
//   [ON_REACH_SCORE]            Name= n  Events= a b END  T1= p  T2= p  T3= p
//   [ON_REACH_NEWRANK]          Name= n  JeepBoat= a END  Heli= b END
//   [ON_GAMEOVER]               Name= n  Events= a END
//   [ON_KEYUP]                  Name= n  Events= a END  Key= Fire|Action1|Action2|other
//   [PLAY_PLAYERMOVEMENT]       Name= n  JeepBoat= file|none WRAP|HOLD|other  Heli= file|none mode
//   [RECORD_PLAYERMOVEMENT]     Name= n
//   [STOP_RECPLAY_PLAYERMOVEMENT] Name= n  JeepBoat= Yes  Heli= Yes
//   [ADD_HP]                    Name= n  HP= h  NoClamp= No
//   [ADD_SPEED]                 Name= n  First= percent  Second= percent
//   [TOGGLE_INVINCIBILITY_PLAYER] / [SET_PL_INVINCIBLE]  Name= n
//   [ADD_SHOT_TO_ENEMY]         Name= n  <sequence text>
//   [ADD_SHOT_TO_PLAYER]        Name= n  Slot= s  <sequence text>
//   [SUB_SHOT_FROM_PLAYER]      Name= n  Slot= s  Shot= name
// The acting vehicle is PLAYER::find_acting_vehicle, the acting player its
// record (PLAYER::get_acting_score); an event needing one does nothing
// without it. Where both players are named, the jeep/boat player (player 2)
// comes first. Main thread only, except load (the level loader's thread).
#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/names.h"
#include "world/event_manager.h"
#include "world/watch_event.h"

class ACTOR;

// The record's rank score grows by n; when its rank name changes, that
// player's new-rank flag is set (player 1's record: the helicopter player).
void add_rank_score_to(PLAYER::SCORE* record, int n);

// What the one-shot events on a count share: one number after the name (for
// the acting player's record), or one for each player (player 2's first).
class COUNT_EVENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    int get_count() const { return count_; }

protected:
    int count_ = 0;
};

class PLAYERS_COUNT_EVENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;

protected:
    int jeep_boat_ = 0;
    int heli_ = 0;
};

class EVENT_MNGR::EV_ADD_SCORE : public COUNT_EVENT {
public:
    void start() override;
};

class EVENT_MNGR::EV_ADD_SCORE_TO_PLAYER : public PLAYERS_COUNT_EVENT {
public:
    void start() override;
};

class EVENT_MNGR::EV_ADD_RANKSCORE : public COUNT_EVENT {
public:
    void start() override;
};

class EVENT_MNGR::EV_ADD_RANKSCORE_TO_PLAYER : public PLAYERS_COUNT_EVENT {
public:
    void start() override;
};

class EVENT_MNGR::EV_ADD_LIFE : public COUNT_EVENT {
public:
    void start() override;
};

class EVENT_MNGR::EV_ADD_CONTINUE : public COUNT_EVENT {
public:
    void start() override;
};

// One-shot: the helicopter player joins when its flag is set, then the
// jeep/boat player when its flag is.
class EVENT_MNGR::EV_ACTIVATE_PLAYER : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL jeep_boat_ = FALSE;
    BOOL heli_ = FALSE;
};

// Watches from construction (no armed flag): each threshold above 0 fires the
// holder once when reached: 1 and 2 by the jeep/boat player's total (banked
// and this level's score), 3 by both players' totals together. Start and
// reset let every threshold fire again.
class EVENT_MNGR::EV_ON_REACH_SCORE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override { clear_fired(); }
    void update() override;
    void reset() override { clear_fired(); }
    HOLDER* get_holder() { return &holder_; }

private:
    void clear_fired() { fired_[0] = fired_[1] = fired_[2] = FALSE; }

    HOLDER holder_;
    int thresholds_[3] = {0, 0, 0};
    BOOL fired_[3] = {FALSE, FALSE, FALSE};
};

// Watching: while armed, a set new-rank flag is consumed and fires the
// matching holder (jeep/boat first).
class EVENT_MNGR::EV_ON_REACH_NEWRANK : public EVENT_MNGR::EV_BASE {
public:
    // The program-wide flags the rank-score events set.
    static inline BOOL new_rank_jeep_boat = FALSE;
    static inline BOOL new_rank_heli = FALSE;

    void load(FILE_DESC* file) override;
    void start() override { armed_ = TRUE; }
    void update() override;
    void reset() override { armed_ = FALSE; }

private:
    HOLDER jeep_boat_holder_;
    HOLDER heli_holder_;
    BOOL armed_ = FALSE;
};

// Watching: fires once per start when the game is over.
class EVENT_MNGR::EV_ON_GAMEOVER : public ONCE_WATCH_EVENT {
public:
    void load(FILE_DESC* file) override;
    void update() override;
};

// Watching: fires once per press of the action in the acting player's input
// set ("Fire" 4, "Action1" 6, "Action2" 7, any other word 5), until reset.
class EVENT_MNGR::EV_ON_KEYUP : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override { armed_ = TRUE; }
    void update() override;
    void reset() override { armed_ = FALSE; }
    int get_action() const { return action_; }

private:
    HOLDER holder_;
    int action_ = 5;
    BOOL armed_ = FALSE;
};

// One-shot: each playing player (player 2, then player 1) whose file is not
// "none" replays it, the shared end mode set to that player's ("WRAP" 0,
// "HOLD" 1, else 2). A file name of more than 255 characters is refused with
// a log line (a cut name would replay another file).
class EVENT_MNGR::EV_PLAY_PLAYERMOVEMENT : public EVENT_MNGR::EV_BASE {
public:
    static constexpr int FILE_LENGTH = 256;

    void load(FILE_DESC* file) override;
    void start() override;

private:
    struct REPLAY {
        char file[FILE_LENGTH] = "none";
        int end_mode = 0;
    };
    void read_replay(FILE_DESC* file, REPLAY* replay);

    REPLAY jeep_boat_;
    REPLAY heli_;
};

// One-shot: each playing player's input set records (written by the stop).
class EVENT_MNGR::EV_RECORD_PLAYERMOVEMENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot: KTINPUT_HANDLER::SET::stop_players with the two flags.
class EVENT_MNGR::EV_STOP_RECPLAY_PLAYERMOVEMENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL jeep_boat_ = TRUE;
    BOOL heli_ = TRUE;
};

// One-shot: the acting vehicle's hit points change (a negative value can kill).
class EVENT_MNGR::EV_ADD_HP : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    float hp_ = 0.0f;
    BOOL no_clamp_ = FALSE;
};

// One-shot: the acting vehicle's handling scales by the two changes' factors:
// 1 + p/100 for p > 0, 1 / (1 + |p|/100) otherwise.
class EVENT_MNGR::EV_ADD_SPEED : public EVENT_MNGR::EV_BASE {
public:
    static float factor(float percent);

    void load(FILE_DESC* file) override;
    void start() override;

private:
    float first_ = 0.0f;
    float second_ = 0.0f;
};

// One-shot: the acting vehicle's life state alive <-> invincible; a vehicle
// spawning, dying or dead stays as it is.
class EVENT_MNGR::EV_TOGGLE_INVINCIBILITY_PLAYER : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot: every vehicle's collision off, and no sequence fires for 360000 s.
class EVENT_MNGR::EV_SET_PL_INVINCIBLE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot, once: the owner actor fires the sequence (read only when an actor
// loads the event). The event keeps the sequence and deletes it with itself;
// the actor's weapons list, which owns nothing, is destroyed before the
// actor's events.
class EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY : public EVENT_MNGR::EV_BASE {
public:
    ~EV_ADD_SHOT_TO_ENEMY() override;
    void load(FILE_DESC* file) override;
    void start() override;
    SHOT_MNGR::SEQUENCE* get_sequence() const { return sequence_; }

private:
    SHOT_MNGR::SEQUENCE* sequence_ = nullptr;  // owned
    BOOL handed_ = FALSE;
};

// One-shot: the acting vehicle's slot gets a copy of the sequence (read only
// when an actor loads the event); the event keeps its own. Only a vehicle
// that takes its weapons over (ACTOR::owns_added_weapons) gets one.
class EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER : public EVENT_MNGR::EV_BASE {
public:
    ~EV_ADD_SHOT_TO_PLAYER() override;
    void load(FILE_DESC* file) override;
    void start() override;
    SHOT_MNGR::SEQUENCE* get_sequence() const { return sequence_; }

private:
    ID_STRING slot_;
    SHOT_MNGR::SEQUENCE* sequence_ = nullptr;  // owned
};

// One-shot: the acting vehicle's slot loses the sequence of that shot.
class EVENT_MNGR::EV_SUB_SHOT_FROM_PLAYER : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    ID_STRING slot_;
    ID_STRING shot_;
};
