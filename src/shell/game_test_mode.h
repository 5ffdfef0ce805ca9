#pragma once
// The game's test mode: a run that gives the same frames on every machine and
// ends by itself, for tests and scripts that start the real game without a
// person at it. Each presented frame advances the clock by exactly one step
// (1/60 s unless asked otherwise), the random generator starts from a fixed
// seed, the sound runs mute (tracker modules advance by the same step, one per
// present, their syncs fired then), no joystick is opened, levels load on the
// main thread, the only input is a script fed through the window layer's
// synthetic input (the display's own input events are dropped), screenshots
// are taken at given frames and at the moments a run wants to see, a trace
// tells what happened at which frame, and after the frame budget the run ends
// as a close request would (state 2, one log line), so a broken level cannot
// hang a test.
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

// One line of an input script: when the trigger (a level start or a menu
// becoming current, by name; its n-th time, or every time for 0) is `frames`
// frames old, the action happens.
struct INPUT_LINE {
    enum TRIGGER { LEVEL_START, MENU_CURRENT };
    enum ACTION { KEY_DOWN, KEY_UP, KEY_PRESS, TYPE, MOVE, BUTTON_DOWN, BUTTON_UP, CLICK, SHOT };
    TRIGGER trigger = LEVEL_START;
    std::string name;
    int occurrence = 0;
    int frames = 0;
    ACTION action = KEY_PRESS;
    int key = 0;         // virtual-key code
    std::string text;    // TYPE: the text; SHOT: the shot's name
    int button = 1;      // 1 left, 2 middle, 3 right
    int x = 0, y = 0;    // client pixels
    int line_number = 0;
};

// The script's text as lines, or false with the reason in *error ("line 3: ...").
bool read_input_script(const std::string& text, std::vector<INPUT_LINE>* out, std::string* error);

struct SETTINGS {
    int frame_budget = 0;  // frames; 0 or less: no budget
    double step_seconds = FRAME_SECONDS;  // what each present adds to the clock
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
    std::vector<INPUT_LINE> input;
    std::string trace_file;  // empty: no trace
    std::string shot_folder; // empty: no automatic screenshots
};

// Frames after a level start, and after a menu becomes current, at which the
// automatic screenshot is taken.
constexpr int LEVEL_SHOT_FRAMES = 120;
constexpr int MENU_SHOT_FRAMES = 90;
// The trace's time and scroll line comes every this many frames.
constexpr int TRACE_PERIOD = 60;
// The step KT_TEST_STEP may ask for, in seconds.
constexpr double MIN_STEP_SECONDS = 0.0001;
constexpr double MAX_STEP_SECONDS = 1.0;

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
// KT_TEST_STEP: seconds per frame, a decimal number or 1/N, from MIN_STEP_SECONDS
// to MAX_STEP_SECONDS; KT_TEST_SEED: the generator's seed, 0 to 4294967295;
// KT_TEST_INPUT: the input script's file; KT_TEST_TRACE: the trace's file;
// KT_TEST_SHOT_DIR: the folder of the automatic screenshots (made when missing).
// Any of them set to what cannot be used is refused as a bad KT_TEST_FRAMES is.
ENVIRONMENT enter_from_environment();
// Frames presented since enter.
int get_frame_count();

// The level's frame loop, around D3D_RENDERER::present: the screenshot due for
// this frame and the clock's step, then the budget and the test's callback.
void before_present();
void after_present();

// The level's run tells its start (after the loading screen) and its end.
void level_started(const char* name);
void level_ended(const char* name);
// One line in the trace (when there is one), after the frame number.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace TEST_MODE
