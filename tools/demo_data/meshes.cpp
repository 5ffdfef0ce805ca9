#include "meshes.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "demo_checks.h"
#include "demo_random.h"
#include "graphics/mesh_builder.h"
#include "platform/d3dx_math.h"

namespace demo_meshes {

namespace {

enum class LOOK { MATTE, SHINY, SKY, WATER };

MESH_FILE_HEAD head_for(const char* texture, LOOK look)
{
    MESH_FILE_HEAD head;
    head.set_texture(texture);
    MESH_MATERIAL& m = head.material;
    switch (look) {
    case LOOK::MATTE:
        break;
    case LOOK::SHINY:
        m.specular = {0.35f, 0.35f, 0.35f, 1.0f};
        m.power = 24.0f;
        break;
    case LOOK::SKY:
        // Lit by nothing: the picture shows as painted.
        m.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        m.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        m.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
        break;
    case LOOK::WATER:
        m.diffuse = {1.0f, 1.0f, 1.0f, 0.75f};
        m.specular = {0.6f, 0.6f, 0.6f, 1.0f};
        m.power = 30.0f;
        break;
    }
    return head;
}

// Texture coordinates of vertices [first, last) moved into one part of an atlas.
void place_uvs(MESH_FILE_DATA* mesh, int first, int last, float u0, float v0, float su, float sv)
{
    for (int i = first; i < last; i++) {
        MESH_VERTEX* v = mesh->vertices.at(i);
        v->u = u0 + v->u * su;
        v->v = v0 + v->v * sv;
    }
}

bool ends_with_tga(const char* name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && (!std::strcmp(name + n - 4, ".tga") || !std::strcmp(name + n - 4, ".TGA"));
}

// Front faces are wound clockwise: the cross product of a triangle's two edges
// from its first corner points the way its vertex normals do.
bool faces_agree_with_normals(const MESH_FILE_DATA& mesh, std::string* why)
{
    const MESH_VERTEX* v = mesh.vertices.get_data();
    const WORD* idx = mesh.indices.get_data();
    for (int t = 0; t < mesh.get_triangle_count(); t++) {
        const MESH_VERTEX &a = v[idx[3 * t]], &b = v[idx[3 * t + 1]], &c = v[idx[3 * t + 2]];
        D3DXVECTOR3 e1 = b.position - a.position, e2 = c.position - a.position, n;
        D3DXVec3Cross(&n, &e1, &e2);
        D3DXVECTOR3 normals = a.normal + b.normal + c.normal;
        if (D3DXVec3Dot(&n, &n) > 1e-12f && D3DXVec3Dot(&n, &normals) <= 0.0f) {
            *why = "triangle " + std::to_string(t) + " is wound against its normals (front faces are clockwise)";
            return false;
        }
    }
    return true;
}

bool within_reach(const MESH_FILE_DATA& mesh, float reach, std::string* why)
{
    for (int i = 0; i < mesh.get_vertex_count(); i++) {
        const D3DXVECTOR3& p = mesh.vertices.get_data()[i].position;
        if (D3DXVec3Length(&p) > reach) {
            *why = "vertex " + std::to_string(i) + " lies " + std::to_string(D3DXVec3Length(&p)) +
                   " units out, beyond the " + std::to_string(reach) + " the sky may reach";
            return false;
        }
    }
    return true;
}

// The checks every mesh passes before it is written, and the texture it names.
bool mesh_is_sound(DEMO_TREE* tree, const std::string& rel, const MESH_FILE_HEAD& head, ROLE role,
                   const MESH_FILE_DATA* const* meshes, int count)
{
    std::string why;
    if (!demo_checks::name_fits(head.texture, &why)) return tree->fail(rel, why);
    if (head.material.diffuse.a < 1.0f && head.has_texture() && !ends_with_tga(head.texture)) {
        return tree->fail(rel, std::string("a see-through mesh takes a .tga texture, not ") + head.texture);
    }
    for (int i = 0; i < count; i++) {
        if (const char* fault = meshes[i]->find_fault()) return tree->fail(rel, fault);
        if (!faces_agree_with_normals(*meshes[i], &why)) return tree->fail(rel, why);
        if (role == ROLE::GROUND && !demo_checks::is_flat_ground(*meshes[i], &why)) return tree->fail(rel, why);
        if (role == ROLE::SKY && !within_reach(*meshes[i], SKY_REACH, &why)) return tree->fail(rel, why);
    }
    if (head.has_texture()) {
        tree->expect_file(rel, tree->data_path(PATH_INTERFACE::TEXTURES, head.texture));
    }
    return true;
}

// Enters a mesh record (static or tweened) that the engine's reader of its
// kind must read back unchanged.
template <class RECORD>
void add_record(DEMO_TREE* tree, const std::string& rel, std::shared_ptr<RECORD> record, const char* reader)
{
    auto check = [record, reader](const char* path, std::string* why) {
        RECORD back;
        if (!back.load(path)) {
            *why = std::string("the ") + reader + " refuses it (the log tells why)";
            return false;
        }
        if (!back.equals(record.get())) {
            *why = "what the reader gets differs from what was written";
            return false;
        }
        return true;
    };
    tree->add_file(rel, [record](const char* path) { return record->save(path) != FALSE; }, check,
                   DEMO_TREE::DERIVED::SHADOW_TABLE);
}

// Builds the builder's shapes into a mesh with a texture and look.
void finish(MESH_BUILDER* b, const char* texture, LOOK look, MESH_FILE_DATA* out)
{
    const MESH_FILE_HEAD head = head_for(texture, look);
    b->to_mesh(out, &head);
}

SHAPE_TRANSFORM placed(float x, float y, float z, float pitch = 0, float yaw = 0, float roll = 0)
{
    SHAPE_TRANSFORM t;
    t.translation = D3DXVECTOR3(x, y, z);
    t.rotation = D3DXVECTOR3(pitch, yaw, roll);
    return t;
}

SHAPE_TRANSFORM scaled_at(float sx, float sy, float sz, float x, float y, float z)
{
    SHAPE_TRANSFORM t = placed(x, y, z);
    t.scale = D3DXVECTOR3(sx, sy, sz);
    return t;
}

// A lumpy surface: points pushed out along their direction from the origin.
struct LUMPS {
    float amount;
    uint32_t seed;
};

D3DXVECTOR3 lumpy(const D3DXVECTOR3& p, const void* ctx)
{
    const LUMPS* l = static_cast<const LUMPS*>(ctx);
    const float n = (demo_random::value_noise(p.x * 1.7f + 9, p.y * 1.7f + 9, 1 << 20, l->seed) +
                     demo_random::value_noise(p.y * 1.7f + 9, p.z * 1.7f + 9, 1 << 20, l->seed + 1) +
                     demo_random::value_noise(p.z * 1.7f + 9, p.x * 1.7f + 9, 1 << 20, l->seed + 2)) / 3.0f;
    return p * (1.0f + l->amount * (n - 0.5f) * 2.0f);
}

// The rock's underside is cut flat and the rock stands on y = 0.
D3DXVECTOR3 rock_base(const D3DXVECTOR3& p, const void* ctx)
{
    const float cut = *static_cast<const float*>(ctx);
    return D3DXVECTOR3(p.x, std::fmax(p.y, cut) - cut, p.z);
}

void write_rock(DEMO_TREE* tree, const char* name, float radius, D3DXVECTOR3 stretch, uint32_t seed)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM t = scaled_at(stretch.x, stretch.y, stretch.z, 0, 0, 0);
    b.add_sphere(radius, 16, 10, &t);
    const LUMPS lumps{0.28f, seed};
    b.deform(lumpy, &lumps);
    const float cut = -radius * stretch.y * 0.35f;
    b.deform(rock_base, &cut);
    MESH_FILE_DATA mesh;
    finish(&b, "Rock.bmp", LOOK::MATTE, &mesh);
    write_mesh(tree, name, mesh);
}

// A fir (two cones) or a broadleaf (a lumpy ball) on a trunk; bark and leaves
// share one picture, bark on its left half.
void write_tree(DEMO_TREE* tree, const char* name, bool fir)
{
    MESH_BUILDER b;
    if (fir) {
        SHAPE_TRANSFORM low = placed(0, 2.9f, 0), high = placed(0, 4.3f, 0);
        b.add_cone(1.5f, 2.8f, 12, &low);
        b.add_cone(1.05f, 2.2f, 12, &high);
    } else {
        SHAPE_TRANSFORM crown = scaled_at(1.0f, 0.85f, 1.0f, 0, 3.2f, 0);
        b.add_sphere(1.6f, 12, 8, &crown);
        const LUMPS lumps{0.22f, fir ? 201u : 202u};
        b.deform(lumpy, &lumps);
    }
    const int leaves = b.get_vertex_count();
    SHAPE_TRANSFORM trunk = placed(0, 1.0f, 0);
    b.add_cylinder(0.22f, 2.0f, 8, 1, &trunk);
    MESH_FILE_DATA mesh;
    finish(&b, "Tree.bmp", LOOK::MATTE, &mesh);
    place_uvs(&mesh, 0, leaves, 0.5f, 0.0f, 0.5f, 1.0f);
    place_uvs(&mesh, leaves, mesh.get_vertex_count(), 0.0f, 0.0f, 0.5f, 1.0f);
    write_mesh(tree, name, mesh);
}

// Walls and a gable roof with its ridge along x; walls on the upper half of the
// picture, the roof on the lower.
void write_house(DEMO_TREE* tree, const char* name, float width, float height, float depth)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM walls = placed(0, height * 0.5f, 0);
    b.add_box(width, height, depth, &walls);
    const int wall_vertices = b.get_vertex_count();
    // A three-sided prism turned on its side: one corner up, the eaves past the walls.
    const float r = (depth * 0.5f + 0.4f) / 0.866f;
    SHAPE_TRANSFORM roof = placed(0, height + 0.5f * r * 0.6f, 0, 0, 0, 90);
    roof.scale = D3DXVECTOR3(0.6f, 1.0f, 1.0f);
    b.add_prism(r, width + 0.6f, 3, &roof);
    MESH_FILE_DATA mesh;
    finish(&b, "House.bmp", LOOK::MATTE, &mesh);
    place_uvs(&mesh, 0, wall_vertices, 0, 0, 1, 0.5f);
    place_uvs(&mesh, wall_vertices, mesh.get_vertex_count(), 0, 0.5f, 1, 0.5f);
    write_mesh(tree, name, mesh);
}

