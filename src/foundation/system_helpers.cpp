/*
 * Wraps the platform layer's process, file, message and cursor calls, turns yes-or-no answers into
 * BOOL and answers null paths itself. The cursor pair shares g_cursor_counter, which stays right
 * only while show and hide both go through here.
 */
#include "foundation/system_helpers.h"

#include "platform/file_system.h"
#include "platform/system_process.h"
#include "platform/system_window.h"

namespace {
int g_cursor_counter = 0;  // the last value the system answered
}

BOOL run_program(const char* command_line, int wait)
{
    platform::WAIT_MODE mode = wait == 1   ? platform::WAIT_MODE::UNTIL_ENDED
                               : wait == 3 ? platform::WAIT_MODE::UNTIL_STARTED
                                           : platform::WAIT_MODE::NONE;
    return platform::run_program(command_line, mode) ? TRUE : FALSE;
}

BOOL create_instance_mutex(const char* name) { return platform::create_instance_mutex(name) ? TRUE : FALSE; }

BOOL file_exists(const char* path) { return path && platform::fs_exists(path) ? TRUE : FALSE; }

long get_file_size(const char* path) { return path ? platform::fs_size(path) : 0; }

void flush_input_messages()
{
    MSG msg;
    // Pending input is checked before each peek, so the loop ends once none is left, even with
    // other messages still queued.
    while (platform::get_input_state() && platform::peek_message(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void show_cursor()
{
    while (g_cursor_counter < 0) {
        g_cursor_counter = platform::show_cursor(TRUE);
    }
}

void hide_cursor()
{
    // From the start value 0 an answer of -1 ends the loop; a second hide_cursor then makes no
    // system call.
    while (g_cursor_counter >= 0) {
        g_cursor_counter = platform::show_cursor(FALSE);
    }
}

void get_cursor_pos(HWND hwnd, int* x, int* y)
{
    POINT p;
    platform::get_cursor_pos(&p);
    if (hwnd) {
        platform::screen_to_client(hwnd, &p);
    }
    *x = p.x;
    *y = p.y;
}

void set_cursor_pos(HWND hwnd, int x, int y)
{
    if (hwnd) {
        platform::warp_cursor(hwnd, x, y);
    } else {
        platform::set_cursor_pos(x, y);
    }
}
