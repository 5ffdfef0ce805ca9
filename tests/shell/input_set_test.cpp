// A player's input set: binding words, the poll from the input handler, and
// the recording and replay of the eight actions through ".rec" files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "world/level_loader.h"
#include "foundation/file_desc.h"
#include "foundation/memory.h"
#include "graphics/d3d_renderer.h"
#include "shell/ktinput_handler.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/level.h"

// Every allocation of this test program passes here; a test counts those made
// while it looks.
namespace {
// Counting is off except inside the short windows a test opens, so what gtest and the test setup
// allocate stays out of the count.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void* counted_alloc(std::size_t n)
{
    // Relaxed order is enough, since the two atomics guard no other data. The count is taken
    // before malloc runs, so a failed request counts too.
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms below would take for a lack of memory,
    // so a request for zero bytes becomes one byte.
    return std::malloc(n ? n : 1);
}
// Out of line, so the compiler does not pair the free with a new it sees.
__attribute__((noinline)) void counted_free(void* p) { std::free(p); }
}  // namespace

// The replacement holds for the whole test program. Memory from each form comes from malloc, so
// the delete forms below have to end in free; a form left out on either side could pair the
// library's allocator with this one.
void* operator new(std::size_t n)
{
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand a null from malloc straight to the caller, where the plain forms turn it
// into bad_alloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace {

using SET = KTINPUT_HANDLER::SET;
using BINDING = KTINPUT_HANDLER::BINDING;
using RECORD = SET::RECORD;
// One step of the manual clock in seconds; the expected record times below are multiples of it.
constexpr double FRAME = 1.0 / 60.0;

// A ".rec" file is the bare array of records with no header or count, so the bytes in memory are
// the bytes of the file. Three records give 36 bytes.
std::string records_bytes(const std::vector<RECORD>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(RECORD));
}

TEST(INPUT_SET_RECORD, a_record_is_twelve_little_endian_bytes)
{
    const RECORD r{2.0f, 4, 1};
    // 2.0f has the bit pattern 0x40000000, so its 0x40 comes last in little-endian order; action 4
    // and state 1 follow as four-byte integers. Any padding or reordering in RECORD would break
    // the file layout and fail here.
    const unsigned char expected[12] = {0x00, 0x00, 0x00, 0x40, 4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&r, expected, 12), 0);
}

TEST(INPUT_SET_BINDING, words_bind_keys_buttons_and_axes_and_an_unknown_one_keeps_its_key)
{
    // The expected code and key are both checked, because a word for a button or axis changes the
    // code and leaves the key alone, while a key word sets both.
    const struct {
        const char* word;
        BOOL known;
        int code, key;  // from a binding that had key 0x26 (up)
    } cases[] = {
        {"a", TRUE, BINDING::KEY, 'A'},
        {"Z", TRUE, BINDING::KEY, 'Z'},
        {"7", TRUE, BINDING::KEY, '7'},
        {"UP", TRUE, BINDING::KEY, VK_UP},
        {"up", TRUE, BINDING::KEY, VK_UP},
        {"Pg_Down", TRUE, BINDING::KEY, VK_NEXT},
        {"POS1", TRUE, BINDING::KEY, VK_HOME},
        {"RSTRG", TRUE, BINDING::KEY, VK_RCONTROL},
        {"lshift", TRUE, BINDING::KEY, VK_LSHIFT},
        {"NUM_7", TRUE, BINDING::KEY, VK_NUMPAD0 + 7},
        {"END", TRUE, BINDING::KEY, VK_END},
        {"SPACEBAR", TRUE, BINDING::KEY, 'S'},  // not a key name: its first letter
        {"JOY_BUTTON_6", TRUE, BINDING::KEY, 'J'},
        {"JOY_BUTTON_5", TRUE, BINDING::JOY_BUTTON_1 + 4, 0x26},
        {"joy_axis_up", TRUE, BINDING::JOY_AXIS_UP, 0x26},
        {"MOUSE_AXIS_LEFT", TRUE, BINDING::MOUSE_AXIS_LEFT, 0x26},
        {"MMB", TRUE, BINDING::MMB, 0x26},
        {"Alt", TRUE, BINDING::ALT, 0x26},
        {"%", FALSE, BINDING::KEY, 0x26},
        {"_A", FALSE, BINDING::KEY, 0x26},
        {"", FALSE, BINDING::KEY, 0x26},
    };
    for (const auto& c : cases) {
        BINDING b;
        // Starting from LMB makes the change of code visible: even a refused word such as "%"
        // leaves the binding as a KEY binding with its old key.
        b.code = BINDING::LMB;
        b.key = VK_UP;
        EXPECT_EQ(b.set_word(c.word), c.known) << c.word;
        EXPECT_EQ(b.code, c.code) << c.word;
        EXPECT_EQ(b.key, c.key) << c.word;
    }
    // The mouse default keeps key 0, which no key ever has down.
    SET set;
    BINDING* fire = set.get_binding(SET::FIRE);
    EXPECT_EQ(fire->code, BINDING::LMB);
    // The refused word turns the mouse binding into a key binding on key 0, so fire then answers
    // to nothing.
    fire->set_word("%");
    EXPECT_EQ(fire->code, BINDING::KEY);
    EXPECT_EQ(fire->key, 0);
}

