#pragma once
// The game's test mode: a run that gives the same frames on every machine and
// ends by itself, for tests and scripts that start the real game without a
// person at it. Each presented frame advances the clock by exactly 1/60 s, the
// random generator starts from a fixed seed, the sound runs mute (tracker
// syncs still come, on the wall clock), no joystick is opened, levels load on
// the main thread, screenshots are taken at given frames, and after the frame
// budget the run ends as a close request would (state 2, one log line), so a
// broken level cannot hang a test.
//
// The program enters it when KT_TEST_FRAMES is set; tests enter it directly.
// Main thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace TEST_MODE {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

struct SETTINGS {
    int frame_budget = 0;  // frames; 0 or less: no budget
    // Frame numbers (the first presented frame is 1) and PNG files to write.
    std::vector<std::pair<int, std::string>> screenshots;
    DWORD seed = 12345;
    // Called after each presented frame with its number (tests).
    std::function<void(int frame)> on_frame;
};

// From the first frame presented after this on.
void enter(const SETTINGS& settings);
// The system clock and the sound settings come back.
void leave();
BOOL is_active();
// KT_TEST_FRAMES=N (the frame budget, N > 0) and KT_TEST_SHOTS=
// "frame:file.png,..."; false when KT_TEST_FRAMES is not set. Entries that do
// not read are logged and left out.
BOOL enter_from_environment();
// Frames presented since enter.
int get_frame_count();

// The level's frame loop, around D3D_RENDERER::present: the screenshot due for
// this frame and the clock's step, then the budget and the test's callback.
void before_present();
void after_present();

}  // namespace TEST_MODE
