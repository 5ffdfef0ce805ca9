#pragma once
// Intrusive double lists. The list stores no nodes: each element embeds one
// LIST2D_LINK and hands it out through get_link (list id), so adding and
// removing never allocate and an element leaves in constant time. An element is
// in at most one such list at a time. An owning list deletes its elements when
// cleared or destroyed; remove deletes only when its caller asks.
// One thread at a time.
#include "foundation/container.h"
#include "foundation/element_id.h"
#include "foundation/log_file.h"
#include "platform/win_types.h"

template <class T>
struct LIST2D_LINK {
    T self = nullptr;  // the element this link sits in, set when it is added
    T prev = nullptr;
    T next = nullptr;

    // Links elem in behind this link's element; refuses null and the element itself.
    BOOL insert_after(T elem, int list_id)
    {
        if (!elem || elem == self) {
            return FALSE;
        }
        LIST2D_LINK* link = elem->get_link(list_id);
        link->prev = self;
        link->next = next;
        if (next) {
            next->get_link(list_id)->prev = elem;
        }
        next = elem;
        return TRUE;
    }

    // Joins the neighbours to each other; self stays.
    void unlink(int list_id)
    {
        if (prev) {
            prev->get_link(list_id)->next = next;
        }
        if (next) {
            next->get_link(list_id)->prev = prev;
        }
        prev = nullptr;
        next = nullptr;
    }
};

template <class T>
class LIST2D {
    static_assert(std::is_pointer_v<T>, "a list links element pointers");

public:
    using COMPARE = PLACE_COMPARE<T>;

    LIST2D() = default;
    LIST2D(const LIST2D&) = delete;
    LIST2D& operator=(const LIST2D&) = delete;
    virtual ~LIST2D() { clear(); }

    void set_owner(BOOL owner) { owner_ = owner ? TRUE : FALSE; }
    BOOL is_owner() const { return owner_; }
    T get_first() const { return first_; }
    int get_count() const { return count_; }
    T get_next(T elem) const { return link(elem)->next; }
    T get_prev(T elem) const { return link(elem)->prev; }

    BOOL add(T elem) { return add_last(elem); }

    // At the head: the newest of a store is found first.
    BOOL add_first(T elem)
    {
        if (!elem) {
            return FALSE;
        }
        if (add_to_empty(elem)) {
            return TRUE;
        }
        LIST2D_LINK<T>* l = link(elem);
        l->prev = nullptr;
        l->next = first_;
        link(first_)->prev = elem;
        first_ = elem;
        ++count_;
        return TRUE;
    }

    BOOL add_last(T elem)
    {
        if (!elem) {
            return FALSE;
        }
        if (add_to_empty(elem)) {
            return TRUE;
        }
        if (!link(last_)->insert_after(elem, list_id_)) {
            return FALSE;
        }
        ++count_;
        last_ = elem;
        return TRUE;
    }

    void init_first(T elem)
    {
        link(elem)->prev = nullptr;
        link(elem)->next = nullptr;
        first_ = elem;
        last_ = elem;
        count_ = 1;
    }

    // elem must be in this list. Deletes it when delete_it is set, owner or not.
    BOOL remove(T elem, BOOL delete_it)
    {
        if (!elem) {
            return FALSE;
        }
        if (elem == first_) {
            first_ = link(elem)->next;
        }
        if (elem == last_) {
            last_ = link(elem)->prev;
        }
        link(elem)->unlink(list_id_);
        if (delete_it) {
            delete elem;
        }
        --count_;
        return TRUE;
    }

    // The first element named id ignoring case; null for a null id or no match.
    T find(const char* id) const
    {
        if (!id) {
            return nullptr;
        }
        for (T e = first_; e; e = link(e)->next) {
            if (element_has_id(e, id)) {
                return e;
            }
        }
        return nullptr;
    }

    int index_of(T elem) const
    {
        int i = 0;
        for (T e = first_; e; e = link(e)->next, ++i) {
            if (e == elem) {
                return i;
            }
        }
        return -1;
    }

    T get_at(int index) const
    {
        if (index < 0 || index >= count_) {
            return nullptr;
        }
        T e = first_;
        while (e && index-- > 0) {
            e = link(e)->next;
        }
        return e;
    }

    // fn gets every element from first to last and may remove (and delete) the
    // element it is given: the next one is read before the call.
    template <class FN>
    void for_each(FN fn)
    {
        for (T e = first_; e;) {
            T next = link(e)->next;
            fn(e);
            e = next;
        }
    }

    template <class FN, class A>
    void for_each_arg(FN fn, A arg)
    {
        for_each([&](T e) { fn(e, arg); });
    }

    template <class FN, class A, class B>
    void for_each_arg2(FN fn, A a, B b)
    {
        for_each([&](T e) { fn(e, a, b); });
    }

    // The elements' own links are left as they were.
    void clear()
    {
        if (owner_) {
            for (T e = first_; e;) {
                T next = link(e)->next;
                delete e;
                e = next;
            }
        }
        first_ = nullptr;
        last_ = nullptr;
        count_ = 0;
    }

    // Into the comparison's order through a scratch array of 10240 inline
    // places; equal elements keep no particular order. When the scratch array
    // cannot take every element the list stays as it was.
    void sort(COMPARE compare)
    {
        CONTAINER<T, 10240, 102400> scratch;
        scratch.set_owner(FALSE);
        for (T e = first_; e; e = link(e)->next) {
            scratch.add(e);
        }
        if (scratch.get_count() != count_) {
            log_printf("LIST2D: no memory to sort %d elements, order kept", count_);
            return;
        }
        scratch.sort(compare);
        BOOL owner = owner_;
        owner_ = FALSE;
        clear();
        for (int i = 0; i < scratch.get_count(); ++i) {
            add(scratch.get_unchecked(i));
        }
        owner_ = owner;
    }

private:
    LIST2D_LINK<T>* link(T elem) const { return elem->get_link(list_id_); }
    // Marks the link as elem's; an empty list takes it as its only element (true).
    BOOL add_to_empty(T elem)
    {
        link(elem)->self = elem;
        if (first_) {
            return FALSE;
        }
        init_first(elem);
        return TRUE;
    }

    T first_ = nullptr;
    T last_ = nullptr;
    int count_ = 0;
    BOOL owner_ = TRUE;
    int list_id_ = 0;  // handed to every get_link; no operation changes it
};
