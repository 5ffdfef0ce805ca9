/*
 * Gives the cockpit's scene, display parts and icons one common way to queue, place and write
 * their texts and to find named parts. Both write_at forms end in one draw call: the matrix form
 * takes the position out of the matrix and passes the same matrix on as the axes. The three
 * look-ups treat a null collection like one that lacks the part: they log a line and return null,
 * so callers must test the result. Nothing here keeps state between calls.
 */
#include "shell/cockpit_draw.h"

#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

namespace cockpit_draw {

namespace {

// A second constant beside COCKPIT::TEXT_LAYER, which the icons use. Change both together, or
// texts and icons end up in different layers.
constexpr int TEXT_LAYER = 2040;
constexpr float TEXT_DEPTH = 0.001f;
constexpr D3DCOLOR WHITE = 0xFFFFFFFFu;

void missing(const char* kind, const char* name, const char* where)
{
    log_printf("COCKPIT: %s lacks the %s \"%s\"; what needs it is not shown", where ? where : "the cockpit", kind,
               name);
}

}  // namespace

void set_up_text_job(RENDER_LIST::RENDER_JOB* job)
{
    job->transparent = TRUE;
    job->depth = TEXT_DEPTH;
    job->layer = TEXT_LAYER;
}

float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(TRUE); }

const D3DXMATRIX* camera_world()
{
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    return camera ? camera->get_world_matrix() : nullptr;
}

FONT3D* text_font(const char* name)
{
    return FONT3D_MNGR::get_instance()->get_font(name, LEVEL::get_instance()->get_path_interface());
}

BOOL can_write(FONT3D* font) { return font && font->has_cells(); }

void write_at(FONT3D* font, const char* text, const D3DXVECTOR3* pos, const D3DXMATRIX* axes, float size)
{
    if (!can_write(font) || !text || !pos || !axes) return;
    const D3DXVECTOR3 right(axes->_11, axes->_12, axes->_13);
    const D3DXVECTOR3 down(-axes->_21, -axes->_22, -axes->_23);
    font->draw_text(text, pos, &right, &down, size, WHITE, FALSE);
}

void write_at(FONT3D* font, const char* text, const D3DXMATRIX* m, float size)
{
    // The position is read from the matrix before the other form can test it, so a null one has to
    // stop here.
    if (!m) return;
    const D3DXVECTOR3 pos(m->_41, m->_42, m->_43);
    write_at(font, text, &pos, m, size);
}

OBJ_COLLECTION* look_up_collection(OBJ_COLLECTION* in, const char* name, const char* where)
{
    OBJ_COLLECTION* found = in ? in->find_collection(name) : nullptr;
    if (!found) missing("group", name, where);
    return found;
}

MARKER* look_up_marker(OBJ_COLLECTION* in, const char* name, const char* where)
{
    MARKER* found = in ? in->find_marker(name) : nullptr;
    if (!found) missing("marker", name, where);
    return found;
}

OBJ_SIMPLE* look_up_simple(OBJ_COLLECTION* in, const char* name, const char* where)
{
    OBJ_SIMPLE* found = in ? in->find_simple(name) : nullptr;
    if (!found) missing("object", name, where);
    return found;
}

}  // namespace cockpit_draw
