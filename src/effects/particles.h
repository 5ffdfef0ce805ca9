#pragma once
// The particle system: clouds of small camera-facing textured quads (smoke,
// sparks, the boat's wake). A description holds what the particles of one kind
// share (size, growth, lifetime as energy, colour, texture coordinates, damping,
// gravity, texture and render states) and owns its live particles and a render
// job. Particles carry only their own motion and come from one free pool per
// particle class, so a running effect stops allocating once the pool is warm.
//
// Once a frame the manager lets every description prepare its frame and queue
// its job; the render list draws the job in the main pass, and only then are the
// particles stepped, sorted and written, 128 quads per draw through the
// manager's shared index buffer. A description whose emitter has gone (kill)
// lives on until its last particle has died and then deletes itself.
//
// Threads: stepping and drawing run on the main thread. Descriptions may be made
// on the level-loading thread while the loading screen runs the manager: they
// wait in a locked list that the manager's next update joins.
//
// The "PDescType=" block of a descriptor file, labels skipped unread on input:
//   PDescType= PNORMAL|PROTATING / XYLength= x y / Growfactor= g /
//   StartEnergy= e / SubEnergie= e per second / StartRGBA= r g b a /
//   StartUV= u v / DeltaUV= du dv / Damp%= percent per second / Gravity= x y z /
//   TextureID= name / Flags= sort alpha-fade / Renderstates= ... /
//   MinMaxRotation= min max (degrees per second, PROTATING only)
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/container.h"
#include "foundation/list.h"
#include "graphics/index_buffer.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "platform/d3dx_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;
namespace LIGHTS {
class DESC_READER;
}

namespace PS2 {

class PDESC_BASE;
class PDESC_NORMAL;
class PBASE;

// 0: no description draws or steps its particles (the game's test switch).
extern BOOL render_enabled;

PDESC_BASE* create_desc(const char* kind);

// One corner of a quad, format 0x142 (position, diffuse, one texture set).
struct PVERTEX {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

using DRAW_TABLE = CONTAINER<PBASE*, 1024, 1024>;

class PBASE {
public:
    virtual ~PBASE() = default;
    // One step with the description's step values; 0 when the particle has died.
    virtual BOOL update() = 0;
    // The state at birth.
    virtual void init() = 0;
    virtual void set_pos_vel(const D3DXVECTOR3* pos, const D3DXVECTOR3* vel) = 0;
    // The four corners, in the order the manager's index buffer draws.
    virtual void write_quad(PVERTEX* out) = 0;
    // The same two triangles as six corners, for drawing without indices.
    virtual void write_triangles(PVERTEX* out) {}

    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};  // units per second, in the description's space
    float energy = 0.0f;                     // falls by the sub energy per second; dead below 0
    float age = 0.0f;                        // fraction of the lifetime gone
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};  // in the description's space
    float sort_key = 0.0f;                   // squared distance to the camera, when sorted
    PBASE* next = nullptr;                   // live list or free pool
    PDESC_NORMAL* description = nullptr;     // set each time the particle is handed out
    D3DCOLOR colour = 0;                     // rewritten by every step
};

class PNORMAL : public PBASE {
public:
    // The free pool of this class; owns the particles in it.
    static LIST<PBASE*>* get_free_pool();

    BOOL update() override;
    void init() override;
    void set_pos_vel(const D3DXVECTOR3* pos, const D3DXVECTOR3* vel) override;
    void write_quad(PVERTEX* out) override;
    void write_triangles(PVERTEX* out) override;

protected:
    // The corners at the particle's size, before they are added to its position.
    void write_corners(PVERTEX* out, const D3DXVECTOR3& c0, const D3DXVECTOR3& c1) const;
};

class PROTATING : public PNORMAL {
public:
    static LIST<PBASE*>* get_free_pool();

    BOOL update() override;
    void init() override;
    void write_quad(PVERTEX* out) override;
    void write_triangles(PVERTEX* out) override;

    float angle = 0.0f;      // radians
    float turn_rate = 0.0f;  // radians per second

private:
    void turned_corners(D3DXVECTOR3* c0, D3DXVECTOR3* c1) const;
};

class PDESC_BASE {
public:
    class MYRENDERJOB : public RENDER_LIST::RENDER_JOB {
    public:
        void render() override;
        PDESC_BASE* owner = nullptr;
    };

    enum STATE_BIT : uint64_t { DYING = 1u << 0, SORT = 1u << 1, ALPHA_FADE = 1u << 2 };

    PDESC_BASE(const PDESC_BASE&) = delete;
    PDESC_BASE& operator=(const PDESC_BASE&) = delete;
    // Deletes the live particles (they do not go back to the pool). Only the
    // manager deletes a description.
    virtual ~PDESC_BASE();

