// The one-line text entry: typed through real key presses that the window layer
// turns into WM_CHAR messages, its limits, and its cursor, which blinks on the
// renderer's game clock (a fake clock here) and stops while the game is paused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "effects/menu_items_2d.h"
#include "font_fixture.h"
#include "graphics/camera.h"
#include "platform/system_clock.h"
#include "platform/system_window.h"

using namespace kt_test;
using MENUITEMS2D::TEXTEDIT;

namespace {

// ---- Typing into a window --------------------------------------------------------

TEXTEDIT* g_edit = nullptr;

// Passes WM_CHAR to the field under test and then lets every message, WM_CHAR included, go on to
// the default handling. While g_edit is null the characters are simply not recorded anywhere.
LRESULT entry_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CHAR && g_edit) g_edit->on_char(static_cast<int>(w), static_cast<int>(l));
    return platform::def_window_proc(h, m, w, l);
}

// The key a character of a test string is typed with: '\b' Backspace, '\r'
// Enter, other bytes of a UTF-8 sequence the text of one key.
struct KEY {
    int vk;
    // Empty for Backspace and Enter, in which case type() injects the press with a null text, so
    // the virtual key alone has to produce the character.
    std::string text;
};

// Turns a test string into key presses, one KEY for each ASCII byte or whole UTF-8 sequence.
// "A\xC3\xA9\b" gives three keys: 'A' with its text, one key carrying both bytes of the e acute,
// and Backspace without text.
std::vector<KEY> keys_of(const std::string& typed)
{
    std::vector<KEY> keys;
    for (size_t i = 0; i < typed.size();) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        if (c == '\b') {
            keys.push_back({VK_BACK, ""});
        } else if (c == '\r') {
            keys.push_back({VK_RETURN, ""});
        } else if (c >= 0x80) {
            // Counts the lead byte and the continuation bytes (10xxxxxx) after it, so C3 A9 gives
            // n = 2. The bounds check ends the count at the end of the string if a sequence is cut
            // short.
            size_t n = 1;
            while (i + n < typed.size() && (static_cast<unsigned char>(typed[i + n]) & 0xC0) == 0x80) ++n;
            // The key code 'E' is arbitrary, since the text carries the character. The index moves
            // by n here, and the continue skips the ++i below, which would otherwise drop the next
            // character.
            keys.push_back({'E', typed.substr(i, n)});
            i += n;
            continue;
        } else if (c == ' ') {
            keys.push_back({VK_SPACE, " "});
        } else if (c == '.') {
            keys.push_back({VK_OEM_PERIOD, "."});
        } else if (c == '-') {
            keys.push_back({VK_OEM_MINUS, "-"});
        } else {
            // Letter keys have the code of their capital, so 'q' is pressed as 'Q' while the text
            // stays "q". Digits and capitals already equal their key codes.
            keys.push_back({c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, std::string(1, char(c))});
        }
        ++i;
    }
    return keys;
}

