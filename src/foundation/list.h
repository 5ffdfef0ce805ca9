#pragma once
// Singly linked lists of elements that carry their own `next` pointer, which
// only the list writes while the element is in it. The newest element is always
// first. The list keeps one cursor of its own, so a walk can take out the element
// it stands on; find, remove and reverse move that cursor too. An owning list
// deletes its elements when cleared or destroyed. One thread at a time.
#include "foundation/container.h"
#include "foundation/element_id.h"
#include "foundation/log_file.h"
#include "platform/win_types.h"

template <class T>
class LIST {
    static_assert(std::is_pointer_v<T>, "a list links element pointers");

public:
    LIST() = default;
    LIST(const LIST&) = delete;
    LIST& operator=(const LIST&) = delete;
    virtual ~LIST() { clear(); }

    void set_owner(BOOL owner) { owner_ = owner ? TRUE : FALSE; }
    BOOL is_owner() const { return owner_; }
    int get_count() const { return count_; }
    // The newest element. A walk along the elements' next links from here leaves
    // the cursor alone, for readers that must not disturb a walk under way.
    T get_first() const { return head_; }

    // elem must be non-null and in no list.
    void push_front(T elem)
    {
        elem->next = head_;
        head_ = elem;
        ++count_;
    }

    void reset_iterator()
    {
        cursor_ = head_;
        previous_ = nullptr;
        started_ = FALSE;
    }

    // After reset_iterator the first call answers the head; null ends the walk.
    T get_next()
    {
        if (!started_) {
            started_ = TRUE;
            return cursor_;
        }
        previous_ = cursor_;
        if (cursor_) {
            cursor_ = cursor_->next;
        }
        return cursor_;
    }

    // Takes out the element the last get_next (or find) answered; the next
    // get_next answers the one that followed it. Once per get_next.
    void remove_current(BOOL delete_it)
    {
        if (!cursor_) {
            return;
        }
        T gone = cursor_;
        --count_;
        if (previous_) {
            previous_->next = gone->next;
            cursor_ = previous_;
        } else {
            head_ = gone->next;
            cursor_ = head_;
            started_ = FALSE;
        }
        if (delete_it) {
            delete gone;
        }
    }

    // An owning list deletes elem; 0 when elem is not in the list.
    BOOL remove(T elem)
    {
        cursor_ = head_;
        previous_ = nullptr;
        started_ = TRUE;
        while (cursor_ && cursor_ != elem) {
            previous_ = cursor_;
            cursor_ = cursor_->next;
        }
        if (!cursor_) {
            return FALSE;
        }
        remove_current(owner_);
        return TRUE;
    }

    // The first element named id ignoring case. The cursor stays on it, so that
    // remove_current can take it out next.
    T find(const char* id)
    {
        reset_iterator();
        if (!id) {
            return nullptr;
        }
        for (T e = get_next(); e; e = get_next()) {
            if (element_has_id(e, id)) {
                return e;
            }
        }
        return nullptr;
    }

    // fn gets every element in list order and may remove_current the one it is given.
    template <class FN>
    void for_each(FN fn)
    {
        reset_iterator();
        for (T e = get_next(); e; e = get_next()) {
            fn(e);
        }
    }

    template <class FN, class A>
    void for_each_arg(FN fn, A arg)
    {
        for_each([&](T e) { fn(e, arg); });
    }

    void clear()
    {
        if (owner_) {
            for (T e = head_; e;) {
                T next = e->next;
                delete e;
                e = next;
            }
        }
        head_ = nullptr;
        cursor_ = nullptr;
        previous_ = nullptr;
        started_ = FALSE;
        count_ = 0;
    }

    // Moves every element of other, in its order, in front of this list's own,
    // as if each had been pushed here when it was pushed there; other is left
    // empty. Allocates nothing.
    void take_front(LIST* other)
    {
        T oldest_first = nullptr;
        for (T e = other->head_; e;) {
            T newer = e->next;
            e->next = oldest_first;
            oldest_first = e;
            e = newer;
        }
        other->head_ = nullptr;
        other->cursor_ = nullptr;
        other->previous_ = nullptr;
        other->started_ = FALSE;
        other->count_ = 0;
        while (oldest_first) {
            T later = oldest_first->next;
            push_front(oldest_first);
            oldest_first = later;
        }
    }

    // Lists built with push_front get their source order back this way. When
    // the scratch array cannot take every element the list stays as it was.
    void reverse()
    {
        CONTAINER<T, 1024, 1024> scratch;
        scratch.set_owner(FALSE);
        for (T e = head_; e; e = e->next) {
            scratch.add(e);
        }
        if (scratch.get_count() != count_) {
            log_printf("LIST: no memory to reverse %d elements, order kept", count_);
            return;
        }
        BOOL owner = owner_;
        owner_ = FALSE;
        clear();
        owner_ = owner;
        for (int i = 0; i < scratch.get_count(); ++i) {
            push_front(scratch.get_unchecked(i));
        }
    }

private:
    T head_ = nullptr;
    T cursor_ = nullptr;
    T previous_ = nullptr;
    BOOL started_ = FALSE;
    int count_ = 0;
    BOOL owner_ = TRUE;
};
