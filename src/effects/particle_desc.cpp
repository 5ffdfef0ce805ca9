// Particle descriptions and their particles: the block, the settings, the
// per-frame steps, and the stepping, sorting and drawing of the render job.
#include <algorithm>
#include <cmath>

#include "effects/level_lights.h"
#include "effects/particles.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "motion/math_helpers.h"
#include "motion/random.h"

namespace PS2 {

// draw tests this before it collects, so while it is FALSE the live particles are neither stepped
// nor handed back to their pools.
BOOL render_enabled = TRUE;

namespace {

constexpr float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;
constexpr float MIN_LIFETIME = 0.001f;
// With the default loss of 60 per second, 100 units of energy last about 1.67 seconds.
constexpr float DEFAULT_START_ENERGY = 100.0f;
constexpr float DEFAULT_SUB_ENERGY = 60.0f;
// The texture word of a description without texture: the texture manager's
// word for none, so such a block reads back without one.
constexpr const char* NO_TEXTURE = "NoEnvMap";

float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

const CAMERA* active_camera() { return D3D_RENDERER::get_instance()->get_camera(); }

// The faded alpha, kept a colour byte whatever the product (an alpha above 255,
// a tiny start energy, NaN).
DWORD faded_alpha(float alpha_per_energy, float energy)
{
    const float a = alpha_per_energy * energy;
    // Written as a negation so that NaN, which fails the comparison, also ends up as 0. With 2.55
    // alpha per energy unit, an energy of 50 gives 127.5 and so 127.
    if (!(a > 0.0f)) {
        return 0;
    }
    return a < 255.0f ? static_cast<DWORD>(a) : 255u;
}

}  // namespace

// ---- Particles ---------------------------------------------------------------

LIST<PBASE*>* PNORMAL::get_free_pool()
{
    // One pool serves the PNORMAL particles of all descriptions. Dead particles wait here for
    // reuse instead of being deleted.
    static LIST<PBASE*> pool;
    return &pool;
}

LIST<PBASE*>* PROTATING::get_free_pool()
{
    // Kept apart from the PNORMAL pool because take_particle hands out whatever the pool holds: a
    // PNORMAL from here would have no angle or turn rate.
    static LIST<PBASE*> pool;
    return &pool;
}

// A particle from the pool still carries its last life, so energy and age are set anew. Position
// and velocity are left alone until set_pos_vel gives them.
void PNORMAL::init()
{
    energy = description->start_energy_;
    age = 0.0f;
}

void PNORMAL::set_pos_vel(const D3DXVECTOR3* pos, const D3DXVECTOR3* vel)
{
    position = *pos;
    velocity = *vel;
}

// Steps one particle with the per-frame values that PDESC_NORMAL::update has worked out, so that
// must have run earlier in the frame. FALSE tells collect to retire the particle.
BOOL PNORMAL::update()
{
    const PDESC_NORMAL* d = description;
    energy -= d->energy_step_;
    if (energy < 0.0f) {
        return FALSE;  // exactly 0 still lives this frame
    }
    // Age is a share of the lifetime, not seconds: it runs from 0 to about 1, whatever the
    // energies are.
    age += d->life_step_;
    const float ft = d->frame_time_;
    // Half the gravity step gives the mean velocity over the frame. This must use the old
    // velocity, so it stands before the line that changes it.
    position += (velocity + d->gravity_step_ * 0.5f) * ft;
    velocity = (velocity + d->gravity_step_) * d->damp_step_;
    const int* c = d->start_colour_;
    // Without fading, alpha is masked to a byte like the colour parts below, so a file value above
    // 255 cannot spill into its neighbour in the packed colour.
    const DWORD a = (d->state_ & PDESC_BASE::ALPHA_FADE) ? faded_alpha(d->alpha_per_energy_, energy)
                                                          : static_cast<DWORD>(c[3]) & 0xFFu;
    colour = a << 24 | (static_cast<DWORD>(c[0]) & 0xFFu) << 16 | (static_cast<DWORD>(c[1]) & 0xFFu) << 8 |
             (static_cast<DWORD>(c[2]) & 0xFFu);
    return TRUE;
}

// Two corners are enough because the other two are their mirror images through the centre. The
// order is top left, top right, bottom right, bottom left, which the texture coordinates follow.
void PNORMAL::write_corners(PVERTEX* out, const D3DXVECTOR3& c0, const D3DXVECTOR3& c1) const
{
    const PDESC_NORMAL* d = description;
    const D3DXVECTOR3& p = position;
    out[0] = {p.x + c0.x, p.y + c0.y, p.z + c0.z, colour, d->start_u_, d->start_v_};
    out[1] = {p.x + c1.x, p.y + c1.y, p.z + c1.z, colour, d->end_u_, d->start_v_};
    out[2] = {p.x - c0.x, p.y - c0.y, p.z - c0.z, colour, d->end_u_, d->end_v_};
    out[3] = {p.x - c1.x, p.y - c1.y, p.z - c1.z, colour, d->start_u_, d->end_v_};
}

void PNORMAL::write_quad(PVERTEX* out)
{
    // The size changes evenly with age: a grow_ of 2 gives scale 2 at half the lifetime and 3 at
    // its end.
    const float s = 1.0f + description->grow_ * age;
    write_corners(out, description->corners_[0] * s, description->corners_[1] * s);
}

namespace {
// The two triangles 0, 1, 3 and 1, 2, 3 of a quad's corners.
void quad_to_triangles(const PVERTEX quad[4], PVERTEX* out)
{
    static constexpr int ORDER[6] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        out[i] = quad[ORDER[i]];
    }
}
}  // namespace

