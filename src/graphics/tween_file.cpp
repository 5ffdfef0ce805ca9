/*
 * Converts between keyframe meshes, the TWM file and blended drawing vertices, with positions held
 * as 16-bit and normals as 8-bit integers. A level is filled either by build, which quantises
 * meshes, or by read, which takes already quantised blocks from the file; both size their storage
 * through make_keyframes, which needs vertex_count set first. After that, blend and
 * decode_positions turn the integers back into floats by dividing by the level's single scale.
 * load and save handle the whole record and put each level's distance ahead of its block, since
 * the level's own read and write leave it out.
 */
#include "graphics/tween_file.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/log_file.h"

namespace {
// Smallest bytes a level takes in the file: distance, scale and three counts.
const long long LEVEL_MIN_BYTES = 20;

// The cast drops the fraction toward zero and needs a product that fits a short, which build
// ensures by taking the scale from the largest finite coordinate. NaN and infinity become 0,
// because converting them to an integer is undefined.
short quantise_position(float v, float scale)
{
    return mesh_file::is_finite(v) ? static_cast<short>(v * scale) : 0;
}

// A component of 0.5 gives 63.5 and is stored as 63. Components beyond unit length are held at 127
// or -127, so -1.2 gives -127 instead of a value outside the signed char range.
signed char quantise_normal(float v)
{
    if (!mesh_file::is_finite(v)) {
        return 0;
    }
    float q = v * 127.0f;
    q = q > 127.0f ? 127.0f : (q < -127.0f ? -127.0f : q);
    return static_cast<signed char>(q);
}

// Needs a count of at least 1, since with 0 the result would be -1; callers turn away levels
// without keyframes first. Key 7 of 5 keyframes becomes 4, and key -2 becomes 0.
int clamp_key(int key, int count)
{
    return key < 0 ? 0 : (key >= count ? count - 1 : key);
}
}  // namespace

void TWEEN_FILE_DATA::LEVEL::clear()
{
    lod_distance = 0.0f;
    // A positive scale, not 0, keeps a cleared level within what find_fault accepts and what the
    // decoding divisions need.
    scale = 655.34f;
    vertex_count = 0;
    uvs.free();
    indices.free();
    positions.free();
    normals.free();
    keyframe_count = 0;
}

// Drops the old keyframes first, so a failure leaves the level with none. keyframe_count is raised
// after both buffers exist, because loops over the keyframes trust it to match the storage.
BOOL TWEEN_FILE_DATA::LEVEL::make_keyframes(int count)
{
    positions.free();
    normals.free();
    keyframe_count = 0;
    const long long values = 3LL * vertex_count * count;
    // Keeps the byte size of the positions within an int. At 65535 vertices a keyframe has 196605
    // values, so 5461 keyframes pass and 5462 are refused.
    if (count < 0 || vertex_count < 0 || values > INT_MAX / static_cast<long long>(sizeof(short))) {
        log_printf("TWM: %d keyframes of %d vertices are too many for one level", count, vertex_count);
        return FALSE;
    }
    if (!positions.resize(static_cast<int>(values)) || !normals.resize(static_cast<int>(values))) {
        positions.free();
        return FALSE;
    }
    keyframe_count = count;
    return TRUE;
}

