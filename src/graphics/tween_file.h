#pragma once
// The keyframe-tweened mesh file ".TWM" as the CPU sees it: texture name and
// material, levels of detail (nearest first), each with one triangle topology
// and keyframes of quantised positions and normals, and the clip lists. The
// tweened drawing mesh builds its buffers from this record and blends two
// keyframes of a level into vertices with LEVEL::blend every draw.
//
// File layout (little-endian, no padding, no header): texture name, material
// (as ".MSH"); u32 level count L; L times the float LOD distance (not squared)
// and a level block; u32 clip-list count A; A clip lists (mesh_animation.h).
// Level block: float scale s; u32 vertex count n; n (u, v) float pairs; u32
// index count m; m u16 indices; u32 keyframe count k; k times n * 3 s16
// positions then n * 3 s8 normals. A stored position is the coordinate times s
// truncated toward zero, s = 32767 / (M + 0.1) with M the largest absolute
// coordinate of the level; a stored normal is the component times 127.
#include "foundation/buffers.h"
#include "graphics/mesh_animation.h"
#include "graphics/mesh_file.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class TWEEN_FILE_DATA {
public:
    static constexpr int MAX_KEYFRAMES = 65535;

    struct LEVEL {
        // Quantises keyframe meshes of one topology into this level: texture
        // coordinates and indices from keyframes[0], the first n positions and
        // normals of each. FALSE (log line, level left empty) without keyframes,
        // when a keyframe has fewer vertices than the first, or when the first
        // is not a sound mesh.
        BOOL build(const MESH_FILE_DATA* const* keyframe_meshes, int count, float distance);
        // A level without vertices keeps no keyframes: they hold nothing.
        BOOL read(MESH_FILE_READER* reader);
        void write(FILE_BIN* file) const;
        void clear();

        // Blends two keyframes into vertex_count vertices of out (texture
        // coordinates included): keys clamped to the keyframes, weight to 0..1;
        // weight 0 gives key_from as stored. FALSE, out untouched, without
        // keyframes.
        BOOL blend(int key_from, int key_to, float weight, MESH_VERTEX* out) const;
        // The positions of one keyframe (clamped) into vertex_count entries of out.
        BOOL decode_positions(int key, D3DXVECTOR3* out) const;

        // Room for `count` keyframes of vertex_count vertices, their values not
        // set; FALSE (log line, no keyframes) when they cannot be had.
        BOOL make_keyframes(int count);
        int get_keyframe_count() const { return keyframe_count; }
        // The 3 x vertex_count stored positions and normals of keyframe `key`
        // (0 .. count - 1).
        short* get_positions(int key) { return positions.get_data() + 3LL * vertex_count * key; }
        const short* get_positions(int key) const { return positions.get_data() + 3LL * vertex_count * key; }
        signed char* get_normals(int key) { return normals.get_data() + 3LL * vertex_count * key; }
        const signed char* get_normals(int key) const { return normals.get_data() + 3LL * vertex_count * key; }
        // The fault the reader would report, or null.
        const char* find_fault() const;
        BOOL equals(const LEVEL* other) const;

        float lod_distance = 0.0f;  // the level is drawn while the object is nearer
        float scale = 655.34f;      // a stored position divided by this is the position
        int vertex_count = 0;
        MEMBUFFER<D3DXVECTOR2> uvs;
        MEMBUFFER<WORD> indices;
        // Every keyframe's values in two blocks, keyframe after keyframe: what a
        // level takes in memory is what the values take, however many keyframes.
        MEMBUFFER<short> positions;        // x, y, z per vertex, times the level's scale
        MEMBUFFER<signed char> normals;    // x, y, z per vertex, times 127
        int keyframe_count = 0;
    };

    TWEEN_FILE_DATA() = default;
    TWEEN_FILE_DATA(const TWEEN_FILE_DATA&) = delete;
    TWEEN_FILE_DATA& operator=(const TWEEN_FILE_DATA&) = delete;
    virtual ~TWEEN_FILE_DATA() = default;

    // Replaces the record by the file; FALSE with one log line naming the file
    // and the fault, and the record left empty. What the record may take in
    // memory is bounded by memory_limit (bytes): the levels, their texture
    // coordinates, indices and keyframes, and the clip lists.
    BOOL load(const char* path, long long memory_limit = MESH_FILE_READER::MAX_MEMORY);
    // FALSE, with the log line, when the file cannot be opened or the record
    // holds what load would refuse.
    BOOL save(const char* path) const;
    void clear();
    const char* find_fault() const;
    // Same head, levels (distances, scales, coordinates, indices, keyframes)
    // and clip lists, byte for byte.
    BOOL equals(const TWEEN_FILE_DATA* other) const;

    MESH_FILE_HEAD head;
    MEMBUFFER<LEVEL> levels;
    MEMBUFFER<MESHES::MESH_ANIMATION> clip_lists;
};