void PNORMAL::write_triangles(PVERTEX* out)
{
    PVERTEX quad[4];
    // The class name bypasses virtual dispatch, so this writes the unturned quad even for a
    // derived particle.
    PNORMAL::write_quad(quad);
    quad_to_triangles(quad, out);
}

void PROTATING::init()
{
    PNORMAL::init();
    float min = 0.0f, max = 0.0f;
    description->get_min_max_rotation(&min, &max);
    // Each particle draws its own rate from the description's range, which is in degrees per
    // second; the angle is kept in radians.
    turn_rate = random_float(min, max) * DEGREES_TO_RADIANS;
    angle = 0.0f;
}

BOOL PROTATING::update()
{
    angle += description->frame_time_ * turn_rate;
    return PNORMAL::update();
}

// The quad turned by -angle about the camera's viewing direction (also with
// fixed axes or a local matrix).
void PROTATING::turned_corners(D3DXVECTOR3* c0, D3DXVECTOR3* c1) const
{
    const float s = 1.0f + description->grow_ * age;
    const D3DXVECTOR3 a = description->corners_[0] * s, b = description->corners_[1] * s;
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &description->view_axis_, -angle);
    D3DXVec3TransformNormal(c0, &a, &turn);
    D3DXVec3TransformNormal(c1, &b, &turn);
}

void PROTATING::write_quad(PVERTEX* out)
{
    D3DXVECTOR3 c0, c1;
    turned_corners(&c0, &c1);
    write_corners(out, c0, c1);
}

void PROTATING::write_triangles(PVERTEX* out)
{
    PVERTEX quad[4];
    PROTATING::write_quad(quad);
    quad_to_triangles(quad, out);
}

// ---- PDESC_BASE --------------------------------------------------------------

void PDESC_BASE::MYRENDERJOB::render()
{
    if (owner) {
        owner->draw();
    }
}

// The particle manager must exist already, as its render layer is read here. The job points back
// to this description, so the description must outlive a job that is still in the render list.
PDESC_BASE::PDESC_BASE()
{
    D3DXMatrixIdentity(&own_matrix_);
    const PMANAGER* manager = PMANAGER::get_instance();
    job_.owner = this;
    job_.transparent = TRUE;
    job_.layer = manager->get_render_layer();
    job_.sub_order = 0;
    if (D3D_RENDERER::device_exists()) {
        // 1000 vertices exceed the 512 (4 * 128) that draw_batches locks at once.
        vertex_buffer_ = D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 1000);
    } else {
        log_line("PS2::PDESC_BASE: no device yet, the description's particles are not drawn");
    }
}

