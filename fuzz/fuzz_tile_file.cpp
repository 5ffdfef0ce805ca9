// fuzz-seconds: 30
// Any bytes as one tile of a level's landscape, on the recording fake device:
// the bytes up to the first "%%%" are the tile scene (read through the tile's
// creater, three times in the chain of "Landscape.txt"), the rest is the
// settings file "Gun_EN.enL" of its landscape enemies and also the body of a
// [DEFAULT_ENL] section. The window then scrolls across the chain while every
// ground query is asked, the markers fire and the enemies wake and end. A tile
// must never make the landscape read past a field, keep a dangling object or
// leave the creater installed.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "world/landscape.h"
#include "world/landscape_area.h"
#include "world/landscape_enemy.h"
#include "world/level.h"

namespace {

struct WORLD {
    FUZZ_FAKE_RENDERER device;
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("tile");
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths->init_sub_folders();
        paths->set_level("Fuzz");
        set_message_box_sink([](const char*, const char*) {});
        // Above the chain looking down.
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._22 = 0, m._23 = 1;
        m._32 = -1, m._33 = 0;
        m._42 = 80;
        device.camera.set_matrix(&m);
    }
    std::string folder(int kind) const
    {
        std::string f = LEVEL::get_instance()->get_path_interface()->get_folder(kind);
        for (char& c : f) c = c == '\\' ? '/' : c;
        return f;
    }
    void write(const std::string& path, const void* data, size_t size) const
    {
        platform::fs_write_whole_file(path.c_str(), data, size);
    }
    void make_folders() const
    {
        for (int kind : {PATH_INTERFACE::MESHES, PATH_INTERFACE::TEXTURES, PATH_INTERFACE::LANDSCAPE_ENEMIES,
                         PATH_INTERFACE::LEVEL, PATH_INTERFACE::LEVEL_TILES}) {
            std::filesystem::create_directories(folder(kind));
        }
        // The ground every tile may name: a 20 x 20 grid.
        MESH_BUILDER builder;
        builder.add_grid(20.0f, 20.0f, 4, 4);
        MESH_FILE_DATA data;
        if (builder.to_mesh(&data)) data.save((folder(PATH_INTERFACE::MESHES) + "Ground.MSH").c_str());
        const char chain[] = "Fuzz Fuzz Fuzz";
        write(folder(PATH_INTERFACE::LEVEL) + "Landscape.txt", chain, sizeof chain - 1);
    }
    void remove_folders() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void scroll_across()
{
    LANDSCAPE* land = LANDSCAPE::get_instance();
    LEVEL* level = LEVEL::get_instance();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    for (float z = -60.0f; z < 160.0f; z += 15.0f) {
        level->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, z));
        level->set_view_z_for_tests(z - 20.0f, z + 40.0f);
        r->get_resource_manager()->begin_frame();
        land->update();
        RENDER_LIST::get_instance()->render_sorted();
        RAY ray;
        const D3DXVECTOR3 from(3.0f, 100.0f, z), down(0.0f, -1.0f, 0.0f), slant(0.3f, -1.0f, 0.7f);
        ray.set(&from, &down);
        LANDSCAPE::AREA* area = nullptr;
        float d = 0.0f;
        land->get_height(&ray, &area, &d);
        ray.set(&from, &slant);
        land->intersect_ray(TRUE, &ray, 1e20f, &d);
        land->intersect_ray(FALSE, &ray, 50.0f, &d);
        COLL::BBOX box{};
        const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), zz(0, 0, 1);
        box.set(&from, &x, &y, &zz, 1, 1, 1);
        D3DXVECTOR3 out;
        land->find_respawn_point(&out, &box);
        land->find_gravity_object(&from);
        const D3DXPLANE plane(0, 1, 0, 0);
        land->render_low_shadows(&plane);
        land->render_high_shadows(&plane);
        land->render_water();
        land->draw_debug();
        ENEMY_MNGR::get_instance()->update();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    world.make_folders();
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, size);
    const size_t cut = text.find("%%%");
    const std::string tile = text.substr(0, cut), enl = cut == std::string::npos ? "" : text.substr(cut + 3);
    world.write(world.folder(PATH_INTERFACE::LEVEL_TILES) + "Fuzz", tile.data(), tile.size());
    world.write(world.folder(PATH_INTERFACE::LANDSCAPE_ENEMIES) + "Gun_EN.enL", enl.data(), enl.size());
    {
        const std::string rules = world.dir + "/Rules.txt";
        world.write(rules, enl.data(), enl.size());
        FILE_DESC f;
        if (f.open_read(rules.c_str())) LANDSCAPE::ENEMY::read_default_enl(&f);
        // A rule may name any file for the enemies without their own.
        LANDSCAPE::ENEMY::find_default_enl("Gun_EN");
    }

    LANDSCAPE::get_instance()->load();
    if (OBJ3D_BASE::get_creater()) __builtin_trap();
    scroll_across();
    LANDSCAPE::get_instance()->clear();
    if (LANDSCAPE::get_instance()->get_spline_list()->get_count() != 0) __builtin_trap();

    ENEMY_MNGR::get_instance()->clear();
    LEVEL::get_instance()->get_event_mngr()->clear();
    RENDER_LIST::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    world.remove_folders();
    return 0;
}
