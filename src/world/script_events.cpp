/*
 * Runs the script's timed and immediate events. The delayed start computes a due time in start,
 * update polls it and the holder then fires the listed events. The box and the exit do all their
 * work within start.
 */
#include "world/script_events.h"

#include <cstring>

#include "foundation/file_desc.h"
#include "graphics/d3d_renderer.h"
#include "platform/message_box.h"
#include "world/event_values.h"
#include "world/level.h"

using event_values::game_time;

void EVENT_MNGR::EV_STARTEVENTS::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    char label[FILE_DESC::NAME_LENGTH];
    if (file->read_word(label)) file->read_float(&delay_);
}

void EVENT_MNGR::EV_STARTEVENTS::start()
{
    if (waiting_) return;
    due_ = game_time() + delay_;
    waiting_ = TRUE;
}

void EVENT_MNGR::EV_STARTEVENTS::update()
{
    if (!waiting_ || game_time() < due_) return;
    // Cleared before the holder fires: should firing start this event again, the new wait survives
    // instead of being wiped here.
    waiting_ = FALSE;
    holder_.fire();
}

void EVENT_MNGR::EV_BOX::load(FILE_DESC* file)
{
    read_name(file);
    char label[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(label)) return;
    char text[TEXT_LENGTH];
    // A text cut by the end of the file leaves the box empty.
    if (file->read_string(text, TEXT_LENGTH)) std::memcpy(text_, text, std::strlen(text) + 1);
}

void EVENT_MNGR::EV_BOX::start() { message_box(text_, name.c_str()); }

void EVENT_MNGR::EV_EXIT::start() { LEVEL::get_instance()->set_state(LEVEL::QUIT); }
