/*
 * Makes scene objects from section keywords and holds the program-wide loading hooks. create asks
 * the installed creater first and may fall back on the BUILT_INS table, whose entries pair a
 * keyword with a function that makes the object. begin_load and save_header are the common first
 * steps that derived classes take when reading and writing their blocks. The hooks are plain
 * pointers, so an installer must remove its hook before the hook object dies.
 */
#include "graphics/obj3d_base.h"

#include "foundation/file_desc.h"
#include "foundation/memory.h"
#include "graphics/marker.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_ground.h"
#include "graphics/obj_simple.h"

BOOL OBJ3D_BASE::debug_boxes = FALSE;

namespace {

OBJ3D_BASE::CREATER_BASE* g_creater = nullptr;
OBJ3D_BASE::LOAD_CALLBACK* g_load_callback = nullptr;

struct BUILT_IN {
    const char* keyword;
    OBJ3D_BASE* (*make)();
};

// One plain function per class, so that its address can stand in the table.
template <class T>
OBJ3D_BASE* make() { return NEW T; }

// In the order the factory compares them.
const BUILT_IN BUILT_INS[] = {
    {"OBJ_SIMPLE", make<OBJ_SIMPLE>},
    {"OBJ_GROUND", make<OBJ_GROUND>},
    {"OBJ_SIMPLE_TWEEN", make<OBJ_SIMPLE_TWEEN>},
    {"OBJ_COLLECTION", make<OBJ_COLLECTION>},
    {"MARKER", make<MARKER>},
};

}  // namespace

void OBJ3D_BASE::set_creater(CREATER_BASE* creater) { g_creater = creater; }
OBJ3D_BASE::CREATER_BASE* OBJ3D_BASE::get_creater() { return g_creater; }
void OBJ3D_BASE::set_load_callback(LOAD_CALLBACK* callback) { g_load_callback = callback; }
OBJ3D_BASE::LOAD_CALLBACK* OBJ3D_BASE::get_load_callback() { return g_load_callback; }

// The id goes to the creater alone; a built-in object receives it later through load. If the
// creater answers null for "MARKER" and allow_default is true, the table makes the MARKER.
OBJ3D_BASE* OBJ3D_BASE::create(const char* keyword, char* id)
{
    if (!keyword) return nullptr;
    if (g_creater) {
        if (OBJ3D_BASE* made = g_creater->create(keyword, id)) return made;
        if (!g_creater->allow_default()) return nullptr;
    }
    for (const BUILT_IN& b : BUILT_INS) {
        if (str_equal(keyword, b.keyword)) return b.make();
    }
    return nullptr;
}

BOOL OBJ3D_BASE::is_obj_simple(const char* word) { return word && str_equal(word, "OBJ_SIMPLE"); }
BOOL OBJ3D_BASE::is_obj_collection(const char* word) { return word && str_equal(word, "OBJ_COLLECTION"); }
BOOL OBJ3D_BASE::is_marker(const char* word) { return word && str_equal(word, "MARKER"); }
BOOL OBJ3D_BASE::is_end(const char* word) { return word && str_equal(word, "END"); }
BOOL OBJ3D_BASE::is_actions(const char* word) { return word && str_equal(word, "ACTIONS"); }

void OBJ3D_BASE::begin_load(const char* id)
{
    // The callback gets the id exactly as passed, which can be null, and runs before id_ changes.
    if (g_load_callback) g_load_callback->on_load(id);
    id_.set(id);
}

void OBJ3D_BASE::save_header(FILE_DESC* file, const char* keyword)
{
    file->write_raw("\n\n");
    file->write_section(keyword);
    file->write_string("Id=", TRUE);
    file->write_string(id_.c_str(), FALSE);
}