// Hands the description to the manager, whose remove_desc later deletes it. Null passes through,
// so the factories can give it a failed creation unchecked.
PDESC_BASE* PDESC_BASE::registered(PDESC_BASE* d)
{
    if (d) {
        PMANAGER::get_instance()->add_desc(d);
    }
    return d;
}

PDESC_BASE::~PDESC_BASE() { live_.clear(); }

// Only marks the description: particles in flight live on, and PDESC_NORMAL::update removes it
// once the last is gone. The matrix is copied because its owner may vanish before they do.
void PDESC_BASE::kill()
{
    state_ |= DYING;
    if (local_matrix_ && local_matrix_ != &own_matrix_) {
        own_matrix_ = *local_matrix_;
        local_matrix_ = &own_matrix_;
    }
}

D3DXVECTOR3 PDESC_BASE::to_world(const D3DXVECTOR3& p) const
{
    if (!local_matrix_) {
        return p;
    }
    D3DXVECTOR3 w;
    D3DXVec3TransformCoord(&w, &p, local_matrix_);
    return w;
}

// Steps the live particles and fills the table with the survivors. This is where time passes for
// them, so it must run once a frame, not once for each use of the table.
void PDESC_BASE::collect(DRAW_TABLE* table)
{
    table->clear();
    LIST<PBASE*>* pool = get_pool();
    live_.reset_iterator();
    for (PBASE* p = live_.get_next(); p; p = live_.get_next()) {
        if (p->update()) {
            table->add(p);
        } else {
            // FALSE takes the particle out of the list without deleting it, since the pool gets it
            // next. get_pool must therefore name the pool of the particle's own class.
            live_.remove_current(FALSE);
            pool->push_front(p);
        }
    }
    // Hidden particles skip the sort, as their order would not be seen.
    if (visible_ && (state_ & SORT)) {
        sort_table(table);
    }
}

// The keys are measured in world space, so a description drawn with its
// owner's matrix sorts by where its particles are seen.
void PDESC_BASE::sort_table(DRAW_TABLE* table)
{
    const int n = table->get_count();
    const CAMERA* camera = active_camera();
    if (n < 2 || !camera) {
        return;
    }
    const D3DXVECTOR3 c = camera->get_position();
    PBASE** places = table->get_data();
    for (int i = 0; i < n; ++i) {
        PBASE* p = places[i];
        const D3DXVECTOR3 w = to_world(p->position);
        // Squared distances order the same as real ones (9 before 16 as 3 before 4), which saves
        // the square root.
        const float dx = c.x - w.x, dy = c.y - w.y, dz = c.z - w.z;
        p->sort_key = dx * dx + dy * dy + dz * dz;
    }
    PMANAGER::get_instance()->sort_farthest_first(table);
}

void PDESC_BASE::draw()
{
    if (!render_enabled) {
        return;
    }
    PMANAGER* manager = PMANAGER::get_instance();
    DRAW_TABLE* table = manager->get_draw_table();
    // Stands before the visibility test so that hidden particles still move, age and die.
    collect(table);
    if (!visible_ || table->get_count() == 0 || !vertex_buffer_) {
        return;
    }
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (renderstates_.has(RENDERSTATES::LIGHTING)) {
        r->enable_lighting(TRUE);
        // One set of lights serves the whole description, chosen at the table's first particle.
        const D3DXVECTOR3 at = to_world(table->get_unchecked(0)->position);
        LEVELLIGHTS::get_instance()->select_lights(&at);
    } else {
        r->enable_lighting(FALSE);
    }
    // Stencil testing is off only for these particles and is switched on again below, so an early
    // return between the two would leave it off for later drawing.
    r->set_render_state(platform::RS_STENCILENABLE, FALSE);
    renderstates_.apply();
    if (local_matrix_) {
        r->set_world(local_matrix_, 0);
    } else {
        // Without a local matrix the positions are already in world space.
        r->set_world_identity();
    }
    if (texture_) {
        texture_->set_to_stage(0);
    }
    draw_batches(table);
    LEVELLIGHTS::get_instance()->disable_lights();
    r->set_render_state(platform::RS_STENCILENABLE, TRUE);
}

