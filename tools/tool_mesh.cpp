// kt_mesh: writes the game's binary mesh files from procedural shapes.
//
//   kt_mesh <shape> <out.MSH> [shape options] [--then <shape> [shape options]]... [mesh options]
//   kt_mesh tween <out.TWM> [tween options] [mesh options]
//   kt_mesh ground <out> [ground options]
//   kt_mesh scene <folder>               (the demonstration scene: scene_writer.h)
//
// Shapes (centred on the origin, y up, +z forward):
//   box       --size X Y Z            (default 1 1 1)
//   cylinder  --radius R --height H --segments N --rings N
//   cone      --radius R --height H --segments N
//   sphere    --radius R --segments N (slices) --stacks N
//   prism     --radius R --height H --sides N
//   quad      --size W H              (x-y plane, facing -z)
//   grid      --size W D --cells NX NZ (x-z plane, facing up)
//   skybox    --size S                (cube seen from inside)
// Each shape takes its own transform: --scale X Y Z, --rotate PITCH YAW ROLL
// (degrees), --move X Y Z; "--then" starts the next shape of the same mesh.
// Tween options: --shape flap|bend, --size S, --detail N, --keyframes K,
// --levels L, --lod-distance D, --amplitude DEGREES, --period SECONDS.
// Mesh options: --texture NAME (alpha meshes take ".tga"), --diffuse R G B A,
// --specular R G B, --emissive R G B, --power P.
//
// Ground options: --grid W H (quads across and along, default 4 2),
// --block-size N (default the largest of 16 down to 1 that divides both),
// --blocks X Z (default W / N and H / N), --quad-size S (default 10),
// --texture NAME (default Ground.bmp), --atlas COLS ROWS (cell i, counted row
// after row, shows tile i mod COLS x ROWS of an atlas, tiles counted row after
// row from the top left; default 1 1: every cell the whole texture),
// --texture-folder DIR (where the engine looks for the texture when it reads
// the file back; default the "Tex" folder beside the output's folder),
// --make-atlas (also writes the texture there: COLS x ROWS tiles of 16 pixels,
// tile i in colour i mod 8 of red, green, blue, yellow, magenta, cyan, white,
// orange).
//
// Every file written is read back through the engine's readers and compared
// with what was meant; the exit code is 0 only when that check passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/ground_file.h"
#include "graphics/mesh_builder.h"
#include "graphics/obj_ground.h"
#include "graphics/resource_manager.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "scene_writer.h"

namespace {

struct SHAPE_ARGS {
    const char* kind = nullptr;
    float size[3] = {1.0f, 1.0f, 1.0f};
    float radius = 0.5f;
    float height = 1.0f;
    int segments = 16;
    int rings = 1;
    int stacks = 8;
    int sides = 6;
    int cells[2] = {4, 4};
    SHAPE_TRANSFORM transform;
};

struct ARGS {
    const char* out = nullptr;
    MESH_FILE_HEAD head;
    TWEEN_SHAPE tween;
    SHAPE_ARGS shapes[32];
    int shape_count = 0;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: kt_mesh <box|cylinder|cone|sphere|prism|quad|grid|skybox> <out.MSH> [options]\n"
                 "       kt_mesh tween <out.TWM> [options]   (see the top of tool_mesh.cpp)\n"
                 "       kt_mesh ground <out> [options]\n"
                 "       kt_mesh scene <folder>\n");
    return 2;
}

// Reads `count` numbers after argv[*i]; false when they are not there.
bool numbers(int argc, char** argv, int* i, float* out, int count)
{
    for (int k = 0; k < count; ++k) {
        if (*i + 1 >= argc) {
            return false;
        }
        char* end = nullptr;
        out[k] = std::strtof(argv[++*i], &end);
        if (!end || *end) {
            return false;
        }
    }
    return true;
}

