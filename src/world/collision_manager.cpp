#include "world/collision_manager.h"

COLLISION_MNGR::COLLIDER::~COLLIDER() { unregister(); }

void COLLISION_MNGR::COLLIDER::unregister()
{
    if (holder_) holder_->remove_collider(this);
}

// ---- Walks ------------------------------------------------------------------

COLLISION_MNGR::WALK::WALK(COLLISION_MNGR* mngr)
    : mngr_(mngr), outer_(mngr->walks_), next_(mngr->colliders_.get_first()), last_stamp_(mngr->stamp_)
{
    mngr->walks_ = this;
}

COLLISION_MNGR::WALK::~WALK()
{
    // Walks end in the reverse order of their start (they live on the stack).
    mngr_->walks_ = outer_;
}

// ---- The manager --------------------------------------------------------------

COLLISION_MNGR* COLLISION_MNGR::get_instance()
{
    static COLLISION_MNGR instance;
    return &instance;
}

COLLISION_MNGR::COLLISION_MNGR() { colliders_.set_owner(FALSE); }

COLLISION_MNGR::~COLLISION_MNGR() { clear(); }

void COLLISION_MNGR::add_collider(COLLIDER* c)
{
    if (!c || c->holder_ == this) return;
    // A collider sits in one list at a time.
    if (c->holder_) c->holder_->remove_collider(c);
    c->link = LIST2D_LINK<COLLIDER*>{};
    colliders_.add(c);
    c->holder_ = this;
    c->stamp_ = ++stamp_;
}

void COLLISION_MNGR::remove_collider(COLLIDER* c)
{
    if (!holds(c)) return;
    // A walk about to visit it goes on with the one behind it.
    for (WALK* w = walks_; w; w = w->outer_) {
        if (w->next_ == c) w->next_ = c->link.next;
    }
    colliders_.remove(c, FALSE);
    forget(c);
}

void COLLISION_MNGR::clear()
{
    for (WALK* w = walks_; w; w = w->outer_) w->next_ = nullptr;
    for (COLLIDER* c = colliders_.get_first(); c;) {
        COLLIDER* next = c->link.next;
        forget(c);
        c = next;
    }
    colliders_.clear();
}

void COLLISION_MNGR::forget(COLLIDER* c)
{
    ++removals_;
    c->link = LIST2D_LINK<COLLIDER*>{};
    c->holder_ = nullptr;
    c->stamp_ = 0;
}
