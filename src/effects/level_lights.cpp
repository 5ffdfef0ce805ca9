/*
 * Links the level's lights into a coarse grid each frame and switches on a few of them around each
 * drawn object. next_frame makes the old chains stale, insert_light links a light into the cell at
 * its position, and a selection gathers the cells around a point, sorts the lights and enables up
 * to eight until disable_lights or the next selection. The frame stamp decides which cells count,
 * the round which light links count. Replacing the grid drops the chains, so lights must be
 * inserted again afterwards.
 */
#include "effects/level_lights.h"

#include <cmath>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"

using LIGHTS::LIGHT_BASE;

namespace {

// The start-up grid: one cell so large that it holds every light.
constexpr float STARTUP_CELL = 1e20f;

// The eight cells around a boundary point, as offsets from it, in the order the
// lights are gathered.
constexpr int AROUND[8][3] = {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1},
                              {-1, -1, 0},  {0, -1, 0},  {0, 0, 0},  {-1, 0, 0}};

}  // namespace

// ---------------------------------------------------------------------------
template <class T>
const char* WD3D_GRID<T>::refusal(int count_x, int count_y, int count_z, float cell_x, float cell_y, float cell_z)
{
    if (count_x < 1 || count_y < 1 || count_z < 1) return "a cell count below 1";
    // Each factor is bounded before it is multiplied, so the product never
    // overflows (counts of a file reach 1e9 each).
    long long cells = 1;
    for (int count : {count_x, count_y, count_z}) {
        if (count > MAX_CELLS) return "too many cells";
        // Both factors are at most 1048576 here, so the product stays within 2^40. For 2000 x 2000
        // x 1 the second factor gives 4000000 and the grid is refused.
        cells *= count;
        if (cells > MAX_CELLS) return "too many cells";
    }
    for (float size : {cell_x, cell_y, cell_z}) {
        // The negated test also catches NaN, for which size > 0 is false; isfinite catches
        // infinity.
        if (!(size > 0.0f) || !std::isfinite(size)) return "a cell size that is not a positive number";
    }
    return nullptr;
}

template <class T>
BOOL WD3D_GRID<T>::init(int count_x, int count_y, int count_z, float cell_x, float cell_y, float cell_z)
{
    if (refusal(count_x, count_y, count_z, cell_x, cell_y, cell_z) || !cells_.create(count_x, count_y, count_z)) {
        free_cells();
        return FALSE;
    }
    const int counts[3] = {count_x, count_y, count_z};
    const float sizes[3] = {cell_x, cell_y, cell_z};
    for (int i = 0; i < 3; ++i) {
        cell_size_[i] = sizes[i];
        inverse_[i] = 1.0f / sizes[i];
        // Half the extent below zero: 10 cells of 20 units start at -100 and end at 100.
        origin_[i] = -(static_cast<float>(counts[i]) * sizes[i]) / 2.0f;
    }
    return TRUE;
}

template <class T>
int WD3D_GRID<T>::get_count(int axis) const
{
    return axis == 0 ? cells_.get_size_x() : axis == 1 ? cells_.get_size_y() : cells_.get_size_z();
}

template <class T>
BOOL WD3D_GRID<T>::cell_index(int axis, float p, int* out) const
{
    // Distance from the low edge in cells: with 10 cells of 20 from -100, the point -65 gives 1.75
    // and cell 1. Values between -1 and 0 are cut to 0, so a point less than one cell below the
    // grid, such as -110, still lands in cell 0, while 100 gives 10 and is outside.
    const float v = (p - origin_[axis]) * inverse_[axis];
    // Compared as floats first: far points and NaN never reach the conversion.
    if (!(v > -1.0f && v < static_cast<float>(get_count(axis)))) return FALSE;
    *out = static_cast<int>(v);
    return TRUE;
}