class TEXTEDIT_TYPING : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        ASSERT_TRUE(platform::sdl_init_video());
        hwnd = platform::create_window("entry", 10, 10, 200, 100, WS_OVERLAPPEDWINDOW, nullptr, &entry_proc, nullptr);
        ASSERT_NE(hwnd, nullptr);
        platform::show_window(hwnd, SW_SHOW);
    }
    void TearDown() override
    {
        // Cleared before the window goes, so that a message handled during its destruction finds
        // no field to write to.
        g_edit = nullptr;
        platform::destroy_window(hwnd);
        platform::release_destroyed_windows();
    }
    // Presses and releases each key, then runs the message loop until the last
    // release has been handled.
    void type(const std::string& typed)
    {
        const std::vector<KEY> keys = keys_of(typed);
        // All keys are queued before any message is handled. A failed ASSERT in this helper leaves
        // only type(), not the test that called it.
        for (const KEY& k : keys) {
            ASSERT_TRUE(platform::inject_key(hwnd, k.vk, true, false, k.text.empty() ? nullptr : k.text.c_str()));
            ASSERT_TRUE(platform::inject_key(hwnd, k.vk, false, false, nullptr));
        }
        // Releases are counted because each is injected after its own press: once the count
        // reaches keys.size(), the presses have been through the loop too. The deadline turns a
        // lost key into a failure after 5 s instead of an endless wait.
        size_t releases = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (releases < keys.size() && std::chrono::steady_clock::now() < deadline) {
            MSG m;
            while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
                platform::translate_message(&m);
                platform::dispatch_message(&m);
                if (m.message == WM_KEYUP) ++releases;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(releases, keys.size()) << "every key arrived";
    }
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(TEXTEDIT_TYPING, KeyPressesEditTheTextUntilEnter)
{
    // With a maximum of 3, "ABCD\b" gives "AB": the D is refused, so Backspace removes the C. The
    // accented literals are split before "9" and "code" because a hex escape would otherwise
    // swallow the following hex digit.
    const struct {
        int max_len;
        const char* initial;
        std::string typed;
        const char* text;
        bool finished;
    } cases[] = {
        {3, nullptr, "ABCD", "ABC", false},
        {3, nullptr, "ABCD\b", "AB", false},
        {3, nullptr, "\b\b", "", false},                  // Backspace on an empty text
        {3, nullptr, "A B.C-", "ABC", false},             // blank, dot and hyphen refused
        {3, nullptr, "a1Z", "a1Z", false},
        {3, nullptr, "AB\rC\b", "AB", true},              // after Enter nothing changes
        {3, nullptr, "\r", "", true},                     // Enter on an empty text
        {3, "XY", "Z9", "XYZ", false},
        {3, "XY", "\b\bQ", "Q", false},
        // Windows-1252 letters: e acute, sharp s, A umlaut, i diaeresis
        {10, nullptr, "\xC3\xA9\xC3\x9F\xC3\x84" "9", "9", false},
        {10, nullptr, "\xC3\x9Cn\xC3\xAF" "code", "ncode", false},
    };
    for (const auto& c : cases) {
        TEXTEDIT edit;
        edit.init(nullptr, c.max_len, nullptr, 0.1f, 0xFFFFFFFF, c.initial);
        // The field is a local of this iteration, so the pointer must be reset before the next
        // one, or entry_proc could reach a destroyed object.
        g_edit = &edit;
        type(c.typed);
        g_edit = nullptr;
        EXPECT_STREQ(edit.get_text(), c.text) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(edit.get_length(), int(std::string(c.text).size()));
        EXPECT_EQ(edit.is_finished() != FALSE, c.finished) << "typed \"" << c.typed << "\"";
    }
}

// The refused values include the direct neighbours of the accepted ranges: '/' and ':' around the
// digits, '@' and '[' around the capitals, '`' and '{' around the small letters.
TEST(TextEdit, OnlyAsciiLettersAndDigitsAreAccepted)
{
    TEXTEDIT edit;
    for (int ch : std::initializer_list<int>{'0', '5', '9', 'A', 'M', 'Z', 'a', 'q', 'z'}) EXPECT_TRUE(edit.accepts_char(ch)) << ch;
    for (int ch : std::initializer_list<int>{0, 8, 13, 27, ' ', '.', '-', '_', '/', ':', '@', '[', '`', '{', 127, 0x80, 0x8A, 0xAA, 0xB2, 0xB5,
                   0xBA, 0xC0, 0xC4, 0xDF, 0xE9, 0xFF, -23, -1, 256, 0x141}) {
        EXPECT_FALSE(edit.accepts_char(ch)) << ch;
    }
}

TEST(TextEdit, AFieldMayAcceptMoreButNeverValuesOutsideTheByteRange)
{
    // Accepting everything here leaves the range check in on_char as the only filter. The text
    // ends at four characters of a possible ten, so the length limit cannot be what refuses the
    // later values.
    struct ANY_BYTE : TEXTEDIT {
        BOOL accepts_char(int) override { return TRUE; }
    } edit;
    edit.init(nullptr, 10, nullptr, 0.1f, 0xFFFFFFFF, "AB");
    edit.on_char('.', 0);
    edit.on_char(0xE9, 0);
    // -23 is e acute as a signed char; 0x141, 0x10D and 0x108 have the low bytes
    // 'A', Enter and Backspace.
    for (int ch : {-23, -1, -128, 256, 0x141, 0x10D, 0x108, 1 << 20}) edit.on_char(ch, 0);
    EXPECT_STREQ(edit.get_text(), "AB.\xE9");
    EXPECT_FALSE(edit.is_finished());
}

// The requested maximum is clamped to 0..255. For {3, 3, 5, 3} the five letters are cut to three
// and the Q is refused; for {3, 3, 2, 2} two letters are kept and the Q makes three.
TEST(TextEdit, TheMaximumStaysWithinTheTextsRoomAndTextsAreCutToIt)
{
    const std::string long_text(300, 'K');
    const struct {
        int max_len, kept_max;
        size_t initial, kept_initial;
    } cases[] = {
        {-5, 0, 3, 0}, {0, 0, 3, 0}, {3, 3, 5, 3}, {3, 3, 2, 2}, {255, 255, 300, 255}, {256, 255, 300, 255},
        {100000, 255, 300, 255},
    };
    for (const auto& c : cases) {
        TEXTEDIT edit;
        edit.init(nullptr, c.max_len, nullptr, 0.1f, 0xFFFFFFFF, long_text.substr(0, c.initial).c_str());
        EXPECT_EQ(edit.get_max_length(), c.kept_max) << c.max_len;
        EXPECT_EQ(edit.get_length(), int(c.kept_initial)) << c.max_len;
        EXPECT_EQ(std::string(edit.get_text()), long_text.substr(0, c.kept_initial)) << c.max_len;
        edit.on_char('Q', 0);
        EXPECT_EQ(edit.get_length(), int(c.kept_initial) + (int(c.kept_initial) < c.kept_max ? 1 : 0)) << c.max_len;

        // Replaces the text, Q included, so the length is the maximum itself whatever the field
        // held before.
        edit.set_text(long_text.c_str());
        EXPECT_EQ(edit.get_length(), c.kept_max) << "set_text cuts to the maximum, " << c.max_len;
        edit.set_text(nullptr);
        EXPECT_STREQ(edit.get_text(), "");
    }
}

TEST(TextEdit, InitAndClearStartEditingAgainAndANullPositionKeepsThePlace)
{
    TEXTEDIT edit;
    const D3DXVECTOR3 place(1, 2, 3), other(4, 5, 6);
    edit.init(nullptr, 3, &place, 0.1f, 0xFFFFFFFF, "AB");
    edit.on_char(13, 0);
    ASSERT_TRUE(edit.is_finished());
    // A second init on a finished field has to reset both the finished state and the text, while
    // the null position leaves z at the 3 set by the first.
    edit.init(nullptr, 3, nullptr, 0.1f, 0xFFFFFFFF, nullptr);
    EXPECT_FALSE(edit.is_finished());
    EXPECT_STREQ(edit.get_text(), "");
    EXPECT_FLOAT_EQ(edit.get_position()->z, 3.0f) << "null keeps the position";
    edit.set_position(&other);
    edit.set_position(nullptr);
    EXPECT_FLOAT_EQ(edit.get_position()->x, 4.0f);
    edit.set_text("XY");
    edit.on_char(13, 0);
    edit.clear();
    EXPECT_FALSE(edit.is_finished());
    EXPECT_STREQ(edit.get_text(), "");
}

// ---- The cursor on the game clock -------------------------------------------------

namespace {

// At namespace scope so that the clock's lambdas can read them without a capture. Only frame()
// moves the time on, which makes each blink repeatable.
int64_t g_ticks = 0;
int64_t g_frequency = 1;

class TEXTEDIT_CURSOR : public FONT_TEST {
protected:
    void SetUp() override
    {
        // Read before the fake clock is installed, so that the fake one reports the same frequency
        // the frame timer already works with.
        g_frequency = renderer->get_frametimer()->get_frequency();
        g_ticks = g_frequency;  // a start away from 0
        // Static because the platform is given a pointer to it, which must stay valid after SetUp
        // returns.
        static const platform::CLOCK_SOURCE clock{
            [](int64_t* t) {
                *t = g_ticks;
                return true;
            },
            [](int64_t* f) {
                *f = g_frequency;
                return true;
            },
            [] { return static_cast<DWORD>(g_ticks * 1000 / g_frequency); }};
        platform::set_clock_source_for_tests(&clock);
        FONT_TEST::SetUp();  // the renderer's clock starts now
        kt_font::FONT_FILE f;
        f.texture = "Entry.tga";
        f.per_row = 16;
        f.rows = 16;
        font = load(f, 256, 256);
        ASSERT_TRUE(font && font->has_cells());
        camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
        camera.activate();
    }
    void TearDown() override
    {
        // The camera is a member of this fixture, so the renderer is made to let go of it before
        // it is destroyed. The real clock comes back last, after the base class has torn down on
        // the fake one.
        renderer->set_camera(nullptr);
        FONT_TEST::TearDown();
        platform::set_clock_source_for_tests(nullptr);
    }
    // One frame of `seconds` in which the field is drawn: the characters it drew.
    int frame(TEXTEDIT* edit, BOOL focused, double seconds = 0.01)
    {
        graphics.clear_calls();
        renderer->begin_scene();
        edit->draw(focused);
        renderer->end_scene();
        int chars = 0;
        for (const platform::FAKE_CALL& d : graphics.calls_of(platform::FAKE_OP::DRAW_PRIMITIVE)) {
            // Each character is a quad of two triangles, and args[2] is the primitive count: 6
            // primitives are 3 characters, such as "AB" and the cursor.
            chars += static_cast<int>(d.args[2] / 2);
        }
        // The time moves after the drawing, so the returned count shows the field as it was before
        // these seconds passed.
        g_ticks += static_cast<int64_t>(seconds * double(g_frequency));
        renderer->present(0);
        return chars;
    }
    // How long each whole phase of the cursor lasted over `frames` frames of 0.01 s.
    std::vector<int> phases(TEXTEDIT* edit, int frames, int text_chars)
    {
        std::vector<int> lengths;
        // The value -1 marks that no frame has been seen, so the first one is not taken for a
        // flip. The first run is dropped because it may have begun before this call, and the last
        // is never stored because its end is not seen.
        int run = 0, last = -1;
        bool first_run = true;
        for (int i = 0; i < frames; ++i) {
            const int shown = frame(edit, TRUE);
            EXPECT_TRUE(shown == text_chars || shown == text_chars + 1) << shown;
            if (last >= 0 && shown != last) {
                if (!first_run) lengths.push_back(run);
                first_run = false;
                run = 0;
            }
            last = shown;
            ++run;
        }
        return lengths;
    }

    FONT3D* font = nullptr;
    CAMERA camera;
};

}  // namespace

TEST_F(TEXTEDIT_CURSOR, TheCursorBlinksEveryPointFourSecondsOfGameTime)
{
    TEXTEDIT edit;
    const D3DXVECTOR3 place(0, 0, 5);
    edit.init(font, 3, &place, 0.1f, 0xFFFFFFFF, "AB");
    EXPECT_EQ(frame(&edit, TRUE), 3) << "the first frame shows the cursor";
    // With phases of 40 or 41 frames, 300 frames hold about seven flips and so six whole phases,
    // one more than the test asks for.
    const std::vector<int> lengths = phases(&edit, 300, 2);
    ASSERT_GE(lengths.size(), 5u);
    for (int frames : lengths) {
        // 0.4 s, or one frame more when the flip falls on a frame's edge.
        EXPECT_GE(frames, 40);
        EXPECT_LE(frames, 41);
    }
}

TEST_F(TEXTEDIT_CURSOR, TheCursorStopsWhileTheGameIsPaused)
{
    TEXTEDIT edit;
    edit.init(font, 3, nullptr, 0.1f, 0xFFFFFFFF, "AB");
    for (int i = 0; i < 20; ++i) frame(&edit, TRUE);  // 0.2 s into the first phase
    const int before = frame(&edit, TRUE);
    renderer->get_frametimer()->pause(TRUE);
    // The fake clock still advances 2 s over these frames, enough for five phases, so a cursor
    // that ignored the pause would flip.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(frame(&edit, TRUE), before) << "paused, frame " << i;
    }
    renderer->get_frametimer()->pause(FALSE);
    int frames_to_flip = 0;
    while (frame(&edit, TRUE) == before && frames_to_flip < 100) ++frames_to_flip;
    // The 21 frames before the pause used 0.21 s of the 0.4 s phase, which leaves 0.19 s, or 19
    // frames. The limit of 100 in the loop ends it if the cursor never flips.
    EXPECT_NEAR(frames_to_flip, 19, 2) << "the phase goes on where it stopped";
}