TEST(INPUT_SET_BINDING, the_default_set_and_a_loaded_one)
{
    SET def;
    EXPECT_STREQ(def.get_id()->c_str(), "Default");
    // Both arrays are indexed by action number: up, down, left, right, fire and the three after
    // it. The two mouse bindings carry key 0.
    const int codes[] = {BINDING::KEY, BINDING::KEY, BINDING::KEY, BINDING::KEY,
                         BINDING::LMB, BINDING::RMB, BINDING::KEY, BINDING::KEY};
    const int keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 0, 0, VK_NUMPAD0, VK_RCONTROL};
    for (int a = 0; a < SET::ACTION_COUNT; ++a) {
        EXPECT_EQ(def.get_binding(a)->code, codes[a]) << a;
        EXPECT_EQ(def.get_binding(a)->key, keys[a]) << a;
    }
    // Pointers are compared, so an action out of range must give the very binding of the nearest
    // valid one: 9 gives the last, 7, and -1 gives the first.
    EXPECT_EQ(def.get_binding(9), def.get_binding(7)) << "the action is clamped";
    EXPECT_EQ(def.get_binding(-1), def.get_binding(0));

    const std::string folder = kt_test::make_temp_folder("set_load");
    // The "%" for Left is not a word set_word accepts, and the text stops after Fire, so this one
    // file covers replaced, refused and absent bindings.
    kt_test::write_file(folder + "/set.cfg", "Name= Pad Up= JOY_AXIS_UP Down= s Left= % Right= d Fire= JOY_BUTTON_1\n");
    FILE_DESC file;
    ASSERT_TRUE(file.open_read((folder + "/set.cfg").c_str()));
    SET pad;
    pad.load(&file);
    EXPECT_STREQ(pad.get_id()->c_str(), "Pad");
    EXPECT_EQ(pad.get_binding(SET::UP)->code, BINDING::JOY_AXIS_UP);
    EXPECT_EQ(pad.get_binding(SET::DOWN)->key, 'S');
    EXPECT_EQ(pad.get_binding(SET::LEFT)->key, VK_LEFT) << "the default key stays";
    EXPECT_EQ(pad.get_binding(SET::FIRE)->code, BINDING::JOY_BUTTON_1);
    // The file ends: the last bindings keep their keys.
    EXPECT_EQ(pad.get_binding(SET::ACTION2)->code, BINDING::KEY);
    EXPECT_EQ(pad.get_binding(SET::ACTION2)->key, VK_RCONTROL);
}

