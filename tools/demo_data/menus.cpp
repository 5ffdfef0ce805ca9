#include "menus.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "demo_canvas.h"
#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "game_config.h"
#include "graphics/mesh_builder.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "actions.h"
#include "meshes.h"
#include "pictures.h"
#include "pixel_font.h"
#include "scenes.h"
#include "graphics/d3d_renderer.h"
#include "motion/spline_ip.h"
#include "shell/menu_controls.h"
#include "shell/menu_posips.h"
#include "shell/menu_manager.h"
#include "world/level.h"
#include "world/spawn_events.h"

namespace demo_menus {

namespace {

using demo_scenes::place;

// Everything of a menu lies in front of the camera, this far ahead.
constexpr float DEPTH = 10.0f;
// Every menu closes in this time of the real clock, its objects flying out.
constexpr float CLOSE_TIME = 0.3f;
// A button's plate and the label over it.
constexpr float PLATE_W = 3.0f, PLATE_H = 0.62f, PLATE_D = 0.2f;
constexpr float LABEL_H = 0.46f;
// The "Disabled" part lies just behind the rest of its button, so it is hidden
// while the button is enabled and alone shown once it is disabled.
constexpr float DISABLED_BEHIND = 0.12f;

const COLOR INK = rgb(255, 236, 180);
const COLOR DIM_INK = rgb(130, 128, 122);
const COLOR VALID_INK = rgb(90, 255, 110);
const COLOR INVALID_INK = rgb(255, 70, 60);
const COLOR OUTLINE = rgb(20, 16, 10);

struct LOOK {
    float diffuse[3];
    float emissive;
};

MESH_FILE_HEAD head_for(const char* texture, const LOOK& look)
{
    MESH_FILE_HEAD head;
    head.set_texture(texture);
    MESH_MATERIAL& m = head.material;
    m.diffuse = {look.diffuse[0], look.diffuse[1], look.diffuse[2], 1.0f};
    m.ambient = {look.diffuse[0], look.diffuse[1], look.diffuse[2], 1.0f};
    m.emissive = {look.emissive, look.emissive, look.emissive, 1.0f};
    return head;
}

void write_built(DEMO_TREE* tree, const char* name, MESH_BUILDER* b, const char* texture, const LOOK& look)
{
    MESH_FILE_DATA mesh;
    const MESH_FILE_HEAD head = head_for(texture, look);
    b->to_mesh(&mesh, &head);
    demo_meshes::write_mesh(tree, name, mesh);
}

// The pieces every menu is made of.
void write_pieces(DEMO_TREE* tree)
{
    MESH_BUILDER plate;
    plate.add_box(PLATE_W, PLATE_H, PLATE_D);
    write_built(tree, "MenuPlate.MSH", &plate, "Metal.bmp", {{0.55f, 0.62f, 0.8f}, 0.35f});
    write_built(tree, "MenuPlateOff.MSH", &plate, "Metal.bmp", {{0.25f, 0.25f, 0.25f}, 0.12f});
    MESH_BUILDER key;
    key.add_box(0.7f, PLATE_H, PLATE_D);
    write_built(tree, "MenuKey.MSH", &key, "Metal.bmp", {{0.55f, 0.62f, 0.8f}, 0.35f});
    write_built(tree, "MenuKeyOff.MSH", &key, "Metal.bmp", {{0.25f, 0.25f, 0.25f}, 0.12f});
    // A knob facing the eye with a pointer rib up its front.
    MESH_BUILDER knob;
    SHAPE_TRANSFORM facing;
    facing.rotation = D3DXVECTOR3(90, 0, 0);
    knob.add_cylinder(0.7f, 0.3f, 24, 1, &facing);
    SHAPE_TRANSFORM rib;
    rib.translation = D3DXVECTOR3(0, 0.38f, -0.18f);
    knob.add_box(0.14f, 0.6f, 0.12f, &rib);
    write_built(tree, "MenuKnob.MSH", &knob, "Metal.bmp", {{0.8f, 0.7f, 0.45f}, 0.3f});
    // The drum of a selector, turning about its upright axis.
    MESH_BUILDER drum;
    drum.add_prism(1.5f, 0.6f, 4);
    write_built(tree, "MenuDrum.MSH", &drum, "Metal.bmp", {{0.35f, 0.38f, 0.45f}, 0.2f});
    // The pointer: a small cone along the cursor ray.
    MESH_BUILDER pointer;
    SHAPE_TRANSFORM along;
    along.rotation = D3DXVECTOR3(90, 0, 0);
    pointer.add_cone(0.06f, 0.22f, 10, &along);
    write_built(tree, "MenuPointer.MSH", &pointer, "ShotGlow.bmp", {{1, 1, 1}, 0.6f});
    // A row icon of the highscore table.
    MESH_BUILDER icon;
    icon.add_box(0.36f, 0.36f, 0.1f);
    write_built(tree, "MenuIconHeli.MSH", &icon, "HeliSkin.bmp", {{1, 1, 1}, 0.5f});
    write_built(tree, "MenuIconJeep.MSH", &icon, "JeepSkin.bmp", {{1, 1, 1}, 0.5f});
    MESH_BUILDER row_icon;
    row_icon.add_box(0.28f, 0.28f, 0.08f);
    write_built(tree, "MenuRowHeli.MSH", &row_icon, "HeliSkin.bmp", {{1, 1, 1}, 0.5f});
    write_built(tree, "MenuRowJeep.MSH", &row_icon, "JeepSkin.bmp", {{1, 1, 1}, 0.5f});
    // The highscore table's backing: a dark see-through pane.
    CANVAS shade(16, 16, true);
    shade.fill([](float, float) { return COLOR{0.04f, 0.05f, 0.1f, 0.62f}; });
    demo_pictures::write_picture(tree, "MenuPane.tga", shade);
    MESH_BUILDER pane;
    pane.add_quad(7.3f, 5.0f);
    write_built(tree, "MenuTablePane.MSH", &pane, "MenuPane.tga", {{0, 0, 0}, 1.0f});
}

// ---- The fly-ins ------------------------------------------------------------------
// Each menu's objects fly in when it opens and out when it closes, along the
// interpolators of "Other\MenuPaths.txt" that its start hook gives them. A
// path is written in the object's own frame (x right, y up, z away from the
// eye), from its rest at the origin out past the edge of the view, turning;
// the game flies it in reversed: fast from afar, slowing and turning flat into
// its place.

const char* const PATHS_FILE = "MenuPaths.txt";

enum SIDE { LEFT, RIGHT, ABOVE, BELOW, SIDE_COUNT };
const char* const SIDE_NAMES[SIDE_COUNT] = {"Left", "Right", "Above", "Below"};

// The interpolators by name: a button flying ("MenuButton<side>", which also
// presses in at rest), any other object flying ("MenuPart<side>"), a button
// pressing in where it stands ("MenuPress"), the volume knobs' turn.
std::string button_flight(SIDE side) { return std::string("MenuButton") + SIDE_NAMES[side]; }
std::string part_flight(SIDE side) { return std::string("MenuPart") + SIDE_NAMES[side]; }
const char* const PRESS = "MenuPress";
const char* const VOLUME_KNOB = "MenuVolumeKnob";

bool finite(std::initializer_list<float> values)
{
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Where a flight's path ends (in the object's frame) and how the object is
// turned there: sideways flights turn about the upright axis, the others tip.
D3DXVECTOR3 flight_end(SIDE side, float reach)
{
    const float back = reach / 3.0f;
    switch (side) {
    case LEFT: return D3DXVECTOR3(-reach, 0, back);
    case RIGHT: return D3DXVECTOR3(reach, 0, back);
    case ABOVE: return D3DXVECTOR3(0, reach * 0.7f, back);
    default: return D3DXVECTOR3(0, -reach * 0.7f, back);
    }
}

D3DXMATRIX flight_turn(SIDE side)
{
    switch (side) {
    case LEFT: return place(D3DXVECTOR3(0, 0, 0), 60.0f);
    case RIGHT: return place(D3DXVECTOR3(0, 0, 0), -60.0f);
    case ABOVE: return place(D3DXVECTOR3(0, 0, 0), 0, -50.0f);
    default: return place(D3DXVECTOR3(0, 0, 0), 0, 50.0f);
    }
}

void write_pivot(DESC_WRITER* d, const D3DXMATRIX& axes, float parameter, float speed)
{
    d->label("Pivot=", 12);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) d->number(axes.m[r][c]);
    }
    d->number(parameter);
    d->number(speed);
    d->word("Sin");
}

