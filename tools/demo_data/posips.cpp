#include "posips.h"

#include <cstring>
#include <string>
#include <vector>

#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "world/level_posips.h"

namespace demo_posips {

namespace {

// The loop in the helicopter's own frame (z ahead, y up), closed: it ends
// where it began.
const std::vector<D3DXVECTOR3> LOOP = {{0, 0, 0}, {0, 6, 14}, {0, 16, 8}, {0, 10, -4}};
constexpr float LOOP_SPEED = 30.0f;
constexpr int LOOP_DISTANCES = 64;

// The section read as the level reads it: the name, the kind, a path of one
// pivot and every control point, nothing left over.
bool reads_as_meant(const char* path, std::string* why)
{
    FILE_DESC f;
    char section[FILE_DESC::NAME_LENGTH], word[FILE_DESC::NAME_LENGTH], name[FILE_DESC::NAME_LENGTH],
        kind[FILE_DESC::NAME_LENGTH];
    if (!f.open_read(path) || !f.read_section(section) || !f.read_word(word) || !f.read_word(name) ||
        !f.read_word(word) || !f.read_word(kind)) {
        *why = "the file has no [POS_IP] section with a name and a kind";
        return false;
    }
    if (!str_equal(section, "POS_IP") || !str_equal(name, "HeliLoop") || !str_equal(kind, "HELI_SPLINE_IP")) {
        *why = std::string("the first section is [") + section + "] " + name + " of kind " + kind;
        return false;
    }
    LEVEL::HELI_SPLINE_IP loop;
    loop.load(&f, nullptr);
    const int points = loop.get_spline()->get_point_count();
    if (loop.get_pivots()->get_count() != 1 || points != int(LOOP.size()) + 3) {
        *why = "the loop reads " + std::to_string(loop.get_pivots()->get_count()) + " pivots and " +
               std::to_string(points) + " control points";
        return false;
    }
    if (!f.read_section(section) || !f.read_word(word) || !f.read_word(name) || !f.read_word(word) ||
        !f.read_word(kind) || !str_equal(name, CRASH_PATH) || !str_equal(kind, "CRASH_IP")) {
        *why = std::string("the second section is not the crash ") + CRASH_PATH + " of kind CRASH_IP";
        return false;
    }
    LEVEL::EN_CRASH_IP crash;
    crash.load(&f, nullptr);
    if (!f.at_end()) {
        *why = "the crash leaves words unread";
        return false;
    }
    return true;
}

}  // namespace

void write_collection(DEMO_TREE* tree, const char* level)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, COLLECTION_FILE, level));
    d.section("POS_IP");
    d.label("Name=", 1);
    d.word("HeliLoop");
    d.label("Kind=", 1);
    d.word("HELI_SPLINE_IP");
    d.label("Nose=", 1);
    d.boolean(FALSE);
    d.label("PivotCount=", 1);
    d.integer(1);
    // Axes x, y, z; curve parameter; speed; blend.
    d.label("Pivot=", 12);
    for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, LOOP_SPEED}) d.number(v);
    d.word("Lin");
    // A closed Catmull-Rom curve repeats the last point before the first and
    // the first two after the last.
    std::vector<D3DXVECTOR3> points = LOOP;
    points.insert(points.begin(), LOOP.back());
    points.push_back(LOOP[0]);
    points.push_back(LOOP[1]);
    d.label("Type=", 1);
    d.integer(1);
    d.label("CPCount=", 1);
    d.integer(int(points.size()));
    d.label("Controlpoints=", 3 * int(points.size()));
    for (const D3DXVECTOR3& p : points) d.vector(p);
    d.label("PreCalcDistances=", 1);
    d.integer(LOOP_DISTANCES);
    // Read by the loop and not used.
    d.label("Unused=", 1);
    d.number(0.0f);

    d.section("POS_IP");
    d.label("Name=", 1);
    d.word(CRASH_PATH);
    d.label("Kind=", 1);
    d.word("CRASH_IP");
    d.label("Acceleration=", 3);
    d.vector(D3DXVECTOR3(0, -16.0f, 0));
    d.label("AngularSpeed=", 3);
    d.vector(D3DXVECTOR3(0, 60.0f, 0));
    d.label("AngularAcceleration=", 3);
    d.vector(D3DXVECTOR3(25.0f, 240.0f, 15.0f));
    d.label("Spread=", 3);
    d.vector(D3DXVECTOR3(10.0f, 60.0f, 20.0f));
    d.label("Align=", 1);
    d.boolean(FALSE);
    d.commit(reads_as_meant);
}

}  // namespace demo_posips
