/*
 * Builds the object trees of demo levels and vehicles, checks them, saves them in the game's
 * descriptor format and proves each file by a round trip. The builder functions push children and
 * actions to the front of their parents' lists, so a tree stands in reverse until reverse_lists
 * turns it just before the save. check_tree looks for faults that would save without complaint but
 * break a loader. After the save, the file is loaded through the game's readers, saved again
 * beside the first and compared line by line. The files it names are then registered as expected
 * in the DEMO_TREE.
 */
#include "scenes.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "demo_checks.h"
#include "effects/font3d.h"
#include "effects/particles.h"
#include "effects/sound_manager.h"
#include "foundation/file_desc.h"
#include "foundation/names.h"
#include "graphics/marker.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_ground.h"
#include "graphics/obj_simple.h"
#include "graphics/bgobj_manager.h"
#include "motion/spline_ip.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "world/level.h"

namespace demo_scenes {

namespace {

// The comparisons below pass the lengths 4 and 3 of these prefixes as plain numbers, so a changed
// prefix needs its number changed in starts_with_prefix and read_frontline as well.
const char* const FRONTLINE_PREFIX = "LvL_";
const char* const BACKGROUND_PREFIX = "Bg_";

// Puts the same matrix into both slots without multiplying in a parent's, so the world matrix of a
// child is not yet its true place. Kinds that have no such matrix return null and are passed over.
void set_placement(OBJ3D_BASE* obj, const char* id, const D3DXMATRIX& m)
{
    obj->get_id()->copy(id);
    if (obj->get_local_matrix()) *obj->get_local_matrix() = m;
    if (obj->get_world_matrix()) *obj->get_world_matrix() = m;
}

// Without a parent the object stays with the caller, which has to keep and free it.
void adopt(OBJ_COLLECTION* parent, OBJ3D_BASE* child)
{
    if (parent) parent->get_children()->push_front(child);
}

// Takes over `ip` in either case: it is stored in the object, or deleted at once if the object has
// no slot for one. The interpolator it replaces is freed.
void replace_posip(OBJ3D_BASE* obj, POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    POS_INTERPOLATOR::POS_IP_BASE** slot = obj->get_posip();
    if (!slot) {
        POS_INTERPOLATOR::delete_posip(ip);
        return;
    }
    POS_INTERPOLATOR::delete_posip(*slot);
    *slot = ip;
}

// Lists are built by pushing to the front; once reversed they hold the order of
// building, which the save writes. A loaded tree holds the reverse of the file,
// which the same walk puts back.
void reverse_lists(OBJ3D_BASE* obj)
{
    // Just collections hold lists, so the recursion ends at leaves. Children built as A, B, C
    // stand as C, B, A and leave here as A, B, C; a second call undoes the first.
    if (obj->get_type() != OBJ3D_BASE::TYPE_COLLECTION) return;
    OBJ_COLLECTION* c = static_cast<OBJ_COLLECTION*>(obj);
    c->get_children()->reverse();
    c->get_actions()->reverse();
    LIST<OBJ3D_BASE*>* children = c->get_children();
    for (OBJ3D_BASE* child = children->get_first(); child; child = child->next) reverse_lists(child);
}

bool starts_with_prefix(const char* id)
{
    return str_equal_n(id, FRONTLINE_PREFIX, 4) || str_equal_n(id, BACKGROUND_PREFIX, 3);
}

// ---- the traps -------------------------------------------------------------------

struct TREE_CHECK {
    DEMO_TREE* tree;
    const std::string* rel;
    bool level_file;
    bool sound = true;

    // Reports the first fault of a tree and keeps quiet about later ones, though the walk goes on
    // to the end.
    void fault(const std::string& why)
    {
        if (sound) tree->fail(*rel, why);
        sound = false;
    }

    void check_id(const char* what, const char* id)
    {
        std::string why;
        if (!demo_checks::is_word(id, &why)) fault(std::string(what) + " " + why);
    }

