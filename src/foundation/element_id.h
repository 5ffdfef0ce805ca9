#pragma once
// How the lists compare an element's name with a looked-up one. An element's
// get_id may answer an ID_STRING (by pointer or reference) or plain text, and
// may answer null (an interpolator without a name): such an element never matches.
#include "foundation/names.h"

inline const char* element_id_text(const ID_STRING* id) { return id ? id->c_str() : nullptr; }
inline const char* element_id_text(const ID_STRING& id) { return id.c_str(); }
inline const char* element_id_text(const char* id) { return id; }

// The element's name is the very text id or equals it ignoring case.
template <class E>
BOOL element_has_id(E* elem, const char* id)
{
    // One expression: a name answered by value lives until the comparison is done.
    return id && str_equal(element_id_text(elem->get_id()), id);
}
