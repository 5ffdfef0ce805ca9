/*
 * Keeps two lists of pointers, one of lights and one of occluders, and turns mesh geometry into
 * edge tables for callers. A registration passes the enabled switch, a null test and a duplicate
 * scan before the element goes to the head of its list. The two public table builders differ in
 * vertex stride alone and meet in build_edges, which hands over a table only when it holds at
 * least one triangle.
 */
#include "graphics/shadow_registry.h"

#include "foundation/log_file.h"
#include "foundation/memory.h"

namespace {

template <class T>
BOOL in_list(LIST<T*>* list, const T* element)
{
    BOOL found = FALSE;
    // Elements are compared by address, so two lights with equal values count as different. Or-ing
    // with the earlier result keeps a hit from being undone by later elements.
    list->for_each([&](T* e) { found = found || e == element; });
    return found;
}

}  // namespace

STENCIL_SHADOW_MANAGER* STENCIL_SHADOW_MANAGER::get_instance()
{
    static STENCIL_SHADOW_MANAGER instance;
    return &instance;
}

STENCIL_SHADOW_MANAGER::STENCIL_SHADOW_MANAGER()
{
    lights_.set_owner(FALSE);
    occluders_.set_owner(FALSE);
}

STENCIL_SHADOW_MANAGER::~STENCIL_SHADOW_MANAGER()
{
    lights_.clear();
    occluders_.clear();
}

void STENCIL_SHADOW_MANAGER::register_light(REG_LIGHT* light)
{
    if (enabled_ && light && !in_list(&lights_, light)) {
        lights_.push_front(light);
    }
}

void STENCIL_SHADOW_MANAGER::unregister_light(REG_LIGHT* light)
{
    if (light) {
        // There is no test of enabled_ here: a light registered while the manager was on must
        // still be removable after it is switched off.
        lights_.remove(light);
    }
}

void STENCIL_SHADOW_MANAGER::register_occluder(REG_OCCLUDER* occluder)
{
    if (enabled_ && occluders_accepted_ && occluder && !in_list(&occluders_, occluder)) {
        occluders_.push_front(occluder);
    }
}

SHADOW_TABLE* STENCIL_SHADOW_MANAGER::build_edges_32(const char* name, PATH_INTERFACE* paths, const void* vertices,
                                                     int vertex_count, const WORD* indices, int index_count,
                                                     int* edge_count)
{
    return build_edges(name, paths, SHADOW_SOURCE{vertices, 32, vertex_count, indices, index_count}, edge_count);
}

SHADOW_TABLE* STENCIL_SHADOW_MANAGER::build_edges_12(const char* name, PATH_INTERFACE* paths, const void* positions,
                                                     int vertex_count, const WORD* indices, int index_count,
                                                     int* edge_count)
{
    return build_edges(name, paths, SHADOW_SOURCE{positions, 12, vertex_count, indices, index_count}, edge_count);
}

SHADOW_TABLE* STENCIL_SHADOW_MANAGER::build_edges(const char* name, PATH_INTERFACE* paths, const SHADOW_SOURCE& src,
                                                  int* edge_count)
{
    *edge_count = 0;
    // Integer division lets counts below 3, negative ones included, end here without an allocation
    // or a log line. A count of 4 passes and is refused later by the table's own check.
    if (src.index_count / 3 <= 0) {
        return nullptr;
    }
    SHADOW_TABLE* table = NEW SHADOW_TABLE;
    if (!table) {
        log_printf("STENCIL_SHADOW_MANAGER: no memory for the shadow table of %s", name);
        return nullptr;
    }
    if (!table->load_or_build(name, paths, src) || table->get_triangle_count() <= 0) {
        // The caller sees just the null, so the table must be freed here; *edge_count is still 0.
        delete table;
        return nullptr;
    }
    *edge_count = table->get_edge_count();
    return table;
}

BOOL STENCIL_SHADOW_MANAGER::REG_LIGHT::load(FILE_DESC* f)
{
    char label[FILE_DESC::NAME_LENGTH];
    // The label is read to step over it and its text is not compared. A missing flag does not fail
    // the load, while a line cut inside the position fails at the range that follows.
    const BOOL labelled = f->read_word(label, sizeof label);
    f->read_vector(&position);
    const BOOL ranged = f->read_float(&range);
    f->read_bool(&flag);
    return labelled && ranged;
}

void STENCIL_SHADOW_MANAGER::REG_LIGHT::save(FILE_DESC* f) const
{
    f->write_string("Data=", TRUE);
    f->write_vector(position);
    f->write_float(range);
    f->write_bool(flag);
}