template <class T>
BOOL WD3D_GRID<T>::boundary_index(int axis, float p, int* out) const
{
    // The added half turns the cut into rounding: -65 gives 2.25 and so boundary 2 at -60, with
    // cells 1 and 2 around it. The pair is the point's own cell and its nearer neighbour.
    const float v = (p - origin_[axis]) * inverse_[axis] + 0.5f;
    // There is one more boundary than cells. At index 0 and at the cell count, one cell of the
    // pair lies outside the grid, so callers must expect a missing cell.
    if (!(v > -1.0f && v < static_cast<float>(get_count(axis) + 1))) return FALSE;
    *out = static_cast<int>(v);
    return TRUE;
}

// The template's members are defined here and not in the header, so another element type needs its
// own instantiation or it fails to link.
template class WD3D_GRID<LIGHT_BASE*>;

// ---------------------------------------------------------------------------
LEVELLIGHTS* LEVELLIGHTS::get_instance()
{
    static LEVELLIGHTS instance;
    return &instance;
}

LEVELLIGHTS::LEVELLIGHTS() : listener_(this)
{
    // The selection only borrows its lights; clearing it must not end them.
    active_.set_owner(FALSE);
    // The destructor takes the listener out of the renderer's list: the
    // renderer must be built first, so that it is destroyed after the grid.
    D3D_RENDERER::get_instance();
}

LEVELLIGHTS::~LEVELLIGHTS()
{
    remove_notify();
    // The lights outlive the grid: they must not tell it of their end.
    while (known_) {
        LIGHTS::LIGHT_GRID_LINKS* links = known_->grid_links();
        known_ = links->older;
        *links = LIGHTS::LIGHT_GRID_LINKS{};
    }
}

// Puts the light at the head of the list of known lights, which lasts across frames, unlike the
// cell chains. A light known to another grid is first taken out there, or that grid would keep
// pointing at it.
void LEVELLIGHTS::know(LIGHT_BASE* light)
{
    LIGHTS::LIGHT_GRID_LINKS* links = light->grid_links();
    if (links->grid == this) return;
    if (links->grid) links->grid->forget_light(light);
    links->grid = this;
    links->older = known_;
    if (known_) known_->grid_links()->newer = light;
    known_ = light;
}

void LEVELLIGHTS::forget_light(LIGHT_BASE* light)
{
    LIGHTS::LIGHT_GRID_LINKS* links = light ? light->grid_links() : nullptr;
    if (!links || links->grid != this) return;
    // Only a chain of this round is linked through the slots; older chains are
    // never walked again.
    if (links->round == round_ && links->slot) {
        *links->slot = links->next;
        // The follower's slot must name the pointer that now leads to it: with A, B, C in a chain,
        // forgetting B makes A's next point to C and C's slot point to A's next.
        if (links->next) links->next->grid_links()->slot = links->slot;
    }
    // Without a newer neighbour the light was the head of the list, so known_ itself moves on.
    if (links->newer) links->newer->grid_links()->older = links->older;
    else known_ = links->older;
    if (links->older) links->older->grid_links()->newer = links->newer;
    while (active_.detach(light)) {
    }
    *links = LIGHTS::LIGHT_GRID_LINKS{};
}

// Lights are switched off while the selection still lists them. The known lights stay known, since
// they may be inserted into the next grid.
void LEVELLIGHTS::reset_grid()
{
    disable_lights();
    active_.reset();
    grid_.frame_stamp = 0;
    grid_.free_cells();
    // The slots of chained lights may point into the cells just freed; the new round keeps
    // forget_light from writing through them.
    round_++;
}

void LEVELLIGHTS::use_startup_grid()
{
    grid_.init(1, 1, 1, STARTUP_CELL, STARTUP_CELL, STARTUP_CELL);
}

