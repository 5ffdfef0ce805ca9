#pragma once
// A renderer made on the recording fake from a "Game.ini" the test writes, with
// the error boxes and the process exit caught instead of shown and taken.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "platform/device_fake.h"
#include "platform/message_box.h"
#include "platform/system_process.h"
#include "support/test_support.h"

namespace kt_test {

struct CAUGHT {
    std::vector<std::pair<std::string, std::string>> boxes;  // text, caption
    std::vector<int> exits;
};
inline CAUGHT g_caught;

class FAKE_RENDERER_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_caught = CAUGHT{};
        set_message_box_sink([](const char* text, const char* caption) { g_caught.boxes.emplace_back(text, caption); });
        platform::set_exit_hook_for_tests([](int code) { g_caught.exits.push_back(code); });
        folder = make_temp_folder("d3d");
        renderer = D3D_RENDERER::get_instance();
        renderer->set_graphics_system(&sys);
    }
    void TearDown() override
    {
        renderer->destroy();
        renderer->set_graphics_system(nullptr);
        set_message_box_sink({});
        platform::set_exit_hook_for_tests(nullptr);
    }

    // Writes the settings and creates the device from them (no window).
    void create(const std::string& ini_text)
    {
        const std::string path = folder + "/Game.ini";
        write_file(path, ini_text);
        renderer->create(nullptr, path.c_str());
    }
    // The logged creation attempts' flags.
    std::vector<DWORD> creation_flags() const
    {
        std::vector<DWORD> flags;
        for (const platform::FAKE_CALL& c : sys.calls_of(platform::FAKE_OP::CREATE_DEVICE)) {
            flags.push_back(c.args[0]);
        }
        return flags;
    }
    DWORD state(platform::RENDER_STATE s)
    {
        DWORD v = 0xDEADBEEF;
        renderer->get_render_state(s, &v);
        return v;
    }

    platform::FAKE_GRAPHICS sys;
    std::string folder;
    D3D_RENDERER* renderer = nullptr;
};

}  // namespace kt_test
