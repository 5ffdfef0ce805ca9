/*
 * Describes a quad by its centre, two half-edges, a texture rectangle and four corner colours, and
 * turns that into two triangles when drawn. init_default or load must run first, since they fetch
 * the vertex buffer that render needs. load and save walk the same block in the same order, so a
 * change to one needs the same change in the other.
 */
#include "effects/mini_sprite.h"

#include "effects/other_fx.h"
#include "foundation/file_desc.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "platform/d3dx_math.h"

namespace OTHER_FX::MINISPRITE {

namespace {
VERTEXBUFFER_DYN* pooled_buffer()
{
    // Six vertices are what render locks: two triangles without an index list.
    return D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 6);
}
}  // namespace

void DESC::init_default(const char* texture_name, PATH_INTERFACE* paths)
{
    vb = pooled_buffer();
    texture = find_texture(texture_name, paths, "MINISPRITE");
    offset = D3DXVECTOR3(0, 0, 0);
    x_edge = D3DXVECTOR3(1, 0, 0);
    y_edge = D3DXVECTOR3(0, 1, 0);
    start_u = start_v = 0.0f;
    delta_u = delta_v = 1.0f;
    for (D3DCOLOR& c : colors) c = 0xFFFFFFFFu;
}

void DESC::load(FILE_DESC* f, PATH_INTERFACE* paths)
{
    skip_label(f);
    f->read_vector(&offset);
    skip_label(f);
    // Both edges stand behind the single XYDir label, so no label is skipped between them.
    f->read_vector(&x_edge);
    f->read_vector(&y_edge);
    skip_label(f);
    TEXTURE* found = read_texture(f, paths, "MINISPRITE");
    skip_label(f);
    f->read_float(&start_u);
    f->read_float(&start_v);
    skip_label(f);
    f->read_float(&delta_u);
    f->read_float(&delta_v);
    skip_label(f);
    for (D3DCOLOR& c : colors) f->read_color(&c);
    vb = pooled_buffer();
    texture = found;
}

void DESC::save(FILE_DESC* f) const
{
    f->write_string("Offset=", TRUE);
    f->write_vector(offset);
    f->write_string("XYDir=", TRUE);
    f->write_vector(x_edge);
    f->write_vector(y_edge);
    f->write_string("Texture=", TRUE);
    write_texture_name(f, texture);
    f->write_string("StartUV=", TRUE);
    f->write_float_long(start_u);
    f->write_float_long(start_v);
    f->write_string("DeltaUV=", TRUE);
    f->write_float_long(delta_u);
    f->write_float_long(delta_v);
    f->write_string("4ColorsRGBA=", TRUE);
    for (D3DCOLOR c : colors) f->write_color(c);
}

void DESC::copy_fields(const DESC* source)
{
    // Copying from itself or from null changes nothing; otherwise the buffer and texture pointers
    // are shared with the source.
    if (!source || source == this) {
        return;
    }
    vb = source->vb;
    offset = source->offset;
    x_edge = source->x_edge;
    y_edge = source->y_edge;
    texture = source->texture;
    start_u = source->start_u;
    start_v = source->start_v;
    delta_u = source->delta_u;
    delta_v = source->delta_v;
    for (int i = 0; i < 4; ++i) colors[i] = source->colors[i];
}

void DESC::render(const DESC* d)
{
    if (!d || !d->vb || !can_draw(d->texture)) {
        return;
    }
    d->texture->set_to_stage(0);
    // The edges reach from the centre, so the quad is twice as wide as x_edge: with offset 0 and
    // the unit edges, p0 is (-1, 1, 0) and p2 is (1, -1, 0).
    const D3DXVECTOR3 p0 = d->offset - d->x_edge + d->y_edge;
    const D3DXVECTOR3 p1 = d->offset + d->x_edge + d->y_edge;
    const D3DXVECTOR3 p2 = d->offset + d->x_edge - d->y_edge;
    const D3DXVECTOR3 p3 = d->offset - d->x_edge - d->y_edge;
    // v grows downwards, so the top corners take vs and the bottom ones ve; a start of 0.25 with a
    // delta of 0.5 ends at 0.75.
    const float us = d->start_u, vs = d->start_v, ue = d->start_u + d->delta_u, ve = d->start_v + d->delta_v;
    const D3DCOLOR* c = d->colors;
    void* bits = nullptr;
    d->vb->lock(6, &bits);
    if (bits) {
        VERTEX_DIFFUSE_TEX1* v = static_cast<VERTEX_DIFFUSE_TEX1*>(bits);
        // The triangles share the diagonal p1 to p3 and wind the same way round, so culling treats
        // both alike.
        v[0] = make_vertex(p0, c[TOP_LEFT], us, vs);
        v[1] = make_vertex(p1, c[TOP_RIGHT], ue, vs);
        v[2] = make_vertex(p3, c[BOTTOM_LEFT], us, ve);
        v[3] = make_vertex(p1, c[TOP_RIGHT], ue, vs);
        v[4] = make_vertex(p2, c[BOTTOM_RIGHT], ue, ve);
        v[5] = make_vertex(p3, c[BOTTOM_LEFT], us, ve);
    }
    d->vb->draw_list();
}

}  // namespace OTHER_FX::MINISPRITE