BOOL LEVELLIGHTS::make_grid(float cell_x, float cell_y, float cell_z, int count_x, int count_y, int count_z,
                            const char* who, const char* source)
{
    // Asked first to have a reason for the log. When init fails although this is null, the cells
    // could not be created, hence "no memory".
    const char* why = WD3D_GRID<LIGHT_BASE*>::refusal(count_x, count_y, count_z, cell_x, cell_y, cell_z);
    if (!why && grid_.init(count_x, count_y, count_z, cell_x, cell_y, cell_z)) return TRUE;
    log_printf("%s: %s: a grid of %d x %d x %d cells of %g x %g x %g refused (%s); one cell holds every light", who,
               source, count_x, count_y, count_z, cell_x, cell_y, cell_z, why ? why : "no memory");
    use_startup_grid();
    return FALSE;
}

void LEVELLIGHTS::init_grid(float cell_x, float cell_y, float cell_z, int count_x, int count_y, int count_z)
{
    reset_grid();
    make_grid(cell_x, cell_y, cell_z, count_x, count_y, count_z, "LEVELLIGHTS::init_grid", "the game");
}

BOOL LEVELLIGHTS::read_block(FILE_DESC* f, GRID_BLOCK* out, const char* source)
{
    *out = GRID_BLOCK{};
    const char* name = source ? source : "a descriptor";
    LIGHTS::DESC_READER r(f, source);
    float origin[3];  // replaced by the centred origin
    r.floats("cell size", out->cell, 3) && r.ints("cell count", out->count, 3) && r.floats("origin", origin, 3);
    // Both flags are still FALSE from the reset of out, so install then gives the start-up grid
    // and keeps the old ambient colour.
    if (!r.ok()) {
        r.report("LEVELLIGHTS::load", "one cell holds every light and the ambient colour stays");
        return FALSE;
    }
    const char* why = WD3D_GRID<LIGHT_BASE*>::refusal(out->count[0], out->count[1], out->count[2], out->cell[0],
                                                       out->cell[1], out->cell[2]);
    if (why) {
        log_printf("LEVELLIGHTS::load: %s: a grid of %d x %d x %d cells of %g x %g x %g refused (%s); one cell holds "
                   "every light",
                   name, out->count[0], out->count[1], out->count[2], out->cell[0], out->cell[1], out->cell[2], why);
    }
    out->grid_ok = why == nullptr;
    // Read even when the grid was refused: its values were read whole, so the file already stands
    // at the ambient part and the colour can still be used.
    out->ambient_ok = out->ambient.load(f, source);
    return out->grid_ok && out->ambient_ok;
}

void LEVELLIGHTS::install(const GRID_BLOCK& block)
{
    reset_grid();
    if (block.grid_ok) {
        make_grid(block.cell[0], block.cell[1], block.cell[2], block.count[0], block.count[1], block.count[2],
                  "LEVELLIGHTS::install", "a level's grid block");
    } else {
        use_startup_grid();
    }
    // Only stored; apply_ambient has to be called for it to take effect.
    if (block.ambient_ok) ambient_ = block.ambient;
}

BOOL LEVELLIGHTS::load(FILE_DESC* f, const char* source)
{
    GRID_BLOCK block;
    // The result does not stop install: the flags in the block tell which parts are usable, and
    // the old grid is replaced either way.
    const BOOL ok = read_block(f, &block, source);
    install(block);
    return ok;
}

void LEVELLIGHTS::next_frame()
{
    // One increment empties the whole grid without visiting a cell, as no cell carries the new
    // stamp yet. The round must advance with it, or insert_light would turn away lights inserted
    // last frame.
    grid_.frame_stamp++;
    round_++;
}