// The fly-out path: a Catmull-Rom curve from the rest out to the side, bowed
// a little, with the speed rising from the rest to afar.
void write_path(DESC_WRITER* d, SIDE side, const MENU_PATHS& p)
{
    const D3DXVECTOR3 out = flight_end(side, p.reach);
    const D3DXVECTOR3 bow = side == LEFT || side == RIGHT ? D3DXVECTOR3(0, 0.1f * p.reach, 0)
                                                          : D3DXVECTOR3(0.1f * p.reach, 0, 0);
    const std::vector<D3DXVECTOR3> points = {out * -0.3f, D3DXVECTOR3(0, 0, 0), out * 0.5f + bow, out, out * 1.3f};
    d->label("Nose=", 1);
    d->boolean(FALSE);
    d->label("PivotCount=", 1);
    d->integer(2);
    write_pivot(d, place(D3DXVECTOR3(0, 0, 0)), 0.0f, p.rest_speed);
    write_pivot(d, flight_turn(side), float(points.size()) - 3.0f, p.far_speed);
    d->label("Type=", 1);
    d->integer(1);
    d->label("CPCount=", 1);
    d->integer(int(points.size()));
    d->label("Controlpoints=", 3 * int(points.size()));
    for (const D3DXVECTOR3& v : points) d->vector(v);
    d->label("PreCalcDistances=", 1);
    d->integer(64);
}

void write_spring(DESC_WRITER* d, const MENU_PATHS& p)
{
    d->label("Speeds=", 2);
    d->number(p.hover_speed);
    d->number(p.press_speed);
    d->label("Offsets=", 2);
    d->number(p.min_offset);
    d->number(p.max_offset);
    d->labelled("Decay=", p.decay);
}

void posip_head(DESC_WRITER* d, const std::string& name, const char* kind)
{
    d->section("POS_IP");
    d->label("Name=", 1);
    d->word(name.c_str());
    d->label("Kind=", 1);
    d->word(kind);
}

// The seconds a fly-in takes in the game: the path reversed, stepped on the
// real frame time as the interpolator steps it, up to the frame it reports its
// end (the object is then at rest).
float flight_seconds(POS_INTERPOLATOR::SPLINE_IP* fly_out)
{
    POS_INTERPOLATOR::SPLINE_IP fly_in;
    fly_out->copy_to(&fly_in);
    fly_in.reverse();
    fly_in.set_real_time(TRUE);
    D3DXMATRIX m;
    fly_in.reset(&m);
    const float dt = D3D_RENDERER::get_instance()->get_frametimer()->get_real_frame_time();
    // A clock that stands would fly nothing: no flight ends then.
    if (!(dt > 0.0f)) return std::numeric_limits<float>::infinity();
    int frames = 1;
    while (!fly_in.update(&m) && frames < 100000) frames++;
    return float(frames) * dt;
}