BOOL TWEEN_FILE_DATA::LEVEL::build(const MESH_FILE_DATA* const* keyframe_meshes, int count, float distance)
{
    clear();
    if (count <= 0 || !keyframe_meshes || !keyframe_meshes[0]) {
        log_line("TWM: a level needs at least one keyframe mesh");
        return FALSE;
    }
    const MESH_FILE_DATA* first = keyframe_meshes[0];
    const char* fault = first->find_fault();
    if (fault) {
        log_printf("TWM: keyframe 0 of the level: %s", fault);
        return FALSE;
    }
    int n = first->get_vertex_count();
    // One scale serves all keyframes of the level, so the largest coordinate is sought over all of
    // them before anything is quantised. Infinite and NaN coordinates are passed over, as an
    // infinite maximum would make the scale 0.
    float largest = 0.0f;
    for (int j = 0; j < count; ++j) {
        if (!keyframe_meshes[j] || keyframe_meshes[j]->get_vertex_count() < n) {
            log_printf("TWM: keyframe %d has fewer vertices than keyframe 0 (%d)", j, n);
            return FALSE;
        }
        for (int i = 0; i < n; ++i) {
            const D3DXVECTOR3& p = keyframe_meshes[j]->vertices.get_data()[i].position;
            for (float c : {p.x, p.y, p.z}) {
                if (mesh_file::is_finite(c) && std::fabs(c) > largest) {
                    largest = std::fabs(c);
                }
            }
        }
    }
    // make_keyframes sizes its buffers from vertex_count, so this must come first.
    vertex_count = n;
    if (!uvs.resize(n) || !indices.resize(first->get_index_count()) || !make_keyframes(count)) {
        clear();
        return FALSE;
    }
    lod_distance = distance;
    // The added 0.1 keeps the divisor above zero when all coordinates are 0. With a largest
    // coordinate of 49.9 the scale is 32767 / 50 = 655.34; 49.9 is then stored as 32701 and
    // decodes to about 49.899.
    scale = 32767.0f / (largest + 0.1f);
    for (int i = 0; i < n; ++i) {
        *uvs.at(i) = D3DXVECTOR2(first->vertices.get_data()[i].u, first->vertices.get_data()[i].v);
    }
    indices.copy_from(first->indices.get_data());
    for (int j = 0; j < count; ++j) {
        short* stored_positions = get_positions(j);
        signed char* stored_normals = get_normals(j);
        const MESH_VERTEX* v = keyframe_meshes[j]->vertices.get_data();
        for (int i = 0; i < n; ++i) {
            const float p[3] = {v[i].position.x, v[i].position.y, v[i].position.z};
            const float q[3] = {v[i].normal.x, v[i].normal.y, v[i].normal.z};
            for (int c = 0; c < 3; ++c) {
                stored_positions[3 * i + c] = quantise_position(p[c], scale);
                stored_normals[3 * i + c] = quantise_normal(q[c]);
            }
        }
    }
    return TRUE;
}

// Reads a level block without its distance, which the caller reads beforehand. Memory for
// coordinates and keyframes is charged against the reader's limit before it is allocated, so a
// large count in the file is refused first. A failure can leave the level partly filled; load then
// clears the whole record.
BOOL TWEEN_FILE_DATA::LEVEL::read(MESH_FILE_READER* reader)
{
    clear();
    DWORD n = 0;
    DWORD k = 0;
    if (!reader->read_float(&scale, "level scale")) {
        return FALSE;
    }
    if (!mesh_file::is_finite(scale) || scale <= 0.0f) {
        return reader->fail("level scale %g is not a positive number", static_cast<double>(scale));
    }
    // The 8 is the two floats of texture coordinates that a vertex takes in the file.
    if (!reader->read_count(&n, 8, MESH_FILE_DATA::MAX_VERTICES, "level vertex count") ||
        !reader->charge(n, sizeof(D3DXVECTOR2), "texture coordinates")) {
        return FALSE;
    }
    if (!uvs.resize(static_cast<int>(n))) {
        return reader->fail("no memory for %lu vertices", static_cast<unsigned long>(n));
    }
    // Set before the indices are read, because they are checked against it, and before
    // make_keyframes, which sizes by it.
    vertex_count = static_cast<int>(n);
    if (!reader->read_block(uvs.get_data(), uvs.get_byte_size(), "texture coordinates") ||
        !mesh_file::read_indices(reader, &indices, vertex_count) ||
        !reader->charge(indices.get_count(), sizeof(WORD), "indices")) {
        return FALSE;
    }
    // A vertex takes 9 bytes per keyframe, 6 for its position and 3 for its normal, so 100
    // vertices need 900 bytes for each keyframe.
    if (!reader->read_count(&k, 9LL * n, MAX_KEYFRAMES, "keyframe count")) {
        return FALSE;
    }
    // Keyframes of a level without vertices take no bytes of the file and would
    // hold nothing: none is made, so such levels cannot make objects for free.
    if (n == 0) {
        return TRUE;
    }
    // A keyframe is its values and nothing more (make_keyframes).
    if (!reader->charge(k, 9LL * n, "keyframes")) {
        return FALSE;
    }
    if (!make_keyframes(static_cast<int>(k))) {
        return reader->fail("no memory for %lu keyframes", static_cast<unsigned long>(k));
    }
    for (int j = 0; j < keyframe_count; ++j) {
        if (!reader->read_block(get_positions(j), 6LL * vertex_count, "keyframe positions") ||
            !reader->read_block(get_normals(j), 3LL * vertex_count, "keyframe normals")) {
            return FALSE;
        }
    }
    return TRUE;
}

// Must keep the order and sizes that read expects. The buffers go out as they lie in memory, so
// their element types are part of the file format.
void TWEEN_FILE_DATA::LEVEL::write(FILE_BIN* file) const
{
    file->write_float(scale);
    file->write_dword(static_cast<DWORD>(vertex_count));
    file->write(uvs.get_data(), uvs.get_byte_size());
    file->write_dword(static_cast<DWORD>(indices.get_count()));
    file->write(indices.get_data(), indices.get_byte_size());
    file->write_dword(static_cast<DWORD>(keyframe_count));
    for (int j = 0; j < keyframe_count; ++j) {
        file->write(get_positions(j), 6 * vertex_count);
        file->write(get_normals(j), 3 * vertex_count);
    }
}

