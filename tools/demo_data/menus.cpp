#include "menus.h"

#include <string>

#include "desc_writer.h"
#include "foundation/path_interface.h"
#include "graphics/obj_collection.h"
#include "scenes.h"
#include "shell/menu_manager.h"

namespace demo_menus {

namespace {

using demo_scenes::place;

void write_scene(demo_scenes::SCENE_SCOPE* scope, const char* file, const char* id, const D3DXMATRIX& m)
{
    OBJ_COLLECTION* scene = demo_scenes::collection(nullptr, id, m);
    demo_scenes::write_object_file(scope, scope->get_tree()->data_path(PATH_INTERFACE::MENUS, file), scene);
    delete scene;
}

void write_settings(DEMO_TREE* tree, const char* name)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::MENUS, (std::string(name) + ".Menu").c_str()));
    d.comment("// No events: the start and close hooks are empty.");
    d.section("SETTINGS");
    for (const char* hook : {"OnStart=", "OnDie="}) {
        d.label(hook, 0);
        d.begin_list();
        d.end_list();
    }
    d.label("CloseTime=", 1);
    d.number(0.0f);
    d.end_blocks();
    d.commit();
}

}  // namespace

void write_menus(DEMO_TREE* tree)
{
    demo_scenes::SCENE_SCOPE scope(tree, "MainMenu");
    const D3DXMATRIX origin = place(D3DXVECTOR3(0, 0, 0));
    for (const char* name : MENU_MNGR::MENU_NAMES) {
        write_scene(&scope, (std::string(name) + ".dsc").c_str(), name, origin);
        write_settings(tree, name);
    }
    // The pointer floats 5.5 units along the cursor ray.
    write_scene(&scope, "Mouse.dsc", "Mouse", place(D3DXVECTOR3(0, 0, 6)));
    write_scene(&scope, "MenuLights.dsc", "MenuLights", origin);
}

}  // namespace demo_menus
