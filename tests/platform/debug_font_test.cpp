// Debug text: found through fontconfig or the usual paths, drawn through the
// device, leaving the device's states as they were.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/debug_font.h"
#include "platform/device_fake.h"
#include "platform/test_window.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// The search result depends on the fonts installed on the machine. An empty path means nothing was
// found, and the test stops there because the extension check would have nothing to judge.
TEST(DEBUG_FONT, arial_is_found_as_an_installed_truetype_file)
{
    const std::string path = DEBUG_FONT::find_font_file("Arial");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.ends_with(".ttf") || path.ends_with(".TTF"));
}

TEST(DEBUG_FONT, without_a_font_it_draws_nothing)
{
    // No create() has run on this font, so draw() has no glyphs to use and reports a height of 0
    // rather than failing.
    DEBUG_FONT font;
    EXPECT_EQ(font.draw(0, 0, "text", 0xFFFFFF00), 0);
    // A null device is refused with E_INVALIDARG, and the refused call must leave the font as
    // unready as before.
    EXPECT_EQ(font.create(nullptr, "Arial", 20), E_INVALIDARG);
    EXPECT_FALSE(font.is_ready());
}

TEST(DEBUG_FONT, draws_text_in_its_colour_and_restores_the_states)
{
    ASSERT_TRUE(kt_test::ensure_display());
    HWND window = create_test_window(160, 40);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<GRAPHICS_SYSTEM> sys(create_gl_graphics_system());
    PRESENT_PARAMETERS p{};
    p.back_buffer_width = 160;
    p.back_buffer_height = 40;
    p.back_buffer_format = FMT_X8R8G8B8;
    p.windowed = TRUE;
    p.device_window = window;
    DEVICE* d = nullptr;
    ASSERT_EQ(sys->create_device(0, DEVTYPE_HAL, window, 0, &p, &d), S_OK);
    {
        // The inner scope destroys the font before the device it was created with is deleted
        // below.
        DEBUG_FONT font;
        ASSERT_EQ(font.create(d, "Arial", 20), S_OK);
        d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Set to a known value before drawing, so that the read after end_scene shows whether
        // draw() put the state back.
        d->set_render_state(RS_LIGHTING, TRUE);
        d->begin_scene();
        // The return value is the height drawn in pixels: one line at size 20 gives 20, and the
        // two lines of "a\nb" give 40.
        EXPECT_EQ(font.draw(2, 2, "MMMM", 0xFFFFFF00), 20);
        EXPECT_EQ(font.draw(2, 2, "a\nb", 0xFFFFFF00), 40);
        d->end_scene();
        DWORD lighting = 0;
        d->get_render_state(RS_LIGHTING, &lighting);
        EXPECT_EQ(lighting, TRUE);
        std::vector<uint8_t> rgba;
        UINT w = 0, h = 0;
        ASSERT_EQ(d->read_back_buffer(&rgba, &w, &h), S_OK);
        int yellow = 0, blue = 0;
        // Four bytes per pixel in the order red, green, blue, alpha. Yellow over the black clear
        // has no blue at any coverage, so soft glyph edges add nothing to the blue count, while
        // text in a wrong colour such as white would.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            yellow += rgba[i] > 200 && rgba[i + 1] > 200 ? 1 : 0;
            blue += rgba[i + 2] > 50 ? 1 : 0;
        }
        EXPECT_GT(yellow, 50);  // four capital Ms of 20 pixels cover far more than that
        EXPECT_EQ(blue, 0);
    }
    delete d;
    sys.reset();
    destroy_test_window(window);
}

}  // namespace
