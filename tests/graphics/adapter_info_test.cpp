// Adapter modes, the depth-format fall-back and the names of device errors.
#include <gtest/gtest.h>

#include "graphics/adapter_info.h"
#include "graphics/d3d_error_info.h"
#include "platform/device_fake.h"

using namespace platform;

namespace {

// The wanted refresh rate of 200 plays no part in the match. The 120 Hz entry differs in format
// and the 100 Hz entry in size, which leaves 60, 85, 75 and 85; on a tie the later entry wins.
TEST(ADAPTERINFO, the_highest_refresh_rate_of_the_wanted_mode_wins)
{
    FAKE_GRAPHICS sys;
    sys.config.modes = {{1024, 768, 60, FMT_R5G6B5}, {1024, 768, 85, FMT_R5G6B5}, {1024, 768, 75, FMT_R5G6B5},
                        {1024, 768, 120, FMT_X8R8G8B8}, {800, 600, 100, FMT_R5G6B5}, {1024, 768, 85, FMT_R5G6B5}};
    ADAPTERINFO a;
    a.init(&sys, 0);
    ASSERT_EQ(a.get_mode_count(), 6);
    const VIDEOMODE wanted{1024, 768, 200, FMT_R5G6B5};
    EXPECT_EQ(a.find_mode(&wanted), a.get_mode(5));  // the last of the two 85 Hz entries
    const VIDEOMODE missing{1280, 1024, 0, FMT_R5G6B5};
    EXPECT_EQ(a.find_mode(&missing), nullptr);
    sys.config.modes.clear();
    // A new enumeration replaces the old list, so a mode found before is gone.
    a.enum_modes();
    EXPECT_EQ(a.find_mode(&wanted), nullptr);
}

struct DEPTH_CASE {
    FORMAT wanted;
    std::set<DWORD> supported;
    FORMAT chosen;
    std::vector<DWORD> tested;
};

TEST(ADAPTERINFO, depth_formats_fall_back_along_the_list)
{
    // FMT_D24S8 and FMT_D15S1 walk down the list to the first supported format. FMT_D24X8 does
    // not: it is tested once and then gives way to FMT_D16, even where FMT_D24S8 is supported.
    // FMT_D16 is also the answer when nothing is supported, so a returned format is no proof of
    // support.
    const DEPTH_CASE cases[] = {
        {FMT_D24S8, {FMT_D16}, FMT_D16, {FMT_D24S8, FMT_D15S1, FMT_D32, FMT_D16}},
        {FMT_D24S8, {FMT_D32, FMT_D16}, FMT_D32, {FMT_D24S8, FMT_D15S1, FMT_D32}},
        {FMT_D24S8, {FMT_D24S8}, FMT_D24S8, {FMT_D24S8}},
        {FMT_D16, {}, FMT_D16, {FMT_D16}},
        {FMT_D24X8, {FMT_D24S8}, FMT_D16, {FMT_D24X8}},
        {FMT_D24X8, {FMT_D24X8}, FMT_D24X8, {FMT_D24X8}},
        {FMT_D15S1, {}, FMT_D16, {FMT_D15S1, FMT_D32, FMT_D16}},
    };
    for (const DEPTH_CASE& c : cases) {
        FAKE_GRAPHICS sys;
        sys.config.depth_formats = c.supported;
        ADAPTERINFO a;
        a.init(&sys, 0);
        // Drops whatever init asked the device, so that only the questions of choose_depth_format
        // are compared.
        sys.clear_calls();
        EXPECT_EQ(a.choose_depth_format(FMT_X8R8G8B8, c.wanted), c.chosen) << c.wanted;
        std::vector<DWORD> tested;
        for (const FAKE_CALL& call : sys.calls_of(FAKE_OP::CHECK_DEVICE_FORMAT)) {
            EXPECT_EQ(call.args[0], FMT_X8R8G8B8);
            EXPECT_EQ(call.args[1], USAGE_DEPTHSTENCIL);
            tested.push_back(call.args[3]);
        }
        EXPECT_EQ(tested, c.tested) << c.wanted;
    }
}

TEST(D3D_ERRORINFO, errors_are_named_by_their_codes)
{
    // Codes without an entry share one text, and ERR_DRIVERINVALIDCALL is among them although it
    // has a constant of its own.
    const std::pair<HRESULT, const char*> cases[] = {
        {S_OK, "D3D_OK"},
        {ERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {ERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {ERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {ERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {ERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {ERR_DRIVERINVALIDCALL, "Unbekannter Error"},
        {1, "Unbekannter Error"},
        {static_cast<HRESULT>(0x88760000u), "Unbekannter Error"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(D3D_ERRORINFO::get_error_name(c.first), c.second) << std::hex << c.first;
    }
}

}  // namespace