void LEVELLIGHTS::insert_light(LIGHT_BASE* light, const D3DXVECTOR3* pos)
{
    int ix, iy, iz;
    if (!light || (light->grid_links()->grid == this && light->get_grid_round() == round_) ||
        !grid_.cell_index(0, pos->x, &ix) || !grid_.cell_index(1, pos->y, &iy) || !grid_.cell_index(2, pos->z, &iz)) {
        return;
    }
    WD3D_QUADER<LIGHT_BASE*>* cell = grid_.get_cell(ix, iy, iz);
    if (!cell) return;
    // The first light to reach a cell in a frame drops the chain left from an earlier one.
    if (cell->stamp != grid_.frame_stamp) {
        cell->first = nullptr;
        cell->stamp = grid_.frame_stamp;
    }
    // Must come before the chain links are written: leaving another grid blanks the light's links.
    know(light);
    LIGHTS::LIGHT_GRID_LINKS* links = light->grid_links();
    links->next = cell->first;
    links->slot = &cell->first;
    links->round = round_;
    // The former first light is now reached through the new light's next, so its slot moves there
    // from the cell.
    if (cell->first) cell->first->grid_links()->slot = &links->next;
    cell->first = light;
}

void LEVELLIGHTS::select(const D3DXVECTOR3* pos, TEST test, const void* box)
{
    // Comes before the position test, so a point outside the grid ends with no light on.
    disable_lights();
    int c[3];
    if (!grid_.boundary_index(0, pos->x, &c[0]) || !grid_.boundary_index(1, pos->y, &c[1]) ||
        !grid_.boundary_index(2, pos->z, &c[2])) {
        return;
    }
    for (const int* d : AROUND) {
        WD3D_QUADER<LIGHT_BASE*>* cell = grid_.get_cell(c[0] + d[0], c[1] + d[1], c[2] + d[2]);
        // A stale chain must not be walked: forget_light does not unlink lights from old chains,
        // so it may lead to lights that are gone.
        if (!cell || cell->stamp != grid_.frame_stamp) continue;
        for (LIGHT_BASE* light = cell->first; light; light = light->get_grid_link()) active_.add(light);
    }
    active_.sort(&LIGHT_BASE::compare_priority);
    int on = 0;
    // Only lights that pass the test use up a place: if 12 are gathered and the first 3 miss the
    // box, 8 of the other 9 can still be switched on.
    for (int i = 0; i < active_.get_count() && on < MAX_LIGHTS_ON; ++i) {
        LIGHT_BASE* light = active_.get_unchecked(i);
        const bool reaches = test == TEST::ALL                                                     ? true
                             : test == TEST::AABB ? light->touches_aabb(static_cast<const AABB*>(box)) != FALSE
                                                  : light->touches_bbox(static_cast<const COLL::BBOX*>(box)) != FALSE;
        if (reaches) {
            light->enable(TRUE);
            on++;
        }
    }
}

void LEVELLIGHTS::select_lights(const D3DXVECTOR3* pos)
{
    select(pos, TEST::ALL, nullptr);
}

void LEVELLIGHTS::select_lights_for_aabb(const D3DXVECTOR3* pos, const AABB* box)
{
    select(pos, TEST::AABB, box);
}

void LEVELLIGHTS::select_lights_for_bbox(const D3DXVECTOR3* pos, const COLL::BBOX* box)
{
    select(pos, TEST::BBOX, box);
}

void LEVELLIGHTS::disable_lights()
{
    // Covers the whole selection, including lights that were gathered but never enabled.
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->enable(FALSE);
    active_.clear();
}

void LEVELLIGHTS::add_notify()
{
    D3D_RENDERER::get_instance()->add_notify(&listener_);
}

void LEVELLIGHTS::remove_notify()
{
    // Registered also without a device; the renderer outlives the grid.
    if (listener_.listed) D3D_RENDERER::get_instance()->remove_notify(&listener_);
}

void LEVELLIGHTS::NOTIFY_ALTTAB::on_device_event(int, BOOL)
{
    // Neither argument is looked at, so any event sent here sets the ambient colour and restores
    // each gathered light.
    owner_->apply_ambient();
    const CONTAINER<LIGHT_BASE*, 64, 64>* active = owner_->get_active();
    for (int i = 0; i < active->get_count(); ++i) active->get_unchecked(i)->restore();
}
