#pragma once
// kt_mesh scene <folder>: the demonstration scene of the engine's object
// family, with its meshes, textures and ground, written through the objects'
// own save and read back through OBJ_COLLECTION::load on the recording fake
// device. Part of kt_mesh (tool_mesh.cpp).
//
// <folder>/Scene.DSC, <folder>/Meshes/ (Red.MSH, Blue.MSH, Yellow.MSH,
// Glass.MSH: boxes of 2 units; Flap.TWM: a 3-unit flapping wing; Scene.GRD:
// the ground) and <folder>/Tex/ (one colour each, the glass see-through, and
// SceneAtlas.bmp). All objects stand on the ground (y 0 to 2, centres at y 1):
//
//   Scene         collection at the origin
//     Spinner     collection at (-4, 1, 0) turning 90 degrees a second about y
//       RedBox    Red.MSH at (2, 0, 0) in the spinner, render priority 1 0
//       Spot      marker at (0, 0, 2) in the spinner
//     Flapper     tweened Flap.TWM at (4, 1, 0)
//     Glider      collection on a straight spline from (-4, 1, 6) to (4, 1, 6)
//                 at 2 units a second
//       BlueBox   Blue.MSH at the glider's origin
//     Crate       Yellow.MSH at (4, 1, -6)
//     Glass       Glass.MSH at (-12, 1, -6), see-through states, priority 2 1
//     Scene.GRD   the ground: 4 x 2 quads of 10 (x -20..20, z -10..10) in
//                 blocks of 2; cell (column c, row r) shows atlas tile 4r + c
//                 in SCENE_TILE_COLOURS[4r + c]
// Every collection carries an empty action list.
//
// The check: the scene is loaded and saved twice more; the third save must
// equal the first but for the spline's table size, which every load makes one
// entry larger (two in all). Every mesh must load with triangles and the
// ground with its blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/ground_file.h"
#include "graphics/marker.h"
#include "graphics/mesh.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_ground.h"
#include "graphics/obj_simple.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "motion/pos_interpolator.h"
#include "motion/spline_ip.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"

// The ground atlas tiles, dim so that no tile is taken for a lit object.
inline constexpr uint32_t SCENE_TILE_COLOURS[8] = {0xFF640000, 0xFF006400, 0xFF000064, 0xFF646400,
                                                   0xFF640064, 0xFF006464, 0xFF646464, 0xFF643200};

namespace scene_writer {

// The renderer on the recording fake device (log off) with the pooled buffers
// the objects draw through, for as long as the scope lives.
class FAKE_DEVICE_SCOPE {
public:
    FAKE_DEVICE_SCOPE()
    {
        graphics_.set_recording(false);
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics_);
        r->create(nullptr, "NoSuchSettings.ini");
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
    }
    ~FAKE_DEVICE_SCOPE()
    {
        MESH_MANAGER::get_instance()->clear();
        D3D_RENDERER::get_instance()->destroy();
        D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    }

private:
    platform::FAKE_GRAPHICS graphics_;
};

inline bool write_image(const std::string& path, uint32_t argb, bool alpha)
{
    platform::IMAGE image;
    image.resize(8, 8, argb);
    image.has_alpha = alpha;
    return alpha ? platform::write_tga_image(path.c_str(), image) : platform::write_bmp_image(path.c_str(), image);
}

inline bool write_box(const std::string& folder, const char* name, const char* texture)
{
    MESH_BUILDER b;
    b.add_box(2, 2, 2);
    MESH_FILE_HEAD head;
    head.set_texture(texture);
    MESH_FILE_DATA data;
    return b.to_mesh(&data, &head) && data.save((folder + "/Meshes/" + name).c_str());
}

