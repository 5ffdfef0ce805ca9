#pragma once
// What the cockpit's scene, display parts and upgrade icons share: the game
// clock, the camera they sit before, their fonts, the text jobs and the
// look-ups of named parts that log what the scene lacks. Main thread, except
// the font and part look-ups, which the level load may run on its thread.
#include "graphics/render_list.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FONT3D;
class MARKER;
class OBJ_COLLECTION;
class OBJ_SIMPLE;

namespace cockpit_draw {

// Transparent, depth 0.001, layer 2040: drawn after the scene and the icon.
void set_up_text_job(RENDER_LIST::RENDER_JOB* job);
float game_time();
// The active camera's world matrix; null without a camera.
const D3DXMATRIX* camera_world();
// The font of that name through the level's folders.
FONT3D* text_font(const char* name);
// A font that can draw: found, with its cells.
BOOL can_write(FONT3D* font);
// The text with its top-left at the matrix's position, running along its
// first axis, downwards along its negated second one; opaque white.
void write_at(FONT3D* font, const char* text, const D3DXMATRIX* m, float size);
void write_at(FONT3D* font, const char* text, const D3DXVECTOR3* pos, const D3DXMATRIX* axes, float size);

// The descendant of that name and kind; a missing one gives one log line
// naming it and the file or part that lacks it (where).
OBJ_COLLECTION* look_up_collection(OBJ_COLLECTION* in, const char* name, const char* where);
MARKER* look_up_marker(OBJ_COLLECTION* in, const char* name, const char* where);
OBJ_SIMPLE* look_up_simple(OBJ_COLLECTION* in, const char* name, const char* where);

}  // namespace cockpit_draw
