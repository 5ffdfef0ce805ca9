#include "graphics/render_list.h"

#include <algorithm>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"

namespace {

using JOB = RENDER_LIST::RENDER_JOB;

// Depths this close (squared world units) count as one for the sub-order.
constexpr float SUB_ORDER_WINDOW = 1.0f;
// Runs of this many places are sorted by insertion before the merges start.
constexpr int INSERTION_RUN = 16;

int compare_layer(const JOB* a, const JOB* b) { return a->layer > b->layer ? 1 : -1; }

int nearest_first(const JOB* a, const JOB* b) { return a->depth > b->depth ? 1 : a->depth < b->depth ? -1 : 0; }

int farthest_first(const JOB* a, const JOB* b) { return a->depth < b->depth ? 1 : a->depth > b->depth ? -1 : 0; }

void set_alpha_states(BOOL on)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_ALPHABLENDENABLE, on);
    r->set_render_state(platform::RS_ALPHATESTENABLE, on);
}

// A bottom-up merge sort. The transparent order is not transitive (its depth
// window chains), and a sort that trusts its comparison may then step outside
// the table; binary insertion and merging stay inside it whatever the answers.
// Equal places end in no promised order.
void merge_sort(JOB** places, int count, std::vector<JOB*>* scratch, PLACE_COMPARE<JOB*> compare)
{
    const auto less = [compare](JOB* a, JOB* b) { return compare(&a, &b) < 0; };
    for (int lo = 0; lo < count; lo += INSERTION_RUN) {
        const int hi = std::min(count, lo + INSERTION_RUN);
        for (int i = lo + 1; i < hi; ++i) {
            JOB** at = std::upper_bound(places + lo, places + i, places[i], less);
            std::rotate(at, places + i, places + i + 1);
        }
    }
    if (count <= INSERTION_RUN) {
        return;
    }
    if (static_cast<int>(scratch->size()) < count) {
        scratch->resize(static_cast<size_t>(count));
    }
    JOB** from = places;
    JOB** to = scratch->data();
    for (int width = INSERTION_RUN; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            const int mid = std::min(count, lo + width), hi = std::min(count, lo + 2 * width);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
        }
        std::swap(from, to);
    }
    if (from != places) {
        std::copy(from, from + count, places);
    }
}

}  // namespace

void RENDER_LIST::RENDER_JOB::calc_depth(const D3DXVECTOR3* pos)
{
    const CAMERA* cam = D3D_RENDERER::get_instance()->get_camera();
    if (!cam) {
        depth = 0.0f;
        return;
    }
    const D3DXVECTOR3 c = cam->get_position();
    const float dx = c.x - pos->x, dy = c.y - pos->y, dz = c.z - pos->z;
    depth = dx * dx + dy * dy + dz * dz;
}

RENDER_LIST* RENDER_LIST::get_instance()
{
    static RENDER_LIST instance;
    return &instance;
}

RENDER_LIST::RENDER_LIST()
{
    opaque_.set_owner(FALSE);
    transparent_.set_owner(FALSE);
    table_.set_owner(FALSE);
    scratch_.reserve(1024);
}

RENDER_LIST::~RENDER_LIST()
{
    clear();
    table_.clear();
}

void RENDER_LIST::add_job(RENDER_JOB* job)
{
    if (job->transparent) {
        transparent_.push_front(job);
    } else {
        opaque_.push_front(job);
    }
}

void RENDER_LIST::clear()
{
    opaque_.clear();
    transparent_.clear();
}

void RENDER_LIST::collect(LIST<RENDER_JOB*>* list, BOOL clear_table)
{
    if (clear_table) {
        table_.clear();
    }
    list->for_each([this](RENDER_JOB* job) { table_.add(job); });
}

void RENDER_LIST::sort_table(PLACE_COMPARE<RENDER_JOB*> compare)
{
    merge_sort(table_.get_data(), table_.get_count(), &scratch_, compare);
}

void RENDER_LIST::draw_table()
{
    const int n = table_.get_count();
    for (int i = 0; i < n; ++i) {
        table_.get_unchecked(i)->render();
    }
}

void RENDER_LIST::render_opaque()
{
    collect(&opaque_, TRUE);
    if (table_.get_count() == 0) {
        return;
    }
    sort_table(&compare_opaque);
    set_alpha_states(FALSE);
    draw_table();
}

void RENDER_LIST::render_transparent()
{
    set_alpha_states(TRUE);
    collect(&transparent_, TRUE);
    sort_table(&compare_transparent);
    draw_table();
}

void RENDER_LIST::render()
{
    render_opaque();
    render_transparent();
    clear();
}

void RENDER_LIST::render_sorted()
{
    collect(&opaque_, TRUE);
    collect(&transparent_, FALSE);
    sort_table(&compare_sorted);
    BOOL current = FALSE;
    set_alpha_states(FALSE);
    const int n = table_.get_count();
    for (int i = 0; i < n; ++i) {
        RENDER_JOB* job = table_.get_unchecked(i);
        if ((job->transparent ? TRUE : FALSE) != current) {
            toggle_alpha(&current);
        }
        job->render();
    }
    clear();
}

int RENDER_LIST::compare_opaque(RENDER_JOB* const* a, RENDER_JOB* const* b) { return nearest_first(*a, *b); }

int RENDER_LIST::compare_transparent(RENDER_JOB* const* pa, RENDER_JOB* const* pb)
{
    const RENDER_JOB* a = *pa;
    const RENDER_JOB* b = *pb;
    if (a->layer != b->layer) {
        return compare_layer(a, b);
    }
    const float d = a->depth - b->depth;
    if (d >= -SUB_ORDER_WINDOW && d <= SUB_ORDER_WINDOW && a->sub_order != b->sub_order) {
        return a->sub_order > b->sub_order ? 1 : -1;
    }
    return farthest_first(a, b);
}

int RENDER_LIST::compare_sorted(RENDER_JOB* const* pa, RENDER_JOB* const* pb)
{
    const RENDER_JOB* a = *pa;
    const RENDER_JOB* b = *pb;
    if (a->layer != b->layer) {
        return compare_layer(a, b);
    }
    const BOOL ta = a->transparent ? TRUE : FALSE, tb = b->transparent ? TRUE : FALSE;
    if (ta != tb) {
        return ta ? 1 : -1;
    }
    return ta ? farthest_first(a, b) : nearest_first(a, b);
}

void RENDER_LIST::toggle_alpha(BOOL* current)
{
    *current = *current ? FALSE : TRUE;
    set_alpha_states(*current);
}