// 128 quads per lock and draw, the rest in one last draw.
void PDESC_BASE::draw_batches(DRAW_TABLE* table)
{
    INDEXBUFFER_STATIC* indices = PMANAGER::get_instance()->get_index_buffer();
    const int n = table->get_count();
    PBASE** places = table->get_data();
    // With 300 particles the passes draw 128, 128 and 44 quads.
    for (int first = 0; first < n; first += PMANAGER::QUADS_PER_DRAW) {
        const int quads = std::min(PMANAGER::QUADS_PER_DRAW, n - first);
        void* memory = nullptr;
        vertex_buffer_->lock(4 * quads, &memory);
        // Without memory the remaining quads are dropped for this frame; their particles have been
        // stepped all the same.
        if (!memory) {
            vertex_buffer_->unlock();
            return;
        }
        PVERTEX* out = static_cast<PVERTEX*>(memory);
        for (int i = 0; i < quads; ++i) {
            places[first + i]->write_quad(out + 4 * i);
        }
        // Two triangles per quad: a full batch of 512 vertices draws 256.
        vertex_buffer_->draw_indexed(indices, 0, 2 * quads);
    }
}

// ---- PDESC_NORMAL ------------------------------------------------------------

PDESC_NORMAL::PDESC_NORMAL() { set_default_numbers(); }

// Shared by the constructor and init_default. The derived values are computed last, from the
// numbers set here.
void PDESC_NORMAL::set_default_numbers()
{
    xy_length_[0] = xy_length_[1] = 0.1f;
    for (int& c : start_colour_) {
        c = 255;
    }
    grow_ = 0.0f;
    start_energy_ = DEFAULT_START_ENERGY;
    sub_energy_ = DEFAULT_SUB_ENERGY;
    start_u_ = start_v_ = 0.0f;
    end_u_ = end_v_ = 1.0f;
    // The share of the velocity left after one second.
    damp_factor_ = 0.7f;
    gravity_ = D3DXVECTOR3(0.0f, -3.0f, 0.0f);
    set_bit(SORT, FALSE);
    renderstates_.set_transparent();
    derive("PS2::PDESC_NORMAL", nullptr);
}

// Works out what follows from the energies and the start alpha, so it must run after they change.
// Energies of 100 and 60 with alpha 255 give 2.55 alpha per unit and a life rate of 0.6 per
// second.
void PDESC_NORMAL::derive(const char* who, const char* source)
{
    const float start = start_energy_, sub = sub_energy_;
    // The negated test also catches NaN. One bad energy replaces both, so the divisions below get
    // values above 0.
    if (!(start > 0.0f && sub > 0.0f && std::isfinite(start) && std::isfinite(sub))) {
        log_printf("%s: %s: StartEnergy %g and SubEnergie %g give no lifetime (both must be above 0); taking %g and %g",
                   who, source ? source : "a descriptor", start, sub, DEFAULT_START_ENERGY, DEFAULT_SUB_ENERGY);
        start_energy_ = DEFAULT_START_ENERGY;
        sub_energy_ = DEFAULT_SUB_ENERGY;
    }
    alpha_per_energy_ = static_cast<float>(start_colour_[3]) / start_energy_;
    life_rate_ = 1.0f / (start_energy_ / sub_energy_);
}

void PDESC_NORMAL::init_default(const char* texture, PATH_INTERFACE* paths)
{
    set_default_numbers();
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    texture_ = textures && texture ? textures->get_texture(texture, paths) : nullptr;
}