// Holds a level to the rules that read enforces, so that save does not write what load would
// refuse. The count checks also protect blend and write, which index the buffers by vertex_count
// and keyframe_count without looking at their sizes.
const char* TWEEN_FILE_DATA::LEVEL::find_fault() const
{
    if (vertex_count < 0 || vertex_count > MESH_FILE_DATA::MAX_VERTICES) {
        return "a level with more than 65535 vertices";
    }
    if (uvs.get_count() != vertex_count) {
        return "texture coordinates not one per vertex";
    }
    if (!mesh_file::is_finite(scale) || scale <= 0.0f) {
        return "a level scale that is not a positive number";
    }
    if (indices.get_count() % 3 != 0) {
        return "index count is not a whole number of triangles";
    }
    if (mesh_file::find_bad_index(indices.get_data(), indices.get_count(), vertex_count) >= 0) {
        return "an index beyond the vertices";
    }
    if (keyframe_count < 0 || keyframe_count > MAX_KEYFRAMES) {
        return "more than 65535 keyframes";
    }
    // Computed in 64 bits because the permitted maximum, 3 * 65535 * 65535 = 12884508675, is
    // beyond an int.
    const long long values = 3LL * vertex_count * keyframe_count;
    if (positions.get_count() != values || normals.get_count() != values) {
        return "keyframes not of the level's vertex count";
    }
    return nullptr;
}

// keyframe_count is compared on its own because a level without vertices has empty keyframe
// buffers whatever its count, so the buffers alone would not show the difference.
BOOL TWEEN_FILE_DATA::LEVEL::equals(const LEVEL* other) const
{
    if (lod_distance != other->lod_distance || scale != other->scale || vertex_count != other->vertex_count ||
        !mesh_file::same_buffer(uvs, other->uvs) || !mesh_file::same_buffer(indices, other->indices) ||
        keyframe_count != other->keyframe_count) {
        return FALSE;
    }
    return mesh_file::same_buffer(positions, other->positions) && mesh_file::same_buffer(normals, other->normals);
}

// Mixes the stored integers of the two keyframes linearly, component by component. Normals are not
// brought back to unit length: halfway between (1, 0, 0) and (0, 1, 0) the result is (0.5, 0.5,
// 0), about 0.71 long.
BOOL TWEEN_FILE_DATA::LEVEL::blend(int key_from, int key_to, float weight, MESH_VERTEX* out) const
{
    const int k = keyframe_count;
    if (k <= 0 || !out) {
        return FALSE;
    }
    const int from = clamp_key(key_from, k);
    const int to = clamp_key(key_to, k);
    // The tests are arranged so that a NaN weight fails both comparisons and becomes 0.
    weight = weight > 1.0f ? 1.0f : (weight >= 0.0f ? weight : 0.0f);
    // Weight and scale are folded into one factor per keyframe, which spares a division per
    // component in the loop. With scale 655.34 and weight 0.25, stored values 6553 and 13106 give
    // (0.75 * 6553 + 0.25 * 13106) / 655.34, about 12.5.
    const float wp_from = (1.0f - weight) / scale;
    const float wp_to = weight / scale;
    const float wn_from = (1.0f - weight) / 127.0f;
    const float wn_to = weight / 127.0f;
    const short* pf = get_positions(from);
    const short* pt = get_positions(to);
    const signed char* nf = get_normals(from);
    const signed char* nt = get_normals(to);
    const D3DXVECTOR2* uv = uvs.get_data();
    // The four pointers advance three values per vertex, in step with i, through the blocks of the
    // two keyframes.
    for (int i = 0; i < vertex_count; ++i, pf += 3, pt += 3, nf += 3, nt += 3) {
        MESH_VERTEX& v = out[i];
        v.position.x = pf[0] * wp_from + pt[0] * wp_to;
        v.position.y = pf[1] * wp_from + pt[1] * wp_to;
        v.position.z = pf[2] * wp_from + pt[2] * wp_to;
        v.normal.x = nf[0] * wn_from + nt[0] * wn_to;
        v.normal.y = nf[1] * wn_from + nt[1] * wn_to;
        v.normal.z = nf[2] * wn_from + nt[2] * wn_to;
        v.u = uv[i].x;
        v.v = uv[i].y;
    }
    return TRUE;
}

