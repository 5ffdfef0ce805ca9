#pragma once
// What the event classes share in reading their values and finding whom they
// act on. Every value stands after a label word that is read and dropped.
#include <cstring>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"

class ACTOR;

namespace event_values {

inline void skip_label(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
}

inline void read_int(FILE_DESC* file, int* v)
{
    skip_label(file);
    file->read_int(v);
}

inline void read_float(FILE_DESC* file, float* v)
{
    skip_label(file);
    file->read_float(v);
}

// A file that ends first leaves the value false.
inline void read_bool(FILE_DESC* file, BOOL* v)
{
    char label[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(label)) {
        *v = FALSE;
        return;
    }
    file->read_bool(v);
}

// One word into out (size bytes with the end); a word that does not fit is
// refused with a log line naming the event, out unchanged, since a cut name
// would name another file. False when no word or no fit.
inline BOOL read_fitting_word(FILE_DESC* file, char* out, int size, const char* event)
{
    char word[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(word)) return FALSE;
    const size_t length = std::strlen(word);
    if (length >= static_cast<size_t>(size)) {
        log_printf("%s: the name \"%.40s...\" is %zu characters long, more than the %d it may have; it is refused",
                   event, word, length, size - 1);
        return FALSE;
    }
    std::memcpy(out, word, length + 1);
    return TRUE;
}

inline float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }
inline float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

// The current manager's owner record; null for the level's and the loader's.
inline OWNER_INFO* owner_record()
{
    return EVENT_MNGR::current ? EVENT_MNGR::current->get_owner() : nullptr;
}

// The record's object (an actor or a shot); null without one.
inline OBJ3D_BASE* owner_object()
{
    OWNER_INFO* record = owner_record();
    return record ? record->object : nullptr;
}

// The object when the record says it is an actor.
ACTOR* owner_actor();

}  // namespace event_values