// Every interpolator as the level makes it by name (its kind), and every
// flight's path read as the kinds read it: each comes to rest within the
// longest flight allowed.
bool paths_read_back(DEMO_TREE* tree, const char* path, const MENU_PATHS& p, std::string* why)
{
    struct WANT {
        std::string name;
        int type;
    };
    std::vector<WANT> want = {{PRESS, LEVEL::MBUTTON_SIMPLE_IP::TYPE}, {VOLUME_KNOB, LEVEL::MROTKNOB_IP::TYPE}};
    for (int side = 0; side < SIDE_COUNT; side++) {
        want.push_back({button_flight(SIDE(side)), LEVEL::MBUTTON_EXPLODE_IP::TYPE});
        want.push_back({part_flight(SIDE(side)), LEVEL::MEXPLODE_IP::TYPE});
    }
    // The staged file lies beside its place in "Other\", where the level looks.
    const char* slash = std::strrchr(path, '\\');
    const char* staged = slash ? slash + 1 : path;
    demo_scenes::LEVEL_PATHS paths(tree, "MainMenu");
    for (const WANT& w : want) {
        POS_INTERPOLATOR::POS_IP_BASE* ip = LEVEL::get_instance()->load_posip(staged, w.name.c_str());
        const bool sound = ip && ip->get_type() == w.type && str_equal(ip->get_id(), w.name.c_str());
        delete ip;
        if (!sound) {
            *why = "the level makes no interpolator of type " + std::to_string(w.type) + " named " + w.name;
            return false;
        }
    }
    FILE_DESC f;
    if (!f.open_read(path)) {
        *why = "it does not open";
        return false;
    }
    char section[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], name[FILE_DESC::NAME_LENGTH],
        kind[FILE_DESC::NAME_LENGTH];
    while (f.read_section(section)) {
        f.read_word(label);
        f.read_word(name);
        f.read_word(label);
        f.read_word(kind);
        const bool button = str_equal(kind, "MBUTTON_EXPLODE_IP");
        if (!button && !str_equal(kind, "MEXPLODE_IP")) continue;
        MENU_MNGR::BUTTON_POS_IP spring;
        if (button) spring.load(&f);
        POS_INTERPOLATOR::SPLINE_IP fly_out;
        fly_out.load(&f, nullptr);
        const float seconds = flight_seconds(&fly_out);
        if (seconds > p.longest + 1e-4f || seconds > MENU_PATHS::LONGEST_FLIGHT) {
            *why = std::string("the flight ") + name + " takes " + std::to_string(seconds) + " s, more than " +
                   std::to_string(std::min(p.longest, MENU_PATHS::LONGEST_FLIGHT)) + " s";
            return false;
        }
    }
    return true;
}

}  // namespace

void write_menu_paths(DEMO_TREE* tree, const MENU_PATHS& p)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::OTHER, PATHS_FILE));
    d.comment("// The menus' interpolators: the flights in and out, the press-in of the buttons, the knobs' turn.");
    const float range = p.knob_max - p.knob_min;
    if (!finite({p.knob_min, p.knob_max}) || range <= 0.0f || range > 360.0f) {
        d.refuse_value("the knob turns from " + std::to_string(p.knob_min) + " to " + std::to_string(p.knob_max) +
                       " degrees: an empty, reversed or more than whole turn, so dragging it sets no sound volume");
    } else if (!finite({p.knob_step}) || p.knob_step <= 0.0f || p.knob_step > range) {
        d.refuse_value("the knob's click step " + std::to_string(p.knob_step) +
                       " is not within its range: it would turn at every twitch or never");
    }
    if (!finite({p.hover_speed, p.press_speed, p.min_offset, p.max_offset, p.decay}) || p.min_offset > 0.0f ||
        p.max_offset < 0.0f || p.decay < 0.0f || p.decay >= 1.0f) {
        d.refuse_value("the press-in's offsets " + std::to_string(p.min_offset) + " to " +
                       std::to_string(p.max_offset) + " or its decay " + std::to_string(p.decay) +
                       " leave a button at rest off its place (0 between the offsets, the decay at least 0 and below 1)");
    }
    if (!finite({p.reach, p.far_speed, p.rest_speed}) || p.reach <= 0.0f || p.far_speed <= 0.0f ||
        p.rest_speed <= 0.0f) {
        d.refuse_value("a flight of reach " + std::to_string(p.reach) + " at speeds " + std::to_string(p.rest_speed) +
                       " to " + std::to_string(p.far_speed) + " never comes to rest: its button would stay disabled");
    }
    posip_head(&d, PRESS, "MBUTTON_SIMPLE_IP");
    write_spring(&d, p);
    posip_head(&d, VOLUME_KNOB, "MROTKNOB_IP");
    d.label("Range=", 2);
    d.number(p.knob_min);
    d.number(p.knob_max);
    d.labelled("Step=", p.knob_step);
    for (int side = 0; side < SIDE_COUNT; side++) {
        posip_head(&d, button_flight(SIDE(side)), "MBUTTON_EXPLODE_IP");
        write_spring(&d, p);
        write_path(&d, SIDE(side), p);
        posip_head(&d, part_flight(SIDE(side)), "MEXPLODE_IP");
        write_path(&d, SIDE(side), p);
    }
    d.commit([tree, p](const char* path, std::string* why) { return paths_read_back(tree, path, p, why); });
}

namespace {

// A label: the text in the pixel font on a see-through picture and a quad
// showing it, both named after the text and ink ("MenuLbl_<n>.tga" and
// ".MSH"), each written once. Returns the mesh's name.
class LABELS {
public:
    explicit LABELS(DEMO_TREE* tree) : tree_(tree) {}

    std::string get(const std::string& text, const COLOR& ink, const char* tag, float* width)
    {
        const int scale = 2;
        const int text_w = pixel_font::text_width(text.c_str(), scale);
        int w = 64;
        while (w < text_w + 8) w *= 2;
        const int h = 32;
        *width = LABEL_H * float(w) / float(h);
        std::string base = "MenuLbl_" + std::string(tag);
        // Other characters by their code, so "<" and ">" stay two pictures.
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            base += std::isalnum(u) ? std::string(1, c) : "_" + std::to_string(int(u));
        }
        const std::string mesh = base + ".MSH";
        if (!made_.insert(base).second) return mesh;
        CANVAS canvas(w, h, true);
        canvas.fill([](float, float) { return COLOR{0, 0, 0, 0}; });
        const int x = (w - text_w) / 2, y = (h - pixel_font::GLYPH_HEIGHT * scale) / 2;
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                if (dx || dy) pixel_font::draw_text(&canvas, text.c_str(), x + dx, y + dy, scale, OUTLINE);
            }
        }
        pixel_font::draw_text(&canvas, text.c_str(), x, y, scale, ink);
        const std::string picture = base + ".tga";
        demo_pictures::write_picture(tree_, picture.c_str(), canvas);
        MESH_BUILDER quad;
        quad.add_quad(*width, LABEL_H);
        write_built(tree_, mesh.c_str(), &quad, picture.c_str(), {{0, 0, 0}, 1.0f});
        return mesh;
    }

