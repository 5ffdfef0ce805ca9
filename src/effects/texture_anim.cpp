/*
 * Reads, writes, steps and draws a quad that shows one rectangle of a texture at a time. Loading
 * builds the rectangles and fetches a vertex buffer, both of which drawing needs. Stepping only
 * moves the frame index, and render turns that index into texture coordinates and writes the
 * corners anew on each draw. Render takes its corners from place_corners, which also sets the
 * matching world matrix on the renderer, so the two must stay together.
 */
#include "effects/texture_anim.h"

#include "effects/level_lights.h"
#include "effects/other_fx.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"

namespace OTHER_FX {

void TEX_ANIM::load(FILE_DESC* f, PATH_INTERFACE* paths)
{
    skip_label(f);
    f->read_vector(&offset_);
    skip_label(f);
    f->read_vector(&x_edge_);
    f->read_vector(&y_edge_);
    skip_label(f);
    TEXTURE* texture = read_texture(f, paths, "TEX_ANIM");
    int count = 0;
    skip_label(f);
    f->read_int(&count);
    float start_u = 0.0f, start_v = 0.0f, width = 1.0f, height = 1.0f;
    skip_label(f);
    f->read_float(&start_u);
    f->read_float(&start_v);
    skip_label(f);
    f->read_float(&width);
    f->read_float(&height);
    BOOL two_sided = FALSE, billboard = FALSE;
    skip_label(f);
    f->read_bool(&two_sided);
    f->read_bool(&billboard);
    // The file gives two-sided first although billboard is the lower bit: "1 0" becomes 2, "0 1"
    // becomes 1. The whole flag word is replaced.
    flags_ = (two_sided ? uint64_t{TWO_SIDED} : 0) | (billboard ? uint64_t{BILLBOARD} : 0);
    states_.read(f);

    frame_ = 0;
    if (count < 0 || count > MAX_FRAMES) {
        const int bounded = count < 0 ? 0 : MAX_FRAMES;
        log_printf("TEX_ANIM: SubTextureCount= %d lies outside 0..%d, %d frames are used", count, MAX_FRAMES,
                   bounded);
        count = bounded;
    }
    // A resize to 0 succeeds but leaves no block, so the count is tested too before anything is
    // filled.
    if (rects_.resize(count) && count > 0) {
        make_frame_uvs(rects_.get_data(), start_u, start_v, width, height, count);
    }
    // Two triangles for each of two sides make 12 vertices. The full size is requested whatever
    // the flags say, so one buffer serves both cases.
    vb_ = D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_TEX1.fvf, 12);
    texture_ = texture;
}

void TEX_ANIM::save(FILE_DESC* f) const
{
    f->write_string("Offset=", TRUE);
    f->write_vector(offset_);
    f->write_string("XYDir=", TRUE);
    f->write_vector(x_edge_);
    f->write_vector(y_edge_);
    f->write_string("Texture=", TRUE);
    write_texture_name(f, texture_);
    f->write_string("SubTextureCount=", TRUE);
    f->write_int(rects_.get_count());
    // Without rectangles zeros are written; they do no harm on loading, since a count of 0 builds
    // no rectangles.
    const UV_RECT first = rects_.get_count() > 0 ? rects_.get_data()[0] : UV_RECT{0, 0, 0, 0};
    f->write_string("StartUV=", TRUE);
    f->write_float_long(first.u_min);
    f->write_float_long(first.v_min);
    f->write_string("DeltaUV=", TRUE);
    // The size is recovered from the corners: u from 0.25 to 0.5 is written as 0.25.
    f->write_float_long(first.u_max - first.u_min);
    f->write_float_long(first.v_max - first.v_min);
    f->write_string("Flags=", TRUE);
    f->write_bool((flags_ & TWO_SIDED) ? TRUE : FALSE);
    f->write_bool((flags_ & BILLBOARD) ? TRUE : FALSE);
    states_.write(f);
}

int TEX_ANIM::next_frame()
{
    // The step comes before the test, so with 3 frames the calls after a load return 1, 2, 0.
    ++frame_;
    if (frame_ >= rects_.get_count()) {
        frame_ = 0;
    }
    return frame_;
}

const UV_RECT* TEX_ANIM::get_rect(int frame) const
{
    // The pointer leads into the rectangle block and dies when load or copy_to changes the count.
    return frame >= 0 && frame < rects_.get_count() ? rects_.get_data() + frame : nullptr;
}