    // The block after "PDescType=" and its kind. source names the file in the
    // log line of a block cut short; what was not read keeps its value. False then.
    virtual BOOL load(FILE_DESC* f, PATH_INTERFACE* paths, const char* source = nullptr) = 0;
    virtual void save(FILE_DESC* f) = 0;
    // Once a frame, from the manager: queues the job while particles live.
    virtual void update() = 0;
    // From the free pool when it holds one; null when memory is exhausted.
    virtual PBASE* new_particle() = 0;
    virtual PDESC_BASE* clone() = 0;
    virtual BOOL is_rotating() const = 0;
    virtual void init_default(const char* texture, PATH_INTERFACE* paths) = 0;
    // Dying: deleted once its last particle has died. A description drawn with
    // its emitter's matrix keeps its own copy of it from here on, since the
    // emitter goes away.
    virtual void kill();
    virtual LIST<PBASE*>* get_pool() = 0;
    virtual void set_xy_length(float x, float y) = 0;
    virtual void get_xy_length(float* x, float* y) = 0;
    virtual void set_growfactor(float g) = 0;
    virtual float get_growfactor() = 0;
    virtual void set_lifetime(float seconds) = 0;
    virtual float get_lifetime() = 0;
    virtual void set_start_uv(float u, float v) = 0;
    virtual void get_start_uv(float* u, float* v) = 0;
    virtual void set_delta_uv(float du, float dv) = 0;
    virtual void get_delta_uv(float* du, float* dv) = 0;
    virtual void set_damp(float percent) = 0;
    virtual float get_damp() = 0;
    virtual void set_gravity(const D3DXVECTOR3* g) = 0;
    virtual D3DXVECTOR3* get_gravity() = 0;
    virtual void set_min_max_rotation(float min, float max) = 0;
    virtual void get_min_max_rotation(float* min, float* max) = 0;
    // An alpha of 0 is stored as 1.
    virtual void set_start_rgba(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual void get_start_rgba(BYTE* r, BYTE* g, BYTE* b, BYTE* a) = 0;
    virtual RENDERSTATES* get_renderstates() { return &renderstates_; }
    virtual void set_alpha_fade(BOOL on) = 0;
    virtual BOOL is_alpha_fade() = 0;
    virtual RENDER_LIST::RENDER_JOB* get_render_job() { return &job_; }
    // Quads along two fixed world axes instead of the camera's (normalised copies).
    virtual void set_fixed_axes(BOOL fixed, const D3DXVECTOR3* right, const D3DXVECTOR3* up) = 0;
    virtual void write_type(FILE_DESC* f) = 0;
    virtual void copy_to(PDESC_NORMAL* other) = 0;

    // The two halves of the render job: step every particle into the table
    // (the dead go back to the pool), sort it when asked; then draw the table.
    void collect(DRAW_TABLE* table);
    void draw();

    // Null: particles live in world space. Else in the space of m, drawn with it
    // as world matrix; m must outlive its use (kill takes a copy).
    void set_local_matrix(const D3DXMATRIX* m) { local_matrix_ = m; }
    const D3DXMATRIX* get_local_matrix() const { return local_matrix_; }
    // Written by the owner every frame; 0: stepped, but neither sorted nor drawn.
    void set_visible(BOOL on) { visible_ = on ? TRUE : FALSE; }
    BOOL is_visible() const { return visible_; }
    void set_sorted(BOOL on) { set_bit(SORT, on); }
    BOOL is_sorted() const { return (state_ & SORT) ? TRUE : FALSE; }
    BOOL is_dying() const { return (state_ & DYING) ? TRUE : FALSE; }
    LIST<PBASE*>* get_particles() { return &live_; }
    TEXTURE* get_texture() const { return texture_; }
    VERTEXBUFFER_DYN* get_vertex_buffer() const { return vertex_buffer_; }

    PDESC_BASE* next = nullptr;  // the manager's list of descriptions

protected:
    // Takes the pooled buffer of format 0x142. Descriptions are made through
    // create_desc and clone, which register them with the manager once they are
    // whole: one made on the loading thread is never seen half-built.
    PDESC_BASE();
    // A description of the kind, not yet known to the manager: the factories
    // fill it in before it joins, so the manager's walk never meets one that is
    // half-read on the loading thread. Null for another kind.
    static PDESC_BASE* make(const char* kind);
    // d (when not null) joins the manager's descriptions.
    static PDESC_BASE* registered(PDESC_BASE* d);
    friend PDESC_BASE* create_desc(const char* kind);
    friend PDESC_BASE* load_desc(FILE_DESC* f, PATH_INTERFACE* paths, const char* source);
    friend PDESC_BASE* create_desc_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths);