private:
    DEMO_TREE* tree_;
    std::set<std::string> made_;
};

// How a button moves: flying in and out itself (disabled on the way, enabled
// when it arrives), or carried by a parent of its own that flies while the
// button only presses in: for a button whose state its menu sets itself,
// which an arrival must not undo.
enum class BUTTON_MOTION { FLIES, CARRIED };

// One menu's scene being built, and the motions its start hook gives.
class MENU_SCENE {
public:
    MENU_SCENE(demo_scenes::SCENE_SCOPE* scope, LABELS* labels, const char* name)
        : scope_(scope), labels_(labels), root_(demo_scenes::collection(nullptr, name, place(D3DXVECTOR3(0, 0, 0))))
    {
    }
    ~MENU_SCENE() { delete root_; }

    OBJ_COLLECTION* root() { return root_; }
    const std::vector<MOTION>& motions() const { return motions_; }

    // A text on its own, not a control; one of the root flies in.
    void text(const char* id, const std::string& words, float x, float y, const COLOR& ink = INK,
              OBJ_COLLECTION* parent = nullptr)
    {
        float w = 0;
        const std::string mesh = labels_->get(words, ink, ink_tag(ink), &w);
        demo_scenes::simple(scope_, parent ? parent : root_, id, mesh.c_str(), place(D3DXVECTOR3(x, y, DEPTH)));
        if (!parent) motions_.push_back({id, part_flight(side_for(x, y))});
    }

    // A button: plate and label, and the greyed pair as its "Disabled" part.
    OBJ_COLLECTION* button(const char* id, const std::string& words, float x, float y, bool key = false,
                           BUTTON_MOTION motion = BUTTON_MOTION::FLIES)
    {
        const SIDE side = side_for(x, y);
        OBJ_COLLECTION* b = nullptr;
        if (motion == BUTTON_MOTION::FLIES) {
            b = demo_scenes::collection(root_, id, place(D3DXVECTOR3(x, y, DEPTH)));
            motions_.push_back({id, button_flight(side)});
        } else {
            b = demo_scenes::collection(carrier(id, x, y, side), id, place(D3DXVECTOR3(0, 0, 0)));
            motions_.push_back({id, PRESS});
        }
        float w = 0;
        demo_scenes::simple(scope_, b, "Plate", key ? "MenuKey.MSH" : "MenuPlate.MSH", place(D3DXVECTOR3(0, 0, 0)));
        const std::string lit = labels_->get(words, INK, "", &w);
        demo_scenes::simple(scope_, b, "Label", lit.c_str(), place(D3DXVECTOR3(0, 0, -PLATE_D / 2 - 0.02f)));
        OBJ_COLLECTION* off = demo_scenes::collection(b, "Disabled", place(D3DXVECTOR3(0, 0, DISABLED_BEHIND)));
        demo_scenes::simple(scope_, off, "Plate", key ? "MenuKeyOff.MSH" : "MenuPlateOff.MSH",
                            place(D3DXVECTOR3(0, 0, 0)));
        const std::string dim = labels_->get(words, DIM_INK, "d", &w);
        demo_scenes::simple(scope_, off, "Label", dim.c_str(), place(D3DXVECTOR3(0, 0, -PLATE_D / 2 - 0.02f)));
        return b;
    }

    // A column of buttons from the top, 0.8 apart.
    void column(const std::vector<std::pair<const char*, const char*>>& buttons, float x, float top)
    {
        float y = top;
        for (const auto& b : buttons) {
            button(b.first, b.second, x, y);
            y -= 0.8f;
        }
    }

    // A selector: the drum turning about its upright axis with a face for each
    // of the first four input sets (face k turned to the eye at position k),
    // its two keys, and the valid and invalid markers above it.
    void selector(const char* rotator, const char* forward, const char* back, float x, float y)
    {
        // The selector turns the drum itself: a carrier flies it.
        OBJ_COLLECTION* drum =
            demo_scenes::collection(carrier(rotator, x, y, side_for(x, y)), rotator, place(D3DXVECTOR3(0, 0, 0)));
        demo_scenes::simple(scope_, drum, "Drum", "MenuDrum.MSH", place(D3DXVECTOR3(0, 0, 0), 45.0f));
        const auto& sets = demo_game_config::input_sets();
        for (int k = 0; k < 4 && k < int(sets.size()); k++) {
            const float a = float(k) * 90.0f;
            const float r = 1.1f;
            const D3DXVECTOR3 at(std::sin(a * 3.14159265f / 180.0f) * r, 0, -std::cos(a * 3.14159265f / 180.0f) * r);
            float w = 0;
            const std::string mesh = labels_->get(sets[size_t(k)].name, INK, "", &w);
            demo_scenes::simple(scope_, drum, ("Face" + std::to_string(k)).c_str(), mesh.c_str(), place(at, -a));
        }
        button(back, "<", x - 1.6f, y, true);
        button(forward, ">", x + 1.6f, y, true);
        const std::string valid = std::string(rotator) + "_valid", invalid = std::string(rotator) + "_invalid";
        OBJ_COLLECTION* v = demo_scenes::collection(root_, valid.c_str(), place(D3DXVECTOR3(x + 2.8f, y, 0)));
        text("Mark", "OK", 0, 0, VALID_INK, v);
        OBJ_COLLECTION* iv = demo_scenes::collection(root_, invalid.c_str(), place(D3DXVECTOR3(x + 2.8f, y, 0)));
        text("Mark", "TAKEN", 0, 0, INVALID_INK, iv);
        for (const std::string& marker : {valid, invalid}) motions_.push_back({marker, part_flight(RIGHT)});
    }

