#pragma once
// Pointer arrays: the first N places live inside the object, so small arrays
// never touch the heap; past N the places move to a heap block that grows by a
// fixed step and only goes back inline through reset. An owning array deletes
// what it removes, clears, resets or outlives; detach never deletes. Nothing
// checks the pointers stored: null and duplicates are kept like any other.
// One thread at a time.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "platform/message_box.h"
#include "platform/win_types.h"

// The comparison of two places (the addresses of two element pointers), as the
// C library's quick sort calls it: negative, zero or positive.
template <class T>
using PLACE_COMPARE = int (*)(const T* a, const T* b);

namespace container_detail {
// qsort takes no context: the typed comparison of the sort under way on this
// thread waits here. A comparison that itself sorts saves and restores it.
template <class T>
inline thread_local PLACE_COMPARE<T> g_compare = nullptr;

template <class T>
int call_compare(const void* a, const void* b)
{
    return g_compare<T>(static_cast<const T*>(a), static_cast<const T*>(b));
}
}  // namespace container_detail

// Unstable: equal elements end in no particular order. Fewer than two places
// call no comparison.
template <class T>
void sort_places(T* places, int count, PLACE_COMPARE<T> compare)
{
    if (count < 2 || !compare) {
        return;
    }
    PLACE_COMPARE<T> outer = container_detail::g_compare<T>;
    container_detail::g_compare<T> = compare;
    std::qsort(places, static_cast<std::size_t>(count), sizeof(T), &container_detail::call_compare<T>);
    container_detail::g_compare<T> = outer;
}

// Any pointer array of one element type, whatever its inline size and step.
template <class T>
class CONTAINER_BASE {
    static_assert(std::is_pointer_v<T>, "a pointer array holds element pointers");

public:
    using COMPARE = PLACE_COMPARE<T>;
    class VISITOR {
    public:
        virtual ~VISITOR() = default;
        virtual void visit(T elem) = 0;
    };

    virtual ~CONTAINER_BASE() = default;
    virtual int get_capacity() const = 0;
    virtual void set_owner(BOOL owner) = 0;
    virtual BOOL is_owner() const = 0;
    virtual int index_of(T elem) const = 0;
    virtual void add(T elem) = 0;
    virtual BOOL add_unique(T elem) = 0;
    virtual void set_at(T elem, int index) = 0;
    virtual BOOL contains(T elem) const = 0;
    // counter, when given, is lowered by one for each element that leaves.
    virtual BOOL remove(T elem, int* counter = nullptr) = 0;
    virtual BOOL remove_at(int index, int* counter = nullptr) = 0;
    virtual BOOL detach(T elem, int* counter = nullptr) = 0;
    virtual BOOL detach_at(int index, int* counter = nullptr) = 0;
    virtual BOOL swap(CONTAINER_BASE* other, T mine, T theirs) = 0;
    virtual BOOL swap_at(CONTAINER_BASE* other, int index, T theirs) = 0;
    virtual BOOL replace(T old_elem, T new_elem) = 0;
    virtual T get(int index) const = 0;
    virtual T get_unchecked(int index) const = 0;
    virtual int get_count() const = 0;
    virtual void sort(COMPARE compare) = 0;
    virtual T set_unchecked(int index, T elem) = 0;
    virtual void clear() = 0;
    virtual BOOL insert_at(T elem, int index) = 0;
    virtual void for_each(VISITOR& visitor) = 0;
    // The places in use; valid until the next operation that grows, inits or resets.
    virtual T* get_data() = 0;
    virtual void init(int capacity, int grow) = 0;
    virtual void shift_down(int index, int end) = 0;
    virtual void reset() = 0;
    // Arrays without names say so and answer null; the caller carries on.
    virtual T get_by_id(const char* id)
    {
        message_box("This Container supports no ID", "Message");
        return nullptr;
    }
};

template <class T, int N, int GROW>
class CONTAINER : public CONTAINER_BASE<T> {
    static_assert(N > 0 && GROW > 0, "inline places and growth step are positive");

public:
    using typename CONTAINER_BASE<T>::COMPARE;
    using typename CONTAINER_BASE<T>::VISITOR;