bool integer(int argc, char** argv, int* i, int* out)
{
    float v = 0;
    if (!numbers(argc, argv, i, &v, 1)) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

bool parse_option(int argc, char** argv, int* i, ARGS* a)
{
    const char* o = argv[*i];
    SHAPE_ARGS* s = &a->shapes[a->shape_count - 1];
    MESH_MATERIAL* m = &a->head.material;
    float v[4];
    if (!std::strcmp(o, "--size")) {
        int n = 1;
        if (!std::strcmp(s->kind, "box")) n = 3;
        if (!std::strcmp(s->kind, "quad") || !std::strcmp(s->kind, "grid")) n = 2;
        if (!numbers(argc, argv, i, s->size, n)) return false;
        a->tween.size = s->size[0];
        return true;
    }
    if (!std::strcmp(o, "--radius")) return numbers(argc, argv, i, &s->radius, 1);
    if (!std::strcmp(o, "--height")) return numbers(argc, argv, i, &s->height, 1);
    if (!std::strcmp(o, "--segments")) return integer(argc, argv, i, &s->segments);
    if (!std::strcmp(o, "--rings")) return integer(argc, argv, i, &s->rings);
    if (!std::strcmp(o, "--stacks")) return integer(argc, argv, i, &s->stacks);
    if (!std::strcmp(o, "--sides")) return integer(argc, argv, i, &s->sides);
    if (!std::strcmp(o, "--cells")) return integer(argc, argv, i, &s->cells[0]) && integer(argc, argv, i, &s->cells[1]);
    if (!std::strcmp(o, "--scale")) return numbers(argc, argv, i, &s->transform.scale.x, 3);
    if (!std::strcmp(o, "--rotate")) return numbers(argc, argv, i, &s->transform.rotation.x, 3);
    if (!std::strcmp(o, "--move")) return numbers(argc, argv, i, &s->transform.translation.x, 3);
    if (!std::strcmp(o, "--texture") && *i + 1 < argc) {
        a->head.set_texture(argv[++*i]);
        return true;
    }
    if (!std::strcmp(o, "--diffuse") && numbers(argc, argv, i, v, 4)) {
        m->diffuse = {v[0], v[1], v[2], v[3]};
        m->ambient = {v[0], v[1], v[2], 1.0f};  // the engine's materials light ambient like diffuse
        return true;
    }
    if (!std::strcmp(o, "--specular") && numbers(argc, argv, i, v, 3)) {
        m->specular = {v[0], v[1], v[2], 1.0f};
        return true;
    }
    if (!std::strcmp(o, "--emissive") && numbers(argc, argv, i, v, 3)) {
        m->emissive = {v[0], v[1], v[2], 1.0f};
        return true;
    }
    if (!std::strcmp(o, "--power")) return numbers(argc, argv, i, &m->power, 1);
    if (!std::strcmp(o, "--shape") && *i + 1 < argc) {
        const char* kind = argv[++*i];
        a->tween.kind = !std::strcmp(kind, "bend") ? TWEEN_SHAPE::BEND : TWEEN_SHAPE::FLAP;
        return !std::strcmp(kind, "bend") || !std::strcmp(kind, "flap");
    }
    if (!std::strcmp(o, "--detail")) return integer(argc, argv, i, &a->tween.detail);
    if (!std::strcmp(o, "--keyframes")) return integer(argc, argv, i, &a->tween.keyframes);
    if (!std::strcmp(o, "--levels")) return integer(argc, argv, i, &a->tween.levels);
    if (!std::strcmp(o, "--lod-distance")) return numbers(argc, argv, i, &a->tween.lod_distance, 1);
    if (!std::strcmp(o, "--amplitude")) return numbers(argc, argv, i, &a->tween.amplitude, 1);
    if (!std::strcmp(o, "--period")) return numbers(argc, argv, i, &a->tween.period, 1);
    return false;
}

bool add_shape(MESH_BUILDER* b, const SHAPE_ARGS& s)
{
    const SHAPE_TRANSFORM* t = &s.transform;
    const char* k = s.kind;
    if (!std::strcmp(k, "box")) b->add_box(s.size[0], s.size[1], s.size[2], t);
    else if (!std::strcmp(k, "cylinder")) b->add_cylinder(s.radius, s.height, s.segments, s.rings, t);
    else if (!std::strcmp(k, "cone")) b->add_cone(s.radius, s.height, s.segments, t);
    else if (!std::strcmp(k, "sphere")) b->add_sphere(s.radius, s.segments, s.stacks, t);
    else if (!std::strcmp(k, "prism")) b->add_prism(s.radius, s.height, s.sides, t);
    else if (!std::strcmp(k, "quad")) b->add_quad(s.size[0], s.size[1], t);
    else if (!std::strcmp(k, "grid")) b->add_grid(s.size[0], s.size[1], s.cells[0], s.cells[1], t);
    else if (!std::strcmp(k, "skybox")) b->add_inward_cube(s.size[0], t);
    else return false;
    return true;
}

bool ends_with_tga(const char* name)
{
    size_t n = std::strlen(name);
    return n >= 4 && (!std::strcmp(name + n - 4, ".tga") || !std::strcmp(name + n - 4, ".TGA"));
}

int write_static(const ARGS& a)
{
    MESH_BUILDER b;
    for (int i = 0; i < a.shape_count; ++i) {
        if (!add_shape(&b, a.shapes[i])) {
            std::fprintf(stderr, "kt_mesh: unknown shape %s\n", a.shapes[i].kind);
            return usage();
        }
    }
    MESH_FILE_DATA mesh;
    MESH_FILE_DATA back;
    if (!b.to_mesh(&mesh, &a.head) || !mesh.save(a.out)) {
        std::fprintf(stderr, "kt_mesh: %s not written (see LogFile.TxT)\n", a.out);
        return 1;
    }
    if (!back.load(a.out) || !back.equals(&mesh)) {
        std::fprintf(stderr, "kt_mesh: %s does not read back as written\n", a.out);
        return 1;
    }
    std::printf("%s: %d vertices, %d triangles, texture %s\n", a.out, back.get_vertex_count(),
                back.get_triangle_count(), back.head.texture);
    return 0;
}

int write_tween(const ARGS& a)
{
    TWEEN_FILE_DATA tween;
    TWEEN_FILE_DATA back;
    if (!build_tween_shape(a.tween, &a.head, &tween) || !tween.save(a.out)) {
        std::fprintf(stderr, "kt_mesh: %s not written (see LogFile.TxT)\n", a.out);
        return 1;
    }
    if (!back.load(a.out) || !back.equals(&tween)) {
        std::fprintf(stderr, "kt_mesh: %s does not read back as written\n", a.out);
        return 1;
    }
    std::printf("%s: %d levels, %d keyframes, %d clips, texture %s\n", a.out, back.levels.get_count(),
                back.levels.get_data()[0].get_keyframe_count(), back.clip_lists.get_data()[0].get_clips()->get_count(),
                back.head.texture);
    for (int i = 0; i < back.levels.get_count(); ++i) {
        const TWEEN_FILE_DATA::LEVEL& level = back.levels.get_data()[i];
        std::printf("  level %d: up to %g units, %d vertices, %d triangles\n", i, level.lod_distance,
                    level.vertex_count, level.indices.get_count() / 3);
    }
    return 0;
}

// ---- ground files ------------------------------------------------------------

struct GROUND_ARGS {
    const char* out = nullptr;
    int grid[2] = {4, 2};
    int block_size = 0;  // 0: the default
    int blocks[2] = {-1, -1};
    float quad_size = 10.0f;
    const char* texture = "Ground.bmp";
    int atlas[2] = {1, 1};
    std::string texture_folder;
    bool make_atlas = false;
};

// The engine's folder table, pointed at the output's folder for the ground file
// and at the texture folder for its texture.
class GROUND_PATHS : public PATH_INTERFACE {
public:
    GROUND_PATHS(std::string ground_folder, std::string texture_folder)
        : ground_(std::move(ground_folder)), texture_(std::move(texture_folder))
    {
    }
    const char* get_path(int kind, const char* name) override
    {
        result_ = (kind == TEXTURES ? texture_ : ground_) + name;
        return result_.c_str();
    }

private:
    std::string ground_;
    std::string texture_;
    std::string result_;
};

bool parse_ground_option(int argc, char** argv, int* i, GROUND_ARGS* a)
{
    const char* o = argv[*i];
    if (!std::strcmp(o, "--grid")) return integer(argc, argv, i, &a->grid[0]) && integer(argc, argv, i, &a->grid[1]);
    if (!std::strcmp(o, "--block-size")) return integer(argc, argv, i, &a->block_size);
    if (!std::strcmp(o, "--blocks"))
        return integer(argc, argv, i, &a->blocks[0]) && integer(argc, argv, i, &a->blocks[1]);
    if (!std::strcmp(o, "--quad-size")) return numbers(argc, argv, i, &a->quad_size, 1);
    if (!std::strcmp(o, "--atlas")) return integer(argc, argv, i, &a->atlas[0]) && integer(argc, argv, i, &a->atlas[1]);
    if (!std::strcmp(o, "--make-atlas")) {
        a->make_atlas = true;
        return true;
    }
    if (*i + 1 >= argc) return false;
    if (!std::strcmp(o, "--texture")) {
        a->texture = argv[++*i];
        return true;
    }
    if (!std::strcmp(o, "--texture-folder")) {
        a->texture_folder = argv[++*i];
        return true;
    }
    return false;
}

// The folder of a path, with its separator; "" for a bare name.
std::string folder_of(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// The record the options ask for; false (with a message) when they make none.
bool build_ground(const GROUND_ARGS& a, GROUND_FILE_DATA* g)
{
    int n = a.block_size;
    for (int k = 16; n == 0 && k >= 1; --k) {
        if (a.grid[0] % k == 0 && a.grid[1] % k == 0) n = k;
    }
    if (a.grid[0] < 1 || a.grid[1] < 1 || a.atlas[0] < 1 || a.atlas[1] < 1 || !g->resize(a.grid[0], a.grid[1])) {
        std::fprintf(stderr, "kt_mesh: a ground needs a grid and an atlas of at least 1 by 1\n");
        return false;
    }
    g->set_texture(a.texture);
    g->block_size = n;
    g->blocks_across = a.blocks[0] >= 0 ? a.blocks[0] : a.grid[0] / n;
    g->blocks_along = a.blocks[1] >= 0 ? a.blocks[1] : a.grid[1] / n;
    g->quad_size = a.quad_size;
    const int tiles = a.atlas[0] * a.atlas[1];
    for (int row = 0; row < a.grid[1]; ++row) {
        for (int column = 0; column < a.grid[0]; ++column) {
            const int tile = (row * a.grid[0] + column) % tiles;
            *g->cell(column, row) = GROUND_QUAD::tile(tile % a.atlas[0], tile / a.atlas[0], a.atlas[0], a.atlas[1]);
        }
    }
    if (const char* fault = g->find_fault()) {
        std::fprintf(stderr, "kt_mesh: no such ground: %s\n", fault);
        return false;
    }
    return true;
}

bool write_atlas(const GROUND_ARGS& a, const std::string& path)
{
    static const uint32_t COLOURS[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                        0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, 0xFFFF8000};
    constexpr int TILE = 16;
    platform::IMAGE image;
    image.resize(a.atlas[0] * TILE, a.atlas[1] * TILE);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.pixels[static_cast<size_t>(y * image.width + x)] = COLOURS[((y / TILE) * a.atlas[0] + x / TILE) % 8];
        }
    }
    platform::fs_make_folder(folder_of(path.c_str()).c_str());
    return platform::write_bmp_image(path.c_str(), image);
}