    // A volume knob with its caption below.
    void knob(const char* id, const char* caption, float x, float y)
    {
        // The knob's own matrix is its turn: a carrier flies it.
        OBJ_COLLECTION* k = demo_scenes::collection(carrier(id, x, y, side_for(x, y)), id, place(D3DXVECTOR3(0, 0, 0)));
        demo_scenes::simple(scope_, k, "Knob", "MenuKnob.MSH", place(D3DXVECTOR3(0, 0, 0)));
        motions_.push_back({id, VOLUME_KNOB});
        text((std::string(id) + "_Caption").c_str(), caption, x, y - 1.0f);
    }

    // A results row: where its count, score and enemy picture stand.
    void result_row(const char* id, float x, float y)
    {
        OBJ_COLLECTION* row = demo_scenes::collection(root_, id, place(D3DXVECTOR3(x, y, DEPTH)));
        demo_scenes::marker(row, "MARK_Enemy", place(D3DXVECTOR3(-1.2f, 0, 0)));
        demo_scenes::marker(row, "MARK_Count", place(D3DXVECTOR3(0, 0, 0)));
        demo_scenes::marker(row, "MARK_Score", place(D3DXVECTOR3(1.2f, 0, 0)));
    }

    void marker(const char* id, float x, float y) { demo_scenes::marker(root_, id, place(D3DXVECTOR3(x, y, DEPTH))); }

    void icon(const char* id, const char* mesh, float x, float y)
    {
        OBJ_COLLECTION* c = demo_scenes::collection(root_, id, place(D3DXVECTOR3(x, y, DEPTH)));
        demo_scenes::simple(scope_, c, "Icon", mesh, place(D3DXVECTOR3(0, 0, 0)));
    }

    // A see-through backing, a little behind the rest.
    void pane(const char* id, const char* mesh, float x, float y)
    {
        demo_scenes::simple(scope_, root_, id, mesh, place(D3DXVECTOR3(x, y, DEPTH + 0.6f)));
    }

private:
    // Left of the middle from the left, right of it from the right; the title
    // from above and the lowest row from below; the rest of a middle column
    // from either side in turn.
    SIDE side_for(float x, float y)
    {
        if (x < -0.5f) return LEFT;
        if (x > 0.5f) return RIGHT;
        if (y > 2.0f) return ABOVE;
        if (y < -1.5f) return BELOW;
        return alternate_++ % 2 ? RIGHT : LEFT;
    }

    // A collection "<id>_Fly" where the object `id` is to rest, flying in.
    OBJ_COLLECTION* carrier(const char* id, float x, float y, SIDE side)
    {
        const std::string name = std::string(id) + "_Fly";
        OBJ_COLLECTION* c = demo_scenes::collection(root_, name.c_str(), place(D3DXVECTOR3(x, y, DEPTH)));
        motions_.push_back({name, part_flight(side)});
        return c;
    }

    static const char* ink_tag(const COLOR& ink)
    {
        if (ink.g > 0.9f && ink.r < 0.5f) return "v";
        if (ink.r > 0.9f && ink.g < 0.5f) return "x";
        return "";
    }

    demo_scenes::SCENE_SCOPE* scope_;
    LABELS* labels_;
    OBJ_COLLECTION* root_;
    std::vector<MOTION> motions_;
    int alternate_ = 0;
};

void write_scene(demo_scenes::SCENE_SCOPE* scope, const char* file, OBJ_COLLECTION* scene)
{
    demo_scenes::write_object_file(scope, scope->get_tree()->data_path(PATH_INTERFACE::MENUS, file), scene);
}

// What a ".Menu" file holds beyond the hooks and the close time.
struct SETTINGS {
    float start_delay = -1.0f;  // the results menu's, before the close time
    float close_time = CLOSE_TIME;
    bool table = false;  // the highscore table's origin, columns and spacing
};

// The highscore table: the engine writes its rows at a fixed text size, so the
// table stands nearer the eye than the rest of the menu, which makes the text
// larger. Origin, columns and spacing are given as seen at the menu's depth
// and written scaled to the table's.
constexpr float TABLE_DEPTH = 4.0f;
constexpr float TABLE_SCALE = TABLE_DEPTH / DEPTH;
constexpr float TABLE_ORIGIN[2] = {-2.86f, 2.45f};
constexpr float TABLE_COLUMNS[4] = {0.0f, 2.21f, 3.47f, 5.05f};
constexpr float TABLE_SPACING = 0.47f;
// The engine's text size of a row, and its height as seen at the menu's depth.
constexpr float TABLE_TEXT = 0.18f;
constexpr float TABLE_TEXT_SEEN = TABLE_TEXT / TABLE_SCALE;

// The buttons whose state their menu sets itself: an exploding interpolator
// enables its button when it arrives and would undo that (an "Ok" of the steer
// menu with both players on one input set, the results menu's buttons before
// the counting ends or "Continue" after the game is over).
bool sets_its_own_state(const std::string& menu, const std::string& part)
{
    static const std::set<std::pair<std::string, std::string>> managed = {
        {"SteerMenu", "Ok"}, {"ResultsMenu", "Continue"}, {"ResultsMenu", "MainMenu"}};
    return managed.count({menu, part}) > 0;
}

bool is_exploding_button(const std::string& posip)
{
    for (int side = 0; side < SIDE_COUNT; side++) {
        if (posip == button_flight(SIDE(side))) return true;
    }
    return false;
}