// Reads the block in the order in which save writes it. A value is taken over only when its key
// was read, so the others keep what the description held before.
BOOL PDESC_NORMAL::load(FILE_DESC* f, PATH_INTERFACE* paths, const char* source)
{
    LIGHTS::DESC_READER r(f, source);
    float v[4];
    int c[4];
    // The file gives a start and an extent, but the end is what is stored. The extent is held
    // aside until both are known: a start of 0.5 and a delta of 0.25 end at 0.75.
    float delta_u = end_u_ - start_u_, delta_v = end_v_ - start_v_;
    if (r.floats("XYLength=", v, 2)) {
        xy_length_[0] = v[0];
        xy_length_[1] = v[1];
    }
    // The file holds the final size relative to the first, so 1 means no growth and is stored as
    // 0; save adds the 1 back.
    if (r.floats("Growfactor=", v, 1)) grow_ = v[0] - 1.0f;
    if (r.floats("StartEnergy=", v, 1)) start_energy_ = v[0];
    if (r.floats("SubEnergie=", v, 1)) sub_energy_ = v[0];
    if (r.ints("StartRGBA=", c, 4)) std::copy(c, c + 4, start_colour_);
    if (r.floats("StartUV=", v, 2)) start_u_ = v[0], start_v_ = v[1];
    if (r.floats("DeltaUV=", v, 2)) delta_u = v[0], delta_v = v[1];
    if (r.floats("Damp%=", v, 1)) set_damp(v[0]);
    if (r.floats("Gravity=", v, 3)) gravity_ = D3DXVECTOR3(v[0], v[1], v[2]);
    char name[FILE_DESC::NAME_LENGTH];
    if (r.label("TextureID=") && r.word("TextureID=", name, sizeof name)) {
        TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
        texture_ = textures ? textures->get_texture(name, paths) : nullptr;
    }
    char sort[8], fade[8];
    if (r.label("Flags=") && r.word("Flags=", sort, sizeof sort) && r.word("Flags=", fade, sizeof fade)) {
        set_bit(SORT, str_equal(sort, "Yes"));
        set_bit(ALPHA_FADE, str_equal(fade, "Yes"));
    }
    // The render states are read straight from the file, so this is tried only while the reader
    // has met no error and the file stands at their place.
    if (r.ok() && !renderstates_.read(f)) {
        r.fail("Renderstates=");
    }
    // A derived kind's keys follow the render states, just where save_extra writes them.
    load_extra(&r);
    end_u_ = start_u_ + delta_u;
    end_v_ = start_v_ + delta_v;
    // Needs the energies and the alpha just read, so it cannot move up.
    derive("PS2::PDESC_NORMAL::load", source);
    r.report("PS2::PDESC_NORMAL::load", "the rest of the particle description keeps its defaults");
    return r.ok();
}

// Writes the kind first, which load_desc reads before it calls load; the rest must keep the order
// of load.
void PDESC_NORMAL::save(FILE_DESC* f)
{
    write_type(f);
    f->write_string("XYLength=", TRUE);
    f->write_float(xy_length_[0]);
    f->write_float(xy_length_[1]);
    f->write_string("Growfactor=", TRUE);
    f->write_float(grow_ + 1.0f);
    f->write_string("StartEnergy=", TRUE);
    f->write_float(start_energy_);
    f->write_string("SubEnergie=", TRUE);
    f->write_float(sub_energy_);
    f->write_string("StartRGBA=", TRUE);
    for (int c : start_colour_) {
        f->write_int(c);
    }
    f->write_string("StartUV=", TRUE);
    f->write_float(start_u_);
    f->write_float(start_v_);
    f->write_string("DeltaUV=", TRUE);
    f->write_float(end_u_ - start_u_);
    f->write_float(end_v_ - start_v_);
    f->write_string("Damp%=", TRUE);
    f->write_float(get_damp());
    f->write_string("Gravity=", TRUE);
    f->write_vector(gravity_);
    f->write_string("TextureID=", TRUE);
    f->write_string(texture_ ? texture_->get_name() : NO_TEXTURE, FALSE);
    f->write_string("Flags=", TRUE);
    f->write_bool(is_sorted());
    f->write_bool(is_alpha_fade());
    renderstates_.write(f);
    save_extra(f);
}

// The word must be one that make knows, or the saved block cannot be read back.
void PDESC_NORMAL::write_type(FILE_DESC* f)
{
    f->write_string("PDescType=", TRUE);
    f->write_string("PNORMAL", FALSE);
}

