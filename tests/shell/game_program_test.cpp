// The game as a program: one instance at a time, the first start handing over to
// the launcher, the folder check, the test mode of the built program, and the
// end by a signal. Every test here starts programs that take the game's lock,
// so their suite names start with GAME_LOCK (CTest runs them one at a time).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/path_interface.h"
#include "launcher/launcher_fixture.h"
#include "platform/image_codec.h"
#include "platform/x_test_input.h"
#include "shell/game.h"
#include "support/process_support.h"
#include "support/test_support.h"

namespace {

using kt_test::PROGRAM_START;
using kt_test::read_file;
using kt_test::write_file;

// The tests start the built game as a process of its own in a temporary folder and judge it from
// outside: by its exit code, "Game.ini", the log, stderr and its X window. run_game starts it
// headless and waits for the end; tests that must act while it runs start it themselves.
// KT_TEST_FRAMES limits a run to a number of frames. A "SoundVolume" in "Game.ini" is the sign
// that the game itself ran, because no test writes that key. These settings mark a folder as past
// its first start, without which the game hands over to the launcher beside it.
constexpr const char* PAST_FIRST_START = "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\n";

// The game's lock, held by another process for the test's life.
class LOCK_HOLDER {
public:
    explicit LOCK_HOLDER(const std::string& folder)
    {
        pid_ = kt_test::start_program({KT_STARTUP_PROBE, {"hold-lock"}, folder, {}, {}, "holder.txt"});
        // The probe starts in its own time, so the constructor waits up to 500 times 10 ms, 5 s in
        // all, for its word. Returning earlier would let the game under test take the lock first.
        for (int i = 0; i < 500 && read_file(folder + "/holder.txt").find("locked") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The output is read once more after the wait, so a probe that never got the lock shows up
        // as locked() being false and the test can stop there.
        locked_ = read_file(folder + "/holder.txt").find("locked") != std::string::npos;
    }
    ~LOCK_HOLDER()
    {
        // The check matters: kill() with a pid of -1 would signal every process this user may
        // signal. The wait afterwards collects the killed probe before the next test starts.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            kt_test::wait_for_exit(pid_, 5000);
        }
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

// The game copied into `folder`, so that the launcher it finds beside itself is
// the one the test puts there.
std::string copy_game_into(const std::string& folder)
{
    const std::string program = folder + "/Korvantide";
    // copy_file throws when the target exists, so a folder takes one copy only.
    std::filesystem::copy_file(KT_GAME_PROGRAM, program);
    return program;
}

// Returns the exit code of the game, or -2 when it could not be started, which no test takes for
// the expected 0 or 2. The environment comes by value because the headless switch is added to it.
int run_game(const std::string& program, const std::string& folder, std::vector<std::string> env = {},
             int timeout_ms = 60000)
{
    env.push_back("KT_HEADLESS=1");
    pid_t pid = kt_test::start_program({program, {}, folder, {}, env});
    return pid > 0 ? kt_test::wait_for_exit(pid, timeout_ms) : -2;
}

// Looks every 10 ms, so 5000 ms means 500 looks. A timeout below 10 ms gives up without looking
// once.
bool wait_for_file(const std::string& path, int timeout_ms)
{
    for (int i = 0; i < timeout_ms / 10; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(GAME_LOCK_PROGRAM, a_second_instance_ends_at_once_without_a_window_or_a_settings_file)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("second");
    LOCK_HOLDER holder(folder);
    ASSERT_TRUE(holder.locked());
    const auto start = std::chrono::steady_clock::now();
    // The frame count is there for the failing case: a game that got past the lock would end by
    // itself after 5 frames and leave the files checked below.
    EXPECT_EQ(run_game(KT_GAME_PROGRAM, folder, {"KT_TEST_FRAMES=5"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Game.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/LogFile.TxT"));
    RECT r;
    EXPECT_FALSE(platform::find_x_window("KorvanTide", &r, 200));
}

TEST(GAME_LOCK_PROGRAM, the_first_start_starts_the_launcher_and_the_next_start_runs_the_game)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("first_start");
    const std::string program = copy_game_into(folder);
    // A script takes the launcher's place and appends one line a start, so the file counts the
    // starts. It needs the execute bit set below to be started at all.
    write_file(folder + "/KorvanTideConfig", "#!/bin/sh\necho started >> launcher.txt\n");
    ASSERT_EQ(chmod((folder + "/KorvanTideConfig").c_str(), 0755), 0);

    EXPECT_EQ(run_game(program, folder, {"KT_TEST_FRAMES=5"}), 0);
    // The game does not wait for the launcher it starts, so the script's line may come after the
    // game's exit.
    EXPECT_TRUE(wait_for_file(folder + "/launcher.txt", 5000));
    EXPECT_NE(read_file(folder + "/Game.ini").find("FirstStart=No"), std::string::npos);
    EXPECT_EQ(read_file(folder + "/Game.ini").find("SoundVolume"), std::string::npos) << "the game ran";

    // The same folder again: "Game.ini" now holds FirstStart=No, so this start must run the game.
    // The single "started" line at the end shows that the launcher was not called a second time.
    EXPECT_EQ(run_game(program, folder, {"KT_TEST_FRAMES=5"}), 0);
    EXPECT_NE(read_file(folder + "/Game.ini").find("SoundVolume=100.000000"), std::string::npos);
    EXPECT_EQ(read_file(folder + "/launcher.txt"), "started\n");
}

TEST(GAME_LOCK_PROGRAM, a_first_start_that_cannot_save_its_settings_says_so_and_runs_the_game)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("unwritable");
    // A folder where the settings file should be: it can be neither read nor written.
    std::filesystem::create_directory(folder + "/Game.ini");
    // The hand-over would repeat for ever if FirstStart=No could not be kept, so the game runs at
    // once; the frame budget line in the log proves it.
    EXPECT_EQ(run_game(KT_GAME_PROGRAM, folder, {"KT_TEST_FRAMES=3"}), 0);
    const std::string err = read_file(folder + "/stderr.txt");
    EXPECT_NE(err.find(folder + "/Game.ini cannot be written"), std::string::npos) << err;
    EXPECT_NE(read_file(folder + "/LogFile.TxT").find("frame budget of 3 frames"), std::string::npos);
}

// A level whose name is as long as the level folders allow, with its own files
// and the three vehicles' scenes and settings in its player folder: the longest
// paths the game builds.
void write_longest_level(const std::string& folder, const std::string& name)
{
    // The level name comes from the caller at its greatest length; the "/Player" folder with the
    // vehicle files below it makes the paths longer still.
    const std::string level = folder + "/Data/Levels/" + name;
    std::filesystem::create_directories(level + "/Player");
    write_file(level + "/Level.DSC", "[*OBJECTS*]\n[END]\n");
    write_file(level + "/Level.txt", "");
    write_file(level + "/Enemies.txt", "[SETTINGS]\nEND\n[SEQUENCE]\nEND\n");
    write_file(level + "/POSIPCollection.txt", "");
    for (const char* vehicle : {"Heli", "Jeep", "Boat"}) {
        // The smallest scene for a vehicle: one collection named after it, with a unit matrix and
        // no actions.
        write_file(level + "/Player/" + vehicle + ".dsc",
                   std::string("[*OBJECTS*]\n[OBJ_COLLECTION] ID= ") + vehicle +
                       "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nPosIP= NO_IP\n"
                       "[ACTIONS]\nActionCount= 0\n[END]\n");
        write_file(level + "/Player/" + vehicle + ".txt", "");
    }
    // The helicopter reads its settings too.
    write_file(level + "/Player/Heli.txt", "");
}

TEST(GAME_LOCK_PROGRAM, a_working_folder_runs_while_every_game_path_fits_and_a_longer_one_ends_with_a_box)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const int longest = GAME::max_working_directory();
    // Keeps the table below meaningful: a limit that shrank far would otherwise pass unnoticed,
    // since the cases follow the limit.
    ASSERT_GT(longest, 190);
    const std::string level(PATH_INTERFACE::MAX_LEVEL_NAME, 'L');
    // The edge is tested on both sides: a folder of exactly the limit runs and one character more
    // is refused. The 200 case works out its own expectation from the limit, and 259 lies well
    // past it.
    const struct {
        size_t length;
        bool runs;
    } cases[] = {{200, 200 <= longest}, {size_t(longest), true}, {size_t(longest) + 1, false}, {259, false}};
    for (const auto& c : cases) {
        const std::string folder = kt_test::make_temp_folder_of_length("long", c.length);
        ASSERT_EQ(folder.size(), c.length);
        const std::string settings = std::string(PAST_FIRST_START) + "[Settings]\nStartLevel=" + level + "\n";
        write_file(folder + "/Game.ini", settings);
        write_longest_level(folder, level);
        const std::string parent = std::filesystem::path(folder).parent_path().string();
        // A path cut short could name a file in the parent folder, so its entries are noted before
        // the run and compared after it.
        const std::set<std::string> beside = kt_test::folder_entries(parent);

        // The exit code is 0 for a refused folder as well, so only the log, stderr and "Game.ini"
        // below tell the two outcomes apart.
        EXPECT_EQ(run_game(KT_GAME_PROGRAM, folder, {"KT_TEST_FRAMES=3"}), 0) << c.length;
        const std::string err = read_file(folder + "/stderr.txt");
        const std::string log = read_file(folder + "/LogFile.TxT");
        EXPECT_EQ(kt_test::folder_entries(parent), beside) << c.length << ": nothing is written beside the folder";
        if (c.runs) {
            // Every file of the level is found: no line says one of them cannot be
            // opened or read (the vehicles may still say what their empty settings
            // lack), and no path was refused.
            EXPECT_EQ(err.find("cannot run in the folder"), std::string::npos) << c.length << err;
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                // Only lines that name the level are judged, because other lines may complain
                // about things this test does not set up.
                if (line.find(level) == std::string::npos) continue;
                EXPECT_EQ(line.find("cannot"), std::string::npos) << c.length << ": " << line;
                EXPECT_EQ(line.find("not built"), std::string::npos) << c.length << ": " << line;
            }
            EXPECT_EQ(log.find("is longer than"), std::string::npos) << c.length << log;
            EXPECT_NE(read_file(folder + "/Game.ini").find("SoundVolume="), std::string::npos) << c.length;
        } else {
            EXPECT_NE(err.find("cannot run in the folder " + folder + ": its path is longer than " +
                               std::to_string(longest) + " characters"),
                      std::string::npos)
                << c.length << err;
            // A refused start must not touch the settings: the file is compared whole, while a run
            // would have added the volumes.
            EXPECT_EQ(read_file(folder + "/Game.ini"), settings) << c.length;
        }
    }
}

TEST(GAME_LOCK_PROGRAM, the_built_game_runs_its_frame_budget_and_writes_the_screenshots_asked_for)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("frames");
    write_file(folder + "/Game.ini", PAST_FIRST_START);
    // Two good entries and two bad ones: "x" is no frame number and 13 lies past the budget of 12.
    // Each bad entry costs a log line and its own picture, not the others. Frame 12 still counts,
    // so the last frame of the budget can be taken.
    EXPECT_EQ(run_game(KT_GAME_PROGRAM, folder, {"KT_TEST_FRAMES=12", "KT_TEST_SHOTS=4:four.png,x:bad.png,12:end.png,13:late.png"}),
              0);
    platform::IMAGE shot;
    ASSERT_TRUE(platform::decode_image_file((folder + "/end.png").c_str(), &shot));
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    EXPECT_TRUE(std::filesystem::exists(folder + "/four.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/bad.png"));
    const std::string log = read_file(folder + "/LogFile.TxT");
    EXPECT_NE(log.find("\"x:bad.png\" is not frame:file.png"), std::string::npos) << log;
    EXPECT_NE(log.find("\"13:late.png\" comes after the frame budget"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(folder + "/late.png"));
    EXPECT_NE(log.find("frame budget of 12 frames"), std::string::npos) << log;
}

// A script that asked for a run of frames waits for its end: a count that does
// not read starts nothing and fails at once, the launcher of a first start included.
TEST(GAME_LOCK_PROGRAM, a_test_run_asked_for_without_a_frame_count_starts_nothing_and_ends_with_code_2)
{
    ASSERT_TRUE(kt_test::ensure_display());
    // Each value is close to a number but must be refused whole: "60 " has a trailing space and
    // "1e3" an exponent. 4294967301 is 2^32 + 5, which would turn into a valid 5 if it were cut to
    // 32 bits.
    const struct {
        const char* frames;
        bool first_start;
    } cases[] = {{"0", false}, {"60 ", false}, {"1e3", false}, {"-5", false}, {"", false}, {"4294967301", false},
                 {"1e3", true}};
    for (const auto& c : cases) {
        const std::string name = std::string("\"") + c.frames + (c.first_start ? "\" on a first start" : "\"");
        const std::string folder = kt_test::make_temp_folder("bad_frames");
        // Only the first start needs a copy, since the launcher is looked for beside the program.
        const std::string program = c.first_start ? copy_game_into(folder) : std::string(KT_GAME_PROGRAM);
        if (c.first_start) {
            write_file(folder + "/KorvanTideConfig", "#!/bin/sh\necho started >> launcher.txt\n");
            ASSERT_EQ(chmod((folder + "/KorvanTideConfig").c_str(), 0755), 0);
        } else {
            write_file(folder + "/Game.ini", PAST_FIRST_START);
        }
        const auto start = std::chrono::steady_clock::now();
        // The time limit is 10 s instead of 60, so a value wrongly taken as a long run fails soon.
        // Code 2 sets this end apart from the 0 of a normal one.
        EXPECT_EQ(run_game(program, folder, {std::string("KT_TEST_FRAMES=") + c.frames}, 10000), 2) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
        // Cuts the name back to the quoted value: the search from position 1 finds the closing
        // quote, so "1e3" on a first start gives just "1e3" with its quotes.
        const std::string line = "test mode: KT_TEST_FRAMES " + name.substr(0, name.find('"', 1) + 1) +
                                 " is not a frame count from 1 to 100000000; the game does not start\n";
        EXPECT_EQ(read_file(folder + "/stderr.txt"), line) << name;
        EXPECT_EQ(read_file(folder + "/LogFile.TxT"), line) << name << ": nothing else ran";
        if (c.first_start) {
            EXPECT_FALSE(std::filesystem::exists(folder + "/Game.ini")) << name;
            // The launcher would run on its own after the game's exit, so its missing file means
            // something only after a short wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(std::filesystem::exists(folder + "/launcher.txt")) << name;
        } else {
            EXPECT_EQ(read_file(folder + "/Game.ini"), PAST_FIRST_START) << name;
        }
    }
}

TEST(GAME_LOCK_PROGRAM, a_termination_signal_closes_the_game_cleanly)
{
    ASSERT_TRUE(kt_test::ensure_display());
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string folder = kt_test::make_temp_folder("signal");
        write_file(folder + "/Game.ini", PAST_FIRST_START);
        // Ten million frames keep the budget from ending the run before the signal does, and the
        // number is still inside the accepted range.
        pid_t pid = kt_test::start_program({KT_GAME_PROGRAM, {}, folder, {}, {"KT_HEADLESS=1", "KT_TEST_FRAMES=10000000"}});
        ASSERT_GT(pid, 0);
        RECT r;
        // A signal sent before the window exists would test the start-up instead of the running
        // game.
        EXPECT_TRUE(platform::find_x_window("KorvanTide", &r, 20000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, sig);
        // wait_for_exit must see a normal 0: the game has to leave its loop and save its settings,
        // not die of the signal.
        EXPECT_EQ(kt_test::wait_for_exit(pid, 20000), 0) << "signal " << sig;
        EXPECT_NE(read_file(folder + "/Game.ini").find("MusicVolume=100.000000"), std::string::npos);
        const std::string log = read_file(folder + "/LogFile.TxT");
        // No budget line means that it was the signal that ended the run.
        EXPECT_EQ(log.find("frame budget"), std::string::npos) << log;
        // The window goes as its close box would take it: nothing asks after it.
        EXPECT_EQ(log.find("no longer exists"), std::string::npos) << log;
    }
}

TEST(GAME_LOCK_PROGRAM, the_real_launcher_opens_on_the_first_start_and_its_start_button_runs_the_game)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("launcher_start");
    // The built game beside the built launcher; the test mode reaches the
    // second game through the launcher's environment.
    pid_t pid = kt_test::start_program({KT_GAME_PROGRAM, {}, folder, {},
                                        {"KT_HEADLESS=1", "KT_TEST_FRAMES=20", "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"}});
    ASSERT_GT(pid, 0);
    // The first game ends as soon as it has handed over, while the launcher lives on as its own
    // process.
    EXPECT_EQ(kt_test::wait_for_exit(pid, 20000), 0);
    RECT dialog;
    ASSERT_TRUE(platform::find_x_window("Korvantide- Optionen", &dialog, 20000)) << read_file(folder + "/stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(read_file(folder + "/Game.ini").find("FirstStart=No"), std::string::npos);
    // The click goes to the X server in screen coordinates, so the button's place is worked out
    // from where the dialog stands now.
    const POINT start = kt_test::control_centre_on_screen(IDC_START, dialog);
    ASSERT_TRUE(platform::x_click(start.x, start.y));
    bool ran = false;
    // The second game is started by the launcher and is no child of this test, so its exit cannot
    // be waited for. The volume it writes to "Game.ini" is the sign instead, looked for during
    // 3000 times 10 ms, at least 30 s.
    for (int i = 0; i < 3000 && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ran = read_file(folder + "/Game.ini").find("SoundVolume=") != std::string::npos;
    }
    EXPECT_TRUE(ran) << read_file(folder + "/Game.ini");
}

}  // namespace