// The close time each menu reads back from its file, as the menu reads it, and
// its start hook as the menu's holder reads it: one interpolator of the menus'
// file for each motion, on its part.
bool reads_back(const char* name, float close_time, const std::vector<MOTION>& motions, const char* path,
                std::string* why)
{
    FILE_DESC file;
    if (!file.open_read(path)) {
        *why = "the file does not open";
        return false;
    }
    MENU_MNGR::MENU* menu = MENU_MNGR::make_menu(name);
    menu->read_settings(&file);
    const float got = menu->get_close_duration();
    delete menu;
    // The base reader takes the first number after the hooks: the close time,
    // or the results menu's start delay before it.
    if (std::fabs(got - close_time) > 1e-4f) {
        *why = "the close time reads as " + std::to_string(got);
        return false;
    }
    EVENT_MNGR events;
    events.load_path(path, nullptr);
    FILE_DESC again;
    char section[FILE_DESC::NAME_LENGTH];
    bool found = false;
    if (again.open_read(path)) {
        while (!found && again.read_section(section)) found = str_equal(section, "SETTINGS");
    }
    EVENT_MNGR::HOLDER start;
    if (found) start.load(&again, &events);
    auto* held = start.get_events();
    if (!found || held->get_count() != int(motions.size()) || events.get_events()->get_count() != int(motions.size())) {
        *why = "the start hook holds " + std::to_string(held->get_count()) + " of its " +
               std::to_string(motions.size()) + " interpolators";
        return false;
    }
    for (int i = 0; i < held->get_count(); i++) {
        auto* e = dynamic_cast<EVENT_MNGR::EV_SET_POSIP_TO_ACTOR*>(held->get(i));
        const MOTION& m = motions[size_t(i)];
        if (!e || !str_equal(e->get_file(), PATHS_FILE) || m.posip != e->get_posip_name() || m.part != e->get_part()) {
            *why = "the start hook's event " + std::to_string(i) + " does not give " + m.posip + " to " + m.part;
            return false;
        }
    }
    return true;
}

// "[SETTINGS]" opened with its start hook (the events named) and an empty
// close hook.
void settings_with_hooks(DESC_WRITER* d, const std::vector<std::string>& on_start = {})
{
    d->section("SETTINGS");
    d->label("OnStart=", 0);
    d->begin_list();
    for (const std::string& e : on_start) d->word(e.c_str());
    d->end_list();
    d->label("OnDie=", 0);
    d->begin_list();
    d->end_list();
}

void write_settings(DEMO_TREE* tree, const char* name, const SETTINGS& s, const std::vector<MOTION>& motions)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::MENUS, (std::string(name) + ".Menu").c_str()));
    d.comment("// Each object flies in along its interpolator when the menu opens; the menu closes after its close time.");
    std::vector<std::string> events;
    for (const MOTION& m : motions) {
        if (is_exploding_button(m.posip) && sets_its_own_state(name, m.part)) {
            d.refuse_value("the button " + m.part + " flies as " + m.posip +
                           ", which enables it when it arrives, but its menu sets its state itself");
        }
        const std::string event = "Move_" + m.part;
        d.section("SET_POSIP_TO_ACTOR");
        d.label("Name=", 1);
        d.word(event.c_str());
        d.label("File=", 2);
        d.file(PATH_INTERFACE::OTHER, PATHS_FILE);
        d.word(m.posip.c_str());
        d.label("Part=", 1);
        d.word(m.part.c_str());
        events.push_back(event);
    }
    settings_with_hooks(&d, events);
    if (s.start_delay >= 0.0f) d.labelled("StartDelay=", s.start_delay);
    d.labelled("CloseTime=", s.close_time);
    if (s.table) {
        d.label("Origin=", 3);
        d.vector(D3DXVECTOR3(TABLE_ORIGIN[0] * TABLE_SCALE, TABLE_ORIGIN[1] * TABLE_SCALE, TABLE_DEPTH));
        d.label("Columns=", 4);
        for (float c : TABLE_COLUMNS) d.number(c * TABLE_SCALE);
        d.labelled("Spacing=", TABLE_SPACING * TABLE_SCALE);
    }
    d.end_blocks();
    const float first = s.start_delay >= 0.0f ? s.start_delay : s.close_time;
    const std::string menu = name;
    // The base read of the family; the results and highscore menus read on
    // with their own loaders.
    d.commit([menu, first, motions](const char* path, std::string* why) {
        return reads_back(menu == "ResultsMenu" || menu == "HighScoreMenu" ? "" : menu.c_str(), first, motions, path,
                          why);
    });
}

void build_main(MENU_SCENE* m)
{
    m->text("Title", "KORVANTIDE", -3.3f, 2.7f);
    m->column({{"New", "NEW GAME"}, {"Continue", "CONTINUE"}, {"Options", "OPTIONS"}, {"Highscores", "HIGHSCORES"},
               {"Credits", "CREDITS"}, {"Exit", "EXIT"}},
              -3.3f, 1.8f);
}

void build_start(MENU_SCENE* m)
{
    m->text("Title", "DIFFICULTY", 0, 2.9f);
    m->column({{"Easy", "EASY"}, {"Normal", "NORMAL"}, {"Hard", "HARD"}}, 0, 1.6f);
    m->button("Back", "BACK", 0, -1.6f);
}

void build_steer(MENU_SCENE* m)
{
    m->text("Title", "CONTROLS", 0, 2.9f);
    m->text("HeliCaption", "HELICOPTER", 0, 1.9f);
    m->selector("Rotator_Heli", "Forward_Heli", "Back_Heli", 0, 1.0f);
    m->text("JeepCaption", "JEEP", 0, -0.1f);
    m->selector("Rotator_Jeep", "Forward_Jeep", "Back_Jeep", 0, -1.0f);
    m->button("Ok", "OK", -1.7f, -2.5f, false, BUTTON_MOTION::CARRIED);
    m->button("Back", "BACK", 1.7f, -2.5f);
}

void build_options(MENU_SCENE* m)
{
    m->text("Title", "OPTIONS", 0, 2.9f);
    m->knob("SOUNDVOLUME", "SOUND", -1.6f, 0.8f);
    m->knob("MUSICVOLUME", "MUSIC", 1.6f, 0.8f);
    m->button("Ok", "OK", 0, -1.8f);
}

