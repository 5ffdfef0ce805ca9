/*
 * Moves a static mesh between its file and memory and checks it in both directions. Loading takes
 * the head, the vertices and then the indices through one MESH_FILE_READER; the first failure
 * skips the remaining steps and leaves the record empty. Saving runs find_fault on the record
 * first and then writes the same fields in the order the loader reads them. find_bad_index and
 * find_bad_vertex serve both directions, so a change to either moves the limits of load and save
 * together.
 */
#include "graphics/mesh_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/log_file.h"

MESH_FILE_HEAD::MESH_FILE_HEAD()
{
    set_texture(nullptr);
    std::memset(&material, 0, sizeof material);
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    material.specular = {0, 0, 0, 1};
}

void MESH_FILE_HEAD::set_texture(const char* name)
{
    // A name of 80 or more characters is cut to 79 and the zero byte. An empty name is stored as
    // the marker text because has_texture compares with nothing else.
    std::snprintf(texture, sizeof texture, "%s", name && name[0] ? name : NO_TEXTURE);
}

BOOL MESH_FILE_HEAD::has_texture() const
{
    return std::strcmp(texture, NO_TEXTURE) != 0;
}

BOOL MESH_FILE_HEAD::equals(const MESH_FILE_HEAD* other) const
{
    // The material is compared by bytes, not by value: 0.0 and -0.0 count as different.
    return std::strcmp(texture, other->texture) == 0 && std::memcmp(&material, &other->material, sizeof material) == 0;
}

BOOL MESH_FILE_HEAD::read(MESH_FILE_READER* reader)
{
    // The name has no fixed length in the file, so the material can be found only by reading the
    // name through to its zero byte.
    return reader->read_string(texture, sizeof texture, "texture name") &&
           reader->read_block(&material, sizeof material, "material");
}

void MESH_FILE_HEAD::write(FILE_BIN* file) const
{
    file->write_string(texture);
    file->write(&material, sizeof material);
}

namespace mesh_file {

BOOL is_finite(float v)
{
    return std::isfinite(v);
}

// An index equal to vertex_count is already bad: with 4 vertices 3 passes and 4 is reported. With
// no vertices the first index fails.
int find_bad_index(const WORD* indices, int count, int vertex_count)
{
    for (int i = 0; i < count; ++i) {
        if (indices[i] >= vertex_count) {
            return i;
        }
    }
    return -1;
}

BOOL read_indices(MESH_FILE_READER* reader, MEMBUFFER<WORD>* out, int vertex_count)
{
    DWORD m = 0;
    // At the limit the block is 2 x 1073741823 = 2147483646 bytes, which still fits the int that
    // read_block hands to the file.
    if (!reader->read_count(&m, 2, 0x3FFFFFFF, "index count")) {
        return FALSE;
    }
    if (m % 3 != 0) {
        return reader->fail("index count %lu is not a whole number of triangles", static_cast<unsigned long>(m));
    }
    if (!out->resize(static_cast<int>(m))) {
        return reader->fail("no memory for %lu indices", static_cast<unsigned long>(m));
    }
    if (!reader->read_block(out->get_data(), 2LL * m, "indices")) {
        return FALSE;
    }
    int bad = find_bad_index(out->get_data(), out->get_count(), vertex_count);
    if (bad >= 0) {
        return reader->fail("index %d is %u, beyond the %d vertices", bad, *out->at(bad), vertex_count);
    }
    return TRUE;
}

}  // namespace mesh_file

namespace {
// Walks the eight floats of a vertex as one run from position.x, which relies on the 32-byte
// layout without gaps. The answer is the number of the vertex, not of the float.
int find_bad_vertex(const MESH_VERTEX* v, int count)
{
    for (int i = 0; i < count; ++i) {
        const float* f = &v[i].position.x;
        for (int j = 0; j < 8; ++j) {
            if (!mesh_file::is_finite(f[j])) {
                return i;
            }
        }
    }
    return -1;
}
}  // namespace

void MESH_FILE_DATA::clear()
{
    head = MESH_FILE_HEAD();
    vertices.free();
    indices.free();
}

void MESH_FILE_DATA::copy_from(const MESH_FILE_DATA* src)
{
    if (!src || src == this) {
        return;
    }
    head = src->head;
    vertices.assign(&src->vertices);
    indices.assign(&src->indices);
}

BOOL MESH_FILE_DATA::load(const char* path)
{
    clear();
    MESH_FILE_READER reader("MSH");
    DWORD n = 0;
    BOOL ok = reader.open(path) && head.read(&reader) &&
              reader.read_count(&n, sizeof(MESH_VERTEX), MAX_VERTICES, "vertex count");
    if (ok && !vertices.resize(static_cast<int>(n))) {
        ok = reader.fail("no memory for %lu vertices", static_cast<unsigned long>(n));
    }
    ok = ok && reader.read_block(vertices.get_data(), 32LL * n, "vertices");
    // After an earlier failure bad stays -1, so the load does not log a second fault.
    int bad = ok ? find_bad_vertex(vertices.get_data(), vertices.get_count()) : -1;
    if (bad >= 0) {
        ok = reader.fail("vertex %d holds a number that is not finite", bad);
    }
    // The indices are checked against the vertices just read, so this step cannot move ahead of
    // them.
    ok = ok && mesh_file::read_indices(&reader, &indices, vertices.get_count());
    if (!ok) {
        clear();
    }
    return ok;
}

// The answer is a string literal that the caller must not free; with several faults the first in
// this order is named.
const char* MESH_FILE_DATA::find_fault() const
{
    if (get_vertex_count() > MAX_VERTICES) {
        return "more than 65535 vertices";
    }
    if (get_index_count() % 3 != 0) {
        return "index count is not a whole number of triangles";
    }
    if (mesh_file::find_bad_index(indices.get_data(), get_index_count(), get_vertex_count()) >= 0) {
        return "an index beyond the vertices";
    }
    if (find_bad_vertex(vertices.get_data(), get_vertex_count()) >= 0) {
        return "a vertex number that is not finite";
    }
    return nullptr;
}

BOOL MESH_FILE_DATA::equals(const MESH_FILE_DATA* other) const
{
    return head.equals(&other->head) && mesh_file::same_buffer(vertices, other->vertices) && mesh_file::same_buffer(indices, other->indices);
}

BOOL MESH_FILE_DATA::save(const char* path) const
{
    // Checked before open_write, so a refused record leaves a file already at that path untouched.
    const char* fault = find_fault();
    if (fault) {
        log_printf("MSH %s: not written: %s", path, fault);
        return FALSE;
    }
    FILE_BIN file;
    if (!file.open_write(path)) {
        log_printf("MSH %s: cannot be written", path);
        return FALSE;
    }
    head.write(&file);
    file.write_dword(static_cast<DWORD>(get_vertex_count()));
    file.write(vertices.get_data(), vertices.get_byte_size());
    file.write_dword(static_cast<DWORD>(get_index_count()));
    file.write(indices.get_data(), indices.get_byte_size());
    return TRUE;
}
