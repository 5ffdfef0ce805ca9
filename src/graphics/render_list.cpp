#include "graphics/render_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"

namespace {

using JOB = RENDER_LIST::RENDER_JOB;

// Depths this close (squared world units) count as one for the sub-order.
constexpr float SUB_ORDER_WINDOW = 1.0f;
// Runs of this many places are sorted by insertion before the merges start.
constexpr int INSERTION_RUN = 16;

// The orders, for jobs and for the sort's copies of their keys alike
// (negative: a draws first).
template <class K>
int nearest_first(const K& a, const K& b)
{
    return a.depth > b.depth ? 1 : a.depth < b.depth ? -1 : 0;
}

template <class K>
int farthest_first(const K& a, const K& b)
{
    return a.depth < b.depth ? 1 : a.depth > b.depth ? -1 : 0;
}

int lower_layer_first(const JOB& a, const JOB& b) { return a.layer > b.layer ? 1 : -1; }

template <class K>
int order_transparent(const K& a, const K& b)
{
    if (a.layer != b.layer) {
        return a.layer > b.layer ? 1 : -1;
    }
    const float d = a.depth - b.depth;
    if (d >= -SUB_ORDER_WINDOW && d <= SUB_ORDER_WINDOW && a.sub_order != b.sub_order) {
        return a.sub_order > b.sub_order ? 1 : -1;
    }
    return farthest_first(a, b);
}

// The opaque and the sorted order are total orders on (layer, kind, depth), so
// each job gets one integer key that compares as the order does: a single
// comparison per step, and a sort that can trust it.
uint32_t depth_key(float depth)
{
    const uint32_t bits = std::bit_cast<uint32_t>(depth);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

uint32_t layer_key(int layer) { return static_cast<uint32_t>(layer) ^ 0x80000000u; }

unsigned __int128 key_sorted(const JOB* j)
{
    const bool transparent = j->transparent != 0;
    const uint32_t depth = transparent ? ~depth_key(j->depth) : depth_key(j->depth);
    return (static_cast<unsigned __int128>(layer_key(j->layer)) << 33) |
           (static_cast<unsigned __int128>(transparent ? 1u : 0u) << 32) | depth;
}

void set_alpha_states(BOOL on)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_ALPHABLENDENABLE, on);
    r->set_render_state(platform::RS_ALPHATESTENABLE, on);
}

// A bottom-up merge sort for the transparent order, which is not transitive
// (its depth window chains): an introsort that trusts such a comparison may
// step outside the table, while binary insertion and merging stay inside it
// whatever the answers.
template <class T, class LESS>
void merge_sort(T* places, int count, std::vector<T>* scratch, LESS less)
{
    for (int lo = 0; lo < count; lo += INSERTION_RUN) {
        const int hi = std::min(count, lo + INSERTION_RUN);
        for (int i = lo + 1; i < hi; ++i) {
            T* at = std::upper_bound(places + lo, places + i, places[i], less);
            std::rotate(at, places + i, places + i + 1);
        }
    }
    if (count <= INSERTION_RUN) {
        return;
    }
    if (static_cast<int>(scratch->size()) < count) {
        scratch->resize(static_cast<size_t>(count));
    }
    T* from = places;
    T* to = scratch->data();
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

// Sorts the table through copies of its jobs' keys: make builds a job's copy
// (which carries the job), sort orders the copies, and the jobs go back in
// their new order. Fewer than two jobs are left alone.
template <class ENTRY, class MAKE, class SORT>
void sort_through_copies(CONTAINER_BASE<JOB*>* table, std::vector<ENTRY>* copies, MAKE make, SORT sort)
{
    const int n = table->get_count();
    if (n < 2) {
        return;
    }
    copies->resize(static_cast<size_t>(n));
    JOB** places = table->get_data();
    for (int i = 0; i < n; ++i) {
        (*copies)[i] = make(places[i]);
    }
    sort(copies->data(), n);
    for (int i = 0; i < n; ++i) {
        places[i] = (*copies)[i].job;
    }
}

}  // namespace

// Copies of a job's keys beside it, so the sort reads one block of memory
// instead of chasing every job.
struct RENDER_LIST::KEYED_JOB {
    unsigned __int128 key;
    RENDER_JOB* job;
};

struct RENDER_LIST::SORT_ENTRY {
    float depth;
    int layer;
    int sub_order;
    RENDER_JOB* job;
};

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
    packed_.reserve(1024);
    unsorted_.reserve(1024);
    keyed_.reserve(1024);
    entries_.reserve(1024);
    scratch_.reserve(1024);
}

RENDER_LIST::~RENDER_LIST()
{
    clear();
    table_.clear();
}

uint64_t RENDER_LIST::new_pass()
{
    static uint64_t last = 0;
    return ++last;
}