    // Objects without a slot, with an empty one or with another kind of interpolator have no
    // distance table and pass.
    void check_posip(OBJ3D_BASE* obj)
    {
        POS_INTERPOLATOR::POS_IP_BASE** slot = obj->get_posip();
        if (!slot || !*slot || (*slot)->get_type() != POS_INTERPOLATOR::KIND_SPLINE_IP) return;
        auto* spline = static_cast<POS_INTERPOLATOR::SPLINE_IP*>(*slot);
        std::string why;
        if (!demo_checks::precalc_distances_usable(spline->get_spline()->get_table_count(), &why)) {
            fault("the path of " + std::string(obj->get_id()->c_str()) + ": " + why);
        }
    }

    // Visits an object before its children; depth 0 is the top object, where a level prefix is
    // required rather than forbidden. An object called "LvL_Gate" at depth 1 is a fault in a level
    // file, but passes in an object file, where level_file is false.
    void walk(OBJ3D_BASE* obj, int depth)
    {
        const char* id = obj->get_id()->c_str();
        check_id("the object id", id);
        std::string why;
        if (!demo_checks::part_rules_cased(id, &why)) fault(why);
        if (level_file && depth > 0 && starts_with_prefix(id)) {
            fault("the object \"" + std::string(id) +
                  "\" inside a collection carries a level prefix: a loader of the level would take it out on its own");
        }
        const int type = obj->get_type();
        // The builders do not look at the result of loading a mesh, so one that is absent comes to
        // light here, before anything is written.
        if ((type == OBJ3D_BASE::TYPE_SIMPLE || type == OBJ3D_BASE::TYPE_SIMPLE_TWEEN) && !obj->get_mesh()) {
            fault("the object \"" + std::string(id) + "\" has no mesh");
        }
        check_posip(obj);
        if (type != OBJ3D_BASE::TYPE_COLLECTION) return;
        OBJ_COLLECTION* c = static_cast<OBJ_COLLECTION*>(obj);
        for (ACTION::AC_LOOP_BASE* a = c->get_actions()->get_first(); a; a = a->next) check_id("the action id", a->get_id()->c_str());
        for (OBJ3D_BASE* child = c->get_children()->get_first(); child; child = child->next) walk(child, depth + 1);
    }
};

// Which folder the word after a label names, for the labels of the scene,
// action and particle blocks that name files.
struct NAMING_LABEL {
    const char* label;
    int kind;
};
// The labels are matched to the letter, which is why both "TextureID=" and "TextureId=" are
// listed. A new label that names a file has to be added here, or its file is never expected.
const NAMING_LABEL NAMING_LABELS[] = {
    {"MeshID=", PATH_INTERFACE::MESHES},   {"Sound=", PATH_INTERFACE::SOUNDS},
    {"TextureID=", PATH_INTERFACE::TEXTURES}, {"TextureId=", PATH_INTERFACE::TEXTURES},
    {"Texture=", PATH_INTERFACE::TEXTURES}, {"EnvMap=", PATH_INTERFACE::TEXTURES},
    {"FontId=", PATH_INTERFACE::OTHER},    {"TextFile=", PATH_INTERFACE::OTHER},
};

// Words that stand in a file's place when there is none; without this test they would be expected
// as files.
bool names_nothing(const char* word)
{
    return str_equal(word, "None") || str_equal(word, "NoEnvMap") || str_equal(word, "NF");
}

// Every file the written descriptor names, by its labels, and the ground files
// of its "[OBJ_GROUND]" sections; the tree must hold them when the run ends.
void expect_named_files(DEMO_TREE* tree, const std::string& rel, const char* path)
{
    // Works word by word with two bits of memory: `kind` is 0 or more when the next word is a file
    // name, and `ground_next` is set between a ground section's header and its "Id=". After
    // "MeshID=" the following word becomes a path in the mesh folder, and `kind` goes back to -1.
    FILE_DESC f;
    if (!f.open_read(path)) return;
    std::set<std::string> named;
    char word[FILE_DESC::NAME_LENGTH];
    bool ground_next = false;
    int kind = -1;
    while (f.read_word(word)) {
        if (kind >= 0) {
            const std::string file = tree->data_path(kind, word);
            // The set keeps a file that the descriptor names several times from being expected
            // more than once.
            if (!names_nothing(word) && named.insert(file).second) tree->expect_file(rel, file);
            kind = -1;
            continue;
        }
        if (!std::strcmp(word, "[OBJ_GROUND]")) {
            ground_next = true;
            continue;
        }
        // "Id=" names a file just in a ground section; elsewhere it is an object's own id. The
        // flag is dropped after the first one, so the ids of later sections are not taken for
        // meshes.
        if (ground_next && !std::strcmp(word, "Id=")) {
            kind = PATH_INTERFACE::MESHES;
            ground_next = false;
            continue;
        }
        for (const NAMING_LABEL& l : NAMING_LABELS) {
            if (!std::strcmp(word, l.label)) kind = l.kind;
        }
    }
}

// ---- the file --------------------------------------------------------------------

struct LEVEL_FILE {
    // What one level file holds, in file order. The pointers are borrowed: the struct frees
    // nothing, and whoever fills it has to see to the objects.
    std::vector<OBJ3D_BASE*> background;
    std::vector<OBJ3D_BASE*> frontline;
    std::vector<ACTION::AC_LOOP_BASE*> actions;
    GRID grid;
    std::string sky;
};

// For "OBJECTS" this gives the line "[*OBJECTS*]" with a blank line before it; write_block_end
// closes the block.
void write_block_head(FILE_DESC* f, const char* name) { f->write_raw((std::string("\n\n[*") + name + "*]").c_str()); }
void write_block_end(FILE_DESC* f) { f->write_raw("\n\n[*END*]\n"); }

// Used for the first save and for the one after the load, so that a difference between the two
// files comes from the loading and not from the way of writing. The trees must already stand in
// file order.
bool save_level_file(const char* path, const LEVEL_FILE& file)
{
    FILE_DESC f;
    if (!f.open_write(path)) return false;
    write_block_head(&f, "OBJECTS");
    for (OBJ3D_BASE* obj : file.background) obj->save(&f, 0);
    for (OBJ3D_BASE* obj : file.frontline) obj->save(&f, 0);
    write_block_end(&f);

    write_block_head(&f, "ACTIONS");
    f.write_section("LOOP_ACTIONS");
    LIST<ACTION::AC_LOOP_BASE*> list;  // borrowed for the save
    list.set_owner(FALSE);
    // Pushing to the front from the last action to the first gives the list the vector's order. It
    // also overwrites the `next` links of the actions, which read_back has to repair for a list it
    // does not own.
    for (auto it = file.actions.rbegin(); it != file.actions.rend(); ++it) list.push_front(*it);
    ACTION::save_actions(&f, &list, 0);
    // The list does not own its entries, so this lets go of the actions without deleting them.
    list.clear();
    write_block_end(&f);

    write_block_head(&f, "GLOBALS");
    f.write_section("LEVELLIGHTS");
    f.write_string("CellSizeXYZ=", TRUE);
    for (float v : file.grid.cell) f.write_float(v);
    f.write_string("CellCountXYZ=", TRUE);
    for (int v : file.grid.count) f.write_int(v);
    f.write_string("OriginXYZ=", TRUE);
    // Centres the grid on the world's origin: 8 cells of 10 units reach from -40 to 40, so -40 is
    // written. The origin is therefore derived and has no field in GRID.
    for (int k = 0; k < 3; k++) f.write_float(-0.5f * file.grid.cell[k] * float(file.grid.count[k]));
    f.write_string("AmbientRGB=", TRUE);
    for (float v : file.grid.ambient) f.write_float(v);
    if (!file.sky.empty()) {
        f.write_section("SKYBOX");
        f.write_string("Id=", TRUE);
        f.write_string(file.sky.c_str(), FALSE);
    }
    write_block_end(&f);
    return f.close() != FALSE;
}

// The loop runs one step past the text so that a last line without a newline counts too. "a\nb\n"
// gives "a", "b" and an empty line, and an empty text gives one empty line.
std::vector<std::string> lines_of(const char* path)
{
    std::string text;
    platform::fs_read_whole_file(path, &text);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The same lines, but for the distance tables of the splines: one load makes
// each one entry larger.
bool same_but_tables(const char* written, const char* again, std::string* why)
{
    const std::vector<std::string> a = lines_of(written), b = lines_of(again);
    // Tested first because the loop below indexes both lists by the lines of the first.
    if (a.size() != b.size()) {
        *why = "saved again after the load it has " + std::to_string(b.size()) + " lines, not " +
               std::to_string(a.size());
        return false;
    }
    const std::string table = "PreCalcDistances=";
    for (size_t i = 0; i < a.size(); i++) {
        const size_t at = a[i].find(table);
        // The text up to and including the label must agree and the number must be exactly one
        // larger: 64 may come back as 65, not as 66. Such a line is accepted without the full
        // comparison below.
        if (at != std::string::npos && b[i].compare(0, at + table.size(), a[i], 0, at + table.size()) == 0 &&
            std::atoi(b[i].c_str() + at + table.size()) == std::atoi(a[i].c_str() + at + table.size()) + 1) {
            continue;
        }
        if (a[i] != b[i]) {
            *why = "line " + std::to_string(i + 1) + " reads back as \"" + b[i] + "\", not \"" + a[i] + "\"";
            return false;
        }
    }
    return true;
}

std::vector<OBJ3D_BASE*> in_file_order(LIST<OBJ3D_BASE*>* list)
{
    std::vector<OBJ3D_BASE*> out;
    // Inserting at the front turns the loader's reversed list into file order. The manager's own
    // list is not relinked, but the lists inside its objects are turned in place.
    for (OBJ3D_BASE* o = list->get_first(); o; o = o->next) out.insert(out.begin(), o);
    for (OBJ3D_BASE* o : out) reverse_lists(o);
    return out;
}

// The frontline collections as the level reads them: every top-level
// "[OBJ_COLLECTION]" of the objects block whose id carries "LvL_".
void read_frontline(const char* path, PATH_INTERFACE* paths, std::vector<OBJ3D_BASE*>* out)
{
    // Stops without a message when something cannot be read; read_back then notices the short list
    // by its count. The caller owns the collections.
    FILE_DESC f;
    if (!f.open_read(path) || !f.find_objects_block()) return;
    char keyword[FILE_DESC::NAME_LENGTH];
    while (f.read_section(keyword)) {
        if (!str_equal(keyword, "OBJ_COLLECTION")) continue;
        char label[FILE_DESC::NAME_LENGTH], id[ID_STRING::LENGTH];
        if (!f.read_word(label) || !f.read_word(id, sizeof id)) return;
        // Just the label and id of another collection have been read at this point, so the search
        // goes on through its inner sections. A nested "LvL_" collection would be picked up here
        // as if it stood at the top, which is what the prefix rule in TREE_CHECK::walk prevents.
        if (!str_equal_n(id, FRONTLINE_PREFIX, 4)) continue;
        OBJ_COLLECTION* c = new OBJ_COLLECTION;
        c->load(&f, id, paths);
        reverse_lists(c);
        out->push_back(c);
    }
}

// Takes the first "LEVELLIGHTS" section inside a "GLOBALS" block and returns false if there is
// none or it does not read whole. The origin is not handed over, since save_level_file works it
// out again from the cells and counts.
bool read_grid(const char* path, GRID* out)
{
    FILE_DESC f;
    if (!f.open_read(path)) return false;
    char name[FILE_DESC::BLOCK_NAME_LENGTH];
    while (f.read_next_block(name, sizeof name)) {
        if (!str_equal(name, "GLOBALS")) continue;
        char section[FILE_DESC::NAME_LENGTH];
        while (f.read_section(section)) {
            if (!str_equal(section, "LEVELLIGHTS")) continue;
            LEVELLIGHTS::GRID_BLOCK block;
            if (!LEVELLIGHTS::read_block(&f, &block, path)) return false;
            for (int k = 0; k < 3; k++) {
                out->cell[k] = block.cell[k];
                out->count[k] = block.count[k];
            }
            out->ambient[0] = block.ambient.r;
            out->ambient[1] = block.ambient.g;
            out->ambient[2] = block.ambient.b;
            return true;
        }
    }
    return false;
}

// The sky box is named by id alone, so that id has to belong to a collection among the background
// objects; an object of another type with the same id does not count.
bool sky_is_background(const LEVEL_FILE& file)
{
    for (OBJ3D_BASE* o : file.background) {
        if (o->get_type() == OBJ3D_BASE::TYPE_COLLECTION && str_equal(o->get_id()->c_str(), file.sky.c_str())) return true;
    }
    return false;
}

// The tests go from coarse to fine: the grid, the counts, the sky box, and last the second save. A
// wrong count is thus reported in plain numbers and not as a differing line.
bool read_back(SCENE_SCOPE* scope, const char* path, const LEVEL_FILE& meant, std::string* why)
{
    BGOBJ_MANAGER background;
    background.load(path, scope->get_paths(), BACKGROUND_PREFIX);
    LEVEL_FILE got;
    got.background = in_file_order(background.get_objects());
    read_frontline(path, scope->get_paths(), &got.frontline);
    LIST<ACTION::AC_LOOP_BASE*>* actions = background.get_actions();
    // Inserted at the front for the same reason as in in_file_order: the manager's chain runs
    // against the file.
    for (ACTION::AC_LOOP_BASE* a = actions->get_first(); a; a = a->next) got.actions.insert(got.actions.begin(), a);
    // Without a sky box the manager keeps its automatic id.
    if (!meant.sky.empty()) got.sky = background.get_skybox()->get_id()->c_str();
    bool sound = true;
    if (!read_grid(path, &got.grid)) {
        *why = "the light grid block does not read whole";
        sound = false;
    } else if (got.background.size() != meant.background.size() || got.frontline.size() != meant.frontline.size() ||
               got.actions.size() != meant.actions.size()) {
        *why = "the readers get " + std::to_string(got.background.size()) + " background objects, " +
               std::to_string(got.frontline.size()) + " frontline collections and " +
               std::to_string(got.actions.size()) + " loop actions, not " + std::to_string(meant.background.size()) +
               ", " + std::to_string(meant.frontline.size()) + " and " + std::to_string(meant.actions.size());
        sound = false;
    } else if (!meant.sky.empty() && !sky_is_background(got)) {
        *why = "the sky box \"" + got.sky + "\" names no background collection";
        sound = false;
    } else {
        // The save borrows the actions into a list of its own, which relinks
        // them; the manager's own chain is put back after it, or the manager
        // would free only the head of its list.
        std::vector<ACTION::AC_LOOP_BASE*> chain;
        // Has to be taken before the save, while the links still are the manager's own; the loop
        // behind the save then links each action to its follower and ends the last one with null.
        for (ACTION::AC_LOOP_BASE* a = actions->get_first(); a; a = a->next) chain.push_back(a);
        const std::string again = std::string(path) + ".again";
        sound = save_level_file(again.c_str(), got) && same_but_tables(path, again.c_str(), why);
        platform::fs_remove(again.c_str());
        for (size_t k = 0; k < chain.size(); k++) chain[k]->next = k + 1 < chain.size() ? chain[k + 1] : nullptr;
    }
    // These came from read_frontline and belong to this function, while the background objects and
    // actions stay with the manager.
    for (OBJ3D_BASE* o : got.frontline) delete o;
    return sound;
}

// Writes an objects block and nothing else: a vehicle file has no actions block and no globals.
bool save_object_file(const char* path, OBJ3D_BASE* obj)
{
    FILE_DESC f;
    if (!f.open_write(path)) return false;
    write_block_head(&f, "OBJECTS");
    obj->save(&f, 0);
    write_block_end(&f);
    return f.close() != FALSE;
}

// As the player manager loads a vehicle: the first collection of the objects
// block, whatever its id, and nothing after it.
bool read_back_object(SCENE_SCOPE* scope, const char* path, std::string* why)
{
    FILE_DESC f;
    if (!f.open_read(path) || !f.find_objects_block()) {
        *why = "it has no objects block";
        return false;
    }
    char section[FILE_DESC::NAME_LENGTH];
    while (f.read_section(section)) {
        if (!str_equal(section, "OBJ_COLLECTION")) continue;
        char label[FILE_DESC::NAME_LENGTH], id[ID_STRING::LENGTH];
        // Leaving the loop here ends in the same message as a block without a collection.
        if (!f.read_word(label) || !f.read_word(id, sizeof id)) break;
        OBJ_COLLECTION got;
        got.load(&f, id, scope->get_paths());
        // The load left the lists in reverse, and the save needs them in file order for the lines
        // to match.
        reverse_lists(&got);
        const std::string again = std::string(path) + ".again";
        const bool sound = save_object_file(again.c_str(), &got) && same_but_tables(path, again.c_str(), why);
        platform::fs_remove(again.c_str());
        return sound;
    }
    *why = "its objects block holds no collection";
    return false;
}

}  // namespace

// A null level is for files outside a level: the level name stays empty and the paths are given
// none.
SCENE_SCOPE::SCENE_SCOPE(DEMO_TREE* tree, const char* level) : tree_(tree), level_(level ? level : "")
{
    paths_.set_roots(tree->full_path("Data").c_str(), nullptr);
    if (level) paths_.set_level(level);
}

// Loading a scene fills these shared managers; emptying them here keeps one scene's sounds, fonts
// and particles out of the next.
SCENE_SCOPE::~SCENE_SCOPE()
{
    SOUND_MNGR::get_instance()->release_all();
    FONT3D_MNGR::get_instance()->clear();
    PS2::PMANAGER::get_instance()->clear();
}

// The loaders that take no path argument depend on the level singleton, so its own path interface
// is redirected. The old roots have to be read before set_roots replaces them.
LEVEL_PATHS::LEVEL_PATHS(DEMO_TREE* tree, const char* level)
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    root_ = paths->get_root();
    data_root_ = paths->get_data_root();
    paths->set_roots(tree->full_path("Data").c_str(), nullptr);
    paths->init_sub_folders();
    if (level) paths->set_level(level);
}

// Puts back the roots found by the constructor. Nested objects of this kind must end in reverse
// order, as locals do, or an inner one would restore the demo roots last.
LEVEL_PATHS::~LEVEL_PATHS()
{
    LEVEL::get_instance()->get_path_interface()->set_roots(root_.c_str(), data_root_.c_str());
}

// Angles are in degrees. Scale comes first, then rotation, then translation, so the position
// itself is neither scaled nor turned: with scale 2 at (10, 0, 0), the model's point (1, 0, 0)
// lands at (12, 0, 0).
D3DXMATRIX place(const D3DXVECTOR3& at, float yaw, float pitch, float roll, float scale)
{
    const float to_rad = 3.14159265f / 180.0f;
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixRotationYawPitchRoll(&r, yaw * to_rad, pitch * to_rad, roll * to_rad);
    D3DXMatrixTranslation(&t, at.x, at.y, at.z);
    D3DXMatrixMultiply(&m, &s, &r);
    D3DXMatrixMultiply(&m, &m, &t);
    return m;
}

// A null parent makes a top-level collection, which the caller has to hand to a scene or free.
OBJ_COLLECTION* collection(OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m)
{
    OBJ_COLLECTION* c = new OBJ_COLLECTION;
    set_placement(c, id, m);
    adopt(parent, c);
    return c;
}

namespace {

// A leaf object of `mesh`, placed by `m` and adopted by `parent`.
template <class OBJ>
OBJ* mesh_leaf(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const char* mesh, const D3DXMATRIX& m)
{
    OBJ* s = new OBJ;
    s->setup(id, mesh, scope->get_paths());
    // Comes after setup so that the id and matrices given here are the ones that remain.
    set_placement(s, id, m);
    adopt(parent, s);
    return s;
}

}  // namespace

OBJ_SIMPLE* simple(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const char* mesh, const D3DXMATRIX& m)
{
    return mesh_leaf<OBJ_SIMPLE>(scope, parent, id, mesh, m);
}

OBJ_SIMPLE_TWEEN* tween(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const char* mesh,
                        const D3DXMATRIX& m)
{
    return mesh_leaf<OBJ_SIMPLE_TWEEN>(scope, parent, id, mesh, m);
}

// Needs no scope, as it loads no mesh.
MARKER* marker(OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m)
{
    MARKER* k = new MARKER;
    set_placement(k, id, m);
    adopt(parent, k);
    return k;
}

// The id is the file name itself. expect_named_files relies on this when it reads the "Id=" of a
// ground section as a mesh file.
OBJ_GROUND* ground(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* file)
{
    OBJ_GROUND* g = new OBJ_GROUND;
    g->get_id()->copy(file);
    g->load_ground(file, scope->get_paths(), nullptr);
    adopt(parent, g);
    return g;
}

// An object has one interpolator slot, so this replaces an earlier turn or fly, and a later one
// replaces this.
void turn(OBJ3D_BASE* obj, float x, float y, float z)
{
    auto* ip = new POS_INTERPOLATOR::ROTATION_IP;
    ip->set_speeds(x, y, z);
    replace_posip(obj, ip);
}

void fly(OBJ3D_BASE* obj, const std::vector<D3DXVECTOR3>& points, float speed, bool nose)
{
    // A closed Catmull-Rom loop: the curve runs from the second point to the
    // one before the last, so the loop repeats its first three points.
    std::vector<D3DXVECTOR3> loop = points;
    // Four points A, B, C, D become seven: D, A, B, C, D, A, B. A single point A becomes A, A, A,
    // A, which keeps points[1] from being read where there is none.
    if (!points.empty()) {
        loop.insert(loop.begin(), points.back());
        loop.push_back(points[0]);
        loop.push_back(points.size() > 1 ? points[1] : points[0]);
    }
    auto* ip = new POS_INTERPOLATOR::SPLINE_IP;
    ip->get_spline()->setup(FREE_SPLINE::CATMULL_ROM, int(loop.size()), loop.data(), TRUE);
    // One pivot serves the whole curve: it is reset to its defaults and then given the speed,
    // which so holds all the way round.
    ip->get_pivots()->resize(1);
    *ip->get_pivots()->at(0) = POS_INTERPOLATOR::SPLINE_IP::PIVOT();
    ip->get_pivots()->at(0)->speed = speed;
    ip->set_nose(nose ? TRUE : FALSE);
    replace_posip(obj, ip);
}

// Pushes to the front like adopt, so reverse_lists has to turn the actions along with the
// children. The action runs on its owner's frame.
void add_action(OBJ_COLLECTION* owner, ACTION::AC_LOOP_BASE* action)
{
    owner->get_actions()->push_front(action);
    action->set_frame(owner->get_action_frame());
}

// The scene owns what stands in its three lists. An object adopted by a collection belongs to that
// collection and must not be entered here as well.
LEVEL_SCENE::~LEVEL_SCENE()
{
    for (OBJ3D_BASE* o : background_) delete o;
    for (OBJ_COLLECTION* c : frontline_) delete c;
    for (ACTION::AC_LOOP_BASE* a : actions_) delete a;
}

// A null prefix means an object file: the top object may have whatever id it likes, and inner
// objects may carry level prefixes.
bool check_tree(DEMO_TREE* tree, const std::string& rel, OBJ3D_BASE* obj, const char* top_prefix)
{
    TREE_CHECK check{tree, &rel, top_prefix != nullptr};
    std::string why;
    if (top_prefix && !str_equal_n(obj->get_id()->c_str(), top_prefix, int(std::strlen(top_prefix)))) {
        check.fault("the object \"" + std::string(obj->get_id()->c_str()) + "\" lacks its prefix " + top_prefix +
                    ", so no loader of the level takes it");
    }
    check.walk(obj, 0);
    return check.sound;
}

// Checks the whole scene before it writes anything. The trees are turned into file order and stay
// so, which makes a scene good for one write: a second would turn them back and save them in
// reverse.
bool write_level_scene(SCENE_SCOPE* scope, LEVEL_SCENE* scene)
{
    DEMO_TREE* tree = scope->get_tree();
    const std::string rel = tree->data_path(PATH_INTERFACE::LEVEL, "Level.DSC", scope->get_level().c_str());
    bool sound = true;
    LEVEL_FILE file;
    for (OBJ3D_BASE* o : scene->get_background()) {
        // The check stands before `&& sound` so that it still runs after an earlier failure, and
        // one run reports a fault for each bad object.
        sound = check_tree(tree, rel, o, BACKGROUND_PREFIX) && sound;
        reverse_lists(o);
        file.background.push_back(o);
    }
    for (OBJ_COLLECTION* c : scene->get_frontline()) {
        sound = check_tree(tree, rel, c, FRONTLINE_PREFIX) && sound;
        reverse_lists(c);
        file.frontline.push_back(c);
    }
    for (ACTION::AC_LOOP_BASE* a : scene->get_actions()) {
        std::string why;
        if (!demo_checks::is_word(a->get_id()->c_str(), &why)) sound = tree->fail(rel, "a loop action's id: " + why);
        file.actions.push_back(a);
    }
    file.grid = scene->get_grid();
    file.sky = scene->get_sky();
    std::string why;
    if (!file.sky.empty() && !demo_checks::is_word(file.sky.c_str(), &why)) sound = tree->fail(rel, "the sky box: " + why);
    if (!sound) return false;
    // Holds `file` and `rel` by reference, so add_file has to run it before this function returns.
    // The named files are read from `path`, where the written text lies, but recorded under `rel`.
    auto check = [scope, &file, &rel, tree](const char* path, std::string* why) {
        if (!read_back(scope, path, file, why)) return false;
        expect_named_files(tree, rel, path);
        return true;
    };
    return tree->add_file(rel, [&file](const char* path) { return save_level_file(path, file); }, check);
}

bool write_object_file(SCENE_SCOPE* scope, const std::string& rel, OBJ_COLLECTION* obj)
{
    DEMO_TREE* tree = scope->get_tree();
    // Returns before the lists are turned, so a refused tree keeps its building order.
    if (!check_tree(tree, rel, obj, nullptr)) return false;
    reverse_lists(obj);
    auto check = [scope, &rel, tree](const char* path, std::string* why) {
        if (!read_back_object(scope, path, why)) return false;
        expect_named_files(tree, rel, path);
        return true;
    };
    const bool sound = tree->add_file(rel, [obj](const char* path) { return save_object_file(path, obj); }, check);
    // The caller's tree is left in the order it built it.
    reverse_lists(obj);
    return sound;
}

}  // namespace demo_scenes