// The sets against the running input handler, on the manual clock, with the
// level's folder in a fresh tree.
class SETS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("sets");
        // The working directory moves into the fresh folder before the handler and the sets run,
        // because log_lines_with looks for LogFile.TxT there.
        cwd = std::make_unique<kt_test::SCOPED_CWD>(folder);
        std::filesystem::create_directories(folder + "/Data/Levels/Rec");
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        // The root is spelled with a backslash although the tests reach the same files with
        // slashes through rec_path, so both spellings have to lead to one folder.
        const std::string root = folder + "\\Data";
        paths->set_roots(root.c_str(), root.c_str());
        paths->set_level("Rec");
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        in = KTINPUT_HANDLER::get_instance();
        in->reset();
        // The handler records no input while a level loads, so without this flag the key presses
        // of these tests would be dropped.
        LEVEL_LOADER::loading_finished = TRUE;
        // The end mode is static and shared by all sets, so it is put back here and in TearDown; a
        // test that changes it must not decide how the next one's replay ends.
        SET::replay_end_mode = SET::WRAP;
    }
    void TearDown() override
    {
        LEVEL_LOADER::loading_finished = FALSE;
        in->reset();
        SET::replay_end_mode = SET::WRAP;
        // The members go in the reverse order of SetUp: the clock first, then the working
        // directory.
        clock.reset();
        cwd.reset();
    }
    // Goes straight to the handler, without a window or message queue, so it takes effect at once.
    // The last argument is 0, so it carries no extended bit and cannot tell a right Ctrl from a
    // left one.
    void key(int vk, bool down) { in->handle_message(nullptr, down ? WM_KEYDOWN : WM_KEYUP, vk, 0); }
    // One frame of the game: the set's update, then the clock's step.
    void frame(SET* set, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // The update comes before the clock step, so the n-th update after a start sees n - 1
            // frames of elapsed time: the first sees 0, the 16th sees 15/60 = 0.25 s.
            set->update();
            clock->frame(FRAME);
        }
    }
    std::string rec_path(const char* name) const { return folder + "/Data/Levels/Rec/" + name; }
    std::vector<RECORD> read_rec(const char* name) const
    {
        const std::string bytes = kt_test::read_file(rec_path(name));
        // The division drops a trailing part of a record, so tests that care about the exact
        // length check the file size on its own.
        std::vector<RECORD> records(bytes.size() / sizeof(RECORD));
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(RECORD));
        return records;
    }
    // The position in the string is the action number: "10001001" means up (0), fire (4) and
    // ACTION2 (7) are active.
    std::string states(SET* set) const
    {
        std::string s;
        for (int a = 0; a < SET::ACTION_COUNT; ++a) s += set->is_active(a) ? '1' : '0';
        return s;
    }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = kt_test::read_file(folder + "/LogFile.TxT");
        int n = 0;
        // Counts occurrences of the text, which equals the number of lines as long as the text
        // stands once in a line.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    // A set whose eight actions are eight keys that type nothing.
    static constexpr int KEYS[SET::ACTION_COUNT] = {VK_UP,  VK_DOWN,   VK_LEFT,   VK_RIGHT,
                                                    VK_SPACE, VK_RETURN, VK_INSERT, VK_TAB};
    void bind_keys(SET* set)
    {
        // The words must stay in the order of KEYS, since tests press KEYS[a] and expect action a
        // to follow.
        const char* words[] = {"UP", "DOWN", "LEFT", "RIGHT", "SPACE", "RETURN", "INSERT", "TAB"};
        for (int a = 0; a < SET::ACTION_COUNT; ++a) set->get_binding(a)->set_word(words[a]);
    }

    std::string folder;
    std::unique_ptr<kt_test::SCOPED_CWD> cwd;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    KTINPUT_HANDLER* in = nullptr;
};