void RENDER_LIST::add_job(RENDER_JOB* job)
{
    // A second push would link the job into the list a second time: a job
    // pointing at itself, and a collect that never ends.
    if (job->queued_in.pass == pass_) {
        return;
    }
    job->queued_in.pass = pass_;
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
    pass_ = new_pass();
}

void RENDER_LIST::collect(LIST<RENDER_JOB*>* list, BOOL clear_table)
{
    if (clear_table) {
        table_.clear();
    }
    list->for_each([this](RENDER_JOB* job) { table_.add(job); });
}

template <unsigned __int128 (*KEY)(const RENDER_LIST::RENDER_JOB*)>
void RENDER_LIST::sort_table_by_key()
{
    sort_through_copies(
        &table_, &keyed_, [](RENDER_JOB* j) { return KEYED_JOB{KEY(j), j}; },
        [](KEYED_JOB* first, int n) {
            std::sort(first, first + n, [](const KEYED_JOB& a, const KEYED_JOB& b) { return a.key < b.key; });
        });
}

// Sorts the table by one plain integer per job: the job's key (which must fit
// above index_bits) with the job's place below it. Moving and comparing single
// integers is about twice as fast as moving keys beside their jobs, and equal
// keys keep their places.
template <class KEY_OF>
void RENDER_LIST::sort_table_packed(int index_bits, KEY_OF key_of)
{
    const int n = table_.get_count();
    JOB** places = table_.get_data();
    unsorted_.assign(places, places + n);
    packed_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        packed_[static_cast<size_t>(i)] = key_of(places[i]) << index_bits | static_cast<uint64_t>(i);
    }
    std::sort(packed_.begin(), packed_.end());
    const uint64_t index_mask = (uint64_t(1) << index_bits) - 1;
    for (int i = 0; i < n; ++i) {
        places[i] = unsorted_[static_cast<size_t>(packed_[static_cast<size_t>(i)] & index_mask)];
    }
}

void RENDER_LIST::sort_table_opaque()
{
    const int n = table_.get_count();
    if (n < 2) {
        return;
    }
    sort_table_packed(std::bit_width(static_cast<uint32_t>(n - 1)),
                      [](const JOB* j) { return static_cast<uint64_t>(depth_key(j->depth)); });
}

void RENDER_LIST::sort_table_sorted()
{
    const int n = table_.get_count();
    if (n < 2) {
        return;
    }
    JOB** places = table_.get_data();
    int lowest = places[0]->layer, highest = lowest;
    for (int i = 1; i < n; ++i) {
        lowest = std::min(lowest, places[i]->layer);
        highest = std::max(highest, places[i]->layer);
    }
    // The layers are counted from the lowest one queued; when they and the
    // places need more than the 31 bits beside kind and depth, the wide keys.
    const uint32_t layer_span = static_cast<uint32_t>(int64_t(highest) - int64_t(lowest));
    const int index_bits = std::bit_width(static_cast<uint32_t>(n - 1));
    if (std::bit_width(layer_span) + index_bits > 31) {
        sort_table_by_key<&key_sorted>();
        return;
    }
    sort_table_packed(index_bits, [lowest](const JOB* j) {
        const bool transparent = j->transparent != 0;
        const uint32_t depth = transparent ? ~depth_key(j->depth) : depth_key(j->depth);
        const uint64_t layer = static_cast<uint32_t>(int64_t(j->layer) - int64_t(lowest));
        return layer << 33 | uint64_t(transparent ? 1u : 0u) << 32 | depth;
    });
}

void RENDER_LIST::sort_table_transparent()
{
    sort_through_copies(
        &table_, &entries_, [](RENDER_JOB* j) { return SORT_ENTRY{j->depth, j->layer, j->sub_order, j}; },
        [this](SORT_ENTRY* first, int n) {
            merge_sort(first, n, &scratch_,
                       [](const SORT_ENTRY& a, const SORT_ENTRY& b) { return order_transparent(a, b) < 0; });
        });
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
    sort_table_opaque();
    set_alpha_states(FALSE);
    draw_table();
}

void RENDER_LIST::render_transparent()
{
    set_alpha_states(TRUE);
    collect(&transparent_, TRUE);
    sort_table_transparent();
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
    sort_table_sorted();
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

int RENDER_LIST::compare_opaque(RENDER_JOB* const* a, RENDER_JOB* const* b) { return nearest_first(**a, **b); }

int RENDER_LIST::compare_transparent(RENDER_JOB* const* a, RENDER_JOB* const* b)
{
    return order_transparent(**a, **b);
}

int RENDER_LIST::compare_sorted(RENDER_JOB* const* pa, RENDER_JOB* const* pb)
{
    const RENDER_JOB& a = **pa;
    const RENDER_JOB& b = **pb;
    if (a.layer != b.layer) {
        return lower_layer_first(a, b);
    }
    const bool ta = a.transparent != 0, tb = b.transparent != 0;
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
