// fuzz-seconds: 30
// Any bytes as a ".MSH", a ".TWM" and a ".Shw" file: every reader must refuse
// or accept without reading or writing outside its buffers, and what it accepts
// must be safe to use (blended, turned into a shadow table).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_input_file.h"
#include "graphics/mesh_builder.h"
#include "graphics/shadow_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = write_fuzz_input("fuzz_mesh", data, size);
    if (!path) {
        return 0;
    }
    static MESH_FILE_DATA* box = [] {
        static MESH_FILE_DATA mesh;
        MESH_BUILDER b;
        b.add_box(1, 1, 1);
        b.to_mesh(&mesh);
        return &mesh;
    }();

    MESH_FILE_DATA mesh;
    if (mesh.load(path)) {
        if (mesh.find_fault()) {
            __builtin_trap();  // load accepted what save would refuse
        }
        SHADOW_TABLE table;
        table.build(make_shadow_source(mesh));
        table.read(path, make_shadow_source(mesh));
    }

    TWEEN_FILE_DATA tween;
    if (tween.load(path)) {
        if (tween.find_fault()) {
            __builtin_trap();
        }
        for (int i = 0; i < tween.levels.get_count(); ++i) {
            const TWEEN_FILE_DATA::LEVEL& level = tween.levels.get_data()[i];
            std::vector<MESH_VERTEX> out(static_cast<size_t>(level.vertex_count) + 1);
            level.blend(0, level.get_keyframe_count(), 0.5f, out.data());
        }
    }

    SHADOW_TABLE table;
    if (table.read(path, make_shadow_source(*box))) {
        for (int i = 0; i < table.get_triangle_count(); ++i) {
            for (const SHADOW_TABLE::EDGE& e : table.triangles.get_data()[i].edges) {
                if (static_cast<int>(e.id) >= table.get_edge_count() || e.a >= box->get_vertex_count()) {
                    __builtin_trap();
                }
            }
        }
    }
    std::remove(path);
    return 0;
}