void TEX_ANIM::place_corners(const D3DXMATRIX* world, D3DXVECTOR3 p[4]) const
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (flags_ & BILLBOARD) {
        D3DXVECTOR3 c;
        // Only the centre goes through the owner's matrix; its rotation and scale do not reach a
        // billboard's edges.
        D3DXVec3TransformCoord(&c, &offset_, world);
        const CAMERA* camera = r->get_camera();
        const D3DXVECTOR3 right = camera ? *camera->get_right() : D3DXVECTOR3(1, 0, 0);
        const D3DXVECTOR3 up = camera ? *camera->get_up() : D3DXVECTOR3(0, 1, 0);
        // The edges run from the centre, so the quad is twice their length: an x edge of length 1
        // spans 2 units.
        const D3DXVECTOR3 x = right * D3DXVec3Length(&x_edge_);
        const D3DXVECTOR3 y = up * D3DXVec3Length(&y_edge_);
        p[0] = c - x + y;
        p[1] = c + x + y;
        p[2] = c + x - y;
        p[3] = c - x - y;
        // These corners are already in world space; the owner's matrix would move them a second
        // time.
        r->set_world_identity();
        return;
    }
    // These corners stay in the owner's space, and the world matrix set below carries them into
    // the world.
    p[0] = offset_ - x_edge_ + y_edge_;
    p[1] = offset_ + x_edge_ + y_edge_;
    p[2] = offset_ + x_edge_ - y_edge_;
    p[3] = offset_ - x_edge_ - y_edge_;
    r->set_world(world, 0);
}

void TEX_ANIM::render(const D3DXMATRIX* world)
{
    // Leaving here comes before any render state is touched, so nothing needs restoring.
    if (!vb_ || !can_draw(texture_) || rects_.get_count() == 0) {
        return;
    }
    D3DXMATRIX identity;
    if (!world) {
        D3DXMatrixIdentity(&identity);
        world = &identity;
    }
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_STENCILENABLE, FALSE);
    states_.apply();
    texture_->set_to_stage(0);
    const UV_RECT& t = rects_.get_data()[frame_ < rects_.get_count() ? frame_ : 0];
    LEVELLIGHTS* lights = LEVELLIGHTS::get_instance();
    if (states_.has(RENDERSTATES::LIGHTING)) {
        D3DXVECTOR3 at;
        // Lights are chosen for the quad's centre in world space, not for the owner's origin.
        D3DXVec3TransformCoord(&at, &offset_, world);
        lights->select_lights(&at);
    }
    D3DXVECTOR3 p[4];
    place_corners(world, p);

    const bool two_sided = (flags_ & TWO_SIDED) != 0;
    void* bits = nullptr;
    vb_->lock(two_sided ? 12 : 6, &bits);
    if (bits) {
        VERTEX_TEX1* v = static_cast<VERTEX_TEX1*>(bits);
        v[0] = make_vertex(p[0], t.u_min, t.v_min);
        v[1] = make_vertex(p[1], t.u_max, t.v_min);
        v[2] = make_vertex(p[3], t.u_min, t.v_max);
        v[3] = make_vertex(p[1], t.u_max, t.v_min);
        v[4] = make_vertex(p[2], t.u_max, t.v_max);
        v[5] = make_vertex(p[3], t.u_min, t.v_max);
        if (two_sided) {
            // The same rectangle with the opposite winding, for the back.
            v[6] = make_vertex(p[1], t.u_max, t.v_min);
            v[7] = make_vertex(p[0], t.u_min, t.v_min);
            v[8] = make_vertex(p[2], t.u_max, t.v_max);
            v[9] = make_vertex(p[0], t.u_min, t.v_min);
            v[10] = make_vertex(p[3], t.u_min, t.v_max);
            v[11] = make_vertex(p[2], t.u_max, t.v_max);
        }
    }
    vb_->draw_list();
    lights->disable_lights();
    r->set_render_state(platform::RS_STENCILENABLE, TRUE);
}

void TEX_ANIM::copy_to(TEX_ANIM* other) const
{
    if (!other || other == this) {
        return;
    }
    other->vb_ = vb_;
    other->offset_ = offset_;
    other->x_edge_ = x_edge_;
    other->y_edge_ = y_edge_;
    other->texture_ = texture_;
    other->flags_ = flags_;
    // On failure the other's rectangles are empty, and the frame check below then sets its frame
    // to 0.
    if (other->rects_.resize(rects_.get_count())) {
        other->rects_.copy_from(rects_.get_data());
    }
    other->states_ = states_;
    if (other->frame_ >= other->rects_.get_count()) {
        other->frame_ = 0;
    }
}

}  // namespace OTHER_FX
