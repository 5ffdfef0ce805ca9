/*
 * Makes actions from keywords and moves whole lists of them to and from a descriptor file. Loading
 * reads the head of an entry, asks the installed creater and then the built-in table for an
 * object, and lets that object read its own keys from the same file position. The creater pointer
 * is the state that ties these calls together, so it has to be installed before a list that needs
 * it is loaded. The base-class helpers turn local placements into world ones through the owner's
 * frame.
 */
#include "effects/action.h"

#include <climits>

#include "effects/effect_actions.h"
#include "effects/light_actions.h"
#include "effects/particle_action.h"
#include "effects/scroll_text.h"
#include "effects/sound_actions.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/lights.h"
#include "platform/d3dx_math.h"

namespace ACTION {

namespace {

CREATER_BASE* g_creater = nullptr;

// A constructor has no address to put in a table, so each built-in class gets its own instance of
// this function, all with the same signature.
template <class T>
AC_LOOP_BASE* make()
{
    return NEW T;
}

struct BUILT_IN {
    const char* keyword;
    int type;
    // Null until the class is part of the engine: its keyword then makes nothing.
    AC_LOOP_BASE* (*make)();
};

// In the order the factory compares them.
const BUILT_IN BUILT_INS[] = {
    {"AC_LOOPSOUND", TYPE_LOOPSOUND, make<AC_LOOPSOUND>},
    {"AC_LOOPPARTICLES", TYPE_LOOPPARTICLES, make<AC_LOOPPARTICLES>},
    {"AC_ANIMATED_SPOTLIGHT", TYPE_ANIMATED_SPOTLIGHT, make<AC_ANIMATED_SPOTLIGHT>},
    {"AC_TEXTURE_ANIM", TYPE_TEXTURE_ANIM, make<AC_TEXTURE_ANIM>},
    {"AC_ANIMATED_POINTLIGHT", TYPE_ANIMATED_POINTLIGHT, make<AC_ANIMATED_POINTLIGHT>},
    {"AC_SHADOW_CASTER", TYPE_SHADOW_CASTER, make<AC_SHADOW_CASTER>},
    {"AC_SCROLLTEXT", TYPE_SCROLLTEXT, make<AC_SCROLLTEXT>},
    {"AC_LENSFLARE", TYPE_LENSFLARE, make<AC_LENSFLARE>},
    {"AC_BBOX", TYPE_BBOX, make<AC_BBOX>},
    {"AC_PLAYSOUND", TYPE_PLAYSOUND, make<AC_PLAYSOUND>},
};

// Reads the four words that open an entry; FALSE when the file ends first.
BOOL read_entry_head(FILE_DESC* file, char* keyword, char* id)
{
    // Both label words land in this one buffer and are dropped. The chain stops at the first
    // failed read, so keyword and id may be unset when the result is FALSE.
    char label[FILE_DESC::NAME_LENGTH];
    return file->read_word(label) && file->read_word(keyword) && file->read_word(label) &&
           file->read_word(id, ID_STRING::LENGTH);
}

}  // namespace

// ---------------------------------------------------------------------------
BOOL AC_LOOP_BASE::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    id_.set(id);
    return TRUE;
}

D3DXVECTOR3 AC_LOOP_BASE::world_point(const D3DXVECTOR3& local) const
{
    if (!frame_ || !frame_->world) return local;
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &local, frame_->world);
    return out;
}

D3DXVECTOR3 AC_LOOP_BASE::world_normal(const D3DXVECTOR3& local) const
{
    if (!frame_ || !frame_->world) return local;
    D3DXVECTOR3 out;
    // Unlike the point version this ignores translation: with a matrix that doubles and then moves
    // by (10, 0, 0), the local (1, 0, 0) becomes (2, 0, 0) here and (12, 0, 0) in world_point.
    D3DXVec3TransformNormal(&out, &local, frame_->world);
    return out;
}

D3DXVECTOR3 AC_LOOP_BASE::owner_velocity() const
{
    return frame_ && frame_->velocity ? *frame_->velocity : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void AC_LOOP_BASE::write_entry_head(FILE_DESC* file, const char* keyword) const
{
    file->write_string("Action=", TRUE);
    file->write_string(keyword, FALSE);
    file->write_string("ID=", TRUE);
    file->write_string(id_.c_str(), FALSE);
}

// ---------------------------------------------------------------------------
void set_creater(CREATER_BASE* creater) { g_creater = creater; }
CREATER_BASE* get_creater() { return g_creater; }

AC_LOOP_BASE* create_action(const char* keyword)
{
    // Asking the creater first lets it replace a built-in class under the same keyword; its null
    // answer falls through to the table.
    if (g_creater) {
        if (AC_LOOP_BASE* made = g_creater->create(keyword)) return made;
    }
    for (const BUILT_IN& b : BUILT_INS) {
        if (str_equal(keyword, b.keyword)) return b.make ? b.make() : nullptr;
    }
    return nullptr;
}

const char* get_keyword(int type)
{
    // The table has to be searched because its positions are not the type numbers:
    // TYPE_TEXTURE_ANIM is 5 but stands at index 3.
    for (const BUILT_IN& b : BUILT_INS) {
        if (b.type == type) return b.keyword;
    }
    return nullptr;
}

void load_actions(FILE_DESC* file, ACTION_LIST* list, PATH_INTERFACE* paths)
{
    LIGHTS::DESC_READER r(file, nullptr);
    // The count arrives as a float: 2.7 becomes 2 and -3 becomes 0. From 2147483520, the largest
    // float below 2^31, INT_MAX is used, because casting a float beyond the int range is
    // undefined.
    float n = 0.0f;
    if (!r.floats("ActionCount=", &n, 1)) {
        r.report("ACTION::load_actions", "no actions");
        return;
    }
    // Any count is taken: the end of the file bounds the entries read.
    const int count = n <= 0.0f ? 0 : n >= 2147483520.0f ? INT_MAX : static_cast<int>(n);
    for (int i = 0; i < count; ++i) {
        char keyword[FILE_DESC::NAME_LENGTH];
        char id[ID_STRING::LENGTH];
        if (!read_entry_head(file, keyword, id)) {
            log_printf("ACTION::load_actions: \"ActionCount=\" %d, but the file ends after %d entries; "
                       "the block ends there",
                       count, i);
            return;
        }
        AC_LOOP_BASE* action = create_action(keyword);
        if (!action) {
            log_printf("ACTION::load_actions: \"%s\" (id \"%s\", near byte %ld) makes no action; "
                       "the words after it are read as the next entry",
                       keyword, id, file->tell());
            // The skipped entry still uses up one of the count, so the block can end before its
            // last real entry is reached.
            continue;
        }
        // The result is not tested: an action that could not read all its keys, such as a texture
        // animation without a trigger, still joins the list.
        action->load(file, id, paths);
        list->push_front(action);
    }
}

void save_actions(FILE_DESC* file, ACTION_LIST* list, int flags)
{
    file->write_string("ActionCount=", TRUE);
    file->write_int(list->get_count());
    // The list order is written as it stands: a file with A then B loads as B, A and is saved as
    // B, A, so each load and save turns the order round.
    list->for_each([&](AC_LOOP_BASE* a) { a->save(file, flags); });
}

void update_cb(AC_LOOP_BASE* action) { action->update(); }
void set_paused_cb(AC_LOOP_BASE* action, BOOL paused) { action->set_paused(paused); }

}  // namespace ACTION