void write_bunker(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM base = placed(0, 0.8f, 0), top = placed(0, 1.9f, 0);
    b.add_box(5.0f, 1.6f, 4.0f, &base);
    b.add_box(3.6f, 0.6f, 2.8f, &top);
    MESH_FILE_DATA mesh;
    finish(&b, "Bunker.bmp", LOOK::MATTE, &mesh);
    write_mesh(tree, "Bunker.MSH", mesh);

    // Its wreck: the walls broken down to a low heap of slabs and rubble.
    MESH_BUILDER w;
    SHAPE_TRANSFORM slab = placed(-0.6f, 0.3f, 0.2f, 0, 20, 8), tilted = placed(1.3f, 0.45f, -0.4f, 14, -10, -22);
    w.add_box(3.4f, 0.6f, 3.0f, &slab);
    w.add_box(2.2f, 0.5f, 1.6f, &tilted);
    SHAPE_TRANSFORM heap = scaled_at(1.6f, 0.5f, 1.2f, 0.4f, 0, 1.2f);
    w.add_sphere(1.0f, 10, 6, &heap);
    finish(&w, "Bunker.bmp", LOOK::MATTE, &mesh);
    write_mesh(tree, "BunkerWreck.MSH", mesh);
}

// A wedge rising towards +z: the box's top pulled down at its near end.
D3DXVECTOR3 wedge(const D3DXVECTOR3& p, const void* ctx)
{
    const float depth = *static_cast<const float*>(ctx);
    const float rise = (p.z + depth * 0.5f) / depth;  // 0 at the near end, 1 at the far end
    return D3DXVECTOR3(p.x, p.y > 0.01f ? p.y * (0.05f + 0.95f * rise) : p.y, p.z);
}