// Reads the file back through the ground object on the recording fake device.
bool read_ground_back(const GROUND_ARGS& a, const GROUND_FILE_DATA& want, const std::string& texture_folder)
{
    scene_writer::FAKE_DEVICE_SCOPE device;
    bool same = false;
    GROUND_PATHS paths(folder_of(a.out), texture_folder);
    OBJ_GROUND ground;
    char texture[GROUND_FILE_DATA::TEXTURE_NAME_LENGTH] = {};
    const char* name = a.out + folder_of(a.out).size();
    if (ground.load_ground(name, &paths, texture)) {
        const ARRAY2D<GROUND_QUAD>* cells = ground.get_cells();
        same = !std::strcmp(texture, want.texture) && ground.get_block_size() == want.block_size &&
               ground.get_blocks_across() == want.blocks_across && ground.get_blocks_along() == want.blocks_along &&
               ground.get_quad_size() == want.quad_size && cells->get_width() == want.cells.get_width() &&
               cells->get_height() == want.cells.get_height() &&
               !std::memcmp(cells->get_linear(0), want.cells.get_linear(0), sizeof(GROUND_QUAD) * cells->get_size());
    }
    return same;
}

int write_ground(int argc, char** argv)
{
    GROUND_ARGS a;
    a.out = argv[2];
    for (int i = 3; i < argc; ++i) {
        if (!parse_ground_option(argc, argv, &i, &a)) {
            std::fprintf(stderr, "kt_mesh: cannot use option %s\n", argv[i]);
            return usage();
        }
    }
    const std::string texture_folder = a.texture_folder.empty() ? folder_of(a.out) + "../Tex/" : a.texture_folder + "/";
    GROUND_FILE_DATA g;
    if (!build_ground(a, &g)) {
        return usage();
    }
    if (!g.save(a.out)) {
        std::fprintf(stderr, "kt_mesh: %s not written (see LogFile.TxT)\n", a.out);
        return 1;
    }
    if (a.make_atlas && !write_atlas(a, texture_folder + a.texture)) {
        std::fprintf(stderr, "kt_mesh: %s%s not written\n", texture_folder.c_str(), a.texture);
        return 1;
    }
    if (!read_ground_back(a, g, texture_folder)) {
        std::fprintf(stderr, "kt_mesh: %s does not read back as written\n", a.out);
        return 1;
    }
    std::printf("%s: %d by %d quads of %g in %d by %d blocks of %d, texture %s (%d by %d tiles)\n", a.out,
                g.cells.get_width(), g.cells.get_height(), static_cast<double>(g.quad_size), g.blocks_across,
                g.blocks_along, g.block_size, g.texture, a.atlas[0], a.atlas[1]);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    if (!std::strcmp(argv[1], "ground")) {
        return write_ground(argc, argv);
    }
    if (!std::strcmp(argv[1], "scene")) {
        return argc == 3 ? scene_writer::write_scene(argv[2]) : usage();
    }
    static ARGS a;
    a.out = argv[2];
    a.shapes[0].kind = argv[1];
    a.shape_count = 1;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--then") && i + 1 < argc && a.shape_count < 32) {
            a.shapes[a.shape_count++].kind = argv[++i];
            continue;
        }
        if (!parse_option(argc, argv, &i, &a)) {
            std::fprintf(stderr, "kt_mesh: cannot use option %s\n", argv[i]);
            return usage();
        }
    }
    const MESH_MATERIAL& m = a.head.material;
    if (a.head.has_texture() && m.diffuse.a < 1.0f && !ends_with_tga(a.head.texture)) {
        std::fprintf(stderr, "kt_mesh: warning: a see-through mesh takes a .tga texture, not %s\n", a.head.texture);
    }
    return !std::strcmp(argv[1], "tween") ? write_tween(a) : write_static(a);
}