    CONTAINER() = default;
    CONTAINER(const CONTAINER&) = delete;
    CONTAINER& operator=(const CONTAINER&) = delete;
    ~CONTAINER() override { CONTAINER::reset(); }

    int get_capacity() const override { return capacity_; }
    void set_owner(BOOL owner) override { owner_ = owner ? TRUE : FALSE; }
    BOOL is_owner() const override { return owner_; }
    int get_count() const override { return count_; }
    T* get_data() override { return data_; }
    // Whether the places are a heap block rather than the inline ones.
    BOOL is_on_heap() const { return heap_; }

    int index_of(T elem) const override
    {
        for (int i = 0; i < count_; ++i) {
            if (data_[i] == elem) {
                return i;
            }
        }
        return -1;
    }

    BOOL contains(T elem) const override { return index_of(elem) >= 0; }

    void add(T elem) override { append(elem); }

    BOOL add_unique(T elem) override
    {
        if (contains(elem)) {
            return FALSE;
        }
        return append(elem) ? TRUE : FALSE;
    }

    // Indices at or past the count append; the element there and above moves up.
    BOOL insert_at(T elem, int index) override
    {
        if (index < 0) {
            return FALSE;
        }
        if (index >= count_) {
            return append(elem) ? TRUE : FALSE;
        }
        if (!append(nullptr)) {
            return FALSE;
        }
        std::memmove(data_ + index + 1, data_ + index, static_cast<std::size_t>(count_ - 1 - index) * sizeof(T));
        data_[index] = elem;
        return TRUE;
    }

    // The count becomes index + 1, whatever it was: places above drop out
    // undeleted, and the element replaced at index is not deleted either.
    // Places skipped between the old count and index become null.
    void set_at(T elem, int index) override
    {
        if (index < 0) {
            return;
        }
        if (index >= capacity_) {
            if (index > INT_MAX - 1 - step() || !grow_to(index + 1 + step())) {
                return;
            }
        }
        for (int i = count_; i < index; ++i) {
            data_[i] = nullptr;
        }
        data_[index] = elem;
        count_ = index + 1;
    }

    T set_unchecked(int index, T elem) override { return data_[index] = elem; }

    T get(int index) const override { return index < 0 || index >= count_ ? nullptr : data_[index]; }
    T get_unchecked(int index) const override { return data_[index]; }

    BOOL remove_at(int index, int* counter = nullptr) override
    {
        if (index < 0 || index >= count_) {
            return FALSE;
        }
        if (owner_ && data_[index]) {
            delete data_[index];
            data_[index] = nullptr;
        }
        close_gap(index);
        --count_;
        if (counter) {
            --*counter;
        }
        return TRUE;
    }

    // Only the first place holding elem.
    BOOL remove(T elem, int* counter = nullptr) override { return CONTAINER::remove_at(index_of(elem), counter); }

    BOOL detach_at(int index, int* counter = nullptr) override
    {
        BOOL owner = owner_;
        owner_ = FALSE;
        BOOL done = CONTAINER::remove_at(index, counter);
        owner_ = owner;
        return done;
    }

    BOOL detach(T elem, int* counter = nullptr) override { return CONTAINER::detach_at(index_of(elem), counter); }

    void clear() override
    {
        if (owner_) {
            for (int i = 0; i < count_; ++i) {
                if (data_[i]) {
                    delete data_[i];
                    data_[i] = nullptr;
                }
            }
        }
        count_ = 0;
    }

    // Places index+1 .. count-1 move down by one; the count stays.
    void close_gap(int index) { CONTAINER::shift_down(index, count_); }

    void shift_down(int index, int end) override
    {
        if (end - index - 1 > 0) {
            std::memmove(data_ + index, data_ + index + 1, static_cast<std::size_t>(end - index - 1) * sizeof(T));
        }
    }

    BOOL replace(T old_elem, T new_elem) override
    {
        int i = index_of(old_elem);
        if (i < 0) {
            return FALSE;
        }
        data_[i] = new_elem;
        return TRUE;
    }

