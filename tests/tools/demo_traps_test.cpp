// The demo data generator refuses the traps of the data formats before a file
// enters the tree, with one line naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions.h"
#include "demo_tree.h"
#include "enemies.h"
#include "graphics/obj_collection.h"
#include "landscape.h"
#include "scenes.h"
#include "precreate.h"
#include "desc_writer.h"
#include "graphics/mesh_builder.h"
#include "menus.h"
#include "meshes.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

// Each trap is planted in a fresh, empty tree and must leave exactly one fault that names the
// expected path. A trap's plant function writes through the generator's own writers; the loop then
// runs check_named_files, which looks up the files that others name, and only after that reads the
// faults, the disk and the tree's record. The tests after the table call the landscape's tile
// checks directly, prove that a sound level scene gets through, and feed add_bytes a read-back
// check that refuses.
struct TRAP {
    const char* what;
    std::string file;  // the relative path the fault must name
    // Some writers build the path themselves; those plants leave the second parameter unnamed, and
    // the row's file must then match what the writer builds. A std::function is needed because
    // menu_paths returns a lambda that captures.
    std::function<void(DEMO_TREE*, const std::string& file)> plant;
    bool written;      // the file itself is sound and in the tree; what it names is not
};

// Gives back an open descriptor that is sound so far: "Size=" announces two values and both are
// there. The caller adds the one bad piece and commits, so the fault can only come from that
// piece.
DESC_WRITER particle(DEMO_TREE* tree, const std::string& file)
{
    DESC_WRITER d(tree, file);
    d.section("PARTICLE");
    d.label("Size=", 2);
    d.number(1.5f);
    d.number(4.0f);
    return d;
}

// The turn about x takes the grid's points off y = 0, which write_mesh refuses for a mesh given
// ROLE::GROUND.
void tilted_grid(MESH_FILE_DATA* mesh)
{
    MESH_BUILDER b;
    SHAPE_TRANSFORM t;
    t.rotation.x = 5.0f;
    b.add_grid(10.0f, 10.0f, 2, 2, &t);
    b.to_mesh(mesh);
}

const std::string OTHER = "Data\\Other\\";

// The menus' interpolator file with one value of the demo's changed.
std::function<void(DEMO_TREE*, const std::string&)> menu_paths(void (*change)(demo_menus::MENU_PATHS*))
{
    // The change is captured by value, as a plain function pointer, so it is still good when the
    // loop calls the plant later. It works on a default MENU_PATHS; the values it does not touch
    // stay those of the demo. The path is ignored because write_menu_paths chooses the file, so
    // these rows must all give MenuPaths.txt.
    return [change](DEMO_TREE* t, const std::string&) {
        demo_menus::MENU_PATHS p;
        change(&p);
        demo_menus::write_menu_paths(t, p);
    };
}