inline bool write_files(const std::string& folder)
{
    platform::fs_make_folder(folder.c_str());
    platform::fs_make_folder((folder + "/Meshes").c_str());
    platform::fs_make_folder((folder + "/Tex").c_str());
    const std::string tex = folder + "/Tex/";
    bool ok = write_image(tex + "Red.bmp", 0xFFFF0000, false) && write_image(tex + "Green.bmp", 0xFF00FF00, false) &&
              write_image(tex + "Blue.bmp", 0xFF0000FF, false) && write_image(tex + "Yellow.bmp", 0xFFFFFF00, false) &&
              write_image(tex + "Glass.tga", 0x80FFFFFF, true);
    ok = ok && write_box(folder, "Red.MSH", "Red.bmp") && write_box(folder, "Blue.MSH", "Blue.bmp") &&
         write_box(folder, "Yellow.MSH", "Yellow.bmp") && write_box(folder, "Glass.MSH", "Glass.tga");
    TWEEN_SHAPE flap;
    flap.size = 3.0f;
    MESH_FILE_HEAD head;
    head.set_texture("Green.bmp");
    TWEEN_FILE_DATA tween;
    ok = ok && build_tween_shape(flap, &head, &tween) && tween.save((folder + "/Meshes/Flap.TWM").c_str());
    // The atlas: 4 x 2 tiles of 16 pixels.
    platform::IMAGE atlas;
    atlas.resize(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) atlas.pixels[static_cast<size_t>(y * 64 + x)] = SCENE_TILE_COLOURS[(y / 16) * 4 + x / 16];
    }
    ok = ok && platform::write_bmp_image((tex + "SceneAtlas.bmp").c_str(), atlas);
    GROUND_FILE_DATA ground;
    ok = ok && ground.resize(4, 2);
    if (!ok) return false;
    ground.set_texture("SceneAtlas.bmp");
    ground.block_size = 2;
    ground.blocks_across = 2;
    ground.blocks_along = 1;
    ground.quad_size = 10.0f;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) *ground.cell(c, r) = GROUND_QUAD::tile(c, r, 4, 2);
    }
    return ground.save((folder + "/Meshes/Scene.GRD").c_str());
}

// ---- the scene in memory -----------------------------------------------------

inline void place(OBJ3D_BASE* obj, const char* id, float x, float y, float z)
{
    obj->get_id()->copy(id);
    D3DXMatrixTranslation(obj->get_local_matrix(), x, y, z);
    *obj->get_world_matrix() = *obj->get_local_matrix();
}

inline OBJ_SIMPLE* make_simple(const char* id, const char* mesh, float x, float y, float z, PATH_INTERFACE* paths)
{
    OBJ_SIMPLE* s = new OBJ_SIMPLE;
    s->setup(id, mesh, paths);
    place(s, id, x, y, z);
    return s;
}

inline POS_INTERPOLATOR::SPLINE_IP* make_glide()
{
    POS_INTERPOLATOR::SPLINE_IP* ip = new POS_INTERPOLATOR::SPLINE_IP;
    const D3DXVECTOR3 points[5] = {{-8, 1, 6}, {-4, 1, 6}, {0, 1, 6}, {4, 1, 6}, {8, 1, 6}};
    ip->get_spline()->setup(FREE_SPLINE::CATMULL_ROM, 5, points, TRUE);
    ip->get_pivots()->resize(1);
    POS_INTERPOLATOR::SPLINE_IP::PIVOT* pivot = ip->get_pivots()->at(0);
    *pivot = POS_INTERPOLATOR::SPLINE_IP::PIVOT();
    pivot->speed = 2.0f;
    return ip;
}

// Children go to the front of a list: each collection's are added last first,
// so that the file lists them in the order of the table above.
inline OBJ_COLLECTION* build(PATH_INTERFACE* paths)
{
    OBJ_COLLECTION* scene = new OBJ_COLLECTION;
    place(scene, "Scene", 0, 0, 0);
    LIST<OBJ3D_BASE*>* top = scene->get_children();

    OBJ_GROUND* ground = new OBJ_GROUND;
    ground->get_id()->copy("Scene.GRD");
    top->push_front(ground);
    OBJ_SIMPLE* glass = make_simple("Glass", "Glass.MSH", -12, 1, -6, paths);
    glass->render_states.set_transparent();
    glass->get_render_job()->layer = 2;
    glass->get_render_job()->sub_order = 1;
    top->push_front(glass);
    top->push_front(make_simple("Crate", "Yellow.MSH", 4, 1, -6, paths));

    OBJ_COLLECTION* glider = new OBJ_COLLECTION;
    place(glider, "Glider", -4, 1, 6);
    *glider->get_posip() = make_glide();
    glider->get_children()->push_front(make_simple("BlueBox", "Blue.MSH", 0, 0, 0, paths));
    top->push_front(glider);

    OBJ_SIMPLE_TWEEN* flapper = new OBJ_SIMPLE_TWEEN;
    flapper->setup("Flapper", "Flap.TWM", paths);
    place(flapper, "Flapper", 4, 1, 0);
    top->push_front(flapper);

    OBJ_COLLECTION* spinner = new OBJ_COLLECTION;
    place(spinner, "Spinner", -4, 1, 0);
    POS_INTERPOLATOR::ROTATION_IP* turn = new POS_INTERPOLATOR::ROTATION_IP;
    turn->set_speeds(0, 90, 0);
    *spinner->get_posip() = turn;
    MARKER* spot = new MARKER;
    place(spot, "Spot", 0, 0, 2);
    spinner->get_children()->push_front(spot);
    OBJ_SIMPLE* red = make_simple("RedBox", "Red.MSH", 2, 0, 0, paths);
    red->get_render_job()->layer = 1;
    spinner->get_children()->push_front(red);
    top->push_front(spinner);
    scene->calc_bbox();
    return scene;
}

