#pragma once
// Processes: starting the other program, the single-instance lock and the
// immediate end of the process.
#include "platform/win_types.h"

namespace platform {

enum class WAIT_MODE { NONE, UNTIL_ENDED, UNTIL_STARTED };

// Splits the command line into arguments (blanks separate, double quotes group,
// \" is a quote) and starts the program directly, never through a shell. A first
// word "X.exe" names the program X beside the running executable, else in the
// working directory; any other word is a path, or a program searched the same way
// and then on PATH. The child inherits the working directory and the environment,
// and is always reaped. False, with a log line, when it cannot be started.
bool run_program(const char* command_line, WAIT_MODE wait);

// Takes the per-user lock of that name and holds it until the process ends.
// False when another process holds it or the lock file cannot be made (logged).
// Programs started afterwards do not inherit it.
bool create_instance_mutex(const char* name);

// Ends the process at once with no clean-up (`_exit`). Tests install a hook that
// sees the code instead; when the hook returns, so does this call.
[[gnu::noinline]] void exit_process(int code);
using EXIT_HOOK = void (*)(int code);
void set_exit_hook_for_tests(EXIT_HOOK hook);
// Seen by the call just before the process ends when no hook is set; a test
// program's guard ends a process that is ended inside a running test with a
// failing code instead, so the test cannot pass by leaving early.
void set_exit_guard_for_tests(EXIT_HOOK guard);

// The folder of the running executable, with a trailing '/'.
const char* executable_folder();

}  // namespace platform
