#pragma once
// A modal box with one OK button and no owner window. On a desktop it is SDL's
// message box; with KT_HEADLESS set, or when no display is there, the caption and
// text go to the log and standard error and the call returns at once.
// Tests install a sink to see the boxes instead.
#include <functional>

using MESSAGE_BOX_SINK = std::function<void(const char* text, const char* caption)>;

void message_box(const char* text, const char* caption);
// Installs a sink that receives every box in place of the screen; an empty
// function restores the normal behaviour.
void set_message_box_sink(MESSAGE_BOX_SINK sink);
// Told of every box as well (caption, then text), whatever shows it; null for none.
using MESSAGE_BOX_OBSERVER = void (*)(const char* text, const char* caption);
void set_message_box_observer(MESSAGE_BOX_OBSERVER observer);