// Queues the render job and prepares the values that the particles use when the job calls draw. No
// particle moves here. An empty description queues nothing, and a dying one ends here.
void PDESC_NORMAL::update()
{
    live_.reset_iterator();
    // New particles go in at the front, so the first is the newest. Its place alone gives the
    // depth of the whole description among the transparent jobs.
    PBASE* newest = live_.get_next();
    if (!newest) {
        if (state_ & DYING) {
            PMANAGER::get_instance()->remove_desc(this);  // deletes this: nothing may follow
        }
        return;
    }
    const D3DXVECTOR3 at = to_world(newest->position);
    job_.calc_depth(&at);
    RENDER_LIST::get_instance()->add_job(&job_);

    const float ft = frame_time();
    frame_time_ = ft;
    gravity_step_ = gravity_ * ft;
    energy_step_ = sub_energy_ * ft;
    // The power makes damping independent of the frame rate: with a factor of 0.7, two half-second
    // frames keep about 0.837 each, together 0.7.
    damp_step_ = std::pow(damp_factor_, ft);
    life_step_ = life_rate_ * ft;

    const CAMERA* camera = active_camera();
    D3DXVECTOR3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    view_axis_ = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    if (camera) {
        // The camera's own axes make the quads face the viewer.
        right = *camera->get_right();
        up = *camera->get_up();
        view_axis_ = *camera->get_look();
    }
    if (fixed_axes_) {
        right = fixed_right_;
        up = fixed_up_;
    }
    // draw applies the local matrix to the finished vertices, so gravity and the quad axes are
    // first turned back by its inverse. Otherwise the owner's rotation would tilt both. The
    // inverse is that of a rigid matrix, one without scaling.
    if (local_matrix_) {
        D3DXMATRIX inverse;
        invert_rigid(&inverse, local_matrix_);
        const D3DXVECTOR3 g = gravity_step_, r0 = right, u0 = up;
        D3DXVec3TransformNormal(&gravity_step_, &g, &inverse);
        D3DXVec3TransformNormal(&right, &r0, &inverse);
        D3DXVec3TransformNormal(&up, &u0, &inverse);
    }
    // The corners are measured from the centre, so a length of 0.1 reaches 0.05 to either side.
    const float hx = xy_length_[0] * 0.5f, hy = xy_length_[1] * 0.5f;
    corners_[0] = -right * hx + up * hy;
    corners_[1] = right * hx + up * hy;
    corners_[2] = -corners_[0];
    corners_[3] = -corners_[1];
}

// Takes a particle from the pool before allocating one. The pool and the rotating flag must name
// the same class, since the flag matters only when the pool is empty. Null means that the
// allocation failed.
PBASE* PDESC_NORMAL::take_particle(LIST<PBASE*>* pool, BOOL rotating)
{
    PBASE* p = nullptr;
    if (pool->get_count() > 0) {
        pool->reset_iterator();
        p = pool->get_next();
        pool->remove_current(FALSE);
    } else {
        p = rotating ? static_cast<PBASE*>(NEW PROTATING) : static_cast<PBASE*>(NEW PNORMAL);
        if (!p) {
            return nullptr;
        }
    }
    // Set before init, which reads the start energy and the turn range through it.
    p->description = this;
    p->init();
    // Adding at the front keeps the newest first, as update expects.
    live_.push_front(p);
    return p;
}

PBASE* PDESC_NORMAL::new_particle() { return take_particle(PNORMAL::get_free_pool(), FALSE); }

PDESC_BASE* PDESC_NORMAL::clone()
{
    PDESC_NORMAL* copy = NEW PDESC_NORMAL;
    if (copy) {
        copy_to(copy);
    }
    return registered(copy);
}