void build_pause(MENU_SCENE* m)
{
    m->text("Title", "PAUSED", 0, 2.2f);
    m->column({{"Continue", "CONTINUE"}, {"Restart", "RESTART"}, {"Options", "OPTIONS"}, {"Quit", "QUIT"}}, 0, 1.2f);
}

void build_quit(MENU_SCENE* m)
{
    m->text("Title", "QUIT THE GAME?", 0, 1.2f);
    m->button("Ok", "OK", -1.7f, 0);
    m->button("Cancel", "CANCEL", 1.7f, 0);
}

void build_results(MENU_SCENE* m)
{
    m->text("Title", "RESULTS", 0, 3.0f);
    m->text("HeliCaption", "HELICOPTER", -3.0f, 2.3f);
    m->text("JBCaption", "JEEP AND BOAT", 3.0f, 2.3f);
    for (int i = 0; i < 4; i++) {
        const float y = 1.5f - 0.8f * float(i);
        m->result_row(("HeliResult" + std::to_string(i)).c_str(), -3.0f, y);
        m->result_row(("JBResult" + std::to_string(i)).c_str(), 3.0f, y);
    }
    m->marker("MARK_HELISCORE", -3.6f, -1.9f);
    m->marker("MARK_JBSCORE", 2.4f, -1.9f);
    m->button("Continue", "CONTINUE", -1.7f, -2.8f, false, BUTTON_MOTION::CARRIED);
    m->button("MainMenu", "MAIN MENU", 1.7f, -2.8f, false, BUTTON_MOTION::CARRIED);
}

void build_highscores(MENU_SCENE* m)
{
    m->text("Title", "HIGHSCORES", 0, 3.3f);
    // A dark pane behind the rows, so the text reads over any level.
    m->pane("TablePane", "MenuTablePane.MSH", -0.18f, 0.12f);
    for (int i = 0; i < 10; i++) {
        // Beside the middle of the row's text, which hangs down from its row position.
        const float y = TABLE_ORIGIN[1] - TABLE_SPACING * float(i) - TABLE_TEXT_SEEN * 0.5f;
        m->icon(("HeliIcon_" + std::to_string(i)).c_str(), "MenuRowHeli.MSH", TABLE_ORIGIN[0] - 0.69f, y);
        m->icon(("JeepIcon_" + std::to_string(i)).c_str(), "MenuRowJeep.MSH", TABLE_ORIGIN[0] - 0.34f, y);
    }
    m->button("Ok", "OK", 0, -2.8f);
}

struct MENU_PLAN {
    const char* name;
    void (*build)(MENU_SCENE*);
    SETTINGS settings;
};

const std::vector<MENU_PLAN>& plans()
{
    static const std::vector<MENU_PLAN> all = {
        {"QuitMenu", build_quit, {}},
        {"HighScoreMenu", build_highscores, {-1.0f, CLOSE_TIME, true}},
        {"PauseMenu", build_pause, {}},
        {"MainMenu", build_main, {}},
        {"OptionsMenu", build_options, {}},
        {"SteerMenu", build_steer, {}},
        {"ResultsMenu", build_results, {1.0f, CLOSE_TIME, false}},
        {"StartMenu", build_start, {}},
    };
    return all;
}

// ---- The cockpit ------------------------------------------------------------------

// The hit-point bar: HP_0 full to HP_11 with one twelfth left, green going red;
// the empty bar blinks between a dark and a red frame.
CANVAS paint_hp_bar(float filled, const COLOR& fill)
{
    CANVAS c(128, 16, true);
    c.fill([](float, float) { return COLOR{0.05f, 0.05f, 0.05f, 0.7f}; });
    const float right = 2.0f + filled * 124.0f;
    if (filled > 0.0f) c.rect(2, 3, right, 13, fill);
    return c;
}

void write_hp_pictures(DEMO_TREE* tree)
{
    for (int i = 0; i < 12; i++) {
        const float left = float(12 - i) / 12.0f;
        const COLOR fill = mix(rgb(230, 40, 30), rgb(70, 220, 60), left);
        demo_pictures::write_picture(tree, ("HP_" + std::to_string(i) + ".tga").c_str(), paint_hp_bar(left, fill));
    }
    demo_pictures::write_picture(tree, "HP_xblink0.tga", paint_hp_bar(0.0f, INK));
    CANVAS red = paint_hp_bar(0.0f, INK);
    red.rect(0, 0, 128, 16, rgb(230, 30, 20, 0.8f));
    demo_pictures::write_picture(tree, "HP_xblink1.tga", red);
}

