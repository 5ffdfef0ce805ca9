// "Credits": the names scroll up through a panel of smoked glass that stays on
// the screen, over the oasis where the desert ends: a round pond among palms
// with the boat on it, the helicopter flying its rounds above and the jeep
// parked by the water, seen from the north (the level's camera looks back along
// the scroll) in the afternoon sun. Its own tune plays; Escape goes back to the
// main menu (the level does that for "Credits").
#include <cmath>
#include <string>
#include <vector>

#include "actions.h"
#include "demo_random.h"
#include "effects/scroll_text.h"
#include "fonts.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "grounds.h"
#include "level_text.h"
#include "levels.h"
#include "scenes.h"

namespace demo_levels {

namespace {

using demo_scenes::place;
using demo_scenes::simple;

const char* const LEVEL = "Credits";
// This name and TEXT_FILE are each used twice, once to write the file and once to refer to it from
// the scene, so both ends must share the constant.
const char* const GROUND = "Credits.GND";
const char* const TEXT_FILE = "Credits.txt";

// The names, as they scroll up from the foot of the panel.
const char* const CREDITS[] = {
    "KORVANTIDE",
    "",
    "A shoot-'em-up for two",
    "over desert, fields and towns",
    "",
    "",
    "- FLIGHT -",
    "the helicopter of player one",
    "",
    "- DRIVE -",
    "the jeep of player two,",
    "a boat where the land ends",
    "",
    "",
    "- MADE FROM CODE -",
    "every picture, mesh and tune",
    "painted, built and played",
    "by the game's own generator",
    "",
    "",
    "- THE LEVELS -",
    "Desert, Rural, Suburbs",
    "five of each",
    "",
    "",
    "- TESTED ON -",
    "Xvfb and llvmpipe,",
    "sixty frames a second",
    "",
    "",
    "Thank you for playing",
    "",
    "Escape returns to the menu",
};

// Window and text, in the camera's space (the text stays on the screen).
const float WINDOW_HALF_WIDTH = 2.5f, WINDOW_HALF_HEIGHT = 2.0f, WINDOW_DISTANCE = 6.0f;
const float TEXT_CELL = 0.2f, LINE_DISTANCE = 0.3f;

// Each line with blanks in front, so that it stands in the middle of the window.
std::string centred(const char* line)
{
    // 5.0 units of window at 0.2 a cell give 25 cells.
    const float width = (2.0f * WINDOW_HALF_WIDTH) / TEXT_CELL;  // the window in cells
    const float space = demo_fonts::text_cells(" ");
    // Half of the free width, counted in blanks and rounded down. In a font whose blank is half a
    // cell, a line of 15 cells gets (25 - 15) * 0.5 / 0.5 = 10 of them. A line wider than the
    // window gives a negative count, which the next line turns into none.
    const int blanks = int((width - demo_fonts::text_cells(line)) * 0.5f / space);
    return std::string(blanks > 0 ? size_t(blanks) : 0, ' ') + line;
}

std::vector<std::string> credit_lines()
{
    const int lead = int(2.0f * WINDOW_HALF_HEIGHT / LINE_DISTANCE);
    std::vector<std::string> lines(size_t(lead), "");
    // Empty entries stay truly empty instead of being filled with blanks; they are the gaps
    // between the sections.
    for (const char* line : CREDITS) lines.push_back(*line ? centred(line) : "");
    return lines;
}

// Stages the text one line per row, with a check that reads it back and compares it row by row.
void write_text(DEMO_TREE* tree, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\n";
    const std::string rel = tree->data_path(PATH_INTERFACE::OTHER, TEXT_FILE);
    const std::string root = tree->full_path("Data");
    // The lines and the root are captured by value, so the check does not depend on this
    // function's locals still being alive when it runs.
    tree->add_bytes(rel, bytes, [lines, root](const char* path, std::string* why) {
        // The scroll text's own reader, on the staged file beside its place.
        PATH_INTERFACE paths;
        paths.set_roots(root.c_str(), nullptr);
        // Cuts the path after its last slash of either kind. Without a slash, npos + 1 wraps to 0
        // and the whole path is the name.
        const std::string name = std::string(path).substr(std::string(path).find_last_of("\\/") + 1);
        ACTION::AC_SCROLLTEXT::TEXT_HOLDER holder;
        if (!holder.load(name.c_str(), &paths)) {
            *why = "the scroll text's reader cannot open it";
            return false;
        }
        const ACTION::AC_SCROLLTEXT::TEXT_HOLDER::TEXTLINE* line = holder.get_first();
        // Steps through both lists together. If the reader has fewer lines, the pointer turns null
        // and the test for it below comes before get_text.
        for (size_t i = 0; i < lines.size(); i++, line = line ? line->next : nullptr) {
            if (!line || lines[i] != line->get_text()) {
                *why = "line " + std::to_string(i + 1) + " reads back otherwise";
                return false;
            }
        }
        // By now the pointer stands one past the last line written, so anything but null is a
        // surplus line.
        if (line) *why = "it reads back with more lines than written";
        return line == nullptr;
    });
}

void write_ground(DEMO_TREE* tree)
{
    demo_grounds::GROUND_PLAN plan(50, 50, 4.0f);  // 200 x 200 units
    plan.paint([](float x, float z) {
        // Distance from the pond's middle at (0, -6), where add_background also lays the water;
        // move one and the other must follow.
        const float pond = std::hypot(x - 0.0f, z + 6.0f);
        if (pond < 8.5f) return demo_grounds::THIRD;
        // The shift by 20 keeps the noise coordinates positive: x from -100 to 100 becomes 15 to
        // 25.
        const float n = demo_random::fractal_noise(x * 0.05f + 20, z * 0.05f + 20, 1 << 16, 3, 411);
        return n > 0.6f ? demo_grounds::SECOND : demo_grounds::BASE;
    });
    demo_grounds::write_ground(tree, GROUND, "DesertAtlas.bmp", plan, 10);
}

ACTION::AC_LOOP_BASE* scroll_text(demo_scenes::SCENE_SCOPE* scope)
{
    auto* text = new ACTION::AC_SCROLLTEXT;
    text->get_id()->copy("CreditsText");
    text->init("CreditsPanel.tga", "Font1.fon", TEXT_FILE, scope->get_paths());
    // Middle of the window, then its half extents: it spans -2.5 to 2.5 across and -1.75 to 2.25
    // in height, 6 units before the eye.
    text->set_window(D3DXVECTOR3(0.0f, 0.25f, WINDOW_DISTANCE), D3DXVECTOR3(WINDOW_HALF_WIDTH, 0, 0),
                     D3DXVECTOR3(0, WINDOW_HALF_HEIGHT, 0));
    ACTION::AC_SCROLLTEXT::LAYOUT layout;
    layout.text_x = 0.0f;
    layout.text_y = 0.1f;
    layout.char_width = TEXT_CELL;
    // 4.0 less 0.2 leaves 3.8 for the text, a margin of 0.1 at the top, as text_y has it, and the
    // same at the foot.
    layout.window_height = 2.0f * WINDOW_HALF_HEIGHT - 0.2f;
    layout.velocity = 0.3f;
    layout.line_distance = LINE_DISTANCE;
    layout.fade_in = 0.5f;
    layout.fade_out = 0.5f;
    text->set_layout(layout);
    text->set_text_colour(255, 236, 196);
    // The window above is given in camera space, so it has to follow the camera.
    text->set_move_with_camera(TRUE);
    return text;
}

void add_background(demo_scenes::SCENE_SCOPE* scope, demo_scenes::LEVEL_SCENE* scene)
{
    scene->add_background(sky_box(scope, "Bg_Sky"));
    scene->set_sky("Bg_Sky");
    OBJ_COLLECTION* land = demo_scenes::collection(nullptr, "Bg_Oasis", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::ground(scope, land, GROUND);
    // Raised a little over the ground, so that the two surfaces do not fight for the same depth.
    OBJ_SIMPLE* pond = simple(scope, land, "Pond", "Pond.MSH", place(D3DXVECTOR3(0, 0.06f, -6)));
    // The water leaves no depth behind, so it does not hide what is drawn after it.
    pond->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    // A fixed seed, shared by the palms and then the dunes: one draw more or less shifts
    // everything placed after it.
    demo_random::SEQUENCE r(412);
    // Palms round the far side of the water, the near side left open.
    for (int k = 0; k < 7; k++) {
        // From 1.7 to 4.6 radians, with x from the sine and z from the cosine: the arc runs from
        // the right through -z to the left, away from the camera at +z. The distances of 12 to 16
        // clear the pond's 8.5.
        const float a = 1.7f + 2.9f * float(k) / 6.0f;
        const float d = r.range(12.0f, 16.0f);
        const std::string id = "Palm" + std::to_string(k);
        simple(scope, land, id.c_str(), k % 3 ? "Broadleaf.MSH" : "Fir.MSH",
               place(D3DXVECTOR3(std::sin(a) * d, 0, -6 + std::cos(a) * d), r.range(0, 360)));
    }
    for (int k = 0; k < 7; k++) {
        const std::string id = "Dune" + std::to_string(k);
        // Steps of 25 with at most 6 of jitter either way keep neighbours at least 13 apart in x,
        // and z stays behind the farthest palm at about -22.
        simple(scope, land, id.c_str(), k % 3 ? "Dune.MSH" : "Boulder.MSH",
               place(D3DXVECTOR3(-75.0f + 25.0f * float(k) + r.range(-6, 6), 0, r.range(-95, -55)), r.range(-30, 30)));
    }
    simple(scope, land, "House1", "House1.MSH", place(D3DXVECTOR3(-22, 0, -20), 25.0f));
    simple(scope, land, "House2", "House2.MSH", place(D3DXVECTOR3(-29, 0, -12), 100.0f));
    simple(scope, land, "Bunker", "Bunker.MSH", place(D3DXVECTOR3(24, 0, -24), -30.0f));
    scene->add_background(land);
    scene->add_loop_action(scroll_text(scope));
    scene->add_loop_action(demo_actions::loop_sound("Wind", "Ambience.wav", D3DXVECTOR3(0, 5, 0), 10.0f, 400.0f,
                                                    scope->get_paths()));
}

OBJ_COLLECTION* oasis(demo_scenes::SCENE_SCOPE* scope)
{
    OBJ_COLLECTION* scene = demo_scenes::collection(nullptr, "LvL_Oasis", place(D3DXVECTOR3(0, 0, 0)));
    add_sun(scene, "Sun", 150.0f);
    // Both entries are alike, so the light holds steady instead of blinking.
    demo_scenes::add_action(scene, demo_actions::point_light("SkyFill", D3DXVECTOR3(-20, 40, -80),
                                                             {{100, 120, 150, 300.0f, 10.0f},
                                                              {100, 120, 150, 300.0f, 10.0f}}));
    // The helicopter's rounds over the pond, nose along its path.
    OBJ_COLLECTION* flight = demo_scenes::collection(scene, "Flight", place(D3DXVECTOR3(0, 0, 0)));
    std::vector<D3DXVECTOR3> path;
    for (int k = 0; k < 8; k++) {
        const float a = 6.2831853f * float(k) / 8.0f;
        // An oval 16 by 12 about (0, -8). The doubled angle makes the height rise and dip twice a
        // round, between 7.5 and 10.5.
        path.push_back(D3DXVECTOR3(std::sin(a) * 16.0f, 9.0f + 1.5f * std::sin(2 * a), -8.0f + std::cos(a) * 12.0f));
    }
    demo_scenes::fly(flight, path, 7.0f, true);
    // Sits at the origin of "Flight", as the engine's sound nearly does, so both are carried along
    // the path.
    helicopter(scope, flight, "Helicopter", place(D3DXVECTOR3(0, 0, 0)), 900.0f);
    demo_scenes::add_action(flight, demo_actions::loop_sound("Engine", "EngineHeli.wav", D3DXVECTOR3(0, 2, 0), 5.0f,
                                                            90.0f, scope->get_paths()));
    OBJ_COLLECTION* boat = demo_scenes::collection(scene, "Boat", place(D3DXVECTOR3(3, 0.04f, -8), 0.0f));
    demo_scenes::turn(boat, 0, 6.0f, 0);
    // The hull lies 4 units off the pivot, so turning the collection sails it in a circle. The
    // pivot is about 3.6 from the pond's middle, so the hull's origin stays within 7.6, inside the
    // 8.5 of water.
    simple(scope, boat, "Hull", "Boat.MSH", place(D3DXVECTOR3(4, 0, 0), 90.0f));
    jeep(scope, scene, "Jeep", place(D3DXVECTOR3(-9, 0, 8), -120.0f));
    return scene;
}

}  // namespace

// Stages the ground and the text first, then the scene that names them, and last the level's
// settings.
void write_credits(DEMO_TREE* tree)
{
    write_ground(tree);
    write_text(tree, credit_lines());
    {
        demo_scenes::SCENE_SCOPE scope(tree, LEVEL);
        demo_scenes::LEVEL_SCENE scene;
        add_background(&scope, &scene);
        scene.add_frontline(oasis(&scope));
        demo_scenes::GRID grid;
        grid.ambient[0] = 0.38f, grid.ambient[1] = 0.36f, grid.ambient[2] = 0.34f;
        scene.set_grid(grid);
        demo_scenes::write_level_scene(&scope, &scene);
    }
    demo_level_text::LEVEL_TEXT text;
    text.music = "Credits.mod";
    // Stands north of the pond, 30 units from its middle. At 15 degrees down from a height of 9
    // the line of sight meets the ground some 34 units ahead, near z -10, just past that middle.
    text.camera_offset = D3DXVECTOR3(0, 9, 24);
    text.camera_pitch = 15.0f;
    demo_level_text::write_level_text(tree, LEVEL, text);
}

}  // namespace demo_levels
