// The collision manager's list: registration at most once, removal of what it
// does not hold, clear, and walks that stay whole while their callers add and
// remove colliders, also inside each other.
#include <gtest/gtest.h>

#include <vector>

#include "world/collision_manager.h"

namespace {

using COLLIDER = COLLISION_MNGR::COLLIDER;
using ORDER = std::vector<const COLLIDER*>;

// One walk, with an optional action on each visit; at most 100 visits, so a
// broken list shows as a long order instead of a hang.
template <class FN>
ORDER walk(COLLISION_MNGR* m, FN on_visit)
{
    ORDER seen;
    for (COLLISION_MNGR::WALK w(m); COLLIDER* c = w.next();) {
        seen.push_back(c);
        if (seen.size() >= 100) break;
        on_visit(c);
    }
    return seen;
}

ORDER walk(COLLISION_MNGR* m)
{
    return walk(m, [](COLLIDER*) {});
}

TEST(COLLISION_MNGR_LIST, a_collider_is_held_once_and_a_stale_remove_after_clear_leaves_the_new_list_whole)
{
    COLLISION_MNGR m;
    COLLIDER a, b, c, d, e;
    EXPECT_EQ(a.kind, COLLISION_MNGR::KIND_NONE);
    EXPECT_EQ(a.height_tolerance, 0.0f);
    EXPECT_TRUE(a.box_only);
    EXPECT_EQ(a.owner, nullptr);

    m.add_collider(&a);
    m.add_collider(&a);
    m.add_collider(nullptr);
    EXPECT_EQ(walk(&m), (ORDER{&a}));
    m.remove_collider(&b);
    EXPECT_EQ(walk(&m), (ORDER{&a}));

    m.add_collider(&b);
    m.add_collider(&c);
    m.clear();
    EXPECT_EQ(m.get_count(), 0);
    EXPECT_FALSE(a.is_registered() || b.is_registered() || c.is_registered());
    // b was cleared between a and c: removing it again must not touch the
    // new list through its old neighbours, and adding it must not loop it.
    m.add_collider(&d);
    m.add_collider(&e);
    m.remove_collider(&b);
    EXPECT_EQ(walk(&m), (ORDER{&d, &e}));
    m.add_collider(&b);
    m.add_collider(&d);
    EXPECT_EQ(walk(&m), (ORDER{&d, &e, &b}));
    EXPECT_EQ(m.get_count(), 3);
}

TEST(COLLISION_MNGR_LIST, walks_skip_what_is_removed_during_them_leave_what_is_added_to_the_next_and_nest)
{
    COLLISION_MNGR m;
    COLLIDER c[10], added;
    for (COLLIDER& x : c) m.add_collider(&x);
    ORDER inner;
    const ORDER outer = walk(&m, [&](COLLIDER* x) {
        if (x == &c[1]) {
            // A walk inside the walk (a spawn searching a free place) that
            // takes one collider out and puts it back.
            inner = walk(&m, [&](COLLIDER* y) {
                if (y == &c[2]) {
                    m.remove_collider(&c[2]);
                    m.add_collider(&c[2]);
                }
            });
        }
        if (x == &c[3]) {
            m.remove_collider(&c[3]);  // the current one
            m.remove_collider(&c[4]);  // the next one
            m.add_collider(&added);
            m.remove_collider(&c[7]);  // one further on
        }
    });
    EXPECT_EQ(outer, (ORDER{&c[0], &c[1], &c[3], &c[5], &c[6], &c[8], &c[9]}));
    EXPECT_EQ(inner, (ORDER{&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9]}));
    EXPECT_EQ(walk(&m), (ORDER{&c[0], &c[1], &c[5], &c[6], &c[8], &c[9], &c[2], &added}));
}

TEST(COLLISION_MNGR_LIST, a_clear_during_a_walk_ends_it)
{
    COLLISION_MNGR m;
    COLLIDER a, b, c;
    m.add_collider(&a);
    m.add_collider(&b);
    const ORDER seen = walk(&m, [&](COLLIDER* x) {
        if (x == &a) {
            m.clear();
            m.add_collider(&c);
        }
    });
    EXPECT_EQ(seen, (ORDER{&a}));
    EXPECT_EQ(walk(&m), (ORDER{&c}));
}

TEST(COLLISION_MNGR_LIST, colliders_and_managers_that_go_leave_nothing_behind)
{
    COLLIDER kept;
    {
        COLLISION_MNGR m;
        COLLISION_MNGR other;
        m.add_collider(&kept);
        {
            COLLIDER gone;
            m.add_collider(&gone);
            EXPECT_EQ(m.get_count(), 2);
        }
        EXPECT_EQ(walk(&m), (ORDER{&kept}));
        // A collider sits in one list at a time.
        other.add_collider(&kept);
        EXPECT_EQ(m.get_count(), 0);
        EXPECT_TRUE(other.holds(&kept));
    }
    EXPECT_FALSE(kept.is_registered());
}

}  // namespace
