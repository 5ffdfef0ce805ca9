#pragma once
// The static triangle mesh of a ".MSH" file: one static vertex buffer (position,
// normal, one texture coordinate pair) and one 16-bit triangle-list index
// buffer, both keeping their CPU copies for the hit tests, the flat shadows and
// the rebuild after a lost device. Drawn with its material, its texture on
// stage 0 and an optional environment map on stage 1.
#include "graphics/index_buffer.h"
#include "graphics/mesh_base.h"
#include "graphics/shadow_table.h"
#include "graphics/vertex_buffer.h"

class MESH : public MESH_BASE {
public:
    MESH() = default;
    ~MESH() override;

    // The file is checked whole before anything is made (counts against its
    // size, indices against the vertices, at most 65535 vertices).
    BOOL load(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder) override;
    BOOL save(const char* path) override;
    // The buffers made from a record (the record's texture looked up in
    // texture_folder). FALSE (log line) for a record that no file could hold.
    BOOL create(const MESH_FILE_DATA* data, PATH_INTERFACE* paths, int texture_folder);
    // The kept geometry as a file record (texture name and material included).
    void get_file_data(MESH_FILE_DATA* out) const;

    void render(TEXTURE* env_map) override;
    void render_plain(const D3DXMATRIX* world, D3DCOLOR colour) override;
    void release() override;
    void transform(const D3DXMATRIX* m, BOOL normals) override;
    BOUNDING_SPHERE* calc_bounding_sphere(BOUNDING_SPHERE* out) override;
    COLL::BBOX* calc_bbox(COLL::BBOX* out) override;
    int get_type() const override { return TYPE_MESH; }

    virtual void update_bbox() { calc_bbox(&box_); }
    virtual VERTEXBUFFER_STATIC* get_vertexbuffer() { return &vertices_; }
    virtual INDEXBUFFER_STATIC* get_indexbuffer() { return &indices_; }
    virtual int get_vertex_count() const { return vertices_.get_count(); }
    virtual void get_info(MESH_INFO* out);
    // The shadow table, built (or read from its cache) on the first call.
    virtual void build_shadow_data(PATH_INTERFACE* paths);

    int get_triangle_count() const { return indices_.get_count() / 3; }
    // The CPU copies: get_vertex_count() vertices, get_triangle_count() * 3 indices.
    const MESH_VERTEX* get_vertices() const { return reinterpret_cast<const MESH_VERTEX*>(vertices_.get_data()); }
    const WORD* get_indices() const { return indices_.get_data(); }
    const SHADOW_TABLE* get_shadow_table() const { return shadow_; }
    int get_shadow_edge_count() const { return shadow_edges_; }

private:
    int shadow_edges_ = 0;
    SHADOW_TABLE* shadow_ = nullptr;
    VERTEXBUFFER_STATIC vertices_;
    INDEXBUFFER_STATIC indices_;
};