TEST_F(SETS, the_poll_reads_held_keys_sides_and_buttons_and_a_press_is_taken_once)
{
    SET set;
    // ACTION1 gets the left Ctrl while ACTION2 keeps the right one by default, so the same key
    // message shows whether the sides are told apart.
    set.get_binding(SET::ACTION1)->set_word("LSTRG");
    key(VK_UP, true);
    // Windows reports either Ctrl as VK_CONTROL; the extended-key bit marks the right one.
    in->handle_message(nullptr, WM_KEYDOWN, VK_CONTROL, KF_EXTENDED_BIT);  // the right one
    in->handle_message(nullptr, WM_LBUTTONDOWN, 0, 0);
    frame(&set);
    // Position 6, the left Ctrl, stays 0 although a Ctrl key is held.
    EXPECT_EQ(states(&set), "10001001");
    key(VK_UP, false);
    in->handle_message(nullptr, WM_LBUTTONUP, 0, 0);
    frame(&set);
    EXPECT_EQ(states(&set), "00000001");
    // A press counts at the release, and asking for it takes it, so the second call is false.
    // Right Ctrl has not been released and therefore gives no press yet.
    EXPECT_TRUE(set.get_binding(SET::UP)->was_pressed());
    EXPECT_FALSE(set.get_binding(SET::UP)->was_pressed());
    EXPECT_TRUE(set.get_binding(SET::FIRE)->was_pressed());
    EXPECT_FALSE(set.get_binding(SET::FIRE)->was_pressed());
    EXPECT_FALSE(set.get_binding(SET::ACTION2)->was_pressed()) << "right Ctrl is still held";
}

TEST_F(SETS, the_direction_is_right_minus_left_and_up_minus_down)
{
    SET set;
    key(VK_RIGHT, true);
    key(VK_DOWN, true);
    frame(&set);
    D3DXVECTOR3 d;
    set.get_direction(&d);
    // Right alone is 1 - 0 on x, and down alone is 0 - 1 on z; y has no action behind it and stays
    // 0.
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, -1.0f);
    key(VK_LEFT, true);
    frame(&set);
    // With left held as well as right the two cancel out: 1 - 1 = 0.
    EXPECT_EQ(set.get_direction(&d)->x, 0.0f);
}

TEST_F(SETS, mouse_axes_without_a_back_buffer_give_nothing)
{
    // The test only means something without a back buffer, so a width other than 0 stops it here.
    ASSERT_EQ(D3D_RENDERER::get_instance()->get_width(), 0);
    SET set;
    for (int a = 0; a < 4; ++a) {
        set.get_binding(a)->set_word(a < 2 ? "MOUSE_AXIS_RIGHT" : "MOUSE_AXIS_DOWN");
    }
    frame(&set);
    for (int a = 0; a < 4; ++a) {
        EXPECT_FALSE(set.is_active(a));
        // Comparing with 0.0f also rules out a NaN, which a division by the zero width could leave
        // behind.
        EXPECT_EQ(set.get_binding(a)->value, 0.0f);
    }
}

TEST_F(SETS, fire_held_for_two_seconds_records_two_changes_a_frame_late)
{
    SET set;
    key(VK_SPACE, true);
    set.get_binding(SET::FIRE)->set_word("SPACE");
    frame(&set);  // the poll sees fire held
    // The update records what the previous poll found and then polls again. Fire was polled before
    // the start, so the first recording frame stores it at time 0.
    set.set_mode(SET::RECORDING, nullptr);
    set.set_mode(SET::RECORDING, nullptr);  // continues the same recording
    frame(&set, 119);
    key(VK_SPACE, false);
    // The release is polled in the frame it arrived and recorded in the next,
    // 120 frames after the start.
    frame(&set);
    // Only the press is stored so far; this frame's update polled the release, and the next one
    // stores it.
    EXPECT_EQ(set.get_index(), 1);
    frame(&set);
    EXPECT_EQ(set.get_index(), 2);
    // Leaving the recording with a name writes the file, and the index goes back to 0 for the next
    // use.
    set.set_mode(SET::LIVE, "Fire.rec");
    EXPECT_EQ(set.get_mode(), SET::LIVE);
    EXPECT_EQ(set.get_index(), 0);
    const std::vector<RECORD> records = read_rec("Fire.rec");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].time, 0.0f);
    EXPECT_EQ(records[0].action, SET::FIRE);
    EXPECT_EQ(records[0].state, 1);
    // The release is stored by the 121st recording update, which sees 120 frames elapsed: 120 / 60
    // = 2.0 s. The tolerance covers the rounding of the added steps.
    EXPECT_NEAR(records[1].time, 2.0f, 1e-4f);
    EXPECT_EQ(records[1].action, SET::FIRE);
    EXPECT_EQ(records[1].state, 0);
}