    // Exchanges my element at index with theirs wherever it stands in other
    // (which may be this array). Nothing is deleted, no count changes.
    BOOL swap_at(CONTAINER_BASE<T>* other, int index, T theirs) override
    {
        T mine = get(index);
        if (!mine || !other) {
            return FALSE;
        }
        int j = other->index_of(theirs);
        if (j < 0) {
            return FALSE;
        }
        other->get_data()[j] = mine;
        data_[index] = theirs;
        return TRUE;
    }

    BOOL swap(CONTAINER_BASE<T>* other, T mine, T theirs) override
    {
        return CONTAINER::swap_at(other, index_of(mine), theirs);
    }

    void sort(COMPARE compare) override { sort_places(data_, count_, compare); }

    void for_each(VISITOR& visitor) override
    {
        for (int i = 0; i < count_; ++i) {
            visitor.visit(data_[i]);
        }
    }

    // Always moves to a fresh heap block of exactly capacity places. Without
    // memory the array stays empty on its inline places.
    void init(int capacity, int grow) override
    {
        CONTAINER::clear();
        release_block();
        grow_ = grow;
        if (capacity < 0) {
            log_printf("CONTAINER: init with %d places, taking 0", capacity);
            capacity = 0;
        }
        T* block = NEW T[static_cast<std::size_t>(capacity)];
        if (!block) {
            log_printf("CONTAINER: out of memory for %d places, staying on the %d inline places", capacity, N);
            return;
        }
        data_ = block;
        capacity_ = capacity;
        heap_ = TRUE;
    }

    // Back to the inline places; the growth step stays.
    void reset() override
    {
        CONTAINER::clear();
        release_block();
    }

private:
    // A step below 1 would leave a full array full; grow by one place then.
    int step() const { return grow_ > 0 ? grow_ : 1; }

    bool append(T elem)
    {
        if (count_ >= capacity_) {
            if (count_ > INT_MAX - step() || !grow_to(count_ + step())) {
                return false;
            }
        }
        data_[count_++] = elem;
        return true;
    }

    // Copies the places in use into a new block of the given size.
    bool grow_to(int places)
    {
        T* block = NEW T[static_cast<std::size_t>(places)];
        if (!block) {
            log_printf("CONTAINER: out of memory growing to %d places, element not stored", places);
            return false;
        }
        if (count_ > 0) {
            std::memcpy(block, data_, static_cast<std::size_t>(count_) * sizeof(T));
        }
        if (heap_) {
            delete[] data_;
        }
        data_ = block;
        capacity_ = places;
        heap_ = TRUE;
        return true;
    }

    void release_block()
    {
        if (heap_) {
            delete[] data_;
        }
        data_ = inline_;
        heap_ = FALSE;
        capacity_ = N;
        count_ = 0;
    }

    int capacity_ = N;
    int count_ = 0;
    int grow_ = GROW;
    BOOL owner_ = TRUE;
    BOOL heap_ = FALSE;
    T inline_[N];  // not cleared: only places below the count are ever read
    T* data_ = inline_;
};

// A pointer array with look-up by name. Its storage is always that of a
// CONTAINER<T,10,10>, whatever N and GROW say. Each element's first data member
// is its zero-terminated name.
template <class T, int N, int GROW>
class CONTAINER_ID : public CONTAINER<T, 10, 10> {
public:
    // The first element, in index order, named id ignoring case; null places are skipped.
    T get_by_id(const char* id) override
    {
        using ELEMENT = std::remove_cv_t<std::remove_pointer_t<T>>;
        static_assert(std::is_standard_layout_v<ELEMENT>, "the name must be the element's first member");
        if (!id) {
            return nullptr;
        }
        for (int i = 0; i < this->get_count(); ++i) {
            T elem = this->get_unchecked(i);
            if (elem && str_equal(static_cast<const char*>(static_cast<const void*>(elem)), id)) {
                return elem;
            }
        }
        return nullptr;
    }
};