void write_ramp(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    const float depth = 6.0f;
    SHAPE_TRANSFORM t = placed(0, 0.8f, 0);
    b.add_box(4.0f, 1.6f, depth, &t);
    b.deform(wedge, &depth);
    MESH_FILE_DATA mesh;
    finish(&b, "Metal.bmp", LOOK::SHINY, &mesh);
    write_mesh(tree, "Ramp.MSH", mesh);
}

// A flat square of cells at y = 0 with its picture repeated `repeat` times.
void write_flat(DEMO_TREE* tree, const char* name, const char* texture, LOOK look, float size, int cells,
                float repeat, ROLE role)
{
    MESH_BUILDER b;
    b.add_grid(size, size, cells, cells);
    MESH_FILE_DATA mesh;
    finish(&b, texture, look, &mesh);
    place_uvs(&mesh, 0, mesh.get_vertex_count(), 0, 0, repeat, repeat);
    write_mesh(tree, name, mesh, role);
}

void write_sky(DEMO_TREE* tree)
{
    for (int face = 0; face < SKY_FACES; face++) {
        MESH_FILE_DATA mesh;
        if (build_sky_face(face, &mesh)) {
            write_mesh(tree, (std::string("Sky") + sky_face_name(face) + ".MSH").c_str(), mesh, ROLE::SKY);
        }
    }
}

void write_heli(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM cabin = scaled_at(1.0f, 0.85f, 1.7f, 0, 1.25f, 0.3f);
    b.add_sphere(1.0f, 16, 10, &cabin);
    SHAPE_TRANSFORM boom = placed(0, 1.45f, -2.3f, 90);
    b.add_cylinder(0.2f, 3.0f, 8, 1, &boom);
    SHAPE_TRANSFORM fin = placed(0, 1.95f, -3.7f), wing = placed(0, 1.45f, -3.4f), mast = placed(0, 2.25f, 0.2f);
    b.add_box(0.1f, 1.0f, 0.7f, &fin);
    b.add_box(1.4f, 0.08f, 0.4f, &wing);
    b.add_cylinder(0.1f, 0.5f, 8, 1, &mast);
    for (float side : {-1.0f, 1.0f}) {
        SHAPE_TRANSFORM skid = placed(side * 0.75f, 0.1f, 0.2f, 90);
        b.add_cylinder(0.06f, 2.8f, 6, 1, &skid);
        for (float z : {0.9f, -0.5f}) {
            SHAPE_TRANSFORM strut = placed(side * 0.65f, 0.45f, z, 0, 0, side * 12.0f);
            b.add_box(0.08f, 0.7f, 0.08f, &strut);
        }
    }
    MESH_FILE_DATA body;
    finish(&b, "HeliSkin.bmp", LOOK::SHINY, &body);
    write_mesh(tree, "Heli.MSH", body);
    // The rotor is a disc of blurred blades that the helicopter's scene spins.
    write_flat(tree, "HeliRotor.MSH", "Rotor.tga", LOOK::MATTE, 7.5f, 1, 1.0f, ROLE::SCENERY);
}