TEST_F(SETS, a_recording_without_presses_writes_an_empty_file_and_a_pause_does_not_stretch_it)
{
    SET quiet;
    quiet.set_mode(SET::RECORDING, nullptr);
    frame(&quiet, 30);
    quiet.set_mode(SET::LIVE, "Quiet.rec");
    ASSERT_TRUE(std::filesystem::exists(rec_path("Quiet.rec")));
    EXPECT_EQ(std::filesystem::file_size(rec_path("Quiet.rec")), 0u);

    SET set;
    set.set_mode(SET::RECORDING, nullptr);
    frame(&set, 30);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->pause(TRUE);
    // The set goes on updating during the pause, but the frame timer's time stands still, so these
    // 60 frames add nothing to the record times.
    frame(&set, 60);
    timer->pause(FALSE);
    key(VK_UP, true);
    // The first of the two frames polls the key at 30 frames and the second stores it at 31, about
    // 0.517 s. With the pause counted in it would be 91 frames, about 1.517 s.
    frame(&set, 2);
    set.set_mode(SET::LIVE, "Paused.rec");
    const std::vector<RECORD> records = read_rec("Paused.rec");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].time, 31 * FRAME, 1e-4) << "the paused second is not in it";

    // Left without a file name, the records go nowhere.
    set.set_mode(SET::RECORDING, nullptr);
    // Up is still held, so the recording has something to lose when it is left without a name.
    frame(&set, 2);
    set.set_mode(SET::LIVE, nullptr);
    EXPECT_EQ(kt_test::folder_entries(folder + "/Data/Levels/Rec"), (std::set<std::string>{"Paused.rec", "Quiet.rec"}));
}

TEST_F(SETS, a_recording_that_cannot_be_written_is_logged_once_and_the_set_goes_live)
{
    // No folder of this name is created in the tree, so opening the file for writing fails.
    LEVEL::get_instance()->get_path_interface()->set_level("NoSuchLevel");
    SET set;
    key(VK_UP, true);
    set.set_mode(SET::RECORDING, nullptr);
    frame(&set, 3);
    set.set_mode(SET::LIVE, "Lost.rec");
    EXPECT_EQ(set.get_mode(), SET::LIVE);
    EXPECT_EQ(log_lines_with("Lost.rec"), 1);
    // A further update has to poll the held key as usual, which shows that the failed write did
    // not leave the set stuck.
    frame(&set);
    EXPECT_TRUE(set.is_active(SET::UP));
}

TEST_F(SETS, a_full_recording_goes_to_exceeded_rec_and_back_to_live_input)
{
    SET set;
    bind_keys(&set);
    set.set_mode(SET::RECORDING, nullptr);
    bool down = false;
    int frames = 0;
    // The frame limit only ends the loop if the set never leaves the recording; a full one needs
    // 10924 frames.
    while (set.get_mode() == SET::RECORDING && frames < 20000) {
        down = !down;
        for (int vk : KEYS) key(vk, down);
        // All eight keys flip before each frame, so each poll finds eight changes and the records
        // fill as fast as they can.
        frame(&set);
        ++frames;
    }
    EXPECT_EQ(set.get_mode(), SET::LIVE);
    // Eight changes a frame; the poll of the first frame is recorded in the second.
    EXPECT_EQ(frames, (SET::MAX_RECORDS + 7) / 8 + 1);
    // The set writes the file under this name by itself, without a set_mode call. 87381 records of
    // 12 bytes make 1048572 bytes.
    EXPECT_EQ(std::filesystem::file_size(rec_path("Exceeded.rec")), size_t{SET::MAX_RECORDS} * 12);
    EXPECT_EQ(states(&set), down ? "11111111" : "00000000") << "live input right after";
}