// One vehicle's display: score, hit-point bar, the spare-life stamp and the
// row of upgrade icons; `side` -1 on the left, 1 on the right.
void add_display(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* cockpit, const char* name, const char* stamp,
                 float side)
{
    const float x = side < 0 ? -5.2f : 2.4f;
    OBJ_COLLECTION* part = demo_scenes::collection(cockpit, name, place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::marker(part, "MARK_Score", place(D3DXVECTOR3(x, 3.85f, DEPTH)));
    demo_scenes::simple(scope, part, (std::string(name) + "_HP").c_str(), "CockpitHP.MSH",
                        place(D3DXVECTOR3(x + 1.4f, 3.25f, DEPTH)));
    // The helicopter's spare lives are stamped leftwards from its marker, the
    // others' rightwards: each row starts at the inner end of its bar, so the
    // stamps run under the bar and stay on the screen.
    const float life_x = side < 0 ? x + 2.6f : x + 0.2f;
    demo_scenes::marker(part, "MARK_Life", place(D3DXVECTOR3(life_x, 2.8f, DEPTH)));
    demo_scenes::simple(scope, part, (std::string(name) + "_Life").c_str(), stamp,
                        place(D3DXVECTOR3(life_x, 2.8f, DEPTH), 0, 0, 45.0f));
    OBJ_COLLECTION* row = demo_scenes::collection(part, "Upgrades", place(D3DXVECTOR3(x, 2.25f, DEPTH)));
    demo_scenes::marker(row, "MARK_First", place(D3DXVECTOR3(0.2f, 0, 0)));
}

// A player's corner while not in play: its blinking text and the icon of each
// input set the steer menu offers.
void add_continue(demo_scenes::SCENE_SCOPE* scope, LABELS* labels, OBJ_COLLECTION* cockpit, const char* name,
                  float x)
{
    OBJ_COLLECTION* group = demo_scenes::collection(cockpit, name, place(D3DXVECTOR3(x, -3.5f, DEPTH)));
    demo_scenes::marker(group, "MARK_Text", place(D3DXVECTOR3(-1.0f, 0.5f, 0)));
    const auto& sets = demo_game_config::input_sets();
    for (int k = 0; k < 4 && k < int(sets.size()); k++) {
        float w = 0;
        const std::string mesh = labels->get(sets[size_t(k)].name, INK, "", &w);
        demo_scenes::simple(scope, group, ("Steer_" + std::to_string(k)).c_str(), mesh.c_str(),
                            place(D3DXVECTOR3(0, -0.2f, 0)));
    }
}

// The icon of a weapon upgrade: "<weapon>.dsc" (a glowing gem turning) and its
// settings "<weapon>.upg" (empty hooks, a short close).
void write_upgrade_icon(demo_scenes::SCENE_SCOPE* scope, const char* weapon)
{
    DEMO_TREE* tree = scope->get_tree();
    OBJ_COLLECTION* icon = demo_scenes::collection(nullptr, "Icon", place(D3DXVECTOR3(0, 0, 0)));
    OBJ_SIMPLE* gem = demo_scenes::simple(scope, icon, "Gem", "CockpitUpgrade.MSH", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::turn(gem, 0, 90.0f, 0);
    demo_scenes::write_object_file(scope, tree->data_path(PATH_INTERFACE::COCKPIT, (std::string(weapon) + ".dsc").c_str()),
                                   icon);
    delete icon;
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::COCKPIT, (std::string(weapon) + ".upg").c_str()));
    d.comment("// The icon of a weapon upgrade: no hooks; it closes soon after its weapon is gone.");
    settings_with_hooks(&d);
    d.labelled("CloseDelay=", 0.2f);
    d.end_blocks();
    d.commit();
}

void write_cockpit(DEMO_TREE* tree, LABELS* labels)
{
    write_hp_pictures(tree);
    MESH_BUILDER bar;
    bar.add_quad(2.6f, 0.32f);
    write_built(tree, "CockpitHP.MSH", &bar, "HP_0.tga", {{0, 0, 0}, 1.0f});
    MESH_BUILDER gem;
    gem.add_sphere(0.18f, 6, 3);
    write_built(tree, "CockpitUpgrade.MSH", &gem, "ShotGlow.bmp", {{1, 1, 1}, 0.7f});
    demo_scenes::SCENE_SCOPE scope(tree, nullptr);
    OBJ_COLLECTION* cockpit = demo_scenes::collection(nullptr, "Cockpit", place(D3DXVECTOR3(0, 0, 0)));
    add_display(&scope, cockpit, "Heli", "MenuIconHeli.MSH", -1);
    add_display(&scope, cockpit, "Jeep", "MenuIconJeep.MSH", 1);
    add_display(&scope, cockpit, "Boat", "MenuIconJeep.MSH", 1);
    add_continue(&scope, labels, cockpit, "Continue_Heli", -3.6f);
    add_continue(&scope, labels, cockpit, "Continue_JB", 3.6f);
    demo_scenes::write_object_file(&scope, tree->data_path(PATH_INTERFACE::COCKPIT, "Cockpit.dsc"), cockpit);
    delete cockpit;
    for (const char* weapon : {"HeliGun", "HeliRocket", "JeepGun"}) write_upgrade_icon(&scope, weapon);
}

}  // namespace

void write_menu_settings(DEMO_TREE* tree, const char* menu, const std::vector<MOTION>& motions)
{
    write_settings(tree, menu, SETTINGS{}, motions);
}

void write_menus(DEMO_TREE* tree)
{
    write_pieces(tree);
    LABELS labels(tree);
    write_cockpit(tree, &labels);
    MENU_PATHS paths;
    paths.longest = CLOSE_TIME;
    write_menu_paths(tree, paths);
    demo_scenes::SCENE_SCOPE scope(tree, "MainMenu");
    for (const char* name : MENU_MNGR::MENU_NAMES) {
        const MENU_PLAN* plan = nullptr;
        for (const MENU_PLAN& p : plans()) {
            if (!std::strcmp(p.name, name)) plan = &p;
        }
        MENU_SCENE menu(&scope, &labels, name);
        if (plan) plan->build(&menu);
        write_scene(&scope, (std::string(name) + ".dsc").c_str(), menu.root());
        write_settings(tree, name, plan ? plan->settings : SETTINGS{}, menu.motions());
    }
    // The pointer floats 5.5 units along the cursor ray.
    OBJ_COLLECTION* mouse = demo_scenes::collection(nullptr, "Mouse", place(D3DXVECTOR3(0, 0, 6)));
    demo_scenes::simple(&scope, mouse, "Pointer", "MenuPointer.MSH", place(D3DXVECTOR3(0, 0, 0)));
    write_scene(&scope, "Mouse.dsc", mouse);
    delete mouse;
    // The menus' own light: a warm lamp above and behind the eye.
    OBJ_COLLECTION* lights = demo_scenes::collection(nullptr, "MenuLights", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::add_action(lights, demo_actions::point_light("MenuLamp", D3DXVECTOR3(2, 6, -4),
                                                              {{255, 246, 230, 40.0f, 10.0f},
                                                               {255, 246, 230, 40.0f, 10.0f}}));
    write_scene(&scope, "MenuLights.dsc", lights);
    delete lights;
}

}  // namespace demo_menus
