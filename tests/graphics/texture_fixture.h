#pragma once
// A fake device, a temporary working folder with a "Tex" folder and a log file of
// its own, for the texture and texture manager tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "support/test_support.h"

namespace kt_test {

// Four solid quadrants, each colour exact in DXT1's 5-6-5 end points.
constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

inline platform::IMAGE quadrant_image(int w, int h, uint32_t tl = RED, uint32_t tr = GREEN, uint32_t bl = BLUE,
                                      uint32_t br = WHITE)
{
    platform::IMAGE image;
    image.resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.pixels[size_t(y) * size_t(w) + size_t(x)] = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
        }
    }
    return image;
}

class TEXTURE_FIXTURE : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = make_temp_folder("texture");
        cwd = std::make_unique<SCOPED_CWD>(folder);
        platform::fs_make_folder("Tex");
        LOGFILE::redirect_for_tests((folder + "/test.log").c_str());
        renderer->set_graphics_system(&system);
        renderer->create(nullptr, "Game.ini");
        device = renderer->get_device();
        ASSERT_NE(device, nullptr);
        manager = renderer->get_texture_manager();
        ASSERT_NE(manager, nullptr);
        // The settings of a Game.ini that asks for compression and mip levels.
        TEXTURELOAD_MANIPULATOR* settings = renderer->get_textureload_manipulator();
        settings->format_opaque = platform::FMT_DXT1;
        settings->format_alpha = platform::FMT_DXT5;
        settings->mipmaps = TRUE;
        UseCompressedTextures = TRUE;
        system.clear_calls();
    }
    void TearDown() override
    {
        renderer->destroy();
        renderer->set_graphics_system(nullptr);
        UseCompressedTextures = TRUE;
        cwd.reset();
    }

    static void write_bmp(const char* path, const platform::IMAGE& image)
    {
        ASSERT_TRUE(platform::write_bmp_image(path, image));
    }
    // The log's lines since the fixture started.
    std::vector<std::string> log_lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(folder + "/test.log"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    // Level `level` of a texture as one flat block of bytes.
    static std::string level_bytes(TEXTURE* t, int level)
    {
        platform::SURFACE_DESC desc{};
        if (!t->get_texture() || t->get_texture()->get_level_desc(UINT(level), &desc) != S_OK) return {};
        int pitch = 0;
        const char* bits = static_cast<const char*>(t->lock_read(&pitch, level));
        std::string bytes(bits, desc.size);
        t->unlock(level);
        return bytes;
    }
    // The pixel at (x, y) of a level, decoded back to 0xAARRGGBB.
    static uint32_t texel(TEXTURE* t, int level, int x, int y)
    {
        platform::SURFACE_DESC desc{};
        t->get_texture()->get_level_desc(UINT(level), &desc);
        const std::string bytes = level_bytes(t, level);
        platform::IMAGE image;
        EXPECT_TRUE(platform::decode_level(bytes.data(), bytes.size(), int(desc.width), int(desc.height),
                                           static_cast<platform::FORMAT>(desc.format), &image));
        return image.pixels.empty() ? 0 : image.at(x, y);
    }
    static std::vector<uint32_t> header_of(const std::string& cache)
    {
        const std::string bytes = read_file(cache);
        std::vector<uint32_t> header(4, 0);
        if (bytes.size() >= 16) std::memcpy(header.data(), bytes.data(), 16);
        return header;
    }

    std::string folder;
    std::unique_ptr<SCOPED_CWD> cwd;
    platform::FAKE_GRAPHICS system;
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    platform::DEVICE* device = nullptr;
    TEXTURE_MANAGER* manager = nullptr;
};

}  // namespace kt_test