TEST_F(SETS, replays_apply_one_record_a_frame_and_end_by_the_end_mode)
{
    // Due between two frames: after 14.4 and 29.4 frames.
    const std::vector<RECORD> script = {{0.0f, SET::FIRE, 1}, {0.24f, SET::LEFT, 1}, {0.49f, SET::LEFT, 0}};
    kt_test::write_file(rec_path("Run.rec"), records_bytes(script));
    // Update n sees n - 1 frames, so the record due after 14.4 frames is applied in frame 16 and
    // the one after 29.4 in frame 31. The frame of the last record ends with every action
    // released, fire included, although no record releases it.
    const struct {
        int end_mode;
        // The states after frames 1, 15, 16, 31, 32, 33 (fire is action 4, left 2).
        std::vector<std::string> seen;
        // WRAP begins again at frame 32 with fire at time 0, and HOLD stays released. The value 2
        // is neither of them and returns to live input, where the held numpad 0 shows as action 6.
        int mode_after;
    } cases[] = {
        {SET::WRAP, {"00001000", "00001000", "00101000", "00000000", "00001000", "00001000"}, SET::REPLAYING},
        {SET::HOLD, {"00001000", "00001000", "00101000", "00000000", "00000000", "00000000"}, SET::REPLAYING},
        {2, {"00001000", "00001000", "00101000", "00000000", "00000010", "00000010"}, SET::LIVE},
    };
    for (const auto& c : cases) {
        SET::replay_end_mode = c.end_mode;
        SET set;
        key(VK_NUMPAD0, true);  // live input, ignored while replaying
        set.set_mode(SET::REPLAYING, "Run.rec");
        EXPECT_EQ(set.get_capacity(), 3);
        std::vector<std::string> seen;
        for (int f = 1; f <= 33; ++f) {
            frame(&set);
            if (f == 1 || f == 15 || f == 16 || f == 31 || f == 32 || f == 33) seen.push_back(states(&set));
        }
        EXPECT_EQ(seen, c.seen) << "end mode " << c.end_mode;
        EXPECT_EQ(set.get_mode(), c.mode_after) << "end mode " << c.end_mode;
        key(VK_NUMPAD0, false);
        // Drops the press counted by the release above, so each end mode starts with a clean
        // handler.
        in->reset();
    }
}

TEST_F(SETS, a_replay_started_again_in_its_middle_begins_with_every_action_released)
{
    // Down held from 0.1 s to 1 s; the level restarts at 0.5 s (back to live
    // input for the level's end, no poll between) and the replay begins again.
    const std::vector<RECORD> script = {{0.1f, SET::DOWN, 1}, {1.0f, SET::DOWN, 0}, {2.0f, SET::FIRE, 1}};
    kt_test::write_file(rec_path("Again.rec"), records_bytes(script));
    // HOLD keeps the script from starting over by itself, so a second run can only come from
    // set_mode.
    SET::replay_end_mode = SET::HOLD;
    SET set;
    set.set_mode(SET::REPLAYING, "Again.rec");
    frame(&set, 30);
    // Down was applied at the seventh update, 6/60 = 0.1 s, and its release at 1 s is not due yet.
    ASSERT_EQ(states(&set), "01000000");
    // No frame runs between the two mode changes, so no live poll clears the held down; starting
    // the replay has to do that.
    set.set_mode(SET::LIVE, nullptr);
    set.set_mode(SET::REPLAYING, "Again.rec");
    frame(&set);
    EXPECT_EQ(states(&set), "00000000") << "the first run's held down is gone";
    // With the frame above this makes seven updates, and the last of them sees 0.1 s again.
    frame(&set, 6);
    EXPECT_EQ(states(&set), "01000000") << "and comes again when its record is due";
}

