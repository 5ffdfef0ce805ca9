#pragma once
// Fixtures of the drawing-mesh tests: a working folder with the "Meshes" and
// "Tex" folders and a log of its own, paths rooted there, the renderer's pool of
// dynamic buffers that tweened meshes and flat shadows draw through, and mesh
// files written by the builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/resource_manager.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "support/test_support.h"

namespace kt_test {

// The pooled buffers the game makes at start-up.
inline void make_mesh_pool()
{
    RESOURCE_MANAGER* resources = D3D_RENDERER::get_instance()->get_resource_manager();
    resources->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
    resources->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
}

struct MESH_DATA_FOLDER {
    explicit MESH_DATA_FOLDER(const char* tag) : dir(make_temp_folder(tag)), cwd(std::make_unique<SCOPED_CWD>(dir))
    {
        platform::fs_make_folder("Meshes");
        platform::fs_make_folder("Tex");
        LOGFILE::redirect_for_tests((dir + "/LogFile.TxT").c_str());
        paths.set_roots("", "");
        paths.init_sub_folders();
    }
    ~MESH_DATA_FOLDER() { MESH_MANAGER::get_instance()->clear(); }

    std::string log_text() const { return read_file(dir + "/LogFile.TxT"); }
    int log_lines() const
    {
        std::string log = log_text();
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // An image of one colour in the texture folder.
    static void write_texture(const char* name, uint32_t argb, int size = 8)
    {
        platform::IMAGE image;
        image.resize(size, size, argb);
        std::string path = std::string("Tex\\") + name;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0) {
            image.has_alpha = true;
            platform::write_tga_image(path.c_str(), image);
        } else {
            platform::write_bmp_image(path.c_str(), image);
        }
    }
    // A box of the given size in the mesh folder, textured with `texture`.
    // `out`, when given, gets the record written.
    static void write_box(const char* name, const char* texture, MESH_FILE_DATA* out = nullptr, float size = 2.0f)
    {
        MESH_BUILDER builder;
        builder.add_box(size, size, size);
        MESH_FILE_HEAD head;
        head.set_texture(texture);
        MESH_FILE_DATA data;
        MESH_FILE_DATA* target = out ? out : &data;
        EXPECT_TRUE(builder.to_mesh(target, &head));
        EXPECT_TRUE(target->save((std::string("Meshes\\") + name).c_str()));
    }
    static void write_tween(const char* name, const TWEEN_SHAPE& shape, const char* texture = nullptr)
    {
        MESH_FILE_HEAD head;
        head.set_texture(texture);
        TWEEN_FILE_DATA data;
        EXPECT_TRUE(build_tween_shape(shape, &head, &data));
        EXPECT_TRUE(data.save((std::string("Meshes\\") + name).c_str()));
    }

    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    PATH_INTERFACE paths;
};

}  // namespace kt_test
