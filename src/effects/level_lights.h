#pragma once
// The level light grid: the device lights only 8 lights at once while a level
// holds many (lamps, muzzle flashes, explosions). Every frame the lights put
// themselves into a coarse 3D grid by position; just before an object is drawn
// the grid switches on at most 8 lights of the cells around it, the highest
// priorities first, and the drawer switches them off after the object. The grid
// never owns a light, but it knows every light it was given until the light or
// the grid ends: a light destroyed mid-frame leaves its cell chain and the
// selection at once. It also keeps the level's ambient colour and sets it again
// after a device reset. One instance; main thread only.
//
// The grid block of a level file (labels skipped unread, values in order):
//   label, cell size x y z / label, cell count x y z / label, an origin (read and
//   replaced by the centred one) / label, ambient colour r g b
#include "foundation/buffers.h"
#include "foundation/container.h"
#include "graphics/lights.h"
#include "graphics/device_notify.h"

// One grid cell: the chain of this frame's lights, through their grid links. A
// cell whose stamp is not the grid's frame stamp is empty.
template <class T>
struct WD3D_QUADER {
    T first = nullptr;
    int stamp = -1;
};

template <class T>
class WD3D_GRID {
public:
    // More cells than this are refused: a light grid needs a few hundred.
    static constexpr long long MAX_CELLS = 1 << 20;

    virtual ~WD3D_GRID() = default;

    // Why such a grid cannot be had (null when it can): counts below 1, more than
    // MAX_CELLS cells, cell sizes that are not positive finite numbers.
    static const char* refusal(int count_x, int count_y, int count_z, float cell_x, float cell_y, float cell_z);
    // Centred on the world origin. A refused grid is left without cells; false.
    BOOL init(int count_x, int count_y, int count_z, float cell_x, float cell_y, float cell_z);
    void free_cells() { cells_.create(0, 0, 0); }
    BOOL has_cells() const { return cells_.get_total() > 0; }

    // Index along one axis of a point, the fraction cut toward zero; false outside.
    BOOL cell_index(int axis, float p, int* out) const;
    // Index of the cell boundary nearest to p (cells out - 1 and out lie around
    // it); false when neither of the two is inside the grid.
    BOOL boundary_index(int axis, float p, int* out) const;

    WD3D_QUADER<T>* get_cell(int x, int y, int z) { return cells_.get(x, y, z); }
    int get_count(int axis) const;
    const float* get_origin() const { return origin_; }

    int frame_stamp = 0;

private:
    ARRAY3D<WD3D_QUADER<T>> cells_;
    float cell_size_[3] = {1.0f, 1.0f, 1.0f};
    float inverse_[3] = {0.0f, 0.0f, 0.0f};
    float origin_[3] = {0.0f, 0.0f, 0.0f};
};

class LEVELLIGHTS : public LIGHTS::LIGHT_GRID {
public:
    static constexpr int MAX_LIGHTS_ON = 8;

    static LEVELLIGHTS* get_instance();

    LEVELLIGHTS();
    LEVELLIGHTS(const LEVELLIGHTS&) = delete;
    LEVELLIGHTS& operator=(const LEVELLIGHTS&) = delete;
    virtual ~LEVELLIGHTS();

    // A grid that cannot be had (bad sizes) falls back to the start-up grid: one
    // cell that holds every light.
    void init_grid(float cell_x, float cell_y, float cell_z, int count_x, int count_y, int count_z);
    // A grid block read without touching the live grid, so that a level loading
    // on another thread does not change the grid the loading screen draws with;
    // install puts it in place on the main thread.
    struct GRID_BLOCK {
        // False: the block's grid part was broken or refused, and install gives
        // the start-up grid.
        BOOL grid_ok = FALSE;
        float cell[3] = {1.0f, 1.0f, 1.0f};
        int count[3] = {1, 1, 1};
        // False: the ambient colour was not read whole and stays as it is.
        BOOL ambient_ok = FALSE;
        LIGHTS::AMBIENT ambient;
    };
    // Reads the block (any thread); source names the file in the log lines of a
    // broken or refused block. False when any of it was not usable.
    static BOOL read_block(FILE_DESC* f, GRID_BLOCK* out, const char* source = nullptr);
    // The block's grid (the start-up grid for a broken one) and its ambient
    // colour when it was read; the lights of the old grid leave it.
    void install(const GRID_BLOCK& block);
    // read_block and install at once: a broken grid part keeps the start-up grid
    // and the old ambient colour; false then.
    BOOL load(FILE_DESC* f, const char* source = nullptr);

    // Every cell empty: lights insert themselves again after this.
    void next_frame();
    // Outside the grid the light is found by no selection this frame; a light
    // inserted again in the same frame stays where it went first.
    void insert_light(LIGHTS::LIGHT_BASE* light, const D3DXVECTOR3* pos);
    // The light leaves this frame's cell chain, the selection and the grid's
    // knowledge; a light's destructor calls it.
    void forget_light(LIGHTS::LIGHT_BASE* light) override;

    // At most 8 lights of the cells around pos switched on, highest priority
    // first; the bounded forms count only lights that reach the box.
    void select_lights(const D3DXVECTOR3* pos);
    void select_lights_for_aabb(const D3DXVECTOR3* pos, const AABB* box);
    void select_lights_for_bbox(const D3DXVECTOR3* pos, const COLL::BBOX* box);
    void disable_lights();

    void apply_ambient() { ambient_.apply(); }
    LIGHTS::AMBIENT* get_ambient() { return &ambient_; }

    // The renderer tells the listener after a device reset.
    void add_notify();
    void remove_notify();

    // The lights of the last selection, on or not.
    const CONTAINER<LIGHTS::LIGHT_BASE*, 64, 64>* get_active() const { return &active_; }
    WD3D_GRID<LIGHTS::LIGHT_BASE*>* get_grid() { return &grid_; }

    class NOTIFY_ALTTAB : public NOTIFY_BASE {
    public:
        explicit NOTIFY_ALTTAB(LEVELLIGHTS* owner) : owner_(owner) {}
        // The reset device has lost the ambient colour and the lights of the
        // selection under way: both are set again.
        void on_device_event(int kind, BOOL restored) override;

    private:
        LEVELLIGHTS* owner_;
    };

private:
    enum class TEST { ALL, AABB, BBOX };
    void select(const D3DXVECTOR3* pos, TEST test, const void* box);
    void reset_grid();
    void know(LIGHTS::LIGHT_BASE* light);
    void use_startup_grid();
    BOOL make_grid(float cell_x, float cell_y, float cell_z, int count_x, int count_y, int count_z,
                   const char* who, const char* source);

    NOTIFY_ALTTAB listener_;
    LIGHTS::AMBIENT ambient_;
    WD3D_GRID<LIGHTS::LIGHT_BASE*> grid_;
    CONTAINER<LIGHTS::LIGHT_BASE*, 64, 64> active_;
    // Counts every next_frame and grid change, never reset: a light's round
    // tells whether it is in a chain of this frame.
    unsigned round_ = 1;
    // The newest of the lights this grid knows (through their grid links).
    LIGHTS::LIGHT_BASE* known_ = nullptr;
};
