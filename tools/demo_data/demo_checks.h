#pragma once
// The traps of the game's data formats, one check each. The generator runs them
// before a file enters the tree; each answers false and says in `why` what is
// wrong, for a line that names the file.
#include <string>

#include "graphics/mesh_file.h"

namespace demo_checks {

// Names (ids, file names) hold 79 characters and the terminator.
constexpr int MAX_NAME = 79;
// A level name fills "Levels\%s\Player\" in a folder entry of 39 characters.
constexpr int MAX_LEVEL_NAME = 24;

// A name of at most 79 characters.
bool name_fits(const char* name, std::string* why);
// A value read as one word: not empty, no white space, no double quote (a
// reader looking for a string would start inside it), at most 79 characters.
bool is_word(const char* word, std::string* why);
// A quoted string's text: anything but a double quote (there is no escape).
bool is_string_text(const char* text, std::string* why);
// Only objects whose ids begin with "LvL_" (the front line) or "Bg_" (the
// background) are loaded from a "Level.DSC"; the loaders ignore the case.
bool is_level_object_id(const char* id, std::string* why);
// The part rules of an actor's scene ("_NC" no collision, "_MF" hidden,
// "_NS" no shadow) are found in an id with regard to case: an id holding one
// in other capitals ("Hatch_nc") would be taken for a plain part.
bool part_rules_cased(const char* id, std::string* why);
// A spline needs at least one distance segment to be stepped by its length.
bool precalc_distances_usable(int segments, std::string* why);
// A ground lies flat in the plane y = 0 and faces up: the shadow plane, the
// water pass and the ground queries rely on it.
bool is_flat_ground(const MESH_FILE_DATA& mesh, std::string* why);

}  // namespace demo_checks