void write_jeep(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM chassis = placed(0, 0.75f, 0), bonnet = placed(0, 1.15f, 1.1f), seats = placed(0, 1.2f, -0.5f);
    b.add_box(2.0f, 0.55f, 3.8f, &chassis);
    b.add_box(1.9f, 0.3f, 1.3f, &bonnet);
    b.add_box(1.7f, 0.45f, 1.2f, &seats);
    SHAPE_TRANSFORM screen = placed(0, 1.55f, 0.35f, -15), bar = placed(0, 1.95f, -1.1f);
    b.add_box(1.8f, 0.55f, 0.06f, &screen);
    b.add_box(1.8f, 0.08f, 0.08f, &bar);
    for (float side : {-1.0f, 1.0f}) {
        SHAPE_TRANSFORM upright = placed(side * 0.86f, 1.5f, -1.1f);
        b.add_box(0.08f, 0.9f, 0.08f, &upright);
    }
    MESH_FILE_DATA body;
    finish(&b, "JeepSkin.bmp", LOOK::SHINY, &body);
    write_mesh(tree, "Jeep.MSH", body);

    // One tyre about the x axis at the origin; the jeep's scene places four.
    MESH_BUILDER t;
    SHAPE_TRANSFORM axle = placed(0, 0, 0, 0, 0, 90);
    t.add_cylinder(0.42f, 0.34f, 16, 1, &axle);
    MESH_FILE_DATA tyre;
    finish(&t, "Tyre.bmp", LOOK::MATTE, &tyre);
    write_mesh(tree, "JeepTyre.MSH", tyre);

    // The turret the jeep and the boat carry: a swivel block and a barrel along +z.
    MESH_BUILDER g;
    SHAPE_TRANSFORM block = placed(0, 0.15f, 0), barrel = placed(0, 0.22f, 0.55f, 90);
    g.add_box(0.4f, 0.3f, 0.5f, &block);
    g.add_cylinder(0.06f, 1.0f, 8, 1, &barrel);
    MESH_FILE_DATA gun;
    finish(&g, "Metal.bmp", LOOK::SHINY, &gun);
    write_mesh(tree, "VehicleGun.MSH", gun);
}

// The hull narrows to a bow at +z, with a V-shaped bottom that rises there.
D3DXVECTOR3 hull(const D3DXVECTOR3& p, const void*)
{
    const float bow = std::fmin(std::fmax((p.z - 0.8f) / 1.7f, 0.0f), 1.0f);
    float x = p.x * (1.0f - 0.92f * bow * bow), y = p.y;
    if (p.y < 0.0f) {
        x *= 0.55f;
        y += 0.5f * bow;
    }
    return D3DXVECTOR3(x, y + 0.35f, p.z);
}

void write_boat(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    b.add_box(2.2f, 1.0f, 5.0f);
    b.deform(hull, nullptr);
    SHAPE_TRANSFORM cabin = placed(0, 1.25f, -0.6f), screen = placed(0, 1.55f, 0.12f, -20);
    b.add_box(1.3f, 0.8f, 1.3f, &cabin);
    b.add_box(1.2f, 0.5f, 0.05f, &screen);
    MESH_FILE_DATA mesh;
    finish(&b, "BoatSkin.bmp", LOOK::SHINY, &mesh);
    write_mesh(tree, "Boat.MSH", mesh);

    // The rudder blade, hanging below its hinge at the origin.
    MESH_BUILDER r;
    SHAPE_TRANSFORM blade = placed(0, -0.3f, -0.25f);
    r.add_box(0.06f, 0.6f, 0.5f, &blade);
    MESH_FILE_DATA rudder;
    finish(&r, "Metal.bmp", LOOK::SHINY, &rudder);
    write_mesh(tree, "BoatRudder.MSH", rudder);
}

// A radio mast on a small foot, its lamp housing at the top (y 7).
void write_mast(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM foot = placed(0, 0.2f, 0), pole = placed(0, 3.6f, 0), lamp = placed(0, 7.0f, 0);
    b.add_box(0.8f, 0.4f, 0.8f, &foot);
    b.add_cylinder(0.1f, 6.8f, 8, 1, &pole);
    b.add_box(0.3f, 0.3f, 0.3f, &lamp);
    for (float y : {2.5f, 4.5f}) {
        SHAPE_TRANSFORM arm = placed(0, y, 0, 0, 0, 90);
        b.add_cylinder(0.04f, 1.4f, 6, 1, &arm);
    }
    MESH_FILE_DATA mesh;
    finish(&b, "Metal.bmp", LOOK::SHINY, &mesh);
    write_mesh(tree, "Mast.MSH", mesh);
}

