// The particle manager: the list of descriptions, the shared draw table and
// index buffer, and the join of descriptions made on the level-loading thread.
#include <bit>

#include "effects/particles.h"
#include "graphics/d3d_renderer.h"

namespace PS2 {

namespace {

// A float's bits as an unsigned key in the float's order; NaNs go past the
// infinities, so every key has its place.
uint32_t ordered_bits(float v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

}  // namespace

PMANAGER* PMANAGER::get_instance()
{
    static PMANAGER instance;
    return &instance;
}

PMANAGER::PMANAGER()
{
    // Built first, the renderer outlives the index buffer released in the destructor.
    D3D_RENDERER::get_instance();
    table_.set_owner(FALSE);
    descs_.set_owner(TRUE);
    pending_.set_owner(TRUE);
    if (D3D_RENDERER::device_exists()) {
        create_index_buffer();
    }
}

// The free pools are left to their own exit: they may be gone already.
PMANAGER::~PMANAGER()
{
    index_buffer_.release();
    join_pending();
    descs_.clear();
    table_.reset();
}

void PMANAGER::create_index_buffer()
{
    WORD indices[6 * QUADS_PER_DRAW];
    for (int q = 0; q < QUADS_PER_DRAW; ++q) {
        const WORD first = static_cast<WORD>(4 * q);
        WORD* quad = indices + 6 * q;
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 3;
        quad[3] = first + 1;
        quad[4] = first + 2;
        quad[5] = first + 3;
    }
    index_buffer_.create(6 * QUADS_PER_DRAW, indices);
}

INDEXBUFFER_STATIC* PMANAGER::get_index_buffer()
{
    if (index_buffer_.get_count() == 0 && D3D_RENDERER::device_exists()) {
        create_index_buffer();
    }
    return &index_buffer_;
}

void PMANAGER::add_desc(PDESC_BASE* desc)
{
    std::lock_guard<std::mutex> lock(pending_lock_);
    pending_.push_front(desc);
    has_pending_.store(true, std::memory_order_release);
}

// The waiting descriptions go onto the list oldest first, so the newest of all
// ends at the head, as if each had been put there when it was made.
void PMANAGER::join_pending()
{
    if (!has_pending_.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(pending_lock_);
    descs_.take_front(&pending_);
    has_pending_.store(false, std::memory_order_release);
}

LIST<PDESC_BASE*>* PMANAGER::get_descs()
{
    join_pending();
    return &descs_;
}

void PMANAGER::update()
{
    join_pending();
    descs_.reset_iterator();
    for (PDESC_BASE* d = descs_.get_next(); d; d = descs_.get_next()) {
        d->update();
    }
}

void PMANAGER::remove_desc(PDESC_BASE* desc)
{
    // remove leaves the cursor where the walk of update goes on with the
    // description that followed this one.
    descs_.remove(desc);
}

void PMANAGER::clear()
{
    join_pending();
    descs_.clear();
    PNORMAL::get_free_pool()->clear();
    PROTATING::get_free_pool()->clear();
    table_.clear();
}

// A radix sort on the keys' bits, three digits of 11 bits from the lowest:
// every step only counts and moves, so any keys (NaN included) keep it inside
// the table, and 5,000 particles sort in a few passes over them.
void PMANAGER::sort_farthest_first(DRAW_TABLE* table)
{
    const int n = table->get_count();
    if (n < 2) {
        return;
    }
    constexpr int DIGIT_BITS = 11;
    constexpr int DIGITS = 3;
    constexpr uint32_t BUCKETS = 1u << DIGIT_BITS;
    PBASE** places = table->get_data();
    sort_from_.resize(static_cast<size_t>(n));
    sort_to_.resize(static_cast<size_t>(n));
    uint32_t counts[DIGITS][BUCKETS] = {};
    for (int i = 0; i < n; ++i) {
        // Larger keys first: the complement of the ordered bits.
        const uint32_t key = ~ordered_bits(places[i]->sort_key);
        sort_from_[static_cast<size_t>(i)] = KEYED_PLACE{key, places[i]};
        for (int d = 0; d < DIGITS; ++d) {
            ++counts[d][(key >> (d * DIGIT_BITS)) & (BUCKETS - 1)];
        }
    }
    for (int d = 0; d < DIGITS; ++d) {
        uint32_t next = 0;
        for (uint32_t& c : counts[d]) {
            const uint32_t here = c;
            c = next;
            next += here;
        }
        for (const KEYED_PLACE& k : sort_from_) {
            sort_to_[counts[d][(k.key >> (d * DIGIT_BITS)) & (BUCKETS - 1)]++] = k;
        }
        sort_from_.swap(sort_to_);
    }
    for (int i = 0; i < n; ++i) {
        places[i] = sort_from_[static_cast<size_t>(i)].place;
    }
}

}  // namespace PS2
