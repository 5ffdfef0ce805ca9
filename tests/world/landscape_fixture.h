#pragma once
// Fixtures of the landscape tests: the level "Land" in the test's data folder,
// its tile files written from descriptor text, its "Landscape.txt", and tiles
// 20 deep on a flat ground ("Slab.MSH", a 20 x 20 grid at y 0; a closed mesh
// would answer its underside, the triangles found first) whose south marker lies
// at z -10 and north marker at z 10, so that tile k of a straight chain spans
// z 20k to 20k + 20.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stand_in_calls.h"
#include "world/actor_fixture.h"
#include "world/landscape.h"
#include "world/landscape_area.h"
#include "world/landscape_enemy.h"
#include "world/landscape_ground.h"
#include "world/level.h"

namespace kt_test {

namespace tile_text {

// A marker turned by yaw degrees about y.
inline std::string turned_marker(const char* id, float yaw_deg, float x, float y, float z)
{
    const float a = yaw_deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    char text[320];
    std::snprintf(text, sizeof text,
                  "[MARKER]\nId= %s\nMatrix= %.7f 0 %.7f 0\nMatrix= 0 1 0 0\nMatrix= %.7f 0 %.7f 0\nMatrix= %g %g %g 1\n",
                  id, c, -s, s, c, x, y, z);
    return text;
}

// A tile scene: the collection "Tile" with body.
inline std::string tile(const std::string& body)
{
    return "[*OBJECTS*]\n" + scene_text::collection_head("Tile") + body + scene_text::end() + "[*END*]\n";
}

// The plain tile's body: the slab ground and the two placement markers.
inline std::string plain_body(const char* ground = "Slab.MSH")
{
    return scene_text::simple("Ground", ground) + scene_text::marker("MARK_South", 0, 0, -10) +
           scene_text::marker("MARK_North", 0, 0, 10);
}

}  // namespace tile_text

// A box of half extent 1 about the origin, as a player's spawn box.
inline COLL::BBOX unit_box()
{
    COLL::BBOX box{};
    const D3DXVECTOR3 c(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    box.set(&c, &x, &y, &z, 1, 1, 1);
    return box;
}

class LANDSCAPE_TEST : public ACTOR_TEST {
protected:
    void SetUp() override
    {
        ACTOR_TEST::SetUp();
        ASSERT_TRUE(tool("grid Meshes/Slab.MSH --size 20 20 --cells 4 4 --texture white.bmp"));
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Land");
        std::filesystem::create_directories(folder.dir + "/Levels/Land/Tiles");
        landscape()->clear();
        LANDSCAPE::ENEMY::get_default_rules()->clear();
        LANDSCAPE::ENEMY::get_default_fallback()->set_enl("none");
        scroll_to(1.0f);
        level()->set_view_z_for_tests(0.0f, 0.0f);
        STAND_IN::clear();
    }
    void TearDown() override
    {
        landscape()->clear();
        LANDSCAPE::ENEMY::get_default_rules()->clear();
        LANDSCAPE::ENEMY::get_default_fallback()->set_enl("none");
        level()->get_event_mngr()->clear();
        scroll_to(1.0f);
        level()->set_view_z_for_tests(0.0f, 0.0f);
        ACTOR_TEST::TearDown();
    }

    static LANDSCAPE* landscape() { return LANDSCAPE::get_instance(); }
    static LEVEL* level() { return LEVEL::get_instance(); }
    static void scroll_to(float z) { level()->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, z)); }

    void write_tile(const std::string& name, const std::string& body)
    {
        write_file(folder.dir + "/Levels/Land/Tiles/" + name, tile_text::tile(body));
    }
    // "Landscape.txt" naming these tiles, then the landscape's load.
    void load_chain(const std::string& words)
    {
        write_file(folder.dir + "/Levels/Land/Landscape.txt", words);
        landscape()->load();
    }
    // A landscape-enemy settings file of the level's landscape-enemy folder.
    void write_enl(const std::string& name, const std::string& text) { write_file(enl_folder() + "/" + name, text); }
    std::string enl_folder() const
    {
        std::string dir = LEVEL::get_instance()->get_path_interface()->get_folder(PATH_INTERFACE::LANDSCAPE_ENEMIES);
        for (char& c : dir) c = c == '\\' ? '/' : c;
        std::filesystem::create_directories(folder.dir + "/" + dir);
        return folder.dir + "/" + dir;
    }
    // The window's tiles by their place in the chain.
    std::vector<int> window() const
    {
        std::vector<int> places;
        LANDSCAPE::WINDOW* w = landscape()->get_active_areas();
        for (int i = 0; i < w->get_count(); ++i) places.push_back(landscape()->get_areas()->index_of(w->get_unchecked(i)));
        return places;
    }
    static LANDSCAPE::AREA* area(int place) { return landscape()->get_areas()->get_at(place); }
    int log_lines_with(const std::string& text) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

}  // namespace kt_test