// A round pond's water: a flat disc of radius 10 just above y = 0, its picture
// repeated four times across. (Meshes come at the size they are shown: a
// scaled placement would also scale the normals the lighting takes.)
void write_pond(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM t = placed(0, 0.005f, 0);
    b.add_cylinder(10.0f, 0.01f, 40, 1, &t);
    MESH_FILE_DATA mesh;
    finish(&b, "River.tga", LOOK::WATER, &mesh);
    place_uvs(&mesh, 0, mesh.get_vertex_count(), 0, 0, 1.5f, 1.5f);
    write_mesh(tree, "Pond.MSH", mesh);
}

// A long low dune of sand, `radius` to either side, `height` a fraction of it
// high and `depth` deep: "Dune.MSH" stands on the horizon, the great
// "FarDune.MSH" closes a valley at the far clip. Built to size, not scaled:
// the fixed-function lighting would darken a scaled normal.
struct DUNE {
    const char* name;
    float radius, height, depth;
    int slices, stacks;
    float lumps;  // the bumps, a fraction of the size
    uint32_t seed;
    float u_repeat, v_repeat;
};

void write_dune(DEMO_TREE* tree, const DUNE& d)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM t = scaled_at(1.0f, d.height, d.depth, 0, 0, 0);
    b.add_sphere(d.radius, d.slices, d.stacks, &t);
    const LUMPS lumps{d.lumps, d.seed};
    b.deform(lumpy, &lumps);
    const float cut = -1.0f;
    b.deform(rock_base, &cut);
    MESH_FILE_DATA mesh;
    finish(&b, "Sand.bmp", LOOK::MATTE, &mesh);
    place_uvs(&mesh, 0, mesh.get_vertex_count(), 0, 0, d.u_repeat, d.v_repeat);
    write_mesh(tree, d.name, mesh);
}

// A concrete road bridge 34 long (along x) on three piers, its deck at y 3.
void write_bridge(DEMO_TREE* tree)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM deck = placed(0, 3.0f, 0);
    b.add_box(34.0f, 0.7f, 6.0f, &deck);
    for (float x : {-9.0f, 0.0f, 9.0f}) {
        SHAPE_TRANSFORM pier = placed(x, 1.35f, 0);
        b.add_box(1.2f, 2.7f, 3.0f, &pier);
    }
    for (float z : {-2.8f, 2.8f}) {
        SHAPE_TRANSFORM rail = placed(0, 3.65f, z);
        b.add_box(34.0f, 0.6f, 0.3f, &rail);
    }
    MESH_FILE_DATA mesh;
    finish(&b, "Bunker.bmp", LOOK::MATTE, &mesh);
    write_mesh(tree, "Bridge.MSH", mesh);
}

void write_vehicles(DEMO_TREE* tree)
{
    write_heli(tree);
    write_jeep(tree);
    write_boat(tree);
}

// Builds the builder's shapes with a texture and look and writes the mesh.
void write_built(DEMO_TREE* tree, const char* name, MESH_BUILDER* b, const char* texture, LOOK look)
{
    MESH_FILE_DATA mesh;
    finish(b, texture, look, &mesh);
    write_mesh(tree, name, mesh);
}

// The shots: a glowing tracer, a finned rocket (the helicopter's and the
// enemies' missile), the enemies' glowing ball and a finned bomb; and the
// flash a shot shows where it explodes, a flat star lying on the ground plane.
void write_shots(DEMO_TREE* tree)
{
    MESH_BUILDER bullet;
    SHAPE_TRANSFORM tracer = scaled_at(0.6f, 0.6f, 2.4f, 0, 0, 0);
    bullet.add_sphere(0.18f, 8, 6, &tracer);
    write_built(tree, "Bullet.MSH", &bullet, "ShotGlow.bmp", LOOK::SKY);

    MESH_BUILDER rocket;
    SHAPE_TRANSFORM tube = placed(0, 0, 0, 90), nose = placed(0, 0, 0.55f, 90);
    rocket.add_cylinder(0.13f, 1.1f, 8, 1, &tube);
    rocket.add_cone(0.13f, 0.35f, 8, &nose);
    for (float roll : {0.0f, 90.0f}) {
        SHAPE_TRANSFORM fin = placed(0, 0, -0.45f, 0, 0, roll);
        rocket.add_box(0.55f, 0.04f, 0.25f, &fin);
    }
    write_built(tree, "Rocket.MSH", &rocket, "Metal.bmp", LOOK::SHINY);

    MESH_BUILDER ball;
    ball.add_sphere(0.35f, 10, 8);
    write_built(tree, "EnemyShot.MSH", &ball, "EnemyGlow.bmp", LOOK::SKY);

    MESH_BUILDER bomb;
    SHAPE_TRANSFORM shell = scaled_at(1.0f, 1.0f, 1.8f, 0, 0, 0);
    bomb.add_sphere(0.3f, 10, 8, &shell);
    for (float roll : {0.0f, 90.0f}) {
        SHAPE_TRANSFORM fin = placed(0, 0, -0.55f, 0, 0, roll);
        bomb.add_box(0.7f, 0.04f, 0.3f, &fin);
    }
    write_built(tree, "Bomb.MSH", &bomb, "EnemySkin.bmp", LOOK::SHINY);

    // The drone's body between its flapping wings: the part its hits land on
    // (a tweened mesh takes none).
    MESH_BUILDER drone;
    SHAPE_TRANSFORM body = scaled_at(0.8f, 0.6f, 2.2f, 0, 0, 0);
    drone.add_sphere(0.35f, 10, 8, &body);
    write_built(tree, "DroneBody.MSH", &drone, "Bird.bmp", LOOK::MATTE);

    MESH_BUILDER flash;
    flash.add_grid(3.0f, 3.0f, 1, 1);
    write_built(tree, "Flash.MSH", &flash, "Spark.tga", LOOK::SKY);
}

