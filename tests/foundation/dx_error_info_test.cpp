/*
 * Checks how DirectX error codes become names and how the error boxes show them. Message boxes and
 * process exits are diverted into two global lists, so a call that would end the program returns
 * and its effects can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dx_error_info.h"
#include "platform/message_box.h"
#include "platform/system_process.h"

namespace {

// Each entry is the text first, then the caption, in the order the sink receives them.
std::vector<std::pair<std::string, std::string>> g_boxes;
std::vector<int> g_exits;

class DxErrorBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lists are globals and outlive a test, so each test starts by emptying them.
        g_boxes.clear();
        g_exits.clear();
        set_message_box_sink([](const char* text, const char* caption) { g_boxes.emplace_back(text, caption); });
        platform::set_exit_hook_for_tests([](int code) { g_exits.push_back(code); });
    }
    void TearDown() override
    {
        set_message_box_sink({});
        platform::set_exit_hook_for_tests(nullptr);
    }
};

}  // namespace

TEST_F(DxErrorBoxes, FatalShowsTheErrorNameThenEndsWithCodeZero)
{
    // The error's name becomes the text and the caller's string the caption.
    DX_ERRORINFO::get_instance()->fatal(static_cast<HRESULT>(0x8007001Eu), "JOYSTICK::create()1");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].first, "DIERR_INPUTLOST");
    EXPECT_EQ(g_boxes[0].second, "JOYSTICK::create()1");
    EXPECT_EQ(g_exits, std::vector<int>{0});
}

TEST_F(DxErrorBoxes, TextBoxesHaveTheirDefaultsAndOnlyExitEnds)
{
    // A null text is replaced by a default, as is the caption that is not given.
    dx_error_box(nullptr);
    dx_error_exit("JOYSTICK::init_stick()3");
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0], (std::pair<std::string, std::string>{"DX Error", "DX Error (Title)"}));
    EXPECT_EQ(g_boxes[1].first, "JOYSTICK::init_stick()3");
    // Two boxes but one exit: dx_error_box returns without ending the program.
    EXPECT_EQ(g_exits, std::vector<int>{0});
}

TEST(DxErrorNames, KnownCodesByNameOthersByNumber)
{
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(S_OK), "S_OK");
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    // The codes are kept unsigned because those with the top bit set do not fit a signed HRESULT
    // literal; the cast below keeps the bits.
    const struct {
        uint32_t code;
        const char* name;
    } input_errors[] = {
        {0x80040154u, "DIERR_DEVICENOTREG"},      {0x8007000Cu, "DIERR_NOTACQUIRED"},
        {0x80040200u, "DIERR_INSUFFICIENTPRIVS"}, {0x80040201u, "DIERR_DEVICEFULL"},
        {0x80040205u, "DIERR_NOTEXCLUSIVEACQUIRED"}, {0x80040209u, "DIERR_UNPLUGGED"},
        {0x00000002u, "DI_POLLEDDEVICE"},
    };
    for (const auto& e : input_errors) {
        EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(e.code)), e.name) << std::hex << e.code;
    }
    // A code without a name is written as eight uppercase hex digits.
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(0x8123ABCDu)), "Unknown error 0x8123ABCD");
    // The input codes by their numbers.
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(2), "DI_POLLEDDEVICE");
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(0x8007000Cu)), "DIERR_NOTACQUIRED");
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(0x80040200u)), "DIERR_INSUFFICIENTPRIVS");
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(0x80040205u)), "DIERR_NOTEXCLUSIVEACQUIRED");
    EXPECT_STREQ(DX_ERRORINFO::get_error_name(static_cast<HRESULT>(0x80040209u)), "DIERR_UNPLUGGED");
}