TEST(DemoTraps, EachTrapIsRefusedWithOneLineNamingTheFile)
{
    // A row must cause one fault and no more, since the loop counts them. Limits are mostly passed
    // by the smallest step: the first name is 76 + 4 = 80 characters without its folder, one over
    // 79.
    const TRAP traps[] = {
        {"a name over 79 characters", OTHER + std::string(76, 'n') + ".txt",
         [](DEMO_TREE* t, const std::string& f) { t->add_bytes(f, "x", nullptr); }, false},
        {"a blank inside a word", OTHER + "Blank.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d = particle(t, f);
             d.label("Texture=", 1);
             // "Texture=" announces one word, but a reader that splits at blanks would find two
             // here.
             d.word("Smoke Puff.tga");
             d.commit();
         }, false},
        {"a quote inside a word", OTHER + "Quote.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d = particle(t, f);
             d.label("Id=", 1);
             d.word("Big\"Puff");
             d.commit();
         }, false},
        {"a label word missing", OTHER + "Shifted.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d = particle(t, f);
             d.number(2.0f);  // a third value after "Size=", without "Speed="
             d.commit();
         }, false},
        {"a value missing after its label", OTHER + "Short.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.section("PARTICLE");
             d.label("Color=", 4);
             // One of the four announced values is given, so three are still due when the next
             // label comes.
             d.integer(255);
             d.label("Size=", 1);
             d.number(1.0f);
             d.commit();
         }, false},
        {"PreCalcDistances below 1", OTHER + "Path.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.section("SPLINE");
             d.label("PreCalcDistances=", 1);
             d.integer(0);
             d.commit();
         }, false},
        {"a Level.DSC object without its prefix", "Data\\Levels\\MainMenu\\Level.DSC",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.block("OBJECTS");
             // "Scenery" stands at the top level without a prefix. The blocks are closed properly,
             // so the name is the only thing wrong.
             d.begin_collection("OBJ_COLLECTION", "Scenery");
             d.end_collection();
             d.end_blocks();
             d.commit();
         }, false},
        {"ground not flat at y = 0", "Data\\Meshes\\Tilted.MSH",
         [](DEMO_TREE* t, const std::string&) {
             MESH_FILE_DATA mesh;
             tilted_grid(&mesh);
             demo_meshes::write_mesh(t, "Tilted.MSH", mesh, demo_meshes::ROLE::GROUND);
         }, false},
        {"a level name over 24 characters", "Data\\Levels\\TheLongestLevelNameOfAll01",
         [](DEMO_TREE* t, const std::string&) {
             // The name has 26 characters. The row's path stops at the level's folder, so the
             // fault may name the folder or a file in it.
             t->add_bytes(t->data_path(PATH_INTERFACE::LEVEL, "Level.txt", "TheLongestLevelNameOfAll01"), "x", nullptr);
         }, false},
        {"a wave row holding the capital letters END", "Data\\Levels\\Traps\\Enemies.txt",
         [](DEMO_TREE* t, const std::string&) {
             demo_enemies::WAVES w;
             w.rows = {"Delay=2", "..E.N.D..", "..END.."};  // apart they are codes; together they end the grid
             demo_enemies::write_waves(t, "Traps", w);
         }, false},
        {"a pre-creation count past the shots' bound", "Data\\Levels\\Traps\\PreCreate.txt",
         [](DEMO_TREE* t, const std::string&) {
             demo_precreate::PRECREATE p;
             // Taken from the constant, so the case stays one past the bound if the bound changes.
             p.shots = {{"Pellet", demo_precreate::MAX_SHOTS + 1}};
             demo_precreate::write_precreate(t, "Traps", p);
         }, false},
        {"a pre-creation count past the enemies' bound", "Data\\Levels\\Traps\\PreCreate.txt",
         [](DEMO_TREE* t, const std::string&) {
             demo_precreate::PRECREATE p;
             // Enemies are held to MAX_OTHERS, not to the bound of the shots.
             p.enemies = {{"Blob", demo_precreate::MAX_OTHERS + 1}};
             demo_precreate::write_precreate(t, "Traps", p);
         }, false},
        {"a part rule in small letters", "Data\\DynE\\Hatch.dsc",
         [](DEMO_TREE* t, const std::string& f) {
             OBJ_COLLECTION* e = demo_scenes::collection(nullptr, "Hatch", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
             demo_scenes::collection(e, "Lid_Nc", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
             // The check is called directly and no writer follows, so this row is about the fault
             // alone; the file would be absent either way.
             demo_scenes::check_tree(t, f, e, nullptr);
             delete e;
         }, false},
        {"a holder inside an event naming an event written after it", "Data\\Levels\\Traps\\Level.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.section("START_EVENTS");
             d.label("Name=", 1);
             d.word("Later");
             d.holder("Events=", {"Stop"});  // loaded as its section is read: Stop is not there yet
             d.labelled("Delay=", 2.0f);
             d.section("SET_FRONT_VELOCITY");
             d.label("Name=", 1);
             d.word("Stop");
             d.labelled("Speed=", 0.0f);
             d.commit();
         }, false},
        {"a tune's name over the 47 characters of PLAYMUSIC", "Data\\Levels\\Traps\\Level.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.section("PLAYMUSIC");
             d.label("Name=", 1);
             d.word("Tune");
             d.label("File=", 1);
             d.word((std::string(44, 't') + ".mod").c_str());  // 48 characters
             d.commit();
         }, false},
        {"a path file over the 99 characters of SET_POSIP_TO_ACTOR", "Data\\DynE\\Falling.end",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d(t, f);
             d.section("SET_POSIP_TO_ACTOR");
             d.label("Name=", 1);
             d.word("Fall");
             d.label("File=", 2);
             // 96 + 4 = 100 characters, one over the limit. Both words announced by "File=" are
             // given, so the length is the only fault.
             d.word((std::string(96, 'p') + ".txt").c_str());
             d.word("Crash");
             d.commit();
         }, false},
        {"a scene playing a sound that the tree lacks", "Data\\Shots\\Pop.dsc",
         [](DEMO_TREE* t, const std::string& f) {
             // The scope supplies the paths for the sound action and is used again to write the
             // file, so it must live through both.
             demo_scenes::SCENE_SCOPE scope(t, nullptr);
             OBJ_COLLECTION* shot = demo_scenes::collection(nullptr, "Pop", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
             OBJ_COLLECTION* blast = demo_scenes::collection(shot, "OnExplode", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
             demo_scenes::add_action(blast, demo_actions::play_sound("Blast", "Pop.wav", D3DXVECTOR3(0, 0, 0), 1.0f, 50.0f,
                                                                     scope.get_paths()));
             // The scene itself is written without a fault. Pop.wav was never added to the tree,
             // which comes out when the loop calls check_named_files.
             demo_scenes::write_object_file(&scope, f, shot);
             delete shot;
         }, true},
        // The menus' interpolators: each value that would leave a control
        // unusable in the game.
        {"a knob range that is empty", OTHER + "MenuPaths.txt", menu_paths([](demo_menus::MENU_PATHS* p) {
             // Both ends are equal, so the range has a width of 0.
             p->knob_min = p->knob_max = 30.0f;
         }), false},
        {"a knob range of more than a whole turn", OTHER + "MenuPaths.txt", menu_paths([](demo_menus::MENU_PATHS* p) {
             // From -200 to 200 is 400 degrees, more than the 360 of a turn.
             p->knob_min = -200.0f;
             p->knob_max = 200.0f;
         }), false},
        {"a knob click step beyond its range", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->knob_step = 300.0f; }), false},
        {"a knob click step of no number", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->knob_step = std::nanf(""); }), false},
        {"a press-in that keeps a resting button off its place", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->min_offset = 0.05f; }), false},
        {"a press-in that never dies away", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->decay = 1.5f; }), false},
        {"a flight that never comes to rest", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->rest_speed = 0.0f; }), false},
        {"a flight longer than the menus' close time", OTHER + "MenuPaths.txt",
         menu_paths([](demo_menus::MENU_PATHS* p) { p->reach = 40.0f; }), false},
        {"a flight longer than half a second", OTHER + "MenuPaths.txt", menu_paths([](demo_menus::MENU_PATHS* p) {
             p->longest = 5.0f;
             p->far_speed = p->rest_speed = 10.0f;
         }), false},
        {"an exploding button whose menu sets its state itself", "Data\\Menus\\ResultsMenu.Menu",
         [](DEMO_TREE* t, const std::string&) {
             demo_menus::write_menu_settings(t, "ResultsMenu", {{"Title", "MenuPartAbove"}, {"Continue", "MenuButtonLeft"}});
         }, false},
        {"a file named by a descriptor that the tree lacks", OTHER + "Puff.txt",
         [](DEMO_TREE* t, const std::string& f) {
             DESC_WRITER d = particle(t, f);
             d.label("Texture=", 1);
             // Unlike word(), file() also takes the kind of folder, which is what a later lookup
             // of the file needs. The descriptor is sound and enters the tree; the missing picture
             // is the fault.
             d.file(PATH_INTERFACE::TEXTURES, "Puff.tga");
             d.commit();
         }, true},
    };
    for (const TRAP& trap : traps) {
        // A new folder and tree for each row, so that neither faults nor files carry over to the
        // next.
        const std::string root = kt_test::make_temp_folder("demotraps");
        DEMO_TREE tree(root.c_str());
        tree.set_quiet(true);
        trap.plant(&tree, trap.file);
        // Must come before the faults are counted: the rows with written set get their only fault
        // here, and the others must not get a second one.
        tree.check_named_files();
        // An ASSERT, because the next line reads the first fault. A failure ends the test, and the
        // rows after it do not run.
        ASSERT_EQ(tree.get_faults().size(), 1u) << trap.what;
        EXPECT_NE(tree.get_faults()[0].find(trap.file), std::string::npos) << trap.what << ": " << tree.get_faults()[0];
        // The disk and the tree's own record are checked apart, so a refused file left behind in
        // either is noticed.
        EXPECT_EQ(platform::fs_exists(tree.full_path(trap.file).c_str()), trap.written) << trap.what;
        EXPECT_EQ(tree.has_file(trap.file), trap.written) << trap.what;
        // A fault makes the tree unsound even when the file that caused it was written.
        EXPECT_FALSE(tree.is_sound()) << trap.what;
    }
}