// The enemies: a tank's hull on its tracks and its turret (barrel along +z,
// the way an enemy faces the players), the gunship boss's body with stub wings
// and gun pods, and the bar an enemy shows its hit points on.
void write_enemies(DEMO_TREE* tree)
{
    MESH_BUILDER hull;
    SHAPE_TRANSFORM body = placed(0, 0.9f, 0), front = placed(0, 0.75f, 2.1f, -30);
    hull.add_box(2.8f, 0.8f, 4.0f, &body);
    hull.add_box(2.6f, 0.5f, 0.8f, &front);
    for (float side : {-1.0f, 1.0f}) {
        SHAPE_TRANSFORM track = placed(side * 1.55f, 0.45f, 0);
        hull.add_box(0.6f, 0.9f, 4.4f, &track);
    }
    write_built(tree, "TankBody.MSH", &hull, "EnemySkin.bmp", LOOK::MATTE);

    MESH_BUILDER turret;
    SHAPE_TRANSFORM dome = scaled_at(1.0f, 0.5f, 1.2f, 0, 0.2f, 0), barrel = placed(0, 0.35f, 1.6f, 90);
    turret.add_sphere(1.0f, 12, 8, &dome);
    turret.add_cylinder(0.14f, 2.4f, 8, 1, &barrel);
    write_built(tree, "TankTurret.MSH", &turret, "EnemySkin.bmp", LOOK::SHINY);

    MESH_BUILDER ship;
    SHAPE_TRANSFORM cabin = scaled_at(1.6f, 1.0f, 3.2f, 0, 0, 0.6f), tail = placed(0, 0.3f, -4.4f, 90);
    ship.add_sphere(1.2f, 16, 10, &cabin);
    ship.add_cylinder(0.35f, 4.0f, 8, 1, &tail);
    SHAPE_TRANSFORM wings = placed(0, -0.2f, 0.2f), fin = placed(0, 1.0f, -6.2f);
    ship.add_box(6.0f, 0.2f, 1.2f, &wings);
    ship.add_box(0.2f, 1.8f, 1.0f, &fin);
    for (float side : {-1.0f, 1.0f}) {
        SHAPE_TRANSFORM pod = placed(side * 2.8f, -0.5f, 0.5f, 90);
        ship.add_cylinder(0.3f, 1.8f, 8, 1, &pod);
    }
    write_built(tree, "Gunship.MSH", &ship, "EnemySkin.bmp", LOOK::SHINY);

    // The bar faces a viewer looking along +z; the display turns it to the
    // camera and swaps its picture.
    MESH_BUILDER bar;
    bar.add_quad(3.0f, 0.45f);
    write_built(tree, "EnemyBar.MSH", &bar, "Enemy_HP_00.tga", LOOK::SKY);
}

// The loading screen: a backdrop facing the eye and the glowing block of its
// progress bar.
void write_loader(DEMO_TREE* tree)
{
    MESH_BUILDER back;
    back.add_quad(16.0f, 12.0f);
    write_built(tree, "LoaderBack.MSH", &back, "LoaderBack.bmp", LOOK::SKY);
    MESH_BUILDER bar;
    bar.add_quad(0.9f, 0.3f);
    write_built(tree, "LoaderBar.MSH", &bar, "ShotGlow.bmp", LOOK::SKY);
}

// The bonuses: a cut gem and three crates told apart by their skins.
void write_bonuses(DEMO_TREE* tree)
{
    MESH_BUILDER gem;
    SHAPE_TRANSFORM tall = scaled_at(1.0f, 1.4f, 1.0f, 0, 0, 0);
    gem.add_sphere(0.6f, 6, 3, &tall);
    write_built(tree, "Gem.MSH", &gem, "ShotGlow.bmp", LOOK::SHINY);
    const struct {
        const char* name;
        const char* skin;
    } crates[] = {{"WeaponCrate.MSH", "Metal.bmp"}, {"LifeCrate.MSH", "HeliSkin.bmp"}, {"RepairCrate.MSH", "JeepSkin.bmp"}};
    for (const auto& c : crates) {
        MESH_BUILDER b;
        b.add_box(1.1f, 1.1f, 1.1f);
        write_built(tree, c.name, &b, c.skin, LOOK::SHINY);
    }
}

