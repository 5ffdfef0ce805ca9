/*
 * Draws a row of camera-facing textured quads strung along the line from a point fixed to the
 * camera towards a light in world space. The elements come from a file, a list or built-in
 * defaults, and each caches its own texture rect. is_visible and render both get the line from
 * flare_line, which works it out afresh from the active camera, so it follows camera and light
 * without any update call. render does not test the angle; that is left to whoever calls
 * is_visible. The pooled buffer must hold six vertices for each element, or render draws nothing.
 */
#include "effects/lens_flare.h"

#include <cmath>

#include "effects/other_fx.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"

namespace OTHER_FX {

namespace {

constexpr float PI = 3.1415927f;
constexpr int VERTICES_PER_FLARE = 6;

RESOURCE_MANAGER* resources() { return D3D_RENDERER::get_instance()->get_resource_manager(); }
const CAMERA* active_camera() { return D3D_RENDERER::get_instance()->get_camera(); }

}  // namespace

// Gives offsets from an element's centre, not positions. size is half an edge: with unit axes,
// size 2 makes a quad 4 wide and 4 high. The bottom corners are the negated opposite top corners.
// Without a camera the world's x and y axes stand in.
void LENSFLARE::calc_corners(D3DXVECTOR3* top_left, D3DXVECTOR3* top_right, D3DXVECTOR3* bottom_right,
                             D3DXVECTOR3* bottom_left, float size)
{
    const CAMERA* camera = active_camera();
    const D3DXVECTOR3 r = camera ? *camera->get_right() : D3DXVECTOR3(1, 0, 0);
    const D3DXVECTOR3 u = camera ? *camera->get_up() : D3DXVECTOR3(0, 1, 0);
    *top_left = (u - r) * size;
    *top_right = (r + u) * size;
    *bottom_right = -*top_left;
    *bottom_left = -*top_right;
}

// The values are read by position, with each label skipped, so the order here and in save must
// stay the same.
void LENSFLARE::load(FILE_DESC* f, PATH_INTERFACE* paths)
{
    states_.read(f);
    skip_label(f);
    f->read_vector(&delta_);
    skip_label(f);
    f->read_vector(&light_);
    float max_angle = 0.0f;
    skip_label(f);
    f->read_float(&max_angle);
    skip_label(f);
    texture_ = read_texture(f, paths, "LENSFLARE");
    skip_label(f);
    f->read_float(&start_u_);
    f->read_float(&start_v_);
    skip_label(f);
    f->read_float(&delta_u_);
    f->read_float(&delta_v_);
    skip_label(f);
    f->read_int(&sub_count_);
    // The bound protects fill_rects, whose local table has MAX_SUB_TEXTURES places.
    if (sub_count_ < 1 || sub_count_ > MAX_SUB_TEXTURES) {
        const int bounded = sub_count_ < 1 ? 1 : MAX_SUB_TEXTURES;
        log_printf("LENSFLARE: SubTextureCount= %d lies outside 1..%d, %d is used", sub_count_, MAX_SUB_TEXTURES,
                   bounded);
        sub_count_ = bounded;
    }
    int entries = 0;
    skip_label(f);
    f->read_int(&entries);
    if (entries < 0) {
        log_printf("LENSFLARE: FlareInfoCount= %d is below 0, the flare has no elements", entries);
        entries = 0;
    }
    // The order counts from here: fill_rects needs the elements and the bounded sub_count_, and
    // take_buffer needs the final number of elements.
    read_flares(f, entries);
    fill_rects();
    // The file holds the full opening angle, while the test in is_visible compares against half of
    // it: 90 degrees are stored as cos 45, about 0.707.
    cosine_ = std::cos(max_angle * 0.5f * PI / 180.0f);
    take_buffer();
}

void LENSFLARE::read_flares(FILE_DESC* f, int entries)
{
    // Room only for the entries the rest of the file can hold and the pooled
    // buffers can draw; the entries beyond the pool's are read and dropped.
    const int capacity = resources()->get_vb_dyn_capacity(VF_XYZ_TEX1.fvf) / VERTICES_PER_FLARE;
    // Adding 1 lets a rest that is one byte short of k minimal entries still count as k.
    const long fits = (f->bytes_left() + 1) / MIN_FLARE_INFO_BYTES;
    int room = entries < capacity ? entries : capacity;
    if (room > fits) room = static_cast<int>(fits);
    if (!flares_.resize(room)) {
        room = 0;  // the buffer logged why
    }
    int read = 0;
    // Runs through all entries, even past room, so the file ends up behind the block and read ==
    // entries means that none was missing. A broken, huge count stops at the first label that
    // cannot be read.
    for (; read < entries; ++read) {
        char label[FILE_DESC::NAME_LENGTH];
        if (!f->read_word(label, sizeof label)) {
            break;
        }
        LENSINFO e;
        f->read_float(&e.distance);
        f->read_float(&e.size);
        f->read_int(&e.sub_texture);
        if (read < room) {
            *flares_.at(read) = e;
        }
    }
    // With 100 entries announced and present but a capacity of 50, read is 100 and kept 50, so the
    // pool is reported. If the file ends after 20, both are 20 and the file is reported.
    const int kept = read < room ? read : room;
    if (read == entries && entries > capacity) {
        log_printf("LENSFLARE: %d elements, but the pooled buffers draw at most %d; the others are dropped", entries,
                   capacity);
    } else if (kept < entries) {
        log_printf("LENSFLARE: FlareInfoCount= %d, but the file holds only %d whole entries", entries, kept);
    }
    // The element count decides how much is drawn, saved and asked of the pool, so places that no
    // entry filled have to go.
    if (kept < flares_.get_count()) {
        MEMBUFFER<LENSINFO> shorter;
        if (shorter.resize(kept)) {
            shorter.copy_from(flares_.get_data());
        }
        flares_.assign(&shorter);
    }
}

void LENSFLARE::fill_rects()
{
    UV_RECT sheet[MAX_SUB_TEXTURES];
    // The rects are worked out once for the whole sheet and then copied into the elements, so
    // render needs no look-up.
    make_frame_uvs(sheet, start_u_, start_v_, delta_u_, delta_v_, sub_count_);
    int outside = 0, first = -1;
    for (int i = 0; i < flares_.get_count(); ++i) {
        LENSINFO* e = flares_.at(i);
        if (e->sub_texture >= 0 && e->sub_texture < sub_count_) {
            e->rect = sheet[e->sub_texture];
        } else if (outside++ == 0) {
            // Only the first bad element is remembered, so one log line covers them all.
            first = i;
        }
    }
    if (outside > 0) {
        log_printf("LENSFLARE: %d elements name a sub-texture outside 0..%d (the first: element %d, %d); they show "
                   "the whole texture",
                   outside, sub_count_ - 1, first, flares_.at(first)->sub_texture);
    }
}

void LENSFLARE::take_buffer()
{
    const int need = flares_.get_count() * VERTICES_PER_FLARE;
    // Asks for six vertices per element, so 5 elements need 30. Without elements, or when the pool
    // cannot hold that many, vb_ becomes null and render returns early.
    vb_ = need > 0 && resources()->get_vb_dyn_capacity(VF_XYZ_TEX1.fvf) >= need
              ? resources()->get_vb_dyn(VF_XYZ_TEX1.fvf, static_cast<DWORD>(need))
              : nullptr;
}

void LENSFLARE::save(FILE_DESC* f)
{
    states_.write(f);
    f->write_string("DeltaVector=", TRUE);
    f->write_vector(delta_);
    f->write_string("Lightposition=", TRUE);
    f->write_vector(light_);
    f->write_string("MaxFlareAngle=", TRUE);
    // Written as the full angle in degrees, which load halves again before taking the cosine.
    f->write_float(get_max_angle());
    f->write_string("TextureId=", TRUE);
    write_texture_name(f, texture_);
    f->write_string("StartUV=", TRUE);
    f->write_float_long(start_u_);
    f->write_float_long(start_v_);
    f->write_string("DeltaUV=", TRUE);
    f->write_float_long(delta_u_);
    f->write_float_long(delta_v_);
    f->write_string("SubTextureCount=", TRUE);
    f->write_int(sub_count_);
    f->write_string("FlareInfoCount=", TRUE);
    f->write_int(flares_.get_count());
    for (int i = 0; i < flares_.get_count(); ++i) {
        const LENSINFO* e = flares_.at(i);
        f->write_string("FlareInfo=", TRUE);
        f->write_float(e->distance);
        f->write_float(e->size);
        f->write_int(e->sub_texture);
    }
}

float LENSFLARE::get_max_angle() const
{
    float c = cosine_;
    // acos gives NaN outside -1..1, and rounding can push a cosine slightly past either end.
    clamp_float(&c, -1.0f, 1.0f);
    // Undoes set_max_angle: a cosine of 0.5 is 60 degrees to one side, so 120 in all. The result
    // lies within 0..360, so a larger angle that was set does not come back as it was.
    return 2.0f * std::acos(c) * 180.0f / PI;
}

// anchor becomes delta_ moved from camera space to world space, dir the normalised direction from
// there to the light. Without a camera both are left unset, so callers must check the result
// before using them.
bool LENSFLARE::flare_line(D3DXVECTOR3* anchor, D3DXVECTOR3* dir) const
{
    const CAMERA* camera = active_camera();
    if (!camera) {
        return false;
    }
    D3DXVec3TransformCoord(anchor, &delta_, camera->get_matrix());
    const D3DXVECTOR3 to_light = light_ - *anchor;
    D3DXVec3Normalize(dir, &to_light);
    return true;
}

BOOL LENSFLARE::is_visible()
{
    D3DXVECTOR3 anchor, dir;
    if (!flare_line(&anchor, &dir)) {
        return FALSE;
    }
    // A cosine falls as the angle grows, so at least cosine_ means within half the maximum angle
    // of the look direction. flare_line has succeeded, so there is an active camera here.
    return vector_dot(active_camera()->get_look(), &dir, FALSE) >= cosine_ ? TRUE : FALSE;
}

void LENSFLARE::render()
{
    const int n = flares_.get_count();
    // The buffer is checked against the present element count, because both can be changed
    // separately by the setters and copy_to.
    if (n == 0 || !vb_ || !can_draw(texture_) || vb_->get_count() < n * VERTICES_PER_FLARE) {
        return;
    }
    D3DXVECTOR3 p, dir;
    if (!flare_line(&p, &dir)) {
        return;
    }
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // Stencil is off for this draw only and is switched on again at the end, whatever it was
    // before; a return added in between would leave it off.
    r->set_render_state(platform::RS_STENCILENABLE, FALSE);
    states_.apply();
    r->set_world_identity();
    texture_->set_to_stage(0);

    void* bits = nullptr;
    vb_->lock(n * VERTICES_PER_FLARE, &bits);
    for (int i = 0; i < n; ++i) {
        LENSINFO* e = flares_.at(i);
        // Each distance counts from the element before, not from the anchor: distances 2 and 3 put
        // the elements 2 and 5 along the line. This sum has to run forwards, while the vertices
        // below are written backwards, hence two loops.
        p += dir * e->distance;
        e->placed = p;
    }
    VERTEX_TEX1* v = static_cast<VERTEX_TEX1*>(bits);
    // Last element first, so element 0 is drawn after the others and blends over them.
    for (int i = n - 1; v && i >= 0; --i, v += VERTICES_PER_FLARE) {
        const LENSINFO* e = flares_.at(i);
        const UV_RECT& t = e->rect;
        D3DXVECTOR3 tl, tr, br, bl;
        calc_corners(&tl, &tr, &br, &bl, e->size);
        v[0] = make_vertex(e->placed + tl, t.u_min, t.v_min);
        v[1] = make_vertex(e->placed + tr, t.u_max, t.v_min);
        v[2] = make_vertex(e->placed + bl, t.u_min, t.v_max);
        v[3] = make_vertex(e->placed + tr, t.u_max, t.v_min);
        v[4] = make_vertex(e->placed + br, t.u_max, t.v_max);
        v[5] = make_vertex(e->placed + bl, t.u_min, t.v_max);
    }
    vb_->draw_list();
    r->set_render_state(platform::RS_STENCILENABLE, TRUE);
}

void LENSFLARE::copy_to(LENSFLARE* other)
{
    if (!other || other == this) {
        return;
    }
    other->states_ = states_;
    other->light_ = light_;
    other->delta_ = delta_;
    // Texture and buffer are shared by pointer, so both flares then draw through the same pooled
    // buffer.
    other->texture_ = texture_;
    other->cosine_ = cosine_;
    other->sub_count_ = sub_count_;
    other->start_u_ = start_u_;
    other->start_v_ = start_v_;
    other->delta_u_ = delta_u_;
    other->delta_v_ = delta_v_;
    other->vb_ = vb_;
    other->flares_.assign(&flares_);
}

void LENSFLARE::init_default(const char* texture, PATH_INTERFACE* paths)
{
    states_.set_transparent();
    // Comes after set_transparent so that these settings have the last word. Without the Z test,
    // scene geometry does not hide the flare.
    states_.set(RENDERSTATES::Z_TEST, FALSE);
    states_.src_blend = platform::BLEND_SRCALPHA;
    // Adds the texture, scaled by its alpha, to the picture, so the flare only brightens what is
    // behind it.
    states_.dest_blend = platform::BLEND_ONE;
    delta_ = D3DXVECTOR3(0, 0, 5);
    const CAMERA* camera = active_camera();
    // The light is put 10 units ahead of the camera as it stands now; it is a world position and
    // does not follow the camera later.
    light_ = camera ? camera->get_position() + *camera->get_look() * 10.0f : D3DXVECTOR3(0, 0, 10);
    cosine_ = std::cos(60.0f * PI / 180.0f);
    texture_ = find_texture(texture, paths, "LENSFLARE");
    start_u_ = start_v_ = 0.0f;
    delta_u_ = delta_v_ = 1.0f;
    sub_count_ = 1;
    if (flares_.resize(2)) {
        *flares_.at(0) = LENSINFO{};
        flares_.at(0)->distance = 0.0f;
        *flares_.at(1) = LENSINFO{};
    }
    // 60 vertices are enough for 10 elements, so the two defaults can grow to ten in set_flares
    // without another buffer.
    vb_ = resources()->get_vb_dyn(VF_XYZ_TEX1.fvf, 60);
}

void LENSFLARE::set_flares(CONTAINER_BASE<LENSINFO*>* list)
{
    // A null list leaves the present elements as they are; a null entry in the list becomes a
    // default element below.
    if (!list || !flares_.resize(list->get_count())) {
        return;
    }
    for (int i = 0; i < flares_.get_count(); ++i) {
        const LENSINFO* from = list->get(i);
        *flares_.at(i) = from ? *from : LENSINFO{};
    }
    // A buffer that is already big enough is kept.
    if (!vb_ || vb_->get_count() < flares_.get_count() * VERTICES_PER_FLARE) {
        take_buffer();
    }
}

// Takes the full opening angle: 120 is stored as cos 60 = 0.5, the same limit init_default sets.
void LENSFLARE::set_max_angle(float degrees) { cosine_ = std::cos(degrees * 0.5f * PI / 180.0f); }

void LENSFLARE::set_sheet(float start_u, float start_v, float delta_u, float delta_v, int count)
{
    start_u_ = start_u;
    start_v_ = start_v;
    delta_u_ = delta_u;
    delta_v_ = delta_v;
    // The same bounds as in load, but without a log line. The rects cached in the elements depend
    // on all five values and are refilled right after.
    sub_count_ = count < 1 ? 1 : (count > MAX_SUB_TEXTURES ? MAX_SUB_TEXTURES : count);
    fill_rects();
}

void LENSFLARE::set_texture(const char* name, PATH_INTERFACE* paths)
{
    // The cached rects stay valid, since they are worked out from the sheet values and not from
    // the texture's size.
    texture_ = find_texture(name, paths, "LENSFLARE");
}

}  // namespace OTHER_FX
