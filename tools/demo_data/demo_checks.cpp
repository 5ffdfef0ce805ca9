/*
 * Tests names, words, quoted text, ids, spline settings and ground meshes before they are written
 * as demo data. Every check returns true for a good value and leaves why alone; otherwise it puts
 * a sentence on what is wrong there and returns false, mostly through fault. The checks keep no
 * state, so they may run in any order, and why must point to a string.
 */
#include "demo_checks.h"

#include <cctype>
#include <cstring>

#include "foundation/names.h"

namespace demo_checks {

namespace {

// Returns false so that a check can set the reason and fail in a single return statement.
bool fault(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool name_fits(const char* name, std::string* why)
{
    const size_t n = std::strlen(name);
    // Exactly 79 characters still pass; 80 fail.
    if (n > size_t(MAX_NAME)) {
        return fault(why, "the name \"" + std::string(name) + "\" has " + std::to_string(n) +
                              " characters, more than the 79 a name holds");
    }
    return true;
}

bool is_word(const char* word, std::string* why)
{
    if (!*word) return fault(why, "an empty word, which the reader would not see");
    for (const char* p = word; *p; p++) {
        if (is_white(*p)) return fault(why, "the word \"" + std::string(word) + "\" has a blank inside");
        if (*p == '"') return fault(why, "the word " + std::string(word) + " has a double quote inside");
    }
    // The length comes last, so a word that is too long and also holds a blank is reported for the
    // blank.
    return name_fits(word, why);
}

bool is_string_text(const char* text, std::string* why)
{
    if (std::strchr(text, '"')) return fault(why, "the string " + std::string(text) + " has a double quote inside");
    return true;
}

bool is_level_object_id(const char* id, std::string* why)
{
    if (str_equal_n(id, "LvL_", 4) || str_equal_n(id, "Bg_", 3)) return true;
    return fault(why, "the object \"" + std::string(id) +
                          "\" has neither the prefix LvL_ nor Bg_, so no loader of the level takes it");
}

bool precalc_distances_usable(int segments, std::string* why)
{
    if (segments >= 1) return true;
    return fault(why, "PreCalcDistances= " + std::to_string(segments) +
                          " builds no distance table, so the spline cannot be stepped by its length");
}

bool is_flat_ground(const MESH_FILE_DATA& mesh, std::string* why)
{
    for (int i = 0; i < mesh.get_vertex_count(); i++) {
        const MESH_VERTEX& v = mesh.vertices.get_data()[i];
        // The height is compared exactly, while 0.999 leaves a unit normal about 2.5 degrees of
        // tilt. A mesh without vertices passes.
        if (v.position.y != 0.0f || v.normal.y < 0.999f) {
            return fault(why, "the ground is not flat at y = 0: vertex " + std::to_string(i) + " lies at y = " +
                                  std::to_string(v.position.y));
        }
    }
    return true;
}

bool part_rules_cased(const char* id, std::string* why)
{
    static const char* const RULES[] = {"_NC", "_MF", "_NS"};
    for (const char* p = id; *p; ++p) {
        // Both letters must exist before they are compared, which also keeps the reads inside the
        // string.
        if (*p != '_' || !p[1] || !p[2]) continue;
        for (const char* rule : RULES) {
            // The cast is needed because toupper is undefined for negative char values. In
            // "Hatch_nc" the letters match _NC once raised but differ as written, so the id is
            // refused; "Hatch_NC" passes.
            const bool alike = std::toupper(static_cast<unsigned char>(p[1])) == rule[1] &&
                               std::toupper(static_cast<unsigned char>(p[2])) == rule[2];
            if (alike && (p[1] != rule[1] || p[2] != rule[2])) {
                *why = std::string("the id \"") + id + "\" holds " + std::string(p, 3) + ", which the game reads as " +
                       "no part rule: " + rule + " is written in capitals";
                return false;
            }
        }
    }
    return true;
}

}  // namespace demo_checks