BOOL TWEEN_FILE_DATA::LEVEL::decode_positions(int key, D3DXVECTOR3* out) const
{
    const int k = keyframe_count;
    if (k <= 0 || !out) {
        return FALSE;
    }
    const short* p = get_positions(clamp_key(key, k));
    for (int i = 0; i < vertex_count; ++i, p += 3) {
        out[i] = D3DXVECTOR3(p[0] / scale, p[1] / scale, p[2] / scale);
    }
    return TRUE;
}

void TWEEN_FILE_DATA::clear()
{
    head = MESH_FILE_HEAD();
    levels.free();
    clip_lists.free();
}

// ok carries the first failure through: later reads, allocations and loops are skipped once it is
// FALSE, so a count is used only after it was read and charged.
BOOL TWEEN_FILE_DATA::load(const char* path, long long memory_limit)
{
    clear();
    MESH_FILE_READER reader("TWM", memory_limit);
    DWORD level_count = 0;
    DWORD list_count = 0;
    // The upper bound on the count also keeps the cast to int below from turning negative.
    BOOL ok = reader.open(path) && head.read(&reader) &&
              reader.read_count(&level_count, LEVEL_MIN_BYTES, 0x3FFFFFFF, "level count") &&
              reader.charge(level_count, sizeof(LEVEL), "levels");
    if (ok && !levels.resize(static_cast<int>(level_count))) {
        ok = reader.fail("no memory for %lu levels", static_cast<unsigned long>(level_count));
    }
    for (int i = 0; ok && i < levels.get_count(); ++i) {
        LEVEL* level = levels.at(i);
        float distance = 0.0f;
        ok = reader.read_float(&distance, "LOD distance") && level->read(&reader);
        // Stored after the level is read, because LEVEL::read begins with clear, which would reset
        // a distance set earlier.
        level->lod_distance = distance;
    }
    ok = ok && reader.read_count(&list_count, 4, 0x3FFFFFFF, "clip-list count") &&
         reader.charge(list_count, sizeof(MESHES::MESH_ANIMATION), "clip lists");
    if (ok && !clip_lists.resize(static_cast<int>(list_count))) {
        ok = reader.fail("no memory for %lu clip lists", static_cast<unsigned long>(list_count));
    }
    for (int i = 0; ok && i < clip_lists.get_count(); ++i) {
        ok = clip_lists.at(i)->read(&reader);
    }
    // Levels read before the failure are dropped too, so a caller does not see half a file.
    if (!ok) {
        clear();
    }
    return ok;
}

// Reports the first faulty level; the head and the clip lists are not examined.
const char* TWEEN_FILE_DATA::find_fault() const
{
    for (int i = 0; i < levels.get_count(); ++i) {
        const char* fault = levels.get_data()[i].find_fault();
        if (fault) {
            return fault;
        }
    }
    return nullptr;
}

BOOL TWEEN_FILE_DATA::equals(const TWEEN_FILE_DATA* other) const
{
    // The counts must agree before the loops below, which index both records by this one's counts.
    if (!head.equals(&other->head) || levels.get_count() != other->levels.get_count() || clip_lists.get_count() != other->clip_lists.get_count()) {
        return FALSE;
    }
    for (int i = 0; i < levels.get_count(); ++i) {
        if (!levels.get_data()[i].equals(other->levels.get_data() + i)) {
            return FALSE;
        }
    }
    for (int i = 0; i < clip_lists.get_count(); ++i) {
        if (!mesh_file::same_buffer(*clip_lists.get_data()[i].get_clips(), *other->clip_lists.get_data()[i].get_clips())) {
            return FALSE;
        }
    }
    return TRUE;
}

// The record is checked before the file is opened, so a refused record leaves a file already at
// that path alone.
BOOL TWEEN_FILE_DATA::save(const char* path) const
{
    const char* fault = find_fault();
    if (fault) {
        log_printf("TWM %s: not written: %s", path, fault);
        return FALSE;
    }
    FILE_BIN file;
    if (!file.open_write(path)) {
        log_printf("TWM %s: cannot be written", path);
        return FALSE;
    }
    head.write(&file);
    file.write_dword(static_cast<DWORD>(levels.get_count()));
    for (int i = 0; i < levels.get_count(); ++i) {
        const LEVEL* level = levels.get_data() + i;
        // The distance precedes the level block, matching the order in which load takes them.
        file.write_float(level->lod_distance);
        level->write(&file);
    }
    file.write_dword(static_cast<DWORD>(clip_lists.get_count()));
    for (int i = 0; i < clip_lists.get_count(); ++i) {
        clip_lists.get_data()[i].write(&file);
    }
    return TRUE;
}