TEST_F(TEXTEDIT_CURSOR, NoCursorWithoutFocusOrOnceFinished)
{
    TEXTEDIT edit;
    edit.init(font, 3, nullptr, 0.1f, 0xFFFFFFFF, "AB");
    // 100 frames are 1 s, more than two phases, so a blinking cursor would be seen at least once.
    // The count of 2 also shows that the text itself is still drawn.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(frame(&edit, FALSE), 2) << "unfocused, frame " << i;
    edit.on_char(13, 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(frame(&edit, TRUE), 2) << "finished, frame " << i;
}

TEST_F(TEXTEDIT_CURSOR, AFullTextStillHasRoomForTheCursor)
{
    TEXTEDIT edit;
    const std::string full(300, 'W');
    // The maximum of 1000 is clamped to MAX_LENGTH and the 300 letters are cut to it. The cursor
    // is then drawn as one character beyond the longest text.
    edit.init(font, 1000, nullptr, 0.01f, 0xFFFFFFFF, full.c_str());
    ASSERT_EQ(edit.get_length(), TEXTEDIT::MAX_LENGTH);
    EXPECT_EQ(frame(&edit, TRUE), TEXTEDIT::MAX_LENGTH + 1);
    edit.on_char('Q', 0);
    EXPECT_EQ(edit.get_length(), TEXTEDIT::MAX_LENGTH) << "full: nothing more is taken";
}
