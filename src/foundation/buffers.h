#pragma once
// Heap arrays of values, 2D and 3D grids, and a bucket table of elements that
// link themselves. Blocks are sized as a whole and never grow in place; plain
// element types are neither initialised nor cleared, class types are built and
// destroyed with their block. Memory running out leaves a buffer or grid empty
// with one log line; sizes that do not fit in an int of bytes count as that.
// One thread at a time.
#include <climits>
#include <cstring>
#include <type_traits>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "platform/win_types.h"

namespace buffers_detail {
// Whether count elements of elem_size bytes can be held, logging why not.
inline bool size_fits(const char* who, long long count, std::size_t elem_size)
{
    if (count < 0) {
        log_printf("%s: size %lld below 0, left empty", who, count);
        return false;
    }
    if (count > static_cast<long long>(INT_MAX / elem_size)) {
        log_printf("%s: %lld elements of %zu bytes are too many, left empty", who, count, elem_size);
        return false;
    }
    return true;
}

// A block of count elements into block (null for none); false, with the log
// line, when it cannot be had.
template <class T>
bool make_block(const char* who, long long count, T*& block)
{
    block = nullptr;
    if (!size_fits(who, count, sizeof(T))) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    block = NEW T[static_cast<std::size_t>(count)];
    if (!block) {
        log_printf("%s: out of memory for %lld elements, left empty", who, count);
        return false;
    }
    return true;
}
}  // namespace buffers_detail

template <class T>
class MEMBUFFER {
public:
    MEMBUFFER() = default;
    MEMBUFFER(const MEMBUFFER&) = delete;
    MEMBUFFER& operator=(const MEMBUFFER&) = delete;
    virtual ~MEMBUFFER() { free(); }

    // A new block of exactly n elements; the old contents are not carried over.
    // The same count keeps block and contents. FALSE (and an empty buffer)
    // when n elements cannot be had.
    BOOL resize(int n)
    {
        if (n == count_) {
            return TRUE;
        }
        free();
        if (!buffers_detail::make_block("MEMBUFFER", n, data_)) {
            return FALSE;
        }
        count_ = n;
        byte_size_ = n * static_cast<int>(sizeof(T));
        return TRUE;
    }

    void free()
    {
        delete[] data_;
        data_ = nullptr;
        byte_size_ = 0;
        count_ = 0;
    }

    T* at(int index) { return data_ + index; }
    T* get_data() { return data_; }
    const T* get_data() const { return data_; }
    int get_count() const { return count_; }
    int get_byte_size() const { return byte_size_; }

    // Fills the whole block from source, which holds at least as many elements.
    void copy_from(const void* source)
    {
        if (byte_size_ <= 0 || !source) {
            return;
        }
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(data_, source, static_cast<std::size_t>(byte_size_));
        } else {
            const T* from = static_cast<const T*>(source);
            for (int i = 0; i < count_; ++i) {
                data_[i] = from[i];
            }
        }
    }

    void assign(const MEMBUFFER* other)
    {
        if (!other || other == this) {
            return;
        }
        if (resize(other->count_)) {
            copy_from(other->data_);
        }
    }

private:
    T* data_ = nullptr;
    int byte_size_ = 0;
    int count_ = 0;
};

// Row after row: cell (x, y) is cells[y * width + x].
template <class T>
class ARRAY2D {
public:
    ARRAY2D() = default;
    ARRAY2D(const ARRAY2D&) = delete;
    ARRAY2D& operator=(const ARRAY2D&) = delete;
    virtual ~ARRAY2D() { free(); }

    // Replaces the grid; plain cells are left uninitialised for the caller to
    // fill. FALSE (and an empty grid) for negative sizes or without memory.
    BOOL create(int width, int height)
    {
        free();
        if (width < 0 || height < 0) {
            log_printf("ARRAY2D: grid of %d by %d cells refused", width, height);
            return FALSE;
        }
        long long size = static_cast<long long>(width) * height;
        if (!buffers_detail::make_block("ARRAY2D", size, cells_)) {
            return FALSE;
        }
        width_ = width;
        height_ = height;
        size_ = static_cast<int>(size);
        return TRUE;
    }

