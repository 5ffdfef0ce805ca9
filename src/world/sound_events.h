#pragma once
// The event classes that drive the sound manager and the tracker music. Each
// body begins with a label word and the event's name; every value after it has
// a label word of its own:
//   [SOUNDSETTINGS]           Name= n  VelocityFactor= f
//   [SETMODPOS]               Name= n  Order= o  Row= r
//   [STARTEVENTS_MODCOMMAND]  Name= n  Events= a END  Instrument= i  Note= k
//   [SETMODCHANNELVOLUME]     Name= n  Channel= c  Volume= v
// Main thread only, except load (the level loader's thread) and the music's
// callback of "STARTEVENTS_MODCOMMAND" (the audio thread).
#include <atomic>

#include "effects/sound_library.h"
#include "world/event_manager.h"

// One-shot: the factor that scales the velocities of 3D sounds.
class EVENT_MNGR::EV_SOUNDSETTINGS : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    float velocity_factor_ = 1.0f;
};

// One-shot: the tracker music jumps to the order and row (negative ones are
// ignored; the music ignores those beyond its end).
class EVENT_MNGR::EV_SETMODPOS : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    int order_ = 0;
    int row_ = 0;
};

// Registers, on start, a callback for each time the music plays the note with
// the instrument; the next update after one fires the holder. A start while
// registered adds nothing; reset and the destructor take the callback away
// before anything of the event goes, so no note reaches a freed event.
class EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND : public EVENT_MNGR::EV_BASE {
public:
    class MY_SYNC_MODSAMPLE : public SYNC_MODSAMPLE {
    public:
        explicit MY_SYNC_MODSAMPLE(EV_STARTEVENTS_MODCOMMAND* event) : event_(event) {}
        void on_sync(DWORD channel, DWORD data) override;

    private:
        EV_STARTEVENTS_MODCOMMAND* event_;
    };

    EV_STARTEVENTS_MODCOMMAND() : sync_(this) {}
    ~EV_STARTEVENTS_MODCOMMAND() override;
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override;

    HOLDER* get_holder() { return &holder_; }
    SYNC_MODSAMPLE* get_sync() { return &sync_; }
    BOOL is_registered() const { return registered_; }
    BOOL is_reached() const { return reached_.load() ? TRUE : FALSE; }

private:
    void unregister();

    MY_SYNC_MODSAMPLE sync_;
    HOLDER holder_;
    std::atomic<bool> reached_{false};  // set on the audio thread
    BOOL registered_ = FALSE;
};

// One-shot: one tracker channel's volume (a channel out of range is ignored).
class EVENT_MNGR::EV_SETMODCHANNELVOLUME : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    int channel_ = 0;
    float volume_ = 0.0f;
};
