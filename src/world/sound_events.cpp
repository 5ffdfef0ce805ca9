/*
 * Hands loaded values to the sound manager in start, and turns notes of the music into fired
 * events. For the latter, start registers the callback object, the callback sets an atomic flag,
 * and the next update takes the flag and fires the holder.
 */
#include "world/sound_events.h"

#include "effects/sound_manager.h"
#include "world/event_values.h"

using namespace event_values;

void EVENT_MNGR::EV_SOUNDSETTINGS::load(FILE_DESC* file)
{
    read_name(file);
    read_float(file, &velocity_factor_);
}

void EVENT_MNGR::EV_SOUNDSETTINGS::start() { SOUND_MNGR::get_instance()->set_velocity_factor(velocity_factor_); }

void EVENT_MNGR::EV_SETMODPOS::load(FILE_DESC* file)
{
    read_name(file);
    read_int(file, &order_);
    read_int(file, &row_);
}

void EVENT_MNGR::EV_SETMODPOS::start()
{
    if (order_ < 0 || row_ < 0) return;
    SOUND_MNGR::get_instance()->set_music_position(order_, row_);
}

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::MY_SYNC_MODSAMPLE::on_sync(DWORD, DWORD)
{
    event_->reached_.store(true);
}

EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::~EV_STARTEVENTS_MODCOMMAND() { unregister(); }

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    read_int(file, &sync_.instrument);
    read_int(file, &sync_.note);
}

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::start()
{
    if (registered_) return;
    registered_ = TRUE;
    SOUND_MNGR::get_instance()->add_music_sync(&sync_);
}

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::update()
{
    // Taking and clearing are one step, so a note from the audio thread is not lost between them.
    // Several notes before one update fire the holder once.
    if (!reached_.exchange(false)) return;
    holder_.fire();
}

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::unregister()
{
    if (registered_) SOUND_MNGR::get_instance()->remove_music_sync(&sync_);
    registered_ = FALSE;
}

void EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND::reset()
{
    // The callback goes first; were the flag cleared before it, a late note could set it again.
    unregister();
    reached_.store(false);
}

void EVENT_MNGR::EV_SETMODCHANNELVOLUME::load(FILE_DESC* file)
{
    read_name(file);
    read_int(file, &channel_);
    read_float(file, &volume_);
}

void EVENT_MNGR::EV_SETMODCHANNELVOLUME::start()
{
    if (channel_ < 0) return;
    SOUND_MNGR::get_instance()->set_mod_channel_volume(channel_, volume_);
}