TEST_F(SETS, replay_files_of_any_size_and_content_replay_what_they_hold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three records due at the same moment. One is applied per frame, so only up is active after
    // the first, and the third frame applies the last record and releases everything.
    const std::string three = records_bytes({{0.0f, SET::UP, 1}, {0.0f, SET::DOWN, 1}, {0.0f, SET::RIGHT, 1}});
    // Capacity is the file size divided by 12, rounded down: 11 bytes give 0, 13 give 1, and 36
    // plus the "x" give 3. The records at 5 s or 9 s are never due here; where one is loaded last,
    // it keeps the replay from ending.
    const struct {
        const char* what;
        std::string bytes;
        int capacity;
        std::string after_one, after_three;  // states after one and three frames
    } cases[] = {
        {"no file", "", 0, "00000000", "00000000"},
        {"11 bytes", std::string(11, '\x01'), 0, "00000000", "00000000"},
        {"13 bytes", records_bytes({{0.0f, SET::UP, 1}, {5.0f, SET::UP, 0}}).substr(0, 13), 1, "00000000", "00000000"},
        {"one frame per record at the same time", three + "x", 3, "10000000", "00000000"},
        {"actions 8 and -1 pass over", records_bytes({{0.0f, 8, 1}, {0.0f, -1, 1}, {0.0f, SET::UP, 2}, {9.0f, 0, 0}}),
         4, "00000000", "10000000"},
        {"NaN and falling times", records_bytes({{nan, SET::UP, 1}, {-3.0f, SET::DOWN, 1}, {9.0f, 0, 0}}), 3,
         "10000000", "11000000"},
    };
    for (const auto& c : cases) {
        SET::replay_end_mode = SET::HOLD;
        // Empty bytes mean that no file is written. That case has to stay first, because later
        // ones leave Case.rec in the folder.
        if (!c.bytes.empty()) kt_test::write_file(rec_path("Case.rec"), c.bytes);
        SET set;
        set.set_mode(SET::REPLAYING, "Case.rec");
        EXPECT_EQ(set.get_capacity(), c.capacity) << c.what;
        frame(&set);
        // A time of NaN or below zero counts as due, an action outside 0 to 7 uses up its frame
        // without effect, and any state but 0 is a press, as the 2 shows.
        EXPECT_EQ(states(&set), c.after_one) << c.what;
        frame(&set, 2);
        EXPECT_EQ(states(&set), c.after_three) << c.what;
        EXPECT_EQ(set.get_mode(), SET::REPLAYING) << c.what;
    }
    // Two of the cases have capacity 0, the absent file and the one of 11 bytes.
    EXPECT_EQ(log_lines_with("holds no whole record"), 2);
}

TEST_F(SETS, a_replay_file_longer_than_a_recording_is_read_up_to_one)
{
    // One record more than fits. Their time of 1000 s keeps them from being due in the single
    // frame below.
    std::vector<RECORD> records(SET::MAX_RECORDS + 1, RECORD{1000.0f, SET::UP, 1});
    kt_test::write_file(rec_path("Long.rec"), records_bytes(records));
    SET set;
    set.set_mode(SET::REPLAYING, "Long.rec");
    EXPECT_EQ(set.get_capacity(), SET::MAX_RECORDS);
    EXPECT_EQ(log_lines_with("replays the first 87381"), 1);
    frame(&set);
    EXPECT_EQ(states(&set), "00000000");
}

TEST_F(SETS, recording_and_replay_allocate_nothing_after_their_start)
{
    // The count sees the game's own allocations.
    g_allocations = 0;
    g_counting = true;
    delete NEW RECORD;
    g_counting = false;
    // Without this check a NEW that went round the counted operator new would make the zero counts
    // below pass for nothing.
    ASSERT_EQ(g_allocations.load(), 1);

    SET set;
    bind_keys(&set);
    set.set_mode(SET::RECORDING, nullptr);
    // Cleared after the start, which is free to allocate.
    g_allocations = 0;
    for (int f = 0; f < 200; ++f) {
        // The keys are held for three frames and released for three, so the 200 frames hold 67
        // groups of eight changes, or 536 records. The key messages are sent outside the counting
        // window.
        for (int vk : KEYS) key(vk, (f / 3) % 2 == 0);
        g_counting = true;
        frame(&set);
        g_counting = false;
    }
    EXPECT_EQ(g_allocations.load(), 0) << "recording";
    EXPECT_GT(set.get_index(), 100);
    set.set_mode(SET::LIVE, "Alloc.rec");

    SET::replay_end_mode = SET::WRAP;
    set.set_mode(SET::REPLAYING, "Alloc.rec");
    ASSERT_GT(set.get_capacity(), 100);
    // set_mode and the reading of the file ran with counting off, so the count is still the 0
    // checked after the recording.
    g_counting = true;
    frame(&set, 400);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << "replay";
}

}  // namespace
