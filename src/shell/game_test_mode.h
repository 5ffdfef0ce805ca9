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
// The longest frame budget and the latest screenshot frame the environment may ask for.
constexpr int MAX_FRAMES = 100000000;

struct SETTINGS {
    int frame_budget = 0;  // frames; 0 or less: no budget
    // Frame numbers (the first presented frame is 1) and PNG files to write.
    std::vector<std::pair<int, std::string>> screenshots;
    DWORD seed = 12345;
    // Called after each presented frame with its number (tests).
    std::function<void(int frame)> on_frame;
    // Levels whose loader settings ask for it load on a worker thread (tests of
    // the threaded load); else every level loads on the main thread.
    bool threaded_loading = false;
    // The loading screen's frames still move the clock but are not counted:
    // frame numbers, shots and the budget then count the running levels'
    // frames only (tests of a level's own frames).
    bool skip_loading_frames = false;
};

// From the first frame presented after this on.
void enter(const SETTINGS& settings);
// The system clock and the sound settings come back.
void leave();
BOOL is_active();
// Whether the test asked for threaded loading (false outside the test mode).
BOOL allows_threaded_loading();
enum class ENVIRONMENT { NOT_SET, ENTERED, REFUSED };
// KT_TEST_FRAMES=N (the frame budget, 1 to MAX_FRAMES in plain digits) and
// KT_TEST_SHOTS="frame:file.png,...". A KT_TEST_FRAMES that is set but not such
// a count (empty included) enters nothing: it is refused with one line on
// standard error and in the log, and the program is to end without starting.
// Shot entries that do not read, or come after the budget, are logged and left out.
// KT_TEST_SKIP_LOADING=1 leaves the loading screens' frames out of the count.
ENVIRONMENT enter_from_environment();
// Frames presented since enter.
int get_frame_count();

// The level's frame loop, around D3D_RENDERER::present: the screenshot due for
// this frame and the clock's step, then the budget and the test's callback.
void before_present();
void after_present();

}  // namespace TEST_MODE