// Copies settings only: live particles, the local matrix and the fixed axes stay with the source.
// The derived rates are copied too, so the target needs no derive call.
void PDESC_NORMAL::copy_to(PDESC_NORMAL* other)
{
    // The dying mark is dropped, or the copy of a killed description would be removed as soon as
    // it was empty.
    other->state_ = state_ & ~static_cast<uint64_t>(DYING);
    other->texture_ = texture_;
    other->vertex_buffer_ = vertex_buffer_;
    other->renderstates_ = renderstates_;
    other->start_energy_ = start_energy_;
    std::copy(start_colour_, start_colour_ + 4, other->start_colour_);
    other->damp_factor_ = damp_factor_;
    other->gravity_ = gravity_;
    other->sub_energy_ = sub_energy_;
    other->alpha_per_energy_ = alpha_per_energy_;
    other->start_u_ = start_u_;
    other->start_v_ = start_v_;
    other->end_u_ = end_u_;
    other->end_v_ = end_v_;
    other->xy_length_[0] = xy_length_[0];
    other->xy_length_[1] = xy_length_[1];
    other->life_rate_ = life_rate_;
    other->grow_ = grow_;
}

void PDESC_NORMAL::set_xy_length(float x, float y)
{
    xy_length_[0] = x;
    xy_length_[1] = y;
}

void PDESC_NORMAL::get_xy_length(float* x, float* y)
{
    *x = xy_length_[0];
    *y = xy_length_[1];
}

// Fixes the loss at 10 per second and sets the energy to match: 2 seconds give an energy of 20 and
// a life rate of 0.5. Both derived rates are renewed here.
void PDESC_NORMAL::set_lifetime(float seconds)
{
    // Zero, negative and NaN values all become the shortest lifetime, which keeps the divisions
    // below finite.
    if (!(seconds >= MIN_LIFETIME)) {
        seconds = MIN_LIFETIME;
    }
    sub_energy_ = 10.0f;
    start_energy_ = 10.0f * seconds;
    alpha_per_energy_ = static_cast<float>(start_colour_[3]) / start_energy_;
    life_rate_ = 1.0f / seconds;
}

// Moves the start and leaves the end, so the extent changes: from 0 to 1, a start of 0.5 leaves a
// delta of 0.5. Call set_delta_uv afterwards to fix the extent.
void PDESC_NORMAL::set_start_uv(float u, float v)
{
    start_u_ = u;
    start_v_ = v;
}

void PDESC_NORMAL::get_start_uv(float* u, float* v)
{
    *u = start_u_;
    *v = start_v_;
}

void PDESC_NORMAL::set_delta_uv(float du, float dv)
{
    end_u_ = start_u_ + du;
    end_v_ = start_v_ + dv;
}

void PDESC_NORMAL::get_delta_uv(float* du, float* dv)
{
    *du = end_u_ - start_u_;
    *dv = end_v_ - start_v_;
}

void PDESC_NORMAL::set_gravity(const D3DXVECTOR3* g)
{
    if (g) {
        gravity_ = *g;
    }
}

// Answers for descriptions without spin, so that PROTATING::init can ask any description for its
// range.
void PDESC_NORMAL::get_min_max_rotation(float* min, float* max)
{
    *min = 0.0f;
    *max = 0.0f;
}

void PDESC_NORMAL::set_start_rgba(BYTE r, BYTE g, BYTE b, BYTE a)
{
    // Alpha is kept at 1 or more, so the fade rate computed below does not become 0.
    if (a == 0) {
        a = 1;
    }
    start_colour_[0] = r;
    start_colour_[1] = g;
    start_colour_[2] = b;
    start_colour_[3] = a;
    alpha_per_energy_ = static_cast<float>(a) / start_energy_;
}

void PDESC_NORMAL::get_start_rgba(BYTE* r, BYTE* g, BYTE* b, BYTE* a)
{
    BYTE* out[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        // Null pointers are skipped, so a caller may ask for some parts only. Values from a file
        // may exceed a byte; the low one is given, 44 for 300.
        if (out[i]) {
            *out[i] = static_cast<BYTE>(start_colour_[i] & 0xFF);
        }
    }
}

void PDESC_NORMAL::set_fixed_axes(BOOL fixed, const D3DXVECTOR3* right, const D3DXVECTOR3* up)
{
    fixed_axes_ = fixed ? TRUE : FALSE;
    // With an axis missing, the flag still changes but the earlier axes stay in use. Normalizing
    // keeps the quad's size dependent on xy_length_ alone.
    if (fixed && right && up) {
        D3DXVec3Normalize(&fixed_right_, right);
        D3DXVec3Normalize(&fixed_up_, up);
    }
}