    void free()
    {
        delete[] cells_;
        cells_ = nullptr;
        width_ = 0;
        height_ = 0;
        size_ = 0;
    }

    // Null outside the grid, negative coordinates included.
    T* get(int x, int y)
    {
        if (x < 0 || x >= width_ || y < 0 || y >= height_) {
            return nullptr;
        }
        return cells_ + y * width_ + x;
    }
    T* get_unchecked(int x, int y) { return cells_ + y * width_ + x; }
    const T* get_unchecked(int x, int y) const { return cells_ + y * width_ + x; }
    T* get_linear(int index) { return cells_ + index; }
    const T* get_linear(int index) const { return cells_ + index; }
    int get_size() const { return size_; }
    int get_width() const { return width_; }
    int get_height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    int size_ = 0;
    T* cells_ = nullptr;
};

// Cell (x, y, z) is cells[z * slice + y * size_x + x], slice = size_x * size_y.
template <class T>
class ARRAY3D {
public:
    ARRAY3D() = default;
    ARRAY3D(const ARRAY3D&) = delete;
    ARRAY3D& operator=(const ARRAY3D&) = delete;
    virtual ~ARRAY3D() { free(); }

    // Replaces the grid with default-built cells. FALSE (and an empty grid)
    // for negative sizes or without memory.
    BOOL create(int x, int y, int z)
    {
        free();
        if (x < 0 || y < 0 || z < 0) {
            log_printf("ARRAY3D: grid of %d by %d by %d cells refused", x, y, z);
            return FALSE;
        }
        // A slice must fit on its own: it stays an int even when z is 0. Only a
        // slice that fits is multiplied by z, so the total cannot overflow.
        const long long slice = static_cast<long long>(x) * y;
        if (!buffers_detail::size_fits("ARRAY3D", slice, sizeof(T))) {
            return FALSE;
        }
        const long long total = slice * z;
        if (!buffers_detail::make_block("ARRAY3D", total, cells_)) {
            return FALSE;
        }
        size_x_ = x;
        size_y_ = y;
        size_z_ = z;
        total_ = static_cast<int>(total);
        slice_ = static_cast<int>(slice);
        return TRUE;
    }

    // Null outside the grid, negative coordinates included.
    T* get(int x, int y, int z)
    {
        if (x < 0 || x >= size_x_ || y < 0 || y >= size_y_ || z < 0 || z >= size_z_) {
            return nullptr;
        }
        return cells_ + z * slice_ + y * size_x_ + x;
    }
    int get_size_x() const { return size_x_; }
    int get_size_y() const { return size_y_; }
    int get_size_z() const { return size_z_; }
    int get_total() const { return total_; }

private:
    void free()
    {
        delete[] cells_;
        cells_ = nullptr;
        size_x_ = size_y_ = size_z_ = 0;
        total_ = 0;
        slice_ = 0;
    }

    int size_x_ = 0;
    int size_y_ = 0;
    int size_z_ = 0;
    int total_ = 0;
    int slice_ = 0;
    T* cells_ = nullptr;
};

// N bucket chains linked through each element's public `next`. Adding never
// allocates; the table never owns, deletes or unlinks its elements, so clear it
// before they go away.
template <class T, int N>
class HASHTABLE {
    static_assert(std::is_pointer_v<T>, "a bucket table chains element pointers");
    static_assert(N > 0, "at least one bucket");

public:
    HASHTABLE() { clear(); }
    virtual ~HASHTABLE() = default;

    unsigned hash(unsigned key) const { return key % static_cast<unsigned>(N); }

    // The newest element of the key's bucket; the chain holds every key of that
    // bucket, so the caller compares keys itself.
    T get_bucket(unsigned key) const { return buckets_[hash(key)]; }

    // Duplicates are not looked for.
    void add(T elem, unsigned key)
    {
        T& head = buckets_[hash(key)];
        elem->next = head;
        head = elem;
        ++count_;
    }

    void clear()
    {
        for (T& head : buckets_) {
            head = nullptr;
        }
        count_ = 0;
    }

    int get_count() const { return count_; }

private:
    T buckets_[N];
    int count_ = 0;
};