// A tile the landscape could not place: its ground, its south marker, or its
// north marker when another tile follows it.
TEST(DemoTraps, ATileWithoutGroundOrItsJoiningMarkersIsRefused)
{
    const struct {
        std::vector<const char*> parts;
        // Set when no tile follows, which lifts the need for a north marker: South without North
        // is placeable as the last tile and refused otherwise.
        bool last;
        bool placeable;
    } cases[] = {
        {{"Ground", "MARK_South", "MARK_North"}, false, true},
        {{"Ground", "MARK_South"}, true, true},  // nothing follows the last tile
        {{"Ground", "MARK_South"}, false, false},
        {{"Ground", "MARK_North"}, true, false},
        {{"mark_south", "MARK_North", "GROUND"}, false, true},  // the game ignores the case
        {{"Floor", "MARK_South", "MARK_North"}, false, false},
    };
    for (const auto& c : cases) {
        OBJ_COLLECTION* tile = demo_scenes::collection(nullptr, "Tile", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
        std::string parts;
        for (const char* id : c.parts) {
            // All the parts stand at the origin, so only their names can decide the outcome.
            demo_scenes::marker(tile, id, demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
            parts += std::string(id) + " ";
        }
        std::string why;
        EXPECT_EQ(demo_landscape::tile_is_placeable(tile, c.last, &why), c.placeable) << parts << why;
        // A refusal must give its reason, and a tile that is accepted must leave the text empty.
        EXPECT_EQ(why.empty(), c.placeable) << parts;
        delete tile;
    }
}

// Any marker of a tile sends the enemy named after its "MARK_": a point meant
// for something else would send an enemy the tree lacks.
TEST(DemoTraps, ATilesMarkersSendTheEnemiesOfTheirNamesButTheJointsRespawnsAndEvents)
{
    OBJ_COLLECTION* tile = demo_scenes::collection(nullptr, "Tile", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
    OBJ_COLLECTION* bunker = demo_scenes::collection(tile, "Bunker1_EN", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
    // Four of these are exempt, "mark_north" in small letters too; only MARK_Tank names an enemy.
    for (const char* id : {"MARK_South", "mark_north", "MARK_Respawn", "MARK_EV_Gate", "MARK_Tank"}) {
        demo_scenes::marker(tile, id, demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
    }
    // Hung under the bunker rather than the tile, to show that the search goes down into the
    // tile's children.
    demo_scenes::marker(bunker, "MARK_Drop", demo_scenes::place(D3DXVECTOR3(0, 0, 0)));
    // The order counts in this comparison: Tank comes before Drop, although the bunker was added
    // to the tile first. The bunker itself is a collection and gives no name.
    EXPECT_EQ(demo_landscape::tile_enemy_markers(tile), (std::vector<std::string>{"Tank", "Drop"}));
    delete tile;
}

TEST(DemoTraps, OnlyTheTopLevelObjectsOfALevelSceneNeedTheirPrefix)
{
    const std::string root = kt_test::make_temp_folder("demotraps");
    DEMO_TREE tree(root.c_str());
    tree.set_quiet(true);
    DESC_WRITER d(&tree, "Data\\Levels\\MainMenu\\Level.DSC");
    d.block("OBJECTS");
    d.begin_collection("OBJ_COLLECTION", "lvl_Scene");  // the loaders ignore the case
    // Inside a collection, so the rule of the prefix does not reach it.
    d.object("MARKER", "MARK_Start");
    d.end_collection();
    // The collection is closed by now, so this object is at the top level again and passes by its
    // own prefix.
    d.object("OBJ_SIMPLE", "Bg_Dune");
    d.end_blocks();
    EXPECT_TRUE(d.commit()) << d.get_fault();
    EXPECT_TRUE(tree.is_sound());
}

TEST(DemoTraps, AFileThatDoesNotReadBackAsMeantFailsTheRunWithItsName)
{
    const std::string root = kt_test::make_temp_folder("demotraps");
    DEMO_TREE tree(root.c_str());
    tree.set_quiet(true);
    // Stands in for a read-back that finds a difference: it refuses whatever it is given and
    // leaves a reason. The table's rows pass nullptr here and so have no such check.
    auto check = [](const char*, std::string* why) {
        *why = "pixel (3, 4) differs";
        return false;
    };
    EXPECT_FALSE(tree.add_bytes("Data\\Tex\\Sand.bmp", "BM", check));
    ASSERT_EQ(tree.get_faults().size(), 1u);
    EXPECT_NE(tree.get_faults()[0].find("Data\\Tex\\Sand.bmp"), std::string::npos);
    // The check's own words must reach the fault beside the path; the path alone would not tell
    // what differed.
    EXPECT_NE(tree.get_faults()[0].find("pixel (3, 4) differs"), std::string::npos);
    EXPECT_FALSE(tree.has_file("Data\\Tex\\Sand.bmp"));
    // A file that fails its read-back must not stay on the disk, where a later run or the game
    // could pick it up.
    EXPECT_FALSE(platform::fs_exists(tree.full_path("Data\\Tex\\Sand.bmp").c_str()));
}

}  // namespace