// ---- PDESC_ROTATING ----------------------------------------------------------

PBASE* PDESC_ROTATING::new_particle() { return take_particle(PROTATING::get_free_pool(), TRUE); }

PDESC_BASE* PDESC_ROTATING::clone()
{
    // Overridden so that the copy is of the rotating class; the inherited clone would make a
    // PDESC_NORMAL and lose the spin.
    PDESC_ROTATING* copy = NEW PDESC_ROTATING;
    if (copy) {
        copy_rotating_to(copy);
    }
    return registered(copy);
}

void PDESC_ROTATING::copy_rotating_to(PDESC_ROTATING* other)
{
    // copy_to handles the shared settings and knows nothing of the turn range, which is added
    // here.
    copy_to(other);
    other->min_turn_ = min_turn_;
    other->max_turn_ = max_turn_;
}

void PDESC_ROTATING::init_default(const char* texture, PATH_INTERFACE* paths)
{
    PDESC_NORMAL::init_default(texture, paths);
    min_turn_ = max_turn_ = 0.0f;
}

void PDESC_ROTATING::set_min_max_rotation(float min, float max)
{
    min_turn_ = min;
    max_turn_ = max;
}

void PDESC_ROTATING::get_min_max_rotation(float* min, float* max)
{
    *min = min_turn_;
    *max = max_turn_;
}

void PDESC_ROTATING::write_type(FILE_DESC* f)
{
    f->write_string("PDescType=", TRUE);
    f->write_string("PROTATING", FALSE);
}

// Called from PDESC_NORMAL::load with the same reader, so a failure here shows in that function's
// report and result.
void PDESC_ROTATING::load_extra(LIGHTS::DESC_READER* r)
{
    float v[2];
    if (r->floats("MinMaxRotation=", v, 2)) {
        min_turn_ = v[0];
        max_turn_ = v[1];
    }
}

void PDESC_ROTATING::save_extra(FILE_DESC* f)
{
    f->write_string("MinMaxRotation=", TRUE);
    f->write_float(min_turn_);
    f->write_float(max_turn_);
}

// ---- Factories ---------------------------------------------------------------

PDESC_BASE* PDESC_BASE::make(const char* kind)
{
    // The result is not registered yet, so callers can fill it in before the manager learns of it.
    // An unknown or null kind gives null.
    if (kind && str_equal(kind, "PNORMAL")) {
        return NEW PDESC_NORMAL;
    }
    if (kind && str_equal(kind, "PROTATING")) {
        return NEW PDESC_ROTATING;
    }
    return nullptr;
}

PDESC_BASE* create_desc(const char* kind) { return PDESC_BASE::registered(PDESC_BASE::make(kind)); }

// Reads the label and the kind, makes the matching class and lets it read the rest. Null comes
// back when the file ends early, the kind is unknown or the allocation fails.
PDESC_BASE* load_desc(FILE_DESC* f, PATH_INTERFACE* paths, const char* source)
{
    char label[FILE_DESC::NAME_LENGTH], kind[FILE_DESC::NAME_LENGTH];
    const char* file = source ? source : "a descriptor";
    if (!f->read_word(label) || !f->read_word(kind)) {
        log_printf("PS2::load_desc: %s: the file ends before the particle kind; no particle description", file);
        return nullptr;
    }
    PDESC_BASE* desc = PDESC_BASE::make(kind);
    if (!desc) {
        log_printf("PS2::load_desc: %s: unknown particle kind \"%s\" (PNORMAL or PROTATING); no particle description",
                   file, kind);
        return nullptr;
    }
    // The result is not passed on: a block that breaks off still yields a registered description
    // with the values read so far.
    desc->load(f, paths, source);
    return PDESC_BASE::registered(desc);
}

PDESC_BASE* create_desc_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths)
{
    PDESC_BASE* desc = PDESC_BASE::make(rotating ? "PROTATING" : "PNORMAL");
    if (desc) {
        // Called through the base class, so the rotating kind also resets its turn range to 0.
        desc->init_default(texture, paths);
    }
    return PDESC_BASE::registered(desc);
}

}  // namespace PS2
