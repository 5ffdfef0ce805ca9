// Which depth and stencil tests the OpenGL device may leave off while a buffer
// still holds its cleared value, and what it then knows of the buffers.
#include "platform/device_gl_cleared.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The sky's states in the game: depth tested but not written, the stencil
// replaced with the main pass's reference 0.
DEPTH_STENCIL_STATES sky()
{
    // Fields not set here keep the struct's own defaults. The cases below start from these states
    // and change a few at a time.
    DEPTH_STENCIL_STATES s;
    s.depth_test = true;
    s.depth_write = false;
    s.depth_func = CMP_LESSEQUAL;
    s.stencil_test = true;
    s.stencil_func = CMP_ALWAYS;
    s.stencil_pass = STENCILOP_REPLACE;
    s.stencil_ref = 0;
    return s;
}

}  // namespace

// For each case the tracker is told of the clears, asked which tests a draw needs, then asked what
// it still knows. A test may go off when no fragment could fail it and no operation could change
// the buffer; a buffer's value stays known as long as the draw cannot have altered it.
TEST(CLEARED_BUFFERS, a_test_goes_off_only_where_every_fragment_passes_and_the_buffer_keeps_its_value)
{
    struct CASE {
        const char* what;
        bool cleared;           // depth cleared to `depth` and stencil to `stencil` before the draw
        float depth;
        uint8_t stencil;
        DEPTH_STENCIL_STATES s;
        // Depth first, then stencil; true means the test must stay on for the draw.
        TEST_SWITCHES want;
        bool depth_known_after, stencil_known_after;
    };
    // Returns a changed copy of the sky's states, so each case shows just what sets it apart.
    auto with = [](auto change) {
        DEPTH_STENCIL_STATES s = sky();
        change(s);
        return s;
    };
    // Depth lies in 0..1, so less-equal against 1.0 passes everywhere. Against 0.5 a fragment at
    // 0.7 fails, and with plain less one at exactly 1.0 fails, so there the test stays on. The
    // saturating increment leaves 255 at 255, so it counts as no change.
    const CASE cases[] = {
        {"the sky on cleared buffers", true, 1.0f, 0, sky(), {false, false}, true, true},
        {"nothing known: both stay", false, 1.0f, 0, sky(), {true, true}, false, false},
        {"depth written", true, 1.0f, 0, with([](auto& s) { s.depth_write = true; }), {true, false}, false, true},
        {"less fails a fragment at the far plane", true, 1.0f, 0, with([](auto& s) { s.depth_func = CMP_LESS; }),
         {true, false}, true, true},
        {"less-equal on a nearer clear", true, 0.5f, 0, sky(), {true, false}, true, true},
        {"greater-equal on a clear to 0", true, 0.0f, 0,
         with([](auto& s) { s.depth_func = CMP_GREATEREQUAL; }), {false, false}, true, true},
        {"never passes", true, 1.0f, 0, with([](auto& s) { s.depth_func = CMP_NEVER; }), {true, false}, true, true},
        {"stencil replaced with another value", true, 1.0f, 0, with([](auto& s) { s.stencil_ref = 1; }),
         {false, true}, true, false},
        {"replaced through a closed write mask", true, 1.0f, 0,
         with([](auto& s) {
             // Replacing 0 with 1 would change the buffer, but a write mask of 0 lets no bit
             // through, so the test can go and the 0 stays known.
             s.stencil_ref = 1;
             s.stencil_write_mask = 0;
         }),
         {false, false}, true, true},
        {"equal fails everywhere: fragments are discarded", true, 1.0f, 0,
         with([](auto& s) {
             // The reference 1 never equals the cleared 0, so the test must stay on to discard the
             // fragments. Nothing is written, so the stencil value is still known afterwards.
             s.stencil_func = CMP_EQUAL;
             s.stencil_ref = 1;
             s.stencil_pass = STENCILOP_KEEP;
         }),
         {false, true}, true, true},
        {"a failing test's operation writes", true, 1.0f, 0,
         with([](auto& s) {
             // With CMP_NEVER the fail operation runs for the fragments drawn and turns 0 into 1,
             // so the cleared value can no longer be relied on.
             s.stencil_func = CMP_NEVER;
             s.stencil_fail = STENCILOP_INCR;
         }),
         {false, true}, true, false},
        {"saturating increment at the top", true, 1.0f, 255,
         with([](auto& s) { s.stencil_pass = STENCILOP_INCRSAT; }), {false, false}, true, true},
        {"a real depth test: its fail operation counts", true, 0.5f, 0,
         with([](auto& s) {
             // Against a depth of 0.5 some fragments can fail, and each of those increments the
             // stencil. That needs both tests on and loses the stencil value, while depth, not
             // being written, stays known.
             s.stencil_pass = STENCILOP_KEEP;
             s.stencil_zfail = STENCILOP_INCR;
         }),
         {true, true}, true, false},
        {"tests off stay off", true, 1.0f, 0,
         with([](auto& s) {
             // With the depth test off nothing is written to the depth buffer even though
             // depth_write is set, so the cleared depth remains known.
             s.depth_test = false;
             s.depth_write = true;
             s.stencil_test = false;
         }),
         {false, false}, true, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tracker for each case starts out knowing nothing, which is what the case without
        // clears relies on.
        CLEARED_BUFFERS b;
        if (c.cleared) {
            b.depth_cleared(c.depth);
            b.stencil_cleared(c.stencil);
        }
        // for_draw() also updates what is known according to the draw's states, so it has to run
        // before the two checks below.
        EXPECT_EQ(b.for_draw(c.s), c.want);
        EXPECT_EQ(!b.depth_differs(c.depth), c.depth_known_after);
        EXPECT_EQ(!b.stencil_differs(c.stencil), c.stencil_known_after);
    }
}

TEST(CLEARED_BUFFERS, a_clear_is_needed_until_the_buffer_holds_its_value_and_again_once_forgotten)
{
    CLEARED_BUFFERS b;
    // An unknown buffer counts as different from any value asked about, so a first clear is not
    // skipped.
    EXPECT_TRUE(b.depth_differs(1.0f));
    EXPECT_TRUE(b.stencil_differs(0));
    b.depth_cleared(1.0f);
    b.stencil_cleared(0);
    EXPECT_FALSE(b.depth_differs(1.0f));
    // Holding 1.0 makes just a clear to 1.0 needless; a clear to another value still has to be
    // done.
    EXPECT_TRUE(b.depth_differs(0.5f));
    EXPECT_FALSE(b.stencil_differs(0));
    EXPECT_TRUE(b.stencil_differs(7));
    // Forgetting drops both values at once, and the same clears that were needless a moment ago
    // are needed again.
    b.forget();
    EXPECT_TRUE(b.depth_differs(1.0f));
    EXPECT_TRUE(b.stencil_differs(0));
}