// ---- writing and checking -----------------------------------------------------

inline bool save(OBJ3D_BASE* obj, const std::string& path)
{
    FILE_DESC f;
    if (!f.open_write(path.c_str())) return false;
    obj->save(&f, 0);
    return f.close();
}

inline OBJ3D_BASE* load(const std::string& path, PATH_INTERFACE* paths)
{
    FILE_DESC f;
    char keyword[FILE_DESC::NAME_LENGTH];
    if (!f.open_read(path.c_str()) || !f.read_section(keyword)) return nullptr;
    return OBJ_COLLECTION::load_object(&f, keyword, paths);
}

inline std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return lines;
    std::string line;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    lines.push_back(line);
    std::fclose(f);
    return lines;
}

// The same lines, but for the spline table sizes, which must be `grown` larger.
inline bool same_but_tables(const std::string& first, const std::string& later, int grown)
{
    const std::vector<std::string> a = lines_of(first), b = lines_of(later);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t at = a[i].find("PreCalcDistances=");
        if (at == std::string::npos || b[i].compare(0, at + 17, a[i], 0, at + 17) != 0) {
            if (a[i] != b[i]) {
                std::fprintf(stderr, "kt_mesh: line %zu differs:\n  %s\n  %s\n", i + 1, a[i].c_str(), b[i].c_str());
                return false;
            }
            continue;
        }
        if (std::atoi(b[i].c_str() + at + 17) != std::atoi(a[i].c_str() + at + 17) + grown) return false;
    }
    return true;
}

// Every mesh of the loaded tree has triangles and the ground its blocks.
class MESH_CHECK : public OBJ_COLLECTION::FOR_EACH_OBJ_CALLBACK {
public:
    void call(OBJ3D_BASE* obj) override
    {
        const int type = obj->get_type();
        if (type == OBJ3D_BASE::TYPE_SIMPLE || type == OBJ3D_BASE::TYPE_SIMPLE_TWEEN) {
            MESH_BASE* m = obj->get_mesh();
            COLL::BBOX* box = m ? m->get_bbox() : nullptr;
            ok = ok && box && box->extent[0] > 0.0f;
        }
        if (type == OBJ3D_BASE::TYPE_GROUND) ok = ok && static_cast<OBJ_GROUND*>(obj)->get_blocks_across() > 0;
        ++count;
    }
    bool ok = true;
    int count = 0;
};

inline bool read_back(const std::string& folder, PATH_INTERFACE* paths)
{
    const std::string first = folder + "/Scene.DSC";
    const std::string second = folder + "/Scene.check1.DSC", third = folder + "/Scene.check2.DSC";
    OBJ3D_BASE* once = load(first, paths);
    bool ok = once && once->get_type() == OBJ3D_BASE::TYPE_COLLECTION && save(once, second);
    MESH_CHECK meshes;
    if (ok) static_cast<OBJ_COLLECTION*>(once)->for_each_obj(&meshes);
    OBJ3D_BASE* twice = ok ? load(second, paths) : nullptr;
    ok = ok && twice && save(twice, third) && same_but_tables(first, third, 2);
    delete once;
    delete twice;
    std::remove(second.c_str());
    std::remove(third.c_str());
    if (ok && (!meshes.ok || meshes.count != 10)) {
        std::fprintf(stderr, "kt_mesh: %s: a mesh or the ground did not load (%d objects)\n", first.c_str(),
                     meshes.count);
        return false;
    }
    return ok;
}

inline int write_scene(const char* folder_arg)
{
    std::string folder = folder_arg;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!write_files(folder)) {
        std::fprintf(stderr, "kt_mesh: the scene's files could not be written in %s\n", folder.c_str());
        return 1;
    }
    FAKE_DEVICE_SCOPE device;
    PATH_INTERFACE paths;
    const std::string root = folder + "\\";
    paths.set_roots(root.c_str(), root.c_str());
    paths.init_sub_folders();
    OBJ3D_BASE* scene = build(&paths);
    const bool written = save(scene, folder + "/Scene.DSC");
    delete scene;
    if (!written) {
        std::fprintf(stderr, "kt_mesh: %s/Scene.DSC not written\n", folder.c_str());
        return 1;
    }
    if (!read_back(folder, &paths)) {
        std::fprintf(stderr, "kt_mesh: %s/Scene.DSC does not read back as written\n", folder.c_str());
        return 1;
    }
    std::printf("%s/Scene.DSC: 10 objects: 3 collections, 5 meshes, a marker and a ground, with their meshes and textures\n",
                folder.c_str());
    return 0;
}

}  // namespace scene_writer