// A bird of two flapping wings, with a coarser copy for the distance.
void write_bird(DEMO_TREE* tree)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::MESHES, "Bird.TWM");
    TWEEN_SHAPE shape;
    shape.kind = TWEEN_SHAPE::FLAP;
    shape.size = 2.0f;
    shape.detail = 16;
    shape.keyframes = 5;
    shape.levels = 2;
    shape.lod_distance = 40.0f;
    shape.amplitude = 35.0f;
    shape.period = 0.8f;
    const MESH_FILE_HEAD head = head_for("Bird.bmp", LOOK::MATTE);
    std::vector<MESH_FILE_DATA> frames(size_t(shape.keyframes * shape.levels));
    std::vector<const MESH_FILE_DATA*> list;
    for (int level = 0; level < shape.levels; level++) {
        for (int k = 0; k < shape.keyframes; k++) {
            MESH_FILE_DATA* frame = &frames[size_t(level * shape.keyframes + k)];
            build_tween_keyframe(shape, level, k, frame);
            list.push_back(frame);
        }
    }
    auto tween = std::make_shared<TWEEN_FILE_DATA>();
    if (!mesh_is_sound(tree, rel, head, ROLE::SCENERY, list.data(), int(list.size()))) return;
    if (!build_tween_shape(shape, &head, tween.get()) || tween->levels.get_count() != 2) {
        tree->fail(rel, "the tweened mesh cannot be built with two levels of detail");
        return;
    }
    add_record(tree, rel, tween, "tweened-mesh reader");
}

}  // namespace

void write_river(DEMO_TREE* tree, const char* name, float width, float length, float (*centre_x)(float z))
{
    MESH_BUILDER b;
    b.add_grid(width, length, int(width / 4.0f) + 1, int(length / 4.0f));
    struct BEND {
        float (*centre_x)(float z);
    };
    const BEND bend{centre_x};
    b.deform([](const D3DXVECTOR3& p, const void* ctx) {
        return D3DXVECTOR3(p.x + static_cast<const BEND*>(ctx)->centre_x(p.z), p.y, p.z);
    }, &bend);
    MESH_FILE_DATA mesh;
    finish(&b, "River.tga", LOOK::WATER, &mesh);
    // One picture about every 20 units.
    place_uvs(&mesh, 0, mesh.get_vertex_count(), 0, 0, width / 20.0f, length / 20.0f);
    write_mesh(tree, name, mesh);
}

void write_mesh(DEMO_TREE* tree, const char* name, const MESH_FILE_DATA& source, ROLE role)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::MESHES, name);
    auto mesh = std::make_shared<MESH_FILE_DATA>();
    mesh->copy_from(&source);
    const MESH_FILE_DATA* list[] = {mesh.get()};
    if (!mesh_is_sound(tree, rel, mesh->head, role, list, 1)) return;
    add_record(tree, rel, mesh, "mesh reader");
}

const char* sky_face_name(int face)
{
    static const char* const names[SKY_FACES] = {"Front", "Right", "Back", "Left", "Top", "Bottom"};
    return face >= 0 && face < SKY_FACES ? names[face] : "";
}

