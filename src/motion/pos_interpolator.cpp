/*
 * Creates, loads, saves and frees the interpolators that move an object's matrix. Loading reads a
 * key and a kind word, lets create_posip choose the object and then has that object read its own
 * values; saving writes the same header and values back. Objects that do not move share the single
 * NO_IP instance, so interpolators must be released through delete_posip, which spares it.
 */
#include "motion/pos_interpolator.h"

#include <cmath>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/math_helpers.h"
#include "motion/spline_ip.h"

namespace POS_INTERPOLATOR {

namespace {

// Asked before the built-in kinds once set; it is only stored here and never deleted.
CREATER_BASE* g_creater = nullptr;

// The kind word after "Interpolator=" has at most 99 characters.
constexpr int KIND_LENGTH = 100;

BOOL standing_still(float speed) { return speed >= -GEOMETRY_EPSILON && speed <= GEOMETRY_EPSILON; }

}  // namespace

// ---------------------------------------------------------------------------
NO_IP* NO_IP::get_instance()
{
    // Never destroyed: objects deleted at program exit, by singletons built
    // before it, still compare their interpolator with it.
    static NO_IP* const instance = NEW NO_IP;
    return instance;
}

void write_header(FILE_DESC* file, const char* kind)
{
    file->write_string("Interpolator=", TRUE);
    file->write_string(kind, FALSE);
}

void NO_IP::save(FILE_DESC* file, int arg, BOOL header)
{
    if (header) write_header(file, "NO_IP");
}

// ---------------------------------------------------------------------------
void ROTATION_IP::set_speeds(float x, float y, float z)
{
    speed_[0] = x;
    speed_[1] = y;
    speed_[2] = z;
}

void ROTATION_IP::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    LIGHTS::DESC_READER r(file, nullptr);
    // Read into a local array first, so that a failed read leaves speed_ untouched.
    float speeds[3];
    if (r.floats("RotVelocitysXYZ=", speeds, 3)) set_speeds(speeds[0], speeds[1], speeds[2]);
    r.report("ROTATION_IP::load", "the speeds stay as they were");
}

void ROTATION_IP::save(FILE_DESC* file, int arg, BOOL header)
{
    // A rotation at rest on all three axes is written as NO_IP, so it comes back from the file as
    // the shared instance and not as a ROTATION_IP.
    if (standing_still(speed_[0]) && standing_still(speed_[1]) && standing_still(speed_[2])) {
        NO_IP::get_instance()->save(file, arg, header);
        return;
    }
    if (header) write_header(file, "ROTATION_IP");
    file->write_string("RotVelocitysXYZ=", TRUE);
    for (float s : speed_) file->write_float(s);
}

BOOL ROTATION_IP::update(D3DXMATRIX* m)
{
    if (paused_ || !m) return FALSE;
    const float dt = D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
    // Speeds are degrees per second: 90 over a frame of 0.02 s turns 1.8 degrees, about 0.0314
    // radians.
    const float ax = deg_to_rad(dt * speed_[0]);
    const float ay = deg_to_rad(dt * speed_[1]);
    const float az = deg_to_rad(dt * speed_[2]);
    D3DXMATRIX r;
    // The function takes yaw, pitch, roll, hence the order y, x, z. The turn is then multiplied in
    // front of m, so it runs about the object's own axes and leaves its position alone.
    D3DXMatrixRotationYawPitchRoll(&r, ay, ax, az);
    matrix_multiply_keep_translation(m, &r);
    return FALSE;
}

POS_IP_BASE* ROTATION_IP::clone()
{
    ROTATION_IP* copy = NEW ROTATION_IP;
    // Only the speeds are carried over, not the paused state.
    if (copy) copy->set_speeds(speed_[0], speed_[1], speed_[2]);
    return copy;
}

void ROTATION_IP::change_speed(float delta)
{
    for (float& s : speed_) {
        // An axis at rest stays at rest. One that delta brings to zero also stops responding: 5
        // changed by -5 gives 0, and a later +5 leaves it there.
        if (!standing_still(s)) s += delta;
    }
}

// ---------------------------------------------------------------------------
void set_creater(CREATER_BASE* creater) { g_creater = creater; }

CREATER_BASE* get_creater() { return g_creater; }

POS_IP_BASE* create_posip(const char* kind)
{
    if (!kind) kind = "";
    if (g_creater) {
        // The registered creater goes first and can replace a built-in kind; a null answer falls
        // through to the kinds below.
        if (POS_IP_BASE* made = g_creater->create(kind)) return made;
    }
    if (str_equal(kind, "SPLINE_IP")) return NEW SPLINE_IP;
    if (str_equal(kind, "ROTATION_IP")) return NEW ROTATION_IP;
    if (!str_equal(kind, "NO_IP")) {
        log_printf("POS_INTERPOLATOR::create_posip: unknown interpolator kind \"%s\", the object does not move", kind);
    }
    return NO_IP::get_instance();
}

POS_IP_BASE* load_posip(FILE_DESC* file, PATH_INTERFACE* paths)
{
    char key[FILE_DESC::NAME_LENGTH];
    char kind[KIND_LENGTH] = "";
    // The key word is read only to step over it; its text is not compared with "Interpolator=".
    if (!file->read_word(key) || !file->read_word(kind, sizeof kind)) {
        log_printf("POS_INTERPOLATOR::load_posip: the file ends before the interpolator kind (byte %ld), "
                   "the object does not move",
                   file->tell());
        return NO_IP::get_instance();
    }
    POS_IP_BASE* ip = create_posip(kind);
    if (!ip) {
        log_printf("POS_INTERPOLATOR::load_posip: no memory for an interpolator \"%s\"", kind);
        return nullptr;
    }
    // This also runs on the shared NO_IP when the kind was unknown.
    ip->load(file, paths);
    return ip;
}

void delete_posip(POS_IP_BASE* ip)
{
    if (ip && ip != NO_IP::get_instance()) delete ip;
}

}  // namespace POS_INTERPOLATOR