    void set_bit(STATE_BIT bit, BOOL on) { state_ = on ? (state_ | bit) : (state_ & ~static_cast<uint64_t>(bit)); }
    // A position of the description's space in world space.
    D3DXVECTOR3 to_world(const D3DXVECTOR3& p) const;

    MYRENDERJOB job_;
    LIST<PBASE*> live_;  // owning; the newest particle first
    uint64_t state_ = 0;
    TEXTURE* texture_ = nullptr;
    VERTEXBUFFER_DYN* vertex_buffer_ = nullptr;
    BOOL visible_ = TRUE;
    RENDERSTATES renderstates_;
    const D3DXMATRIX* local_matrix_ = nullptr;
    D3DXMATRIX own_matrix_;  // the last matrix of an emitter that let go

private:
    void sort_table(DRAW_TABLE* table);
    void draw_batches(DRAW_TABLE* table);
};

class PDESC_NORMAL : public PDESC_BASE {
public:
    BOOL load(FILE_DESC* f, PATH_INTERFACE* paths, const char* source = nullptr) override;
    void save(FILE_DESC* f) override;
    void update() override;
    PBASE* new_particle() override;
    PDESC_BASE* clone() override;
    BOOL is_rotating() const override { return FALSE; }
    void init_default(const char* texture, PATH_INTERFACE* paths) override;
    LIST<PBASE*>* get_pool() override { return PNORMAL::get_free_pool(); }
    void set_xy_length(float x, float y) override;
    void get_xy_length(float* x, float* y) override;
    void set_growfactor(float g) override { grow_ = g - 1.0f; }
    float get_growfactor() override { return grow_ + 1.0f; }
    // Below 1 ms (or not a number) it is 1 ms.
    void set_lifetime(float seconds) override;
    float get_lifetime() override { return start_energy_ / sub_energy_; }
    void set_start_uv(float u, float v) override;
    void get_start_uv(float* u, float* v) override;
    void set_delta_uv(float du, float dv) override;
    void get_delta_uv(float* du, float* dv) override;
    void set_damp(float percent) override { damp_factor_ = 1.0f - percent / 100.0f; }
    float get_damp() override { return (damp_factor_ - 1.0f) * -100.0f; }
    void set_gravity(const D3DXVECTOR3* g) override;
    D3DXVECTOR3* get_gravity() override { return &gravity_; }
    void set_min_max_rotation(float min, float max) override {}
    void get_min_max_rotation(float* min, float* max) override;
    void set_start_rgba(BYTE r, BYTE g, BYTE b, BYTE a) override;
    void get_start_rgba(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override;
    void set_alpha_fade(BOOL on) override { set_bit(ALPHA_FADE, on); }
    BOOL is_alpha_fade() override { return (state_ & ALPHA_FADE) ? TRUE : FALSE; }
    void set_fixed_axes(BOOL fixed, const D3DXVECTOR3* right, const D3DXVECTOR3* up) override;
    void write_type(FILE_DESC* f) override;
    void copy_to(PDESC_NORMAL* other) override;

    float get_start_energy() const { return start_energy_; }
    float get_sub_energy() const { return sub_energy_; }
    float get_alpha_per_energy() const { return alpha_per_energy_; }
    float get_life_rate() const { return life_rate_; }
    BOOL has_fixed_axes() const { return fixed_axes_; }
    const int* get_start_colour() const { return start_colour_; }

protected:
    friend class PNORMAL;
    friend class PROTATING;
    friend class PDESC_BASE;

    // The numbers of init_default, without texture.
    PDESC_NORMAL();

    // The numbers of init_default; the texture and the alpha-fade bit untouched.
    void set_default_numbers();
    // Alpha per energy, life rate and the other values that follow from the
    // energies; energies that give no lifetime are replaced (one log line).
    void derive(const char* who, const char* source);
    // The kind's own items after the common ones.
    virtual void load_extra(LIGHTS::DESC_READER* r) {}
    virtual void save_extra(FILE_DESC* f) {}
    PBASE* take_particle(LIST<PBASE*>* pool, BOOL rotating);

    BOOL fixed_axes_ = FALSE;
    D3DXVECTOR3 fixed_right_{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 fixed_up_{0.0f, 1.0f, 0.0f};
    float start_energy_ = 100.0f;
    int start_colour_[4] = {255, 255, 255, 255};  // R, G, B, A; the low bytes are used
    float damp_factor_ = 0.7f;                     // velocity factor per second
    D3DXVECTOR3 gravity_{0.0f, -3.0f, 0.0f};       // units per second squared
    float sub_energy_ = 60.0f;                     // energy lost per second
    float alpha_per_energy_ = 2.55f;
    float start_u_ = 0.0f, start_v_ = 0.0f;
    float end_u_ = 1.0f, end_v_ = 1.0f;
    float xy_length_[2] = {0.1f, 0.1f};
    float life_rate_ = 0.6f;  // 1 / lifetime in seconds
    float grow_ = 0.0f;       // growth factor - 1

    // This frame's steps, made by update for the particles' steps.
    float frame_time_ = 0.0f;
    float energy_step_ = 0.0f;
    D3DXVECTOR3 gravity_step_{0.0f, 0.0f, 0.0f};
    float damp_step_ = 1.0f;
    D3DXVECTOR3 corners_[4] = {};  // the quad at size 1: corner 2 = -corner 0, corner 3 = -corner 1
    float life_step_ = 0.0f;
    D3DXVECTOR3 view_axis_{0.0f, 0.0f, 1.0f};  // the camera's, for turning quads
};

class PDESC_ROTATING : public PDESC_NORMAL {
public:
    PBASE* new_particle() override;
    PDESC_BASE* clone() override;
    BOOL is_rotating() const override { return TRUE; }
    void init_default(const char* texture, PATH_INTERFACE* paths) override;
    LIST<PBASE*>* get_pool() override { return PROTATING::get_free_pool(); }
    void set_min_max_rotation(float min, float max) override;
    void get_min_max_rotation(float* min, float* max) override;
    void write_type(FILE_DESC* f) override;
    void copy_rotating_to(PDESC_ROTATING* other);

protected:
    friend class PDESC_BASE;

    PDESC_ROTATING() = default;
    void load_extra(LIGHTS::DESC_READER* r) override;
    void save_extra(FILE_DESC* f) override;

    float min_turn_ = 0.0f;  // degrees per second
    float max_turn_ = 0.0f;
};

// "PNORMAL" or "PROTATING" in any case; null for any other word.
PDESC_BASE* create_desc(const char* kind);
// The "PDescType=" label and kind, then the block; null (one log line naming
// source) for another kind.
PDESC_BASE* load_desc(FILE_DESC* f, PATH_INTERFACE* paths, const char* source = nullptr);
PDESC_BASE* create_desc_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths);

class PMANAGER {
public:
    static constexpr int QUADS_PER_DRAW = 128;