namespace {

// The whole face of the box, as its picture is painted.
bool build_sky_quad(int face, MESH_FILE_DATA* out)
{
    if (face < 0 || face >= SKY_FACES) return false;
    const float h = SKY_SIZE * 0.5f;
    // A quad faces -z; each face is turned to look at the centre, then moved out.
    static const float turn[SKY_FACES][2] = {{0, 0}, {0, 90}, {0, 180}, {0, 270}, {-90, 0}, {90, 0}};
    static const float out_dir[SKY_FACES][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    SHAPE_TRANSFORM t = placed(out_dir[face][0] * h, out_dir[face][1] * h, out_dir[face][2] * h, turn[face][0],
                               turn[face][1]);
    MESH_BUILDER b;
    b.add_quad(SKY_SIZE, SKY_SIZE, &t);
    finish(&b, (std::string("Sky") + sky_face_name(face) + ".bmp").c_str(), LOOK::SKY, out);
    const float inset = 0.5f / SKY_PICTURE_SIZE;
    for (int i = 0; i < out->get_vertex_count(); i++) {
        MESH_VERTEX* v = out->vertices.at(i);
        // Neighbouring faces meet in exactly the same corners: no crack between them.
        v->position = D3DXVECTOR3(std::round(v->position.x * 1024) / 1024, std::round(v->position.y * 1024) / 1024,
                                  std::round(v->position.z * 1024) / 1024);
        v->u = inset + v->u * (1.0f - 2.0f * inset);
        v->v = inset + v->v * (1.0f - 2.0f * inset);
    }
    return out->get_vertex_count() == 4;
}

}  // namespace

bool build_sky_face(int face, MESH_FILE_DATA* out)
{
    if (!build_sky_quad(face, out)) return false;
    const float floor = -SKY_BAND_DEPTH;
    MESH_VERTEX* v = out->vertices.at(0);
    bool above = false;
    for (int i = 0; i < 4; i++) above = above || v[i].position.y > floor;
    if (!above) return false;  // the bottom: wholly under the band
    // A side face's lower corners move up its edges to the band's floor, their
    // texture coordinates with them: the part left shows the picture as before.
    for (int i = 0; i < 4; i++) {
        if (v[i].position.y >= floor) continue;
        for (int j = 0; j < 4; j++) {
            const MESH_VERTEX& top = v[j];
            if (top.position.y <= floor || top.position.x != v[i].position.x || top.position.z != v[i].position.z) continue;
            const float s = (floor - v[i].position.y) / (top.position.y - v[i].position.y);
            v[i].position.y = floor;
            v[i].u += (top.u - v[i].u) * s;
            v[i].v += (top.v - v[i].v) * s;
            break;
        }
        if (v[i].position.y != floor) return false;
    }
    return true;
}

bool sky_face_drawn(int face)
{
    MESH_FILE_DATA mesh;
    return build_sky_face(face, &mesh);
}

D3DXVECTOR3 SKY_FRAME::point(float u, float v) const { return origin + along_u * u + along_v * v; }

bool get_sky_frame(int face, SKY_FRAME* out)
{
    MESH_FILE_DATA mesh;
    if (!build_sky_quad(face, &mesh)) return false;
    // The quad's corners by their texture coordinates: low or high u and v.
    const MESH_VERTEX* corner[2][2] = {};
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 4; i++) {
        const MESH_VERTEX& v = mesh.vertices.get_data()[i];
        corner[v.u > 0.5f][v.v > 0.5f] = &v;
        lo = std::fmin(lo, v.u);
        hi = std::fmax(hi, v.u);
    }
    if (!corner[0][0] || !corner[1][0] || !corner[0][1] || hi <= lo) return false;
    out->along_u = (corner[1][0]->position - corner[0][0]->position) * (1.0f / (hi - lo));
    out->along_v = (corner[0][1]->position - corner[0][0]->position) * (1.0f / (hi - lo));
    out->origin = corner[0][0]->position - out->along_u * lo - out->along_v * lo;
    return true;
}

void write_meshes(DEMO_TREE* tree)
{
    write_sky(tree);
    write_flat(tree, "GroundDesert.MSH", "Sand.bmp", LOOK::MATTE, 60.0f, 12, 6.0f, ROLE::GROUND);
    write_flat(tree, "GroundRural.MSH", "Grass.bmp", LOOK::MATTE, 60.0f, 12, 6.0f, ROLE::GROUND);
    write_flat(tree, "GroundSuburbs.MSH", "Rock.bmp", LOOK::MATTE, 60.0f, 12, 6.0f, ROLE::GROUND);
    write_flat(tree, "Water.MSH", "Water.tga", LOOK::WATER, 60.0f, 12, 4.0f, ROLE::SCENERY);
    write_rock(tree, "Rock1.MSH", 1.4f, D3DXVECTOR3(1.0f, 0.8f, 1.1f), 301);
    write_rock(tree, "Rock2.MSH", 2.2f, D3DXVECTOR3(1.4f, 0.7f, 0.9f), 302);
    write_rock(tree, "Boulder.MSH", 4.5f, D3DXVECTOR3(1.3f, 0.75f, 1.0f), 303);
    write_tree(tree, "Fir.MSH", true);
    write_tree(tree, "Broadleaf.MSH", false);
    write_house(tree, "House1.MSH", 6.0f, 3.5f, 5.0f);
    write_house(tree, "House2.MSH", 5.0f, 6.0f, 5.0f);
    write_bunker(tree);
    write_ramp(tree);
    write_mast(tree);
    write_pond(tree);
    write_bridge(tree);
    write_dune(tree, {"Dune.MSH", 14.0f, 0.22f, 0.55f, 20, 10, 0.12f, 311, 4.0f, 2.0f});
    write_dune(tree, {"FarDune.MSH", 50.0f, 0.28f, 0.4f, 32, 12, 0.03f, 312, 14.0f, 4.0f});
    write_flat(tree, "Sea.MSH", "Water.tga", LOOK::WATER, 160.0f, 16, 10.0f, ROLE::SCENERY);
    write_flat(tree, "Helipad.MSH", "Helipad.bmp", LOOK::MATTE, 10.0f, 1, 1.0f, ROLE::SCENERY);
    write_vehicles(tree);
    write_bird(tree);
    write_shots(tree);
    write_enemies(tree);
    write_loader(tree);
    write_bonuses(tree);
}

}  // namespace demo_meshes
