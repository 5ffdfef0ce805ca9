#include "levels.h"

#include <string>

#include "actions.h"
#include "enemies.h"
#include "foundation/file_desc.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "meshes.h"
#include "pictures.h"
#include "posips.h"
#include "precreate.h"
#include "landscape.h"
#include "loader.h"
#include "scenes.h"
#include "vehicle_text.h"

namespace demo_levels {

using demo_scenes::place;

void write_levels(DEMO_TREE* tree)
{
    write_main_menu(tree);
    write_credits(tree);
    write_desert00(tree);
    for (const char* level : {"MainMenu", "Credits", "Desert00"}) {
        write_player_vehicles(tree, level);
        write_landscape(tree, level);
        demo_posips::write_collection(tree, level);
    }
    demo_enemies::write_waves(tree, "MainMenu");
    demo_enemies::write_waves(tree, "Credits");
    demo_enemies::write_waves(tree, "Desert00", desert00_waves());
    write_campaign_precreate(tree, "Desert00");
    demo_loader::write_loader(tree, "MainMenu", {{"Korvantide", "", ""}}, false);
    demo_loader::write_loader(tree, "Credits", {{"Korvantide", "The makers of the game.", ""}}, false);
    demo_loader::write_loader(tree, "Desert00", {{"Level Desert00", "Up the river.", "Keep the boat afloat."}}, false);
    write_campaign(tree);
}

demo_enemies::WAVES desert00_waves()
{
    using W = demo_enemies::WAVES;
    W w;
    w.codes = {{'D', "Drone"}, {'T', "Tank"}};
    // Drones at the helicopter's height, tanks on the ground, each row 70
    // ahead of the scroll so it comes into view from the top; a wave every 3 s
    // (its height and its row, 1.5 s each) until the scroll stops.
    // Columns 5 apart: the drones over the river, the tanks on its banks.
    w.rows = {"Delay=1.5", "Dx=5", "z=70", "y=8", W::cells('D', {12, 14}), W::cells('D', {13}), "y=0",
              W::cells('T', {9}), "y=8", W::cells('D', {11, 13, 15}), "y=0", W::cells('T', {17}), "y=8",
              W::cells('D', {12, 15}), W::cells('D', {11, 14}), "y=0", W::cells('T', {9, 17}), "y=8",
              W::cells('D', {11, 13, 15}), W::cells('D', {13})};
    return w;
}

void write_campaign_precreate(DEMO_TREE* tree, const char* level, bool boss, int bunkers)
{
    demo_precreate::PRECREATE p;
    p.shots = {{"HeliGun", 30}, {"HeliRocket", 6}, {"JeepGun", 24}, {"EnemyBullet", 30}};
    p.enemies = {{"Drone", 8}, {"Tank", 4}};
    if (boss) {
        p.shots.push_back({"EnemyMissile", 6});
        p.shots.push_back({"Bomb", 8});
        p.enemies.push_back({"Gunship", 1});
    }
    p.posips = {{"HeliLoop", 1}};
    if (boss) {
        p.posips.push_back({demo_posips::CRASH_PATH, 1});
        p.bonuses.push_back({demo_landscape::GUNSHIP_DROP, 1});
    }
    if (bunkers > 0) p.bonuses.push_back({demo_landscape::BUNKER_DROP, bunkers});
    // A destroyed tank leaves a weapon upgrade.
    p.bonuses.push_back({"Weapon", 2});
    demo_precreate::write_precreate(tree, level, p);
}

void write_landscape(DEMO_TREE* tree, const char* level)
{
    // The demo levels lie on their ground files; the chain names no tile. The
    // file has no comment syntax: every word would be a tile.
    tree->add_bytes(tree->data_path(PATH_INTERFACE::LEVEL, "Landscape.txt", level), "\n",
                    [](const char* path, std::string* why) {
                        FILE_DESC f;
                        char word[FILE_DESC::NAME_LENGTH];
                        if (f.open_read(path) && !f.read_word(word)) return true;
                        *why = "the landscape reads a tile where none was written";
                        return false;
                    });
}

void write_player_vehicles(DEMO_TREE* tree, const char* level)
{
    demo_scenes::SCENE_SCOPE scope(tree, level);
    const D3DXMATRIX origin = place(D3DXVECTOR3(0, 0, 0));
    OBJ_COLLECTION* boat = demo_scenes::collection(nullptr, "Boat", origin);
    demo_scenes::simple(&scope, boat, "Hull", "Boat.MSH", origin);
    OBJ_COLLECTION* rudder = demo_scenes::collection(boat, "Rudder", place(D3DXVECTOR3(0, 0.4f, -2.45f)));
    demo_scenes::simple(&scope, rudder, "RudderBlade", "BoatRudder.MSH", origin);
    gun_turret(&scope, boat, place(D3DXVECTOR3(0, 1.0f, 1.2f)));
    OBJ_COLLECTION* const vehicles[] = {helicopter(&scope, nullptr, "Heli", origin, 1000.0f),
                                        jeep(&scope, nullptr, "Jeep", origin), boat};
    for (OBJ_COLLECTION* v : vehicles) {
        const std::string file = std::string(v->get_id()->c_str()) + ".dsc";
        demo_scenes::write_object_file(&scope, tree->data_path(PATH_INTERFACE::LEVEL_PLAYER, file.c_str(), level), v);
        delete v;
    }
    demo_vehicle_text::write_heli_text(tree, level);
    demo_vehicle_text::write_jeep_text(tree, level);
    demo_vehicle_text::write_boat_text(tree, level);
}

OBJ_COLLECTION* sky_box(demo_scenes::SCENE_SCOPE* scope, const char* id)
{
    OBJ_COLLECTION* sky = demo_scenes::collection(nullptr, id, place(D3DXVECTOR3(0, 0, 0)));
    for (int face = 0; face < demo_meshes::SKY_FACES; face++) {
        if (!demo_meshes::sky_face_drawn(face)) continue;
        const std::string name = std::string("Sky") + demo_meshes::sky_face_name(face);
        OBJ_SIMPLE* s = demo_scenes::simple(scope, sky, name.c_str(), (name + ".MSH").c_str(), place(D3DXVECTOR3(0, 0, 0)));
        // Painted light: the sky ignores the level's lights and writes no depth
        // (the main pass clears it anyway).
        s->render_states.set(RENDERSTATES::LIGHTING, FALSE);
        s->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    }
    return sky;
}

OBJ_COLLECTION* helicopter(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id,
                           const D3DXMATRIX& m, float rotor)
{
    OBJ_COLLECTION* heli = demo_scenes::collection(parent, id, m);
    demo_scenes::simple(scope, heli, "Body", "Heli.MSH", place(D3DXVECTOR3(0, 0, 0)));
    OBJ_COLLECTION* hub = demo_scenes::collection(heli, "RotorHub", place(D3DXVECTOR3(0, 2.52f, 0.2f)));
    demo_scenes::turn(hub, 0, rotor, 0);
    // The disc is see-through: it writes no depth, or the whole square it
    // stands on would hide the water (drawn after it when it sorts nearer).
    OBJ_SIMPLE* rotor_disc = demo_scenes::simple(scope, hub, "Rotor_NS", "HeliRotor.MSH", place(D3DXVECTOR3(0, 0, 0)));
    rotor_disc->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    return heli;
}

OBJ_COLLECTION* jeep(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m)
{
    OBJ_COLLECTION* j = demo_scenes::collection(parent, id, m);
    demo_scenes::simple(scope, j, "Body", "Jeep.MSH", place(D3DXVECTOR3(0, 0, 0)));
    // Each tyre turns inside its own collection, which the jeep probes the ground under.
    const char* hubs[4] = {"Tire_FL", "Tire_FR", "Tire_BL", "Tire_BR"};
    const char* names[4] = {"TyreFL", "TyreFR", "TyreBL", "TyreBR"};
    for (int k = 0; k < 4; k++) {
        const float x = (k % 2) ? 1.05f : -1.05f, z = (k < 2) ? 1.25f : -1.25f;
        OBJ_COLLECTION* hub = demo_scenes::collection(j, hubs[k], place(D3DXVECTOR3(x, 0.42f, z)));
        demo_scenes::simple(scope, hub, names[k], "JeepTyre.MSH", place(D3DXVECTOR3(0, 0, 0)));
    }
    gun_turret(scope, j, place(D3DXVECTOR3(0, 1.45f, -0.5f)));
    return j;
}

void gun_turret(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* vehicle, const D3DXMATRIX& m)
{
    OBJ_COLLECTION* pack = demo_scenes::collection(vehicle, "GunPack", m);
    OBJ_COLLECTION* gun = demo_scenes::collection(pack, "Gun", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::simple(scope, gun, "GunBarrel", "VehicleGun.MSH", place(D3DXVECTOR3(0, 0, 0)));
}

void add_sun(OBJ_COLLECTION* owner, const char* id, float distance)
{
    const D3DXVECTOR3 at = demo_pictures::SUN_DIRECTION * distance;
    demo_scenes::add_action(owner, demo_actions::point_light(id, at, {{255, 238, 214, distance * 3.0f, 10.0f},
                                                                     {255, 238, 214, distance * 3.0f, 10.0f}}));
}

}  // namespace demo_levels
