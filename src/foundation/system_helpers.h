#pragma once
// Small system services of both programs: starting the other program, the
// single-instance lock, file checks, dropping pending input and the cursor.
#include "platform/message_box.h"
#include "platform/win_types.h"

// Starts a program from a command line ("KorvanTideConfig.exe" names the program
// beside this one). wait 1: until it has ended; 3: until it has started; any
// other value: returns at once. False when it cannot be started.
BOOL run_program(const char* command_line, int wait);
// False when the name is taken by a running process; held until this one ends.
BOOL create_instance_mutex(const char* name);
BOOL file_exists(const char* path);
long get_file_size(const char* path);  // 0 when the file cannot be opened
// Drops queued messages while keyboard or mouse input is pending, without dispatching.
void flush_input_messages();

// The cursor helpers keep the last display counter; show brings it back to 0 or
// above, hide below 0, each calling the system only when it must change.
void show_cursor();
void hide_cursor();
// Client coordinates of hwnd (may be negative); screen ones for a null window.
void get_cursor_pos(HWND hwnd, int* x, int* y);
void set_cursor_pos(HWND hwnd, int x, int y);