    // Made on first use; the game makes it at start-up, after the device.
    static PMANAGER* get_instance();

    PMANAGER();
    PMANAGER(const PMANAGER&) = delete;
    PMANAGER& operator=(const PMANAGER&) = delete;
    // Releases the index buffer and deletes every description.
    virtual ~PMANAGER();

    // Every description's update, newest first; one that deletes itself does not
    // disturb the walk. Joins the descriptions made since the last call first.
    void update();
    // Every description with its live particles, then both free pools. When a
    // level ends, after the emitters have gone.
    void clear();
    // For descriptions made from now on; lower layers draw first.
    void set_render_layer(int layer) { render_layer_.store(layer, std::memory_order_relaxed); }
    int get_render_layer() const { return render_layer_.load(std::memory_order_relaxed); }
    void create_index_buffer();
    // At shutdown, before the device goes.
    void release_index_buffer() { index_buffer_.release(); }
    // Made again when it was released while a device exists.
    INDEXBUFFER_STATIC* get_index_buffer();
    DRAW_TABLE* get_draw_table() { return &table_; }

    // From the description factories, on any thread.
    void add_desc(PDESC_BASE* desc);
    // Unlinks and deletes desc, also from inside the walk of update. Main thread.
    void remove_desc(PDESC_BASE* desc);
    // The registered descriptions, newest first. Main thread.
    LIST<PDESC_BASE*>* get_descs();
    int get_desc_count() { return get_descs()->get_count(); }

    // Farthest first by the particles' sort keys; any keys, NaN included, give
    // some order of the same particles.
    void sort_farthest_first(DRAW_TABLE* table);

private:
    void join_pending();

    DRAW_TABLE table_;              // not owning; refilled by every description as it draws
    LIST<PDESC_BASE*> descs_;       // owning, newest first
    INDEXBUFFER_STATIC index_buffer_;
    std::atomic<int> render_layer_{0};
    std::mutex pending_lock_;
    LIST<PDESC_BASE*> pending_;     // owning; made since the last join, newest first
    std::atomic<bool> has_pending_{false};
    struct KEYED_PLACE {
        uint32_t key;
        PBASE* place;
    };
    std::vector<KEYED_PLACE> sort_from_;  // kept between frames: sorting allocates nothing once warm
    std::vector<KEYED_PLACE> sort_to_;
};

}  // namespace PS2
